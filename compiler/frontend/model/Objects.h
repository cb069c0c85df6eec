// The records that a declaration binds to a name: enumerators, typedefs, tags, name spaces, data
// members, and the data and function objects that reach the code generator.
#pragma once

#include <cstdint>

#include "compiler/frontend/model/CInt64.h"
#include "compiler/frontend/model/Types.h"

struct DataRelocation;
struct DeclInfo;
struct DefaultArgConstructor;
struct InlineFunction;
struct ObjectRecord;
struct VarInfo;

enum class ObjectKind : uint8_t { EnumConstant, Typedef, Tag, NameSpace, MemberVar, Object };

// The head of everything that has a name. Use Is<T>(), As<T>() and TryAs<T>() to reach the rest.
struct ObjectBase : RecordFamily<ObjectBase> {
  ObjectKind kind;
  Access access;
};

struct EnumConstant : ObjectBase {
  EnumConstant* next;
  NameEntry* name;
  EnumType* enumType;
  CInt64 value;

  static bool Holds(ObjectKind k) { return k == ObjectKind::EnumConstant; }
};

struct TypedefObject : ObjectBase {
  TypeRecord* type;
  Qualifiers qualifiers;

  static bool Holds(ObjectKind k) { return k == ObjectKind::Typedef; }
};

struct TagObject : ObjectBase {
  TypeRecord* type;  // an enumeration, a structure or a class

  static bool Holds(ObjectKind k) { return k == ObjectKind::Tag; }
};

struct NameSpaceObject : ObjectBase {
  NameSpace* space;

  static bool Holds(ObjectKind k) { return k == ObjectKind::NameSpace; }
};

// A non-static data member of a class.
struct MemberVar : ObjectBase {
  bool anonymousAggregate;  // holds an unnamed structure or union, or overlaps a neighbour from one
  MemberVar* next;
  NameEntry* name;  // null for the holder of an unnamed structure or union
  TypeRecord* type;
  Qualifiers qualifiers;
  int32_t offset;
  ClassPath* usingPath;  // made by a using-declaration: from its class to the member's own class

  static bool Holds(ObjectKind k) { return k == ObjectKind::MemberVar; }
};

enum class DataKind : uint8_t {
  Data,  // static storage
  Local,
  Absolute,  // at a fixed address
  Function,
  VirtualFunction,
  HeldData,  // the front end holds its initial bytes
  Alias,
  TemplateParam,  // a non-type template parameter
  // Made by the code generators.
  TocEntry,
  TocData,
  TransitionVector,
  UnknownMemory,
};

// Where the code generator places an object.
enum class Section : uint8_t {
  Default = 0,
  Code = 1,
  String = 2,
  // The records of Objective-C, which are ordinary data to both code generators.
  ObjCCategoryClassMethods = 7,  // and those of protocols
  ObjCCategoryInstanceMethods = 8,
  ObjCStringObject = 10,
  ObjCSelectorRefs = 11,
  ObjCClass = 14,
  ObjCMetaclass = 15,
  ObjCClassMethods = 16,
  ObjCInstanceMethods = 17,
  ObjCProtocol = 18,
  ObjCClassNames = 19,
  ObjCTypes = 20,
  ObjCMemberNames = 21,
  ObjCCategory = 22,
  ObjCInstanceVariables = 24,
  ObjCModule = 25,
  ObjCSymbols = 26,
  OutsideToc = 27,
  InToc = 28,
  Glue = 29,
};

using UseFlags = uint8_t;

constexpr UseFlags kUseReferenced = 0x01;       // by an expression
constexpr UseFlags kUseNeeded = 0x02;           // by generated code
constexpr UseFlags kUseEmitted = 0x04;          // declared or generated in the object file
constexpr UseFlags kUseVTableCandidate = 0x08;  // a virtual table that waits for its first use
constexpr UseFlags kUseInternal = 0x10;
constexpr UseFlags kUseImport = 0x20;
constexpr UseFlags kUseExport = 0x40;
constexpr UseFlags kUseKeptByLinker = 0x80;  // although nothing refers to it
constexpr UseFlags kUseLibExport = kUseImport | kUseExport;

