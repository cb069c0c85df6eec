// Pointers to members.
//
// A pointer to a data member is the member's offset plus one, so that null is 0. A pointer to a
// member function is a record of three words, which run-time routines test, compare, convert and
// call through.
#include <utility>

#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/expressions/ExprSupport.h"
#include "compiler/frontend/model/DataRelocation.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/target/ClassAbi.h"
#include "compiler/frontend/target/TargetTraits.h"

namespace {

// The record: what to add to `this`, the slot's offset in the table, and then either the offset of
// the table pointer in the object or the function's address.
constexpr int32_t kSlotWord = 4;
// Byte offset of the third word, which has two meanings; the slot word tells which one applies.
constexpr int32_t kTargetWord = 8;
// In the slot word this marks a function that isn't virtual, so the third word is its address.
constexpr int32_t kNoSlot = -1;

// Without the bias a pointer to the member at offset 0 would look like null.
constexpr int32_t kDataPointerBias = 1;
// What CClass_GetPathOffset gives when the path has no fixed offset; CExpr_ConvertMemberPointer
// must test for it before using the number.
constexpr int32_t kOffsetThroughVirtualBase = -1;

MemberPointerType* NewMemberPointerType(TypeRecord* target, ClassType* cls) {
  MemberPointerType* type = permanentPool.New<MemberPointerType>();
  type->kind = TypeKind::MemberPointer;
  // The two sizes also tell the kinds apart later: CExpr_ConvertMemberPointer refuses a conversion
  // between types of different size.
  type->size = IsFunction(target) ? kMemberFunctionPointerSize : kPointerSize;
  type->target = target;
  type->cls = cls;
  return type;
}

FunctionArgument* NewHiddenArgument(Qualifiers qualifiers, FunctionArgument* next) {
  FunctionArgument* argument = CParser_NewFunctionArgument();
  argument->next = next;
  argument->name = gNames.thisName;
  argument->type = CDecl_NewPointerType(&TypeVoid, kQualConst);
  argument->qualifiers = qualifiers;
  return argument;
}

// The function's type with the addresses of the record and the object in the place of `this`.
FunctionType* PointerTargetTypeOf(const FunctionType* function) {
  FunctionType* type = CDecl_NewFunctionType(function->returnType);
  type->returnQualifiers = function->returnQualifiers;
  // Of the function's own flags the calling convention alone is kept, and a mark is added for a
  // type that is called through a record.
  type->flags = (function->flags & kFuncConventionMask) | kFuncMemberPointerTarget;
  const FunctionArgument* self = function->args;
  // Skips the function's own `this` and puts two hidden arguments in its place. A member `int
  // f(int)` gets the arguments record, object, int, the order in which
  // CExpr_ParseMemberPointerCall lists them. The qualifiers of the old `this` move to the object's
  // argument, so const and non-const overloads still have different types. The function must have
  // a `this`.
  type->args = NewHiddenArgument(kQualConst, NewHiddenArgument(self->qualifiers, self->next));
  return type;
}

void DeclareRecord(ObjectRecord* record, ObjectRecord* function) {
  uint8_t bytes[kMemberFunctionPointerSize] = {};
  DataRelocation* relocation = nullptr;
  ClassType* cls = nullptr;
  int32_t slot = kNoSlot;
  // A virtual function is found through the object at run time, so its record holds the slot and
  // the place of the table pointer, and needs no relocation.
  if (CParser_GetVirtualFunctionSlot(function, &cls, &slot)) {
    CError_Assert(cls->vtable);
    slot += kTarget.memberSlotBias;
    CMachine_WriteIntConst(&TypeLong, cls->vtable->vptrOffset, bytes + kTargetWord);
  } else {
    // The address isn't known yet, so the third word stays 0 in the bytes and a relocation at
    // offset 8 supplies it. The function is marked as referenced because the record now depends on
    // it.
    relocation = permanentPool.Copy(DataRelocation{nullptr, function, kTargetWord, 0});
    function->useFlags |= kUseReferenced;
  }
  // Written for both kinds: the biased slot, or -1 for a function that isn't virtual. The first
  // word stays 0, as a new record doesn't move `this`.
  CMachine_WriteIntConst(&TypeLong, slot, bytes + kSlotWord);
  CInit_DeclareData(record, bytes, relocation);
}

ExprNode* MakeRecordValue(ObjectRecord* function, bool initialise) {
  const FunctionType* type = function->Function();
  ObjectRecord* record =
      CInit_NewAnonymousObject(NewMemberPointerType(PointerTargetTypeOf(type), type->cls));
  // With initialise false the value has its proper type but no data is declared for it, which
  // suits a caller that just wants to try a conversion.
  if (initialise) DeclareRecord(record, function);
  return CExpr_MakeObjectValue(record);
}

ExprNode* IllegalConversion(TypeRecord* from, TypeRecord* to) {
  CError_Error(ErrorCode::IllegalExplicitConversion, from, to);
  return CExpr_NewErrorNode();
}

ExprNode* MoveDataPointer(ExprNode* e, int32_t offset, MemberPointerType* type) {
  // A constant is changed in place, and null stays 0. A member at offset 4 is stored as 5; with
  // its class at offset 8 in the derived one, it becomes 13.
  if (e->kind == EINTCONST) {
    if (!e->intValue.IsZero()) e->intValue = CInt64_Add(e->intValue, offset);
    return Retyped(e, type);
  }
  // The precomputed node stands for the value that the null check has already evaluated, so `e`
  // occurs once in the tree. Null passes through without the offset.
  ExprNode* value = CExpr_NewPrecomputedNode(&TypeLong);
  ExprNode* moved = CExpr_NewBinaryNode(value, CExpr_NewIntConstNode(&TypeLong, offset), EADD);
  return CExpr_NewConversionNode(CExpr_NewNullCheckNode(Retyped(e, &TypeLong), value, moved), type);
}

ExprNode* MoveFunctionPointer(ExprNode* e, int32_t offset, MemberPointerType* type) {
  // The record can't be changed by simple arithmetic, so a run-time routine gets the offset, the
  // address of the old record and a temporary for the new one. Its result is used as the address
  // of the converted record.
  ExprNode* call = CExpr2_NewFunctionCall(
      gRuntime.ptmfCast, CExpr_NewIntConstNode(&TypeLong, offset),
      CExpr_MemberFunctionPointerAddress(e), CExpr_NewTempNode(&PtmfStructType, false));
  return CExpr_NewIndirectNode(CExpr_RetypeAddress(call, type), type);
}

// Non-zero when two pointers to member functions differ; `other` may be the constant 0.
ExprNode* CompareFunctionPointers(ExprNode* pointer, ExprNode* other) {
  ExprNode* record = CExpr_MemberFunctionPointerAddress(pointer);
  // Against the constant 0 there is no second record, so another routine tests this one alone.
  if (!IsMemberPointer(other->type)) return CExpr2_NewFunctionCall(gRuntime.ptmfTest, record);
  return CExpr2_NewFunctionCall(gRuntime.ptmfCompare, record,
                                CExpr_MemberFunctionPointerAddress(other));
}

// The subobject that has the members of `cls`; null after an error.
ExprNode* SubobjectOf(ExprNode* object, TypeRecord* cls) {
  if (object->type == cls) return object;
  ClassType* derived = object->type->As<ClassType>();
  ClassType* base = cls->TryAs<ClassType>();
  if (!base || !CClass_IsBaseClass(derived, base, true, true)) {
    CError_Error(ErrorCode::IllegalType);
    return nullptr;
  }
  // The object exists, so its address is converted directly and without the test for null that a
  // pointer would need.
  ExprNode* address =
      CClass_ConvertClassPointer(CExpr_MakeAddressOf(object), derived, base, false, true);
  // The qualifiers of the whole object hold for its base too.
  return WithFlags(CExpr_NewIndirectNode(address, base), object->flags);
}

ExprNode* AccessDataMember(ExprNode* object, ExprNode* pointer) {
  TypeRecord* type = pointer->type->As<MemberPointerType>()->target;
  // The member is const or volatile if either the object or the pointer says so.
  const Qualifiers flags = CVOf(object) | CVOf(pointer);
  ExprNode* address = CExpr_MakeAddressOf(object);
  if (pointer->kind == EINTCONST) {
    // Takes the bias off while compiling: the pointer 5 means the member 4 bytes into the object.
    address = CExpr_AddByteOffset(address, pointer->intValue.SignedLow() - kDataPointerBias);
  } else {
    // The value is known at run time only, so it is added as it is, and the bias comes off as a
    // constant offset.
    address = CExpr_NewBinaryNode(address, Retyped(pointer, &TypeLong), EADD);
    address = CExpr_AddByteOffset(address, -kDataPointerBias);
  }

  const BitfieldType* bitfield = type->TryAs<BitfieldType>();
  // A bit-field is read through the address of its base type. The EBITFIELD node around that
  // address keeps the bit-field type, which the indirection itself doesn't show.
  TypeRecord* valueType = bitfield ? bitfield->base : type;
  address = CExpr_RetypeAddress(address, valueType);
  if (bitfield) address = Retyped(CExpr_NewUnaryNode(address, EBITFIELD), type);
  // For a member that is a reference, the result is the object it refers to.
  return CExpr_DereferenceReference(WithFlags(CExpr_NewIndirectNode(address, valueType), flags));
}

}  // namespace

