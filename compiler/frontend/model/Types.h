// The records of all types, the built-in types and the constructors of derived types.
//
// Basic types are static records and are recognised by address. Enumerations, structures and
// classes are made once and compared by identity; every other type is built afresh by each
// declarator and compared by structure. Records live in the permanent pool.
#pragma once

#include <cstdint>

#include "compiler/frontend/model/Qualifiers.h"
#include "compiler/frontend/model/RecordFamily.h"

struct BaseClass;
struct ClassFriend;
struct ClassPath;
struct ClassType;
struct EnumConstant;
struct ExceptionSpec;
struct ExprNode;
struct MemberVar;
struct NameEntry;
struct NameSpace;
struct ObjCClassInfo;
struct ObjCProtocolList;
struct SOMClassInfo;
struct TemplateArgument;
struct TemplateInfo;
struct TemplateInstance;
struct VTableRecord;
struct VirtualBase;

constexpr int32_t kPointerSize = 4;
constexpr int32_t kMemberFunctionPointerSize = 12;
constexpr int32_t kMaxTypeSize = INT32_MAX;

enum class TypeKind : int8_t {
  Placeholder = -1,  // the hole in a parenthesised declarator
  Void = 0,
  Integral = 1,
  Floating = 2,
  Enum = 3,
  Struct = 4,  // a structure or union of C
  Class = 5,   // every structure, union and class of C++
  Function = 6,
  Bitfield = 7,
  TemplateParam = 9,
  MemberPointer = 10,
  Pointer = 11,  // references too
  Array = 12,
};

// Ordered by conversion rank.
enum class IntegralKind : uint8_t {
  Bool,
  Char,
  SChar,
  UChar,
  WChar,
  Short,
  UShort,
  Int,
  UInt,
  Long,
  ULong,
  LongLong,
  ULongLong,
  Float,
  ShortDouble,
  Double,
  LongDouble,
};

// The head of every type. Use Is<T>(), As<T>() and TryAs<T>() to reach the rest.
struct TypeRecord : RecordFamily<TypeRecord> {
  TypeKind kind;
  int32_t size;  // 0 for void, functions and incomplete types
};

struct BasicType : TypeRecord {
  IntegralKind integralKind;

  static bool Holds(TypeKind k) { return k == TypeKind::Integral || k == TypeKind::Floating; }
};

struct PointerType : TypeRecord {
  TypeRecord* target;
  Qualifiers qualifiers;        // the pointer's own const and volatile, and kQualReference
  ObjCProtocolList* protocols;  // only with kQualHasProtocols

  static bool Holds(TypeKind k) { return k == TypeKind::Pointer; }
  bool IsReference() const { return qualifiers & kQualReference; }
};

// The size is that of the whole array, 0 for an unknown bound.
struct ArrayType : TypeRecord {
  TypeRecord* element;

  static bool Holds(TypeKind k) { return k == TypeKind::Array; }
};

struct EnumType : TypeRecord {
  NameSpace* nameSpace;  // the nearest enclosing scope that is not a function's
  EnumConstant* enumerators;
  BasicType* underlying;
  NameEntry* name;

  static bool Holds(TypeKind k) { return k == TypeKind::Enum; }
};

struct StructMember {
  StructMember* next;
  TypeRecord* type;
  NameEntry* name;
  int32_t offset;
  Qualifiers qualifiers;
};

struct StructMemberIndex;

struct StructType : TypeRecord {
  NameEntry* name;  // the tag, or null
  StructMember* members;
  bool isUnion;
  uint8_t alignment;
  bool isBeingDefined;  // its body is being parsed
  // A cache over a long `members`, keyed by address. Whoever stores the type leaves it null.
  mutable StructMemberIndex* index;

  static bool Holds(TypeKind k) { return k == TypeKind::Struct; }
};

// The size is that of the base type.
struct BitfieldType : TypeRecord {
  TypeRecord* base;
  uint8_t bitOffset;  // the first bit inside the storage unit, set by the layout
  uint8_t bitWidth;

  static bool Holds(TypeKind k) { return k == TypeKind::Bitfield; }
};

struct MemberPointerType : TypeRecord {
  TypeRecord* target;     // a function target starts with two hidden arguments
  TypeRecord* cls;        // a ClassType, or a TemplateParamType inside a template
  Qualifiers qualifiers;  // the member pointer's own

  static bool Holds(TypeKind k) { return k == TypeKind::MemberPointer; }
};

struct TemplateParamType : TypeRecord {
  int32_t index;

  static bool Holds(TypeKind k) { return k == TypeKind::TemplateParam; }
};

// ---- Classes ----

using ClassFlags = uint16_t;

