// A function definition from start to end: its arguments and statements are parsed, the list is
// completed with what the language implies, and it is stored for inlining or compiled.
#include <utility>
#include <vector>

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "common/support/ScopeGuards.h"
#include "compiler/frontend/classes/CABI.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/model/InlineFunction.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/som/CSOM.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/frontend/statements/CFuncInternal.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/frontend/templates/CTemplate.h"

// Takes a function definition from its header to stored or generated code, with gBody describing
// the function in progress. CFunc_ParseFunctionBody checks the definition, enters its scope,
// declares the arguments, reads the statements into a list behind a local head and completes it.
// CFunc_GenerateFunction then stores the list for inlining or passes it to CFunc_EmitFunction;
// functions without source build a short list and join at one of these two. Static initializers
// wait in a list until one function is generated from them. As the state is global, a nested body
// belongs between CFunc_SaveBodyState and CFunc_RestoreBodyState.
struct SavedBodyState {
  BodyState body;
  ScopeState scope;
  ExprParserState expressions;
  CurrentToken token;
  SourcePosition declarationPosition;
  TokenRecord declarationToken;
  bool inPrototype;
  bool trapSet;
  bool inAssemblerBody;
};

namespace {

// The most statements of a function that is inlined without having asked for it.
constexpr int kMaxAutoInlineStatements = 15;

StaticInitializer* staticInitializers;

void EnterFunctionScope(ObjectRecord* function, ClassType* cls, bool explicitClass, bool isStatic,
                        bool keepCurrentScope) {
  NameSpace* current = gScope.nameSpace;
  if (explicitClass) {
    CScope_PushMemberScope(function, cls, isStatic);
  } else {
    CScope_PushFunctionScope(function);
    if (cls) gScope.nameSpace = cls->members;
  }
  // Undoes only the choice of name space; whatever else entering the scope has set in gScope
  // stays.
  if (keepCurrentScope) gScope.nameSpace = current;
  if (function->Function()->IsMember())
    CClass_KeyFunctionDefined(function, function->Function()->cls);
}

void CheckDefinition(ObjectRecord* function, const DeclInfo& declaration) {
  FunctionType* type = function->Function();
  if (type->flags & kFuncDefined) CError_Error(ErrorCode::ObjectRedefined, function);
  type->flags |= kFuncDefined;
  if ((declaration.qualifiers & kQualAsm) && declaration.isOldStyle)
    CError_Error(ErrorCode::IllegalTypeQualifiers);
  if (gContext.precompiling && !(function->qualifiers & kQualInline))
    CError_ErrorTerm(ErrorCode::IllegalUseOfPrecompiledHeader);
  if (!IsVoid(type->returnType)) CDecl_CheckCompleteType(type->returnType);
}

// The import pragma marks what a header declares; a function that the unit defines under it is the
// unit's own, so that calls not expanded inline reach it directly. A dllimport word on the
// definition, or a dllimport class, still leaves an inline body to the exporting image.
void KeepDefinitionLocal(ObjectRecord* function, const DeclInfo& declaration) {
  const FunctionType* type = function->Function();
  if (!gOptions.import || !(type->flags & kFuncDllImport)) return;
  if (declaration.qualifiers & kQualDllImport) return;
  if (type->cls && (type->cls->dll & kQualDllImport)) return;
  // The type is copied before its flag is cleared, because another holder of the same type must
  // not lose its import mark.
  function->type = CDecl_CopyFunctionType(type);
  function->Function()->flags &= ~kFuncDllImport;
  function->qualifiers &= ~kQualDllImport;
}

// Moves on to the body's `{`; false when there is none.
bool FindBody() {
  CPrep_ResetTokenBuffer();
  if (gToken.code == '{') return true;
  // The error is followed by a search for the `{`. If there is one, an ordinary body is still
  // parsed for its own diagnostics, but CFunc_ParseFunctionBody sees the raised error count and
  // generates nothing.
  CError_Error(ErrorCode::LeftBraceExpected);
  while (gToken.code != '{' && gToken.code != ';' && gToken.code != Token::EndOfInput)
    CPrep_NextToken();
  return gToken.code == '{';
}

// { { declaration } assembly }
void ParseAsmBody(ObjectRecord* function, DeclInfo& declaration) {
  CPrep_NextToken();
  CFunc_ParseLocalDeclarations(true);
  ScopedValue inAssembler(gErrors.inAssemblerBody, true);
  BackEnd_GenerateAsmFunction(declaration, function);
  gErrors.inAssemblerBody = false;
  if (gToken.code != '}') CError_Error(ErrorCode::RightBraceExpected);
}

// A result of type `volatile void` marks a function that doesn't return.
bool CallsNoReturn(const Statement* statement) {
  // Only a call that is the whole statement counts; the same call inside a larger expression is
  // taken to return.
  const ExprNode* e = statement->expr;
  return statement->kind == StatementKind::Expression && e && e->kind == EFUNCCALL &&
         IsVoid(e->type) && (e->flags & kExprVolatile);
}

// Whether control can run off the end of the list other than out of a call that never returns,
// such as a throw. The handlers of a try statement are entered by unwinding.
bool CanFallOffEnd(Statement* head) {
  // The walk begins at the first statement and at those entered from outside, and adds each jump
  // target it meets. Marking the visited statements ends loops and keeps shared code from being
  // walked twice. In `if (x) return 1; throw 2;` both paths stop before the list runs out, so the
  // result is false.
  std::vector<Statement*> waiting = {head->next};
  for (Statement* statement = head->next; statement; statement = statement->next) {
    if (statement->flags & kStatementExternalEntry) waiting.push_back(statement);
  }
  bool fallsOff = false;
  while (!waiting.empty() && !fallsOff) {
    Statement* statement = waiting.back();
    waiting.pop_back();
    for (; statement && !statement->mark; statement = statement->next) {
      statement->mark = true;
      // A label that is used but not defined has no statement; CFunc_CheckLabels only runs after
      // this walk.
      ForEachJumpTarget(statement, [&waiting](CodeLabel* label) {
        if (label->statement) waiting.push_back(label->statement);
      });
      if (!statement->FallsThrough() || CallsNoReturn(statement)) break;
      fallsOff |= !statement->next;
    }
  }
  for (Statement* statement = head->next; statement; statement = statement->next)
    statement->mark = false;
  return fallsOff;
}

void AppendImplicitReturn(Statement* head, const ObjectRecord* function) {
  const Statement* last = gBody.tail;
  if (last->kind == StatementKind::Return || last->kind == StatementKind::Goto) return;
  // Asked before the return is appended, since that statement would itself become the end of the
  // list. An unreached return is still added, but flagged.
  const bool isReached = CanFallOffEnd(head);
  Statement* statement = CFunc_AppendStatement(StatementKind::Return);
  statement->actions = nullptr;
  if (!isReached) statement->flags |= kStatementAfterNoReturn;
  // In C++ `int main() {}` ends with `return 0;`. The comparison is with TypeInt itself, so with
  // another result type the implied return has no value.
  if (gOptions.cplusplus && function->name->Text() == "main" &&
      function->Function()->returnType == &TypeInt)
    statement->expr = CExpr_NewIntConstNode(&TypeInt, 0);
}

// The order matters. What a constructor or destructor implies has to be in the list before the
// clean-ups are inserted, and CFunc_CheckUnusedVariables comes last because it ends by lowering
// the function's exception handling.
void CompleteBody(Statement* head, ObjectRecord* function) {
  if (CClass_IsConstructor(function))
    CABI_MakeConstructorPrologue(function, head, gScope.cls, gBody.ctorInitializers);
  if (CClass_IsDestructor(function)) CABI_MakeDestructorEpilogue(function, head, gScope.cls);
  CFunc_InsertExceptionCleanups(head);
  CFunc_CheckUnusedVariables(head);
}

bool IsUnused(const ObjectRecord* variable) {
  return !(variable->useFlags & kUseReferenced) && !CParser_IsInternalName(variable->name);
}

void WarnUnused(const ObjectRecord* variable, const TokenRecord& place) {
  CError_SetErrorPosition(&place);
  CError_Warning(ErrorCode::UnusedVariable, variable->name);
}

bool CFunc_IsSmallBody(const Statement* statement) {
  int count = 0;
  // Counting stops once the limit is passed, so a long body costs little. Labels and place holders
  // are free: a list with 15 expressions and 3 labels is small, one with 16 expressions isn't.
  for (; statement && count <= kMaxAutoInlineStatements; statement = statement->next)
    count += statement->kind != StatementKind::Nop && statement->kind != StatementKind::Label;
  return count <= kMaxAutoInlineStatements;
}

// The frame of a function that has no source: no symbolics, and nothing at all after an error.
template <typename Build>
void GenerateWithoutSource(ObjectRecord* function, Build build) {
  if (gErrors.errorsOccurred) return;
  ScopeGuard scope(gGlobalNameSpace);
  ScopedValue sym(gOptions.sym, false);
  Statement head;
  CFunc_SetupFunction(&head, function);
  build(&head);
}

}  // namespace

