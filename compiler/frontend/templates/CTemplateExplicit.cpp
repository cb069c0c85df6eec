// Explicit instantiation and explicit specialisation.

#include "common/support/NameTable.h"
#include "compiler/frontend/classes/CDeclClass.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/templates/Instantiation.h"

namespace {

// name "<" arguments ">". Null after an error.
ClassType* ParseInstanceName() {
  if (gToken.code != Token::Identifier) {
    CError_Error(ErrorCode::IdentifierExpected);
    return nullptr;
  }
  const TemplateInfo* info = CTemplate_LookupClassTemplate(gToken.name);
  if (!info) {
    CError_Error(ErrorCode::UndefinedIdentifier, gToken.name);
    return nullptr;
  }
  CPrep_NextToken();
  return CTemplate_GetClassInstance(info->patternClass)->TryAs<ClassType>();
}

// class-instantiation: class-key [declspec] name "<" arguments ">" ";"
void InstantiateClassExplicitly(bool markOnly) {
  const uint32_t linkage = CPrep_NextToken() == Token::Declspec ? CDecl_ParseClassDeclspec() : 0;
  ClassType* cls = ParseInstanceName();
  if (!cls) return;
  // Comes before the class is completed, because the linkage is set only while the body has not
  // been given.
  if (!cls->bodyGiven) CDecl_SetClassLinkage(cls, linkage & kQualDll);
  CTemplate_CompleteClassType(cls);
  if (CPrep_NextToken() != ';') return CError_Error(ErrorCode::IllegalExplicitInstantiation);
  // A template that was declared but has no body yet ends here, since its members can't be made.
  if (!cls->IsComplete()) return CError_Error(ErrorCode::IncompleteType, cls);

  // An imported class gets neither the members nor the mark.
  if (linkage & (kClassLinkImport | kQualDllImport)) return;
  if (markOnly)
    cls->templateInstance->dontInstantiate = true;
  else
    CTemplate_InstantiateMembers(cls->templateInstance, true);
}

// Reads a name or an operator name and the token after it. Null after an error.
NameEntry* ParseFunctionName() {
  if (gToken.code == Token::Operator) return CParser_ParseOperatorName(nullptr);
  if (gToken.code != Token::Identifier) {
    CError_Error(ErrorCode::IdentifierExpected);
    return nullptr;
  }
  NameEntry* name = gToken.name;
  CPrep_NextToken();
  return name;
}

void InstantiateMatchingFunction(NameEntry* name, FunctionType* type,
                                 const TemplateArgument* arguments, bool markOnly) {
  NameLookupResult found;
  const ObjectList* cell = CScope_LookupName(&found, name);
  if (!cell) return CError_Error(ErrorCode::UndefinedIdentifier, name);
  for (; cell; cell = cell->next) {
    ObjectRecord* function = CTemplate_AsFunctionTemplate(cell->object);
    // Null stands for a function that isn't a template as well as for a template that doesn't fit.
    // The first one that fits is used, and later ones are not tried.
    FunctionTemplateInstance* instance =
        function ? CTemplate_BuildExplicitArguments(function, type, arguments) : nullptr;
    if (!instance) continue;
    if (markOnly)
      instance->dontInstantiate = true;
    else if (!instance->specialisationSeen)
      CTemplate_InstantiateFunction(function->templateInfo, instance, true);
    return;
  }
  CError_Error(ErrorCode::IllegalExplicitInstantiation);
}

// function-instantiation: specifiers {"*" | "&"} name "<" arguments ">" "(" parameters ")" ";"
void InstantiateFunctionExplicitly(bool markOnly) {
  DeclInfo decl{};
  CParser_ParseDeclSpecifiers(&decl, false);
  // The declarator is read in pieces because explicit arguments stand between the name and the
  // parameters: in `template int* f<int>(char);` the `*`, the name, `<int>` and the parameter list
  // each have their own step.
  if (gToken.code == '*' || gToken.code == '&') CDecl_ParsePointerDeclarator(&decl, nullptr, false);
  NameEntry* name = ParseFunctionName();
  TemplateArgument* arguments = nullptr;
  if (!name || !CTemplate_ParseExplicitArguments(&arguments)) return;
  if (CPrep_NextToken() != '(') return CError_Error(ErrorCode::LeftBraceExpected);
  // Makes a function type out of the return type read so far; the cast below relies on it.
  CDecl_ParseFunctionSuffix(&decl);
  if (gToken.code != ';') return CError_Error(ErrorCode::SemicolonExpected);
  InstantiateMatchingFunction(name, decl.type->As<FunctionType>(), arguments, markOnly);
}

}  // namespace

