// Constant propagation: a register whose only definition at some place is an li is that constant
// there. An instruction that becomes an li keeps its identity, so the chains stay good.

#include <algorithm>
#include <optional>
#include <utility>

#include "compiler/ppc/optimizer/Optimizations.h"
#include "compiler/ppc/optimizer/UseDefChains.h"
#include "compiler/ppc/passes/Effects.h"

namespace {

using enum Opcode;

// Only virtual registers qualify. With a single definition in the whole function there is no need
// to ask which one reaches the instruction; with several, SoleDefinition decides for this place.
std::optional<int32_t> ConstantIn(UseDefChains& chains, const PCode* instr, int argument) {
  const PCodeArg& reg = instr->Arg(argument);
  if (!IsVirtual(reg)) return {};
  const std::span<const UseEntry> defs = chains.Definitions(reg);
  const UseEntry* def =
      defs.size() == 1 ? defs.data() : chains.SoleDefinition(reg, instr->block, instr->useIndex);
  if (!def || def->instr->opcode != Li) return {};
  return def->instr->Arg(1).value;
}

bool FoldIndex(UseDefChains& chains, PCode* access, Opcode displacedForm) {
  std::optional<int32_t> displacement = ConstantIn(chains, access, 2);
  if (!displacement) {
    displacement = ConstantIn(chains, access, 1);
    if (!displacement) return false;
    // The sum doesn't depend on the order of base and index, so the index moves into the place of
    // a constant base. If both are constant, only the index is folded.
    access->Arg(1) = access->Arg(2);
  }
  PCode_ChangeOpcode(access, displacedForm);
  access->Arg(2) = ImmediateArg(*displacement);
  return true;
}

bool FoldSum(UseDefChains& chains, PCode* instr, int32_t addend) {
  const std::optional<int32_t> source = ConstantIn(chains, instr, 1);
  // From an li of 32760, an addi of 7 becomes an li of 32767, but an addi of 8 stays, as 32768
  // doesn't fit.
  if (!source || !FitsSigned16(*source + addend)) return false;
  PCode_ChangeOpcode(instr, Li);
  instr->argCount = 2;
  instr->Arg(1) = ImmediateArg(*source + addend);
  return true;
}

bool Fold(UseDefChains& chains, PCode* instr) {
  if (instr->opcode == Mr) return Effects_IsCopy(instr) && FoldSum(chains, instr, 0);
  if (instr->opcode == Addi)
    return instr->Arg(2).kind == ArgImmediate && FoldSum(chains, instr, instr->Arg(2).value);
  // The search compares the indexed form of each plain access, so what it finds is the opcode with
  // a displacement.
  const auto plain = std::ranges::find(kPlainAccesses, instr->opcode, IndexedForm);
  return plain != std::end(kPlainAccesses) && FoldIndex(chains, instr, *plain);
}

}  // namespace

bool ConstantPropagation_Run() {
  UseDefChains chains;
  PCode_DepthFirstOrder();
  bool changed = false;
  // A new li can feed an instruction that this sweep has already passed, as around a loop, so the
  // sweeps go on until one changes nothing.
  for (bool again = true; std::exchange(again, false);) {
    for (const PCodeBlock* block : gPCode.depthFirstOrder) {
      for (PCode* instr = block ? block->first : nullptr; instr; instr = instr->next)
        again |= Fold(chains, instr);
    }
    changed |= again;
  }
  return changed;
}
