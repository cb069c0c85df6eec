// The statements with which every constructor begins: virtual bases, bases, table pointers and
// members, in that order. Each part that is built registers its destructor for unwinding.

#include <algorithm>
#include <vector>

#include "compiler/frontend/classes/CABIParts.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/classes/ClassWalk.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/expressions/CExpr2.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/som/CSOM.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/frontend/target/CMangler.h"

namespace {

// The code threads a statement list: each helper inserts behind the statement it is given and
// returns the last one it inserted. PrologueBuilder carries that position through the whole
// prologue, and the ordinary and the copy constructor differ only in how it builds a part.
// Addresses are made from the arguments in gBody, so those must be declared first. They are typed
// `void*`, and offsets are added to them in bytes. A class with virtual bases has a flag argument
// that tells whether the object is complete; only then are its virtual-base pointers and virtual
// bases set up here.
ExprNode* AsVoidPointer(ExprNode* address) {
  address->type = &TypeVoidPtr;
  address->flags = 0;
  return address;
}

// The type of the value, not that of the address, decides how many bytes are written.
Statement* InsertStore(Statement* after, ExprNode* address, ExprNode* value) {
  ExprNode* target = CExpr_NewIndirectNode(address, value->type);
  return CFunc_InsertExpression(CExpr_NewAssignmentNode(target, value), after);
}

// The address `offset` bytes into a complete object, reached through the virtual base holding it.
ExprNode* MakeSubobjectAddress(ClassType* cls, const VirtualBase* holder, int32_t offset) {
  if (!holder) return CABI_MakeThisExpr(cls, offset);
  // In a more derived object the virtual base may lie elsewhere, and only distances inside it are
  // fixed. With the base laid out at 24, an offset of 32 becomes the base's actual address plus 8.
  return CExpr_AddByteOffset(CABI_MakeVirtualBaseAddress(cls, holder->base),
                             offset - holder->offset);
}

// Valid only for a complete object, where each virtual base lies at its offset in this class's
// layout. It also fills the pointers inside the bases, whose constructors skip this step because
// they get a flag of 0. A base at 8 with its pointer at 4 has the word at 12 filled.
Statement* StoreVBasePointers(Statement* after, ClassType* cls) {
  ForEachSubobject(cls, [&](const Subobject& subobject, const VirtualBase*) {
    for (const BaseClass* entry = subobject.cls->bases; entry; entry = entry->next) {
      if (!entry->isVirtual) continue;
      after = InsertStore(after, CABI_MakeThisExpr(cls, subobject.offset + entry->offset),
                          CABI_MakeThisExpr(cls, CClass_GetVirtualBaseOffset(cls, entry->base)));
    }
  });
  return after;
}

// Each word gets the distance from where its virtual base is to where this class would put it.
Statement* StoreVBaseDisplacements(Statement* after, ClassType* cls) {
  for (const VirtualBase* entry = cls->virtualBases; entry; entry = entry->next) {
    if (!entry->needsDisplacement) continue;
    ExprNode* expected = CExpr_NewConversionNode(CABI_MakeThisExpr(cls, entry->offset), &TypeLong);
    ExprNode* actual =
        CExpr_NewConversionNode(CABI_MakeVirtualBaseAddress(cls, entry->base), &TypeLong);
    ExprNode* word = CExpr_AddByteOffset(CABI_MakeVirtualBaseAddress(cls, entry->base),
                                         CABI_GetVirtualBaseDisplacementOffset(entry->base));
    // In a complete object both addresses agree and the word is 0. If this class would put the
    // base at 16 but it lies 40 bytes from `this`, the word is 16 - 40 = -24.
    after = InsertStore(after, word, CExpr_NewBinaryNode(expected, actual, ESUB));
  }
  return after;
}

// `last_` moves forward with each insertion, while `body_` stays at the head so that ReturnThis
// can walk the whole list.
class PrologueBuilder {
 public:
  // Without `copies`, the parts get their initializers or their default constructors.
  PrologueBuilder(Statement* body, ClassType* cls, const CtorInitializer* initializers, bool copies)
      : body_(body), last_(body), cls_(cls), initializers_(initializers), copies_(copies) {}

