// What the loop passes need to know about a loop: what it contains, and whether it is counted.
// A counted loop has the shape that selection gives to `for` and `while`:
//
//   preheader:  b header
//   body:       ...  addi i, i, step  ...
//   header:     [load the limit]  compare i, limit;  branch to body

#include "compiler/ppc/optimizer/Loops.h"
#include "compiler/ppc/passes/Effects.h"

namespace {

using enum Opcode;
using enum CountForm;

bool HasSeveral(const PCodeEdge* edges) { return edges && edges->next; }

void LoopInfo_Summarize(Loop& loop) {
  for (const PCodeBlock* block : loop.blocks) {
    loop.instructionCount += block->count;
    if (block != loop.header && (HasSeveral(block->successors) || HasSeveral(block->predecessors)))
      loop.isSimple = false;
  }
  ForEachInstruction(loop, [&](const PCode* instr) {
    loop.hasCall |= (instr->flags & kPCodeCall) != 0;
    loop.usesCtr |= Effects_AccessOf(instr, SprArg(kCtr, kUsed)) != 0;
    loop.hasSync |= Effects_Synchronizes(instr);
  });
}

// The constant that an instruction leaves in its register: li, lis, or the addi after a lis.
std::optional<uint32_t> LoadedConstant(const PCode* instr) {
  if (!instr) return {};
  if (instr->opcode == Li) return instr->Arg(1).value;
  if (instr->opcode == Lis) return static_cast<uint32_t>(instr->Arg(1).value) << 16;
  const PCode* high = instr->prev;
  if (!Effects_IsStep(instr) || !high || high->opcode != Lis ||
      high->Arg(0).reg != instr->Arg(0).reg)
    return {};
  return *LoadedConstant(high) + instr->Arg(2).value;
}

std::optional<CountForm> FormOf(const PCode* branch) {
  const bool whenSet = branch->opcode == Bt;
  switch (static_cast<CrBit>(branch->Arg(1).value)) {
    case CrBit::Less: return whenSet ? UpExclusive : DownInclusive;
    case CrBit::Greater: return whenSet ? DownExclusive : UpInclusive;
    default: return whenSet ? std::nullopt : std::optional(NotEqual);
  }
}

bool StepsTowardsLimit(const CountedLoop& counted) {
  if (counted.form == NotEqual) return counted.step != 0;
  return counted.form == UpExclusive || counted.form == UpInclusive ? counted.step > 0
                                                                    : counted.step < 0;
}

// None when the variable would miss the limit or wrap around.
std::optional<int32_t> LoopInfo_TripCount(const CountedLoop& counted) {
  const int64_t stride = std::abs(counted.step);
  int64_t distance = (*counted.limitValue - *counted.initialValue) * (counted.step > 0 ? 1 : -1);
  if (counted.form == NotEqual && (distance < 0 || distance % stride)) return {};
  if (counted.form == UpInclusive || counted.form == DownInclusive) ++distance;

  const int64_t count = distance > 0 ? (distance + stride - 1) / stride : 0;
  const int64_t last = *counted.initialValue + count * counted.step;
  const bool wraps = counted.isUnsigned ? last != uint32_t(last) : last != int32_t(last);
  if (wraps || count > INT32_MAX) return {};
  return static_cast<int32_t>(count);
}

// Unsigned arithmetic may wrap around, unless the variable is sure to meet the limit.
bool CanCountAtRunTime(const CountedLoop& counted) {
  if (counted.form == NotEqual || (!counted.initialValue && !counted.limitValue)) return false;
  const bool isExclusive = counted.form == UpExclusive || counted.form == DownExclusive;
  return !counted.isUnsigned || (isExclusive && std::abs(counted.step) == 1);
}

class Recognizer {
 public:
  explicit Recognizer(const LoopTree& loops) : loops_(loops) {}

  std::optional<CountedLoop> LoopInfo_RecognizeCountedLoop(const Loop& loop) {
    const PCode* compare = ControllingCompare(loop);
    const std::optional<CountForm> form = compare ? FormOf(compare->next) : std::nullopt;
    if (!form) return {};
    registers_.Scan(loop);
    const PCodeArg& variable = compare->Arg(1);
    counted_ = {};
    counted_.form = *form;
    counted_.isUnsigned = compare->opcode == Cmpli || compare->opcode == Cmpl;
    counted_.step = StepOf(loop, variable);
    if (!StepsTowardsLimit(counted_) || !FindLimit(compare)) return {};
    counted_.initialValue =
        AsCompared(LoadedConstant(LoopInfo_InitialDefinition(chains_, loop, variable)));

    const bool isConstant = counted_.initialValue && counted_.limitValue;
    if (isConstant) counted_.tripCount = LoopInfo_TripCount(counted_);
    if (isConstant ? !counted_.tripCount : !CanCountAtRunTime(counted_)) return {};
    return counted_;
  }

