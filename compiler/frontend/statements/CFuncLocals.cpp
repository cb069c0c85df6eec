// Declarations inside a function: automatic, static and extern variables.
#include <string>

#include "common/support/NameTable.h"
#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/som/CSOM.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/statements/CFuncInternal.h"
#include "compiler/frontend/target/CMangler.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

// Whatever the options say, an asm function gets the registers that it asks for.
constexpr int32_t kAsmRegisterUseWeight = 100;

// Finds the data or function object that a scope binds to the name. False, after a report, when it
// binds something else that is not a tag.
bool FindPrevious(NameSpace* scope, const NameEntry* name, ObjectRecord*& previous) {
  const ObjectList* bound = CScope_FindObjectList(scope, name);
  previous = bound ? bound->object->TryAs<ObjectRecord>() : nullptr;
  if (!bound || previous || bound->object->Is<TagObject>()) return true;
  CError_Error(bound->object->Is<NameSpaceObject>() ? ErrorCode::IllegalUseOfNamespaceName
                                                    : ErrorCode::IllegalNameOverloading);
  return false;
}

void DeclareExtern(DeclInfo& declaration) {
  NameSpace* scope = CScope_FindGlobalScope(gScope.nameSpace);
  ObjectRecord* object;
  if (!FindPrevious(scope, declaration.name, object)) return;
  if (!object) {
    ScopeGuard outside(scope);
    object = CParser_NewDataObject(&declaration);
    CScope_AddObject(scope, object->name, object);
  } else if (!CParser_IsSameType(object->type, declaration.type) ||
             ((object->qualifiers ^ declaration.qualifiers) &
              CDecl_AllowedQualifiers(DeclKind::Variable))) {
    CError_Error(ErrorCode::RedeclaredWithOtherType, object->name, object->type, object->qualifiers,
                 declaration.type, declaration.qualifiers);
  } else if (object->type->size == 0) {
    object->type = declaration.type;
  }
  CParser_NewAliasObject(object, 0);
}

// A function that each unit may define is one function of the program, and so are its statics.
// Their names come from the function's and from their order in it, which are the same in every
// unit.
void ShareWithOtherUnits(ObjectRecord* object, ObjectRecord* function) {
  if (!CParser_IsSharedFunction(function)) return;
  object->qualifiers |= kQualMultiplyDefinable;
  std::string name(CMangler_GetLinkName(function)->Text());
  name += '$' + std::to_string(++gBody.staticCount) + '$';
  name += object->name->Text();
  object->linkName = NameTable_Intern(name);
}

ObjectRecord* DeclareStatic(DeclInfo& declaration) {
  CDecl_CheckQualifiers(declaration.qualifiers, DeclKind::Variable);
  ObjectRecord* object = CParser_NewDataObject(&declaration);
  ObjectRecord* alias = CParser_NewAliasObject(object, 0);
  object->nameSpace = gGlobalNameSpace;
  // A function's static lies in the image that holds the function: the pragmas that import and
  // export the names around it pass it by.
  object->useFlags &= ~kUseLibExport;
  object->qualifiers &= ~kQualDll;
  ShareWithOtherUnits(object, gScope.function);
  object->name = CParser_GetUniqueNameWithPrefix(object->name->Text());
  if (gOptions.cplusplus)
    CInit_InitializeLocalStaticObject(object);
  else
    CInit_InitializeDataObject(object);
  // The name of a constant stands for its value.
  alias->qualifiers = object->qualifiers;
  alias->intValue = object->intValue;
  alias->floatValue = object->floatValue;
  return alias;
}

ObjectRecord* DeclareAutomatic(DeclInfo& declaration, const TokenRecord& token, bool asmFunction) {
  CDecl_CheckQualifiers(declaration.qualifiers, DeclKind::Automatic);
  ObjectRecord* object = CFunc_NewDeclaredLocal(declaration);
  object->varInfo->token = token;
  if (asmFunction && object->storage == StorageClass::Register)
    object->varInfo->useWeight = kAsmRegisterUseWeight;
  CScope_AddObject(gScope.nameSpace, object->name, object);
  if (IsSOMClass(object->type) && !asmFunction)
    CSOM_DeclareLocalObject(object);
  else if (!asmFunction)
    CInit_InitializeLocalObject(object);
  // A constant has become a static object.
  if (object->dataKind == DataKind::Local) CFunc_AddLocal(object);
  CDecl_CheckCompleteType(object->type);
  return object;
}

// Returns what the name now stands for, unless the declaration is `extern` or illegal.
ObjectRecord* CFunc_DeclareLocalVariable(DeclInfo& declaration, const TokenRecord& token,
                                         DeclarationPlace place) {
  if (declaration.qualifyingScope) CError_Error(ErrorCode::DeclarationSyntaxError);
  CTemplate_CompleteClassType(declaration.type);
  ObjectRecord* previous;
  if (!FindPrevious(gScope.nameSpace, declaration.name, previous)) return nullptr;
  if (previous) CError_Error(ErrorCode::ObjectRedefined, previous);

  if (declaration.storage == StorageClass::Extern) {
    DeclareExtern(declaration);
    return nullptr;
  }
  const bool isStatic = declaration.storage == StorageClass::Static;
  const bool asmFunction = place == DeclarationPlace::AsmFunction;
  if ((isStatic && asmFunction) || declaration.storage == StorageClass::Mutable) {
    CError_Error(ErrorCode::IllegalStorageClass);
    return nullptr;
  }
  if (isStatic && place != DeclarationPlace::Block) CError_Error(ErrorCode::IllegalInitialization);
  if (!CDecl_CheckParameterType(declaration.type)) return nullptr;
  return isStatic ? DeclareStatic(declaration) : DeclareAutomatic(declaration, token, asmFunction);
}

}  // namespace

ObjectRecord* CFunc_NewDeclaredLocal(const DeclInfo& declaration) {
  ObjectRecord* object = CParser_NewLocalObject(&declaration);
  object->name = declaration.name;
  object->type = declaration.type;
  object->qualifiers = declaration.qualifiers;
  object->storage = declaration.storage;
  CFunc_SetupLocalObject(object);
  return object;
}

// specifiers [ declarator [ initializer ] { , declarator [ initializer ] } ]
ObjectRecord* CFunc_ParseLocalDeclaration(DeclarationPlace place) {
  DeclInfo specifiers{};
  specifiers.cLinkage = gBody.cLinkage;
  CParser_ParseDeclSpecifiers(&specifiers, false);
  if (gToken.code == ';') {
    CParser_DeclareAnonymousAggregate(&specifiers, true);
    return nullptr;
  }

  for (ObjectRecord* initialized = nullptr;; CPrep_NextToken()) {
    DeclInfo declaration = specifiers;
    const TokenRecord token = *CPrep_CurrentToken();
    CDecl_ParseDeclarator(&declaration);
    if (!declaration.name) {
      CError_Error(ErrorCode::DeclaratorExpected);
    } else if (declaration.storage == StorageClass::Typedef) {
      CDecl_DeclareTypedef(&declaration);
    } else if (IsFunction(declaration.type)) {
      if (!CDecl_DeclareOrDefineFunction(&declaration, nullptr, false)) return initialized;
    } else {
      const Statement* before = gBody.tail;
      const bool hasInitializer = gToken.code == '=' || gToken.code == '(';
      ObjectRecord* object = CFunc_DeclareLocalVariable(declaration, token, place);
      if (hasInitializer || gBody.tail != before) initialized = object;
    }
    if (gToken.code != ',') return initialized;
  }
}
