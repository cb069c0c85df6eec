// The operands of objects, and the small steps from which selection builds its sequences.

#include "compiler/x86/selection/Operands.h"

#include <array>
#include <optional>

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/model/Statement.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/x86/object/ObjX86.h"
#include "compiler/x86/selection/Int64Lowering.h"

namespace {

using enum X86Opcode;
using Kind = X86OperandKind;

// In the order of RuntimeSymbol.
constexpr struct {
  std::string_view name;
  bool isFunction;
} kRuntimeSymbols[] = {
    {"__tls_array", false},
    {"__tls_index", false},
    {"__stack_alloc", true},
    {"__reduce", true},
};

// A shift count, not a factor: index 3 is scaled to 3 << 2 = 12 bytes, the offset of the fourth
// pointer.
constexpr uint8_t kPointerScale = 2;

// What is created at most once per unit, on first use. These operands and numbers refer to the
// unit's object file, so NewCG_BeginUnit has to empty them.
struct {
  std::array<std::optional<int32_t>, std::size(kRuntimeSymbols)> runtimeReferences;
  std::optional<X86Operand> oneHalf;
} unit;

// Whether the source can be read as 32 bits although its value is smaller.
bool NewCG_CanWidenMove(const X86Operand& source, X86SizeCode size) {
  // A register may hold garbage above the value's size anyway, so copying it whole does no harm. A
  // volatile slot keeps its own width of access.
  return source.IsRegister() || source.IsConstant() ||
         (size == Word && source.Is(Kind::FrameSlot) && !source.isVolatile);
}

// Whether the low bits of the result depend on higher bits of the operands.
bool ReadsHighBits(X86Opcode opcode) { return opcode == Shr || opcode == Sar || opcode == Cmp; }

// Bits above the size are dropped first: 0xFF becomes -1 as a byte but stays 255 as a word.
int32_t SignExtended(int32_t value, X86SizeCode size) {
  return size == Byte   ? static_cast<int8_t>(value)
         : size == Word ? static_cast<int16_t>(value)
                        : value;
}

// Whether the source has to be copied before an instruction of that size can take it: a
// constant narrower than 32 bits, or memory where the destination is memory too.
bool SourceChanges(const X86Operand& destination, const X86Operand& source, X86SizeCode size) {
  if (source.IsConstant()) return size != Dword;
  return source.IsMemory() && destination.IsMemory();
}

// The source as that size needs it. It is kept out of line, so that the common instruction is
// appended without its frame.
[[gnu::noinline]] void EmitChangedSource(X86Opcode opcode, const X86Operand& destination,
                                         const X86Operand& source, X86SizeCode size) {
  X86Operand changed;
  if (source.Is(Kind::Immediate)) {
    changed = source;
    changed.disp = SignExtended(source.disp, size);
  } else {
    // A constant that is not an immediate, such as a symbol's address, has no number yet that
    // could be cut down, so it is loaded whole and the instruction uses its low part. The load
    // goes back through NewCG_Emit, but not to here again: its destination is a register, and a
    // constant is loaded as Dword.
    changed = NewCG_LoadTemporary(source, source.IsConstant() ? Dword : size);
  }
  InstrList_Append2(opcode, destination, changed, size);
}

X86Operand ThreadMemory(ObjectRecord* object) {
  auto runtime = [](RuntimeSymbol symbol) {
    return Oper_MakeSymbolMemory(NewCG_RuntimeReference(symbol));
  };
  // The prefix applies to the next instruction appended, which must be the load of the array's
  // address. Nothing may come between them.
  InstrList_Append0(Fs);
  const X86Operand block = NewCG_LoadTemporary(runtime(RuntimeSymbol::TlsArray));
  X86Operand entry = Oper_MakeVirtualMemory(block.reg);
  entry.index = NewCG_LoadTemporary(runtime(RuntimeSymbol::TlsIndex)).reg;
  entry.scale = kPointerScale;
  // The register of the array's address is reused for the entry read through it; the load uses the
  // old value before replacing it.
  NewCG_Move(block, entry);

  X86Operand memory = Oper_Make(Kind::ThreadMemory, ObjX86_ObjectRef(object));
  // The symbol supplies the variable's place within the block, and the register supplies where
  // this thread's block starts.
  memory.index = block.reg;
  return memory;
}

// The address of the memory where no instruction has to compute it.
std::optional<X86Operand> DirectAddress(const X86Operand& memory) {
  if (memory.HasIndex()) return {};
  if (memory.Is(Kind::SymbolMemory)) return Oper_MakeSymbolAddress(memory.reg, memory.disp);
  if (memory.Is(Kind::AbsoluteMemory)) return Oper_MakeImmediate(memory.disp);
  // The register itself is the address and may be a variable's, so a caller that wants to change
  // it needs a copy first. With a displacement, an addition is needed and the caller falls back to
  // LEA.
  if (memory.Is(Kind::VirtualMemory) && !memory.disp) return Oper_MakeVirtualRegister(memory.reg);
  return {};
}

// The memory of an object that is not a local. It is kept out of line, so that a local's operand
// is found without its frame.
[[gnu::noinline]] X86Operand StaticOperand(ObjectRecord* object) {
  switch (object->dataKind) {
    case DataKind::Absolute: return Oper_MakeAbsoluteMemory(static_cast<int32_t>(object->address));
    case DataKind::Data:
    case DataKind::HeldData:
      if (object->qualifiers & kQualThread) return ThreadMemory(object);
      [[fallthrough]];
    case DataKind::Function:
    case DataKind::VirtualFunction: {
      const X86Operand symbol = Oper_MakeSymbolMemory(ObjX86_ObjectRef(object));
      // The symbol of an imported object names its import pointer, so the object is reached by
      // loading that pointer first.
      return ObjX86_IsImported(object) ? NewCG_Dereference(symbol) : symbol;
    }
    default: CError_InternalError();
  }
}

}  // namespace

