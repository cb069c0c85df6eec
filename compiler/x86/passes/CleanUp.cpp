// The clean-up after register allocation. One pass rewrites short patterns; another follows what
// each register is known to hold, to drop moves whose work is done and to use registers for memory.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "compiler/x86/assembler/Asm.h"
#include "compiler/x86/codegen/NewCG.h"
#include "compiler/x86/passes/Effects.h"
#include "compiler/x86/passes/Passes.h"

namespace {

using enum X86OperandKind;
using Op = X86Opcode;

constexpr int kIterations = 2;
// Past this many instructions the flags count as live, which only costs a rewrite.
constexpr int kMaxFlagsLookAhead = 64;
constexpr int kMaxExpressionLookAhead = 16;

// Whether the flags, as they are after the instruction, may still be read. Compiled code keeps no
// flags across an unconditional jump.
bool FlagsAreLiveAfter(const X86Instr* instr) {
  for (int i = 0; i < kMaxFlagsLookAhead; ++i) {
    if (!(instr = instr->next)) return false;
    const OpcodeInfo& info = Opcode_Info(instr->opcode);
    // Reading is tested before writing, because an instruction such as ADC does both and still
    // needs the old flags.
    if (info.reads & kMaskFlags) return true;
    // Shifts aren't in this list: a shift by a count of zero leaves the flags as they were, so the
    // search has to go on past them.
    if (info.form == OpcodeForm::Arithmetic || info.form == OpcodeForm::Test ||
        info.form == OpcodeForm::Jump || info.form == OpcodeForm::Return ||
        instr->opcode == Op::Sahf)
      return false;
  }
  return true;
}

X86Instr* SkipOne(X86Instr* instr, Op opcode) {
  return instr && instr->opcode == opcode ? instr->next : instr;
}

bool IsDwordOnRegister(const X86Instr* instr, Op opcode) {
  return instr && instr->opcode == opcode && !instr->keep && instr->size == X86SizeCode::Dword &&
         instr->operands[0].Is(Register);
}

// Patterns

// LEA r, [symbol]  =>  MOV r, OFFSET symbol
void LoadSymbolAddress(X86Instr& lea) {
  // With an index the address is no constant, and only LEA can compute it.
  if (!lea.operands[1].Is(SymbolMemory) || lea.operands[1].HasIndex()) return;
  lea.opcode = Op::Mov;
  lea.operands[1].kind = SymbolAddress;
}

// MOV r, 0  =>  XOR r, r
void ClearRegister(X86Instr& move) {
  // MOV leaves the flags alone but XOR sets them, so the rewrite has to wait until nobody reads
  // them.
  if (!IsDwordOnRegister(&move, Op::Mov) || !Oper_IsImmediateValue(move.operands[1], 0) ||
      FlagsAreLiveAfter(&move))
    return;
  move.opcode = Op::Xor;
  move.operands[1] = move.operands[0];
}

// MOV a, b; ADD a, n  =>  LEA a, [b + n]        MOV a, b; ADD a, a or b  =>  LEA a, [b + b]
void AddWhileMoving(X86Instr& move) {
  // After the MOV both registers hold the same value, so adding either of them doubles `b`. For
  // example, MOV EAX, ECX; ADD EAX, 4 becomes LEA EAX, [ECX + 4], and with ADD EAX, EAX it becomes
  // LEA EAX, [ECX + ECX]. ESP is refused there because it can't be encoded as an index.
  X86Instr* add = move.next;
  const X86Operand &a = move.operands[0], &b = move.operands[1];
  if (!IsDwordOnRegister(&move, Op::Mov) || !b.Is(Register) || !IsDwordOnRegister(add, Op::Add) ||
      add->operands[0].reg != a.reg)
    return;
  const X86Operand& addend = add->operands[1];
  X86Operand sum = Oper_MakeRegisterMemory(b.reg, 0);
  if (addend.Is(Immediate))
    sum.disp = addend.disp;
  else if ((Asm_SameOperand(addend, a) || Asm_SameOperand(addend, b)) && b.reg != kEsp)
    sum.index = b.reg;
  else
    return;
  // LEA sets no flags, so a reader of those that the ADD set would see older ones.
  if (FlagsAreLiveAfter(add)) return;
  move.opcode = Op::Lea;
  move.operands[1] = sum;
  move.next = add->next;
}

// CMP r, 0  =>  OR r, r
void CompareWithZero(X86Instr& compare) {
  // Both forms clear the carry and overflow flags and set zero and sign from the register, so the
  // conditional jumps that follow act alike.
  if (!compare.operands[0].Is(Register) || !Oper_IsImmediateValue(compare.operands[1], 0)) return;
  compare.opcode = Op::Or;
  compare.operands[1] = compare.operands[0];
}

// FLD m; FADDP ST(1), ST  =>  FADD m        FILD m; FADDP ST(1), ST  =>  FIADD m
void OperateOnMemory(X86Instr& load) {
  // The popping form leaves its result where the old top of the stack was, and the memory form
  // works on that top directly. This holds only when the destination is ST(1). FCOMPP also pops
  // the second value, so it is left out.
  const X86Instr* operation = load.next;
  if (!load.operands[0].IsMemory() || !operation || operation->keep ||
      Opcode_Info(operation->opcode).form != OpcodeForm::FpuPopping ||
      operation->opcode == Op::Fcompp ||
      !Asm_SameOperand(operation->operands[0], Oper_MakeFpuStack(1)))
    return;
  const bool isInteger = load.opcode == Op::Fild;
  // Arithmetic on memory takes integers of up to 32 bits and reals of up to 64. Longer ones need
  // the separate load.
  if (load.size > (isInteger ? X86SizeCode::Dword : X86SizeCode::Qword)) return;
  if (isInteger && operation->opcode == Op::Fdivrp) return;
  // This relies on the order of X86Opcode: the memory form of a popping operation lies one group
  // before it, and the integer form one group after, each at the same place within its group.
  load.opcode = Opcode_Offset(operation->opcode, isInteger ? kFpuGroupSize : -kFpuGroupSize);
  load.next = operation->next;
}

// Whether the expression that the load begins reads the same memory once more.
bool IsLoadedAgain(const X86Instr& load) {
  const X86Instr* instr = load.next;
  for (int i = 0; instr && i < kMaxExpressionLookAhead; ++i, instr = instr->next) {
    // A store or a fetch of the status word is taken as the end of the expression.
    if (instr->opcode == Op::Fstp || instr->opcode == Op::Fstsw) break;
    if (Asm_SameOperand(instr->operands[0], load.operands[0])) return true;
  }
  return false;
}

// FSTP m; FLD m  =>  FST m
// The value that stays on the stack isn't rounded, so it must not meet the stored one: `x != x`
// would be true of a number.
void KeepStoredValue(X86Instr& store) {
  // An FWAIT and then a line mark may stand between the two instructions.
  X86Instr* load = SkipOne(SkipOne(store.next, Op::Fwait), Op::Line);
  // Ten-byte stores are refused because FST has no such form; only FSTP does.
  if (!store.operands[0].IsMemory() || store.size >= X86SizeCode::Tbyte || !load ||
      load->opcode != Op::Fld || load->keep || load->size != store.size ||
      !Asm_SameOperand(load->operands[0], store.operands[0]) || IsLoadedAgain(*load))
    return;
  store.opcode = Op::Fst;
  // The load is unlinked from its real predecessor, so that an FWAIT or line mark in between stays
  // in the list.
  X86Instr* before = &store;
  while (before->next != load) before = before->next;
  before->next = load->next;
}

void RewritePatterns() {
  for (X86Instr* instr = gInstrList.head; instr; instr = instr->next) {
    if (instr->keep) continue;
    switch (instr->opcode) {
      case Op::Lea: LoadSymbolAddress(*instr); break;
      // The order does no harm: once ClearRegister has made an XOR of the move, AddWhileMoving no
      // longer sees a MOV and returns.
      case Op::Mov: ClearRegister(*instr), AddWhileMoving(*instr); break;
      case Op::Cmp: CompareWithZero(*instr); break;
      case Op::Fld:
      case Op::Fild: OperateOnMemory(*instr); break;
      case Op::Fstp: KeepStoredValue(*instr); break;
      default: break;
    }
  }
}

// Known values

bool IsFrameMemory(const X86Operand& operand) {
  // Without a frame pointer EBP is an ordinary register, and an address based on it could point
  // anywhere.
  return operand.Is(RegisterMemory) && operand.reg == kEbp && !operand.HasIndex() &&
         gNewCG.useFramePointer;
}

// Two operands for each register that are known to equal it.
class KnownValues {
 public:
  void ForgetAll() {
    if (!isEmpty_) *this = {};
  }

