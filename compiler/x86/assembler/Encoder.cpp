// One function for each form of the opcode table. Each tests the kinds of its operands and then
// writes prefix, opcode, ModRM and fields in order.
#include "compiler/x86/assembler/Encoder.h"

#include <utility>

#include "common/support/ByteOrder.h"

namespace {

using enum X86OperandKind;
using enum X86SizeCode;
using Role = EncodedField::Role;

constexpr uint8_t kWordPrefix = 0x66;
constexpr uint8_t kEscape = 0x0F;
constexpr int kFromMemory = 2;  // the direction bit of an opcode

// The `mod` field of a ModRM byte, and the register numbers with a second meaning.
enum Mode { kNoDisplacement, kByteDisplacement, kDwordDisplacement, kDirect };
// These follow from the hardware's numbering: [esp] needs a SIB byte, ESP can't be an index, and
// [ebp] can't go without a displacement.
constexpr int kSibFollows = kEsp, kNoIndex = kEsp, kNoBase = kEbp;

// CS can be stored but not loaded, and from FS on the stack instructions have two-byte codes.
constexpr int kSegmentCs = 1, kSegmentFs = 4;
constexpr int kBreakpoint = 3;

// The digits of the x87 arithmetic.
enum FpuDigit { kFpuCompare = 2, kFpuCompareAndPop = 3, kFpuSubtract = 4 };

// A pair of opcode and size that the table lacks can't be encoded; FST to a TBYTE is one, where
// only FSTP exists.
struct FpuMemoryForm {
  X86Opcode opcode;
  X86SizeCode size;
  uint8_t code, digit;
};
constexpr FpuMemoryForm kFpuMemoryForms[] = {
    {X86Opcode::Fld, Dword, 0xD9, 0},   {X86Opcode::Fld, Qword, 0xDD, 0},
    {X86Opcode::Fld, Tbyte, 0xDB, 5},   {X86Opcode::Fst, Dword, 0xD9, 2},
    {X86Opcode::Fst, Qword, 0xDD, 2},   {X86Opcode::Fstp, Dword, 0xD9, 3},
    {X86Opcode::Fstp, Qword, 0xDD, 3},  {X86Opcode::Fstp, Tbyte, 0xDB, 7},
    {X86Opcode::Fild, Word, 0xDF, 0},   {X86Opcode::Fild, Dword, 0xDB, 0},
    {X86Opcode::Fild, Qword, 0xDF, 5},  {X86Opcode::Fist, Word, 0xDF, 2},
    {X86Opcode::Fist, Dword, 0xDB, 2},  {X86Opcode::Fistp, Word, 0xDF, 3},
    {X86Opcode::Fistp, Dword, 0xDB, 3}, {X86Opcode::Fistp, Qword, 0xDF, 7},
    {X86Opcode::Fbld, Tbyte, 0xDF, 4},  {X86Opcode::Fbstp, Tbyte, 0xDF, 6},
};
// The number of the stack register is added to the low byte, so FLD ST(2) is D9 C2.
constexpr std::pair<X86Opcode, uint16_t> kFpuStackForms[] = {
    {X86Opcode::Fld, 0xD9C0},  {X86Opcode::Fst, 0xDDD0},   {X86Opcode::Fstp, 0xDDD8},
    {X86Opcode::Fxch, 0xD9C8}, {X86Opcode::Ffree, 0xDDC0},
};

// The processor extends such a byte by its sign, so the range is -128 to 127 and not up to 255.
bool FitsByte(int32_t value) { return value >= INT8_MIN && value <= INT8_MAX; }
// Addresses never count as small, whatever their displacement, because their final value isn't
// known here.
bool IsSmallNumber(const X86Operand& op) { return op.Is(Immediate) && FitsByte(op.disp); }
bool IsNamed(const X86Operand& op, int32_t reg) { return op.Is(Register) && op.reg == reg; }
// Register 0 is AL, AX or EAX; the instruction's size tells which.
bool IsAccumulator(const X86Operand& op) { return IsNamed(op, kEax); }
bool IsTop(const X86Operand& op) { return op.Is(FpuStack) && op.reg == 0; }
// The memory that an instruction can address: not yet a slot or a virtual register's.
constexpr uint32_t kAddressKinds =
    kMemoryKinds & ~(Oper_KindBit(FrameSlot) | Oper_KindBit(VirtualMemory));
// A label is a jump target by itself, but with an index it addresses memory, as a jump table does.
bool IsIndexedLabel(const X86Operand& op) {
  return (Oper_KindBit(op.kind) & kLabelKinds) && op.HasIndex();
}
bool IsAddress(const X86Operand& op) {
  return (Oper_KindBit(op.kind) & kAddressKinds) || IsIndexedLabel(op);
}
bool IsRegOrMemory(const X86Operand& op) {
  return (Oper_KindBit(op.kind) & (kAddressKinds | Oper_KindBit(Register))) || IsIndexedLabel(op);
}
bool IsMmxOrMemory(const X86Operand& op) { return op.Is(MmxRegister) || IsAddress(op); }
// Such an operand uses no register at all, which is what the short accumulator forms of MOV
// require.
bool IsDirectMemory(const X86Operand& op) {
  return (op.Is(AbsoluteMemory) || op.Is(SymbolMemory)) && !op.HasIndex();
}

// Serves for one instruction. A form joins its checks and its writes with &&, so the bytes come
// out in the order written and the first failure ends it. Bytes may already have been stored by
// then, so the output counts only if Run returns true.
class Encoder {
 public:
  Encoder(const X86Instr& instr, Encoding& out, uint8_t* bytes)
      : instr_(instr),
        info_(Opcode_Info(instr.opcode)),
        first_(instr.operands[0]),
        second_(instr.operands[1]),
        third_(instr.operands[2]),
        size_(instr.size),
        out_(out),
        bytes_(bytes) {}