void NewCG_BeginUnit() {
  unit = {};
  Oper_BeginUnit();
  CInt64_Init();
}

X86Operand NewCG_NewTemporary() { return Oper_MakeVirtualRegister(NewRegAll_NewVirtualRegister()); }

X86Operand NewCG_NewPair() {
  const X86Operand low = NewCG_NewTemporary();
  // The number is not returned because NewCG_HalvesOf derives it as the low one plus 1. No other
  // register may be created between these two calls.
  NewCG_NewTemporary();
  return low;
}

X86Operand NewCG_NewFrameSlot(int32_t size) {
  return Oper_MakeFrameSlot(NewCG_AllocateFrameSlot(size));
}

X86Operand NewCG_ScratchSlot() {
  // Offset 0 stands for a slot not yet allocated. The slot is shared by its users, so a value in
  // it must be fetched before the next one is stored.
  if (!gNewCG.scratchOffset) gNewCG.scratchOffset = NewCG_AllocateFrameSlot(kPairBytes);
  return Oper_MakeFrameSlot(gNewCG.scratchOffset);
}

void NewCG_Emit(X86Opcode opcode, const X86Operand& destination, const X86Operand& source,
                X86SizeCode size) {
  const bool hasSource = !source.Is(Kind::None);
  // Widening needs a register as destination, so that no neighbouring memory is written. Moving a
  // byte constant into a register thus becomes a 32-bit move, while loading a byte from memory
  // keeps its size.
  if (destination.IsRegister() && !ReadsHighBits(opcode) &&
      (!hasSource || NewCG_CanWidenMove(source, size)))
    size = Dword;
  if (SourceChanges(destination, source, size))
    return EmitChangedSource(opcode, destination, source, size);
  InstrList_Append2(opcode, destination, source, size);
}

X86Operand NewCG_LoadTemporary(const X86Operand& source, X86SizeCode size) {
  const X86Operand temporary = NewCG_NewTemporary();
  NewCG_Move(temporary, source, size);
  return temporary;
}

X86Operand NewCG_InTemporary(const X86Operand& value, X86SizeCode size) {
  // A variable's register is copied too, since overwriting it would change the variable.
  return NewCG_IsTemporary(value) ? value : NewCG_LoadTemporary(value, size);
}

X86Operand NewCG_InRegister(const X86Operand& value, X86SizeCode size) {
  return value.Is(Kind::VirtualRegister) ? value : NewCG_LoadTemporary(value, size);
}

X86Operand NewCG_Extend(const X86Operand& value, const TypeRecord* type) {
  const X86SizeCode size = NewCG_TypeSizeCode(type);
  if (size >= Dword) return value;
  const bool isUnsigned = CParser_IsUnsignedType(type);
  const int32_t mask = size == Byte ? UINT8_MAX : UINT16_MAX;
  if (value.Is(Kind::Immediate))
    return Oper_MakeImmediate(isUnsigned ? value.disp & mask : SignExtended(value.disp, size));

  if (isUnsigned) {
    const X86Operand result = NewCG_InTemporary(value, size);
    // The load may have filled only the low bits; the mask clears the rest of the register.
    NewCG_Emit(And, result, Oper_MakeImmediate(mask), Dword);
    return result;
  }
  // MOVSX takes no constant as its source, so one goes through a register.
  const X86Operand source = value.IsConstant() ? NewCG_LoadTemporary(value) : value;
  const X86Operand result = NewCG_NewTemporary();
  // Appended directly because the size here is that of the source. NewCG_Emit would widen it to
  // Dword for a source in a register, and the extension would be lost.
  InstrList_Append2(Movsx, result, source, size);
  return result;
}

