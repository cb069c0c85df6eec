// The top of the parser: a translation unit is a sequence of declarations, some of which (linkage
// blocks, name spaces) hold further ones.
//
// Every declaration parser leaves the token that ends the declaration current, and the loop reads
// past it. After an error the loop skips whichever token the parser stopped at; that is the whole
// of the recovery at this level.

#include "compiler/frontend/declarations/CParser.h"

#include "common/support/NameTable.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/Syntax.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/objc/CObjC.h"
#include "compiler/frontend/som/CSOM.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/frontend/templates/CTemplate.h"

// Drives the parsing of a whole unit. CParser_Init sets the front end's modules up,
// CParser_ParseTranslationUnit takes one declaration after another, and FinishUnit deals with the
// work put off until the end. CParser_ParseTopLevelDeclaration chooses a parser by the current
// token; linkage blocks and name spaces come back to it through ParseNextDeclaration, so they nest
// to any depth that CError_CheckNesting admits. The parsers communicate through the current token,
// the current scope and this state, which also records where the declaration being parsed began.
ParserState gParser;

namespace {

struct Language {
  std::string_view name;
  bool cLinkage;
  Qualifiers qualifiers;
};

// LanguageOfLiteral falls back on the first entry after an error, so C linkage should stay at the
// front.
constexpr Language kLanguages[] = {
    {"C", true, 0},
    {"Objective C", true, 0},
    {"C++", false, 0},
    {"Pascal", true, kQualPascal},
};

// Parses one declaration that starts from the given linkage and qualifiers.
void ParseNextDeclaration(DeclInfo decl) {
  // The token is copied, because the current one changes as soon as parsing moves on.
  gParser.declarationToken = *CPrep_CurrentToken();
  gParser.declarationPosition = CPrep_GetSourcePosition();
  CParser_ParseTopLevelDeclaration(&decl);
}

// declaration-block: '{' declaration* '}'
void ParseDeclarationBlock(const DeclInfo& preset) {
  CError_CheckNesting();
  // Reading at the top of the loop steps over the opening brace first and over the end of each
  // declaration after that. The closing brace stays current, as the end of the block itself.
  while (CPrep_NextToken() != '}') {
    // Without this test, unclosed input would keep the loop running at its end.
    if (gToken.code == Token::EndOfInput) return CError_Error(ErrorCode::RightBraceExpected);
    // The preset is passed by value, so what one declaration adds to its specifiers does not reach
    // the next.
    ParseNextDeclaration(preset);
  }
}

// simple-declaration: specifiers declarator-list? ';' | function-definition
void ParseSimpleDeclaration(DeclInfo* decl) {
  CParser_ParseDeclSpecifiers(decl, true);
  // Neither storage class is possible outside a function; after the error the declaration is
  // handled as if it had none.
  if (decl->storage == StorageClass::Auto || decl->storage == StorageClass::Register) {
    CError_Error(ErrorCode::IllegalStorageClass);
    decl->storage = StorageClass::None;
  }
  if (gToken.code == ';') {
    CParser_DeclareAnonymousAggregate(decl, false);
  } else {
    CDecl_ParseDeclaratorList(decl);
  }
}

const Language& LanguageOfLiteral() {
  for (const Language& language : kLanguages) {
    // The spelling must match exactly, and a Pascal string matches no language.
    if (!gToken.isPascalString && language.name == gToken.string.data) return language;
  }
  CError_Error(ErrorCode::DeclarationSyntaxError);
  return kLanguages[0];
}

// linkage-specification: "extern" string (declaration-block | simple-declaration)
void CParser_ParseLinkageSpecification() {
  const Language& language = LanguageOfLiteral();
  DeclInfo decl{.qualifiers = language.qualifiers, .cLinkage = language.cLinkage};
  if (CPrep_NextToken() == '{') return ParseDeclarationBlock(decl);

  CParser_ParseDeclSpecifiers(&decl, true);
  const bool isImpliedByDll = decl.qualifiers & kQualDll;
  if (decl.storage == StorageClass::None) {
    // So `extern "C" int x;` declares x without defining it, whereas inside a linkage block the
    // preset has no storage class and `int x;` keeps its usual meaning.
    decl.storage = StorageClass::Extern;
  } else if (decl.storage != StorageClass::Typedef && !isImpliedByDll &&
             gOptions.extended_errorcheck) {
    CError_Warning(ErrorCode::IllegalStorageClass);
  }
  // With the extensions on, `extern "C" f();` counts as having specifiers although it names no
  // type.
  if (gOptions.cpp_extensions) decl.noSpecifiers = false;
  if (gToken.code != ';') CDecl_ParseDeclaratorList(&decl);
}

// The name space of that name in the current scope, new or reopened.
NameSpace* OpenNameSpace(NameEntry* name, bool isUnnamed) {
  NameSpace* enclosing = gScope.nameSpace;
  if (const ObjectList* bound = CScope_FindObjectList(enclosing, name)) {
    // A name space defined earlier in this scope is reopened, and its new members join the old
    // ones.
    if (auto* named = bound->object->TryAs<NameSpaceObject>()) return named->space;
    CError_Error(ErrorCode::IllegalNamespace);
    // After the error the block's declarations go into the enclosing scope, so the block can still
    // be parsed.
    return enclosing;
  }

  NameSpace* space = CScope_NewHashedNameSpace(name);
  space->enclosing = enclosing;
  space->isUnnamed = isUnnamed;
  CScope_AddNameSpace(name, space);
  // Makes the members visible outside the braces. Reopening returns earlier, so the directive is
  // added only once.
  if (isUnnamed) CScope_AddUsingDirective(enclosing, space);
  return space;
}

// name-space-definition: "namespace" identifier? declaration-block
//                      | "namespace" identifier '=' name-space-name ';'
void CParser_ParseNameSpaceDefinition() {
  const bool isUnnamed = CPrep_NextToken() == '{';
  if (!isUnnamed && !CParser_Require(Token::Identifier, ErrorCode::IdentifierExpected)) return;
  // Every unnamed name space uses the same interned name, so a second one in the same scope
  // reopens the first.
  NameEntry* name = isUnnamed ? NameTable_Intern(kUnnamedNameSpace) : gToken.name;
  if (!isUnnamed) CPrep_NextToken();
  // An alias has to be recognized before OpenNameSpace runs, which would create a name space of
  // that name.
  if (CParser_Accept('=')) return CScope_ParseNameSpaceAlias(name);

  ScopeGuard scope(OpenNameSpace(name, isUnnamed));
  if (CParser_Require('{', ErrorCode::LeftBraceExpected)) ParseDeclarationBlock({});
}

// using: "using" "namespace" name-space-name ';' | "using" qualified-name ';'
void ParseUsing() {
  CPrep_NextToken();
  if (CParser_Accept(Token::Namespace)) return CScope_ParseUsingDirective(gScope.nameSpace);
  CScope_ParseUsingDeclaration(gScope.nameSpace, Access::Public);
}

// The second flush emits what the static initializer's inline expansion turned out to need.
void GenerateWhatIsNeeded() {
  // The order counts: static initializers get their template instances before the function that
  // runs them is generated. The two flushes here pass true, while those after single declarations
  // and for a precompiled header pass false.
  CParser_FlushDeferred(true);
  CFunc_InstantiateForStaticInitializers();
  CFunc_GenerateStaticInitFunction();
  CParser_FlushDeferred(true);
  CClass_GenerateThunks();
  CObjC_EmitModule();
  CSOM_GenerateGlue();
}

// What a precompiled header needs is left to the units that read it, which may have more to say.
void FinishUnit() {
  if (gContext.precompiling)
    CParser_FlushDeferred(false);
  else
    GenerateWhatIsNeeded();
  // Comes last because any later declaration in the unit can still turn a tentative definition
  // into a full one.
  CInit_DeclareTentativeObjects();
}

void WarnIfDeclaresNothing(const DeclInfo* decl) {
  // Without a type, the specifier parser has warned already.
  if (!gOptions.warn_emptydecl || decl->implicitInt) return;
  const bool declaresTag = IsEnum(decl->type) || IsStructOrClass(decl->type);
  // `struct S;` declares a tag and passes, but `static struct S;` or `const struct S;` gets the
  // warning, since nothing is there for the extra specifier to apply to.
  if (!declaresTag || decl->storage != StorageClass::None || decl->qualifiers) {
    CError_Warning(ErrorCode::IllegalEmptyDeclaration);
  }
}

// The hidden object in which the members of an unnamed union lie.
ObjectRecord* DeclareUnionHolder(DeclInfo* decl, bool isLocal) {
  decl->name = CParser_GetUniqueName();
  if (isLocal && decl->storage != StorageClass::Static) {
    ObjectRecord* holder = CParser_NewTemporaryObject(decl, true);
    CFunc_SetupLocalObject(holder);
    // The members are reached through aliases at offsets inside the holder, so it is marked as an
    // object whose address is taken.
    holder->varInfo->addressTaken = true;
    return holder;
  }

  // Static locals come here as well as unions outside functions. Outside a function `static` is
  // required; when it is missing, the error is reported and the union treated as static all the
  // same.
  if (decl->storage != StorageClass::Static) CError_Error(ErrorCode::IllegalStorageClass);
  decl->storage = StorageClass::Static;
  ObjectRecord* holder = CParser_NewDataObject(decl);
  CInit_DeclareData(holder, nullptr, nullptr);
  return holder;
}

// Compares argument lists only, not return types, and passes over entries that are not functions.
// Null means that no overload has exactly these arguments.
ObjectRecord* FindOverload(const ObjectList* list, const FunctionType* type) {
  for (; list; list = list->next) {
    if (!CScope_IsFunctionObject(list->object)) continue;
    auto* function = list->object->As<ObjectRecord>();
    if (CParser_CompareOverloadArgumentLists(type->args, function->Function()->args) ==
        OverloadMatch::Same) {
      return function;
    }
  }
  return nullptr;
}

}  // namespace

