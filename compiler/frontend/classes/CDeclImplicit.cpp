// Completes a class: declares the special members that it needs and the program left out, checks
// the overriders, lays it out and has its generated code made.

#include "common/support/MemPool.h"
#include "compiler/frontend/classes/CABIParts.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/classes/CDeclClass.h"
#include "compiler/frontend/classes/ClassWalk.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/som/CSOM.h"
#include "compiler/frontend/target/CMangler.h"

namespace {

// What follows for an implicit member from the members of the same kind that it would call.
struct Requirement {
  // A Declare function starts this as true when the class itself calls for the member, whatever
  // its parts say. Otherwise the parts that ForEachClassPart visits set it through Use, and the
  // member is declared at the end if it holds.
  bool isNeeded = false;
  Access access = Access::Public;
  bool takesConst = true;  // a copy operation
  bool isVirtual = false;  // a destructor

  void Use(const ObjectRecord* function, bool ofBase) {
    isNeeded = true;
    // A derived class may call a protected function of its base, but not one of a member's class.
    // The implicit member is still declared, as inaccessible, so that a use of it can be told from
    // a missing one.
    if (function->access != Access::Public && !(ofBase && function->access == Access::Protected))
      access = Access::Inaccessible;
    // A virtual destructor in a base makes the implicit one virtual; a virtual destructor of a
    // member's class does not.
    isVirtual |= ofBase && function->dataKind == DataKind::VirtualFunction;
  }

