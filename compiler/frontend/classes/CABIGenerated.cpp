// The bodies of the members that the compiler declares itself, and the part-by-part copying that
// the copy constructor and the copy assignment share.

#include "common/support/ScopeGuards.h"
#include "compiler/frontend/classes/CABIParts.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/classes/ClassWalk.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/expressions/CExpr2.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/statements/BodyState.h"

namespace {

// CClass_GenerateImplicitMembers picks the members that need a body and pairs each with a builder.
// GenerateFunction sets up a function that holds one empty return, lets the builder insert its
// statements before it and then compiles the result. The builders find `this`, the flag and the
// source through gBody, so they work only inside that setup. Copy operations go part by part
// through PartCopier, which calls the part's own copy function if there is one and otherwise moves
// its bytes.
constexpr int kBlockAlignment = 4;

// The last argument of a generated copy operation is its source.
ObjectRecord* GetCopySourceObject() {
  const VariableList* argument = gBody.arguments;
  while (argument->next) argument = argument->next;
  CError_Assert(IsPointer(argument->object->type));
  return argument->object;
}

// Copies one part, which is never the table pointer.
class PartCopier {
 public:
  PartCopier(ClassType* cls, const ObjectPart& part, bool isConstructor)
      : cls_(cls),
        part_(part),
        partClass_(ElementClass(part.type)),
        isConstructor_(isConstructor) {}

  // Chooses between copying bytes, a loop over array elements and a single call. `after` comes
  // back unchanged if there is nothing to copy.
  Statement* Insert(Statement* after) const {
    if (!HasCopyFunction()) {
      // A part that is not a member is a base, so its class is not null here.
      const bool holdsNothing = !part_.member && (partClass_->flags & kClassEmpty);
      return holdsNothing || part_.type->size == 0 ? after
                                                   : CFunc_InsertExpression(CopyBytes(), after);
    }
    if (IsArray(part_.type)) return InsertElementLoop(after);
    return CFunc_InsertExpression(CopyObject(Destination(), Source()), after);
  }

 private:
  // Null classes, as for numbers and pointers, and classes without a matching copy function are
  // copied as bytes.
  bool HasCopyFunction() const {
    return partClass_ && (isConstructor_ ? CClass_FindCopyConstructor(partClass_)
                                         : CClass_FindCopyAssignment(partClass_));
  }

  ExprNode* Destination() const {
    // Only a constructor knows that its object is complete when it comes to the virtual bases.
    if (part_.virtualBase && !isConstructor_) return CABI_MakeVirtualBaseAddress(cls_, partClass_);
    // In a constructor this fixed offset holds for virtual bases too. An assignment may run on a
    // base of a larger object, where they can lie elsewhere.
    return CABI_MakeThisExpr(cls_, part_.offset);
  }

  ExprNode* Source() const {
    ExprNode* source = CExpr_MakeObjectValue(GetCopySourceObject());
    source->type = &TypeVoidPtr;
    source->flags = 0;
    if (cls_->flags & kClassHandleBased) source = CExpr_NewIndirectNode(source, &TypeVoidPtr);
    // The source may be part of a larger object even when the destination is complete, so its
    // virtual bases are always found through its own pointers.
    if (part_.virtualBase) return CClass_ConvertToVirtualBase(source, cls_, partClass_);
    return CExpr_AddByteOffset(source, part_.offset);
  }

  ExprNode* CopyObject(ExprNode* destination, ExprNode* sourceAddress) const {
    destination->type = sourceAddress->type = CDecl_NewPointerType(partClass_);
    const bool isMutable = part_.member && (part_.member->qualifiers & kQualMutable);
    // A mutable member is not const even in a const source. Other parts take over the constness of
    // the source, which affects which copy function accepts them.
    sourceAddress->flags = isMutable ? 0 : GetCopySourceObject()->qualifiers & kQualConst;
    ExprNode* source = CExpr_NewIndirectNode(sourceAddress, partClass_);
    if (!isConstructor_) return CABI_MakeAssignCall(partClass_, destination, source);
    // A member is constructed as a complete object, a base is not, so that a base's constructor
    // leaves the virtual bases to this one.
    return CExpr2_MakeConstructorCall(partClass_, destination, CExpr_NewList(source),
                                      /*wantObject=*/false, /*mostDerived=*/part_.member != nullptr,
                                      /*noCopyShortcut=*/false, /*checkAccess=*/false,
                                      /*allowExplicit=*/true);
  }

