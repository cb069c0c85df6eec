// The built-in types, the constructors of derived types, and the checks that a declaration makes
// of a type before it uses it.

#include "compiler/frontend/model/Types.h"

#include <bit>
#include <iterator>

#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/ExprNode.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

// Holds the shared records of the built-in types, makes derived types in the permanent pool,
// answers questions about types, finds structure members, and checks whether a type may be used in
// a declaration. The built-in records are told apart by address, while each constructor call makes
// a new record, which is why derived types must be compared by structure. The checks build on one
// another: array elements need a complete type and then pass the parameter check, which results
// other than void pass too, and which itself starts with the value check. A failing check reports
// its error and returns false.
constexpr TypeRecord Head(TypeKind kind, int32_t size) { return {{}, kind, size}; }

// Every kind that comes before Float in IntegralKind becomes an integral type, so a new integer
// kind must be placed before it.
constexpr BasicType Basic(IntegralKind kind, int32_t size) {
  return {Head(kind < IntegralKind::Float ? TypeKind::Integral : TypeKind::Floating, size), kind};
}

constexpr StructType OpaqueWords(int count) {
  return {Head(TypeKind::Struct, count * kPointerSize), nullptr, nullptr, false, kPointerSize};
}

bool Reject(ErrorCode code) {
  CError_Error(code);
  return false;
}

bool EnumsMayBeLongLong() { return gOptions.longlong && gOptions.longlong_enums; }

}  // namespace

// The size of 1 makes CDecl_CheckCompleteType accept the placeholder; void and function types have
// size 0 and are refused there.
constinit TypeRecord TypePlaceholder = Head(TypeKind::Placeholder, 1);
constinit TypeRecord TypeVoid = Head(TypeKind::Void, 0);
constinit BasicType TypeBool = Basic(IntegralKind::Bool, 1);
constinit BasicType TypeChar = Basic(IntegralKind::Char, 1);
constinit BasicType TypeSChar = Basic(IntegralKind::SChar, 1);
constinit BasicType TypeUChar = Basic(IntegralKind::UChar, 1);
constinit BasicType TypeWChar = Basic(IntegralKind::WChar, 2);
constinit BasicType TypeShort = Basic(IntegralKind::Short, 2);
constinit BasicType TypeUShort = Basic(IntegralKind::UShort, 2);
constinit BasicType TypeInt = Basic(IntegralKind::Int, 4);
constinit BasicType TypeUInt = Basic(IntegralKind::UInt, 4);
// As large as TypeInt, yet a type of its own, because its record is another one.
constinit BasicType TypeLong = Basic(IntegralKind::Long, 4);
constinit BasicType TypeULong = Basic(IntegralKind::ULong, 4);
constinit BasicType TypeLongLong = Basic(IntegralKind::LongLong, 8);
constinit BasicType TypeULongLong = Basic(IntegralKind::ULongLong, 8);
constinit BasicType TypeFloat = Basic(IntegralKind::Float, 4);
constinit BasicType TypeShortDouble = Basic(IntegralKind::ShortDouble, 8);
constinit BasicType TypeDouble = Basic(IntegralKind::Double, 8);
constinit BasicType TypeLongDouble = Basic(IntegralKind::LongDouble, 8);
constinit PointerType TypeVoidPtr = {Head(TypeKind::Pointer, kPointerSize), &TypeVoid};
constinit FunctionType TypeVoidFunc = {Head(TypeKind::Function, 0), nullptr, nullptr, &TypeVoid};
constinit StructType PtmfStructType = OpaqueWords(3);
constinit StructType ExceptionStructType = OpaqueWords(6);

// Both are marks that are known by their address, so an argument list must link to these very
// records and never to copies.
constinit FunctionArgument EllipsisArgument{};
constinit FunctionArgument OldStyleArgumentList{};

// ---- Constructors ----

PointerType* CDecl_NewPointerType(TypeRecord* target, Qualifiers qualifiers) {
  return permanentPool.Copy(PointerType{Head(TypeKind::Pointer, kPointerSize), target, qualifiers});
}

PointerType* CDecl_NewReferenceType(TypeRecord* target) {
  return CDecl_NewPointerType(target, kQualReference);
}

// `size` is in bytes for the whole array, not a count of elements: int[3] needs 12, and 0 stands
// for an unknown bound.
ArrayType* CDecl_NewArrayType(TypeRecord* element, int32_t size) {
  return permanentPool.Copy(ArrayType{Head(TypeKind::Array, size), element});
}

StructType* CDecl_NewStructType(int32_t size, int alignment) {
  auto* type = permanentPool.Copy(StructType{Head(TypeKind::Struct, size)});
  // The alignment is kept in 8 bits, so it must not exceed 255.
  type->alignment = static_cast<uint8_t>(alignment);
  return type;
}

