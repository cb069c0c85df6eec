// Parameter lists: prototypes, the identifier lists of old-style C, and default arguments.

#include "common/support/ScopeGuards.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/declarations/Syntax.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

// The parameters that the default argument being parsed may not name.
FunctionArgument* parametersSoFar;

// Called back through gExprParser.objectRefCheck while a default argument is parsed. The parameter
// is matched by name alone, and both pointers may be null. In f(int a, int b = a) the name a is
// found in parametersSoFar and refused; an object with local data is refused as well.
bool CFunc_CheckDefaultArgumentObject(NameEntry* name, ObjectRecord* object) {
  const bool isParameter = name && CFunc_FindArgument(parametersSoFar, name);
  if (!isParameter && !(object && object->dataKind == DataKind::Local)) return true;
  CError_Error(ErrorCode::IllegalDefaultArguments);
  return false;
}

void IllegalDefinition() { CError_Error(ErrorCode::IllegalFunctionDefinition); }

// Appends a parameter of that name, which should be new to the list.
FunctionArgument* AddParameter(FunctionArgument** list, NameEntry* name) {
  // A repeated name is reported but still appended, so the list keeps as many arguments as were
  // written. Unnamed parameters skip the test and can't clash with each other.
  if (name && CFunc_FindArgument(*list, name)) CError_Error(ErrorCode::IdentifierRedeclared, name);
  FunctionArgument* argument = CParser_NewFunctionArgument();
  argument->name = name ? name : gNames.noName;
  CFunc_AppendArgument(list, argument);
  return argument;
}

bool SuitsParameter(StorageClass storage) {
  return storage == StorageClass::None || storage == StorageClass::Register ||
         (storage == StorageClass::Auto && gOptions.cplusplus);
}

// parameter: specifiers declarator ('=' assignment-expression)?
// False for the lone `void` of a function without parameters.
bool ParseParameter(FunctionArgument** list) {
  DeclInfo decl{.isParameter = true};
  CParser_ParseDeclSpecifiers(&decl, false);
  // The storage class is reset after the error, so that the rest of the parameter is parsed as
  // usual.
  if (decl.noSpecifiers || !SuitsParameter(decl.storage)) {
    IllegalDefinition();
    decl.storage = StorageClass::None;
  }
  CDecl_ParseDeclarator(&decl);
  // This must come before the type is adjusted and the parameter appended. Only a void in first
  // place ends the list, which then stays empty; `const void` or `void x` there is an error but
  // ends it too. A later void goes on to CFunc_AdjustParameterType.
  if (!*list && IsVoid(decl.type)) {
    if (decl.qualifiers || decl.storage != StorageClass::None || decl.name) IllegalDefinition();
    return false;
  }
  // The adjusted type is the one that is stored and that the default argument is converted to: for
  // int a[3], both use int*.
  CFunc_AdjustParameterType(&decl);

  FunctionArgument* argument = AddParameter(list, decl.name);
  argument->type = decl.type;
  argument->qualifiers = decl.qualifiers;
  argument->storage = decl.storage;
  if (gOptions.cplusplus && CParser_Accept('=')) {
    // The list already holds this parameter, so its own name is refused inside its default
    // argument too.
    argument->defaultArg = CFunc_ParseDefaultArgument(decl.type, decl.qualifiers, *list);
  }
  return true;
}

// parameter-declarations: "..." | parameter (',' parameter)* (',' "...")?
// C++ lets the last comma be left out.
FunctionArgument* CFunc_ParseParameterDeclarations(DeclInfo* function) {
  FunctionArgument* list = nullptr;
  while (!CParser_Accept(Token::Ellipsis)) {
    if (!ParseParameter(&list)) return nullptr;
    const bool ellipsisFollows = gOptions.cplusplus && gToken.code == Token::Ellipsis;
    // For `int, ...` the comma is read here and the loop condition takes the ellipsis. For `int
    // ...` in C++ the comma is not asked for. Without either, the list ends and the token after it
    // stays current for the caller.
    if (!ellipsisFollows && !CParser_Accept(',')) return list;
  }
  // The callee can't pop arguments that it can't count.
  function->qualifiers &= ~kQualStdcall;
  // EllipsisArgument is one shared object and must stay last: appending behind it would write into
  // its next link.
  CFunc_AppendArgument(&list, &EllipsisArgument);
  return list;
}

// The enumerations that a C prototype declares are visible only in it and in the function's body.
FunctionArgument* ParseCPrototype(DeclInfo* function) {
  NameSpace* scope = CScope_NewNameSpace(nullptr, false);
  scope->enclosing = gScope.nameSpace;
  ScopedValue currentScope(gScope.nameSpace, scope);
  // While this is set, new structure tags go to the global name space (see ScopeForNewTags), not
  // to the scope made here.
  ScopedValue inPrototype(gParser.inPrototype, true);
  FunctionArgument* list = CFunc_ParseParameterDeclarations(function);
  if (!CScope_IsEmptyNameSpace(scope)) function->prototypeScope = scope;
  return list;
}

