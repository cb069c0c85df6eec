// The predeclared functions that stand for PowerPC instructions and are expanded in line.
#pragma once

#include "compiler/ppc/selection/Operands.h"

struct NameEntry;

// The values of ObjectRecord::intrinsic.
// clang-format off
enum class Intrinsic : int32_t {
  Eieio, Sync, Isync, Abs, Labs, Fabs, Fnabs, Setflm, Alloca, Cntlzw,
  Lhbrx, Lwbrx, Sthbrx, Stwbrx, Dcbf, Dcbt, Dcbst, Dcbtst, Dcbz, Mulhw,
  Mulhwu, Fmadd, Fmsub, Fnmadd, Fnmsub, Fmadds, Fmsubs, Fnmadds, Fnmsubs, Mffs,
  Fres, Frsqrte, Fsel, Strcpy, Memcpy, Rlwimi, Rlwinm, Rlwnm, Fabsf, Fnabsf,
};
// clang-format on

// Declares the functions in the global scope.
void Intrinsics_Declare();
// Finds the functions again in the scope that a precompiled header brought; false if one is
// missing.
bool Intrinsics_Rebind(bool fromPrecompiledHeader);
// The function object of an intrinsic.
ObjectRecord* Intrinsics_Get(Intrinsic intrinsic);
// Whether the function is one of them.
bool Intrinsics_IsIntrinsic(const ObjectRecord* function);
// Whether a call names one of them directly.
bool Intrinsics_IsIntrinsicCall(const ExprNode* call);
// Generates such a call.
Operand Intrinsics_Expand(ExprNode* call, Reg hint);