FunctionType* CDecl_NewFunctionType(TypeRecord* returnType) {
  // The copy starts with the empty argument list of TypeVoidFunc, and its flags.
  FunctionType* type = permanentPool.Copy(TypeVoidFunc);
  type->returnType = returnType;
  return type;
}

// A shallow copy: both types share their argument records. Prepending to one leaves the other as
// it was, but a change to a shared argument shows in both.
FunctionType* CDecl_CopyFunctionType(const FunctionType* type) { return permanentPool.Copy(*type); }

FunctionArgument* CParser_NewFunctionArgument() { return permanentPool.New<FunctionArgument>(); }

void CDecl_PrependArgument(FunctionType* function, TypeRecord* type) {
  FunctionArgument* argument = CParser_NewFunctionArgument();
  argument->type = type;
  // Each new argument goes to the front, so several must be added in reverse order.
  argument->next = function->args;
  function->args = argument;
}

// ---- Queries ----

BasicType* CDecl_SignedTypeOfSize(int32_t size) {
  for (BasicType* type : {&TypeSChar, &TypeShort, &TypeInt}) {
    if (type->size == size) return type;
  }
  // Size 4 has already given TypeInt, so TypeLong is only the answer for sizes without a match,
  // among them 8 when long long enumerations are off.
  return size == TypeLongLong.size && EnumsMayBeLongLong() ? &TypeLongLong : &TypeLong;
}

BasicType* CDecl_UnsignedTypeOfSize(int32_t size) {
  for (BasicType* type : {&TypeUChar, &TypeUShort, &TypeUInt}) {
    if (type->size == size) return type;
  }
  return size == TypeULongLong.size && EnumsMayBeLongLong() ? &TypeULongLong : &TypeULong;
}

BasicType* CParser_GetBasicTypeByCode(IntegralKind kind) {
  // The order must be that of IntegralKind, whose value is the index; entry 7, for example, is
  // TypeInt. The assertion catches only a kind beyond the end, not a wrong order.
  static constexpr BasicType* kByKind[] = {
      &TypeBool,      &TypeChar,  &TypeSChar,       &TypeUChar,  &TypeWChar,     &TypeShort,
      &TypeUShort,    &TypeInt,   &TypeUInt,        &TypeLong,   &TypeULong,     &TypeLongLong,
      &TypeULongLong, &TypeFloat, &TypeShortDouble, &TypeDouble, &TypeLongDouble};
  const auto index = static_cast<size_t>(kind);
  CError_Assert(index < std::size(kByKind));
  return kByKind[index];
}

BasicType* CParser_GetBoolResultType() {
  return gOptions.cplusplus && gOptions.bool_ ? &TypeBool : &TypeInt;
}

bool CParser_IsUnsignedType(const TypeRecord* type) {
  type = StripEnum(type);
  // Pointers, and with them references, count as unsigned; floating types and structures do not.
  if (!IsIntegral(type)) return IsPointer(type);
  switch (type->As<BasicType>()->integralKind) {
    case IntegralKind::Bool:
    case IntegralKind::UChar:
    case IntegralKind::WChar:
    case IntegralKind::UShort:
    case IntegralKind::UInt:
    case IntegralKind::ULong:
    case IntegralKind::ULongLong: return true;
    case IntegralKind::Char: return gOptions.unsigned_char;
    default: return false;
  }
}

bool CParser_IsConstNode(const ExprNode* node) {
  // The record of a type is shared and cannot say const for one expression, so the node's flags
  // supply the qualifiers.
  return CParser_IsConstType(node->type, node->flags);
}

bool CParser_IsVolatileNode(const ExprNode* node) {
  return CParser_IsVolatileType(node->type, node->flags);
}

// Most structures are searched as the list they are. A long one gets an open-addressed index of
// the first member of each name at its first search, which is built again once the list has
// another head or tail. Only the list decides which member is found, so no output depends on it.
struct StructMemberIndex {
  const StructMember* first;
  const StructMember* last;
  // The number of slots less one; that number is a power of two, so the mask wraps a probe around.
  size_t mask;
  StructMember** slots;
};