  // offset = 0; do copy(destination + offset, source + offset); while ((offset += size) != total);
  Statement* InsertElementLoop(Statement* after) const {
    // The loop tests at its end, so with a size of 0 it would copy one element and then step past
    // the total.
    if (part_.type->size == 0) return after;
    ObjectRecord* counter = CFunc_NewTempObject(CABI_GetSizeType());
    // Each use gets a new node, because the trees are changed in place, as CopyObject does with
    // the type of its addresses.
    auto offset = [counter] { return CExpr_MakeObjectValue(counter); };
    auto element = [&](ExprNode* array) { return CExpr_NewBinaryNode(array, offset(), EADD); };
    CodeLabel* loop = CFunc_NewLabel();

    after =
        CFunc_InsertExpression(CExpr_NewAssignmentNode(offset(), CABI_MakeSizeConstant(0)), after);
    after = CFunc_InsertLabel(loop, after);
    after = CFunc_InsertExpression(CopyObject(element(Destination()), element(Source())), after);
    // The counter runs in bytes: three elements of 8 bytes are copied at 0, 8 and 16, and at 24
    // the loop ends.
    ExprNode* next =
        CExpr_NewAssignmentNode(offset(), CABI_MakeSizeConstant(partClass_->size), EADDASS);
    ExprNode* more = CExpr_NewBinaryNode(next, CABI_MakeSizeConstant(part_.type->size), ENOTEQU);
    return CFunc_InsertJump(StatementKind::IfGoto, loop, CExpr_SetLogicalResultType(more), after);
  }

  // Whether the member shares its bytes with another, so that they may not hold a value of its
  // type.
  bool IsOverlaid() const {
    // Only floating parts are asked about, and those are members, so the pointer is not null.
    const MemberVar* member = part_.member;
    return cls_->classKey == ClassKey::Union || member->anonymousAggregate ||
           (member->next && member->next->anonymousAggregate);
  }

  ExprNode* CopyBytes() const {
    TypeRecord* type = part_.type;
    // An array with an odd size or offset goes through the runtime, except a single byte. At
    // offset 4, a char[3] gives 3 | 4 = 7, which is odd, while a char[4] at offset 2 gives 6 and
    // is assigned as a block.
    if (IsArray(type) && type->size != 1 && ((type->size | part_.offset) & 1)) {
      return CExpr2_NewFunctionCall(gRuntime.copy, Destination(), Source(),
                                    CABI_MakeSizeConstant(type->size));
    }
    // Arrays cannot be assigned as such, so they are copied as a structure of the same size.
    // Overlaid floating members are too, because a floating-point move might change bits that are
    // no valid number. A reference is copied as the pointer it holds, not as the object it refers
    // to.
    if (IsArray(type) || (IsFloating(type) && IsOverlaid()))
      type = CDecl_NewStructType(type->size, kBlockAlignment);
    else if (IsBitfield(type))
      type = CDecl_UnsignedTypeOfSize(type->size);  // the whole unit
    else if (IsReference(type))
      type = &TypeVoidPtr;
    return CExpr_NewAssignmentNode(CExpr_NewIndirectNode(Destination(), type),
                                   CExpr_NewIndirectNode(Source(), type));
  }

  ClassType* cls_;
  // Held by reference, so the copier must not outlive the part; CABI_CopyPart uses it within one
  // expression.
  const ObjectPart& part_;
  ClassType* partClass_;
  bool isConstructor_;
};

void BuildDefaultConstructor(ObjectRecord* function, Statement* body, ClassType* cls) {
  CABI_MakeConstructorPrologue(function, body, cls, nullptr);
}

// return X(this, flag, the defaults);
void BuildDefaultArgConstructor(ObjectRecord* function, Statement* body, ClassType* cls) {
  ObjectRecord* target = function->defaultArgConstructor->constructor;
  // The default is copied because the original expression stays with the declaration and serves
  // other calls. The list is then built from back to front: the default, the flag, `this`.
  ExprList* arguments =
      CExpr_NewList(CInline_CopyExpression(function->defaultArgConstructor->argument));
  if (HasConstructorFlag(cls)) arguments = CExpr_NewList(CABI_MakeCtorFlagExpr(), arguments);
  arguments = CExpr_NewList(CABI_MakeThisExpr(nullptr, 0), arguments);
  // The statement behind the head is the empty return from GenerateFunction. The parameters after
  // the first explicit one are passed along with the call.
  body->next->expr = CExpr2_BuildCall(CExpr_MakeObjectRef(target), arguments, target->Function(),
                                      FirstExplicitArgument(target->Function())->next);
}

// Virtual bases come first, then the other direct bases, then members. Virtual ones are skipped in
// the second loop so that they are not assigned twice there.
void BuildCopyAssignment(ObjectRecord*, Statement* body, ClassType* cls) {
  Statement* last = body;
  for (VirtualBase* entry = cls->virtualBases; entry; entry = entry->next)
    last = CABI_CopyPart(last, cls, ObjectPart::Of(entry), false);
  for (BaseClass* entry = cls->bases; entry; entry = entry->next) {
    if (!entry->isVirtual) last = CABI_CopyPart(last, cls, ObjectPart::Of(entry), false);
  }
  for (MemberVar* member = cls->dataMembers; member; member = member->next)
    last = CABI_CopyPart(last, cls, ObjectPart::Of(member), false);
  // Copies are inserted before the return, so it still follows `last`, even if no part needed
  // copying.
  last->next->expr = CABI_MakeThisExpr(nullptr, 0);
}

void BuildUnsizedDelete(ObjectRecord*, Statement* body, ClassType* cls) {
  ExprNode* block = CExpr_MakeObjectValue(gBody.arguments->object);
  CFunc_InsertExpression(
      CExpr2_MakeDeleteCall(CParser_FindOperatorDelete(cls, false, false), block, cls), body);
}

void GenerateFunction(ObjectRecord* function, ClassType* cls, MemberBodyBuilder build) {
  // After an error no code is generated, so the body is not built either.
  if (gErrors.errorsOccurred) return;
  // A member may be generated while another function is being compiled. These objects put that
  // function's state, the scope and the options back at the end.
  SuspendedBody enclosingBody;
  ScopeGuard enclosingScope;
  ScopedValue noSymbols(gOptions.sym, false);
  ScopedValue noWarnings(gOptions.warn_unusedarg, false);
  CScope_PushFunctionScope(function);

  Statement body;
  CFunc_SetupFunction(&body, function);
  CFunc_DeclareArguments(function);
  // The return must exist before the builder runs, because builders fill it in or insert before
  // it.
  CFunc_AppendStatement(StatementKind::Return);
  build(function, &body, cls);
  CFunc_CheckUnusedVariables(&body);
  CFunc_GenerateFunction(&body, function, false);
}

bool IsGenerated(const ObjectRecord* function) {
  // A member written by the user lacks the flag and keeps its own body; null counts as not
  // generated.
  return function && (function->Function()->flags & kFuncGenerated);
}

}  // namespace

