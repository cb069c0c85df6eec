// Where the value of an expression lives during selection, and the ways to move it elsewhere.
//
// A handler leaves its value in the laziest form it can: a sum that is not added yet, or memory
// that is not loaded yet. The consumer then asks for the form that it needs. An operand owns the
// temporaries that it names until it is released or consumed by one of these operations.
#pragma once

#include "compiler/frontend/target/VarInfo.h"
#include "compiler/ppc/pcode/PCodeEmit.h"
#include "compiler/ppc/pcode/Registers.h"
#include "compiler/ppc/selection/ValueClass.h"

enum class OperandKind : uint8_t {
  OpGpr,            // reg
  OpGprOffset,      // reg + offset + the address of object, if any
  OpGprIndexed,     // reg + index
  OpGprPair,        // the low word in reg, the high word in regHi
  OpImmediate,      // value
  OpFpr,            // reg
  OpCondition,      // whether relation holds, by the condition register field reg
  OpObjectAddress,  // the address of object + offset
  OpMemOffset,      // in memory at an OpGprOffset; r0 as its base stands for zero
  OpMemIndexed,     // in memory at an OpGprIndexed
  OpMemObject,      // in memory at an OpObjectAddress
};
using enum OperandKind;

// The registers in which a consumer would like a value. Whoever honours a hint writes it only
// after the last use of everything else, since it may be a variable that the expression reads.
struct Hint {
  Reg reg = kAnyReg;
  Reg regHi = kAnyReg;

  Hint() = default;
  Hint(Reg low, Reg high = kAnyReg) : reg(low), regHi(high) {}
};

struct Operand {
  OperandKind kind = OpImmediate;
  ExprKind relation = ELESS;
  PCodeFlags flags = 0;  // kPCodeConst and kPCodeVolatile, of the memory forms
  Reg reg = kAnyReg;
  Reg regHi = kAnyReg;
  Reg index = kAnyReg;
  int32_t offset = 0;  // fits 16 signed bits
  int32_t value = 0;
  ObjectRecord* object = nullptr;

  static Operand Gpr(Reg reg) { return {.kind = OpGpr, .reg = reg}; }
  static Operand Fpr(Reg reg) { return {.kind = OpFpr, .reg = reg}; }
  static Operand Pair(Reg low, Reg high) { return {.kind = OpGprPair, .reg = low, .regHi = high}; }
  static Operand Immediate(int32_t value) { return {.value = value}; }
  static Operand Condition(Reg field, ExprKind relation) {
    return {.kind = OpCondition, .relation = relation, .reg = field};
  }
  static Operand AddressOf(ObjectRecord* object) {
    return {.kind = OpObjectAddress, .object = object};
  }
  static Operand At(Reg base, int32_t offset) {
    return {.kind = OpMemOffset, .reg = base, .offset = offset};
  }
  static Operand In(ObjectRecord* object, int32_t offset = 0) {
    return {.kind = OpMemObject, .offset = offset, .object = object};
  }
  // The result of an expression without a value.
  static Operand Void() { return {}; }

  bool IsMemory() const { return kind >= OpMemOffset; }
  bool IsIndexed() const { return kind == OpGprIndexed || kind == OpMemIndexed; }
  // The registers of an OpGpr, OpFpr or OpGprPair.
  Hint Home() const { return {reg, regHi}; }
  // Whether the operand names this register of its own class.
  bool Names(Reg other) const { return other == reg || other == regHi || other == index; }
  // The file of the registers that it names.
  RegisterFile& File() const { return kind == OpFpr ? gRegisters.fpr : gRegisters.gpr; }
  // An OpMemOffset or OpMemObject further on in memory.
  Operand Displaced(int32_t distance) const {
    Operand moved = *this;
    moved.offset += distance;
    return moved;
  }
};

// Ownership of registers

// Gives back the operand's temporaries.
void Operands_Release(const Operand& operand);
// An operand named in a list without being copied into it: a source has often just been made,
// field by field, and a copy straight after would wait for those narrow stores.
struct OperandRef {
  const Operand& operand;
  OperandRef(const Operand& named) : operand(named) {}  // NOLINT: any operand can be named
};
// Releases the sources of a computed result, except for what the result has taken over.
Operand Operands_Finish(const Operand& result, std::initializer_list<OperandRef> sources);
// Protects the operand's temporaries from being released or overwritten.
void Operands_Lock(const Operand& operand);
// Undoes Operands_Lock.
void Operands_Unlock(const Operand& operand);
// Moves what the operand has in volatile registers to ones that calls preserve.
void Operands_PreserveAcrossCall(Operand& operand);
// Held registers for a value of the type: those of the hint, where they are good enough.
Operand Operands_NewRegisters(const TypeRecord* type, Hint hint = {}, bool callSafe = false);
// The registers in which a function returns a value of the type; Void when there are none.
Operand Operands_ResultRegisters(const TypeRecord* type);
// The registers of a variable that lives in some. Selection asks at every read of one.
inline Operand Operands_OfVariable(ObjectRecord* variable) {
  const VarInfo* info = Registers_GetVarInfo(variable);
  if (info->regClass == kFprClass) return Operand::Fpr(info->reg);
  return info->regHi ? Operand::Pair(info->reg, info->regHi) : Operand::Gpr(info->reg);
}

