// The parser's entry and its support services: top-level declarations, the work that waits for the
// end of one, declaration specifiers, tentative parses, internal names and run-time routines.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "compiler/frontend/declarations/DeclInfo.h"

struct ParserState {
  // The start of the top-level declaration being parsed.
  SourcePosition declarationPosition;
  TokenRecord declarationToken;
  // Numbers unique names and precomputed values; a precompiled header restores it.
  uint32_t uniqueCounter;
  // Inside the parameter list of a C prototype, whose new tags go to the global scope.
  bool inPrototype;
};
extern ParserState gParser;

// Names that the compiler gives, interned for each unit.
struct ParserNames {
  NameEntry* noName;   // of unnamed members and parameters
  NameEntry* tempPtr;  // the hidden result argument
  NameEntry* thisName;
  NameEntry* self;
  NameEntry* vptr;
};
extern ParserNames gNames;

// The routines that generated code calls by name. Only the first two are bound in a scope.
struct RuntimeObjects {
  ObjectRecord* operatorNew;
  ObjectRecord* operatorDelete;
  ObjectRecord* newHandle;
  ObjectRecord* deleteHandle;
  ObjectRecord* getTypeid;
  ObjectRecord* dynamicCast;
  ObjectRecord* displacedTable;
  ObjectRecord* copy;
  ObjectRecord* ptmfCast;
  ObjectRecord* ptmfCompare;
  ObjectRecord* ptmfTest;
  ObjectRecord* ptmfCall;
  ObjectRecord* ptmfScall;
  ObjectRecord* ptmfCall4;
  ObjectRecord* ptmfScall4;
  ObjectRecord* ptmfNull;  // a data object
  ObjectRecord* somNew;
  ObjectRecord* somCheckNew;
  ObjectRecord* somCheckEnvironment;
  ObjectRecord* somGlue4;
  ObjectRecord* somGlue5;
  ObjectRecord* somGlue;
  ObjectRecord* constructArray;
  ObjectRecord* constructNewArray;
  ObjectRecord* destroyArray;
  ObjectRecord* destroyNewArray;
  ObjectRecord* registerGlobalObject;
  ObjectRecord* throwException;
  ObjectRecord* initCatch;
  ObjectRecord* endCatch;
  ObjectRecord* unexpected;
};
extern RuntimeObjects gRuntime;

// ---- The unit ----

// Starts the front end for a unit.
void CParser_Init();
// Parses the whole unit and finishes all deferred work.
void CParser_ParseTranslationUnit();
// Ends the front end, also after an abandoned unit.
void CParser_Cleanup();
// Parses one declaration at file or name-space scope; its last token stays current.
void CParser_ParseTopLevelDeclaration(DeclInfo* decl);
// Parses one C declaration inside @interface or @implementation, and reads the next token.
void CParser_ParseObjCInterfaceDeclaration();
// Parses the declaration of #pragma overload and finds its object, or null.
ObjectRecord* CParser_PragmaOverloadFunction();

// ---- Specifiers ----

// Reads specifiers up to the first other token. With `allowQualified`, X::f may name a function.
void CParser_ParseDeclSpecifiers(DeclInfo* decl, bool allowQualified);
// Makes a named type the declaration's base type.
void CParser_ApplyTypeName(DeclInfo* decl, TypeRecord* type, Qualifiers qualifiers);
// Parses "__declspec(word)" from its keyword; the ')' stays current.
void CParser_ParseDeclspec(DeclInfo* decl);
// Applies the current identifier, the word of a __declspec.
void CParser_ParseDeclspecName(DeclInfo* decl);
// Whether the type is an unnamed union or, if allowed and with extensions, any unnamed class.
bool CParser_IsAnonymousAggregate(const DeclInfo* decl, bool allowStruct);
// Handles a declaration without declarators, which may be an unnamed union.
void CParser_DeclareAnonymousAggregate(DeclInfo* decl, bool isLocal);

// ---- Tentative parses. None of them moves the current token. ----

// Whether the token is a specifier keyword that can start a declaration.
inline bool CParser_IsSpecifierKeyword(TokenCode token) {
  return token >= Token::Auto && token <= Token::Mutable;
}
// Whether a declaration, rather than an expression, starts at the current token.
bool CParser_IsDeclarationStart(bool needDeclarator = false, bool mustBeAbstract = false,
                                bool newType = false, bool requireInitializer = false);