  void Build() {
    // This must come first: for a handle-based class, the address of each part is read through the
    // handle, which may still be null.
    if (ObjectRecord* allocate = CABI_FindHandleNew(cls_)) AllocateHandle(allocate);
    if (!cls_->som) BuildBases();
    // The constructors of the bases have stored their own tables in these words. This class's
    // tables must replace them before a member's initializer can make a virtual call.
    last_ = CABI_InitVTablePointers(last_, cls_);
    for (MemberVar* member = cls_->dataMembers; member; member = member->next)
      BuildPart(ObjectPart::Of(member));
    if (!cls_->som) ReturnThis();
  }

 private:
  // A constructor that is called with a null `this` allocates its object.
  void AllocateHandle(ObjectRecord* allocate) {
    // The statements are: if (this) goto allocated; if (this = allocate(size)) goto allocated;
    // return; allocated: and then the rest. A failed allocation thus leaves the constructor before
    // any part is built.
    CodeLabel* allocated = CFunc_NewLabel();
    ExprNode* call = CExpr2_NewFunctionCall(allocate, CABI_MakeSizeConstant(cls_->size));
    // The null class keeps the handle from being followed, so the result is stored in `this`
    // itself.
    ExprNode* allocation = CExpr_NewAssignmentNode(CABI_MakeThisExpr(nullptr, 0), call);
    last_ =
        CFunc_InsertJump(StatementKind::IfGoto, allocated, CABI_MakeThisExpr(nullptr, 0), last_);
    last_ = CFunc_InsertJump(StatementKind::IfGoto, allocated, allocation, last_);
    // ReturnThis later gives this statement its value, so the caller receives the null handle.
    last_ = CFunc_InsertStatement(StatementKind::Return, last_);
    last_ = CFunc_InsertLabel(allocated, last_);
  }

  void BuildBases() {
    if (HasVirtualBases(cls_)) {
      CodeLabel* built = CFunc_NewLabel();
      // With a flag of 0 the object is a base of a larger one, whose constructor has already
      // stored the pointers and built the virtual bases.
      last_ = CFunc_InsertJump(StatementKind::IfNotGoto, built, CABI_MakeCtorFlagExpr(), last_);
      // The pointers come before the virtual bases because the constructor of a virtual base may
      // itself reach further virtual bases through them.
      last_ = StoreVBasePointers(last_, cls_);
      for (VirtualBase* entry = cls_->virtualBases; entry; entry = entry->next)
        BuildPart(ObjectPart::Of(entry));
      last_ = CFunc_InsertLabel(built, last_);
    }
    for (BaseClass* entry = cls_->bases; entry; entry = entry->next) {
      if (!entry->isVirtual) BuildPart(ObjectPart::Of(entry));
    }
  }

  // Copying, a written initializer and default construction exclude each other, in that order. A
  // part may need none of them and still have a destructor to register.
  void BuildPart(const ObjectPart& part) {
    const Statement* before = last_;
    if (copies_) {
      last_ = CABI_CopyPart(last_, cls_, part, true);
    } else if (const CtorInitializer* initializer = FindInitializer(part)) {
      last_ = CFunc_InsertExpression(initializer->expression, last_);
    } else if (ExprNode* construction = MakeDefaultConstruction(part)) {
      last_ = CFunc_InsertExpression(construction, last_);
    }

    if (!part.Destructor()) return;
    // Without a statement of its own, the part would be registered on the one before it, which
    // belongs to earlier work. The Nop gives the registration its own place.
    if (last_ == before) last_ = CFunc_InsertStatement(StatementKind::Nop, last_);
    // Virtual bases are registered with the flag, since the jump in BuildBases may have left them
    // unbuilt.
    CABI_RegisterPart(last_, part, part.virtualBase ? CABI_GetCtorFlagObject() : nullptr);
  }

