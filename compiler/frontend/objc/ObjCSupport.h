// What the files of this folder share among themselves.
#pragma once

#include <string>

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/declarations/Syntax.h"
#include "compiler/frontend/model/ClassRecords.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/objc/CObjC.h"
#include "compiler/frontend/objc/ObjCRecords.h"

// Classes, protocols and the run time's types

inline ClassType* SuperclassOf(const ClassType* cls) {
  return cls && cls->bases ? cls->bases->base : nullptr;
}

// The Objective-C class that a typedef names; null for any other object.
ClassType* CObjC_ClassNamedBy(const ObjectBase* object);
// The class of that name. A name that means something else is always reported.
ClassType* CObjC_FindClass(NameEntry* name, bool report);
// The class of that name, which is made if need be; null when the name means something else.
ClassType* CObjC_NewClass(NameEntry* name);
// The protocol of that name, or null.
ObjCProtocol* CObjC_FindProtocol(const NameEntry* name);
// Parses "<P, Q>" and reads past it.
ObjCProtocolList* CObjC_ParseProtocolList();
// The type of the typedef "Class", or void* without it.
TypeRecord* CObjC_GetClassType(bool report);
// The type of the typedef "SEL"; its absence is reported.
TypeRecord* CObjC_GetSELType();
// Tells whether the type is SEL.
bool CObjC_IsSELType(const TypeRecord* type);
// The global function of that name, which is declared if need be.
ObjectRecord* CObjC_GetRuntimeFunction(std::string_view name);

// Selectors and methods

// Makes the current token an identifier if it is a keyword that selectors may use.
void CObjC_KeywordAsIdentifier();
// The selector of that name, which is entered if need be.
ObjCSelector* CObjC_GetSelector(std::string_view name);
// Lets messages to unknown receivers find the method's signature.
void CObjC_RegisterSelector(ObjCMethod* method);
// Adds copies of the protocols' methods to a list, unless it has them.
void CObjC_AddProtocolMethods(ObjCMethod*& methods, const ObjCProtocolList* protocols,
                              bool registers);
// Parses a method's declaration from its '+' or '-' and reads past its ';'.
void CObjC_DeclareMethod(ObjCMethod*& methods, bool allowRepetition);
// Parses a method's definition from its '+' or '-' and reads past its body.
void CObjC_DefineMethod(ClassType* cls, ObjCCategory* category);
// The type with which a message calls the method.
FunctionType* CObjC_MethodFunctionType(ObjCMethod* method);

// Run-time records

// Forgets the records of the previous unit.
void CObjC_InitMetadata();
// Gives a new class the objects of its two records.
void CObjC_DeclareClassRecords(ClassType* cls);
// Emits the records of an implemented class.
void CObjC_EmitClass(ClassType* cls);
// Emits the records of an implemented category.
void CObjC_EmitCategory(const ClassType* cls, const ObjCCategory* category);
// The word that holds the selector at run time.
ObjectRecord* CObjC_GetSelectorRef(ObjCSelector* selector);
// The protocol's record; without the class Protocol, its name.
ObjectRecord* CObjC_GetProtocolObject(ObjCProtocol* protocol);
// A new instance of the class of constant strings; null when there is no such class.
ObjectRecord* CObjC_NewConstantString(const StringValue& text);
// The text by which the run time knows a type, in the permanent pool.
const char* CObjC_GetTypeEncoding(const TypeRecord* type);