void CFunc_Init() {
  gBody = {};
  staticInitializers = nullptr;
}

void CFunc_ParseFunctionBody(ObjectRecord* function, DeclInfo& declaration, ClassType* cls,
                             bool explicitClass, bool isStatic, bool keepCurrentScope) {
  // Taken before the first check, so that an error in the header, the arguments or the body
  // counts, while errors of earlier functions don't keep this one from being completed.
  const uint32_t errorsBefore = gErrors.errorCount;
  CheckDefinition(function, declaration);
  CParser_UpdateObject(function, &declaration);
  KeepDefinitionLocal(function, declaration);
  ScopeGuard scope;
  EnterFunctionScope(function, cls, explicitClass, isStatic, keepCurrentScope);

  Statement head;
  NameSpace* locals = CFunc_SetupFunction(&head, function);
  gBody.cLinkage = declaration.cLinkage;
  CFunc_UpdateSourcePosition();
  head.sourceOffset = gBody.positions.startOffset = gBody.sourceOffset;
  CFunc_SetupArguments(function, declaration);
  if (declaration.prototypeScope) CScope_AppendNames(locals, declaration.prototypeScope);
  // Initializers are parsed after the arguments are bound, because they may use them, as in `C(int
  // n) : size(n) {}`. The member check also runs when there is no list, since a const or reference
  // member then has no initializer.
  if (CClass_IsConstructor(function)) {
    gBody.ctorInitializers = CFunc_ParseCtorInitializers(gScope.cls);
    CFunc_CheckMemberInitialization(gScope.cls, gBody.ctorInitializers);
  }
  if (!FindBody()) return;
  // An assembler body goes straight to the back end. It gets no implicit return and no clean-ups,
  // and doesn't pass through CFunc_GenerateFunction.
  if ((declaration.qualifiers | function->qualifiers) & kQualAsm)
    return ParseAsmBody(function, declaration);

  // Read from the function only now, because KeepDefinitionLocal may have given it another type.
  const FunctionType* type = function->Function();
  CFunc_ParseBlockContents({type->returnType, type->returnQualifiers});
  gBody.positions.endOffset = gBody.sourceOffset;
  AppendImplicitReturn(&head, function);
  CFunc_CheckLabels();
  // Compared after CFunc_CheckLabels, so that its errors count too. The steps below rely on a
  // correct list: the clean-up pass reads the statement of a jump's label without testing it for
  // null.
  if (gErrors.errorCount != errorsBefore) return;
  CompleteBody(&head, function);
  CFunc_GenerateFunction(&head, function, declaration.isOldStyle);
}

