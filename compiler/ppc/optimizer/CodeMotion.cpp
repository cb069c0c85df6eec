// Loop-invariant code motion. An instruction moves to the preheader when the loop changes none of
// its operands, and its result is the register's only definition there and overwrites nothing that
// is live. What moves can neither trap nor store, so it may come from a block that never runs.

#include <algorithm>
#include <utility>

#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/ppc/optimizer/Loops.h"
#include "compiler/ppc/optimizer/Optimizations.h"
#include "compiler/ppc/passes/Effects.h"

namespace {

using enum Opcode;

// In a longer loop, a constant isn't worth a register.
constexpr int32_t kLongestLoopForLi = 25;

bool IsConstantData(const ObjectRecord* object) {
  const bool hasValue =
      object->dataKind == DataKind::TocData ||
      (object->dataKind != DataKind::Local && (object->qualifiers & kQualHasValue));
  return hasValue && CParser_IsConstObject(object) && !CParser_IsVolatileObject(object);
}

class CodeMotion {
 public:
  bool CodeMotion_HoistFromLoop(Loop& loop) {
    loop_ = &loop;
    registers_.Scan(loop);
    FindSideEffects();
    const int32_t originalCount = loop.instructionCount;
    for (int32_t count = 0; std::exchange(count, loop.instructionCount) != loop.instructionCount;) {
      for (PCodeBlock* block : loop.blocks) HoistFromBlock(block);
    }
    return loop.instructionCount != originalCount;
  }

 private:
  void FindSideEffects() {
    storedObjects_.clear();
    writesUnknownMemory_ = changesRounding_ = false;
    ForEachInstruction(*loop_, [&](const PCode* instr) {
      if (Effects_WritesUnknownMemory(instr))
        writesUnknownMemory_ = true;
      else if (instr->flags & kPCodeStore)
        storedObjects_.push_back(Effects_AccessedObject(instr));
      changesRounding_ |= instr->opcode == Mtfsf;
    });
    std::ranges::sort(storedObjects_);
  }

  bool IsInvariant(const ObjectRecord* object) const {
    if (IsConstantData(object)) return true;
    return !(writesUnknownMemory_ && UseDefChains_MayAlias(object)) &&
           !std::ranges::binary_search(storedObjects_, object);
  }

  bool IsInvariant(const PCodeArg& operand) {
    if (!operand.IsRegister()) return true;
    if (operand.access != kUsed) return false;
    if (IsVirtual(operand)) return registers_.Of(operand).definitionCount == 0;
    return operand.kind == ArgGpr &&
           (operand.reg == gRegisters.frameBase || operand.reg == kTocPointer);
  }

  bool CodeMotion_OperandsInvariant(const PCode* instr) {
    if ((instr->flags & (kPCodeEssential | kPCodeIndirect)) || instr->opcode == Mffs) return false;
    if ((instr->flags & kPCodeFloat) && changesRounding_) return false;
    for (const PCodeArg& operand : instr->Args().subspan(1)) {
      if (!IsInvariant(operand)) return false;
    }
    return !(instr->flags & kPCodeLoad) || IsInvariant(Effects_AccessedObject(instr));
  }

  // Whether the result could be set before the loop, by as many instructions as are given.
  bool CodeMotion_CanHoist(const PCodeArg& result, int32_t definitionCount = 1) {
    return IsVirtual(result) && result.access == kDefined &&
           registers_.Of(result).definitionCount == definitionCount &&
           !chains_.LiveAt(result, loop_->header);
  }

  // srawi and addze divide by a power of two. The carry between them goes nowhere else.
  bool CodeMotion_CanHoistDivisionPair(const PCode* shift) {
    const PCode* round = shift->next;
    if (shift->opcode != Srawi || !round || round->opcode != Addze ||
        ((shift->flags | round->flags) & kPCodeRecord) || round->Arg(1).reg != shift->Arg(0).reg)
      return false;
    const int32_t definitionCount = round->Arg(0).reg == shift->Arg(0).reg ? 2 : 1;
    return IsInvariant(shift->Arg(1)) && CodeMotion_CanHoist(shift->Arg(0), definitionCount) &&
           CodeMotion_CanHoist(round->Arg(0), definitionCount);
  }

  // Returns the instruction that followed.
  PCode* CodeMotion_Hoist(PCode* instr) {
    PCode* next = instr->next;
    PCode_RemoveInstruction(instr);
    PCode_InsertBefore(loop_->preheader->last, instr);
    --registers_.Of(instr->Arg(0)).definitionCount;
    --loop_->instructionCount;
    return next;
  }

  bool IsWorthHoisting(const PCode* instr) const {
    return instr->opcode != Li || loop_->instructionCount <= kLongestLoopForLi;
  }

  void HoistFromBlock(PCodeBlock* block) {
    for (PCode* instr = block->first; instr;) {
      if (CodeMotion_CanHoistDivisionPair(instr))
        instr = CodeMotion_Hoist(CodeMotion_Hoist(instr));
      else if (IsWorthHoisting(instr) && CodeMotion_OperandsInvariant(instr) &&
               CodeMotion_CanHoist(instr->Arg(0)))
        instr = CodeMotion_Hoist(instr);
      else
        instr = instr->next;
    }
  }

  // Hoisting makes no register live at the header of a loop that is still to come.
  UseDefChains chains_;
  LoopRegisters registers_;
  Loop* loop_ = nullptr;
  std::vector<const ObjectRecord*> storedObjects_;
  bool writesUnknownMemory_ = false;
  bool changesRounding_ = false;
};

}  // namespace

bool CodeMotion_Run(LoopTree& loops) {
  CodeMotion motion;
  bool changed = false;
  for (Loop& loop : loops.InnerFirst()) changed |= motion.CodeMotion_HoistFromLoop(loop);
  return changed;
}