ExprNode* CExpr_MemberFunctionPointerAddress(ExprNode* value) {
  // The run-time routines work on records in memory. A value that isn't an lvalue, such as the
  // result of a call, is put into a temporary first.
  return value->kind == EINDIRECT ? CExpr_MakeAddressOf(value)
                                  : CExpr2_MakeTempForReference(value, true);
}

ExprNode* CExpr_MakeMemberPointerConstant(ExprNode* node) {
  CError_Assert(node->kind == EMEMBER);
  ExprNode::Member& member = node->member;
  // A member named together with an object, as in `&object.member`, gives no pointer to member.
  if (member.object) return ErrorExpression(ErrorCode::ExpressionSyntaxError);
  // Set before the list is returned, because CExpr_MakeMemberFunctionPointer looks at it later to
  // see whether the `&` was written.
  node->memberAddressTaken = true;
  // An overloaded name can't be resolved without a target type, so the node goes back as it is.
  if (node->memberIsList) return node;

  const MemberVar* variable = member.candidates->object->TryAs<MemberVar>();
  if (!variable) return CExpr_MakeMemberFunctionPointer(node, nullptr, true);
  // The pointer belongs to the class at the end of the path, which for an inherited member can be
  // a base of the class that was named.
  ClassType* cls = LastClassOf(variable->usingPath ? variable->usingPath : member.path);
  ExprNode* constant = CExpr_NewIntConstNode(NewMemberPointerType(variable->type, cls),
                                             variable->offset + kDataPointerBias);
  return WithFlags(constant, variable->qualifiers);
}

