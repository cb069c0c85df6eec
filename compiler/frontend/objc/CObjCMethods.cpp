// Methods and their selectors. A method's body is an ordinary static function whose first two
// arguments are the receiver and the selector.

#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/objc/ObjCSupport.h"
#include "compiler/frontend/statements/CFunc.h"

namespace {

constexpr Qualifiers kTransferQualifiers = kQualCV | kQualByCopy | kQualByRef;
constexpr Qualifiers kResultQualifiers = kTransferQualifiers | kQualOneWay;
constexpr Qualifiers kParameterQualifiers = kTransferQualifiers | kQualIn;
constexpr Qualifiers kPointerParameterQualifiers = kParameterQualifiers | kQualOut | kQualInOut;

constexpr TokenCode kSelectorKeywords[] = {Token::Class,  Token::In,  Token::Break,
                                           Token::Delete, Token::New, Token::Self};

// ---- Syntax ----

// method-type: ('(' type-name ')')?
DeclInfo ParseMethodType() {
  if (!CParser_Accept('(')) return {.type = CObjC_GetIdType(true)};
  const DeclInfo decl = CDecl_ParseTypeId();
  if (decl.name) CError_Error(ErrorCode::DeclarationSyntaxError);
  CParser_Close(')', ErrorCode::RightParenExpected);
  return decl;
}

Qualifiers AllowedPart(Qualifiers qualifiers, Qualifiers allowed) {
  CError_QualifierError(qualifiers & ~allowed);
  return qualifiers & allowed;
}

// parameter: ':' method-type identifier
void ParseParameter(ObjCKeyword* keyword) {
  CPrep_NextToken();
  DeclInfo decl = ParseMethodType();
  CFunc_AdjustParameterType(&decl);
  keyword->parameterType = decl.type;
  keyword->parameterQualifiers = AllowedPart(
      decl.qualifiers, IsPointer(decl.type) ? kPointerParameterQualifiers : kParameterQualifiers);
  keyword->parameterName = gNames.noName;
  if (!CParser_Require(Token::Identifier, ErrorCode::IdentifierExpected)) return;
  keyword->parameterName = gToken.name;
  CPrep_NextToken();
}

bool AtKeyword() {
  CObjC_KeywordAsIdentifier();
  return gToken.code == Token::Identifier || gToken.code == ':';
}

// keywords: identifier | (identifier? parameter)+ (',' "...")?
bool ParseKeywords(ObjCMethod* method) {
  if (!AtKeyword()) return CParser_Require(Token::Identifier, ErrorCode::IdentifierExpected);
  for (ObjCKeyword** end = &method->keywords; AtKeyword(); end = &(*end)->next) {
    ObjCKeyword* keyword = *end = permanentPool.New<ObjCKeyword>();
    if (gToken.code == Token::Identifier) {
      keyword->name = gToken.name;
      if (CPrep_NextToken() != ':' && keyword == method->keywords) return true;
    }
    if (!CParser_Require(':', ErrorCode::ColonExpected)) return false;
    ParseParameter(keyword);
  }
  if (CParser_Accept(',')) {
    method->variadic = CParser_Accept(Token::Ellipsis);
    if (!method->variadic) CError_Error(ErrorCode::DeclarationSyntaxError);
  }
  return true;
}

std::string SelectorName(const ObjCKeyword* keyword) {
  std::string name;
  for (; keyword; keyword = keyword->next) {
    if (keyword->name) name += keyword->name->Text();
    if (keyword->parameterType) name += ':';
  }
  return name;
}

// method-declaration: ('+' | '-') method-type keywords
// Null when it has no proper selector.
ObjCMethod* CObjC_ParseMethodDeclaration() {
  auto* method = permanentPool.New<ObjCMethod>();
  method->isClassMethod = gToken.code == '+';
  CPrep_NextToken();
  const DeclInfo result = ParseMethodType();
  method->returnType = CDecl_CheckReturnType(result.type) ? result.type : &TypeVoid;
  method->returnQualifiers = AllowedPart(result.qualifiers, kResultQualifiers);
  if (!ParseKeywords(method)) return nullptr;
  method->selector = CObjC_GetSelector(SelectorName(method->keywords));
  return method;
}

// ---- Method lists ----

bool CObjC_IsSameObjCType(const TypeRecord* a, const TypeRecord* b) {
  return (!gOptions.objc_strict && CObjC_IsCompatibleObjectPointer(a, b)) ||
         CParser_IsSameType(a, b);
}

// Compares the signatures of two methods with one selector.
bool CObjC_IsSameMethod(const ObjCMethod* a, const ObjCMethod* b) {
  for (const ObjCKeyword *x = a->keywords, *y = b->keywords; x && x->parameterType;
       x = x->next, y = y->next) {
    if (x->parameterQualifiers != y->parameterQualifiers ||
        !CObjC_IsSameObjCType(x->parameterType, y->parameterType))
      return false;
  }
  return a->variadic == b->variadic && a->returnQualifiers == b->returnQualifiers &&
         CObjC_IsSameObjCType(a->returnType, b->returnType);
}

// The method of that kind and selector, or null. A definition names the parameters of its
// declaration, and must have its signature.
ObjCMethod* CObjC_FindMethod(ObjCMethod* list, const ObjCMethod* method, bool isDefinition,
                             bool quiet) {
  while (list &&
         (list->selector != method->selector || list->isClassMethod != method->isClassMethod))
    list = list->next;
  if (!list) {
    if (!quiet) CError_Error(ErrorCode::UndefinedMethod, method);
    return nullptr;
  }
  if (isDefinition) {
    for (ObjCKeyword *declared = list->keywords, *defined = method->keywords; declared && defined;
         declared = declared->next, defined = defined->next)
      declared->parameterName = defined->parameterName;
    if (!CObjC_IsSameMethod(list, method)) CError_Error(ErrorCode::MethodRedeclared, list);
  }
  return list;
}

ObjCMethod* AddMethod(ObjCMethod*& list, ObjCMethod* method, bool registers) {
  method->next = list;
  if (registers) CObjC_RegisterSelector(method);
  return list = method;
}

// ---- Functions ----

FunctionType* NewMethodType(const ObjCMethod* method, TypeRecord* selfType) {
  FunctionType* type = CDecl_NewFunctionType(method->returnType);
  type->returnQualifiers = method->returnQualifiers & kQualCV;
  type->flags = kFuncObjCMethod;

  FunctionArgument** end = &type->args;
  auto append = [&end](NameEntry* name, TypeRecord* argumentType, Qualifiers qualifiers) {
    *end = CParser_NewFunctionArgument();
    (*end)->name = name;
    (*end)->type = argumentType;
    (*end)->qualifiers = qualifiers & kQualCV;
    end = &(*end)->next;
  };
  append(gNames.self, selfType, 0);
  append(NameTable_Intern("_cmd"), CObjC_GetSELType(), 0);
  for (const ObjCKeyword* keyword = method->keywords; keyword; keyword = keyword->next) {
    if (keyword->parameterType)
      append(keyword->parameterName, keyword->parameterType, keyword->parameterQualifiers);
  }
  if (method->variadic) *end = &EllipsisArgument;
  return type;
}

// Named like ".-[Class(Category) set:to:]", with the parameters of the definition.
ObjectRecord* CObjC_GetMethodFunction(ClassType* cls, const ObjCCategory* category,
                                      const ObjCMethod* definition) {
  std::string name = definition->isClassMethod ? ".+[" : ".-[";
  name += cls->name->Text();
  if (category) name.append("(").append(category->name->Text()).append(")");
  name.append(" ").append(definition->selector->name->Text()).append("]");

  ObjectRecord* function = CParser_NewGlobalFunctionObject();
  function->name = function->linkName = NameTable_Intern(name);
  function->nameSpace = cls->members;
  function->storage = StorageClass::Static;
  function->type = NewMethodType(definition, CDecl_NewPointerType(cls));
  return function;
}

}  // namespace