// explicit-instantiation: ["__dont_instantiate"] (class-instantiation | function-instantiation)
void CTemplate_ParseExplicitInstantiation() {
  // The word arrives as an ordinary identifier, so it is recognised by its text.
  const bool markOnly =
      gToken.code == Token::Identifier && gToken.name->Text() == "__dont_instantiate";
  if (markOnly) CPrep_NextToken();
  if (ClassKey classKey; CTemplate_ReadClassKey(&classKey))
    InstantiateClassExplicitly(markOnly);
  else
    InstantiateFunctionExplicitly(markOnly);
}

// specialisation: specifiers (";" | declarator-list)
void CTemplate_ExplicitSpecialization() {
  DeclInfo decl{};
  // The mark has to be used up: CTemplate_FindFunctionSpecialization clears it on finding the
  // instance that is meant. If it is still set after the declarators, nothing was specialised and
  // the error at the end follows.
  decl.isSpecialization = true;
  CParser_ParseDeclSpecifiers(&decl, true);
  // No declarator means a class, as in `template<> struct A<int> { ... };`, and its type has to be
  // an instance of a class template.
  if (gToken.code == ';') {
    auto* cls = decl.type->TryAs<ClassType>();
    if (!cls || !(cls->flags & kClassInstance))
      return CError_Error(ErrorCode::IllegalExplicitSpecialization);
    cls->specialised = true;
    return;
  }
  CDecl_ParseDeclaratorList(&decl);
  if (decl.isSpecialization || (gToken.code != ';' && gToken.code != '}'))
    CError_Error(ErrorCode::IllegalExplicitSpecialization);
}

ObjectRecord* CTemplate_FindFunctionSpecialization(DeclInfo* decl, ObjectList* overloads) {
  // In the older dialect, and for a friend, any declaration that fits a template means its
  // instance.
  const bool needsPrefix =
      (!gOptions.ARM_conform || gOptions.cpp_extensions) && !decl->friendDeclarator;
  // Where the prefix is needed, a plain `void f(int)` beside `template<class T> void f(T)` gives
  // null and isn't tied to the instance for int.
  if (needsPrefix && !decl->isSpecialization) return nullptr;

  FunctionType* type = decl->type->As<FunctionType>();
  for (; overloads; overloads = overloads->next) {
    ObjectRecord* function = CTemplate_AsFunctionTemplate(overloads->object);
    // The fit is tested first, since CTemplate_InstanceForFunctionType asserts it.
    if (!function || !CTemplate_DeduceFromFunctionType(function, type)) continue;
    FunctionTemplateInstance* instance =
        CTemplate_InstanceForFunctionType(function, type, nullptr, true);
    if (decl->isSpecialization) {
      // It is too late to specialise an instance that was already made from the template. Once
      // specialisationSeen is set the test passes, so a specialisation can be declared first and
      // defined later.
      if (instance->instantiated && !instance->specialisationSeen)
        CError_Error(ErrorCode::IllegalExplicitSpecialization);
      instance->specialisationSeen = true;
      decl->isSpecialization = false;
    }
    // Without the prefix the instance is returned with specialisationSeen as it was.
    return instance->function;
  }
  return nullptr;
}
