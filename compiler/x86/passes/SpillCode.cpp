// A spilled register becomes its frame slot wherever the instruction can take a memory operand.
// Elsewhere a new scratch register stands in for it, loaded before and stored after as needed; the
// next round of allocation finds that a physical register.
#include "common/support/MemPool.h"
#include "compiler/x86/codegen/NewCG.h"
#include "compiler/x86/passes/Allocation.h"

namespace {

using enum X86OperandKind;

bool FormTakesMemoryAt(const X86Instr& instr, int operand) {
  switch (Opcode_Info(instr.opcode).form) {
    case OpcodeForm::Multiply: return operand == 1 || instr.operands[1].Is(None);
    case OpcodeForm::Extend:
    case OpcodeForm::RegFromAny: return operand == 1;
    case OpcodeForm::DoubleShift:
    case OpcodeForm::AnyFromReg: return operand == 0;
    case OpcodeForm::RegFromMemory:
    case OpcodeForm::BitTest:
    case OpcodeForm::ByteSwap: return false;
    default: return true;
  }
}

class SpillRewriter {
 public:
  explicit SpillRewriter(Allocation& allocation)
      : registers_(allocation.registers),
        replaced_(allocation.replaced),
        placed_(allocation.placed),
        isSpilled_(registers_.size()) {
    for (size_t reg = kFirstVirtualRegister; reg < registers_.size(); ++reg)
      isSpilled_[reg] = registers_[reg].state == RegState::Spilled;
    replaced_.clear();
    placed_.clear();
  }

  void Run() {
    X86Instr** start = &gInstrList.head;  // of the instruction with its prefixes
    for (X86Instr* instr = *start; instr; instr = instr->next) {
      if (Opcode_IsPrefix(instr->opcode)) continue;
      if (!NamesSpilled(*instr)) {
        gInstrList.tail = instr;
        start = &instr->next;
        continue;
      }
      const size_t registerCount = registers_.size();
      instr_ = last_ = instr;
      beforeInstr_ = start;
      replaced_.push_back(*instr);
      for (X86Operand& operand : instr->operands)
        if (!operand.Is(None)) RewriteAddress(operand);
      for (int i = 0; i < kX86OperandCount; ++i) RewriteRegister(i);
      placed_.push_back(instr);
      // The next round of liveness reads again the instructions that name a scratch register.
      if (registers_.size() != registerCount) instr->position = -instr->position;
      gInstrList.tail = instr = last_;
      start = &instr->next;
    }
  }

 private:
  // The scratch registers, which are added as the rewrite goes on, are never spilled.
  bool IsSpilled(int32_t reg) const {
    return static_cast<uint32_t>(reg) < isSpilled_.size() && isSpilled_[reg];
  }

  // Most instructions name no spilled register, and are passed over.
  bool NamesSpilled(const X86Instr& instr) const {
    for (const X86Operand& operand : instr.operands) {
      if (IsSpilled(operand.index)) return true;
      if ((operand.Is(VirtualRegister) || operand.Is(VirtualMemory)) && IsSpilled(operand.reg))
        return true;
    }
    return false;
  }
  X86Operand SlotOf(int32_t reg) const { return Oper_MakeFrameSlot(registers_[reg].location); }

  int32_t NewScratch() {
    registers_.emplace_back().isScratch = true;
    return NewRegAll_NewVirtualRegister();
  }

  X86Instr* NewMove(const X86Operand& to, const X86Operand& from, X86SizeCode size,
                    X86Instr* next) {
    X86Instr* move = functionPool.New<X86Instr>();
    move->next = next;
    move->opcode = X86Opcode::Mov;
    move->size = size;
    move->loopDepth = instr_->loopDepth;
    move->operands[0] = to;
    move->operands[1] = from;
    placed_.push_back(move);
    return move;
  }

  int32_t Reload(int32_t reg) {
    const int32_t scratch = NewScratch();
    *beforeInstr_ =
        NewMove(Oper_MakeVirtualRegister(scratch), SlotOf(reg), X86SizeCode::Dword, *beforeInstr_);
    return scratch;
  }

  void RewriteAddress(X86Operand& operand) {
    if (operand.Is(VirtualMemory) && IsSpilled(operand.reg)) operand.reg = Reload(operand.reg);
    if (IsSpilled(operand.index)) operand.index = Reload(operand.index);
  }

  bool CanBecomeMemory(int index) const {
    const X86Operand& self = instr_->operands[index];
    for (const X86Operand& other : instr_->operands) {
      if (other.IsMemory()) return false;
      if (&other != &self && other.Is(VirtualRegister) && other.reg == self.reg) return false;
    }
    return FormTakesMemoryAt(*instr_, index);
  }

  void RewriteRegister(int index) {
    X86Operand& operand = instr_->operands[index];
    const int32_t reg = operand.reg;
    if (!operand.Is(VirtualRegister) || !IsSpilled(reg)) return;
    if (CanBecomeMemory(index)) {
      operand = SlotOf(reg);
      return;
    }

    bool isRead = false;
    const auto namesIt = [&](const X86Operand& op) {
      return op.Is(VirtualRegister) && op.reg == reg;
    };
    for (int i = index; i < kX86OperandCount; ++i)
      isRead |= namesIt(instr_->operands[i]) && Effects_Access(*instr_, i) != OperandAccess::Write;
    const int32_t scratch = isRead && !Effects_ClearsRegister(*instr_) ? Reload(reg) : NewScratch();
    for (X86Operand& op : instr_->operands)
      if (namesIt(op)) op.reg = scratch;

    // A store of the size that was written leaves the rest of the slot as it is.
    if (Effects_Access(*instr_, index) != OperandAccess::Read)
      last_ = last_->next =
          NewMove(SlotOf(reg), operand, Effects_OperandSize(*instr_, index), last_->next);
  }

  std::vector<RegInfo>& registers_;
  std::vector<X86Instr>& replaced_;
  std::vector<const X86Instr*>& placed_;
  std::vector<uint8_t> isSpilled_;  // by register, as the round of colouring left them
  X86Instr* instr_ = nullptr;
  X86Instr** beforeInstr_ = nullptr;  // where its reloads go
  X86Instr* last_ = nullptr;          // the instruction, or the last store after it
};

}  // namespace

void SpillCode_Insert(Allocation& allocation) { SpillRewriter(allocation).Run(); }
