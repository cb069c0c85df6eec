// The target description: constant arithmetic at the target's widths, constants as data, and the
// layout of aggregates. What both targets do alike is in CMachine.cpp; the rest, below the line
// that says so, each target defines.
#pragma once

#include <cstdint>

#include "compiler/frontend/model/CInt64.h"
#include "compiler/frontend/preprocessor/Tokens.h"

struct BitfieldType;
struct ClassType;
struct FunctionType;
struct StructType;
struct TypeRecord;

// Folds `left op right` at the type's width and signedness; a zero divisor is reported.
CInt64 CMachine_EvalBinaryIntConst(const TypeRecord* type, CInt64 left, TokenCode op, CInt64 right);
// Folds '-', '~' or '!' at the type's width and signedness.
CInt64 CMachine_EvalUnaryIntConst(const TypeRecord* type, TokenCode op, CInt64 operand);
// Cuts a value to the type's width and extends it by the type's signedness.
CInt64 CMachine_NormalizeIntConst(const TypeRecord* type, CInt64 value);
// Converts a value of the integral type to a double.
double CMachine_IntToFloatConst(const TypeRecord* type, CInt64 value);

// Folds '+', '-', '*' or '/' and rounds to the type.
double CMachine_EvalBinaryFloatConst(const TypeRecord* type, double left, TokenCode op,
                                     double right);
// Folds '-' and rounds to the type.
double CMachine_EvalUnaryFloatConst(const TypeRecord* type, TokenCode op, double operand);
// Folds one of the six comparisons.
bool CMachine_CompareFloatConst(const TypeRecord* type, double left, TokenCode op, double right);
// Rounds to the precision of the floating type.
double CMachine_RoundFloatConst(const TypeRecord* type, double value);
// True for both zeros.
inline bool CMachine_IsFloatZero(double value) { return value == 0.0; }
// True for exactly 1.
inline bool CMachine_IsFloatOne(double value) { return value == 1.0; }
// True for 2, 4, ... 1024, the divisors that become a multiplication.
bool CMachine_IsSmallPowerOfTwo(double value);
// The factor that stands for a division by the value.
inline double CMachine_Reciprocal(double value) { return 1.0 / value; }

// Converts the floating literal that begins the terminated text and returns the position after
// it. An infinite value gives 0 and sets `overflow`.
const char* CMachine_ScanFloatLiteral(const char* text, double& value, bool& overflow);

// Writes an integer as the type's bytes, in the target's order.
void CMachine_WriteIntConst(const TypeRecord* type, CInt64 value, uint8_t* destination);
// Writes a floating value as the type's bytes, in the target's order.
void CMachine_WriteFloatConst(const TypeRecord* type, double value, uint8_t* destination);

// The alignment of a type under the alignment mode in force.
int CMachine_TypeAlignment(const TypeRecord* type);
// The alignment that a C structure or union gets from its members.
int CMachine_StructAlignment(const StructType* type);
// The alignment that a class gets from its bases and members.
int CMachine_ClassAlignment(const ClassType* type);
// The padding before a member of the type at the offset.
int32_t CMachine_AlignmentPadding(const TypeRecord* type, int32_t offset);

// The position in the aggregate that is being laid out. One aggregate can be defined in the
// middle of another, so a parser that lays out as it goes saves and restores it.
struct StructLayoutCursor {
  int32_t offset;      // where the next member would start
  int32_t unitOffset;  // the open bit-field unit
  int unitSize;
  int unitBits;  // the bits used in it; 0 when none is open
};
extern StructLayoutCursor gStructLayout;

// Starts to place members at the offset.
void CMachine_BeginStructLayout(int32_t offset);
// Places an ordinary member and returns its offset.
int32_t CMachine_AddStructMember(const TypeRecord* type);
// Places a bit-field, sets its bit position and returns the offset of its unit.
int32_t CMachine_AddBitfieldMember(BitfieldType* type);
// The size so far.
int32_t CMachine_GetStructLayoutSize();

// Skips "#pragma parameter", which no target supports.
void CMachine_PragmaParameter();

// Defined by each target

// Converts a double to the integral type.
CInt64 CMachine_FloatToIntConst(const TypeRecord* type, double value);
// The alignment of an integral type of the size in the modes mac68k4byte and power.
int CMachine_IntegerAlignment(int32_t size);
// What a member adds to its aggregate's alignment in the natural modes.
int CMachine_MemberAlignment(const TypeRecord* type, bool isFirst);
// Tells whether the function's result travels through a hidden address.
bool CMachine_IsStructReturn(const FunctionType* type);