void CFunc_CheckUnusedVariables(Statement* head) {
  // More happens here than warnings: the SOM set-up comes first and the exception lowering last,
  // so a body needs this call even when both warnings are off.
  if (gScope.cls && gScope.cls->som) CSOM_InitSomSelf(gScope.cls, head);
  if (gOptions.warn_unusedvar) {
    for (const VariableList* local = gBody.locals; local; local = local->next)
      if (IsUnused(local->object)) WarnUnused(local->object, local->object->varInfo->token);
  }
  if (gOptions.warn_unusedarg) {
    for (const VariableList* cell = gBody.arguments; cell; cell = cell->next) {
      const ObjectRecord* argument = cell->object;
      if (IsUnused(argument) && argument->name != gNames.thisName && argument->name != gNames.self)
        WarnUnused(argument, gParser.declarationToken);
    }
  }
  CException_LowerFunction(head);
}

void CFunc_GenerateFunction(Statement* head, ObjectRecord* function, bool oldStyle) {
  const bool isInline = function->qualifiers & kQualInline;
  // The cheap tests come first, so CInline_Classify is asked only about short bodies. A function
  // that is declared inline skips them all and is stored whatever its size.
  const bool isAutoInline = !isInline && gOptions.auto_inline && !gOptions.dont_inline &&
                            CFunc_IsSmallBody(head) &&
                            CInline_Classify(function, head->next) != InlineKind::NotExpandable;
  // A header generates no code, so each unit that reads it generates the stored body.
  if (!isInline && !isAutoInline && !gContext.precompiling)
    return CFunc_EmitFunction(head, function, oldStyle);
  COptimizer_CheckFunction(function, head);
  if (isAutoInline) function->Function()->flags |= kFuncAutoInline;
  CInline_StoreFunction(head, function, !isInline, oldStyle);
}

