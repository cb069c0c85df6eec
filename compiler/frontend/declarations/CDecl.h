// Declarators, parameter lists, enumerations, C structures, and the declaration of typedefs, data
// and functions. Class definitions are in classes/CDeclClass.h.
#pragma once

#include <cstdint>

#include "compiler/frontend/declarations/DeclInfo.h"

// ---- Declarators. Each leaves the first token that is not its own current. ----

// Wraps the base type in a whole declarator, and finds its name if it has one.
void CDecl_ParseDeclarator(DeclInfo* decl);
// Parses '*', '&' and "X::*" prefixes; `memberScope` is an X already read, or null.
void CDecl_ParsePointerDeclarator(DeclInfo* decl, NameSpace* memberScope, bool parseRest);
// Parses the name, qualified by `scope` unless that is null, and the suffixes.
void CDecl_ParseDirectDeclarator(DeclInfo* decl, NameSpace* scope);
// Parses a declarator after its '(', the ')' and the suffixes.
void CDecl_ParseNestedDeclarator(DeclInfo* decl);
// Parses array bounds and parameter lists.
void CDecl_ParseDeclaratorSuffixes(DeclInfo* decl);
// Parses a parameter list from its '(', unless that opens an initializer.
void CDecl_ParseFunctionSuffix(DeclInfo* decl);
// Parses the T of `operator T`.
void CDecl_ParseConversionType(DeclInfo* result);
// Parses specifiers and an abstract or named declarator into a fresh record.
DeclInfo CDecl_ParseTypeId();
// Makes the declared type a pointer to itself.
void CDecl_MakePointerToDeclType(DeclInfo* decl, Qualifiers qualifiers);
// Makes the declared type a pointer to a member of `cls`.
void CDecl_MakeMemberPointerType(DeclInfo* decl, ClassType* cls, Qualifiers qualifiers);
// Reads trailing const and volatile, and adds the two hidden arguments. Pass a copy.
void CDecl_MakeMemberFunctionPointerType(FunctionType* function);
// Adds `this`; `parseQualifiers` first reads const, volatile and an exception specification.
void CDecl_AddThisArgument(FunctionType* function, ClassType* cls, bool parseQualifiers);
// Whether the declared function has the arguments that its operator needs; reports if not.
bool CDecl_CheckOperatorArguments(DeclInfo* decl, bool isMember);

// ---- Parameter lists ----

// Parses a list that is not empty from its first token up to the ')'.
FunctionArgument* CFunc_ParseParameterList(DeclInfo* function);
// Parses the expression after '='; it may not name `arguments` or a local. The tree is permanent.
ExprNode* CFunc_ParseDefaultArgument(TypeRecord* type, Qualifiers qualifiers,
                                     FunctionArgument* arguments);
// Turns arrays and functions into pointers, and a type that can't be passed into int.
void CFunc_AdjustParameterType(DeclInfo* decl);
// Skims parameters inside a tentative parse; true when they can only be a parameter list.
bool CFunc_TryParameterList(bool firstOnly);
// The argument of that name, or null.
FunctionArgument* CFunc_FindArgument(FunctionArgument* list, const NameEntry* name);
// The argument object of that name, or null.
ObjectRecord* CFunc_FindArgumentObject(const VariableList* list, const NameEntry* name);
// Appends to a list that has no ellipsis.
void CFunc_AppendArgument(FunctionArgument** list, FunctionArgument* argument);

// ---- Enumerations, structures and class heads ----

// Parses what follows `enum`.
void CDecl_ParseEnumSpecifier(DeclInfo* decl);
// Parses what follows `struct` or `union`.
void CDecl_ParseStructUnionSpecifier(DeclInfo* decl, bool isUnion);
// An incomplete structure, bound as a tag if it has a name.
StructType* CDecl_NewStructTag(NameEntry* name, bool isUnion);

struct MemberDeclarator {
  DeclInfo specifiers;  // shared by all declarators of the member declaration
  DeclInfo declarator;
  bool valid;  // the declarator makes a member
};
// Parses one member's declarator or bit-field.
void CDecl_ParseMemberDeclarator(MemberDeclarator* member);

// Parses the "__declspec(word)" of a class head from its keyword and reads the next token. Returns
// kClassLink bits, or kQualDllImport or kQualDllExport: the two sets do not overlap.
uint32_t CDecl_ParseClassDeclspec();
// Gives a member's declaration the linkage of its class.
void CDecl_ApplyClassLinkage(DeclInfo* decl, ClassLinkage linkage);

// ---- Declaring ----

// The kinds of declaration that differ in the qualifiers they accept.
enum class DeclKind : uint8_t {
  Function,
  Typedef,    // also template parameters and arguments
  Variable,   // with static storage
  Automatic,  // also exception specifications and handlers
};
// The qualifier bits that such a declaration may have.
Qualifiers CDecl_AllowedQualifiers(DeclKind kind);
// Reports each qualifier that such a declaration may not have.
void CDecl_CheckQualifiers(Qualifiers qualifiers, DeclKind kind);

// Which members of a class a declaration is compared with.
enum class OverloadMode : uint8_t {
  NonMember,
  Static,
  NonStatic,   // the declaration has its `this`
  OutOfClass,  // it has none yet: static members, and others without const or volatile
};

// Parses the declarators of a declaration outside a function; its last token stays current.
void CDecl_ParseDeclaratorList(DeclInfo* decl);
// Binds a typedef, or checks it against an earlier one.
void CDecl_DeclareTypedef(DeclInfo* decl);
// Declares or redeclares a data object, and parses its initializer.
void CDecl_DeclareDataObject(DeclInfo* decl, Access access, bool isStaticMember);
// The function that the declaration declares, or null. Without `isNew` it must exist already.
ObjectRecord* CDecl_DeclareFunction(DeclInfo* decl, NameSpace* friendScope, bool* isNew,
                                    bool allowTemplates);
// The candidate that the declaration redeclares, else (with `isNew`) a new overload, or null.
ObjectRecord* CDecl_FindFunctionDeclaration(ObjectList* candidates, DeclInfo* decl, bool* isNew,
                                            OverloadMode mode, bool allowTemplates);
// Declares a function and parses its body if one follows. False after a body.
bool CDecl_DeclareOrDefineFunction(DeclInfo* decl, NameSpace* friendScope, bool isFirstDeclarator);
// Parses the rest of a declarator whose name the specifiers found, as in `X::X(int)`.
void CDecl_ParseSpecialMemberDeclarator(DeclInfo* decl, bool isDeclaratorList);
// Parses and checks the declarator of a template's member; returns the function it names, or null.
ObjectRecord* CDecl_CheckMemberDeclarator(DeclInfo* decl);
// Folds a later declaration into a function.
void CDecl_MergeFunctionRedeclaration(ObjectRecord* function, DeclInfo* decl, bool isNewOverload);
// Gives each list the defaults of the other.
void CDecl_MergeDefaultArguments(FunctionArgument* oldArgs, FunctionArgument* newArgs);
// Reports and drops the defaults unless they reach to the end of the list.
void CDecl_CheckDefaultArguments(FunctionArgument* args);