constexpr ClassFlags kClassHandleBased = 0x1;
constexpr ClassFlags kClassComplete = 0x2;  // laid out: size, offsets and alignment are final
constexpr ClassFlags kClassMultipleInheritance = 0x4;
constexpr ClassFlags kClassAbstract = 0x8;
constexpr ClassFlags kClassObjC = 0x10;
constexpr ClassFlags kClassHasVirtualBases = 0x20;
constexpr ClassFlags kClassHasConversion = 0x40;
constexpr ClassFlags kClassDefaultArgCtor =
    0x80;                                      // default constructor made from default arguments
constexpr ClassFlags kClassTemplate = 0x100;   // the pattern of a class template
constexpr ClassFlags kClassDependent = 0x200;  // C<T> inside a template declaration
constexpr ClassFlags kClassInstance = 0x800;   // an instance of a class template
constexpr ClassFlags kClassEmpty = 0x1000;
constexpr ClassFlags kClassNoTypeInfo = 0x2000;  // no type-information words in the virtual table
constexpr ClassFlags kClassNonSimple = 0x4000;
constexpr ClassFlags kClassVBaseCtorOffsets = 0x8000;

enum class ClassKey : uint8_t { Struct, Union, Class };

// The __declspec linkage of a class, which its member declarations inherit.
using ClassLinkage = uint8_t;

constexpr ClassLinkage kClassLinkInternal = 1;
constexpr ClassLinkage kClassLinkImport = 2;
constexpr ClassLinkage kClassLinkExport = 4;

struct ClassType : TypeRecord {
  // The member scope; for a pattern or a dependent class, the scope that declares the template.
  NameSpace* members;
  NameEntry* name;
  BaseClass* bases;
  VirtualBase* virtualBases;
  MemberVar* dataMembers;
  ClassFriend* friends;
  VTableRecord* vtable;
  SOMClassInfo* som;
  ObjCClassInfo* objc;
  ClassFlags flags;
  ClassKey classKey;
  bool hasKeyFunction;
  uint8_t alignment;
  ClassLinkage linkage;
  Qualifiers dll;       // kQualDllImport or kQualDllExport
  bool isBeingDefined;  // its body is being parsed

  TemplateInfo* templateInfo;           // a pattern, an instance or a dependent class
  TemplateInstance* templateInstance;   // an instance
  TemplateArgument* templateArguments;  // a dependent class
  bool bodyGiven;                       // an instance: a body has been parsed for it
  bool specialised;                     // an instance: it does not come from the template

  static bool Holds(TypeKind k) { return k == TypeKind::Class; }
  bool IsComplete() const { return flags & kClassComplete; }
};

// ---- Functions ----

using FunctionFlags = uint32_t;

constexpr FunctionFlags kFuncPascal = 0x1;
constexpr FunctionFlags kFuncDefined = 0x2;  // the body is pending or has been parsed
constexpr FunctionFlags kFuncKey = 0x4;      // its definition brings the virtual table
constexpr FunctionFlags kFuncPure = 0x8;
constexpr FunctionFlags kFuncMember = 0x10;
constexpr FunctionFlags kFuncOverrides = 0x20;
constexpr FunctionFlags kFuncConversion = 0x40;
constexpr FunctionFlags kFuncMemberPointerTarget = 0x80;  // starts with two hidden arguments
constexpr FunctionFlags kFuncGenerated = 0x100;
constexpr FunctionFlags kFuncIntrinsic = 0x200;
constexpr FunctionFlags kFuncTemplate = 0x400;
constexpr FunctionFlags kFuncAutoInline = 0x1000;
constexpr FunctionFlags kFuncConstructor = 0x2000;
constexpr FunctionFlags kFuncDestructor = 0x4000;
constexpr FunctionFlags kFuncObjCMethod = 0x8000;
constexpr FunctionFlags kFuncStdcall = 0x10000;
constexpr FunctionFlags kFuncDllImport = 0x40000;
constexpr FunctionFlags kFuncDllExport = 0x80000;
constexpr FunctionFlags kFuncDestructorVariant = 0x100000;  // added to the destructor by the ABI
constexpr FunctionFlags kFuncCdecl = 0x04000000;

// The flags that take part in a function type's identity.
constexpr FunctionFlags kFuncConventionMask = kFuncPascal | kFuncStdcall;

struct FunctionArgument {
  FunctionArgument* next;
  NameEntry* name;
  ExprNode* defaultArg;
  TypeRecord* type;
  Qualifiers qualifiers;  // on `this`: those of the member function
  StorageClass storage;
};

struct FunctionType : TypeRecord {
  FunctionArgument* args;  // null: takes none
  ExceptionSpec* exceptions;
  TypeRecord* returnType;
  Qualifiers returnQualifiers;
  FunctionFlags flags;

  // Only with kFuncMember.
  ClassType* cls;
  int32_t vtableOffset;  // the index of a virtual function until the layout makes it a slot offset
  bool isStatic;