  // The kind is tested along with the pointer, so that an entry cannot match a part through a
  // field that belongs to another kind.
  const CtorInitializer* FindInitializer(const ObjectPart& part) const {
    using enum CtorInitializer::Kind;
    for (const CtorInitializer* entry = initializers_; entry; entry = entry->next) {
      if ((entry->kind == Base && entry->base == part.base) ||
          (entry->kind == VirtualBase && entry->virtualBase == part.virtualBase) ||
          (entry->kind == Member && entry->member == part.member))
        return entry;
    }
    return nullptr;
  }

  // Null when the part needs none, or has none.
  ExprNode* MakeDefaultConstruction(const ObjectPart& part) const {
    ClassType* partClass = ElementClass(part.type);
    // A part that is no class, or whose class has no constructors, stays uninitialized and gets no
    // statement.
    if (!partClass || !CClass_GetConstructors(partClass)) return nullptr;
    ObjectRecord* constructor = CClass_FindDefaultConstructor(partClass);
    if (!constructor) {
      CABI_ReportNoDefaultConstructor(part);
      return nullptr;
    }

    ExprNode* address = CABI_MakeThisExpr(cls_, part.offset);
    if (IsArray(part.type)) {
      // The count covers all dimensions at once: for X[2][3] with an X of 4 bytes, 24 / 4 gives 6
      // elements.
      return CExpr2_NewFunctionCall6(gRuntime.constructArray, address,
                                     CExpr_MakeObjectRef(constructor),
                                     CException_MakeDestructorRef(CClass_FindDestructor(partClass)),
                                     CABI_MakeSizeConstant(partClass->size),
                                     CABI_MakeSizeConstant(part.type->size / partClass->size));
    }
    // A member is a complete object and builds its own virtual bases. A base gets 0, because the
    // object around it builds them.
    ExprNode* isComplete = HasConstructorFlag(partClass)
                               ? CExpr_NewIntConstNode(&TypeShort, part.member != nullptr)
                               : nullptr;
    return CExpr2_NewFunctionCall(constructor, address, isComplete);
  }

  // Fills in each return of the body, including the one from AllocateHandle, so it runs after the
  // prologue is in place. The returns must still be empty. The value is the unfollowed `this`,
  // which for a handle-based class is the handle.
  void ReturnThis() const {
    for (Statement* statement = body_; statement; statement = statement->next) {
      if (statement->kind != StatementKind::Return) continue;
      CError_Assert(!statement->expr);
      statement->expr = CABI_MakeThisExpr(nullptr, 0);
    }
  }

  Statement* body_;
  Statement* last_;
  ClassType* cls_;
  const CtorInitializer* initializers_;
  bool copies_;
};

}  // namespace

ObjectRecord* CABI_GetThisObject() {
  // The search goes by name because a hidden pointer to the result may come before `this`.
  ObjectRecord* self = CFunc_FindArgumentObject(gBody.arguments, gNames.thisName);
  CError_Assert(self && IsPointer(self->type));
  return self;
}

ExprNode* CABI_MakeThisExpr(ClassType* cls, int32_t offset) {
  ExprNode* self = AsVoidPointer(cls && cls->som ? CSOM_GetSomSelf(cls)
                                                 : CExpr_MakeObjectValue(CABI_GetThisObject()));
  // The handle is followed before the offset is added: offset 8 means *this + 8 with the class
  // given, and this + 8 without it.
  if (cls && (cls->flags & kClassHandleBased)) self = CExpr_NewIndirectNode(self, &TypeVoidPtr);
  return CExpr_AddByteOffset(self, offset);
}

// The flag is taken by position, directly after `this`, so this may be called only in a function
// that has the flag argument.
ObjectRecord* CABI_GetCtorFlagObject() {
  CError_Assert(gBody.arguments && gBody.arguments->next);
  ObjectRecord* flag = gBody.arguments->next->object;
  CError_Assert(IsIntegral(flag->type));
  return flag;
}

