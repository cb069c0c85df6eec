// A switch becomes a jump through a table or a chain of comparisons, whichever is estimated to be
// cheaper. Neighbouring values with the same target are tested as one range.

#include <algorithm>
#include <unordered_map>

#include "common/support/PoolVector.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/Statement.h"
#include "compiler/x86/selection/Selection.h"

namespace {

using enum X86Opcode;

// The estimates, in bytes.
constexpr int64_t kRangeCost = 7;
constexpr int64_t kWideRangeCost = 5;  // more, for a range of several values
constexpr int64_t kTableOverhead = 19;
constexpr int64_t kSmallTableCost = 51;
constexpr size_t kMinTableRanges = 3;
// The limit also keeps every offset from the first case within 32 bits, which GenTable relies on
// when it takes just the low word of a difference.
constexpr uint64_t kMaxTableSpan = 0x10000;

constexpr uint8_t kEntryScale = 2;

struct CaseRange {
  CInt64 low, high;
  int32_t label;
  int32_t rank;  // of the label among the targets; the chain tests the highest first

  // One less than the number of values, because both ends are inclusive: 0 for a single value, 2
  // for 1 to 3.
  CInt64 Span() const { return CInt64_Sub(high, low); }
};

// A switch's lists live in the function's pool, as its instructions do, rather than in blocks of
// the heap.
using CaseRanges = PoolVector<CaseRange, functionPool>;

struct SwitchBuilder {
  bool isSigned;
  bool isPair;
  X86Operand defaultLabel;
  CaseRanges ranges = {};  // ascending
  Halves value = {};