namespace {

constexpr size_t kMaxUnindexedMembers = 16;
constexpr size_t kSlotsPerMember = 4;

StructMember*& SlotOf(const StructMemberIndex& index, const NameEntry* name) {
  constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
  // Names are compared and hashed by address. The multiplication spreads the address over the
  // upper bits, as its lowest bits hardly vary. The probe ends at the name or at an empty slot,
  // and there is always one because at most a quarter of the slots are filled.
  size_t slot = (reinterpret_cast<uintptr_t>(name) * kGoldenRatio >> 32) & index.mask;
  while (index.slots[slot] && index.slots[slot]->name != name) slot = (slot + 1) & index.mask;
  return index.slots[slot];
}

const StructMemberIndex& IndexOf(const StructType* type) {
  const StructMemberIndex* known = type->index;
  // Appending gives the old last member a successor and prepending changes the head, so both are
  // noticed. A member inserted in the middle or renamed is not. `last` is set because only lists
  // of more than 16 members come here.
  if (known && known->first == type->members && !known->last->next) return *known;
  size_t count = 0;
  const StructMember* last = nullptr;
  for (const StructMember* member = type->members; member; member = member->next, ++count)
    last = member;
  // 17 members ask for 68 slots and get 128, with a mask of 127.
  const size_t size = std::bit_ceil(count * kSlotsPerMember);
  auto* index = permanentPool.Copy(StructMemberIndex{type->members, last, size - 1,
                                                     permanentPool.NewArray<StructMember*>(size)});
  for (StructMember* member = type->members; member; member = member->next) {
    StructMember*& slot = SlotOf(*index, member->name);
    // The first member of a name keeps the slot, as a walk down the list would find it.
    if (!slot) slot = member;
  }
  return *(type->index = index);
}

}  // namespace

StructMember* CParser_FindStructMember(const StructType* type, const NameEntry* name) {
  StructMember* member = type->members;
  for (size_t searched = 0; member && searched < kMaxUnindexedMembers; ++searched) {
    if (member->name == name) return member;
    member = member->next;
  }
  // Reached with a member left only when the list has more than 16. A name that is not in the list
  // leads to an empty slot, which gives null.
  return member ? SlotOf(IndexOf(type), name) : nullptr;
}

void CParser_AppendStructMember(StructType* type, StructMember* member) {
  // Walks the links rather than the members, so an empty list needs no case of its own. The `next`
  // of `member` should be null, or what follows it joins the list too.
  StructMember** end = &type->members;
  while (*end) end = &(*end)->next;
  *end = member;
}

// ---- Checks ----

bool CDecl_CheckCompleteType(TypeRecord* type) {
  if (auto* cls = type->TryAs<ClassType>()) {
    if (cls->IsComplete()) return true;
    // An instance of a class template may not be instantiated yet, so this check can do that work
    // and is more than a query.
    if ((cls->flags & kClassInstance) && CTemplate_InstantiateClass(cls)) return true;
  } else if (type->size != 0) {
    return true;
  }

  if (IsVoid(type)) return Reject(ErrorCode::IllegalUseOfVoid);
  if (IsFunction(type)) return Reject(ErrorCode::IllegalType);
  // An array of unknown bound, such as int[], ends here with its size of 0.
  if (!IsStructOrClass(type)) return Reject(ErrorCode::DataTypeIncomplete);
  CError_Error(ErrorCode::IncompleteType, type);
  return false;
}

bool CDecl_CheckValueType(TypeRecord* type) {
  if (IsVoid(type)) return Reject(ErrorCode::IllegalUseOfVoid);
  if (IsFunction(type)) return Reject(ErrorCode::IllegalType);
  auto* cls = type->TryAs<ClassType>();
  // Completeness is not tested here, so a declaration may still name an undefined class as a
  // parameter or result.
  if (!cls || !(cls->flags & kClassAbstract)) return true;
  CError_AbstractClassError(cls);
  return false;
}

bool CDecl_CheckParameterType(TypeRecord* type) {
  if (!CDecl_CheckValueType(type)) return false;
  auto* cls = type->TryAs<ClassType>();
  // Only the class itself is refused; a pointer to it is no ClassType and passes.
  if (cls && (cls->flags & kClassHandleBased)) return Reject(ErrorCode::IllegalUseOfHandleObject);
  if (cls && cls->objc) return Reject(ErrorCode::IllegalUseOfObjCObject);
  return true;
}

bool CDecl_CheckArrayElementType(TypeRecord* type) {
  // Goes first because it may instantiate the class, whose flags the later checks read.
  if (!CDecl_CheckCompleteType(type)) return false;
  if (IsSOMClass(type)) return Reject(ErrorCode::SomClassArray);
  if (IsReference(type)) return Reject(ErrorCode::IllegalReference);
  return CDecl_CheckParameterType(type);
}

bool CDecl_CheckReturnType(TypeRecord* type) {
  // Must come before the parameter check, which would refuse void.
  if (IsVoid(type)) return true;
  if (IsSOMClass(type)) return Reject(ErrorCode::SomClassResult);
  return CDecl_CheckParameterType(type);
}

// `where` is filled in at the call of As, so the error names the cast and not this function.
void Model_BadDowncast(std::source_location where) { CError_InternalError(where); }