  template <OpcodeForm kForm>
  bool Run() {
    // valid_ has to be read after the form has run, because Field clears it on the way while still
    // returning true.
    const bool isEncoded = EncodeForm<kForm>() && valid_;
    out_.length = length_;
    out_.fieldCount = fieldCount_;
    return isEncoded;
  }

 private:
  // Pieces. They return true, so that a form reads as one condition.

  bool Code(unsigned code) {
    // A code above FF stands for two bytes, the high one first: 0FAF is written as 0F AF.
    if (code > UINT8_MAX) bytes_[length_++] = code >> 8;
    bytes_[length_++] = code;
    return true;
  }

  bool Field(const X86Operand& op, int width, Role role = Role::Value) {
    // Only 32 bits can hold an address.
    if (width < kWordBytes && role == Role::Value && !op.Is(Immediate)) valid_ = false;
    // The operand's number comes from its address, so `op` must be one of the instruction's own
    // operands and never a copy. The field's offset is noted before the length grows.
    out_.fields[fieldCount_++] = {length_, uint8_t(width), role, uint8_t(&op - instr_.operands)};
    uint8_t* bytes = bytes_ + length_;
    if (width == kWordBytes) {
      ByteOrder_Store<uint32_t>(bytes, op.disp, Endian::Little);
    } else {
      // The low byte goes first and higher bits are dropped: 1234 hexadecimal in two bytes becomes
      // 34 12.
      for (int i = 0; i < width; ++i) bytes[i] = uint32_t(op.disp) >> 8 * i;
    }
    length_ += width;
    return true;
  }

  // Relies on Byte, Word and Dword being numbered 0, 1 and 2, which gives 1, 2 and 4 bytes. The
  // size must have been checked before.
  bool SizedField(const X86Operand& op) { return Field(op, 1 << int(size_)); }