  void UseSource(const FunctionArgument* source) {
    // One part that copies from a non-const reference is enough: a member with `M(M&)` turns the
    // implicit `X(const X&)` into `X(X&)`. A part that takes its source by value accepts a const
    // one.
    takesConst &= !IsReference(source->type) || (source->qualifiers & kQualConst);
  }
};

// Calls `visit(const ObjectPart&, ClassType*)` for the direct bases and the members of class type.
template <typename Visitor>
void ForEachClassPart(const ClassType* cls, Visitor&& visit) {
  for (BaseClass* entry = cls->bases; entry; entry = entry->next)
    visit(ObjectPart::Of(entry), entry->base);
  for (MemberVar* member = cls->dataMembers; member; member = member->next) {
    if (ClassType* memberClass = ElementClass(member->type))
      visit(ObjectPart::Of(member), memberClass);
  }
}

// Such pointers must be set up when an object is made and cannot simply be copied as bytes, so the
// class needs its special members even if no part has any.
bool HasHiddenPointers(const ClassLayoutContext* context, const ClassType* cls) {
  return context->needsVTable || HasVirtualBases(cls);
}

// A function of no arguments, or of a reference to `source`.
FunctionType* NewSignature(TypeRecord* result, ClassType* source = nullptr, bool isConst = false) {
  FunctionType* type = CDecl_NewFunctionType(result);
  if (source) {
    CDecl_PrependArgument(type, CDecl_NewReferenceType(source));
    // `args` is the reference that has just been put in front.
    type->args->qualifiers = isConst ? kQualConst : 0;
  }
  return type;
}

FunctionType* MakeGeneratedMember(FunctionType* type, ClassType* cls, FunctionFlags flags) {
  // `this` is added after the other arguments are in place. kFuncDefined marks the function as
  // having a body, so a body written for it later counts as a redefinition.
  CDecl_AddThisArgument(type, cls, false);
  type->flags |= kFuncMember | kFuncGenerated | kFuncDefined | flags;
  type->cls = cls;
  return type;
}

ObjectRecord* DeclareConstructor(ClassType* cls, FunctionType* type, Access access) {
  CABI_AddConstructorArguments(type, cls);
  return CDecl_DeclareImplicitMember(cls, gSpecialNames.constructor,
                                     MakeGeneratedMember(type, cls, kFuncConstructor), access);
}

// Declares a member that may override a virtual function.
void DeclareOverridable(ClassLayoutContext* context, ClassType* cls, NameEntry* name,
                        FunctionType* type, Qualifiers qualifiers, Access access) {
  DeclInfo decl{};
  decl.name = name;
  decl.type = type;
  decl.qualifiers = kQualInline | qualifiers;
  decl.storage = StorageClass::Static;
  // The ordinary path for member functions finds the overridden function and gives the slot. The
  // type is marked as a member's already, so it gets no second `this`.
  ObjectRecord* function = CDecl_DeclareMemberFunction(
      context, cls, &decl, access, /*mayBeVirtual=*/true,
      /*isConversion=*/false, /*inClassBody=*/false, /*isStatic=*/false);
  if (function) CABI_AdjustImplicitMember(function, cls);
}

void DeclareDestructor(ClassLayoutContext* context, ClassType* cls) {
  if (CClass_FindDestructor(cls)) return;
  Requirement requirement;
  ForEachClassPart(cls, [&](const ObjectPart& part, const ClassType* partClass) {
    if (const ObjectRecord* destructor = CClass_FindDestructor(partClass))
      requirement.Use(destructor, part.base);
  });
  // If no part has a destructor, none is declared at all.
  if (!requirement.isNeeded) return;
  FunctionType* type = NewSignature(&TypeVoidPtr);
  CABI_AddDestructorArguments(type, cls);
  DeclareOverridable(context, cls, gSpecialNames.destructor,
                     MakeGeneratedMember(type, cls, kFuncDestructor),
                     requirement.isVirtual ? kQualVirtual : 0, requirement.access);
}

void DeclareCopyAssignment(ClassLayoutContext* context, ClassType* cls) {
  if (CClass_FindCopyAssignment(cls)) return;
  // A class that declares some other `operator=` also needs its copy assignment declared, or the
  // name would find just the others.
  Requirement requirement = {HasHiddenPointers(context, cls) ||
                             CClass_FindMemberObjectEntry(cls, gSpecialNames.assignment)};
  ForEachClassPart(cls, [&](const ObjectPart& part, const ClassType* partClass) {
    if (const ObjectRecord* assignment = CClass_FindCopyAssignment(partClass)) {
      requirement.Use(assignment, part.base);
      // `args` is `this`, so the source is the argument behind it.
      requirement.UseSource(assignment->Function()->args->next);
    }
  });
  if (!requirement.isNeeded) return;
  FunctionType* type = NewSignature(CDecl_NewReferenceType(cls), cls, requirement.takesConst);
  DeclareOverridable(context, cls, gSpecialNames.assignment, MakeGeneratedMember(type, cls, 0), 0,
                     requirement.access);
}

// The run-time library calls default constructors without arguments, so `X(int = 1)` is split into
// `X(int)` and an `X()` that calls it.
void DeclareDefaultFromDefaultArguments(ClassType* cls) {
  ObjectRecord* constructor =
      FindFunction(CClass_GetConstructors(cls), [](ObjectRecord* candidate) {
        // If the first explicit argument has a default, the later ones must have one too, so this
        // constructor can be called without arguments.
        const FunctionArgument* first = FirstExplicitArgument(candidate->Function());
        return first && first->defaultArg;
      });
  if (!constructor) return;
  FunctionArgument* first = FirstExplicitArgument(constructor->Function());
  cls->flags |= kClassDefaultArgCtor;
  ObjectRecord* function = DeclareConstructor(cls, NewSignature(&TypeVoidPtr), constructor->access);
  function->section = constructor->section;
  function->defaultArgConstructor =
      permanentPool.Copy(DefaultArgConstructor{constructor, first->defaultArg});
  // The default moves to the new constructor. For `X(int a = 1, int b = 2)` the `X()` keeps the 1
  // and `b` keeps its 2, so `X(5)` still works, while `X()` no longer matches both constructors.
  first->defaultArg = nullptr;
}

void DeclareDefaultConstructor(const ClassLayoutContext* context, ClassType* cls) {
  // Constructors of the program rule out an implicit default constructor; at most one of them is
  // split.
  if (CClass_GetConstructors(cls)) return DeclareDefaultFromDefaultArguments(cls);
  // A copy constructor that is forced on the class must not take its default construction away.
  Requirement requirement = {HasHiddenPointers(context, cls) || CABI_ForcesCopyConstructor(cls)};
  ForEachClassPart(cls, [&](const ObjectPart& part, const ClassType* partClass) {
    // A part whose class has no constructor needs no call, and an unnamed member is left out.
    if (!CClass_GetConstructors(partClass) || (part.member && !part.member->name)) return;
    // Set before the search, so the constructor is declared even when a part has no default
    // constructor and the error is reported.
    requirement.isNeeded = true;
    if (const ObjectRecord* constructor = CClass_FindDefaultConstructor(partClass))
      requirement.Use(constructor, part.base);
    else
      CABI_ReportNoDefaultConstructor(part);
  });
  if (requirement.isNeeded) DeclareConstructor(cls, NewSignature(&TypeVoidPtr), requirement.access);
}

void DeclareCopyConstructor(const ClassLayoutContext* context, ClassType* cls) {
  if (CClass_FindCopyConstructor(cls)) return;
  // Any constructor counts here, including the default one that has just been declared implicitly.
  Requirement requirement = {HasHiddenPointers(context, cls) || CClass_GetConstructors(cls)};
  ForEachClassPart(cls, [&](const ObjectPart& part, const ClassType* partClass) {
    if (const ObjectRecord* constructor = CClass_FindCopyConstructor(partClass)) {
      requirement.Use(constructor, part.base);
      requirement.UseSource(FirstExplicitArgument(constructor->Function()));
    }
  });
  if (requirement.isNeeded) {
    DeclareConstructor(cls, NewSignature(&TypeVoidPtr, cls, requirement.takesConst),
                       requirement.access);
  }
}

}  // namespace

