// Transformations of counted loops: one that surely runs is entered at its body and may be
// unrolled, and the count register takes over from the compare. An induction variable that only the
// compare needed then disappears.

#include <bit>

#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/ppc/optimizer/Insertion.h"
#include "compiler/ppc/optimizer/Loops.h"
#include "compiler/ppc/optimizer/Optimizations.h"
#include "compiler/ppc/passes/Effects.h"
#include "compiler/ppc/selection/InstrSelection.h"

namespace {

using enum Opcode;
using enum CountForm;

constexpr int32_t kLargestUnrollFactor = 10;
constexpr int32_t kLongestUnrolledBody = 40;
constexpr int32_t kTestLength = 2;  // the compare and the branch
constexpr Reg kGuardField = 0;

PCode* CompareOf(const Loop& loop) { return loop.header->last->prev; }
PCodeLabel* BodyOf(const Loop& loop) { return loop.header->last->Label(); }

Reg NewConstant(int64_t value) {
  const Reg reg = Registers_AllocGpr();
  Operands_LoadConstant(reg, static_cast<int32_t>(value));
  return reg;
}

// Lets the preheader load the limit and go straight to the body.
void LoopOptimization_SkipFirstTest(Loop& loop) {
  PCode* entry = loop.preheader->last;
  entry->Target().label = BodyOf(loop);
  loop.preheader->successors->block = BodyOf(loop)->block;
  while (loop.header->count > kTestLength) {
    PCode* load = loop.header->first;
    PCode_RemoveInstruction(load);
    PCode_InsertBefore(entry, load);
    --loop.instructionCount;
  }
}

int32_t UnrollFactor(const Loop& loop, int32_t tripCount) {
  if (gOptions.optimize_for_size || !loop.isSimple || loop.hasCall || loop.hasSync) return 1;
  int32_t factor = kLargestUnrollFactor;
  while (factor > 1 && (tripCount % factor ||
                        factor * (loop.instructionCount - kTestLength) > kLongestUnrolledBody))
    --factor;
  return factor;
}

void LoopOptimization_Unroll(const Loop& loop, int32_t factor) {
  std::vector<const PCode*> body;
  PCodeBlock* latch = nullptr;
  for (PCodeBlock* block = BodyOf(loop)->block; block != loop.header;
       block = block->successors->block) {
    for (const PCode* instr = block->first; instr; instr = instr->next) {
      if (instr->opcode != B) body.push_back(instr);
    }
    latch = block;
  }
  const InsertionPoint point(latch,
                             latch->last && latch->last->opcode == B ? latch->last : nullptr);
  while (--factor) {
    for (const PCode* instr : body)
      PCode_AppendInstruction(gPCode.current, PCode_CopyInstruction(instr));
  }
}

void RemoveTest(const Loop& loop) {
  while (loop.header->last) PCode_RemoveInstruction(loop.header->last);
}

void LoopOptimization_RemoveBackBranch(const Loop& loop) {
  RemoveTest(loop);
  loop.header->successors = nullptr;
  PCode_AddSuccessor(loop.header, PCode_LabelOf(loop.header->next));
}

void BranchOnCount(Loop& loop) {
  PCode* branch =
      PCode_MakeInstruction(Bdnz, {LabelArg(BodyOf(loop)), SprArg(kCtr, kUsedAndDefined)});
  RemoveTest(loop);
  PCode_AppendInstruction(loop.header, branch);
  for (Loop* outer = &loop; outer; outer = outer->parent) outer->usesCtr = true;
}

bool CanUseCtr(const Loop& loop) { return !loop.usesCtr && !loop.hasCall; }

void LoopOptimization_MakeConstantCountLoop(Loop& loop, int32_t count) {
  const InsertionPoint point(loop.preheader->last);
  PCode_EmitMoveToCtr(NewConstant(count));
  BranchOnCount(loop);
}

void TransformConstantLoop(Loop& loop, int32_t count) {
  if (count == 0) return;
  LoopOptimization_SkipFirstTest(loop);
  if (const int32_t factor = UnrollFactor(loop, count); factor > 1) {
    LoopOptimization_Unroll(loop, factor);
    count /= factor;
  }
  if (count == 1)
    LoopOptimization_RemoveBackBranch(loop);
  else if (CanUseCtr(loop))
    LoopOptimization_MakeConstantCountLoop(loop, count);
}

// A range of which one end is a constant and the other in a register.
struct RuntimeRange {
  Reg variableEnd;
  int64_t constantEnd;
  bool variableIsUpper;
  bool isInclusive;
};

RuntimeRange RangeOf(const Loop& loop) {
  const CountedLoop& counted = *loop.counted;
  const bool limitVaries = !counted.limitValue;
  return {.variableEnd = CompareOf(loop)->Arg(limitVaries ? 2 : 1).reg,
          .constantEnd = limitVaries ? *counted.initialValue : *counted.limitValue,
          .variableIsUpper = limitVaries == (counted.step > 0),
          .isInclusive = counted.form == UpInclusive || counted.form == DownInclusive};
}

// The upper end minus the lower, plus a constant.
Reg EmitLength(const RuntimeRange& range, int32_t addend) {
  const Reg length = Registers_AllocGpr();
  const int32_t constant = static_cast<int32_t>(
      addend + (range.variableIsUpper ? -range.constantEnd : range.constantEnd));
  if (range.variableIsUpper && constant == 0)
    PCode_EmitIntR(Mr, length, range.variableEnd);
  else if (range.variableIsUpper)
    InstrSelection_GenAddImmediate(length, range.variableEnd, constant);
  else if (constant == 0)
    PCode_EmitIntR(Neg, length, range.variableEnd);
  else if (FitsSigned16(constant))
    PCode_EmitIntImmediate(Subfic, length, range.variableEnd, constant);
  else
    PCode_EmitIntRR(Subf, length, range.variableEnd, NewConstant(constant));
  return length;
}

// The number of iterations, if there are any.
Reg EmitTripCount(const RuntimeRange& range, uint32_t stride) {
  const int32_t toLastValue = range.isInclusive ? 0 : -1;
  if (std::has_single_bit(stride)) {
    const Reg count = EmitLength(range, toLastValue + static_cast<int32_t>(stride));
    if (const int shift = std::countr_zero(stride))
      PCode_EmitRotateImmediate(Rlwinm, count, count, kWordBits - shift, shift, kWordBits - 1);
    return count;
  }
  // Rounding up before this division could overflow.
  const Reg count = EmitLength(range, toLastValue);
  PCode_EmitIntRR(Divwu, count, count, NewConstant(stride));
  PCode_EmitIntImmediate(Addi, count, count, 1);
  return count;
}

// Branches to the exit when the range is empty.
void EmitGuard(const RuntimeRange& range, bool isUnsigned, PCodeLabel* exit) {
  if (isUnsigned ? FitsUnsigned16(range.constantEnd) : FitsSigned16(range.constantEnd)) {
    PCode_EmitCompareImmediate(isUnsigned ? Cmpli : Cmpi, kGuardField, range.variableEnd,
                               static_cast<int32_t>(range.constantEnd));
  } else {
    PCode_EmitCompare(isUnsigned ? Cmpl : Cmp, kGuardField, range.variableEnd,
                      NewConstant(range.constantEnd));
  }
  const CrBit bit = range.variableIsUpper == range.isInclusive ? CrBit::Less : CrBit::Greater;
  PCode_Emit(range.isInclusive ? Bt : Bf, {CrArg(kGuardField, kUsed), BitArg(bit), LabelArg(exit)});
}

void LoopOptimization_MakeRuntimeCountLoop(Loop& loop) {
  LoopOptimization_SkipFirstTest(loop);
  PCode_RemoveInstruction(loop.preheader->last);  // the body follows
  const RuntimeRange range = RangeOf(loop);
  PCodeLabel* exit = PCode_LabelOf(loop.header->next);
  const InsertionPoint point(loop.preheader, nullptr);
  PCode_EmitMoveToCtr(EmitTripCount(range, std::abs(loop.counted->step)));
  EmitGuard(range, loop.counted->isUnsigned, exit);
  PCode_AddSuccessor(loop.preheader, exit);
  BranchOnCount(loop);
}

class LoopOptimization {
 public:
  explicit LoopOptimization(LoopTree& loops) : loops_(loops) {}

