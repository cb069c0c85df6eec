// Both code generators start a variable's record alike.

#include "compiler/frontend/target/VarInfo.h"

#include "common/support/MemPool.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/target/BackEnd.h"

// The record lives in functionPool. The index is the count before it grows: with variableCount at
// 3, the variable gets 3.
VarInfo* BackEnd_NewVarInfo() {
  VarInfo* info = functionPool.New<VarInfo>();
  info->token = *CPrep_CurrentToken();
  info->index = gBody.variableCount++;
  return info;
}
