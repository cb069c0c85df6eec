// Tail merging. Where two equal sequences end in the same return, in the same jump, or in a jump
// and the label that it leads to, the earlier one becomes a jump into the later one.
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "common/support/MemPool.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/x86/codegen/NewCG.h"
#include "compiler/x86/passes/Passes.h"

namespace {

using Op = X86Opcode;

// An ending is compared with at most this many later ones, the last of the function.
constexpr size_t kMaxRivals = 64;

// The list with links in both directions. Node 0 stands before the first instruction.
struct Node {
  X86Instr* instr;
  int32_t previous, next;
};

struct Tail {
  int32_t length = 0;
  int32_t end = 0;         // the later ending
  int32_t ownStart = 0;    // the first instruction of the earlier copy
  int32_t otherStart = 0;  // and of the later one
};

bool IsMark(const X86Instr* instr) {
  return instr && (instr->opcode == Op::Line || instr->opcode == Op::Even);
}

bool AreInterchangeable(const X86Instr* a, const X86Instr* b) {
  if (!a || !b || Opcode_IsPseudo(a->opcode) || a->keep || b->keep) return false;
  return Oper_SameOperands(*a, *b);
}

class TailMerger {
 public:
  void Run() {
    CollectEndings();
    for (const auto& [node, group] : endings_) {
      const Tail tail = FindLongestTail(node, *group);
      if (tail.length > 0 && (gOptions.optimizer.size || At(tail.end)->opcode == Op::Label))
        Merge(node, tail);
    }
    Relink();
  }

 private:
  X86Instr* At(int32_t node) const { return nodes_[node].instr; }
  int32_t Previous(int32_t node) const { return nodes_[node].previous; }

  int32_t PreviousReal(int32_t node) const {
    do node = Previous(node);
    while (IsMark(At(node)));
    return node;
  }

  // A jump over a counted number of bytes relies on the size of what follows it.
  bool FollowsCountedJump(int32_t node) const {
    const X86Instr* before = At(Previous(node));
    return before && Opcode_IsConditionalJump(before->opcode) &&
           before->operands[0].Is(X86OperandKind::Immediate);
  }

  // Only endings of one group can match: a label with the jumps to it, or equal jumps or returns.
  void CollectEndings() {
    nodes_.push_back({nullptr, 0, 0});
    for (X86Instr* instr = gInstrList.head; instr; instr = instr->next) {
      const int32_t node = int32_t(nodes_.size());
      nodes_.back().next = node;
      nodes_.push_back({instr, node - 1, 0});
      const X86Operand& target = instr->operands[0];
      const bool isLabel = instr->opcode == Op::Label;
      const bool leaves =
          Opcode_IsReturn(instr->opcode) || (instr->opcode == Op::Jmp && !FollowsCountedJump(node));
      if ((!isLabel && !leaves) || instr->keep || target.HasIndex()) continue;
      std::vector<int32_t>& group =
          groups_[{isLabel ? Op::Jmp : instr->opcode, target.kind, target.reg, target.disp}];
      group.push_back(node);
      if (!isLabel) endings_.emplace_back(node, &group);
    }
  }

  // A call stays with its mark, and a prefix with its instruction.
  bool CanStartTail(int32_t node) const {
    const X86Instr* before = At(Previous(node));
    return At(node)->opcode != Op::ExceptionMark && !(before && Opcode_IsPrefix(before->opcode));
  }

  Tail MeasureTail(int32_t own, int32_t other) const {
    Tail tail = {.end = other};
    int32_t a = PreviousReal(own), b = PreviousReal(other);
    for (int32_t length = 1; b != own && AreInterchangeable(At(a), At(b)); ++length) {
      if (FollowsCountedJump(a) || FollowsCountedJump(b)) break;
      if (CanStartTail(a) && CanStartTail(b)) tail = {length, other, a, b};
      a = PreviousReal(a);
      b = PreviousReal(b);
    }
    return tail;
  }

  Tail FindLongestTail(int32_t own, const std::vector<int32_t>& group) const {
    Tail best;
    for (size_t i = group.size() - std::min(group.size(), kMaxRivals); i < group.size(); ++i) {
      if (group[i] <= own) continue;
      const Tail tail = MeasureTail(own, group[i]);
      if (tail.length >= best.length) best = tail;
    }
    return best;
  }

  void Unlink(int32_t node) {
    nodes_[Previous(node)].next = nodes_[node].next;
    nodes_[nodes_[node].next].previous = Previous(node);
  }

  void InsertLabelBefore(int32_t node, const X86Operand& label) {
    X86Instr* definition = functionPool.New<X86Instr>();
    definition->opcode = Op::Label;
    definition->operands[0] = label;
    nodes_.push_back({definition, Previous(node), node});
    nodes_[node].previous = nodes_[Previous(node)].next = int32_t(nodes_.size()) - 1;
  }

  bool FallsInto(int32_t from, int32_t to) const {
    do from = nodes_[from].next;
    while (from != to && (IsMark(At(from)) || At(from)->opcode == Op::Label));
    return from == to;
  }

  void Merge(int32_t own, const Tail& tail) {
    for (int32_t node = tail.ownStart; node != own; node = nodes_[node].next)
      if (!IsMark(At(node))) Unlink(node);
    if (FallsInto(own, tail.otherStart)) return Unlink(own);

    X86Instr* jump = At(own);
    jump->opcode = Op::Jmp;
    jump->size = X86SizeCode::Near;
    jump->operands[0] = Oper_MakeLabel(gNewCG.labelCount++);
    InsertLabelBefore(tail.otherStart, jump->operands[0]);
  }

  void Relink() {
    gInstrList.head = At(nodes_[0].next);
    for (int32_t node = nodes_[0].next; node; node = nodes_[node].next) {
      gInstrList.tail = At(node);
      At(node)->next = At(nodes_[node].next);
    }
  }

  std::vector<Node> nodes_;
  std::map<std::tuple<Op, X86OperandKind, int32_t, int32_t>, std::vector<int32_t>> groups_;
  std::vector<std::pair<int32_t, const std::vector<int32_t>*>> endings_;  // in code order
};

}  // namespace

void Peephole_Optimize() {
  TailMerger().Run();
  Oper_ChainJumps();
  Oper_RemoveJumpsToNext();
}