void CFunc_EmitFunction(Statement* head, ObjectRecord* function, bool oldStyle) {
  // A header generates no code, but whatever would reach it must keep its names in the table.
  const ScopedValue emitted(gBody.isEmitted, !gContext.precompiling);
  CInline_ExpandFunction(head);
  if (gErrors.errorsOccurred) return;
  if (function) function->useFlags |= kUseEmitted;
  if (gOptions.sym) CPrep_SetObjectSourceFile(&gBody.positions.declaration);
  BackEnd_GenerateFunction(head, function, oldStyle, !function);
}

// ---- Functions that the compiler writes ----

StaticInitializer*& CFunc_StaticInitializers() { return staticInitializers; }

void CFunc_AddStaticInitializer(ExprNode* expression, ObjectRecord* object) {
  // Each unit that reads the header would initialize the one object again.
  if (gContext.precompiling && object->storage != StorageClass::Static &&
      !(object->qualifiers & (kQualMultiplyDefinable | kQualOverload)))
    return CError_Error(ErrorCode::IllegalUseOfPrecompiledHeader);
  staticInitializers = permanentPool.Copy(StaticInitializer{
      staticInitializers, CInline_CopyExpression(expression, CopyMode::Permanent), object});
}

void CFunc_InstantiateForStaticInitializers() {
  if (!CTemplate_List()) return;
  // A flush can add initializers in front of `newest`, so each round marks only the entries from
  // the new front up to `done`. With C, B, A marked and D added, the next round sees D alone. The
  // loop ends when a flush adds nothing.
  for (const StaticInitializer* done = nullptr; done != staticInitializers;) {
    const StaticInitializer* newest = staticInitializers;
    for (const StaticInitializer* entry = newest; entry != done; entry = entry->next)
      CInline_MarkExpressionObjects(CInline_CopyExpression(entry->expression));
    done = newest;
    CParser_FlushDeferred(true);
  }
}

void CFunc_GenerateStaticInitFunction() {
  if (!staticInitializers) return;
  GenerateWithoutSource(nullptr, [](Statement* head) {
    // The list is newest first and each expression is inserted at the head, so C, B, A in the list
    // run as A, B, C, the order in which they were added.
    for (const StaticInitializer* entry = staticInitializers; entry; entry = entry->next)
      CFunc_InsertExpression(CInline_CopyExpression(entry->expression), head);
    CFunc_CheckUnusedVariables(head);
    CFunc_EmitFunction(head, nullptr, false);
  });
}

void CFunc_GenerateEmptyFunction(ObjectRecord* function) {
  GenerateWithoutSource(function, [&](Statement* head) {
    CFunc_AppendStatement(StatementKind::Return);
    CFunc_GenerateFunction(head, function, false);
  });
}

void CFunc_GenerateExpressionFunction(ObjectRecord* function, ExprNode* expression) {
  GenerateWithoutSource(function, [&](Statement* head) {
    CFunc_AppendExpression(expression);
    CFunc_CheckUnusedVariables(head);
    CFunc_EmitFunction(head, function, false);
  });
}

// ---- One body inside another ----

SavedBodyState* CFunc_SaveBodyState() {
  // Held before the allocation below, because `saved` lives in the function pool along with the
  // interrupted body.
  MemPool_HoldFunctionPool();
  // What a nested body must find empty is moved out and reset. The scope and the current token are
  // only copied, and the global name space is pushed after that, so restoring gScope drops it
  // again.
  SavedBodyState* saved = functionPool.Copy(SavedBodyState{
      std::exchange(gBody, {}), gScope, std::exchange(gExprParser, {}), gToken,
      gParser.declarationPosition, gParser.declarationToken,
      std::exchange(gParser.inPrototype, false), std::exchange(gErrors.trapSet, false),
      std::exchange(gErrors.inAssemblerBody, false)});
  CScope_PushNameSpace(gGlobalNameSpace);
  return saved;
}

void CFunc_RestoreBodyState(SavedBodyState* saved) {
  gBody = saved->body;
  gScope = saved->scope;
  gExprParser = saved->expressions;
  gToken = saved->token;
  gParser.declarationPosition = saved->declarationPosition;
  gParser.declarationToken = saved->declarationToken;
  gParser.inPrototype = saved->inPrototype;
  gErrors.trapSet = saved->trapSet;
  gErrors.inAssemblerBody = saved->inAssemblerBody;
  // This comes last, since `saved` is itself in the pool and is read until here.
  MemPool_ReleaseFunctionPool();
}