// Moves between registers

struct GprMove {
  Reg to;
  Reg from;
};
// Makes the moves as if all at once.
void Operands_MoveGprs(std::span<GprMove> moves);
// Copies a register value into registers of the same kind, leaving both as they are held.
void Operands_Copy(const Operand& to, const Operand& from);
// The same, but consumes the source and holds the destination, which it returns.
Operand Operands_Move(const Operand& to, const Operand& from);

// Addresses

// Takes the const and volatile marks of a memory operand from an lvalue, or clears them.
void Operands_SetAccessFlags(Operand& operand, const ExprNode* node);
// Turns a pointer into the memory that it points to, which is the lvalue `node`, if given.
void Operands_Indirect(Operand& operand, const ExprNode* node);
// The sum of two operands that are not in memory, in the cheapest form. It works on the operands
// where they lie, since one has often just been made there.
Operand Operands_AddAddress(Operand&& a, Operand&& b, Reg target);
// Gives an operand that names only an object its base: the frame base or the TOC pointer.
void Operands_ResolveObject(Operand& operand);
// Computes the address of a memory operand into a register.
void Operands_LoadAddress(Reg reg, Operand memory);
// The address of a data object or transition vector, as the TOC provides it.
Operand Operands_GlobalAddress(ObjectRecord* object);

// Loads. Each leaves a value that is in the right kind of register where it is.

// Puts a constant into a register.
void Operands_LoadConstant(Reg reg, int32_t value);
// The same for a value that is in no general register yet.
Reg Operands_LoadIntoGpr(Operand& operand, const TypeRecord* type, Reg target);
// Brings the value into a general register, or a pair for a 64-bit type; returns the (low) one.
// Most values are there already, which is answered inline.
inline Reg Operands_LoadGpr(Operand& operand, const TypeRecord* type, Reg target = kAnyReg) {
  if (operand.kind == OpGpr || operand.kind == OpGprPair) return operand.reg;
  return Operands_LoadIntoGpr(operand, type, target);
}
// Brings a 64-bit value into a pair.
void Operands_LoadGprPair(Operand& operand, const TypeRecord* type, Hint target = {});
// Brings the value into a floating-point register, and returns that.
Reg Operands_LoadFpr(Operand& operand, const TypeRecord* type, Reg target = kAnyReg);
// Whichever of the three the type calls for.
void Operands_Load(Operand& operand, const TypeRecord* type, Hint target = {});
// Loads a scalar from a memory operand, which stays as it is, into the given register.
void Operands_ReadGpr(Reg reg, const Operand& memory, const TypeRecord* type);
// Loads a floating constant of the TOC.
void Operands_LoadFprFromObject(Reg reg, const TypeRecord* type, ObjectRecord* object);

// Stores. They release nothing.

// Stores a scalar.
void Operands_StoreGpr(Reg source, Operand memory, const TypeRecord* type);
// Stores a 64-bit integer.
void Operands_StoreGprPair(Reg low, Reg high, Operand memory);
// Stores a floating value.
void Operands_StoreFpr(Reg source, Operand memory, const TypeRecord* type);
// Whichever of the three a register value calls for.
void Operands_Store(const Operand& value, const Operand& memory, const TypeRecord* type);

// Conversions

// Brings a scalar into a general register with all 32 bits defined, and returns that.
Reg Operands_Extend(Operand& operand, const TypeRecord* type, Reg target = kAnyReg);
// Widens an extended OpGpr to a pair.
void Operands_WidenToPair(Operand& operand, bool isUnsigned, Hint target = {});
// Keeps the low word of a pair; any other operand stays as it is.
void Operands_DropHighWord(Operand& operand);
// Convert an extended OpGpr to a floating value.
void Operands_IntToFloat(Operand& operand, bool single, Reg target = kAnyReg);
void Operands_UnsignedToFloat(Operand& operand, bool single, Reg target = kAnyReg);
// Truncates an OpFpr to a signed word.
void Operands_FloatToInt(Operand& operand, Reg target = kAnyReg);
// Truncates an OpFpr to an unsigned word, by a call.
void Operands_FloatToUnsigned(Operand& operand);

// The extended value of a bit-field, from its storage unit in an OpGpr, which is consumed.
Operand Operands_ExtractBitField(const Operand& container, const BitfieldType* field, Reg target);
// Puts the low bits of a register into a bit-field of the storage unit in an OpGpr.
void Operands_InsertBitField(Reg source, const Operand& container, const BitfieldType* field);