  // Besides what the register held, this drops what others hold in terms of it. After MOV EAX, ECX
  // a write to ECX ends the knowledge that EAX equals it.
  void ForgetRegister(int32_t reg) {
    values_[reg][0] = values_[reg][1] = {};
    ForgetIf([&](const X86Operand& value) {
      return (value.Is(Register) || value.Is(RegisterMemory)) && value.reg == reg;
    });
  }

  void ForgetRegisters(ResourceMask mask) {
    for (int32_t reg = 0; reg < kFirstVirtualRegister; ++reg)
      if (mask & MaskOf(reg)) ForgetRegister(reg);
  }

  void ForgetMemory() {
    ForgetIf([](const X86Operand& value) { return value.IsMemory(); });
  }

  // Forgets what a write of at most four bytes to this operand changes.
  void ForgetWrite(const X86Instr& instr, int index) {
    const X86Operand& written = instr.operands[index];
    if (written.Is(Register)) {
      // A write to part of a register changes the whole, so a write to AL forgets EAX.
      ForgetRegister(Effects_WholeRegister(instr, index));
    } else if (IsFrameMemory(written)) {
      // Known values are four bytes long, so a write at -8 may touch those from -11 to -5, while
      // the slots at -12 and -4 stay known. The 64-bit difference can't overflow.
      ForgetIf([&](const X86Operand& value) {
        return value.Is(RegisterMemory) &&
               std::abs(int64_t{value.disp} - written.disp) < kWordBytes;
      });
    } else if (written.Is(SymbolMemory)) {
      ForgetIf([](const X86Operand& value) { return value.Is(SymbolMemory); });
    } else if (written.Is(RegisterMemory)) {
      // The pointer may lead to a frame slot or to a symbol, so neither kind of memory stays
      // known.
      ForgetMemory();
    } else {
      ForgetAll();
    }
  }