void CParser_Init() {
  // Replaces the whole state, so every field not named here is reset as well.
  gParser = {.uniqueCounter = 1};
  gOptions.side_effects = true;
  CScope_Init();
  CError_Init();
  CParser_ResetDeferredWork();
  CExpr_Setup();
  CFunc_Init();
  CException_ResetUnit();
  CInit_Init();
  CInline_Init();
  CClass_Init();
  CTemplate_Init();
  CObjC_Init();
  BackEnd_OptionsChanged();
  // Declares objects, and therefore has to wait until the scopes and the other modules are set up.
  CParser_DeclareRuntimeObjects();
}

void CParser_Cleanup() { CParser_ResetDeferredWork(); }

// translation-unit: declaration*
void CParser_ParseTranslationUnit() {
  // Strict C demands at least one declaration in a unit; in the other modes an empty one is
  // accepted.
  if (CPrep_NextToken() == Token::EndOfInput && gOptions.ANSI_strict && !gOptions.cplusplus) {
    CError_Error(ErrorCode::UnexpectedEndOfFile);
  }
  while (gToken.code != Token::EndOfInput) {
    ParseNextDeclaration({});
    // A declaration cut off by the end of the input leaves that token current, and nothing may be
    // read past it.
    if (gToken.code != Token::EndOfInput) CPrep_NextToken();
  }
  FinishUnit();
}

