// A spilled register becomes its frame slot wherever the instruction can take a memory operand.
// Elsewhere a new scratch register stands in for it, loaded before and stored after as needed; the
// next round of allocation finds that a physical register. Each instruction that it rewrites takes
// back what it counted in the measures of the registers, and counts again as it is left, while it
// is at hand.
#include <algorithm>

#include "common/support/MemPool.h"
#include "compiler/x86/codegen/NewCG.h"
#include "compiler/x86/passes/Allocation.h"
#include "compiler/x86/passes/Measures.h"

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
      : allocation_(allocation),
        registers_(allocation.registers),
        registerCount_(uint32_t(registers_.size())),
        isSpilled_(std::move(spareMarks_)) {
    isSpilled_.assign(registerCount_ + 1, false);
    for (size_t reg = kFirstVirtualRegister; reg < registerCount_; ++reg) {
      isSpilled_[reg] = registers_[reg].state == RegState::Spilled;
      std::ranges::fill(registers_[reg].partners, kNoRegister);
    }
    allocation.scratchStretches.clear();
    // Each instruction still carries its number of the round before, and the moves added carry 0.
    allocation.newNumbers.resize(allocation.instructionCount + 1);
    allocation.newStarts.resize(allocation.instructionCount + 1);
    allocation.newNumbers[0] = allocation.newStarts[0] = 0;  // the prologue
    nextMove_ = allocation.moves.empty() ? nullptr : allocation.moves.front();
  }

  ~SpillRewriter() { spareMarks_ = std::move(isSpilled_); }
  SpillRewriter(const SpillRewriter&) = delete;
  SpillRewriter& operator=(const SpillRewriter&) = delete;

  void Run() {
    int32_t* const newNumbers = allocation_.newNumbers.data();
    int32_t* const newStarts = allocation_.newStarts.data();
    int32_t number = 0;
    X86Instr** start = &gInstrList.head;  // of the instruction with its prefixes
    bool hasPrefixes = false;
    for (X86Instr* instr = *start; instr; instr = instr->next) {
      if (Opcode_IsPrefix(instr->opcode)) {
        hasPrefixes = true;
        continue;
      }
      if (!NamesSpilled(*instr)) {
        if (hasPrefixes) {
          number = NumberStretch(*start, instr, number);
        } else {
          const int32_t old = instr->position;
          instr->position = newNumbers[old] = newStarts[old] = ++number;
        }
        hasPrefixes = false;
        if (instr == nextMove_) PassMove(true);
        gInstrList.tail = instr;
        start = &instr->next;
        continue;
      }
      hasPrefixes = false;
      const size_t registerCount = registers_.size();
      instr_ = last_ = instr;
      beforeInstr_ = start;
      Measure_CountUses<-1>(registers_.data(), *instr);
      for (X86Operand& operand : instr->operands)
        if (!operand.Is(None)) RewriteAddress(operand);
      for (int i = 0; i < kX86OperandCount; ++i) RewriteRegister(i);
      Measure_CountUses<1>(registers_.data(), *instr);
      if (instr == nextMove_) PassMove(Measure_IsRegisterMove(*instr));
      number = NumberStretch(*start, last_, number);
      // The next round of liveness reads again the instructions that name a scratch register.
      if (registers_.size() != registerCount)
        allocation_.scratchStretches.emplace_back(*start, last_);
      gInstrList.tail = instr = last_;
      start = &instr->next;
    }
    allocation_.instructionCount = number;
    allocation_.moves.resize(movesKept_);
  }

 private:
  // The moves between registers come in the order of the list, and the spill code adds none. Those
  // that still are moves between registers once they are rewritten stay on the list, and give
  // their registers their partners afresh, in that order.
  void PassMove(bool isKept) {
    std::vector<const X86Instr*>& moves = allocation_.moves;
    if (isKept) {
      moves[movesKept_++] = nextMove_;
      Measure_NotePartners(registers_.data(), *nextMove_);
    }
    ++movesRead_;
    nextMove_ = movesRead_ < moves.size() ? moves[movesRead_] : nullptr;
  }

  // The scratch registers, which are added as the rewrite goes on, are never spilled. They and
  // kNoRegister read the last entry, which is false.
  bool IsSpilled(int32_t reg) const {
    return isSpilled_[std::min(static_cast<uint32_t>(reg), registerCount_)];
  }

  bool NamesSpilled(const X86Operand& operand) const {
    return IsSpilled(operand.index) ||
           ((operand.Is(VirtualRegister) || operand.Is(VirtualMemory)) && IsSpilled(operand.reg));
  }

  // Most instructions name no spilled register, and are passed over.
  bool NamesSpilled(const X86Instr& instr) const {
    static_assert(kX86OperandCount == 3);
    return NamesSpilled(instr.operands[0]) || NamesSpilled(instr.operands[1]) ||
           NamesSpilled(instr.operands[2]);
  }
  // Numbers an instruction with its prefixes, and the moves in front of it and after it, from
  // `number` on; returns the last number given.
  int32_t NumberStretch(X86Instr* first, const X86Instr* last, int32_t number) {
    const int32_t start = number + 1;
    bool isFirstOld = true;
    for (X86Instr* instr = first;; instr = instr->next) {
      ++number;
      if (const int32_t old = instr->position) {
        allocation_.newNumbers[old] = number;
        allocation_.newStarts[old] = isFirstOld ? start : number;
        isFirstOld = false;
      }
      instr->position = number;
      if (instr == last) return number;
    }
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
    Measure_CountUses<1>(registers_.data(), *move);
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

  Allocation& allocation_;
  std::vector<RegInfo>& registers_;
  const uint32_t registerCount_;  // before the scratch registers
  // Each round's marks take the room of the round before, rather than a block of their own.
  static inline std::vector<uint8_t> spareMarks_;
  std::vector<uint8_t> isSpilled_;  // by register, as the round of colouring left them
  X86Instr* instr_ = nullptr;
  X86Instr** beforeInstr_ = nullptr;  // where its reloads go
  X86Instr* last_ = nullptr;          // the instruction, or the last store after it
  size_t movesRead_ = 0, movesKept_ = 0;
  const X86Instr* nextMove_;  // the move that the walk comes to next, if any
};

}  // namespace

void SpillCode_Insert(Allocation& allocation) { SpillRewriter(allocation).Run(); }
