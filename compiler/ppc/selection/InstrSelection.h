// Instruction selection: one walk over an expression tree that emits PCode as it goes.
//
// A handler computes its node and returns an operand whose registers are held; every other
// register that it took is free again. Two rules keep values safe across calls. Of two operands the
// one that contains a call is evaluated first, and a value that waits for a later call moves to a
// non-volatile register. So no volatile register is ever held while a call is made.
#pragma once

#include <optional>
#include <utility>

#include "compiler/ppc/codegen/RuntimeObjects.h"
#include "compiler/ppc/selection/Operands.h"

using InstrSelection_Handler = Operand(ExprNode* node, Hint hint);

// Evaluating a node

// Leaves the value in whatever form is cheapest.
Operand InstrSelection_Generate(ExprNode* node, Hint hint = {});
// Brings the value into the registers that its type calls for. A narrow one stays unextended.
Operand InstrSelection_GenValue(ExprNode* node, Hint hint = {});
// Brings an integer into one general register whose low `size` bytes are defined.
Operand InstrSelection_GenWord(ExprNode* node, int32_t size = kWordSize, Reg hint = kAnyReg);
// Evaluates a node for its effects, of which the read of a volatile object is one.
void InstrSelection_Discard(ExprNode* node);

// The operands of a binary node, left and right. Each is made in its place: a handler builds its
// operand field by field, and a copy straight after, as a pair's constructor makes, would wait for
// those narrow stores.
struct OperandPair {
  Operand first;
  Operand second;
};

// Evaluates two operands with `generate`, in the order that calls require. A long sum nests to the
// right, so when registers run out the costlier operand goes first.
template <typename Generator>
OperandPair InstrSelection_GenOperands(ExprNode* left, ExprNode* right, Generator&& generate) {
  const bool savesRegisters =
      right->cost > left->cost && !left->containsCall && Registers_AreScarce();
  // The elements of a braced list are evaluated in order.
  if (!right->containsCall && !savesRegisters) return {generate(left), generate(right)};
  Operand second = generate(right);
  if (left->containsCall) Operands_PreserveAcrossCall(second);
  return {generate(left), second};
}

// The variable in registers that an address names, or null. Selection asks at every address.
inline ObjectRecord* InstrSelection_RegisterVariable(const ExprNode* address) {
  if (address->kind != EOBJREF) return nullptr;
  ObjectRecord* object = address->object;
  if (object->dataKind != DataKind::Local && object->dataKind != DataKind::TocEntry) return nullptr;
  return Registers_GetVarInfo(object)->reg ? object : nullptr;
}

// `p++` or `p--` of a variable in a general register.
struct PostIncrement {
  Reg reg;
  int32_t step;
};
// The variable and its step, if the node is such an expression.
std::optional<PostIncrement> InstrSelection_MatchPostIncRegister(const ExprNode* node);

// The handlers, by expression kind
InstrSelection_Handler InstrSelection_GenPostIncDec, InstrSelection_GenPreIncDec,
    InstrSelection_GenIndirect, InstrSelection_GenAssign, InstrSelection_GenOpAssign;
InstrSelection_Handler InstrSelection_GenNegate, InstrSelection_GenBitNot, InstrSelection_GenMul,
    InstrSelection_GenDiv, InstrSelection_GenMod, InstrSelection_GenAdd, InstrSelection_GenSub,
    InstrSelection_GenShl, InstrSelection_GenShr, InstrSelection_GenAnd, InstrSelection_GenXor,
    InstrSelection_GenOr;
InstrSelection_Handler InstrSelection_GenCompareValue, InstrSelection_GenLogicalValue;
InstrSelection_Handler InstrSelection_GenTypeConversion;

// The same for nodes of a 64-bit type
InstrSelection_Handler InstrSelection_GenAdd64, InstrSelection_GenSub64, InstrSelection_GenAnd64,
    InstrSelection_GenOr64, InstrSelection_GenXor64, InstrSelection_GenMul64,
    InstrSelection_GenBitNot64, InstrSelection_GenNegate64, InstrSelection_GenIntConst64,
    InstrSelection_GenShift64, InstrSelection_GenDivMod64, InstrSelection_GenConversion64;

// Adds 1 or -1 to a pair.
Operand InstrSelection_Step64(const Operand& value, int32_t step, Hint hint);

// One instruction on values in registers of one class. The values are consumed.

// op d, x
Operand InstrSelection_EmitUnary(Opcode opcode, const Operand& x, Reg hint = kAnyReg);
// op d, x, y
Operand InstrSelection_EmitBinary(Opcode opcode, const Operand& x, const Operand& y,
                                  Reg hint = kAnyReg);