  static bool Holds(TypeKind k) { return k == TypeKind::Function; }
  bool IsMember() const { return flags & kFuncMember; }
  bool HasThis() const { return IsMember() && !isStatic; }
};

// Ends a list that was declared with "...". It has no type.
extern FunctionArgument EllipsisArgument;
// The whole list of a C function whose arguments are unknown. It has no type.
extern FunctionArgument OldStyleArgumentList;

// Whether `arg` describes an argument, rather than ending the list in one of the three ways.
inline bool IsDeclaredArgument(const FunctionArgument* arg) {
  return arg && arg != &EllipsisArgument && arg != &OldStyleArgumentList;
}

// ---- Built-in types ----

extern TypeRecord TypePlaceholder, TypeVoid;
extern BasicType TypeBool, TypeChar, TypeSChar, TypeUChar, TypeWChar, TypeShort, TypeUShort;
extern BasicType TypeInt, TypeUInt, TypeLong, TypeULong, TypeLongLong, TypeULongLong;
extern BasicType TypeFloat, TypeShortDouble, TypeDouble, TypeLongDouble;
extern PointerType TypeVoidPtr;
extern FunctionType TypeVoidFunc;

// The value of a pointer to member function, and the record that a handler keeps.
extern StructType PtmfStructType, ExceptionStructType;

// ---- Kinds ----

inline bool IsVoid(const TypeRecord* t) { return t->kind == TypeKind::Void; }
inline bool IsIntegral(const TypeRecord* t) { return t->kind == TypeKind::Integral; }
inline bool IsFloating(const TypeRecord* t) { return t->kind == TypeKind::Floating; }
inline bool IsEnum(const TypeRecord* t) { return t->kind == TypeKind::Enum; }
inline bool IsStruct(const TypeRecord* t) { return t->kind == TypeKind::Struct; }
inline bool IsClass(const TypeRecord* t) { return t->kind == TypeKind::Class; }
inline bool IsFunction(const TypeRecord* t) { return t->kind == TypeKind::Function; }
inline bool IsBitfield(const TypeRecord* t) { return t->kind == TypeKind::Bitfield; }
inline bool IsTemplateParam(const TypeRecord* t) { return t->kind == TypeKind::TemplateParam; }
inline bool IsMemberPointer(const TypeRecord* t) { return t->kind == TypeKind::MemberPointer; }
inline bool IsArray(const TypeRecord* t) { return t->kind == TypeKind::Array; }
// True for references too.
inline bool IsPointer(const TypeRecord* t) { return t->kind == TypeKind::Pointer; }
inline bool IsReference(const TypeRecord* t) {
  return IsPointer(t) && static_cast<const PointerType*>(t)->IsReference();
}
inline bool IsIntegralOrEnum(const TypeRecord* t) { return IsIntegral(t) || IsEnum(t); }
inline bool IsArithmetic(const TypeRecord* t) { return IsIntegralOrEnum(t) || IsFloating(t); }
// Whether the type is an integer as wide as `long long`. The size is tested first: few types have
// it.
inline bool IsEightByteInteger(const TypeRecord* t) {
  return t->size == TypeLongLong.size && IsIntegralOrEnum(t);
}
inline bool IsStructOrClass(const TypeRecord* t) { return IsStruct(t) || IsClass(t); }
inline bool IsSOMClass(const TypeRecord* t) {
  return IsClass(t) && static_cast<const ClassType*>(t)->som;
}

// The innermost element of an array; any other type itself.
inline TypeRecord* StripArrays(TypeRecord* t) {
  while (IsArray(t)) t = static_cast<ArrayType*>(t)->element;
  return t;
}
inline const TypeRecord* StripArrays(const TypeRecord* t) {
  return StripArrays(const_cast<TypeRecord*>(t));
}

// The underlying type of an enumeration; any other type itself.
inline TypeRecord* StripEnum(TypeRecord* t) {
  return IsEnum(t) ? static_cast<EnumType*>(t)->underlying : t;
}
inline const TypeRecord* StripEnum(const TypeRecord* t) {
  return StripEnum(const_cast<TypeRecord*>(t));
}

// The type that a reference refers to; any other type itself.
inline TypeRecord* StripReference(TypeRecord* t) {
  return IsReference(t) ? static_cast<PointerType*>(t)->target : t;
}

// ---- Constructors ----

