// The declarations of class templates, function templates and members of class templates. Nothing
// of a body is analysed here: its tokens are stored until an instance needs them.

#include "common/support/MemPool.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/symbolics/CBrowse.h"
#include "compiler/frontend/templates/Instantiation.h"

namespace {

// What precedes the declaration proper.
struct TemplateHead {
  // A new TemplateInfo takes this list over as it is, so a first declaration and its TemplateInfo
  // share the same nodes.
  TemplateParameter* parameters;
  SourcePosition browseStart;

  TemplateBrowseRange BrowseRange() const {
    return {browseStart.file, browseStart.offset, CPrep_TokenOffset()};
  }
};

TemplateInfo* NewTemplate(const TemplateHead& head, NameEntry* name) {
  TemplateInfo* info = permanentPool.New<TemplateInfo>();
  info->name = name;
  info->parameters = head.parameters;
  info->declarationToken = gParser.declarationToken;
  info->next = gTemplates.templates;
  return gTemplates.templates = info;
}

// The body uses the names that the defining declaration gives the parameters.
void StoreBody(TemplateInfo* info, const TemplateHead& head, bool isAsmFunction = false) {
  const TemplateParameter* defining = head.parameters;
  // A redeclaration may rename the parameters. After `template<class T> void f(T);`, a definition
  // written with `class U` stores tokens that say U, so T is renamed to U here. Both lists are
  // equally long because the callers have compared them; for a new template they are one list and
  // nothing changes.
  for (TemplateParameter* own = info->parameters; own; own = own->next, defining = defining->next)
    own->name = defining->name;
  CPrep_CaptureFunctionBody(&info->body, isAsmFunction);
}

void NoteDefinition(TemplateInfo* info, const TemplateHead& head) {
  info->browse = head.BrowseRange();
  if (info->browse.file) CBrowse_NewTemplate(info);
}

// Keeps a body that can't be used from being read as declarations.
void SkipDeclaration() {
  TokenStream ignored;
  if (gToken.code != ';' && gToken.code != '}') CPrep_CaptureDeclaration(&ignored);
}

// Class templates.

void CopyDefaults(TemplateParameter* to, const TemplateParameter* from) {
  for (; to; to = to->next, from = from->next) {
    // The default given first stays. With `<class T, class U = int>` followed by `<class T = char,
    // class U>`, T gains char and U keeps int.
    if (to->HasDefault()) continue;
    to->type = from->type;
    to->qualifiers = from->qualifiers;
    to->defaultForm = from->defaultForm;
    to->defaultValue = from->defaultValue;
  }
}

// Null when the name is taken.
TemplateInfo* FindOrAddClassTemplate(const TemplateHead& head, NameEntry* name, ClassKey classKey) {
  const TypeRecord* tag = CScope_FindLocalTag(gScope.nameSpace, name);
  if (!tag) {
    TemplateInfo* info = NewTemplate(head, name);
    info->isClassTemplate = true;
    info->classKey = classKey;
    info->patternClass = CTemplate_NewClassRecord(info, gScope.nameSpace, kClassTemplate);
    CScope_AddTag(gScope.nameSpace, name, info->patternClass);
    return info;
  }

  const auto* known = tag->TryAs<ClassType>();
  TemplateInfo* info = known && (known->flags & kClassTemplate) ? known->templateInfo : nullptr;
  // Once a body is stored, a further declaration has to stop at `;`. A `:` or `{` would begin a
  // second definition and is refused, while `template<class T> class A;` may be repeated before
  // and after the definition.
  if (!info || !CTemplate_IsSameParamList(info->parameters, head.parameters) ||
      (info->body.count > 0 && gToken.code != ';')) {
    CError_Error(ErrorCode::TagRedefined, name);
    return nullptr;
  }
  CopyDefaults(info->parameters, head.parameters);
  return info;
}

// class-template: class-key name [[base-list] class-body] ";"
// False, with the position unchanged, when the declaration is something else.
bool TryClassTemplate(const TemplateHead& head) {
  ClassKey classKey;
  if (!CTemplate_ReadClassKey(&classKey) || CPrep_PeekToken() != Token::Identifier) return false;
  const int32_t start = CPrep_GetTokenPosition();
  CPrep_NextToken();
  NameEntry* name = gToken.name;
  // The token after the name decides. `class A;`, `class A : B` and `class A {` are class
  // templates, while `struct A<T>::B` goes back to the class key for the next parser to try.
  if (CPrep_NextToken() != ';' && gToken.code != ':' && gToken.code != '{') {
    CPrep_SetTokenPosition(start);
    return false;
  }

  TemplateInfo* info = FindOrAddClassTemplate(head, name, classKey);
  if (!info) {
    // The error is already reported. The result is still true, since the other parsers must not
    // read this declaration again.
    SkipDeclaration();
  } else if (gToken.code != ';') {
    // The key of the definition replaces that of an earlier declaration: `class A;` followed by
    // `struct A { ... };` becomes a struct.
    info->classKey = info->patternClass->classKey = classKey;
    // Kept with the body, as the option may have another value by the time an instance is made.
    info->alignMode = gOptions.alignMode;
    StoreBody(info, head);
    if (CPrep_NextToken() != ';') CError_Error(ErrorCode::SemicolonExpected);
    NoteDefinition(info, head);
  }
  return true;
}

// Members of class templates.

bool EndsMemberScan(TokenCode token) {
  return token == ';' || token == '=' || token == '{' || token == '}' || token == Token::EndOfInput;
}

// From a `<` to the token after its `>`. Angle brackets count only outside other brackets.
void SkipArgumentList() {
  int angles = 0;
  int brackets = 0;
  // The next token is read before the count is tested, which leaves the scan one past the closing
  // `>`. A token that ends the member scan stops it early.
  do {
    // In `<(a > b), c>` the `(` raises brackets to 1, so the first `>` is ignored; the `)` brings
    // it back to 0 and the last `>` takes angles from 1 to 0.
    brackets +=
        (gToken.code == '(' || gToken.code == '[') - (gToken.code == ')' || gToken.code == ']');
    if (brackets == 0) angles += (gToken.code == '<') - (gToken.code == '>');
  } while (!EndsMemberScan(CPrep_NextToken()) && angles > 0);
}

// member-name: "::" {name "::"} ("~" | "operator" | name ("(" | ")" | ";" | "=" | "["))
bool ScanMemberName() {
  // Nested names are stepped over one by one, as in `A<T>::B::f(`. The token after a name tells a
  // member from a type: in `A<T>::iterator A<T>::begin()` the first chain ends at the second A and
  // gives false, and the caller goes on from there to find `begin`.
  while (gToken.code == Token::ColonColon) {
    if (CPrep_NextToken() == '~' || gToken.code == Token::Operator) return true;
    if (gToken.code != Token::Identifier) return false;
    const TokenCode next = CPrep_NextToken();
    // The `)` is for bracketed declarators such as `int (*A<T>::p)(int)`.
    if (next == '(' || next == ')' || next == ';' || next == '=' || next == '[') return true;
  }
  return false;
}

// The C of the first `C<...>::member` that is being declared; null when there is none.
TemplateInfo* ScanMemberQualifier() {
  while (!EndsMemberScan(gToken.code)) {
    NameEntry* name = gToken.code == Token::Identifier ? gToken.name : nullptr;
    // The token read here is the candidate of the next round, so no name is missed: in `const
    // A<T>::f()` the first round ends on A.
    if (CPrep_NextToken() != '<' || !name) continue;
    TemplateInfo* info = CTemplate_LookupClassTemplate(name);
    if (!info) return nullptr;
    SkipArgumentList();
    if (ScanMemberName()) return info;
  }
  return nullptr;
}

// False, with the position unchanged, when the declaration is something else.
bool TryMemberDefinition(const TemplateHead& head) {
  const int32_t start = CPrep_GetTokenPosition();
  TemplateInfo* info = ScanMemberQualifier();
  // Goes back in either case: the capture below needs the declaration from its first token, and so
  // does the function template parser.
  CPrep_SetTokenPosition(start);
  if (!info) return false;

  const bool fits = CTemplate_IsSameParamList(info->parameters, head.parameters);
  if (!fits) CError_Error(ErrorCode::TemplateParameterMismatch);
  TemplateMemberDef definition{};
  // After a mismatch the tokens are still captured, which moves past the declaration, and are then
  // dropped.
  CPrep_CaptureDeclaration(&definition.tokens);
  if (!fits || definition.tokens.count == 0) return true;

  definition.next = info->memberDefinitions;
  definition.parameters = head.parameters;
  definition.memberIndex = TemplateMemberDef::kUnresolved;
  definition.browse = head.BrowseRange();
  // The local record goes away on return, so the list and the resolver get the copy in the
  // permanent pool.
  info->memberDefinitions = permanentPool.Copy(definition);
  CTemplate_ResolveNewMemberDefinition(info, info->memberDefinitions);
  return true;
}

// Function templates.

// Parses specifiers and a declarator in which each parameter is a type that stands for itself.
DeclInfo ParseDependentDeclarator(const TemplateParameter* parameter) {
  ScopeGuard scope(CTemplate_NewParameterScope(gScope.nameSpace));
  ScopedValue dependent(gTemplates.context.inTemplateDeclaration, true);
  for (int32_t index = 0; parameter; parameter = parameter->next, ++index) {
    // An unnamed parameter gets no type but still uses up its index: in `<class, class T>` T has
    // index 1. Deduction picks its slot by this index.
    if (!parameter->name) continue;
    TemplateParamType* type = permanentPool.New<TemplateParamType>();
    type->kind = TypeKind::TemplateParam;
    type->size = 1;
    type->index = index;
    CScope_AddObject(gScope.nameSpace, parameter->name, CParser_NewTypedefObject(type, 0));
  }

  DeclInfo decl = CDecl_ParseTypeId();
  if (decl.storage != StorageClass::None) CError_Error(ErrorCode::IllegalStorageClass);
  CDecl_CheckQualifiers(decl.qualifiers, DeclKind::Function);
  decl.storage = decl.qualifiers & kQualInline ? StorageClass::Static : StorageClass::None;
  return decl;
}

TemplateInfo* FindFunctionTemplate(const TemplateHead& head, const DeclInfo& decl) {
  for (const ObjectList* cell = CScope_FindObjectList(gScope.nameSpace, decl.name); cell;
       cell = cell->next) {
    const ObjectRecord* function = CTemplate_AsFunctionTemplate(cell->object);
    if (function &&
        CTemplate_IsSameParamList(function->templateInfo->parameters, head.parameters) &&
        CParser_IsSameType(function->type, decl.type))
      return function->templateInfo;
  }
  return nullptr;
}

TemplateInfo* AddFunctionTemplate(const TemplateHead& head, DeclInfo* decl) {
  // The flag goes on a copy, leaving the type that the declarator built unmarked. The copy has to
  // be in decl before the function object is made from it.
  FunctionType* type = CDecl_CopyFunctionType(decl->type->As<FunctionType>());
  type->flags |= kFuncTemplate;
  decl->type = type;
  ObjectRecord* function = CParser_NewFunctionObject(decl);
  function->linkName = CParser_GetUniqueName();
  function->templateInfo = NewTemplate(head, decl->name);
  function->templateInfo->patternFunction = function;
  CScope_AddObject(gScope.nameSpace, decl->name, function);
  return function->templateInfo;
}

// A later declaration brings its defaults and, unless the body has them already, its names.
void MergeRedeclaration(const TemplateInfo* info, const DeclInfo& decl) {
  ObjectRecord* function = info->patternFunction;
  const FunctionArgument* later = decl.type->As<FunctionType>()->args;
  for (FunctionArgument* own = function->Function()->args; IsDeclaredArgument(own);
       own = own->next, later = later->next) {
    FunctionArgument merged = info->body.count > 0 ? *own : *later;
    // The copy may come from the later list, whose link would lead this list into the other one.
    merged.next = own->next;
    // A default written later wins over the earlier one. `f(T a, int n = 1)` followed by `f(T b,
    // int m)` ends as `f(T b, int m = 1)`.
    merged.defaultArg = later->defaultArg ? later->defaultArg : own->defaultArg;
    *own = merged;
  }
  // `inline` on one declaration is enough, and a later declaration without it takes nothing away.
  if (decl.qualifiers & kQualInline) {
    function->qualifiers |= kQualInline;
    function->storage = StorageClass::Static;
  }
}

// function-template: specifiers declarator (";" | body [";"])
void DeclareFunctionTemplate(const TemplateHead& head) {
  DeclInfo decl = ParseDependentDeclarator(head.parameters);
  if (!decl.name || !IsFunction(decl.type) ||
      (decl.qualifyingScope && decl.qualifyingScope->owner)) {
    CError_Error(ErrorCode::IllegalTemplateDeclaration);
    return SkipDeclaration();
  }
  if (gToken.code != '{' && gToken.code != ';')
    return CError_Error(ErrorCode::DeclarationSyntaxError);

  // Entered before the lookup, because finding and adding both work on the current namespace.
  ScopeGuard scope(decl.qualifyingScope);
  TemplateInfo* info = FindFunctionTemplate(head, decl);
  if (info && info->body.count > 0 && gToken.code == '{') {
    CError_Error(ErrorCode::TemplateRedefined);
    return SkipDeclaration();
  }
  // Has to come before the body is stored: merging looks at the body count to decide whose
  // argument names stay, and a definition must bring its own.
  if (info)
    MergeRedeclaration(info, decl);
  else
    info = AddFunctionTemplate(head, &decl);
  if (gToken.code == ';') return;

  StoreBody(info, head, decl.qualifiers & kQualAsm);
  NoteDefinition(info, head);
  // The `;` after a body is optional, so it is peeked at first; when it is missing, the next
  // declaration keeps its first token.
  if (CPrep_PeekToken() == ';') CPrep_NextToken();
}

}  // namespace