Halves NewCG_HalvesOf(const X86Operand& value) {
  // The low half comes first in memory, so the high one lies 4 bytes further on.
  if (value.IsMemory()) return {value, value.Displaced(kWordBytes)};
  CError_Assert(NewCG_IsTemporary(value));
  return {value, Oper_MakeVirtualRegister(value.reg + 1)};
}

void NewCG_MoveHalves(const Halves& destination, const Halves& source) {
  // The low half is written before the high half of the source is read, so the destination's low
  // half must not be the source's high half.
  NewCG_Move(destination.low, source.low);
  NewCG_Move(destination.high, source.high);
}

X86Operand NewCG_LoadPair(const Halves& source) {
  const X86Operand pair = NewCG_NewPair();
  NewCG_MoveHalves(NewCG_HalvesOf(pair), source);
  return pair;
}

X86Operand NewCG_NewLabel() { return Oper_MakeLabel(gNewCG.labelCount++); }

X86Operand NewCG_LabelOperand(CodeLabel* label) {
  // The operand is made on the first mention, whether that is a jump or the definition, and kept
  // with the label so that later mentions get the same number. It lives in the function's pool and
  // is valid no longer than that.
  if (!label->backEndBlock) label->backEndBlock = functionPool.Copy(NewCG_NewLabel());
  return *static_cast<const X86Operand*>(label->backEndBlock);
}

void NewCG_DefineLabel(const X86Operand& label) { InstrList_Append1(Label, label, Near); }

void NewCG_Jump(X86Opcode opcode, const X86Operand& label) {
  InstrList_Append1(opcode, label, Near);
}

X86Operand NewCG_Dereference(const X86Operand& address) {
  if (address.Is(Kind::Immediate)) return Oper_MakeAbsoluteMemory(address.disp);
  if (address.Is(Kind::SymbolAddress)) return Oper_MakeSymbolMemory(address.reg, address.disp);
  // An address already in a variable's register is used in place, so the resulting operand follows
  // later changes of that variable.
  return Oper_MakeVirtualMemory(NewCG_InRegister(address).reg);
}

// The result may be a constant or a variable's register as well as a new temporary, so it must not
// be overwritten unchecked.
X86Operand NewCG_AddressOf(const X86Operand& memory) {
  if (const auto address = DirectAddress(memory)) return *address;
  const X86Operand temporary = NewCG_NewTemporary();
  NewCG_LoadAddress(temporary, memory);
  return temporary;
}

void NewCG_LoadAddress(const X86Operand& destination, const X86Operand& memory) {
  CError_Assert(memory.IsMemory());
  if (const auto address = DirectAddress(memory))
    NewCG_Move(destination, *address);
  else
    InstrList_Append2(Lea, destination, memory, Dword);
}

X86Operand NewCG_OtherObjectOperand(ObjectRecord* object) {
  // A local has a register or a slot by now.
  CError_Assert(object->dataKind != DataKind::Local);
  return StaticOperand(object);
}

X86Operand NewCG_ObjectAddress(ObjectRecord* object) {
  // The operand is the import pointer itself, whose content is the address wanted; it is memory to
  // be read, not a constant.
  if (ObjX86_IsImported(object)) return Oper_MakeSymbolMemory(ObjX86_ObjectRef(object));
  return NewCG_AddressOf(NewCG_ObjectOperand(object));
}

int32_t NewCG_RuntimeReference(RuntimeSymbol symbol) {
  const auto [name, isFunction] = kRuntimeSymbols[static_cast<size_t>(symbol)];
  // Held by reference so that the number made below is stored for the next request. A symbol that
  // the unit does not use gets no entry in its object file.
  std::optional<int32_t>& reference = unit.runtimeReferences[static_cast<size_t>(symbol)];
  if (!reference) reference = ObjX86_NewNameRef(NameTable_Intern(name), isFunction);
  return *reference;
}

X86Operand NewCG_FloatLiteral(const TypeRecord* type, double value) {
  // Large enough for a double; a float fills only the first 4 bytes, and only those go into the
  // pool.
  uint8_t bytes[sizeof(double)];
  CMachine_WriteFloatConst(type, value, bytes);
  return Oper_MakeSymbolMemory(
      ObjX86_AppendConstData(ByteSpan(bytes).first(type->size), type->size));
}

X86Operand NewCG_OneHalf() {
  // A float represents 0.5 exactly, so the short form loses nothing. Whoever loads it must use the
  // size Dword, as GenArcCosine does.
  if (!unit.oneHalf) unit.oneHalf = NewCG_FloatLiteral(&TypeFloat, 0.5);
  return *unit.oneHalf;
}
