// Appending to the instruction list, and the operations on its jumps.

#include "compiler/x86/instructions/X86Instr.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/x86/assembler/Asm.h"
#include "compiler/x86/codegen/NewCG.h"

// Holds the instruction list of the current function, numbers the records that operands name, and
// simplifies jumps. Operands carry a record's number in reg, and the tables in numbered turn it
// back into a pointer until Oper_BeginUnit clears them. Oper_ChainJumps and Oper_RemoveJumpsToNext
// rewrite the list in place and leave instructions marked keep as they are.
InstrList gInstrList;

namespace {

using enum X86Opcode;

// Records by number, and their numbers.
template <typename Record>
class Numbered {
 public:
  // The next free number is the count so far, and try_emplace ignores it for a known record: A, B,
  // A give 0, 1, 0.
  int32_t NumberOf(Record* record) {
    const auto [entry, isNew] = numbers_.try_emplace(record, int32_t(records_.size()));
    if (isNew) records_.push_back(record);
    return entry->second;
  }
  Record* At(int32_t number) const {
    CError_Assert(number >= 0 && size_t(number) < records_.size());
    return records_[number];
  }

 private:
  std::vector<Record*> records_;
  std::unordered_map<const Record*, int32_t> numbers_;
};

// Each kind of record counts from 0 on its own, so a number means something only together with the
// operand's kind.
struct {
  Numbered<ObjectRecord> locals;
  Numbered<CodeLabel> labels;
  Numbered<ExceptionAction> actions;
} numbered;

// Cannot be 0, which is kExitLabel.
constexpr int32_t kNoLabel = -1;

// The label operand through which the instruction may be sent elsewhere, or null.
X86Operand* JumpTarget(X86Instr* instruction) {
  const X86Opcode opcode = instruction->opcode;
  // A Dw that holds a plain label counts as a jump, so entries of jump tables are redirected too.
  const bool jumps = opcode == Dw || Opcode_IsJump(opcode);
  X86Operand& target = instruction->operands[0];
  return jumps && !instruction->keep && Oper_IsPlainLabel(target) ? &target : nullptr;
}

bool IsPlainJump(const X86Instr* instruction) {
  return instruction->opcode == Jmp && Oper_IsPlainLabel(instruction->operands[0]);
}

bool MakesNoCode(const X86Instr* instruction) {
  const X86Opcode opcode = instruction->opcode;
  return opcode == Label || opcode == Line || opcode == Noop;
}

// For each label, where the JMP that follows it leads.
std::vector<int32_t> FindOnwardLabels() {
  std::vector<int32_t> onward(gNewCG.labelCount, kNoLabel), run;
  for (X86Instr* instruction = gInstrList.head; instruction; instruction = instruction->next) {
    if (instruction->opcode == Label) run.push_back(instruction->operands[0].reg);
    // The run of labels survives whatever control merely falls through, alignment included. With
    // L1, L2, JMP L5 in a row, both L1 and L2 lead to 5.
    if (MakesNoCode(instruction) || instruction->opcode == Even) continue;
    if (IsPlainJump(instruction)) {
      for (const int32_t label : run) onward[label] = instruction->operands[0].reg;
    }
    run.clear();
  }
  return onward;
}

// Follows a chain to its end, and shortens it on the way. A cycle ends where it closes.
int32_t FinalLabel(std::vector<int32_t>& onward, int32_t label) {
  std::vector<int32_t> passed;
  while (onward[label] != kNoLabel) {
    passed.push_back(label);
    // Clearing each link as it is followed is what ends a cycle: from 1, the links 1 to 2 and 2 to
    // 1 stop at 1.
    label = std::exchange(onward[label], kNoLabel);
  }
  for (const int32_t link : passed) {
    // For the chain 1, 2, 3 this points both 1 and 2 at 3. In a cycle the final label was itself
    // passed, and it stays an end without a link.
    if (link != label) onward[link] = label;
  }
  return label;
}

bool SkipsNoCode(const X86Instr* jump) {
  // Even is not passed over here, unlike in FindOnwardLabels, so a JMP across alignment stays.
  for (const X86Instr* next = jump->next; next && MakesNoCode(next); next = next->next) {
    if (next->opcode == Label && next->operands[0].reg == jump->operands[0].reg) return true;
  }
  return false;
}

}  // namespace

X86Operand Oper_MakeLocalRef(ObjectRecord* local) {
  return Oper_Make(X86OperandKind::LocalRef, numbered.locals.NumberOf(local));
}
X86Operand Oper_MakeLabelRef(CodeLabel* label) {
  return Oper_Make(X86OperandKind::LabelRef, numbered.labels.NumberOf(label));
}
X86Operand Oper_MakeActions(ExceptionAction* actions) {
  return Oper_Make(X86OperandKind::Immediate, numbered.actions.NumberOf(actions));
}
ObjectRecord* Oper_LocalOf(const X86Operand& localRef) { return numbered.locals.At(localRef.reg); }
CodeLabel* Oper_LabelOf(const X86Operand& labelRef) { return numbered.labels.At(labelRef.reg); }
ExceptionAction* Oper_ActionsOf(const X86Operand& mark) { return numbered.actions.At(mark.reg); }
// Numbers start from 0 again, so operands made before this call must no longer be looked up.
void Oper_BeginUnit() { numbered = {}; }

// Marks name the same actions exactly when they have the same number.
bool Oper_SameOperands(const X86Instr& a, const X86Instr& b) {
  if (a.opcode != b.opcode || a.size != b.size) return false;
  for (int i = 0; i < kX86OperandCount; ++i) {
    if (!Asm_SameOperand(a.operands[i], b.operands[i])) return false;
  }
  return true;
}

void Oper_ChainJumps() {
  std::vector<int32_t> onward = FindOnwardLabels();
  for (X86Instr* instruction = gInstrList.head; instruction; instruction = instruction->next) {
    if (X86Operand* target = JumpTarget(instruction)) target->reg = FinalLabel(onward, target->reg);
  }
}

void Oper_RemoveJumpsToNext() {
  // Going by the link rather than the instruction lets the head be removed like any other. The
  // tail needs no update, because a JMP is unlinked only when its label follows it.
  for (X86Instr** link = &gInstrList.head; *link;) {
    X86Instr* instruction = *link;
    if (IsPlainJump(instruction) && !instruction->keep && SkipsNoCode(instruction))
      *link = instruction->next;
    else
      link = &instruction->next;
  }
}