// Gives Class for every token that isn't `struct` or `union`, so the result has to be checked
// before the key is used. The token is not consumed.
bool CTemplate_ReadClassKey(ClassKey* classKey) {
  *classKey = gToken.code == Token::Struct  ? ClassKey::Struct
              : gToken.code == Token::Union ? ClassKey::Union
                                            : ClassKey::Class;
  return *classKey != ClassKey::Class || gToken.code == Token::Class;
}

// template-declaration:
//     "template" explicit-instantiation
//   | "template" "<" ">" specialisation
//   | "template" "<" parameter-list ">" (class-template | member-definition | function-template)
void CTemplate_ParseTemplateDeclaration() {
  TemplateHead head = {nullptr, CPrep_GetBrowsePosition()};
  if (CPrep_NextToken() != '<') return CTemplate_ParseExplicitInstantiation();
  if (CPrep_NextToken() == '>') {
    CPrep_NextToken();
    return CTemplate_ExplicitSpecialization();
  }

  head.parameters = CTemplate_ParseParameterList();
  if (!head.parameters) return SkipDeclaration();
  CPrep_NextToken();
  // The order matters. The first two put the position back when they decline, while the function
  // template parser has no way back and reports what doesn't fit.
  if (!TryClassTemplate(head) && !TryMemberDefinition(head)) DeclareFunctionTemplate(head);
}
