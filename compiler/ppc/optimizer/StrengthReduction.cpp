// Strength reduction. For a variable that a loop only steps by a constant, a multiple of it is kept
// in a register of its own, which is stepped whenever the variable is.

#include <map>

#include "compiler/ppc/optimizer/Insertion.h"
#include "compiler/ppc/optimizer/Loops.h"
#include "compiler/ppc/optimizer/Optimizations.h"
#include "compiler/ppc/passes/Effects.h"
#include "compiler/ppc/selection/InstrSelection.h"

namespace {

using enum Opcode;

// Replaces multiplications in a loop by copies of a running product. For each loop, a first walk
// finds the multiplies, sets up their products in the preheader and records them in products_; a
// second walk adds to those products after every step of their variable. Inner loops come first.
constexpr int32_t kLongestShift = 15;

// The constant by which an instruction multiplies its source.
std::optional<int32_t> FactorOf(const PCode* instr) {
  if (instr->opcode == Mulli) return instr->Arg(2).value;
  // A record form also sets a condition field, which a plain copy wouldn't do.
  if (instr->opcode != Rlwinm || (instr->flags & kPCodeRecord)) return {};
  const int32_t shift = instr->Arg(2).value;
  // Only a rotation whose mask clears the bits that wrapped around is a left shift. A shift of 3
  // with the mask 0 to 28 gives the factor 8.
  if (shift > kLongestShift || instr->Arg(3).value != 0 ||
      instr->Arg(4).value != kWordBits - 1 - shift)
    return {};
  return 1 << shift;
}

class StrengthReduction {
 public:
  bool Reduce(const Loop& loop) {
    registers_.Scan(loop);
    products_.clear();
    ForEachInstruction(loop, [&](PCode* instr) {
      if (const std::optional<int32_t> factor = FactorOf(instr); factor && IsReducible(instr))
        ReplaceMultiply(loop, instr, *factor);
    });
    if (products_.empty()) return false;
    // Needs a walk of its own, because a step can stand ahead of the multiply that creates its
    // product.
    ForEachInstruction(loop, [&](PCode* instr) {
      if (Effects_IsStep(instr)) StrengthReduction_StepTemporaries(instr);
    });
    return true;
  }

 private:
  bool IsReducible(const PCode* multiply) {
    const PCodeArg& variable = multiply->Arg(1);
    const LoopRegisters::Usage usage = registers_.Of(variable);
    return IsVirtual(variable) && usage.definition && usage.hasConstantStep &&
           registers_.Of(multiply->Arg(0)).definitionCount == 1;
  }

  Reg StrengthReduction_InitializeTemporary(const Loop& loop, const PCode* multiply,
                                            int32_t factor) {
    const Reg product = Registers_AllocGpr();
    const PCode* initial = LoopInfo_InitialDefinition(chains_, loop, multiply->Arg(1));
    const InsertionPoint point(loop.preheader->last);
    // A known start is multiplied right away: 2 with factor 12 loads 24. Otherwise a copy of the
    // multiply computes the first product from the value that the variable has on entry.
    if (initial && initial->opcode == Li) {
      Operands_LoadConstant(product, initial->Arg(1).value * factor);
    } else {
      PCode* copy = PCode_CopyInstruction(multiply);
      copy->Arg(0).reg = product;
      PCode_AppendInstruction(gPCode.current, copy);
    }
    return product;
  }

  void ReplaceMultiply(const Loop& loop, PCode* multiply, int32_t factor) {
    // A new map entry is 0, which means no product yet. Multiplying by 8 and shifting by 3 have
    // the same key and share one register.
    Reg& product = products_[{multiply->Arg(1).reg, factor}];
    if (!product) product = StrengthReduction_InitializeTemporary(loop, multiply, factor);
    PCode_ChangeOpcode(multiply, Mr);
    multiply->argCount = 2;
    multiply->Arg(1).reg = product;
  }

  void StrengthReduction_StepTemporaries(PCode* step) {
    const Reg variable = step->Arg(0).reg;
    // Directly behind the step, so that the product equals variable times factor again before
    // anything reads it. A step of 4 with factor 12 adds 48.
    const InsertionPoint point(step->block, step->next);
    // INT32_MIN sorts before all factors, so negative ones are found too.
    for (auto entry = products_.lower_bound({variable, INT32_MIN});
         entry != products_.end() && entry->first.first == variable; ++entry) {
      const auto& [multiple, product] = *entry;
      InstrSelection_GenAddImmediate(product, product, step->Arg(2).value * multiple.second);
    }
  }

  UseDefChains chains_;
  LoopRegisters registers_;
  std::map<std::pair<Reg, int32_t>, Reg> products_;  // by variable and factor
};

}  // namespace

bool StrengthReduction_Run(LoopTree& loops) {
  StrengthReduction reduction;
  bool changed = false;
  for (const Loop& loop : loops.InnerFirst()) changed |= reduction.Reduce(loop);
  return changed;
}