  // For the forms that exist at all three integer sizes, and those without a BYTE form.
  bool AnySize() { return size_ == Byte || WideSize(); }
  // Checking the size also writes the operand-size prefix, so this must run once, before any
  // opcode byte.
  bool WideSize() { return size_ == Dword || (size_ == Word && Code(kWordPrefix)); }
  // In most integer opcodes the lowest bit tells the BYTE form from the wider ones, so this is
  // simply added to the code.
  int Wide() const { return size_ != Byte; }

  // ModRM and SIB share this layout of 2, 3 and 3 bits: 3, 0 and 1 give C1.
  void Triple(int high, int middle, int low) { Code(high << 6 | middle << 3 | low); }

  // Writes ModRM, SIB and displacement. For [ebx+esi*4+8] with `reg` 0 it gives 44 B3 08: a byte
  // displacement with a SIB to follow, then scale 2, index 6 and base 3, then the 8.
  bool ModRm(int reg, const X86Operand& op) {
    if (!op.IsMemory()) return Triple(kDirect, reg, op.reg), true;
    // Locals are addressed from EBP. Symbols and absolute addresses have no base, though they may
    // have an index.
    const bool isBased = op.Is(RegisterMemory) || op.Is(LocalRef);
    int base = op.Is(LocalRef) ? kEbp : isBased ? op.reg : kNoRegister;
    int index = op.index;
    // An unscaled index can trade places with the base. This saves the SIB byte when there is no
    // base, and makes [eax+esp] possible by turning ESP into the base.
    if (op.scale == 0 && (base == kNoRegister || index == kEsp)) std::swap(base, index);
    // ESP is still the index if it was scaled or was both registers, and no encoding exists for
    // that.
    if (index == kEsp) return false;

    Mode mode = kDwordDisplacement;
    // Without any register, mode 0 with EBP's number means a bare 32-bit address. With EBP as a
    // real base that meaning is in the way, so [ebp] falls through to a displacement byte of 0.
    if (base == kNoRegister || (isBased && op.disp == 0 && base != kNoBase))
      mode = kNoDisplacement;
    else if (isBased && FitsByte(op.disp))
      mode = kByteDisplacement;

    const int baseField = base == kNoRegister ? kNoBase : base;
    // ESP as base needs the SIB byte even without an index, because its number in ModRM announces
    // one.
    if (index != kNoRegister || base == kSibFollows) {
      Triple(mode, reg, kSibFollows);
      Triple(op.scale, index == kNoRegister ? kNoIndex : index, baseField);
    } else {
      Triple(mode, reg, baseField);
    }
    // An address always takes four bytes here, even a small one, and keeps the role of a value.
    if (!isBased) return Field(op, kWordBytes);
    // The role Displacement matters: as a Value, a one-byte field of an operand that isn't an
    // immediate would make Field reject the instruction.
    return mode == kNoDisplacement ||
           Field(op, mode == kByteDisplacement ? 1 : kWordBytes, Role::Displacement);
  }

  bool WithModRm(unsigned code, int reg, const X86Operand& op) {
    return Code(code) && ModRm(reg, op);
  }
  // For instructions with one operand in ModRM, the register field carries the opcode's digit
  // instead.
  bool WithDigit(unsigned code) {
    return IsRegOrMemory(first_) && WithModRm(code, info_.digit, first_);
  }
  bool RegFromAny(unsigned code) {
    return first_.Is(Register) && IsRegOrMemory(second_) && WithModRm(code, first_.reg, second_);
  }
  bool AnyFromReg(unsigned code) {
    return second_.Is(Register) && IsRegOrMemory(first_) && WithModRm(code, second_.reg, first_);
  }
  // Between two registers both directions would do; the storing one is used, so MOV EAX, ECX is 89
  // C8. Anything else with a register first is a load, whose code is 2 higher.
  bool EitherDirection(unsigned code) {
    return second_.Is(Register) ? AnyFromReg(code) : RegFromAny(code + kFromMemory);
  }

  // Forms