  void Record(int32_t reg, const X86Operand& value) {
    const bool isStable = value.Is(Immediate) || value.Is(Register) || value.Is(SymbolAddress) ||
                          (value.Is(SymbolMemory) && !value.HasIndex()) || IsFrameMemory(value);
    // Memory reached through other registers or an index isn't recorded, so the Forget methods
    // need to consider only frame slots and plain symbols.
    if (!isStable) return;
    // The first slot is filled if it is free; otherwise the second is overwritten, so with both
    // full the first value stays and the newer one goes.
    values_[reg][!values_[reg][0].Is(None)] = value;
    isEmpty_ = false;
  }

  bool Holds(int32_t reg, const X86Operand& value) const {
    return Asm_SameOperand(values_[reg][0], value) || Asm_SameOperand(values_[reg][1], value);
  }

  const X86Operand* ImmediateIn(int32_t reg) const {
    for (const X86Operand& value : values_[reg])
      if (value.Is(Immediate)) return &value;
    return nullptr;
  }

  // Replaces an operand by the last register that holds it.
  void Substitute(X86Instr& instr, int index) const {
    X86Operand& operand = instr.operands[index];
    // The records speak of whole registers, so byte operands are left as they are.
    if (isEmpty_ || instr.size == X86SizeCode::Byte || operand.Is(None)) return;
    for (int32_t reg = kFirstVirtualRegister - 1; reg >= 0; --reg) {
      if (!Holds(reg, operand)) continue;
      operand = Oper_MakeRegister(reg);
      return;
    }
  }

 private:
  template <typename Predicate>
  void ForgetIf(Predicate isChanged) {
    if (isEmpty_) return;
    for (auto& pair : values_)
      for (X86Operand& value : pair)
        if (isChanged(value)) value = {};
  }

