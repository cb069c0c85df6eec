// Where values live during selection, and the moves between those places.
//
// A value of 1, 2 or 4 bytes is a constant, a virtual register or memory; in a register, the bits
// above its size are garbage. A value of 8 bytes is memory or a pair of consecutive virtual
// registers, named by the low one. A floating value is memory or ST(0), and any other is memory.
// Whoever receives a temporary may overwrite it.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/frontend/model/ExprNode.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/model/Types.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/x86/codegen/NewCG.h"

using enum X86SizeCode;

constexpr int32_t kPairBytes = 2 * kWordBytes;
constexpr int kWordBits = 32;

constexpr X86Operand kOperandEax = Oper_MakeRegister(kEax), kOperandEcx = Oper_MakeRegister(kEcx),
                     kOperandEdx = Oper_MakeRegister(kEdx), kOperandEsp = Oper_MakeRegister(kEsp),
                     kOperandEbp = Oper_MakeRegister(kEbp), kOperandEsi = Oper_MakeRegister(kEsi),
                     kOperandEdi = Oper_MakeRegister(kEdi), kOperandAh = Oper_MakeRegister(kAh);
constexpr X86Operand kSt0 = Oper_MakeFpuStack(0), kSt1 = Oper_MakeFpuStack(1);
constexpr X86Operand kZero = Oper_MakeImmediate(0), kOne = Oper_MakeImmediate(1);

// ---- Types ----

enum class ValueClass : uint8_t { None, Scalar, Pair, Floating, Block };

// How values of the type travel. A small aggregate counts as an integer of its size.
inline ValueClass NewCG_ValueClass(const TypeRecord* type) {
  if (IsFloating(type)) return ValueClass::Floating;
  switch (type->size) {
    case 1:
    case 2:
    case kWordBytes: return ValueClass::Scalar;
    case kPairBytes: return ValueClass::Pair;
    default: return IsVoid(type) ? ValueClass::None : ValueClass::Block;
  }
}
// The size code of a type that is not a block.
inline X86SizeCode NewCG_TypeSizeCode(const TypeRecord* type) {
  return type->size == 1 ? Byte : type->size == 2 ? Word : type->size == kPairBytes ? Qword : Dword;
}
inline X86SizeCode NewCG_SizeCode(const ExprNode* node) { return NewCG_TypeSizeCode(node->type); }

// ---- Temporaries ----

X86Operand NewCG_NewTemporary();
// Two temporaries with consecutive numbers.
X86Operand NewCG_NewPair();
// Whether it is a virtual register that is not a variable's.
inline bool NewCG_IsTemporary(const X86Operand& operand) {
  return operand.Is(X86OperandKind::VirtualRegister) && operand.reg >= gNewCG.firstTemporary;
}
// A slot in the frame that nothing else uses.
X86Operand NewCG_NewFrameSlot(int32_t size);
// The 8 bytes through which values pass between the general registers and the x87.
X86Operand NewCG_ScratchSlot();

// ---- Instructions ----

// Appends an integer instruction. It works on whole registers where the operands allow and the low
// bits come out the same, and takes its source through a temporary where it must.
void NewCG_Emit(X86Opcode opcode, const X86Operand& destination, const X86Operand& source,
                X86SizeCode size);
inline void NewCG_Move(const X86Operand& destination, const X86Operand& source,
                       X86SizeCode size = Dword) {
  NewCG_Emit(X86Opcode::Mov, destination, source, size);
}
// A new temporary with the value.
X86Operand NewCG_LoadTemporary(const X86Operand& source, X86SizeCode size = Dword);
// The value in a register that may be overwritten.
X86Operand NewCG_InTemporary(const X86Operand& value, X86SizeCode size = Dword);
// The value in a register that may be a variable's.
X86Operand NewCG_InRegister(const X86Operand& value, X86SizeCode size = Dword);
// The value of an integer type, extended to 32 bits.
X86Operand NewCG_Extend(const X86Operand& value, const TypeRecord* type);

// The halves of a value of 8 bytes.
struct Halves {
  X86Operand low, high;
};
Halves NewCG_HalvesOf(const X86Operand& value);
void NewCG_MoveHalves(const Halves& destination, const Halves& source);
// A new pair with the value.
X86Operand NewCG_LoadPair(const Halves& source);

X86Operand NewCG_NewLabel();
void NewCG_DefineLabel(const X86Operand& label);
void NewCG_Jump(X86Opcode opcode, const X86Operand& label);

// ---- Addresses ----

// The memory that an address points at.
X86Operand NewCG_Dereference(const X86Operand& address);
// The address of memory, as a value.
X86Operand NewCG_AddressOf(const X86Operand& memory);
// Puts the address of memory into a register.
void NewCG_LoadAddress(const X86Operand& destination, const X86Operand& memory);
// The memory of an object that is not a local.
X86Operand NewCG_OtherObjectOperand(ObjectRecord* object);
// The memory of an object, or the register of a register variable. Most are locals, found inline.
inline X86Operand NewCG_ObjectOperand(ObjectRecord* object) {
  if (object->dataKind == DataKind::Local) {
    const VarInfo* info = object->varInfo;
    if (info->reg) return Oper_MakeVirtualRegister(info->reg);
    if (info->frameOffset) return Oper_MakeFrameSlot(info->frameOffset);
  }
  return NewCG_OtherObjectOperand(object);
}
// The address of an object. That of an imported one is read from its import pointer.
X86Operand NewCG_ObjectAddress(ObjectRecord* object);

// The symbols of the run-time library that no declaration names.
enum class RuntimeSymbol : uint8_t { TlsArray, TlsIndex, StackAlloc, Reduce };
// Its reference number.
int32_t NewCG_RuntimeReference(RuntimeSymbol symbol);

// Memory in the unit's literal pool that holds the constant as a value of the floating type.
X86Operand NewCG_FloatLiteral(const TypeRecord* type, double value);
// The float 0.5, which a unit holds once.
X86Operand NewCG_OneHalf();
