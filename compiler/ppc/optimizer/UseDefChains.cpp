// A register is live in the blocks that a backward walk from its uses enters before it meets a
// definition. The definitions are then pushed forward through those same blocks.

#include "compiler/ppc/optimizer/UseDefChains.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/ppc/codegen/CodeGen.h"
#include "compiler/ppc/passes/Effects.h"

namespace {

// Records where each register is used and defined, and answers questions about liveness and
// reaching definitions from that. The constructor walks the code twice, to count the entries and
// then to fill chains of that size. LiveRange lets LiveBlocks find the blocks, pushes the
// definitions through them and keeps the sorted result for LiveAt and SoleDefinition. Both steps
// share live_ and the marks of the current walk_, so no other walk may come between them.
void Append(std::span<UseEntry>& chain, const UseEntry& entry) {
  chain = {chain.data(), chain.size() + 1};
  chain.back() = entry;
}

// The span has size 0 but memory for `room` entries behind it, which Append relies on when it
// widens the span unchecked. No chain may get more entries than were counted.
std::span<UseEntry> EmptyChain(int32_t room) {
  return {static_cast<UseEntry*>(optimizerPool.Alloc(room * sizeof(UseEntry))), size_t{0}};
}

int32_t BlockId(const LiveEntry& entry) { return entry.block->id; }

}  // namespace

template <typename Visitor>
void UseDefChains::ForEachOperand(Visitor&& visit) {
  int32_t position = 0;
  for (PCodeBlock* block = gPCode.first; block; block = block->next) {
    blocks_[block->id].begin = position;
    for (PCode* instr = block->first; instr; instr = instr->next) {
      if (static_cast<uint32_t>(position) >= kUseIndexLimit)
        CError_LimitExceeded(kTooManyInstructions);
      instr->useIndex = position++;
      for (const PCodeArg& arg : instr->Args()) {
        if (IsDataRegister(arg)) visit(arg, UseEntry{instr, block, instr->useIndex, false});
      }
    }
    blocks_[block->id].end = position;
  }
  for (PCodeArgKind kind : {ArgGpr, ArgFpr}) {
    // The function's result is used one position past the last instruction, so its definitions
    // stay live to the end. Each round clears the lowest bit: binary 11000 gives register 3, then
    // 4.
    for (RegMask rest = Effects_ResultRegisters(gFunction.object, kind); rest; rest &= rest - 1) {
      visit(RegisterArg(kind, std::countr_zero(rest), kUsed),
            UseEntry{nullptr, gPCode.current, position, false});
    }
  }
}

UseDefChains::UseDefChains()
    : counts_{gRegisters.gpr.nextVirtual, gRegisters.fpr.nextVirtual},
      chains_{optimizerPool.NewArray<Chains>(counts_[0]),
              optimizerPool.NewArray<Chains>(counts_[1])},
      blocks_(optimizerPool.NewArray<BlockState>(gPCode.blockCount)) {
  ForEachOperand([&](const PCodeArg& reg, const UseEntry&) {
    ChainsOf(reg).useCount += reg.IsUsed();
    ChainsOf(reg).defCount += reg.IsDefined();
  });
  for (const int regClass : {kGprClass, kFprClass}) {
    for (Chains& chains : std::span(chains_[regClass], counts_[regClass])) {
      chains.uses = EmptyChain(chains.useCount);
      chains.defs = EmptyChain(chains.defCount);
    }
  }
  ForEachOperand([&](const PCodeArg& reg, const UseEntry& entry) {
    if (reg.IsUsed()) Append(ChainsOf(reg).uses, entry);
    if (reg.IsDefined()) Append(ChainsOf(reg).defs, entry);
  });
}

UseDefChains::~UseDefChains() { MemPool_ResetOptimizerPool(); }

const UseEntry* UseDefChains::LastDefinition(const PCodeArg& reg, int32_t begin,
                                             int32_t end) const {
  const std::span<const UseEntry> defs = Definitions(reg);
  // Finds the first definition at or after `end`; the candidate is the one before it. With
  // definitions at 3, 8 and 12, the range from 5 to 12 gives 8, and from 9 to 12 null.
  const auto beyond = std::ranges::lower_bound(defs, end, {}, &UseEntry::position);
  return beyond != defs.begin() && beyond[-1].position >= begin ? &beyond[-1] : nullptr;
}