  bool Move() {
    if (!AnySize()) return false;
    if (first_.Is(SegmentRegister)) {
      // Segment registers move as words or dwords only, and CS can't be a destination.
      return first_.reg != kSegmentCs && Wide() && IsRegOrMemory(second_) &&
             WithModRm(0x8E, first_.reg, second_);
    }
    if (second_.Is(SegmentRegister))
      return Wide() && IsRegOrMemory(first_) && WithModRm(0x8C, second_.reg, first_);
    if (second_.IsConstant()) {
      // A register takes the short form with its number in the opcode: MOV ECX, 5 is B9 05 00 00
      // 00. Memory needs ModRM before the constant.
      if (!first_.Is(Register)) return WithDigit(0xC6 + Wide()) && SizedField(second_);
      return Code((Wide() ? 0xB8 : 0xB0) + first_.reg) && SizedField(second_);
    }
    // The accumulator has forms with a bare address and no ModRM. They are tried before the
    // general form, which would accept the same operands in one more byte.
    if (IsAccumulator(first_) && IsDirectMemory(second_))
      return Code(0xA0 + Wide()) && Field(second_, kWordBytes);
    if (IsAccumulator(second_) && IsDirectMemory(first_))
      return Code(0xA2 + Wide()) && Field(first_, kWordBytes);
    return EitherDirection(0x88 + Wide());
  }

  bool Exchange() {
    if (!AnySize()) return false;
    // The one-byte form exists only for exchanges with the accumulator, and is used when that is
    // the first operand.
    if (IsAccumulator(first_) && Wide() && second_.Is(Register)) return Code(0x90 + second_.reg);
    // The exchange is symmetric, so no direction bit is needed, whichever operand is the register.
    return first_.Is(Register) ? RegFromAny(info_.code + Wide()) : AnyFromReg(info_.code + Wide());
  }

  bool Arithmetic() {
    if (!AnySize()) return false;
    // The eight operations lie 8 codes apart: digit 5 at DWORD size gives 29.
    const unsigned code = info_.digit * 8 + Wide();
    if (!second_.IsConstant()) return EitherDirection(code);
    // This test precedes that for small numbers, so ADD EAX, 1 takes the accumulator form with a
    // full constant: 05 01 00 00 00.
    if (IsAccumulator(first_)) return Code(code + 4) && SizedField(second_);
    const bool isLogical = Opcode_InRange(instr_.opcode, X86Opcode::Or, X86Opcode::And);
    // The byte is extended by its sign: SUB ECX, 8 is 83 E9 08. The opcodes from Or to And keep
    // the constant at full size.
    if (Wide() && !isLogical && IsSmallNumber(second_)) return WithDigit(0x83) && Field(second_, 1);
    return WithDigit(0x80 + Wide()) && SizedField(second_);
  }

  bool Test() {
    if (!AnySize()) return false;
    // TEST has no direction bit, since it is symmetric, and no form with a sign-extended byte, so
    // its constant is written at full size.
    if (!second_.IsConstant())
      return first_.Is(Register) ? RegFromAny(0x84 + Wide()) : AnyFromReg(0x84 + Wide());
    return (IsAccumulator(first_) ? Code(0xA8 + Wide()) : WithDigit(0xF6 + Wide())) &&
           SizedField(second_);
  }

  bool Shift() {
    if (!AnySize()) return false;
    // A shift by one has a code of its own without a count byte, so it must be tested before the
    // other numbers.
    if (Oper_IsImmediateValue(second_, 1)) return WithDigit(0xD0 + Wide());
    // The count is one byte whatever the size of the operand.
    if (second_.Is(Immediate)) return WithDigit(0xC0 + Wide()) && Field(second_, 1);
    return IsNamed(second_, kEcx) && WithDigit(0xD2 + Wide());
  }

  bool DoubleShift() {
    if (!WideSize()) return false;
    // The code for a count in CL follows that for a constant. A missing third operand is taken to
    // mean CL.
    if (third_.Is(Immediate)) return AnyFromReg(info_.code) && Field(third_, 1);
    return (third_.Is(None) || IsNamed(third_, kEcx)) && AnyFromReg(info_.code + 1);
  }