// Whether a type name follows the current '('.
bool CParser_IsTypeIdAfterParen(bool mustBeAbstract);
// Whether the current '(' opens a parameter list rather than an initializer.
bool CParser_TryParameterList(bool notClass);

// ---- Operators ----

// From 11 for '*' down to 2 for "||"; 0 for a token that is no binary operator.
int CParser_BinaryOperatorPrecedence(TokenCode token);
// Parses a name from `operator` on and reads the token after it. Returns the name, null after an
// error. `operatorToken` may be null; it becomes 0 for a conversion.
NameEntry* CParser_ParseOperatorName(TokenCode* operatorToken);

// ---- Deferred work ----

// Runs the deferred work and, the declaration being over, empties the function pool.
void CParser_FlushDeferred(bool final);
// Parses waiting bodies and instantiates templates; if `final`, also emits what is needed.
void CParser_RunDeferredWork(bool final);
// Whether CParser_RunDeferredWork(false) has anything to do.
bool CParser_HasDeferredWork();
// Queues a body written in a class. `friendClass` is the class that defines a friend, or null.
void CParser_QueueDeferredBody(ObjectRecord* function, const TokenStream& body,
                               SourcePosition position, ClassType* friendClass);
// Queues the generation of a local class's implicit members.
void CParser_QueueImplicitMembers(ClassType* cls);
// Queues a function whose body is one expression.
void CParser_QueueExpressionFunction(ObjectRecord* function, ExprNode* expression);
// Remembers a class whose enclosing scope dies with the function pool.
void CParser_AddLocalClass(ClassType* cls);
// Has a virtual table, or its displacement plan, wait for its first use.
void CParser_AddVTableCandidate(ObjectRecord* vtable, ClassType* cls);
// Queues the table of a candidate that has now been used.
void CParser_VTableUsed(ObjectRecord* vtable);
// Queues a class's virtual table for the end of the unit.
void CParser_QueueVTable(ClassType* cls);
// The template instance that the class is or, with template_patch, lies in; else null.
ClassType* CParser_FindTemplateInstanceClass(ClassType* cls);

struct VTableCandidate {
  VTableCandidate* next;
  ObjectRecord* vtable;
  ClassType* cls;
};
// The tables that still wait for a use. Precompiled headers store and restore the list.
VTableCandidate*& CParser_VTableCandidates();

// ---- Run-time routines ----

// An unbound function with unnamed arguments. The name may be given later.
ObjectRecord* CParser_NewRuntimeFunction(TypeRecord* result, NameEntry* name, bool cppLinkage,
                                         std::initializer_list<TypeRecord*> arguments = {});
// Names the run-time routines and interns the compiler's names; false when new or delete is gone.
bool CParser_NameRuntimeObjects(bool fromPrecompiledHeader);
// Whether the compiler declared the function itself.
bool CParser_IsBuiltinFunction(const ObjectRecord* object);
// The `operator delete` that frees an object of the type.
ObjectRecord* CParser_FindOperatorDelete(TypeRecord* type, bool isArray, bool useGlobal);

// ---- Internal names ----

// The next number of the unit.
uint32_t CParser_NewPrecompId();
// "@12". While a body is emitted, the name is kept out of the unit's table: no one looks it up.
NameEntry* CParser_GetUniqueName();
// "prefix$12".
NameEntry* CParser_GetUniqueNameWithPrefix(std::string_view prefix);
// "prefix$12$.1f0c93ab_main_c", a name of this unit made from the path of its file. What it names
// has internal linkage.
NameEntry* CParser_GetUniqueFileName(std::string_view prefix);
// The name of a class or enumeration declared in the current function: "Next__Fv$1$name" when the
// function is one of the whole program, so that every unit gives it, and so its members, tables
// and type information, the same names; else a name of this unit.
NameEntry* CParser_GetLocalTypeName(std::string_view name);
// "$.1f0c93ab": the mark and a hash of the unit's path, which tell its own types from those that
// other units spell alike.
std::string_view CParser_GetUnitTag();
// Interns the two texts as one name.
NameEntry* CParser_JoinNames(std::string_view first, std::string_view second);
// True for no name and for a name that the compiler made.
bool CParser_IsInternalName(const NameEntry* name);