// op d, x, immediate
Operand InstrSelection_EmitImmediate(Opcode opcode, const Operand& x, int32_t immediate,
                                     Reg hint = kAnyReg);
// op d, a, c, b
Operand InstrSelection_EmitFused(Opcode opcode, const Operand& a, const Operand& c,
                                 const Operand& b, Reg hint);

// The ones from bit `begin` to bit `end`, where bit 0 is the most significant. It wraps around
// when `begin` is greater.
struct RotateMask {
  int begin;
  int end;
};
// rlwinm d, x, shift, begin, end
Operand InstrSelection_GenRotateAndMask(const Operand& x, int shift, RotateMask mask,
                                        Reg hint = kAnyReg);
// destination = source + constant, in one or two instructions.
void InstrSelection_GenAddImmediate(Reg destination, Reg source, int32_t constant);
// x op y for an arithmetic or bitwise kind, at an integer type of at most a word. x is in a
// register; y is too, or is an OpImmediate. For a division or a right shift both are extended.
Operand InstrSelection_GenIntOperation(ExprKind kind, const TypeRecord* type, const Operand& x,
                                       Operand y, Reg hint);
// Evaluates the right operand of such an operation, keeping a constant as an OpImmediate.
Operand InstrSelection_GenWordOrConstant(ExprNode* node, int32_t size);
// How many low bytes of its operands such an operation needs for a result of the type.
int32_t InstrSelection_OperandSize(ExprKind kind, const TypeRecord* type);

// One instruction on expressions

// op d, x
Operand InstrSelection_GenUnaryInt(Opcode opcode, ExprNode* x, Reg hint, int32_t size = kWordSize);
Operand InstrSelection_GenUnaryFloat(Opcode opcode, ExprNode* x, Reg hint);
// op d, left, right
Operand InstrSelection_GenBinaryInt(Opcode opcode, ExprNode* left, ExprNode* right, Reg hint,
                                    int32_t size = kWordSize);
Operand InstrSelection_GenBinaryFloat(Opcode opcode, ExprNode* left, ExprNode* right, Reg hint);
// op d, a, c, b; with `negatesFactor`, op d, -a, c, b
Operand InstrSelection_GenMultiplyAdd(Opcode opcode, ExprNode* a, ExprNode* c, ExprNode* b,
                                      Reg hint, bool negatesFactor = false);

// Constants

// k for 2^k with k from 1 to 30, else 0.
int InstrSelection_PowerOfTwo(uint32_t constant);
// The bounds of a constant whose ones form one run.
std::optional<RotateMask> InstrSelection_FindMask(uint32_t constant);
// The same, where the run may wrap around.
std::optional<RotateMask> InstrSelection_FindRotateMask(uint32_t constant);

// Conditions

// Goes to one of two labels by a comparison or a logical operator. The caller starts `following`,
// which is one of the two, right afterwards.
void InstrSelection_GenBranch(ExprNode* condition, PCodeLabel* whenTrue, PCodeLabel* whenFalse,
                              PCodeLabel* following);
// The OpCondition of a comparison whose operands are not 64-bit integers.
Operand InstrSelection_GenCompare(ExprNode* node);
// A comparison of 64-bit integers, as 0 or 1 in a register or as an OpCondition.
Operand InstrSelection_GenCompare64(ExprNode* node, bool valueWanted);
// Whether pair a is less than pair b: 1 or 0 in a new register. The pairs stay held.
Operand InstrSelection_EmitLess64(const Operand& a, const Operand& b, bool isUnsigned);
// A new register that is 0 exactly when two pairs are equal. The pairs stay held.
Operand InstrSelection_EmitDifference64(const Operand& a, const Operand& b);
// Compares a register, which is consumed, with zero.
Operand InstrSelection_EmitCompareWithZero(const Operand& x, ExprKind relation);
// Branches when an OpCondition, which is consumed, is as `sense` says.
void InstrSelection_EmitBranch(const Operand& condition, bool sense, PCodeLabel* label);
// The relation with its operands exchanged.
ExprKind InstrSelection_SwapRelation(ExprKind relation);

// Calls

// Calls a function that is not expanded in line.
Operand InstrSelection_GenCall(ExprNode* node);
// Calls a run-time routine with values in registers, which are consumed.
Operand InstrSelection_CallRuntime(RuntimeRoutine routine, std::initializer_list<Operand> arguments,
                                   const TypeRecord* resultType);
// Whether the function may have another TOC, so that a call of it needs the nop.
bool InstrSelection_NeedsTOCRestore(const ObjectRecord* callee);