  // POP's code is that of PUSH plus one.
  bool SegmentOnStack(int pops) {
    // POP CS doesn't exist.
    if (pops && first_.reg == kSegmentCs) return false;
    // The codes are 8 apart, so PUSH DS is 1E. FS and GS continue the same steps after 0F80, which
    // makes PUSH FS 0F A0.
    return Code((first_.reg < kSegmentFs ? 0x06 : 0x0F80) + 8 * first_.reg + pops);
  }

  bool Push() {
    // Segment registers leave before WideSize, which could otherwise write a prefix or refuse the
    // size.
    if (first_.Is(SegmentRegister)) return SegmentOnStack(0);
    if (!WideSize()) return false;
    // The processor extends the byte to the operand's size, so small numbers need only two bytes.
    if (IsSmallNumber(first_)) return Code(0x6A) && Field(first_, 1);
    if (first_.IsConstant()) return Code(0x68) && SizedField(first_);
    if (first_.Is(Register)) return Code(0x50 + first_.reg);
    return IsAddress(first_) && WithModRm(0xFF, 6, first_);
  }

  bool Pop() {
    if (first_.Is(SegmentRegister)) return SegmentOnStack(1);
    return WideSize() && (first_.Is(Register) ? Code(0x58 + first_.reg) : WithDigit(0x8F));
  }

  bool Step() {
    if (!AnySize()) return false;
    // Only the wider registers have the one-byte form; byte registers and memory go through ModRM.
    return first_.Is(Register) && Wide() ? Code(info_.code + first_.reg) : WithDigit(0xFE + Wide());
  }

  bool Unary() { return AnySize() && WithDigit(info_.code + Wide()); }

  // There is no BYTE form with two operands, but the low byte of the DWORD product is the same.
  bool Multiply() {
    // With a single operand the product goes to the implied accumulator, and the instruction is
    // encoded like NEG or NOT.
    if (second_.Is(None)) return Unary();
    if (!AnySize() || !first_.Is(Register)) return false;
    const bool hasSource = !second_.IsConstant();
    if (hasSource && third_.Is(None)) return RegFromAny(0x0FAF);
    // IMUL ECX, 10 has no separate source, so the first operand is used twice: 6B C9 0A.
    const X86Operand& source = hasSource ? second_ : first_;
    const X86Operand& factor = hasSource ? third_ : second_;
    if (!IsRegOrMemory(source) || !factor.IsConstant() || (!hasSource && !third_.Is(None)))
      return false;
    // At BYTE size the factor may be cut to its low byte, because no higher bit of it can affect
    // the low byte of the product.
    if (!Wide() || IsSmallNumber(factor))
      return WithModRm(0x6B, first_.reg, source) && Field(factor, 1);
    return WithModRm(0x69, first_.reg, source) && SizedField(factor);
  }

  bool Extend() {
    // The size of the instruction is that of the source here, so WideSize can't be used: a WORD
    // source would get the prefix although the destination is a DWORD.
    if (instr_.wordDestination) Code(kWordPrefix);
    return (size_ == Byte || size_ == Word) && RegFromAny(info_.code + Wide());
  }

  bool BitTest() {
    if (!WideSize()) return false;
    // With a constant the digit picks the operation under one shared code; with a register each
    // operation has its own.
    return second_.Is(Immediate) ? WithDigit(0x0FBA) && Field(second_, 1) : AnyFromReg(info_.code);
  }

  bool Distance(unsigned code, int width) {
    // Field only checks the width of fields with the role Value, so a symbol, which needs 32 bits,
    // is refused here for a one-byte distance.
    if (!first_.IsConstant() || (width == 1 && first_.Is(SymbolAddress))) return false;
    return Code(code) && Field(first_, width, Role::Distance);
  }

  bool Branch() {
    // The digit is the condition, added to either base: condition 4 is 74 when short and 0F 84
    // otherwise.
    return size_ == Short ? Distance(0x70 + info_.digit, 1)
                          : Distance(0x0F80 + info_.digit, kWordBytes);
  }

