// The loader keeps a position and a next import index, and each instruction moves both on. The last
// instruction is extended for as long as the following words continue it.
#include "linker/ppc/pef/LoaderRelocations.h"

#include <algorithm>

#include "common/formats/PEF.h"

namespace {

constexpr uint32_t kLongestRun = 512;
constexpr uint32_t kSmallIndexLimit = 512;
constexpr uint32_t kIncrementLimit = 4096;
constexpr uint32_t kPositionLimit = 1 << 26;
constexpr uint32_t kLongestSkip = 255;
constexpr uint32_t kLongestRunAfterSkip = 63;
constexpr int kSkipShift = 6;

// Mirrors the loader's state in position_ and nextImport_, so addresses are best added in rising
// order; a step back costs an instruction that sets the position.
class RelocationEncoder {
 public:
  std::vector<uint16_t> TakeBlocks() { return std::move(blocks_); }

  void AddDescriptor(uint32_t address, uint32_t size) {
    MoveTo(address);
    AddToRun(size == 2 * kWordSize ? PEFRelocation::TVector8 : PEFRelocation::TVector12);
    position_ += size;
  }

  void AddPointer(uint32_t address, const LinkObject& target) {
    if (target.InDataSection()) {
      AddDataPointer(address);
    } else {
      MoveTo(address);
      // Here MoveTo has put the position on the word itself; only then can a run or an import
      // instruction apply to it.
      target.imported ? AddImport(target.importIndex) : AddToRun(PEFRelocation::BySectC);
    }
    // The skip form in AddDataPointer leaves position_ behind, so it is brought up to date here
    // for every branch.
    position_ = address + kWordSize;
  }

 private:
  // `room` is the number of times that the instruction's count may still grow.
  void Emit(PEFRelocation opcode, uint32_t operand, uint32_t room = 0) {
    blocks_.push_back(static_cast<uint16_t>(opcode) | operand);
    last_ = opcode;
    room_ = room;
  }

  void EmitLarge(PEFRelocation opcode, uint32_t operand) {
    // The room is left at 0, so Extend can't count up the second block, which holds the low half
    // of the operand.
    Emit(opcode, operand >> 16);
    blocks_.push_back(operand);
  }

  bool Extend(PEFRelocation opcode) {
    if (last_ != opcode || room_ == 0) return false;
    // The count sits in the lowest bits, so a longer run is the same block plus one. room_ stops
    // it before it carries into the bits above.
    ++blocks_.back();
    --room_;
    return true;
  }

  void AddToRun(PEFRelocation opcode) {
    // The operand is the count less one: 0 stands for one item, and 511 more bring the run to 512.
    if (!Extend(opcode)) Emit(opcode, 0, kLongestRun - 1);
  }

  void MoveTo(uint32_t address) {
    // The subtraction is unsigned: from position 100 to address 96 it gives 0xFFFFFFFC, which is
    // over the limit.
    if (address - position_ >= kIncrementLimit) {  // so is a step back
      position_ = std::min(address, kPositionLimit - 1);
      EmitLarge(PEFRelocation::SetPosition, position_);
    }
    // After a SetPosition this loop has work only for an address above the largest position that
    // the instruction can hold.
    while (position_ != address) {
      const uint32_t step = std::min(address - position_, kIncrementLimit);
      Emit(PEFRelocation::IncrPosition, step - 1);
      position_ += step;
    }
  }

  void AddDataPointer(uint32_t address) {
    const uint32_t distance = address - position_;
    if (distance != 0 && distance % kWordSize == 0 && distance / kWordSize <= kLongestSkip) {
      // With the position at 16 and the pointer at 24, the distance is 8, so the skip is 2 and the
      // operand 2 << 6 | 1, a run of one.
      return Emit(PEFRelocation::BySectDWithSkip, distance / kWordSize << kSkipShift | 1,
                  kLongestRunAfterSkip - 1);
    }
    MoveTo(address);
    // If MoveTo had to emit anything, last_ has changed and a new run starts. Otherwise the
    // pointer adjoins the last one and lengthens its run, of either form.
    if (!Extend(PEFRelocation::BySectDWithSkip)) AddToRun(PEFRelocation::BySectD);
  }

  void AddImport(uint32_t index) {
    if (index == nextImport_) {
      AddToRun(PEFRelocation::ImportRun);
    } else if (index < kSmallIndexLimit) {
      Emit(PEFRelocation::SmByImport, index);
    } else {
      EmitLarge(PEFRelocation::LgByImport, index);
    }
    // Imports 5, 6 and 7 in turn become one SmByImport for 5 and an ImportRun of two.
    nextImport_ = index + 1;
  }

  std::vector<uint16_t> blocks_;
  PEFRelocation last_ = PEFRelocation::SetPosition;
  uint32_t room_ = 0;
  uint32_t position_ = 0;
  uint32_t nextImport_ = 0;
};

bool IsPointerAt(const ObjectLink& reference, uint32_t offset) {
  return reference.kind == HunkKind::Xref32Bit && reference.offset == offset;
}

// A code address and a TOC pointer, with or without a third word, have an instruction of their own.
bool IsPlainDescriptor(const LinkObject& symbol) {
  const std::span<const ObjectLink> references = symbol.references;
  return symbol.mappingClass == MappingClass::DS && references.size() == 2 &&
         (symbol.size == 2 * kWordSize || symbol.size == 3 * kWordSize) &&
         IsPointerAt(references[0], 0) && references[0].target->InCodeSection() &&
         IsPointerAt(references[1], kWordSize) && references[1].target->InDataSection();
}

void RelocateSymbol(RelocationEncoder& encoder, const LinkObject& symbol) {
  if (IsPlainDescriptor(symbol)) return encoder.AddDescriptor(symbol.offset, symbol.size);
  for (const ObjectLink& reference : symbol.references) {
    if (reference.kind != HunkKind::Xref32Bit) continue;
    encoder.AddPointer(symbol.offset + reference.offset, *reference.target);
  }
}

}  // namespace

std::vector<uint16_t> LinkPPC_WriteRelocations(const LinkState& link) {
  // One encoder serves all the sections, so runs can go on from one symbol or section to the next.
  RelocationEncoder encoder;
  for (const Section section : kDataImageSections) {
    for (const LinkObject* symbol : link.In(section)) RelocateSymbol(encoder, *symbol);
  }
  return encoder.TakeBlocks();
}