  X86Operand values_[kFirstVirtualRegister][2];
  // True guarantees that no value is recorded, and lets the methods return early. False promises
  // nothing, since forgetting single values doesn't set it again.
  bool isEmpty_ = true;
};

// The instructions that change no general register and no memory.
bool LeavesValuesAlone(const X86Instr& instr) {
  const OpcodeInfo& info = Opcode_Info(instr.opcode);
  // An FPU load only reads its operand, but a store may change memory that a register is known to
  // equal.
  if (Opcode_IsFpu(instr.opcode)) return info.access == OperandAccess::Read;
  // This list has to err on the short side. A form missing here and in VisitOperation makes the
  // tracker forget everything, which loses savings but keeps the code right.
  return info.form == OpcodeForm::Empty || info.form == OpcodeForm::Line ||
         info.form == OpcodeForm::Even || info.form == OpcodeForm::Branch ||
         Opcode_InRange(instr.opcode, Op::Rep, Op::Repne) || instr.opcode == Op::Jmp ||
         instr.opcode == Op::Sahf || instr.opcode == Op::Nop;
}

class ValueTracker {
 public:
  void Run() {
    // The tail is rebuilt from the instructions that stay, because RewritePatterns may have
    // unlinked the last one without correcting it.
    gInstrList.tail = nullptr;
    // `link` is the address of the pointer that leads to the current instruction. Dropping one
    // overwrites that pointer and leaves `link` in place, so the head needs no special case.
    for (X86Instr** link = &gInstrList.head; X86Instr* instr = *link;) {
      if (const int needless = Visit(*instr)) {
        *link = needless == 1 ? instr->next : instr->next->next;
      } else {
        gInstrList.tail = instr;
        link = &instr->next;
      }
    }
  }

 private:
  // A shorter way from the number that the register holds to the one that is moved into it.
  bool ShortenLoadOfNumber(X86Instr& move) const {
    const int32_t reg = move.operands[0].reg;
    const X86Operand* held = known_.ImmediateIn(reg);
    if (!held || !move.operands[1].Is(Immediate)) return false;
    // Unsigned arithmetic wraps as the register does: from 0xFFFFFFFF to 0 is an INC.
    const uint32_t from = held->disp, to = move.operands[1].disp;
    // INC and DEC change flags that the MOV would have kept.
    if ((to == from + 1 || to == from - 1) && !FlagsAreLiveAfter(&move)) {
      move.opcode = to == from + 1 ? Op::Inc : Op::Dec;
      move.operands[1] = {};
      return true;
    }
    // Only the low byte may differ. From 0x1234 to 0x1256 the XOR is 0x62, so a byte move of 0x56
    // will do; from 0x1234 to 0x1356 it is 0x162, and the full move stays.
    if (reg > kEdx || (from ^ to) > UINT8_MAX) return false;
    move.size = X86SizeCode::Byte;
    move.operands[1].disp = to & UINT8_MAX;
    return true;
  }

  bool VisitMove(X86Instr& move) {
    // These are copies because the move may be rewritten below, while the records must name the
    // original operands: after a byte move of 0x56 the register still holds 0x1256.
    const X86Operand to = move.operands[0], from = move.operands[1];
    const bool isWhole = move.size == X86SizeCode::Dword;
    if (isWhole && to.Is(Register)) {
      if (known_.Holds(to.reg, from) || Asm_SameOperand(to, from)) return true;
      // A load from a slot that another register holds becomes a move between registers.
      if (!ShortenLoadOfNumber(move)) known_.Substitute(move, 1);
      known_.ForgetRegister(to.reg);
      known_.Record(to.reg, from);
    } else {
      known_.ForgetWrite(move, 0);
    }
    // The source now equals the destination too. After MOV [EBP - 8], EAX a later load of that
    // slot can use EAX or go away. It has to follow the forgetting above, which would wipe it out.
    if (isWhole && move.operands[1].Is(Register)) known_.Record(move.operands[1].reg, to);
    return false;
  }

  int VisitExchange(const X86Instr& exchange) {
    const X86Operand &a = exchange.operands[0], &b = exchange.operands[1];
    const X86Instr* next = exchange.next;
    // Two exchanges of the same pair undo each other, in whichever order each names its registers.
    if (next && next->opcode == Op::Xchg && !next->keep && next->size == exchange.size &&
        a.Is(Register) && b.Is(Register) && next->operands[0].Is(Register) &&
        next->operands[1].Is(Register) &&
        std::minmax(a.reg, b.reg) == std::minmax(next->operands[0].reg, next->operands[1].reg))
      return 2;
    // Exchanging two equal values changes nothing, and XCHG sets no flags that could be missed.
    if (exchange.size != X86SizeCode::Byte &&
        ((a.Is(Register) && known_.Holds(a.reg, b)) || (b.Is(Register) && known_.Holds(b.reg, a))))
      return 1;
    known_.ForgetWrite(exchange, 0);
    known_.ForgetWrite(exchange, 1);
    return 0;
  }

