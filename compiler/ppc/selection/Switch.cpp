// Both kinds of switch work on one sorted list of ranges that covers every value of the type.
// Neighbouring cases with one label share a range, and the gaps go to the default label. All
// values are ordered as signed, whatever the type says; only equality matters to a switch.

#include "compiler/ppc/selection/Switch.h"

#include <algorithm>
#include <vector>

#include "common/support/MemPool.h"
#include "compiler/frontend/model/Statement.h"
#include "compiler/ppc/codegen/CodeGen.h"
#include "compiler/ppc/codegen/TOC.h"
#include "compiler/ppc/selection/InstrSelection.h"

namespace {

// A table needs at least this many ranges after the first.
constexpr size_t kMinTableRanges = 8;
// A table that would start at a value up to this starts at 0, which saves the subtraction.
constexpr int64_t kMaxTablePadding = 2;

// Both ends are inclusive, so a lone case value has first equal to last.
struct Range {
  int64_t first;
  int64_t last;
  PCodeLabel* label;

  bool IsSingle() const { return first == last; }
};

struct Switch {
  const TypeRecord* type;
  PCodeLabel* defaultLabel;
  // Ascending and without gaps or overlaps: each range starts one past the end of the range before
  // it, from the lowest value of the type to the highest.
  std::vector<Range> ranges;
  // The bounds of the real cases, without the default ranges around them. Both stay 0 when there
  // is no case.
  int64_t smallestCase = 0;
  int64_t largestCase = 0;
  Operand value;
};

bool IsNarrowUnsigned(const TypeRecord* type) {
  return type->size < kWordSize && CParser_IsUnsignedType(type);
}

// Types narrower than a word get 16-bit limits, a char included. An unsigned int gets the signed
// limits, so that 0xFFFFFFFF sorts as -1, below 0. The label is unused here.
Range LimitsOf(const TypeRecord* type) {
  if (Is64Bit(type)) return {INT64_MIN, INT64_MAX, nullptr};
  if (type->size == kWordSize) return {INT32_MIN, INT32_MAX, nullptr};
  return IsNarrowUnsigned(type) ? Range{0, UINT16_MAX, nullptr}
                                : Range{INT16_MIN, INT16_MAX, nullptr};
}

std::vector<Range> SortedCases(const TypeRecord* type, const SwitchCase* cases) {
  const Range limits = LimitsOf(type);
  size_t count = 0;
  for (const SwitchCase* each = cases; each; each = each->next) ++count;
  std::vector<Range> sorted;
  sorted.reserve(count);
  for (; cases; cases = cases->next) {
    const int64_t value = Is64Bit(type) ? cases->value.Signed() : cases->value.SignedLow();
    // No value of the type can equal a constant outside its limits, such as 70000 for a short, so
    // that case is dropped.
    if (value >= limits.first && value <= limits.last)
      sorted.push_back({value, value, CodeGen_GetLabel(cases->label)});
  }
  // Equal values keep their order in the list, so the first of them is the one that gets a range.
  std::ranges::stable_sort(sorted, {}, &Range::first);
  return sorted;
}

// For an int with cases 1 and 2 going to A and 5 going to B, the ranges are [INT32_MIN, 0]
// default, [1, 2] A, [3, 4] default, [5, 5] B and [6, INT32_MAX] default.
void Switch_BuildRanges(Switch& s, const SwitchCase* cases) {
  const std::vector<Range> sorted = SortedCases(s.type, cases);
  const Range limits = LimitsOf(s.type);
  std::vector<Range>& ranges = s.ranges;
  ranges.reserve(2 * sorted.size() + 1);  // each case, a gap before it, and the rest
  // The first value that no range covers yet. It must not be asked for once a range ends at
  // INT64_MAX, where the addition would overflow; the duplicate test and the test of limits.last
  // below come first and prevent that.
  auto uncovered = [&] { return ranges.empty() ? limits.first : ranges.back().last + 1; };

  for (const Range& single : sorted) {
    if (!ranges.empty() && single.first <= ranges.back().last) continue;  // a reported duplicate
    // A case that follows a gap gets a range of its own, even if its label is the default one. Two
    // neighbouring ranges may therefore share the default label.
    if (single.first > uncovered()) {
      ranges.push_back({uncovered(), single.first - 1, s.defaultLabel});
    } else if (!ranges.empty() && ranges.back().label == single.label) {
      ranges.back().last = single.last;
      continue;
    }
    ranges.push_back(single);
  }
  // Without cases this makes a single default range over the whole type.
  if (ranges.empty() || ranges.back().last < limits.last)
    ranges.push_back({uncovered(), limits.last, s.defaultLabel});
  if (sorted.empty()) return;
  s.smallestCase = sorted.front().first;
  s.largestCase = sorted.back().first;
}

// The compare tree

// Compares a register with a constant; the outcome answers every relation.
Reg CompareWord(Reg value, int32_t constant, bool isUnsigned) {
  const Reg field = Registers_AllocCrField();
  // An immediate has 16 bits, taken as unsigned by Cmpli and as signed by Cmpi. 40000 thus fits
  // the first only; the signed compare has to load it into a register.
  if (isUnsigned ? FitsUnsigned16(constant) : FitsSigned16(constant)) {
    PCode_EmitCompareImmediate(isUnsigned ? Opcode::Cmpli : Opcode::Cmpi, field, value, constant);
  } else {
    Operand bound = Operand::Immediate(constant);
    PCode_EmitCompare(isUnsigned ? Opcode::Cmpl : Opcode::Cmp, field, value,
                      Operands_LoadGpr(bound, &TypeInt));
    Operands_Release(bound);
  }
  // The caller gets the bare field number and has nothing to release.
  Operands_Release(Operand::Condition(field, EEQU));
  return field;
}

// The tests of the switch value against one pivot: EEQU, ELESS and EGREATEREQU. A word is compared
// once for all of them.
class PivotTest {
 public:
  // For a word the constructor itself emits the compare, so the object has to be made where the
  // compare belongs, ahead of its branches. A 64-bit pair emits nothing until BranchIf.
  PivotTest(const Switch& s, int64_t pivot) : value_(s.value), pivot_(pivot) {
    if (value_.kind == OpGpr)
      field_ = CompareWord(value_.reg, pivot_.SignedLow(), IsNarrowUnsigned(s.type));
  }