// A pointer to `target`, with its own qualifiers.
PointerType* CDecl_NewPointerType(TypeRecord* target, Qualifiers qualifiers = 0);
// A reference to `target`.
PointerType* CDecl_NewReferenceType(TypeRecord* target);
// An array of `size` bytes in all.
ArrayType* CDecl_NewArrayType(TypeRecord* element, int32_t size);
// A nameless structure without members, for the compiler's own data.
StructType* CDecl_NewStructType(int32_t size, int alignment);
// A function without arguments or flags.
FunctionType* CDecl_NewFunctionType(TypeRecord* returnType);
// A copy that can be changed while a typedef keeps the original. The arguments are shared.
FunctionType* CDecl_CopyFunctionType(const FunctionType* type);
// A zeroed argument.
FunctionArgument* CParser_NewFunctionArgument();
// Puts an unnamed argument in front of the function's list.
void CDecl_PrependArgument(FunctionType* function, TypeRecord* type);

// ---- Queries ----

// The signed type of 1, 2, 4 or (when enumerations may be that wide) 8 bytes; else long.
BasicType* CDecl_SignedTypeOfSize(int32_t size);
// The unsigned counterpart of CDecl_SignedTypeOfSize.
BasicType* CDecl_UnsignedTypeOfSize(int32_t size);
// The basic type of that kind, such as a literal's.
BasicType* CParser_GetBasicTypeByCode(IntegralKind kind);
// The type of comparisons and logical operators.
BasicType* CParser_GetBoolResultType();
// True for unsigned integral types, bool, wchar_t and pointers; an enumeration by its underlying
// type.
bool CParser_IsUnsignedType(const TypeRecord* type);
// The const and volatile that apply to a value of the type: a pointer's own, else those given.
inline Qualifiers CParser_GetCVQualifiers(const TypeRecord* type, Qualifiers qualifiers) {
  type = StripArrays(type);
  if (auto* pointer = type->TryAs<PointerType>()) return pointer->qualifiers & kQualCV;
  if (auto* pointer = type->TryAs<MemberPointerType>()) return pointer->qualifiers & kQualCV;
  return qualifiers & kQualCV;
}
// Whether a value of the type and qualifiers is const.
inline bool CParser_IsConstType(const TypeRecord* type, Qualifiers qualifiers) {
  return CParser_GetCVQualifiers(type, qualifiers) & kQualConst;
}
// Whether a value of the type and qualifiers is volatile.
inline bool CParser_IsVolatileType(const TypeRecord* type, Qualifiers qualifiers) {
  return CParser_GetCVQualifiers(type, qualifiers) & kQualVolatile;
}
// Whether the expression is const.
bool CParser_IsConstNode(const ExprNode* node);
// Whether the expression is volatile.
bool CParser_IsVolatileNode(const ExprNode* node);
// The first member of that name, or null.
StructMember* CParser_FindStructMember(const StructType* type, const NameEntry* name);
// Appends to the member list.
void CParser_AppendStructMember(StructType* type, StructMember* member);

// ---- Checks: each reports why the type will not do, and then returns false ----

// The type has a size; a class-template instance is instantiated for it.
bool CDecl_CheckCompleteType(TypeRecord* type);
// A value of the type can exist: it is not void, a function or an abstract class.
bool CDecl_CheckValueType(TypeRecord* type);
// A value of the type can be passed or declared.
bool CDecl_CheckParameterType(TypeRecord* type);
// An array of the type can exist.
bool CDecl_CheckArrayElementType(TypeRecord* type);
// A function can return the type.
bool CDecl_CheckReturnType(TypeRecord* type);

// ---- Identity and compatibility ----

enum class PointerMatch : int8_t {
  ToVoid = -1,  // the second points to void, the first does not
  Different = 0,
  Same = 1,
};

enum class OverloadMatch : uint8_t { Different, Same, SameButForReferences };

// Set by CParser_ComparePointerTypes when only the first points to void. The caller clears it.
extern bool ConvertedFromVoidPointer;

// Structural identity; an unknown array bound matches any.
bool CParser_IsSameType(const TypeRecord* a, const TypeRecord* b);
// Identity of argument lists; an old-style list matches a promoted one.
bool CParser_IsSameArgumentList(const FunctionArgument* a, const FunctionArgument* b);
// Whether an old-style call would pass these arguments correctly.
bool CParser_IsPromotedArgumentList(const FunctionArgument* list);
// The compatibility of C: void pointers match any pointer, and pointer qualifiers do not count.
bool CParser_IsCompatibleType(const TypeRecord* a, const TypeRecord* b);
// Compatibility of argument lists.
bool CParser_IsCompatibleArgumentList(const FunctionArgument* a, const FunctionArgument* b);
// Compatibility of the targets of two member pointers.
bool CParser_IsCompatibleMemberPointerTarget(const TypeRecord* a, const TypeRecord* b);
// Whether a pointer of type `a` converts to `b`, qualifiers aside.
PointerMatch CParser_ComparePointerTypes(const TypeRecord* a, const TypeRecord* b);
// Whether two argument lists declare different overloads.
OverloadMatch CParser_CompareOverloadArgumentLists(const FunctionArgument* a,
                                                   const FunctionArgument* b);