void CParser_ParseTopLevelDeclaration(DeclInfo* decl) {
  switch (gToken.code) {
    case Token::Template: return CTemplate_ParseTemplateDeclaration();
    case Token::Namespace: return CParser_ParseNameSpaceDefinition();
    case Token::Using: return ParseUsing();
    case Token::AtInterface: return CObjC_ParseInterface();
    case Token::AtImplementation: return CObjC_ParseImplementation();
    case Token::AtProtocol: return CObjC_ParseProtocol();
    case Token::AtClass: return CObjC_ParseClassList();
    case Token::Extern:
      // Peeking leaves `extern` current, so that without a string after it the specifier parser
      // still sees it as a storage class. C takes that path even when a string follows.
      if (!gOptions.cplusplus || CPrep_PeekToken() != Token::String) break;
      CPrep_NextToken();
      return CParser_ParseLinkageSpecification();
  }
  ParseSimpleDeclaration(decl);
  // Declarations inside blocks and name spaces pass through here too, so deferred work is flushed
  // as they end and not only when the outer block closes.
  CParser_FlushDeferred(false);
}

void CParser_ParseObjCInterfaceDeclaration() {
  if (gToken.code == Token::EndOfInput) return CError_Error(ErrorCode::UnexpectedEndOfFile);
  DeclInfo decl{};
  ParseSimpleDeclaration(&decl);
  CParser_FlushDeferred(false);
  // Unlike the other declaration parsers, this one reads past the final token itself, so its
  // caller must not do so again.
  CPrep_NextToken();
}