 private:
  // The compare before the header's branch, if the loop has the right shape.
  const PCode* ControllingCompare(const Loop& loop) const {
    const PCode* branch = loop.header->last;
    if (loop.hasIrregularCycle || !branch || (branch->opcode != Bt && branch->opcode != Bf))
      return nullptr;
    const PCodeBlock *body = branch->Label()->block, *exit = loop.header->next;
    if (body != loop.preheader->next || !loops_.Contains(loop, body) || loops_.Contains(loop, exit))
      return nullptr;

    const PCode* compare = branch->prev;
    if (!compare || compare->opcode < Cmpi || compare->opcode > Cmpl ||
        !SameRegister(compare->Arg(0), branch->Arg(0)) || !IsVirtual(compare->Arg(1)))
      return nullptr;
    // The compare of a switch may serve a second branch.
    for (const PCodeBlock* successor : {body, exit}) {
      if (successor->first && (Effects_AccessOf(successor->first, branch->Arg(0)) & kUsed))
        return nullptr;
    }
    return compare;
  }

  // What each iteration adds to the variable; 0 unless it does so exactly once.
  int32_t StepOf(const Loop& loop, const PCodeArg& variable) {
    const LoopRegisters::Usage& usage = registers_.Of(variable);
    if (usage.definitionCount != 1 || !usage.hasConstantStep) return 0;
    const PCodeBlock* block = usage.definition->block;
    if (loops_.InnermostLoop(block) != &loop) return 0;
    for (const PCodeEdge* edge = loop.header->predecessors; edge; edge = edge->next) {
      if (edge->block != loop.preheader && !loops_.Dominates(block, edge->block)) return 0;
    }
    return usage.definition->Arg(2).value;
  }

  std::optional<int64_t> AsCompared(std::optional<uint32_t> word) const {
    if (!word) return {};
    return counted_.isUnsigned ? int64_t{*word} : int64_t{static_cast<int32_t>(*word)};
  }

  // Whether the limit is the same in each iteration, and the header does nothing but load it.
  bool FindLimit(const PCode* compare) {
    const PCodeArg& limit = compare->Arg(2);
    const int32_t loadCount = compare->block->count - 2;
    if (limit.kind == ArgImmediate) {
      counted_.limitValue = limit.value;
      return loadCount == 0;
    }
    if (registers_.Of(limit).definitionCount != loadCount) return false;
    if (loadCount == 0) return true;
    const PCode* load = compare->prev;
    counted_.limitValue = AsCompared(LoadedConstant(load));
    return counted_.limitValue && load->Arg(0).reg == limit.reg &&
           loadCount == (load->opcode == Addi ? 2 : 1);
  }

  const LoopTree& loops_;
  UseDefChains chains_;
  LoopRegisters registers_;
  CountedLoop counted_ = {};
};

}  // namespace

void LoopInfo_SummarizeAll(LoopTree& loops) {
  for (Loop& loop : loops.InnerFirst()) LoopInfo_Summarize(loop);
}

void LoopInfo_RecognizeCountedLoops(LoopTree& loops) {
  Recognizer recognizer(loops);
  for (Loop& loop : loops.InnerFirst())
    loop.counted = recognizer.LoopInfo_RecognizeCountedLoop(loop);
}

const PCode* LoopInfo_InitialDefinition(UseDefChains& chains, const Loop& loop,
                                        const PCodeArg& reg) {
  const UseEntry* def = chains.SoleDefinition(reg, loop.preheader, chains.End(loop.preheader));
  return def ? def->instr : nullptr;
}

LoopRegisters::Usage& LoopRegisters::Of(const PCodeArg& reg) {
  std::vector<Slot>& slots = slots_[reg.kind == ArgFpr];
  if (static_cast<size_t>(reg.reg) >= slots.size()) slots.resize(FileOf(reg.kind).nextVirtual);
  Slot& slot = slots[reg.reg];
  if (slot.scan != scan_) slot = {{}, scan_};
  return slot.usage;
}

void LoopRegisters::Scan(const Loop& loop) {
  ++scan_;
  ForEachInstruction(loop, [&](PCode* instr) {
    const bool isStep = Effects_IsStep(instr);
    for (const PCodeArg& arg : instr->Args()) {
      if (!IsDataRegister(arg)) continue;
      Usage& usage = Of(arg);
      usage.isOnlyStepped &= isStep;
      if (!arg.IsDefined()) continue;
      usage.hasConstantStep =
          usage.hasConstantStep && isStep &&
          (!usage.definition || usage.definition->Arg(2).value == instr->Arg(2).value);
      usage.definition = instr;
      ++usage.definitionCount;
    }
  });
}
