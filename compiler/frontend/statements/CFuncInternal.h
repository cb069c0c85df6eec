// What the files of the statement parser share.
#pragma once

#include "compiler/frontend/diagnostics/ErrorCode.h"
#include "compiler/frontend/preprocessor/Tokens.h"
#include "compiler/frontend/statements/CFunc.h"

// Where a local declaration stands.
enum class DeclarationPlace : uint8_t { Block, AsmFunction, ForInit, Condition };

// Moves the position of new statements up to the current token.
void CFunc_UpdateSourcePosition();
// Reads past the token; if it is another, reports that and moves on where that is safe.
bool CFunc_SkipToken(TokenCode token, ErrorCode otherwise);
// Parses from a `{` to its `}`, which stays current, in the scope that is open.
void CFunc_ParseBlockContents(const StatementContext& context);
// Parses one declaration up to its `;` or `)`. Returns the last object that got an initial value.
ObjectRecord* CFunc_ParseLocalDeclaration(DeclarationPlace place);
// A local of the current scope for a declaration of the source; not yet bound or listed.
ObjectRecord* CFunc_NewDeclaredLocal(const DeclInfo& declaration);
// Jumps to `target` when the condition's truth is `branchIfTrue`. A null condition is true.
void CFunc_EmitConditionalJump(bool branchIfTrue, ExprNode* condition, CodeLabel* target,
                               bool loopTest = false);
// Makes the argument objects of a definition; reads the declarations of an old-style one.
void CFunc_SetupArguments(ObjectRecord* function, const DeclInfo& declaration);
// Parses a constructor's initializer list, if it has one.
CtorInitializer* CFunc_ParseCtorInitializers(ClassType* cls);
// Reports the const and reference members that the list leaves out.
void CFunc_CheckMemberInitialization(ClassType* cls, const CtorInitializer* initializers);
// Parses the type of a handler or of an exception specification.
DeclInfo CException_ParseTypeId();