  // Needs at least one range, and the ascending order that CollectRanges leaves; once GenChain has
  // sorted by rank, the front and back are no longer the extremes.
  CInt64 Span() const { return CInt64_Sub(ranges.back().high, ranges.front().low); }
};

X86Operand LowWord(CInt64 value) { return Oper_MakeImmediate(value.SignedLow()); }
X86Operand HighWord(CInt64 value) { return Oper_MakeImmediate(value.High()); }

void CompareAndJump(const X86Operand& value, const X86Operand& constant, X86Opcode jump,
                    const X86Operand& label) {
  NewCG_Emit(Cmp, value, constant, Dword);
  NewCG_Jump(jump, label);
}

// Labels that stand together share a number, so their cases join.
CaseRanges CollectRanges(const SwitchCase* cases, bool isSigned) {
  size_t count = 0;
  for (const SwitchCase* counted = cases; counted; counted = counted->next) ++count;
  CaseRanges values;
  values.reserve(count);
  std::unordered_map<int32_t, int32_t, std::hash<int32_t>, std::equal_to<int32_t>,
                     PoolAllocator<std::pair<const int32_t, int32_t>, functionPool>>
      ranks;
  ranks.reserve(count);
  for (; cases; cases = cases->next) {
    const int32_t label = NewCG_LabelOperand(cases->label).reg;
    // The size is read before the insertion, so the first label seen gets 0 and the next new one
    // 1; a label seen before keeps its number.
    const int32_t rank = ranks.try_emplace(label, static_cast<int32_t>(ranks.size())).first->second;
    values.push_back({cases->value, cases->value, label, rank});
  }
  // The order has to follow the type of the switch: -1 sorts before 0 when signed, but as
  // 0xFFFFFFFF it comes last when unsigned.
  std::ranges::sort(values, isSigned ? CInt64_Less : CInt64_LessU, &CaseRange::low);

  CaseRanges ranges;
  ranges.reserve(values.size());
  for (const CaseRange& next : values) {
    // Cases 1, 2, 3 and 5 of one label become the ranges 1 to 3 and 5 to 5. The same label means
    // the same rank, so joining loses nothing.
    if (!ranges.empty() && ranges.back().label == next.label &&
        CInt64_Add(ranges.back().high, 1) == next.low)
      ranges.back().high = next.high;
    else
      ranges.push_back(next);
  }
  return ranges;
}

bool PrefersTable(const SwitchBuilder& s) {
  // The count is tested first, which keeps Span() away from an empty list. Read as unsigned, the
  // distance between far-apart signed values is a large number and not a negative one.
  if (s.ranges.size() < kMinTableRanges || s.Span().Unsigned() > kMaxTableSpan) return false;
  int64_t chain = 0;
  for (const CaseRange& range : s.ranges)
    chain += kRangeCost + (range.Span().IsZero() ? 0 : kWideRangeCost);
  if (s.isPair) chain *= 2;
  // With 4-byte words, the ranges 1 to 3, 5 and 9 cost 12 + 7 + 7 = 26 as a chain and 4 * 8 + 19 =
  // 51 as a table. That gives a table for speed and by default (51 < 52), but a chain for size.
  const int64_t table = kWordBytes * s.Span().Signed() + kTableOverhead;

  if (NewCG_PrefersSpeed()) return table < 4 * chain || table <= kSmallTableCost;
  return gOptions.optimizer.size && !gOptions.optimizer.speed ? table <= chain : table < 2 * chain;
}

void GenTable(const SwitchBuilder& s) {
  const CInt64 first = s.ranges.front().low;
  if (!first.IsZero()) {
    NewCG_Emit(Sub, s.value.low, LowWord(first), Dword);
    // Takes the borrow of the Sub just before, so the two must stay in this order.
    if (s.isPair) NewCG_Emit(Sbb, s.value.high, HighWord(first), Dword);
  }
  // Compared as unsigned, a value below the first is above the last.
  if (s.isPair) CompareAndJump(s.value.high, kZero, Jne, s.defaultLabel);
  CompareAndJump(s.value.low, LowWord(s.Span()), Ja, s.defaultLabel);

  const X86Operand table = NewCG_NewLabel();
  X86Operand entry = table;
  entry.index = s.value.low.reg;
  entry.scale = kEntryScale;
  // The table follows in the instruction stream. Control can't run into it, because this jump is
  // unconditional.
  InstrList_Append1(Jmp, entry, Dword);
  NewCG_DefineLabel(table);

  uint32_t index = 0;
  for (const CaseRange& range : s.ranges) {
    // Fills the gap before the range with the default. For 1 to 3 and 5, entries 0 to 2 belong to
    // the first range, 3 is the default and 4 the second. The index only grows, so the ranges must
    // be ascending.
    for (; index < CInt64_Sub(range.low, first).Low(); ++index)
      InstrList_Append1(Dd, s.defaultLabel, Dword);
    for (; index <= CInt64_Sub(range.high, first).Low(); ++index)
      InstrList_Append1(Dd, Oper_MakeLabel(range.label), Dword);
  }
}

// The register holds the value less `base`, and afterwards less the range's low end.
void TestRange(const X86Operand& value, CInt64 base, const CaseRange& range) {
  const X86Operand target = Oper_MakeLabel(range.label);
  // Je below reads the zero flag of this Sub. After a range that starts at 10, one that starts at
  // 4 subtracts -6, which leaves the value less 4.
  NewCG_Emit(Sub, value, LowWord(CInt64_Sub(range.low, base)), Dword);
  if (range.Span().IsZero())
    NewCG_Jump(Je, target);
  else
    CompareAndJump(value, LowWord(range.Span()), Jbe, target);
}

// Compares with the full constants and leaves the value unchanged, so unlike TestRange it needs no
// base.
void TestPairRange(const SwitchBuilder& s, const CaseRange& range) {
  const auto& [low, high] = s.value;
  const X86Operand target = Oper_MakeLabel(range.label), skip = NewCG_NewLabel();
  if (range.Span().IsZero()) {
    CompareAndJump(low, LowWord(range.low), Jne, skip);
    CompareAndJump(high, HighWord(range.low), Je, target);
  } else {
    // The sign lives in the high half alone; low halves are compared as unsigned for either kind
    // of type.
    const X86Opcode less = s.isSigned ? Jl : Jb, greater = s.isSigned ? Jg : Ja;
    const X86Operand notBelow = NewCG_NewLabel();
    CompareAndJump(high, HighWord(range.low), less, skip);
    // Uses the flags of the comparison above, which the conditional jump in between leaves intact.
    // With the high half above the lower bound, the low half no longer matters for that bound.
    NewCG_Jump(greater, notBelow);
    CompareAndJump(low, LowWord(range.low), Jb, skip);
    NewCG_DefineLabel(notBelow);
    CompareAndJump(high, HighWord(range.high), greater, skip);
    NewCG_Jump(less, target);
    CompareAndJump(low, LowWord(range.high), Jbe, target);
  }
  NewCG_DefineLabel(skip);
}

void GenChain(SwitchBuilder& s) {
  // Ranges of one label have equal ranks and stay in ascending order among themselves.
  std::ranges::stable_sort(s.ranges, std::ranges::greater(), &CaseRange::rank);
  CInt64 base = 0;
  for (const CaseRange& range : s.ranges) {
    if (s.isPair)
      TestPairRange(s, range);
    else
      TestRange(s.value.low, base, range);
    base = range.low;
  }
  NewCG_Jump(Jmp, s.defaultLabel);
}

}  // namespace

void NewCG_GenSwitch(const Statement* statement) {
  const SwitchInfo* info = statement->switchInfo;
  SwitchBuilder s = {.isSigned = !CParser_IsUnsignedType(info->type),
                     .isPair = info->type->size == kPairBytes,
                     .defaultLabel = NewCG_LabelOperand(info->defaultLabel)};
  s.ranges = CollectRanges(info->cases, s.isSigned);
  // The value goes to registers of its own, because GenTable and TestRange subtract from them.
  if (s.isPair)
    s.value = NewCG_HalvesOf(NewCG_LoadPair(NewCG_GenHalves(statement->expr)));
  else
    s.value.low = NewCG_InTemporary(NewCG_GenInteger(statement->expr));

  if (PrefersTable(s))
    GenTable(s);
  else
    GenChain(s);
}