  bool VisitXor(const X86Instr& instr) {
    const bool clears = Effects_ClearsRegister(instr) && instr.size == X86SizeCode::Dword;
    const int32_t reg = instr.operands[0].reg;
    // The register is already zero, but the XOR also sets flags and has to stay if they are read.
    if (clears && known_.Holds(reg, Oper_MakeImmediate(0)) && !FlagsAreLiveAfter(&instr))
      return true;
    known_.ForgetWrite(instr, 0);
    // Knowing the zero lets a later MOV of 1 become an INC.
    if (clears) known_.Record(reg, Oper_MakeImmediate(0));
    return false;
  }

  // The instructions that stay, whatever is known.
  void VisitOperation(X86Instr& instr) {
    const ResourceMask implicitWrites = Effects_Implicit(instr).writes;
    switch (Opcode_Info(instr.opcode).form) {
      case OpcodeForm::Arithmetic:
        // CMP writes neither operand, so the first may be replaced as well. For the other
        // operations it is the destination and must stay.
        if (instr.opcode == Op::Cmp) known_.Substitute(instr, 0);
        // OR r, r only sets the flags.
        if (instr.opcode == Op::Or && Asm_SameOperand(instr.operands[0], instr.operands[1])) return;
        if (!Asm_SameOperand(instr.operands[0], Oper_MakeRegister(kEsp)))
          known_.Substitute(instr, 1);
        break;
      case OpcodeForm::Test: known_.Substitute(instr, 0); break;
      case OpcodeForm::Push:
        // PUSH itself moves ESP, so nothing known about it may be used for the operand.
        known_.ForgetRegister(kEsp);
        known_.Substitute(instr, 0);
        break;
      case OpcodeForm::Unary:
      case OpcodeForm::Multiply:
        // The comparison picks the index: operand 1 when the first is written, else operand 0. If
        // there is no second operand, Substitute does nothing.
        known_.Substitute(instr, Effects_Access(instr, 0) != OperandAccess::Read);
        break;
      case OpcodeForm::Shift:
      case OpcodeForm::Step:
      case OpcodeForm::Pop:
      case OpcodeForm::RegFromMemory: break;
      default:
        if (LeavesValuesAlone(instr)) return;
        // String instructions change only what their implicit effects list: memory here, and the
        // registers after the switch.
        if (!Opcode_InRange(instr.opcode, Op::Movsb, Op::Scasd)) return LoseTrack();
        if (implicitWrites & kMaskMemory) known_.ForgetMemory();
    }
    if (Effects_Access(instr, 0) != OperandAccess::Read) known_.ForgetWrite(instr, 0);
    // These are registers that the operands don't name, such as EDX for a MUL.
    known_.ForgetRegisters(implicitWrites);
  }

  void LoseTrack() {
    known_.ForgetAll();
    directionIsClear_ = false;
  }

  // Returns how many instructions from this one on are needless.
  int Visit(X86Instr& instr) {
    // An instruction marked `keep` is neither altered nor dropped, and nothing is assumed about
    // its effects.
    if (instr.keep) return LoseTrack(), 0;
    switch (instr.opcode) {
      case Op::Mov: return VisitMove(instr);
      case Op::Xchg: return VisitExchange(instr);
      case Op::Xor: return VisitXor(instr);
      // The old state is the result: a CLD is needless when the direction flag was clear already.
      case Op::Cld: return std::exchange(directionIsClear_, true);
      // The assignment yields false, which is 0, so an STD stays.
      case Op::Std: return directionIsClear_ = false;
      case Op::Fwait: {
        // Ordinary FPU instructions wait for pending exceptions themselves, so an FWAIT right
        // before one, or with just a line mark between, adds nothing.
        const X86Instr* next = SkipOne(instr.next, Op::Line);
        return next && Opcode_IsFpu(next->opcode);
      }
      default: return VisitOperation(instr), 0;
    }
  }

  KnownValues known_;
  bool directionIsClear_ = false;
};

}  // namespace

void Oper_OptimizeInstructions() {
  // The second round finds patterns that the first one exposed, such as a MOV and an ADD that
  // became neighbours when a needless move between them went. Each round starts with a tracker
  // that knows nothing.
  for (int i = 0; i < kIterations; ++i) {
    RewritePatterns();
    ValueTracker().Run();
  }
  Peephole_Optimize();
}