ExprNode* CABI_MakeCtorFlagExpr() { return CExpr_MakeObjectValue(CABI_GetCtorFlagObject()); }

ExprNode* CABI_MakeVirtualBaseAddress(ClassType* cls, const ClassType* vbase) {
  return AsVoidPointer(CClass_ConvertToVirtualBase(CABI_MakeThisExpr(cls, 0), cls, vbase));
}

ExprNode* CABI_MakeSizeConstant(int32_t size) {
  return CExpr_NewIntConstNode(CABI_GetSizeType(), size);
}

ObjectRecord* CABI_FindHandleNew(ClassType* cls) {
  if (!(cls->flags & kClassHandleBased) || cls->som) return nullptr;
  NameLookupResult found;
  if (!CScope_LookupMemberObject(cls, &found, CMangler_OperatorName(Token::New)))
    return gRuntime.newHandle;
  // A single function is wrapped in a list on the stack, so that one search serves both cases.
  // Only a function that takes the size and nothing else matches.
  const ObjectList single = {nullptr, found.object};
  return FindFunction(found.overloads ? found.overloads : &single, [](ObjectRecord* function) {
    const FunctionArgument* size = function->Function()->args;
    return size && size->type == CABI_GetSizeType() && !size->next;
  });
}

void CABI_ReportNoDefaultConstructor(const ObjectPart& part) {
  if (part.member)
    CError_Error(ErrorCode::CannotConstructMember, part.member->name);
  else
    CError_Error(ErrorCode::CannotConstructBase, part.type->As<ClassType>()->name);
}

// Returns `after` unchanged if the class has no table. Otherwise the virtual-base pointers must
// already be set, because table pointers inside virtual bases are reached through them.
Statement* CABI_InitVTablePointers(Statement* after, ClassType* cls) {
  if (!cls->vtable || !cls->vtable->vtable) return after;
  ObjectRecord* table = cls->vtable->vtable;
  ObjectRecord* displaced = nullptr;  // holds the table for where the virtual bases lie
  if (ObjectRecord* plan = CClass_GetDisplacementPlan(cls)) {
    displaced = CFunc_NewTempObject(&TypeVoidPtr);
    ExprNode* call = CExpr2_NewFunctionCall(gRuntime.displacedTable, CExpr_MakeObjectRef(plan),
                                            CABI_MakeThisExpr(cls, 0), CExpr_MakeObjectRef(table));
    after = CFunc_InsertExpression(CFunc_MakeInitialization(displaced, call), after);
  }

  std::vector<int32_t> stored;  // a class shares its pointer with its primary base
  ForEachSubobject(cls, [&](const Subobject& subobject, const VirtualBase* holder) {
    if (!subobject.cls->vtable) return;
    const int32_t offset = subobject.offset + subobject.cls->vtable->vptrOffset;
    // The first subobject visited at an offset decides the value, and later ones at the same
    // offset are skipped.
    if (std::ranges::find(stored, offset) != stored.end()) return;
    stored.push_back(offset);
    ExprNode* start = displaced ? CExpr_MakeObjectValue(displaced) : CExpr_MakeObjectRef(table);
    // All pointers lead into the one table of this class, each to the part that belongs to its
    // subobject.
    ExprNode* part = CExpr_AddByteOffset(AsVoidPointer(start),
                                         subobject.vtableOffset + CABI_GetVTableAddressOffset(cls));
    after = InsertStore(after, MakeSubobjectAddress(cls, holder, offset), part);
  });
  return StoreVBaseDisplacements(after, cls);
}

void CABI_MakeConstructorPrologue(ObjectRecord*, Statement* body, ClassType* cls,
                                  const CtorInitializer* initializers) {
  PrologueBuilder(body, cls, initializers, false).Build();
}

void CABI_MakeCopyConstructorPrologue(ObjectRecord*, Statement* body, ClassType* cls) {
  // The table pointers are still set for this class and are not taken from the source.
  PrologueBuilder(body, cls, nullptr, true).Build();
}