Statement* CABI_CopyPart(Statement* after, ClassType* cls, const ObjectPart& part,
                         bool isConstructor) {
  // The table pointer must match the class of the new or assigned object, while the source may be
  // an object of a derived class.
  if (part.member && part.member->name == gNames.vptr) return after;
  return PartCopier(cls, part, isConstructor).Insert(after);
}

ExprNode* CABI_MakeAssignCall(ClassType* cls, ExprNode* destination, ExprNode* source) {
  ExprNode* object = CExpr_NewIndirectNode(destination, cls);
  ObjectRecord* assignment = CClass_FindCopyAssignment(cls);
  // Without a copy assignment function the object is assigned as a whole.
  if (!assignment) return CExpr_NewAssignmentNode(object, source);
  // The qualified form avoids virtual dispatch. Otherwise, assigning a base part with a virtual
  // operator could call the one of the derived class.
  const CallTarget target = {.path = CClass_NewPath(cls),
                             .object = object,
                             .qualified = true,
                             .function = assignment,
                             .checkAccess = false};
  return CExpr2_MakeResolvedCall(target, CExpr_NewList(source));
}

void CABI_GenerateMember(ObjectRecord* function, ClassType* cls, MemberBodyBuilder build) {
  // Inaccessible members are declared but get no body.
  if (function->access == Access::Inaccessible) return;
  CABI_SetLinkageFlags(function, cls);
  GenerateFunction(function, cls, build);
}

ObjectRecord* CABI_MakeUnsizedDelete(ClassType* cls) {
  ObjectRecord* function = CParser_NewGlobalFunctionObject();
  // Each call makes a new function under its own name, so callers should keep the result if they
  // need it again.
  function->name = CParser_GetUniqueNameWithPrefix("__delete");
  function->type = CDecl_NewFunctionType(&TypeVoid);
  CDecl_PrependArgument(function->Function(), &TypeVoidPtr);
  function->qualifiers = kQualInline;
  function->storage = StorageClass::Static;
  GenerateFunction(function, cls, BuildUnsizedDelete);
  return function;
}

void CClass_GenerateImplicitMembers(ClassType* cls) {
  if (ObjectRecord* function = CClass_FindDefaultConstructor(cls); IsGenerated(function)) {
    CABI_GenerateMember(
        function, cls,
        function->defaultArgConstructor ? BuildDefaultArgConstructor : BuildDefaultConstructor);
  }
  if (ObjectRecord* function = CClass_FindCopyConstructor(cls); IsGenerated(function))
    CABI_GenerateMember(function, cls, CABI_MakeCopyConstructorPrologue);
  if (ObjectRecord* function = CClass_FindCopyAssignment(cls); IsGenerated(function))
    CABI_GenerateMember(function, cls, BuildCopyAssignment);
  // The further destructor bodies are generated for a destructor written by the user as well; only
  // the epilogue here depends on the flag.
  if (ObjectRecord* destructor = CClass_FindDestructor(cls)) {
    if (IsGenerated(destructor)) CABI_GenerateMember(destructor, cls, CABI_MakeDestructorEpilogue);
    CABI_GenerateDestructorBodies(cls, destructor);
  }
}