FunctionType* CDecl_MakeDestructorType(ClassType* cls, bool hiddenArg) {
  FunctionType* type = NewSignature(&TypeVoidPtr);
  // The flag goes in before `this` is added, and so ends up right behind it.
  if (hiddenArg) CDecl_PrependArgument(type, &TypeShort);
  return MakeGeneratedMember(type, cls, kFuncDestructor);
}

// Unlike CDecl_DeclareMemberFunction, this looks for neither an earlier declaration nor an
// overridden function, so the caller must know that the member is new and not virtual. The type
// must have its `this` already.
ObjectRecord* CDecl_DeclareImplicitMember(ClassType* cls, NameEntry* name, FunctionType* type,
                                          Access access) {
  ObjectRecord* function = CParser_NewFunctionObject(nullptr);
  function->name = name;
  function->type = type;
  function->access = access;
  function->qualifiers |= kQualCppLinkage | kQualInline;
  function->storage = StorageClass::Static;
  function->nameSpace = cls->members;
  CABI_AdjustImplicitMember(function, cls);
  CScope_AddObject(cls->members, name, function);
  return function;
}

void CDecl_CompleteClass(ClassLayoutContext* context, ClassType* cls) {
  if (!cls->som) {
    CClass_UpdateNonSimpleFlag(cls);
    DeclareDestructor(context, cls);
    DeclareCopyAssignment(context, cls);
    // This must precede the copy constructor: once the class has any constructor, no implicit
    // default constructor is made.
    DeclareDefaultConstructor(context, cls);
    DeclareCopyConstructor(context, cls);
  }
  // An implicit destructor or assignment may override too, so the check waits until they are
  // declared.
  if (context->needsVTable) CClass_CheckOverriders(cls);
  CABI_LayoutClass(context, cls);
  if (cls->som) CSOM_CheckClass(cls);
  // No virtual function of the class can place the table in one unit. For a class without a table
  // the call does nothing.
  if (!cls->hasKeyFunction) CClass_MakeVTableLocal(cls);

  // Inside a function the generated members are queued, since the body around the class is still
  // being parsed.
  if (gScope.function)
    CParser_QueueImplicitMembers(cls);
  else
    CClass_GenerateImplicitMembers(cls);
}