  bool Jump() {
    // Of the opcodes with this form only JMP has a short version.
    if (size_ == Short) return instr_.opcode == X86Opcode::Jmp && Distance(0xEB, 1);
    if (size_ == Near || size_ == Far) return Distance(info_.code, kWordBytes);
    // A DWORD size means that the target is read from a register or memory.
    return size_ == Dword && WithDigit(0xFF);
  }

  bool Return() {
    // RETN is near by name; any other opcode of this form goes by its size. The code without a
    // count of bytes to drop is one higher: C3 and CB.
    const bool isNear = instr_.opcode == X86Opcode::Retn || size_ == Near;
    const unsigned code = isNear ? 0xC2 : 0xCA;
    return first_.Is(None) ? Code(code + 1) : Code(code) && Field(first_, 2);
  }

  bool Interrupt() {
    // The breakpoint has a one-byte form; any other number follows CD as a byte.
    return Oper_IsImmediateValue(first_, kBreakpoint) ? Code(0xCC) : Code(0xCD) && Field(first_, 1);
  }

  bool Port() {
    const bool isInput = instr_.opcode == X86Opcode::In;
    // IN names the accumulator first and the port second, OUT the other way round.
    const X86Operand& port = isInput ? second_ : first_;
    if (!AnySize() || !IsAccumulator(isInput ? first_ : second_)) return false;
    const unsigned code = info_.code + Wide();
    // A port in DX adds 8 to the code. Otherwise the port is one byte, and Field marks the
    // instruction invalid if it isn't a number.
    return IsNamed(port, kEdx) ? Code(code + 8) : Code(code) && Field(port, 1);
  }

  // The operation on memory of one of two sizes.
  bool FpuOnMemory(X86SizeCode small, unsigned smallCode, X86SizeCode large, unsigned largeCode) {
    // Which of the two codes applies tells the processor the size, so no prefix is involved.
    return IsAddress(first_) && second_.Is(None) && (size_ == small || size_ == large) &&
           WithDigit(size_ == small ? smallCode : largeCode);
  }

  // With ST(i) as destination, subtraction and division change codes with their reversed forms.
  bool FpuIntoStack(unsigned code) {
    if (!first_.Is(FpuStack) || !IsTop(second_)) return false;
    // Flipping the low bit swaps 4 with 5 and 6 with 7: FSUB ST(2), ST has digit 4, is written
    // with 5 and becomes DC EA.
    const int digit = info_.digit >= kFpuSubtract ? info_.digit ^ 1 : info_.digit;
    return WithModRm(code, digit, first_);
  }

  bool FpuArithmetic() {
    if (!first_.Is(FpuStack)) return FpuOnMemory(Dword, 0xD8, Qword, 0xDC);
    // If both operands are ST(0) this form wins, as it is tested before the one that stores into
    // the stack.
    if (IsTop(first_) && second_.Is(FpuStack)) return WithModRm(0xD8, info_.digit, second_);
    // Comparisons store nothing, so they have no form with ST(i) as the destination.
    return info_.digit != kFpuCompare && info_.digit != kFpuCompareAndPop && FpuIntoStack(0xDC);
  }

  bool FpuPopping() {
    // Compare and pop twice exists for ST(1) alone, as DE D9.
    return (info_.digit != kFpuCompareAndPop || first_.reg == 1) && FpuIntoStack(0xDE);
  }

  bool FpuTransfer() {
    // The size isn't looked at for a stack register, whereas for memory it selects the row of the
    // table.
    if (first_.Is(FpuStack)) {
      for (const auto& [opcode, code] : kFpuStackForms)
        if (opcode == instr_.opcode) return Code(code + first_.reg);
    } else if (IsAddress(first_)) {
      for (const FpuMemoryForm& form : kFpuMemoryForms)
        if (form.opcode == instr_.opcode && form.size == size_)
          return WithModRm(form.code, form.digit, first_);
    }
    return false;
  }