std::span<PCodeBlock* const> UseDefChains::LiveBlocks(const PCodeArg& reg) {
  // A new number makes the marks of all earlier walks stale, so none need clearing.
  ++walk_;
  live_.clear();
  auto enter = [&](PCodeBlock* block) {
    if (std::exchange(blocks_[block->id].liveMark, walk_) != walk_) live_.push_back(block);
  };

  // A block that is marked at a use has a definition in front of that use.
  const std::span<const UseEntry> defs = Definitions(reg);
  auto def = defs.begin();
  auto markDefinitionsBefore = [&](int32_t position) {
    for (; def != defs.end() && def->position < position; ++def)
      blocks_[def->block->id].definesMark = walk_;
  };
  for (const UseEntry& use : Uses(reg)) {
    // Leaves out a definition at the use's own position, since an instruction reads before it
    // writes. A register that is only incremented in a block is thus live at its start.
    markDefinitionsBefore(use.position);
    if (blocks_[use.block->id].definesMark != walk_) enter(use.block);
  }
  // Definitions behind the last use must stop the backward walk below, but marking them sooner
  // could have hidden a use ahead of them in the same block.
  markDefinitionsBefore(INT32_MAX);

  for (size_t i = 0; i < live_.size(); ++i) {
    for (const PCodeEdge* edge = live_[i]->predecessors; edge; edge = edge->next) {
      if (blocks_[edge->block->id].definesMark != walk_) enter(edge->block);
    }
  }
  return live_;
}

// Fills the range of the register whose live blocks were found last.
void UseDefChains::UseDefChains_SolveReachingDefs(Chains& chains) {
  UseEntry several = {};
  std::vector<PCodeBlock*> changed;
  auto passOn = [&](const PCodeBlock* from, UseEntry* def) {
    for (const PCodeEdge* edge = from->successors; edge; edge = edge->next) {
      BlockState& to = blocks_[edge->block->id];
      if (to.liveMark != walk_ || to.reaching == def) continue;
      // Two definitions meet here, so neither is the only one that a use may see. A block goes
      // from null to one definition to `several` and no further, which ends the propagation even
      // in loops.
      if (to.reaching) to.reaching->merges = def->merges = true;
      if (to.reaching == &several) continue;
      to.reaching = to.reaching ? &several : def;
      if (to.definesMark != walk_) changed.push_back(edge->block);
    }
  };

  for (const PCodeBlock* block : live_) blocks_[block->id].reaching = nullptr;
  for (UseEntry& def : chains.defs) {
    // Only a block's last definition leaves it. The chain is in code order, so that is the one
    // whose successor lies in another block.
    if (&def == &chains.defs.back() || (&def)[1].block != def.block) passOn(def.block, &def);
  }
  for (size_t i = 0; i < changed.size(); ++i) passOn(changed[i], blocks_[changed[i]->id].reaching);

  for (size_t i = 0; i < live_.size(); ++i) {
    const UseEntry* def = blocks_[live_[i]->id].reaching;
    chains.range[i] = {live_[i], def == &several ? nullptr : def};
  }
}

std::span<const LiveEntry> UseDefChains::LiveRange(const PCodeArg& reg) {
  Chains& chains = ChainsOf(reg);
  // Set even if the range stays empty, so a register that is live nowhere isn't walked again.
  if (std::exchange(chains.hasRange, true)) return chains.range;
  if (const size_t size = LiveBlocks(reg).size()) {
    chains.range = {optimizerPool.NewArray<LiveEntry>(size), size};
    UseDefChains_SolveReachingDefs(chains);
    std::ranges::sort(chains.range, {}, BlockId);
  }
  return chains.range;
}

const LiveEntry* UseDefChains::LiveAt(const PCodeArg& reg, const PCodeBlock* block) {
  const std::span<const LiveEntry> range = LiveRange(reg);
  const auto entry = std::ranges::lower_bound(range, block->id, {}, BlockId);
  return entry != range.end() && entry->block == block ? &*entry : nullptr;
}

const UseEntry* UseDefChains::SoleDefinition(const PCodeArg& reg, const PCodeBlock* block,
                                             int32_t position) {
  // A definition earlier in the block hides whatever reaches its start. Without one, the answer is
  // null if several definitions reach the block.
  if (const UseEntry* local = LastDefinition(reg, Begin(block), position)) return local;
  const LiveEntry* entry = LiveAt(reg, block);
  return entry ? entry->definition : nullptr;
}