// An unnamed class is known by its internal name. A union always qualifies; other classes do only
// if the caller allows them and the extensions are on.
bool CParser_IsAnonymousAggregate(const DeclInfo* decl, bool allowStruct) {
  auto* cls = decl->type->TryAs<ClassType>();
  return cls && CParser_IsInternalName(cls->name) &&
         (cls->classKey == ClassKey::Union || (allowStruct && gOptions.cpp_extensions));
}

void CParser_DeclareAnonymousAggregate(DeclInfo* decl, bool isLocal) {
  if (!CParser_IsAnonymousAggregate(decl, false)) return WarnIfDeclaresNothing(decl);

  ObjectRecord* holder = DeclareUnionHolder(decl, isLocal);
  for (MemberVar* member = decl->type->As<ClassType>()->dataMembers; member;
       member = member->next) {
    // A member with an internal name can't be written in source, so it needs no alias.
    if (CParser_IsInternalName(member->name)) continue;
    // Each alias stands for a part of the holder, not for storage of its own. After `static union
    // { int i; char c; };` both names refer to the same bytes, and a store through one is seen
    // through the other.
    ObjectRecord* alias = CParser_CopyAsAlias(holder, member->offset);
    alias->name = member->name;
    alias->type = member->type;
    alias->qualifiers = member->qualifiers;
    CScope_AddObject(gScope.nameSpace, alias->name, alias);
  }
}

// Finds the declared object that a type and name refer to, or returns null. A function type picks
// the overload with the same arguments; if there is none, no error is reported here. Any other
// type must match the first object found under the name.
ObjectRecord* CParser_PragmaOverloadFunction() {
  const DeclInfo decl = CDecl_ParseTypeId();
  NameLookupResult found;
  const ObjectList* list = decl.name ? CScope_LookupName(&found, decl.name) : nullptr;
  auto* object = list ? list->object->TryAs<ObjectRecord>() : nullptr;
  if (!object) return nullptr;
  if (IsFunction(decl.type)) return FindOverload(list, decl.type->As<FunctionType>());

  // The exclusive or leaves the qualifiers in which the two differ, and the mask limits the test
  // to const, volatile and the Pascal convention. Other differences are ignored.
  if (CParser_IsSameType(object->type, decl.type) &&
      !((object->qualifiers ^ decl.qualifiers) & (kQualCV | kQualPascal))) {
    return object;
  }
  CDecl_ReportTypeConflict(object, &decl);
  return nullptr;
}