// identifier-list: identifier (',' identifier)*
void CFunc_ParseOldStyleParameterList(DeclInfo* function) {
  function->isOldStyle = true;
  do {
    if (CParser_Require(Token::Identifier, ErrorCode::DeclarationSyntaxError)) {
      AddParameter(&function->oldStyleArgs, gToken.name);
      function->hasOldStyleNames = true;
    }
    CPrep_NextToken();
  } while (CParser_Accept(','));
}

}  // namespace

// A null result means that there are no parameters. For an old-style list the result is the shared
// OldStyleArgumentList, which only marks the kind; the names themselves are in
// function->oldStyleArgs.
FunctionArgument* CFunc_ParseParameterList(DeclInfo* function) {
  // The old-style parser appends to this list, so it has to start out empty.
  function->oldStyleArgs = nullptr;
  if (gToken.code == Token::Ellipsis || CParser_IsDeclarationStart()) {
    return gOptions.cplusplus ? CFunc_ParseParameterDeclarations(function)
                              : ParseCPrototype(function);
  }
  if (gOptions.cplusplus) {
    CParser_Require(')', ErrorCode::IllegalFunctionDefinition);
    return nullptr;
  }
  CFunc_ParseOldStyleParameterList(function);
  return &OldStyleArgumentList;
}

ExprNode* CFunc_ParseDefaultArgument(TypeRecord* type, Qualifiers qualifiers,
                                     FunctionArgument* arguments) {
  // Both globals are put back on return, so a default argument met inside this expression can't
  // disturb the check of the outer one.
  ScopedValue parameters(parametersSoFar, arguments);
  ScopedValue check(gExprParser.objectRefCheck, CFunc_CheckDefaultArgumentObject);
  ExprNode* value = CExpr_ParseAssignmentValue();
  // Each instance of a function template converts to its own type.
  if (!CTemplate_IsDependentType(type)) value = CExpr_AssignmentConversion(value, type, qualifiers);
  // The tree is kept in the argument list after this expression has been parsed, hence the
  // permanent copy.
  return CInline_CopyExpression(value, CopyMode::Permanent);
}

// Functions and arrays decay to pointers, so void f(int g(), int a[3]) takes two pointers. A type
// that can't be passed is replaced by int, which gives the caller something usable to go on with.
void CFunc_AdjustParameterType(DeclInfo* decl) {
  if (IsFunction(decl->type)) {
    CDecl_MakePointerToDeclType(decl, 0);
  } else if (auto* array = decl->type->TryAs<ArrayType>()) {
    decl->type = CDecl_NewPointerType(array->element);
  } else if (IsSOMClass(decl->type)) {
    CError_Error(ErrorCode::SomClassArgument);
    decl->type = &TypeInt;
  } else if (!CDecl_CheckParameterType(decl->type)) {
    decl->type = &TypeInt;
  }
}

// Reads ahead to guess whether parameters follow. The tokens are consumed and the declarations
// thrown away, so a caller that wants to parse the same text again must return to its start
// itself.
bool CFunc_TryParameterList(bool firstOnly) {
  while (gToken.code != Token::Ellipsis) {
    DeclInfo decl{.isParameter = true};
    CParser_ParseDeclSpecifiers(&decl, false);
    if (decl.noSpecifiers) return false;
    CDecl_ParseDeclarator(&decl);
    // No initializer looks like "T x =", and the expression's own errors deserve their messages.
    if (gToken.code == '=' || gToken.code == Token::Ellipsis) return true;
    if (!CParser_Accept(',')) return false;
    if (firstOnly) return true;
  }
  return true;
}

// The walk stops at the first entry that is not a declared argument, and repeating that test tells
// a match from the end. An empty list gives null.
FunctionArgument* CFunc_FindArgument(FunctionArgument* list, const NameEntry* name) {
  while (IsDeclaredArgument(list) && list->name != name) list = list->next;
  return IsDeclaredArgument(list) ? list : nullptr;
}

ObjectRecord* CFunc_FindArgumentObject(const VariableList* list, const NameEntry* name) {
  while (list && list->object->name != name) list = list->next;
  return list ? list->object : nullptr;
}

// Walking the links rather than the entries lets an empty list need no case of its own. The
// argument's own next link is left as it is, so it should be null for a single argument.
void CFunc_AppendArgument(FunctionArgument** list, FunctionArgument* argument) {
  while (*list) list = &(*list)->next;
  *list = argument;
}