// Returns the first candidate whose type fits, with aliases resolved, or null if there is none.
// The candidate's type is rebuilt with the two hidden arguments, because the target of a member
// pointer type has that form.
ObjectRecord* CExpr_FindMemberFunctionFor(const ExprNode* member, const MemberPointerType* type) {
  for (const ObjectList* cell = member->member.candidates; cell; cell = cell->next) {
    // Must come before the type is rebuilt, which relies on the function having a `this`.
    if (!IsNonStaticMemberFunction(cell->object)) continue;
    ObjectRecord* function = StripAliases(AsFunction(cell->object));
    if (CParser_IsCompatibleMemberPointerTarget(PointerTargetTypeOf(function->Function()),
                                                type->target)) {
      return function;
    }
  }
  return nullptr;
}

ExprNode* CExpr_MakeMemberFunctionPointer(ExprNode* node, TypeRecord* type, bool initialise) {
  CError_Assert(node->kind == EMEMBER);
  const ExprNode::Member& member = node->member;
  if (member.object) return ErrorExpression(ErrorCode::ExpressionSyntaxError);

  // Stays null when the wanted type isn't a member pointer; an overloaded name can then stand for
  // static functions at most.
  const MemberPointerType* target = type ? type->TryAs<MemberPointerType>() : nullptr;
  // Without the extensions the full form `&A::f` is expected. Leaving out the `&` or the class
  // gives a warning, and the conversion still goes on.
  if (target && !gOptions.cpp_extensions && !(node->memberAddressTaken && node->memberIsQualified))
    CError_Warning(ErrorCode::IllegalMemberPointerConversion);
  // A single function isn't compared with the target here. Its record has the function's own type,
  // and the caller has to convert or check it.
  if (!node->memberIsList)
    return MakeRecordValue(StripAliases(member.candidates->object->As<ObjectRecord>()), initialise);
  if (!target) return CExpr_MakeMemberFunctionList(member.candidates);

  ObjectRecord* function = CExpr_FindMemberFunctionFor(node, target);
  return function ? MakeRecordValue(function, initialise) : ErrorExpression(ErrorCode::IllegalType);
}

