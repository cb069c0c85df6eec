// The few PowerPC instructions that the linker writes or looks for.
#pragma once

#include "common/support/ByteOrder.h"

inline uint32_t LoadWord(const uint8_t* bytes) {
  return ByteOrder_Load<uint32_t>(bytes, Endian::Big);
}
inline void StoreWord(uint8_t* bytes, uint32_t word) {
  ByteOrder_Store<uint32_t>(bytes, word, Endian::Big);
}

inline constexpr uint32_t kBranch = 0x48000000;         // b 0
inline constexpr uint32_t kBranchLinkBit = 0x00000001;  // makes it bl
inline constexpr uint32_t kBranchDisplacementMask = 0x03FFFFFC;
inline constexpr uint32_t kReturn = 0x4E800020;     // blr
inline constexpr uint32_t kNop = 0x60000000;        // ori r0,r0,0
inline constexpr uint32_t kCrNop = 0x4DEF7B82;      // cror 15,15,15
inline constexpr uint32_t kReloadTOC = 0x80410014;  // lwz r2,20(r1)
inline constexpr uint32_t kAddImmediate = 0x38000000;
inline constexpr uint32_t kRegisterFieldsMask = 0x03FF0000;
inline constexpr uint32_t kDisplacementMask = 0x0000FFFF;

// Calls through a descriptor, whose TOC entry the first instruction is relocated to.
inline constexpr uint32_t kCrossTOCGlue[] = {
    0x81820000,  // lwz r12,0(r2)
    0x90410014,  // stw r2,20(r1)
    0x800C0000,  // lwz r0,0(r12)
    0x804C0004,  // lwz r2,4(r12)
    0x7C0903A6,  // mtctr r0
    0x4E800420,  // bctr
};

// The same for a thunk, whose caller has saved its own TOC pointer already.
inline constexpr uint32_t kInlineTail[] = {kCrossTOCGlue[0], kCrossTOCGlue[2], kCrossTOCGlue[3],
                                           kCrossTOCGlue[4], kCrossTOCGlue[5]};

inline constexpr uint32_t kStaticInitPrologue[] = {
    0x7C0802A6,  // mflr r0
    0x90010008,  // stw r0,8(r1)
    0x9421FFC0,  // stwu r1,-64(r1)
};

inline constexpr uint32_t kStaticInitEpilogue[] = {
    0x38210040,  // addi r1,r1,64
    0x80010008,  // lwz r0,8(r1)
    0x7C0803A6,  // mtlr r0
    kReturn,
};
