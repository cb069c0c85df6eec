// Small steps over the token stream that the declaration parsers share.
#pragma once

#include "compiler/frontend/declarations/DeclInfo.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/target/TargetTraits.h"

// Steps over the current token if it is this one.
inline bool CParser_Accept(TokenCode token) {
  if (gToken.code != token) return false;
  CPrep_NextToken();
  return true;
}

// Whether the current token is this one; reports if not. It stays current.
inline bool CParser_Require(TokenCode token, ErrorCode error) {
  if (gToken.code != token) CError_Error(error);
  return gToken.code == token;
}

// Steps over a closing token, or reports its absence and skips what stands in its place.
inline void CParser_Close(TokenCode token, ErrorCode error) {
  if (!CParser_Accept(token)) CError_ErrorSkip(error);
}

// The qualifier of `const` or `volatile`; 0 for any other token.
inline Qualifiers CParser_CVQualifierOf(TokenCode token) {
  return token == Token::Const ? kQualConst : token == Token::Volatile ? kQualVolatile : 0;
}

// The qualifier of a calling-convention keyword that the target knows; 0 for any other token.
inline Qualifiers CParser_ConventionOf(TokenCode token) {
  if (!kTarget.hasCallingConventions) return 0;
  switch (token) {
    case Token::Stdcall: return kQualStdcall;
    case Token::Cdecl: return kQualCdecl;
    case Token::Fastcall: return kQualFastcall;
    default: return 0;
  }
}

// Whether the declaration goes into the browse data.
inline bool CDecl_IsBrowsed(const DeclInfo* decl) { return decl->browseFile; }

// The scope that the declaration's name belongs to.
NameSpace* CDecl_TargetScope(const DeclInfo* decl);

// Reports a redeclaration with another type than the earlier one.
void CDecl_ReportTypeConflict(const ObjectRecord* earlier, const DeclInfo* decl);

// Reports what only a function's declaration may have: no specifiers, argument names, an operator.
void CDecl_CheckNonFunction(const DeclInfo* decl);

// After template<>, a member of a template instance is a thing that can be specialised.
void CDecl_NoteMemberSpecialization(DeclInfo* decl);

// Creates the run-time routines of a unit.
void CParser_DeclareRuntimeObjects();

// Empties the queues of deferred work.
void CParser_ResetDeferredWork();
