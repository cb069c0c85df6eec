// Class definitions: the class specifier, the bases, the members and the completion of the class.
#pragma once

#include <cstdint>

#include "compiler/frontend/model/ClassRecords.h"

struct DeclInfo;
struct NameSpace;

// The access in force in the class body being parsed.
extern Access CurrentAccess;

// Parses what follows `class`, `struct` or `union`, and sets the declaration's type.
void CDecl_ParseClassSpecifier(DeclInfo* decl, ClassKey classKey, bool readTokenAfterBody,
                               uint32_t linkage);
// A new, undefined class in `scope`. Without a name it gets a generated one.
ClassType* CDecl_NewClassType(NameSpace* scope, NameEntry* name, ClassKey classKey,
                              bool declareTypedef);
// Gives a class the linkage that CDecl_ParseClassDeclspec has read.
void CDecl_SetClassLinkage(ClassType* cls, uint32_t linkage);
// Makes the name of a class mean the class inside it.
void CDecl_BindClassInItself(ClassType* cls);
// Appends a virtual base to the class's list; null when it is listed already.
VirtualBase* CDecl_AddVirtualBase(ClassType* cls, ClassType* base);
// Lists the direct and indirect virtual bases of a class.
void CDecl_CollectVirtualBases(ClassType* cls);
// Declares a member function and, in a class body, reads its `= 0` or its body. Null on error.
ObjectRecord* CDecl_DeclareMemberFunction(ClassLayoutContext* context, ClassType* cls,
                                          DeclInfo* decl, Access access, bool mayBeVirtual,
                                          bool isConversion, bool inClassBody, bool isStatic);
// Appends a non-static data member. Null when the name is taken.
MemberVar* CDecl_AddDataMember(ClassType* cls, TypeRecord* type, uint32_t qualifiers,
                               NameEntry* name, Access access);
// Declares the implicit members, lays the class out and arranges for its generated code.
void CDecl_CompleteClass(ClassLayoutContext* context, ClassType* cls);
// The type of a destructor of the class, with or without a flag argument after `this`.
FunctionType* CDecl_MakeDestructorType(ClassType* cls, bool hiddenArg);
// Binds a static, inline member function in the class.
ObjectRecord* CDecl_DeclareImplicitMember(ClassType* cls, NameEntry* name, FunctionType* type,
                                          Access access);
