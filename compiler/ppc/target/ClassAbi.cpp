// The class ABI of PowerPC. Bases come in declaration order, and the table pointer is a hidden
// member that stands where the first virtual function was declared. A class has one destructor
// function, and a flag argument tells it how much to do.

#include "common/support/MemPool.h"
#include "compiler/frontend/classes/CABISteps.h"
#include "compiler/frontend/classes/ClassWalk.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/expressions/CExpr.h"

namespace {

// The values of a destructor's flag.
constexpr int32_t kDestroyBase = 0;
// Nonzero, so that the virtual bases are destroyed, but not positive, so that the storage is kept.
constexpr int32_t kDestroyComplete = -1;
constexpr int32_t kDestroyAndDelete = 1;

// Links the hidden member in right after the given one, or at the head of the list if that is
// null.
MemberVar* InsertVTablePointer(ClassType* cls, MemberVar* after) {
  MemberVar** link = after ? &after->next : &cls->dataMembers;
  MemberVar* member = permanentPool.New<MemberVar>();
  member->kind = ObjectKind::MemberVar;
  member->name = gNames.vptr;
  member->type = &TypeVoidPtr;
  member->next = *link;
  return *link = member;
}

// Zero jumps over the virtual bases, while -1 and 1 both destroy them. Returns the last statement
// inserted, after which the caller continues.
Statement* DestroyVirtualBasesIfComplete(Statement* after, ClassType* cls) {
  CodeLabel* done = CFunc_NewLabel();
  after = CFunc_InsertJump(StatementKind::IfNotGoto, done, CABI_MakeCtorFlagExpr(), after);
  after = CABI_DestroyParts(after, cls, PartSet::VirtualBases);
  return CFunc_InsertLabel(done, after);
}

// True for 0 and -1, so only a positive flag reaches the deletion.
ExprNode* MakeKeepsStorageTest() {
  ExprNode* zero = CExpr_NewIntConstNode(&TypeShort, 0);
  return CExpr_SetLogicalResultType(CExpr_NewBinaryNode(CABI_MakeCtorFlagExpr(), zero, ELESSEQU));
}

}  // namespace

void CABI_LayoutBasesAndVTable(ClassLayoutContext* context, ClassType* cls) {
  for (BaseClass* entry = cls->bases; entry; entry = entry->next) {
    // Virtual bases are not placed here; the class gets the pointers to them after its other
    // bases.
    if (!entry->isVirtual) CABI_PlaceBase(cls, entry);
  }
  CABI_PlaceVirtualBasePointers(cls);
  if (!context->needsVTable) return;

  if (!cls->vtable) CABI_NewVTableRecord(context, cls);
  const bool sharesPointer = CABI_ReuseBaseVTablePointer(cls);
  // On entry vptrMember is the member that the table pointer should follow, on return the new
  // pointer member, or null if a base's pointer is shared. The member list has to be complete
  // before the table is laid out.
  context->vptrMember = sharesPointer ? nullptr : InsertVTablePointer(cls, context->vptrMember);
  CABI_LayoutVTable(context, cls, sharesPointer);
}

int32_t CABI_GetVTableAddressOffset(const ClassType*) { return 0; }

ObjectRecord* CABI_GetSlotFunction(ObjectRecord* overrider) { return overrider; }

// The three flags are added independently to those already set. The result tells only whether the
// class is exported.
bool CABI_SetLinkageFlags(ObjectRecord* object, const ClassType* cls) {
  if (cls->linkage & kClassLinkInternal) object->useFlags |= kUseInternal;
  if (cls->linkage & kClassLinkImport) object->useFlags |= kUseImport;
  if (cls->linkage & kClassLinkExport) object->useFlags |= kUseExport;
  return cls->linkage & kClassLinkExport;
}

bool CABI_ForcesCopyConstructor(const ClassType*) { return false; }

void CABI_AdjustImplicitMember(ObjectRecord*, const ClassType*) {}

// This argument must match the short constant that CABI_MakeDestructorCall passes; both leave it
// out for a SOM class.
void CABI_AddDestructorArguments(FunctionType* type, const ClassType* cls) {
  if (!cls->som) CDecl_PrependArgument(type, &TypeShort);
}

// One function serves every variant, so the variant shows only in the flag of the call.
ObjectRecord* CABI_GetDestructorObject(ObjectRecord* destructor, DestructorVariant) {
  return destructor;
}

ExprNode* CABI_MakeDestructorCall(ObjectRecord* destructor, ExprNode* address,
                                  DestructorVariant variant, bool direct, bool deleteFlag) {
  if (destructor->Function()->cls->som)
    return CABI_NewDestructorCall(destructor, address, nullptr, direct);
  // A base variant passes 0 and the others -1. Only a deleting variant with deleteFlag set passes
  // 1; without deleteFlag it does not ask for the storage to be freed.
  int32_t flag = variant == DestructorVariant::Base ? kDestroyBase : kDestroyComplete;
  if (IsDeleting(variant) && deleteFlag) flag = kDestroyAndDelete;
  return CABI_NewDestructorCall(destructor, address, CExpr_NewIntConstNode(&TypeShort, flag),
                                direct);
}

// if (this) { table pointers; body; members; bases; if (flag) virtual bases; if (flag > 0) delete }
void CABI_MakeDestructorEpilogue(ObjectRecord*, Statement* body, ClassType* cls) {
  // Joining the returns gives one end point, so that the destruction appended there runs however
  // the body is left.
  Statement* last = CABI_JoinReturns(body);
  if (!cls->som) {
    CABI_GuardParts(body, cls, PartSet::VirtualBases, CABI_GetCtorFlagObject());
    CABI_GuardParts(body, cls, PartSet::BasesAndMembers);
    CodeLabel* done = CFunc_NewLabel();
    // Inserted ahead of the user's statements. The table pointers go in after this test, since
    // storing them through a null object would fail.
    Statement* nullTest =
        CFunc_InsertJump(StatementKind::IfNotGoto, done, CABI_MakeThisExpr(nullptr, 0), body);
    CABI_InitVTablePointers(nullTest, cls);

    last = CABI_DestroyParts(last, cls, PartSet::BasesAndMembers);
    if (HasVirtualBases(cls)) last = DestroyVirtualBasesIfComplete(last, cls);
    // Shares its label with the null test, so both paths skip the deletion and meet at the final
    // return of the object, which a SOM class gets too.
    last = CFunc_InsertJump(StatementKind::IfGoto, done, MakeKeepsStorageTest(), last);
    last = CABI_DeleteThis(last, cls);
    last = CFunc_InsertLabel(done, last);
  }
  CABI_ReturnThis(last, cls);
}

void CABI_GenerateDestructorBodies(ClassType*, ObjectRecord*) {}