  bool Mmx(unsigned code) {
    return first_.Is(MmxRegister) && IsMmxOrMemory(second_) && WithModRm(code, first_.reg, second_);
  }

  bool MmxMove() {
    const bool isLoad = first_.Is(MmxRegister);
    const X86Operand& mmx = isLoad ? first_ : second_;
    const X86Operand& other = isLoad ? second_ : first_;
    // MOVD pairs an MMX register with a general one or memory, the other move with a second MMX
    // register or memory.
    const bool fits =
        instr_.opcode == X86Opcode::Movd ? IsRegOrMemory(other) : IsMmxOrMemory(other);
    return mmx.Is(MmxRegister) && fits &&
           WithModRm(info_.code + (isLoad ? 0 : 0x10), mmx.reg, other);
  }

  // The low digit of the code gives the width of the elements in both forms.
  bool MmxShift() {
    // A count in an MMX register or memory uses the ordinary form. For a constant, a code that
    // ends in 2 becomes 0F 72, with the digit choosing the shift.
    if (!second_.Is(Immediate)) return Mmx(info_.code);
    return first_.Is(MmxRegister) && WithModRm(0x0F70 + (info_.code & 0xF), info_.digit, first_) &&
           Field(second_, 1);
  }

  // Each form has a routine of its own, in which this switch keeps only its case.
  template <OpcodeForm kForm>
  bool EncodeForm() {
    using Form = OpcodeForm;
    switch (kForm) {
      case Form::Invalid: return false;
      case Form::Empty:
      case Form::Label:
      case Form::Line:
      case Form::Even:
      case Form::ExceptionMark: return true;
      // The digit of a data opcode is its width in bytes, and an address is valid only at four.
      case Form::Data: return first_.IsConstant() && Field(first_, info_.digit);
      case Form::Fixed:
      case Form::Prefix: return Code(info_.code);
      case Form::Move: return Move();
      case Form::Exchange: return Exchange();
      case Form::Arithmetic: return Arithmetic();
      case Form::Test: return Test();
      case Form::Shift: return Shift();
      case Form::DoubleShift: return DoubleShift();
      case Form::Push: return Push();
      case Form::Pop: return Pop();
      case Form::Step: return Step();
      case Form::Unary: return Unary();
      case Form::Multiply: return Multiply();
      case Form::Extend: return Extend();
      // RegFromAny would take a register as source too, so memory is demanded first.
      case Form::RegFromMemory: return WideSize() && IsAddress(second_) && RegFromAny(info_.code);
      case Form::RegFromAny: return WideSize() && RegFromAny(info_.code);
      case Form::AnyFromReg: return AnySize() && AnyFromReg(info_.code + Wide());
      case Form::Memory: return IsAddress(first_) && WithDigit(info_.code);
      case Form::Selector: return WithDigit(info_.code);
      // The size is compared directly, because WideSize would write a prefix that this instruction
      // doesn't take.
      case Form::AdjustSelector: return size_ == Word && AnyFromReg(info_.code);
      case Form::BitTest: return BitTest();
      case Form::ByteSwap:
        return first_.Is(Register) && size_ == Dword && Code(info_.code + first_.reg);
      case Form::Branch: return Branch();
      case Form::ShortBranch: return Distance(info_.code, 1);
      case Form::SetCondition:
        // The condition is part of the opcode, and the register field is left at 0.
        return IsRegOrMemory(first_) && WithModRm(0x0F90 + info_.digit, 0, first_);
      case Form::Jump: return Jump();
      case Form::Return: return Return();
      case Form::Interrupt: return Interrupt();
      // The frame size takes two bytes and the nesting level one, in this order.
      case Form::Enter: return Code(info_.code) && Field(first_, 2) && Field(second_, 1);
      case Form::Port: return Port();
      case Form::FpuArithmetic: return FpuArithmetic();
      case Form::FpuPopping: return FpuPopping();
      case Form::FpuInteger: return FpuOnMemory(Word, 0xDE, Dword, 0xDA);
      case Form::FpuTransfer: return FpuTransfer();
      case Form::FpuUnordered: return first_.Is(FpuStack) && Code(info_.code + first_.reg);
      case Form::StatusWord:
        // The store to AX is a fixed two-byte code without ModRM; the store to memory uses the
        // digit.
        return IsAccumulator(first_) ? Code(0xDFE0) : IsAddress(first_) && WithDigit(info_.code);
      case Form::Mmx: return Mmx(info_.code);
      case Form::MmxMove: return MmxMove();
      case Form::MmxShift: return MmxShift();
      // What tells these instructions apart is a byte at the very end, after ModRM and any
      // displacement; they share the code 0F 0F.
      case Form::Suffixed: return Mmx(kEscape << 8 | kEscape) && Code(info_.code);
    }
    return false;
  }

