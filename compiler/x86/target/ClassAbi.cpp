// The class ABI of x86. The table pointer lies at offset 0 and points past the table's header, so
// the bases that have a table come first. The destructor that the program writes only destroys a
// base subobject; the compiler adds variants around it for complete objects and for `delete`.

#include "compiler/frontend/classes/CABISteps.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/classes/CDeclClass.h"
#include "compiler/frontend/classes/ClassWalk.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/expressions/CExpr2.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/frontend/target/CMangler.h"
#include "compiler/x86/target/DestructorNames.h"

namespace {

using enum DestructorVariant;

// The bits of a deleting destructor's flag.
constexpr int32_t kFreeStorage = 1;
constexpr int32_t kIsArray = 2;

bool IsVirtual(const ObjectRecord* function) {
  return function->dataKind == DataKind::VirtualFunction;
}

void DeclareDestructorVariant(ClassType* cls, const ObjectRecord* destructor,
                              DestructorVariant variant) {
  FunctionType* type = CDecl_MakeDestructorType(cls, IsDeleting(variant));
  type->flags |= kFuncDestructorVariant;
  type->vtableOffset = destructor->Function()->vtableOffset;
  ObjectRecord* function = CDecl_DeclareImplicitMember(cls, CMangler_DestructorVariantName(variant),
                                                       type, destructor->access);
  function->qualifiers |= kQualMultiplyDefinable;
  if (cls->dll & kQualDllImport) {
    type->flags |= kFuncDllImport;
    function->qualifiers &= ~(kQualInline | kQualMultiplyDefinable);
    function->storage = StorageClass::Extern;
  }
  if (!IsVirtual(destructor)) return;

  // All are named as virtual functions, but only the one in the slot is called as one.
  function->dataKind = DataKind::VirtualFunction;
  CMangler_GetLinkName(function);
  if (variant != VectorDeleting) function->dataKind = DataKind::Function;
}

void DeclareDestructorVariants(ClassType* cls) {
  const ObjectRecord* destructor = CClass_FindDestructor(cls);
  if (!destructor) return;
  DeclareDestructorVariant(cls, destructor, VectorDeleting);
  DeclareDestructorVariant(cls, destructor, ScalarDeleting);
  if (HasVirtualBases(cls)) DeclareDestructorVariant(cls, destructor, Complete);
}

bool HasBaseWithVTable(const ClassType* cls) {
  for (const BaseClass* entry = cls->bases; entry; entry = entry->next) {
    if (!entry->isVirtual && entry->base->vtable) return true;
  }
  return false;
}

void LayoutBases(ClassType* cls) {
  for (const bool withTable : {true, false}) {
    for (BaseClass* entry = cls->bases; entry; entry = entry->next) {
      if (!entry->isVirtual && (entry->base->vtable != nullptr) == withTable)
        CABI_PlaceBase(cls, entry);
    }
  }
}

Statement* InsertVariantCall(Statement* after, ObjectRecord* destructor,
                             DestructorVariant variant) {
  ExprNode* self = CABI_MakeThisExpr(nullptr, 0);
  return CFunc_InsertExpression(CABI_MakeDestructorCall(destructor, self, variant, true, false),
                                after);
}

Statement* InsertJumpUnlessFlag(Statement* after, int32_t bit, CodeLabel* target) {
  ExprNode* test =
      CExpr_NewBinaryNode(CABI_MakeCtorFlagExpr(), CExpr_NewIntConstNode(&TypeShort, bit), EAND);
  return CFunc_InsertJump(StatementKind::IfNotGoto, target, test, after);
}

void BuildCompleteDestructor(ObjectRecord* function, Statement* body, ClassType* cls) {
  Statement* last = InsertVariantCall(CABI_JoinReturns(body), function, Base);
  CABI_GuardParts(body, cls, PartSet::VirtualBases);
  CABI_ReturnThis(CABI_DestroyParts(last, cls, PartSet::VirtualBases), cls);
}

Statement* DeleteIfArray(Statement* after, ClassType* cls, CodeLabel* done) {
  CodeLabel* single = CFunc_NewLabel();
  ExprNode* call = CExpr2_NewFunctionCall(gRuntime.destroyNewArray, CABI_MakeThisExpr(nullptr, 0),
                                          CException_MakeDestructorRef(CClass_FindDestructor(cls)));
  after = InsertJumpUnlessFlag(after, kIsArray, single);
  after = CFunc_InsertExpression(call, after);
  after = CFunc_InsertJump(StatementKind::Goto, done, nullptr, after);
  return CFunc_InsertLabel(single, after);
}

void BuildDeletingDestructor(ObjectRecord* function, Statement* body, ClassType* cls) {
  CodeLabel* done = CFunc_NewLabel();
  Statement* last = CABI_JoinReturns(body);
  last = CFunc_InsertJump(StatementKind::IfNotGoto, done, CABI_MakeThisExpr(nullptr, 0), last);
  if (function->name == CMangler_DestructorVariantName(VectorDeleting))
    last = DeleteIfArray(last, cls, done);
  last = InsertVariantCall(last, function, Complete);
  last = InsertJumpUnlessFlag(last, kFreeStorage, done);
  last = CABI_DeleteThis(last, cls);
  CABI_ReturnThis(CFunc_InsertLabel(done, last), cls);
}

}  // namespace