void CObjC_KeywordAsIdentifier() {
  for (TokenCode keyword : kSelectorKeywords) {
    if (gToken.code != keyword) continue;
    gToken.name = NameTable_Intern(Token_Spelling(keyword));
    gToken.code = Token::Identifier;
  }
}

ObjCSelector* CObjC_GetSelector(std::string_view text) {
  NameEntry* name = NameTable_Intern(text);
  if (!gObjCUnit.selectors) gObjCUnit.selectors = permanentPool.New<ObjCSelectorTable>();
  ObjCSelector*& bucket =
      gObjCUnit.selectors->buckets[name->hash % ObjCSelectorTable::kBucketCount];
  for (ObjCSelector* selector = bucket; selector; selector = selector->next) {
    if (selector->name == name) return selector;
  }
  return bucket = permanentPool.Copy(ObjCSelector{bucket, nullptr, name, nullptr});
}

void CObjC_RegisterSelector(ObjCMethod* method) {
  ObjCMethodList*& list = method->selector->methods;
  for (const ObjCMethodList* cell = list; cell; cell = cell->next) {
    if (CObjC_IsSameMethod(cell->method, method)) return;
  }
  list = permanentPool.Copy(ObjCMethodList{list, method});
}

void CObjC_AddProtocolMethods(ObjCMethod*& methods, const ObjCProtocolList* protocols,
                              bool registers) {
  for (; protocols; protocols = protocols->next) {
    for (const ObjCMethod* method = protocols->protocol->methods; method; method = method->next) {
      if (!CObjC_FindMethod(methods, method, true, true))
        AddMethod(methods, permanentPool.Copy(*method), registers);
    }
  }
}

void CObjC_DeclareMethod(ObjCMethod*& methods, bool allowRepetition) {
  if (ObjCMethod* method = CObjC_ParseMethodDeclaration()) {
    const ObjCMethod* declared = CObjC_FindMethod(methods, method, false, true);
    if (!declared)
      AddMethod(methods, method, true);
    else if (!allowRepetition || !CObjC_IsSameMethod(declared, method))
      CError_Error(ErrorCode::MethodRedeclared, method);
  }
  if (CParser_Require(';', ErrorCode::SemicolonExpected)) CPrep_NextToken();
}

void CObjC_DefineMethod(ClassType* cls, ObjCCategory* category) {
  gParser.declarationToken = *CPrep_CurrentToken();
  gParser.declarationPosition = CPrep_GetSourcePosition();
  ObjCMethod* definition = CObjC_ParseMethodDeclaration();
  if (!definition) return;

  ObjCMethod*& methods = category ? category->methods : cls->objc->methods;
  ObjCMethod* method = CObjC_FindMethod(methods, definition, true, true);
  if (!method) method = AddMethod(methods, definition, true);
  if (method->defined) CError_Error(ErrorCode::MethodRedefined, method);
  method->defined = true;
  method->function = CObjC_GetMethodFunction(cls, category, definition);

  DeclInfo decl{};
  CFunc_ParseFunctionBody(method->function, decl, cls, true, method->isClassMethod);
  CParser_FlushDeferred(false);
  CPrep_NextToken();
}

FunctionType* CObjC_MethodFunctionType(ObjCMethod* method) {
  if (!method->functionType) method->functionType = NewMethodType(method, CObjC_GetIdType(true));
  return method->functionType;
}