  bool Run() {
    // Liveness is that of the loops as they were, so it is asked for before any edge changes.
    for (const Loop& loop : loops_.InnerFirst()) {
      ForEachInstruction(loop, [&](const PCode* instr) {
        if (IsVirtualStep(instr)) chains_.LiveRange(instr->Arg(0));
      });
    }
    for (Loop& loop : loops_.InnerFirst()) LoopOptimization_TransformLoop(loop);
    if (changed_) PCode_BuildPredecessors();
    return changed_;
  }

 private:
  bool IsVirtualStep(const PCode* instr) const {
    return Effects_IsStep(instr) && IsVirtual(instr->Arg(0)) && chains_.Knows(instr->Arg(0));
  }

  bool IsUsedAfter(const PCodeArg& reg, std::span<const PCodeBlock* const> exits) {
    for (const PCodeBlock* exit : exits) {
      if (chains_.LiveAt(reg, exit)) return true;
    }
    return false;
  }

  void LoopOptimization_RemoveDeadInductionSteps(const Loop& loop) {
    std::vector<const PCodeBlock*> exits;
    for (const PCodeBlock* block : loop.blocks) {
      for (const PCodeEdge* edge = block->successors; edge; edge = edge->next) {
        if (!loops_.Contains(loop, edge->block)) exits.push_back(edge->block);
      }
    }
    registers_.Scan(loop);
    ForEachInstruction(loop, [&](PCode* instr) {
      if (!IsVirtualStep(instr) || !registers_.Of(instr->Arg(0)).isOnlyStepped ||
          IsUsedAfter(instr->Arg(0), exits))
        return;
      PCode_RemoveInstruction(instr);
      changed_ = true;
    });
  }

  void LoopOptimization_TransformLoop(Loop& loop) {
    if (loop.counted && loop.counted->tripCount) {
      TransformConstantLoop(loop, *loop.counted->tripCount);
      changed_ = true;
    } else if (loop.counted && CanUseCtr(loop)) {
      LoopOptimization_MakeRuntimeCountLoop(loop);
      changed_ = true;
    }
    LoopOptimization_RemoveDeadInductionSteps(loop);
  }

  LoopTree& loops_;
  UseDefChains chains_;
  LoopRegisters registers_;
  bool changed_ = false;
};

}  // namespace

bool LoopOptimization_Run(LoopTree& loops) { return LoopOptimization(loops).Run(); }