// A data or function object.
struct ObjectRecord : ObjectBase {
  DataKind dataKind;
  Section section;
  StorageClass storage;
  UseFlags useFlags;
  Qualifiers qualifiers;
  NameSpace* nameSpace;
  NameEntry* name;
  TypeRecord* type;
  NameEntry* linkName;  // the name it is emitted under, once that is given or computed

  // With kQualHasValue.
  CInt64 intValue;
  double floatValue;

  // Functions.
  InlineFunction* inlineFunction;
  TemplateInfo* templateInfo;  // with kFuncTemplate
  DefaultArgConstructor* defaultArgConstructor;

  // DataKind::Alias.
  ObjectRecord* aliased;
  ClassPath* aliasPath;  // a using-declaration of a member function: the way to its class
  int32_t aliasOffset;   // a member of an unnamed union: its offset in `aliased`

  // DataKind::Absolute.
  uint32_t address;

  // DataKind::HeldData.
  uint8_t* heldBytes;
  DataRelocation* heldRelocations;
  int32_t heldLength;

  // DataKind::TemplateParam.
  ExprNode* templateArgument;

  // The code generator's.
  int32_t intrinsic;  // with kFuncIntrinsic: its number
  VarInfo* varInfo;
  ObjectRecord* backEndData;  // a companion object; not stored in precompiled headers

  static bool Holds(ObjectKind k) { return k == ObjectKind::Object; }
  FunctionType* Function() const { return type->As<FunctionType>(); }
};

// The objects bound to one name: one object or several functions, then at most one tag.
struct ObjectList {
  ObjectList* next;
  ObjectBase* object;
};

// A function's arguments, locals or temporaries.
struct VariableList {
  VariableList* next;
  ObjectRecord* object;
};

// ---- Constructors. A null DeclInfo leaves the name, type and qualifiers to the caller. ----

// A typedef that is not yet bound.
TypedefObject* CParser_NewTypedefObject(TypeRecord* type, Qualifiers qualifiers);
// A data object of the current scope, not yet bound.
ObjectRecord* CParser_NewDataObject(const DeclInfo* decl);
// A function object of the current scope, not yet bound.
ObjectRecord* CParser_NewFunctionObject(const DeclInfo* decl);
// An empty data object of the global scope, not bound.
ObjectRecord* CParser_NewGlobalDataObject();
// An empty function object of the global scope, not bound.
ObjectRecord* CParser_NewGlobalFunctionObject();
// A permanent local that has only the declaration's linkage flags.
ObjectRecord* CParser_NewLocalObject(const DeclInfo* decl);
// A local from the function pool; `remember` adds it to the current function's locals.
ObjectRecord* CParser_NewTemporaryObject(const DeclInfo* decl, bool remember);
// An unbound alias for the bytes at `offset` in `aliased`, with its name and type.
ObjectRecord* CParser_CopyAsAlias(ObjectRecord* aliased, int32_t offset);
// Binds an alias for `aliased` in the current scope.
ObjectRecord* CParser_NewAliasObject(ObjectRecord* aliased, int32_t offset);
// Takes over the declaration's section and linkage, and lets the code generator place the object.
void CParser_UpdateObject(ObjectRecord* object, const DeclInfo* decl);
// Takes over the linkage that __declspec and the pragmas ask for.
void CParser_ApplyLinkageFlags(ObjectRecord* object, const DeclInfo* decl);
// Adds the dll bit that #pragma import or export asks for, on a target that has such bits.
Qualifiers CParser_AddPragmaDllQualifiers(Qualifiers qualifiers);

// ---- Queries ----

// Whether the object is const.
bool CParser_IsConstObject(const ObjectRecord* object);
// Whether the object is volatile.
bool CParser_IsVolatileObject(const ObjectRecord* object);
// Whether other units cannot see it. A static inline function may become multiply definable here.
bool CParser_HasInternalLinkage(ObjectRecord* object);
// Whether the function is one of the whole program although each unit may define it, as an inline
// function or a template's instance is.
bool CParser_IsSharedFunction(ObjectRecord* function);
// For a virtual function: true, with its class and the offset of its slot.
bool CParser_GetVirtualFunctionSlot(const ObjectRecord* object, ClassType** cls, int32_t* offset);
// Whether the object is a pascal function.
bool CParser_IsPascalFunction(const ObjectRecord* object);
