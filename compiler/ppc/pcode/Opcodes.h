// The PowerPC instructions that the code generator emits: for each its mnemonic, its encoding,
// where its operands go in the word, and what the passes must know to move or remove it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// A load or store is followed by its update, indexed and indexed update forms, and a double
// precision operation by its single precision form.
// clang-format off
enum class Opcode : uint8_t {
  // Branches
  B, Bl, Bc, Bcl, Bclr, Bcctr, Bt, Bf, Bdnz, Bdnzt, Bdnzf, Bdz, Bdzt, Bdzf, Blr, Bctr, Bctrl, Btlr,
  Bflr, Blrl,
  // Integer loads
  Lbz, Lbzu, Lbzx, Lbzux, Lhz, Lhzu, Lhzx, Lhzux, Lha, Lhau, Lhax, Lhaux, Lhbrx, Lwz, Lwzu, Lwzx,
  Lwzux, Lwbrx, Lmw,
  // Integer stores
  Stb, Stbu, Stbx, Stbux, Sth, Sthu, Sthx, Sthux, Sthbrx, Stw, Stwu, Stwx, Stwux, Stwbrx, Stmw,
  // Cache control
  Dcbf, Dcbst, Dcbt, Dcbtst, Dcbz,
  // Integer arithmetic
  Add, Addc, Adde, Addi, Addic, AddicRecord, Addis, Addme, Addze, Divw, Divwu, Mulhw, Mulhwu, Mulli,
  Mullw, Neg, Subf, Subfc, Subfe, Subfic, Subfme, Subfze,
  // Compares
  Cmpi, Cmp, Cmpli, Cmpl,
  // Logic, rotates and shifts
  AndiRecord, AndisRecord, Ori, Oris, Xori, Xoris, And, Or, Xor, Nand, Nor, Eqv, Andc, Orc, Extsb,
  Extsh, Cntlzw, Rlwinm, Rlwnm, Rlwimi, Slw, Srw, Srawi, Sraw,
  // The condition register
  Crand, Crandc, Creqv, Crnand, Crnor, Cror, Crorc, Crxor, Mcrf,
  // Special registers and synchronisation
  Mtxer, Mtctr, Mtlr, Mtcrf, Mfxer, Mfctr, Mflr, Mfcr, Mffs, Mtfsf, Eieio, Isync, Sync,
  // Simplified forms
  Li, Lis, Mr, Nop, Not,
  // Floating loads and stores
  Lfs, Lfsu, Lfsx, Lfsux, Lfd, Lfdu, Lfdx, Lfdux, Stfs, Stfsu, Stfsx, Stfsux, Stfd, Stfdu, Stfdx,
  Stfdux,
  // Floating arithmetic
  Fmr, Fabs, Fneg, Fnabs, Fadd, Fadds, Fsub, Fsubs, Fmul, Fmuls, Fdiv, Fdivs, Fmadd, Fmadds, Fmsub,
  Fmsubs, Fnmadd, Fnmadds, Fnmsub, Fnmsubs, Fres, Frsqrte, Fsel, Frsp, Fctiw, Fctiwz, Fcmpu, Fcmpo,
};
// clang-format on

inline constexpr size_t kOpcodeCount = static_cast<size_t>(Opcode::Fcmpo) + 1;

// What holds for every instruction of an opcode.
using PCodeFlags = uint16_t;
inline constexpr PCodeFlags kPCodeInteger = 0x0001;
inline constexpr PCodeFlags kPCodeFloat = 0x0002;
inline constexpr PCodeFlags kPCodeBranch = 0x0004;  // calls are not branches
inline constexpr PCodeFlags kPCodeLoad = 0x0008;
inline constexpr PCodeFlags kPCodeStore = 0x0010;
inline constexpr PCodeFlags kPCodeCall = 0x0020;
inline constexpr PCodeFlags kPCodeCarry = 0x0800;  // writes the carry, and so has an XER argument
inline constexpr PCodeFlags kPCodeHasRecordForm = 0x1000;
inline constexpr PCodeFlags kPCodeUpdate = 0x2000;       // writes its base register back
inline constexpr PCodeFlags kPCodeSideEffects = 0x4000;  // never removed or moved across
inline constexpr PCodeFlags kPCodeReadsCarry = 0x8000;

// What holds for one instruction.
inline constexpr PCodeFlags kPCodeIndirect = 0x0040;  // accesses memory without naming an object
inline constexpr PCodeFlags kPCodeRecord = 0x0080;
inline constexpr PCodeFlags kPCodeOverflow = 0x0100;
inline constexpr PCodeFlags kPCodeConst = 0x0200;
inline constexpr PCodeFlags kPCodeVolatile = 0x0400;

// The place of an argument in the instruction word. A condition bit is two arguments: its field
// and its number in the field.
enum class InstructionField : uint8_t {
  None,
  D,  // also S, BO and the number of a destination bit
  A,
  B,  // also SH
  C,  // also MB
  MaskEnd,
  DAndB,
  CrFieldD,
  CrFieldA,
  CrFieldB,
  CrMask,
  FpscrMask,
  Immediate,    // 16 bits; may be a symbol
  ShortTarget,  // a label
  LongTarget,   // a label or a symbol
};

// The fields of an instruction's leading arguments. Further arguments only inform the passes.
using InstructionForm = std::array<InstructionField, 6>;

struct OpcodeInfo {
  std::string_view mnemonic;
  uint32_t encoding;  // with every operand field 0
  InstructionForm form;
  uint8_t schedulingClass;  // the scheduler's last tie-break: lower goes first
  PCodeFlags flags;
};

extern const std::array<OpcodeInfo, kOpcodeCount> kOpcodeTable;

inline const OpcodeInfo& InfoOf(Opcode opcode) { return kOpcodeTable[static_cast<size_t>(opcode)]; }

constexpr Opcode OpcodeAfter(Opcode opcode, int distance) {
  return static_cast<Opcode>(static_cast<int>(opcode) + distance);
}

// The loads and stores that have a displacement and leave their base alone.
inline constexpr Opcode kPlainAccesses[] = {Opcode::Lbz, Opcode::Lhz,  Opcode::Lha, Opcode::Lwz,
                                            Opcode::Stb, Opcode::Sth,  Opcode::Stw, Opcode::Lfs,
                                            Opcode::Lfd, Opcode::Stfs, Opcode::Stfd};

// The variants of a plain load or store.
constexpr Opcode UpdateForm(Opcode plain) { return OpcodeAfter(plain, 1); }
constexpr Opcode IndexedForm(Opcode plain) { return OpcodeAfter(plain, 2); }

// The form of fadd ... fnmsub for the given precision.
constexpr Opcode WithPrecision(Opcode doubleForm, bool single) {
  return OpcodeAfter(doubleForm, single ? 1 : 0);
}