// Copies the static functions into a new list, in the same order, and leaves the candidates
// untouched. They need no object, so they can be used as ordinary overloaded functions.
ExprNode* CExpr_MakeMemberFunctionList(ObjectList* candidates) {
  ObjectList* statics = nullptr;
  ObjectList** tail = &statics;
  for (; candidates; candidates = candidates->next) {
    if (!AsFunction(candidates->object) || IsNonStaticMemberFunction(candidates->object)) continue;
    *tail = NewObjectList(candidates->object);
    tail = &(*tail)->next;
  }
  if (statics) return CExpr_NewOverloadSetNode(statics);
  CError_Warning(ErrorCode::IllegalMemberPointerConversion);
  return CExpr_NewErrorNode();
}

ExprNode* CExpr_ConvertMemberPointer(ExprNode* e, MemberPointerType* from, MemberPointerType* to) {
  // Different sizes mean that one points to a function and the other to data.
  if (from->size != to->size) return IllegalConversion(from, to);
  if (from->cls == to->cls) return Retyped(e, to);
  ClassType* fromClass = from->cls->TryAs<ClassType>();
  ClassType* toClass = to->cls->TryAs<ClassType>();
  if (!fromClass || !toClass) return IllegalConversion(from, to);

  bool ambiguous = false;
  ClassPath* path = CClass_GetBasePath(toClass, fromClass, nullptr, &ambiguous);
  // Looks first for the old class as a base of the new one, where the offset is added. If there is
  // no such path the opposite one is tried and the offset is subtracted. With the base at offset
  // 8, the data pointer 5 becomes 13 for the derived class, and 13 becomes 5 on the way back.
  const bool towardsBase = !path;
  if (towardsBase) path = CClass_GetBasePath(fromClass, toClass, nullptr, &ambiguous);
  if (!path) return IllegalConversion(from, to);
  if (ambiguous) CError_Error(ErrorCode::AmbiguousMemberAccess);

  int32_t offset = CClass_GetPathOffset(path);
  // The distance to a virtual base depends on the object, so no constant can be added to the
  // pointer.
  if (offset == kOffsetThroughVirtualBase) return ErrorExpression(ErrorCode::UnimplementedFeature);
  CClass_CheckPathAccess(path, Access::Public);
  // The bits are the same for both classes, so a new type is enough and no run-time call is made.
  if (offset == 0) return Retyped(e, to);
  if (towardsBase) offset = -offset;
  return IsFunction(to->target) ? MoveFunctionPointer(e, offset, to)
                                : MoveDataPointer(e, offset, to);
}

ExprNode* CExpr_PrepareMemberPointerValue(ExprNode* e, MemberPointerType* type, bool initialise) {
  if (e->kind == EMEMBER) return CExpr_MakeMemberFunctionPointer(e, type, initialise);
  // Any other value comes back unchanged, even if it isn't a member pointer, so a caller has to
  // test the type of the result.
  if (!IsNullConstant(e)) return e;
  if (!IsFunction(type->target)) return CExpr_NewIntConstNode(type, 0);
  // A null function pointer is a whole record and not a number. It is read from the record that
  // the run-time support provides, seen as the wanted type.
  return CExpr_NewIndirectNode(CExpr_RetypeAddress(CExpr_MakeObjectRef(gRuntime.ptmfNull), type),
                               type);
}