  // For a pair, each call loads the pivot again and emits a whole test of its own.
  void BranchIf(ExprKind relation, PCodeLabel* label) const {
    if (value_.kind == OpGpr) return PCode_EmitCondBranch(field_, relation, true, label);
    const Operand pivot = Operands_NewRegisters(&TypeLongLong);
    Operands_LoadConstant(pivot.reg, pivot_.SignedLow());
    Operands_LoadConstant(pivot.regHi, pivot_.High());
    const Operand word = relation == EEQU ? InstrSelection_EmitDifference64(value_, pivot)
                                          : InstrSelection_EmitLess64(value_, pivot, false);
    Operands_Release(pivot);
    // The difference is zero when the values are equal, and the less-than word is zero when the
    // value is greater or equal. Both relations branch on zero; ELESS alone branches on nonzero.
    InstrSelection_EmitBranch(InstrSelection_EmitCompareWithZero(word, EEQU), relation != ELESS,
                              label);
  }

 private:
  Operand value_;
  CInt64 pivot_;
  Reg field_ = 0;
};

// A single value makes the better pivot, since its test for equality comes free.
size_t ChoosePivot(std::span<const Range> ranges) {
  // Needs at least two ranges and returns an index from 1 to size - 1, so that neither half is
  // empty. With two ranges the middle is 0, and preferMiddle is false, which gives 1. With the
  // five ranges of the example above, the middle is 2; [3, 4] is not single, so the pivot is 3,
  // the range [5, 5].
  const size_t distance = ranges.size() - 1, middle = distance / 2;
  const bool preferMiddle = distance % 2 == 0 || (!ranges[middle + 1].IsSingle() && distance > 1);
  return ranges[middle].IsSingle() && preferMiddle ? middle : middle + 1;
}

// The value is known to lie within the given ranges, which is why a single one needs no test. Each
// branch taken or passed narrows them for the recursion.
void Switch_CompareTree(const Switch& s, std::span<const Range> ranges) {
  if (ranges.size() == 1) return PCode_EmitBranch(ranges.front().label);
  const size_t pivot = ChoosePivot(ranges);
  const auto lower = ranges.first(pivot);
  auto upper = ranges.subspan(pivot);

  const PivotTest test(s, upper.front().first);
  // Once the equal value has left, the test for greater or equal with the same pivot selects just
  // the ranges above it. The range is kept if it is the only upper one, since the branch below
  // then covers it.
  if (upper.front().IsSingle() && upper.size() > 1) {
    test.BranchIf(EEQU, upper.front().label);
    upper = upper.subspan(1);
  }
  if (upper.size() == 1) {
    // When one range is left on each side and both have the same label, the branch that the
    // recursion emits serves both.
    if (lower.size() > 1 || lower.front().label != upper.front().label)
      test.BranchIf(EGREATEREQU, upper.front().label);
    Switch_CompareTree(s, lower);
  } else if (lower.size() == 1) {
    test.BranchIf(ELESS, lower.front().label);
    Switch_CompareTree(s, upper);
  } else {
    // The lower half ends in an unconditional branch, so it does not run on into the block of the
    // upper half.
    PCodeLabel* upperHalf = PCode_NewLabel();
    test.BranchIf(EGREATEREQU, upperHalf);
    Switch_CompareTree(s, lower);
    PCode_StartBlock(upperHalf);
    Switch_CompareTree(s, upper);
  }
}

void Switch_GenerateCompareTree(Switch& s, ExprNode* expression) {
  s.value =
      Is64Bit(s.type) ? InstrSelection_GenValue(expression) : InstrSelection_GenWord(expression);
  Switch_CompareTree(s, s.ranges);
  // Every compare in the tree reads the value, so it is held until the whole tree is emitted.
  Operands_Release(s.value);
}

// The jump table

bool IsDenseEnough(const Switch& s) {
  // With 8 ranges after the first, 16 must reach span / 2 + 4, so the cases may span up to 25. A
  // switch without cases has one range and stops at the minimum.
  const size_t lastRange = s.ranges.size() - 1;
  if (Is64Bit(s.type) || lastRange < kMinTableRanges) return false;
  return lastRange * 2 >= static_cast<size_t>(s.largestCase - s.smallestCase) / 2 + 4;
}

// Entry i holds the label for the value first + i. Ranges and values both ascend, so one pass over
// the ranges is enough; the leading default range supplies any entries below the smallest case.
std::span<PCodeLabel*> Switch_MakeJumpTable(const Switch& s, int64_t first) {
  const size_t count = s.largestCase - first + 1;
  const std::span<PCodeLabel*> labels = {functionPool.NewArray<PCodeLabel*>(count), count};
  auto range = s.ranges.begin();
  for (size_t i = 0; i < count; ++i) {
    while (range->last < first + static_cast<int64_t>(i)) ++range;
    labels[i] = range->label;
  }
  return labels;
}

void Switch_GenerateJumpTable(const Switch& s, ExprNode* expression) {
  // With a smallest case of 2 the table starts at 0, and its first two entries go to the default
  // label.
  const int64_t first =
      s.smallestCase >= 0 && s.smallestCase <= kMaxTablePadding ? 0 : s.smallestCase;
  const std::span<PCodeLabel*> labels = Switch_MakeJumpTable(s, first);
  ObjectRecord* table = TOC_NewJumpTable(labels);

  Operand index = InstrSelection_GenWord(expression);
  if (first) {
    const Operand bias = Operand::Immediate(static_cast<int32_t>(first));
    index = InstrSelection_GenIntOperation(ESUB, &TypeInt, index, bias, kAnyReg);
  }
  // A value below the first has wrapped around to a large one.
  PCode_EmitCondBranch(CompareWord(index.reg, static_cast<int32_t>(labels.size() - 1), true),
                       EGREATER, true, s.defaultLabel);

  Operand entry = Operands_GlobalAddress(table);
  Operands_LoadGpr(entry, &TypeVoidPtr);
  // An entry takes one word, so the index is scaled by 4 before it is added to the table's
  // address.
  index =
      InstrSelection_GenIntOperation(EMUL, &TypeInt, index, Operand::Immediate(kWordSize), kAnyReg);
  entry = Operands_AddAddress(std::move(entry), std::move(index), kAnyReg);
  Operands_Indirect(entry, nullptr);
  PCode_EmitMoveToCtr(Operands_LoadGpr(entry, &TypeVoidPtr));
  Operands_Release(entry);

  // The jump goes through the count register and names no label, so the block is told its
  // successors here. The default label is added once, ahead of the loop that skips it.
  PCode_AddSuccessor(gPCode.current, s.defaultLabel);
  for (const Range& range : s.ranges) {
    if (range.label != s.defaultLabel) PCode_AddSuccessor(gPCode.current, range.label);
  }
  PCode_EmitTableJump(table);
}

}  // namespace

void Switch_Generate(ExprNode* expression, const SwitchInfo* cases) {
  Switch s;
  s.type = expression->type;
  // The default label has to be set before the ranges are built, since the gaps take it.
  s.defaultLabel = CodeGen_GetLabel(cases->defaultLabel);
  Switch_BuildRanges(s, cases->cases);
  if (IsDenseEnough(s))
    Switch_GenerateJumpTable(s, expression);
  else
    Switch_GenerateCompareTree(s, expression);
}