  const X86Instr& instr_;
  const OpcodeInfo& info_;
  const X86Operand& first_;
  const X86Operand& second_;
  const X86Operand& third_;
  const X86SizeCode size_;
  Encoding& out_;
  uint8_t* const bytes_;
  // Kept here rather than in `out_`, where every store of a byte could change them.
  uint8_t length_ = 0;
  uint8_t fieldCount_ = 0;
  // Cleared by Field when an address is put into fewer than four bytes. Run reads it at the end.
  bool valid_ = true;
};

// The forms and their pieces are small, so each form's routine has them inlined.
template <OpcodeForm kForm>
[[gnu::flatten]] bool EncodeAs(const X86Instr& instr, Encoding& encoding, uint8_t* bytes) {
  // The encoder starts with zero length and no fields, so each instruction needs a new one.
  return Encoder(instr, encoding, bytes).Run<kForm>();
}

}  // namespace

// One entry for each opcode in the order of Opcodes.def; opcodes of the same form share a routine.
const EncoderForm kEncoderForms[] = {
#define X86_OPCODE(name, mnemonic, form, code, digit, pairing, access, reads, writes) \
  &EncodeAs<OpcodeForm::form>,
#include "compiler/x86/instructions/Opcodes.def"
#undef X86_OPCODE
};

// Fills in the x87 operands that assembly may leave out, so that the forms above see them spelled
// out. It changes the instruction in place, possibly even its opcode, and so must run before the
// encoding.
void Encoder_CompleteOperands(X86Instr& instr) {
  const OpcodeForm form = Opcode_Info(instr.opcode).form;
  if (!Encoder_MayImplyOperands(instr.opcode, form)) return;
  X86Operand& first = instr.operands[0];
  X86Operand& second = instr.operands[1];
  const bool isCompare = instr.opcode == X86Opcode::Fcom || instr.opcode == X86Opcode::Fcomp;
  // Most instructions name their operands.
  if (!isCompare && !first.Is(None)) return;
  if (isCompare) {
    // A comparison with memory is encoded from that operand alone, and one with two operands is
    // already complete.
    if (first.IsMemory() || !second.Is(None)) return;
    // FCOM becomes FCOM ST, ST(1), and FCOM ST(2) becomes FCOM ST, ST(2). The second operand must
    // be set before the first is overwritten.
    second = first.Is(None) ? Oper_MakeFpuStack(1) : first;
    first = Oper_MakeFpuStack(0);
  } else if (form == OpcodeForm::FpuArithmetic || form == OpcodeForm::FpuPopping) {
    if (form == OpcodeForm::FpuArithmetic)
      instr.opcode = Opcode_Offset(instr.opcode, kFpuGroupSize);
    // Arithmetic without operands also pops, so FADD turns into FADDP ST(1), ST. The step by
    // kFpuGroupSize requires both groups to list their operations in the same order.
    first = Oper_MakeFpuStack(1);
    second = Oper_MakeFpuStack(0);
  } else if (form == OpcodeForm::FpuUnordered || instr.opcode == X86Opcode::Fxch) {
    first = Oper_MakeFpuStack(1);
  }
}