ExprNode* CExpr_CastToMemberPointer(ExprNode* e, MemberPointerType* type, uint32_t qualifiers) {
  e = CExpr_PrepareMemberPointerValue(e, type, true);
  if (!IsMemberPointer(e->type)) return ErrorExpression(ErrorCode::IllegalTypeCast);
  return WithFlags(CExpr_ConvertMemberPointer(e, e->type->As<MemberPointerType>(), type),
                   qualifiers);
}

ExprNode* CExpr_MakeMemberPointerEquality(ExprKind kind, ExprNode* left, ExprNode* right) {
  // From here on the left operand is the member pointer if there is just one.
  if (!IsMemberPointer(left->type)) std::swap(left, right);
  if (!IsMemberPointer(right->type)) {
    // Without a second member pointer the other side must be a null constant.
    if (!IsNullConstant(right)) return ErrorExpression(ErrorCode::IllegalOperand);
  } else if (!CParser_IsCompatibleType(left->type, right->type)) {
    // Converts the left operand to the type of the right one, whichever of the two classes is the
    // base.
    left = CExpr_ConvertMemberPointer(left, left->type->As<MemberPointerType>(),
                                      right->type->As<MemberPointerType>());
  }

  // Data pointers hold biased offsets, with 0 for null, so comparing them as numbers gives the
  // right answer for null as well.
  if (!IsMemberFunctionPointer(left->type))
    return CExpr_MakeComparison(kind, Retyped(left, &TypeLong), Retyped(right, &TypeLong));
  // The routines give a non-zero value for a difference, so one `!` means equal. A second `!`
  // gives unequal as exactly 0 or 1.
  ExprNode* equal = CExpr_MakeLogicalNot(CompareFunctionPointers(left, right));
  return kind == EEQU ? equal : CExpr_MakeLogicalNot(equal);
}

ExprNode* CExpr_MakeMemberPointerAccess(ExprNode* object, ExprNode* memberPointer) {
  if (!IsClass(object->type)) return ErrorExpression(ErrorCode::NotAStruct);
  const MemberPointerType* type = memberPointer->type->TryAs<MemberPointerType>();
  if (!type) return ErrorExpression(ErrorCode::IllegalOperand);
  // The object needs an address for the steps below, so a result held in a register is stored
  // first.
  object = SubobjectOf(CExpr2_StoreRegisterResult(object), type->cls);
  if (!object) return CExpr_NewErrorNode();
  if (!IsFunction(type->target)) return AccessDataMember(object, memberPointer);

  // A member function can't be used as a value, just called. The node carries the object on the
  // left and the pointer on the right until CExpr_ParseMemberPointerCall reads them.
  ExprNode* node = CExpr_NewNode(EMFPOINTER, &TypeVoid);
  node->cost = kCallCost;
  node->left = object;
  node->right = memberPointer;
  return node;
}

// member-pointer-call = ( object .* pointer ) ( expression-list? )
ExprNode* CExpr_ParseMemberPointerCall(ExprNode* memberCall) {
  CPrep_NextToken();
  ExprList* arguments = nullptr;
  if (!ParseArguments(arguments)) return CExpr_NewErrorNode();

  ExprNode* pointer = memberCall->right;
  FunctionType* type = pointer->type->As<MemberPointerType>()->target->As<FunctionType>();
  // The lists are built from the back: the object goes before the written arguments and the record
  // before the object, which matches the type's hidden arguments.
  ExprList* object = CExpr_NewList(CExpr_MakeAddressOf(memberCall->left), arguments);
  ExprList* record = CExpr_NewList(CExpr_MemberFunctionPointerAddress(pointer), object);

  // On targets that have it, a separate routine handles functions that return a block.
  const bool shifted = kTarget.hasMemberCallForResult && CExpr_IsBlockValueType(type->returnType);
  ExprNode* call = CExpr2_MakeCallWithArguments(shifted ? gRuntime.ptmfScall4 : gRuntime.ptmfScall,
                                                type, record);
  // The two cells are already part of the call, so swapping their expressions changes the order of
  // the first two arguments without building the call again.
  if (kTarget.memberCallTakesObjectFirst) std::swap(record->expr, object->expr);
  return call;
}
