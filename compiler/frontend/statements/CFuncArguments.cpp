// The argument objects of the function being defined.
#include "common/support/MemPool.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/statements/CFuncInternal.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/target/VarInfo.h"

namespace {

// Appends to the function's arguments, behind the hidden result pointer if it has one.
class ArgumentListBuilder {
 public:
  // The pointer goes in from the constructor, so it comes before the declared arguments in both
  // styles of definition.
  explicit ArgumentListBuilder(const FunctionType* type) {
    if (CMachine_IsStructReturn(type))
      Append(CFunc_NewVariable(gNames.tempPtr, CDecl_NewPointerType(type->returnType)));
  }

  void Append(ObjectRecord* argument) {
    *end_ = functionPool.Copy(VariableList{nullptr, argument});
    end_ = &(*end_)->next;
  }

 private:
  // Points at the link that the next cell fills: at first the head of the list, later the `next`
  // of the last cell. An empty list needs no special case, but as each builder starts at the head,
  // a function must get just one.
  VariableList** end_ = &gBody.arguments;
};

// An unnamed argument keeps its place in the argument list but can't be looked up. With `f(int a,
// int a)` the first `a` keeps the name.
void Bind(ObjectRecord* argument) {
  if (argument->name == gNames.noName) return;
  // A repeated name has been reported with the parameter list.
  if (!CScope_FindNameEntry(gScope.nameSpace, argument->name))
    CScope_AddObject(gScope.nameSpace, argument->name, argument);
}

// Gives the name of an identifier list its declaration.
void DeclareOldStyleArgument(DeclInfo& declaration, FunctionArgument* arguments) {
  CFunc_AdjustParameterType(&declaration);
  CDecl_CheckCompleteType(declaration.type);
  FunctionArgument* argument = CFunc_FindArgument(arguments, declaration.name);
  if (!argument) return CError_Error(ErrorCode::IllegalFunctionDefinition);
  // A type that is already set comes from an earlier declaration of the same name. That is
  // reported, and the later declaration then replaces it.
  if (argument->type)
    CError_Error(ErrorCode::ObjectRedefined, CFunc_NewVariable(argument->name, argument->type));
  argument->type = declaration.type;
  argument->qualifiers = declaration.qualifiers;
  argument->storage = declaration.storage;
}

// specifiers declarator { , declarator } ;
void ParseOldStyleDeclaration(FunctionArgument* arguments) {
  DeclInfo specifiers{};
  CParser_ParseDeclSpecifiers(&specifiers, false);
  if (specifiers.storage != StorageClass::None && specifiers.storage != StorageClass::Register)
    CError_Error(ErrorCode::IllegalFunctionDefinition);
  for (;; CPrep_NextToken()) {
    // Each declarator starts from a fresh copy of the specifiers, so in `int *p, n;` the pointer
    // of `p` doesn't carry over to `n`.
    DeclInfo declaration = specifiers;
    CDecl_ParseDeclarator(&declaration);
    if (!declaration.name) {
      CError_Error(ErrorCode::IdentifierExpected);
      break;
    }
    DeclareOldStyleArgument(declaration, arguments);
    if (gToken.code != ',') break;
  }
  CFunc_SkipToken(';', ErrorCode::SemicolonExpected);
}

// A `float` arrives as a `double`; the body works on a narrowed copy. Returns the argument.
ObjectRecord* CFunc_MakeArgumentCopy(ObjectRecord* declared) {
  ObjectRecord* passed = CFunc_NewVariable(CParser_GetUniqueName(), &TypeDouble);
  CFunc_AddLocal(declared);
  CFunc_AppendExpression(CFunc_MakeInitialization(
      declared, CExpr_ConvertArithmetic(CExpr_MakeObjectValue(passed), declared->type)));
  // Cleared once the initialization is built, so that the compiler's own copy doesn't count as a
  // use and an argument that the body ignores can still be warned about.
  declared->useFlags &= ~kUseReferenced;
  return passed;
}

void DeclareOldStyleArguments(const FunctionType* type, FunctionArgument* arguments) {
  while (gToken.code != '{' && gToken.code != Token::EndOfInput)
    ParseOldStyleDeclaration(arguments);
  // The types are known only when all declarations have been read. The order is that of the
  // identifier list: in `f(a, b) int b; float a; {` the argument `a` still comes first.
  ArgumentListBuilder list(type);
  for (const FunctionArgument* argument = arguments; argument; argument = argument->next) {
    // A name that no declaration mentions is an `int`.
    ObjectRecord* object =
        CFunc_NewVariable(argument->name, argument->type ? argument->type : &TypeInt,
                          argument->qualifiers, argument->storage);
    // The name belongs to the object that the body uses. For a `float` this is the narrowed copy,
    // while the list gets the `double` that was passed.
    Bind(object);
    const bool isWidened = IsFloating(object->type) && object->type->size < TypeDouble.size;
    list.Append(isWidened ? CFunc_MakeArgumentCopy(object) : object);
  }
}

}  // namespace

void CFunc_DeclareArguments(ObjectRecord* function) {
  ArgumentListBuilder list(function->Function());
  for (const FunctionArgument* argument = function->Function()->args; IsDeclaredArgument(argument);
       argument = argument->next) {
    TypeRecord* type = argument->type;
    CDecl_CheckCompleteType(type);
    // An argument of a non-simple class is declared as a reference, so what is passed is an
    // address, while the body goes on using the name like an object.
    if (IsClass(type) && CClass_IsNonSimpleClass(type->As<ClassType>()))
      type = CDecl_NewReferenceType(type);
    NameEntry* name = argument->name ? argument->name : gNames.noName;
    if (name == gNames.noName && gOptions.ANSI_strict && !gOptions.cplusplus)
      CError_Error(ErrorCode::IllegalFunctionDefinition);
    ObjectRecord* object = CFunc_NewVariable(name, type, argument->qualifiers, argument->storage);
    list.Append(object);
    Bind(object);
  }
}

void CFunc_SetupArguments(ObjectRecord* function, const DeclInfo& declaration) {
  if (declaration.isOldStyle)
    DeclareOldStyleArguments(function->Function(), declaration.oldStyleArgs);
  else
    CFunc_DeclareArguments(function);
}