void CABI_LayoutBasesAndVTable(ClassLayoutContext* context, ClassType* cls) {
  const bool sharesPointer = HasBaseWithVTable(cls);
  if (context->needsVTable && !sharesPointer) cls->size = kPointerSize;
  LayoutBases(cls);
  CABI_PlaceVirtualBasePointers(cls);
  if (context->needsVTable) {
    if (!cls->vtable) CABI_NewVTableRecord(context, cls);
    CABI_LayoutVTable(context, cls, sharesPointer);
  }
  context->vptrMember = nullptr;
  DeclareDestructorVariants(cls);
}

int32_t CABI_GetVTableAddressOffset(const ClassType* cls) {
  return HasTypeInfoHeader(cls) ? CABI_GetVTableHeaderSize(cls) : 0;
}

ObjectRecord* CABI_GetSlotFunction(ObjectRecord* overrider) {
  return CClass_IsDestructor(overrider) ? CABI_GetDestructorObject(overrider, VectorDeleting)
                                        : overrider;
}

bool CABI_SetLinkageFlags(ObjectRecord* object, const ClassType* cls) {
  const bool isExported = cls->dll & kQualDllExport;
  object->qualifiers |= cls->dll | (isExported ? kQualMultiplyDefinable : 0);
  return isExported;
}

// The library exports them. Its users don't declare them, which is why how a value is passed or
// returned counts only the constructors that every unit declares.
bool CABI_ForcesCopyConstructor(const ClassType* cls) { return cls->dll & kQualDllExport; }

void CABI_AdjustImplicitMember(ObjectRecord* member, const ClassType* cls) {
  if (!(cls->dll & kQualDllExport)) return;
  member->Function()->flags |= kFuncDllExport;
  member->qualifiers &= ~kQualInline;
  member->storage = StorageClass::Extern;
}

void CABI_AddDestructorArguments(FunctionType*, const ClassType*) {}

ObjectRecord* CABI_GetDestructorObject(ObjectRecord* destructor, DestructorVariant variant) {
  CError_Assert(destructor->Function()->IsMember());
  const ClassType* cls = destructor->Function()->cls;
  if (cls->som) return destructor;
  if (variant == Complete && !HasVirtualBases(cls)) variant = Base;
  const ObjectList* found =
      CClass_FindMemberObjectEntry(cls, CMangler_DestructorVariantName(variant));
  CError_Assert(found);
  return found->object->As<ObjectRecord>();
}

ExprNode* CABI_MakeDestructorCall(ObjectRecord* destructor, ExprNode* address,
                                  DestructorVariant variant, bool direct, bool deleteFlag) {
  const int32_t flag = IsDeleting(variant) && deleteFlag ? kFreeStorage : 0;
  const bool dispatched = !direct && IsVirtual(CABI_GetDestructorObject(destructor, Base));
  ObjectRecord* function =
      CABI_GetDestructorObject(destructor, dispatched ? VectorDeleting : variant);
  const bool takesFlag = function->Function()->args->next;
  return CABI_NewDestructorCall(function, address,
                                takesFlag ? CExpr_NewIntConstNode(&TypeShort, flag) : nullptr,
                                !dispatched);
}

void CABI_MakeDestructorEpilogue(ObjectRecord*, Statement* body, ClassType* cls) {
  Statement* last = CABI_JoinReturns(body);
  if (!cls->som) {
    CABI_GuardParts(body, cls, PartSet::BasesAndMembers);
    CABI_InitVTablePointers(body, cls);
    last = CABI_DestroyParts(last, cls, PartSet::BasesAndMembers);
  }
  CABI_ReturnThis(last, cls);
}

void CABI_GenerateDestructorBodies(ClassType* cls, ObjectRecord* destructor) {
  if (cls->som || (cls->dll & kQualDllImport)) return;
  auto generate = [&](DestructorVariant variant, MemberBodyBuilder build) {
    CABI_GenerateMember(CABI_GetDestructorObject(destructor, variant), cls, build);
  };
  generate(VectorDeleting, BuildDeletingDestructor);
  if (HasVirtualBases(cls)) generate(Complete, BuildCompleteDestructor);
  generate(ScalarDeleting, BuildDeletingDestructor);
}
