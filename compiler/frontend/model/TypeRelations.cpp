// When two types are the same, when C finds them compatible, and when one pointer converts to
// another. Each test walks down both types in step; they differ in what they let pass.

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/Types.h"
#include "compiler/frontend/templates/CTemplate.h"

// Compares two types by stepping through arrays and pointers in a loop, then handing functions,
// classes, template parameters and the remaining kinds to smaller tests. Function types lead back
// into the same tests for their results and, through ListsMatch, for their arguments, so the
// relations recurse into one another. Compiler options decide at the time of the call how far C is
// relaxed. The flag declared here is the only state: comparing a pointer to void with a pointer to
// something else sets it, and nothing here clears it, so a caller that reads it must clear it
// first.
bool ConvertedFromVoidPointer;

namespace {

using TypeTest = bool (*)(const TypeRecord*, const TypeRecord*);
using ArgumentTest = bool (*)(const FunctionArgument*, const FunctionArgument*);

bool Agree(uint32_t a, uint32_t b, uint32_t mask) { return ((a ^ b) & mask) == 0; }

const TypeRecord* TargetOf(const TypeRecord* pointer) { return pointer->As<PointerType>()->target; }

// An unknown bound agrees with every other.
bool BoundsAgree(const TypeRecord* a, const TypeRecord* b) {
  // Sizes are those of the whole array in bytes: int[] has 0 and agrees with int[3]. char[4] also
  // agrees with int[1], and only their elements then tell them apart.
  return a->size == 0 || b->size == 0 || a->size == b->size;
}

// Steps down to the elements as long as both types are arrays whose bounds agree.
void SkipMatchingArrays(const TypeRecord*& a, const TypeRecord*& b) {
  while (IsArray(a) && IsArray(b) && BoundsAgree(a, b)) {
    a = a->As<ArrayType>()->element;
    b = b->As<ArrayType>()->element;
  }
}

bool ResultsAndConventionsMatch(const FunctionType* a, const FunctionType* b, TypeTest results) {
  return results(a->returnType, b->returnType) && Agree(a->flags, b->flags, kFuncConventionMask);
}

// For two types of one kind that is neither a pointer nor a function, once matching arrays have
// been skipped.
bool LeavesMatch(const TypeRecord* a, const TypeRecord* b) {
  auto* pointer = a->TryAs<MemberPointerType>();
  // Built-in types have one shared record each, so comparing addresses is enough for them.
  if (!pointer) return a == b;
  auto* other = b->As<MemberPointerType>();
  return CParser_IsSameType(pointer->cls, other->cls) &&
         CParser_IsCompatibleMemberPointerTarget(pointer->target, other->target);
}

bool IsSameClass(const ClassType* a, const ClassType* b) {
  // Two records can stand for one class only if both are dependent, since the AND of the flags
  // keeps the bit only when each side has it.
  return a == b || ((a->flags & b->flags & kClassDependent) && CTemplate_IsSameTemplate(a, b));
}

// The test for results and arguments of functions that are to be compatible.
TypeTest RelaxedIdentity() {
  return gOptions.mpwc_relax && !gOptions.cplusplus ? CParser_IsCompatibleType : CParser_IsSameType;
}

bool ListsMatch(const FunctionArgument* a, const FunctionArgument* b, ArgumentTest match) {
  // The two special lists are recognised by address. An old-style list says nothing about its
  // arguments, so the other list must hold only types that a call without a prototype can pass.
  if (a == &OldStyleArgumentList) return a == b || CParser_IsPromotedArgumentList(b);
  if (b == &OldStyleArgumentList) return CParser_IsPromotedArgumentList(a);
  for (; IsDeclaredArgument(a) && IsDeclaredArgument(b); a = a->next, b = b->next) {
    if (!match(a, b)) return false;
  }
  // Both lists must end alike, in null or in the ellipsis: (int) against (int, int) or (int, ...)
  // fails here.
  return a == b;
}

// The qualifiers of the pointer itself are no part of a function's type; those of its target are.
bool IsSameArgument(const FunctionArgument* a, const FunctionArgument* b) {
  if (!IsPointer(a->type) || !IsPointer(b->type)) return CParser_IsSameType(a->type, b->type);
  // For `const char *` the const lies in the argument's word, for `char *const` in the pointer's
  // record. The second is not compared, so `char *const` and `char *` are the same argument.
  return Agree(a->qualifiers, b->qualifiers, kQualCV) &&
         IsReference(a->type) == IsReference(b->type) &&
         CParser_IsSameType(TargetOf(a->type), TargetOf(b->type));
}

bool IsCompatibleArgument(const FunctionArgument* a, const FunctionArgument* b) {
  if (IsSameArgument(a, b)) return true;
  // Relaxed C lets `char *` stand for `void *`, but still not `const char *` for `char *`.
  if (IsPointer(a->type) && !Agree(a->qualifiers, b->qualifiers, kQualCV)) return false;
  return RelaxedIdentity()(a->type, b->type);
}

bool IsCompatibleFunction(const FunctionType* a, const FunctionType* b) {
  // C with these extensions compares only the arguments, so `int f(int)` and `void f(int)` are
  // compatible.
  const bool argumentsSuffice = gOptions.cpp_extensions && !gOptions.cplusplus;
  return (argumentsSuffice || ResultsAndConventionsMatch(a, b, RelaxedIdentity())) &&
         CParser_IsCompatibleArgumentList(a->args, b->args);
}

// Whether a reference argument and one passed by value would take the same values.
bool RefersToTypeOf(const FunctionArgument* reference, const FunctionArgument* value) {
  return CParser_IsSameType(TargetOf(reference->type), value->type);
}

const FunctionArgument* ArgumentsFromThis(const FunctionType* function) {
  // A function with this flag must have at least one argument, because the first is skipped
  // without a test for null.
  return function->flags & kFuncMemberPointerTarget ? function->args->next : function->args;
}

}  // namespace

bool CParser_IsSameType(const TypeRecord* a, const TypeRecord* b) {
  for (;; a = TargetOf(a), b = TargetOf(b)) {
    SkipMatchingArrays(a, b);
    if (a == b) return true;
    if (a->kind != b->kind) return false;
    if (!IsPointer(a)) break;
    // A reference is a pointer record with kQualReference, so without that bit in the mask `int &`
    // would equal `int *`.
    if (!Agree(a->As<PointerType>()->qualifiers, b->As<PointerType>()->qualifiers,
               kQualCV | kQualReference)) {
      return false;
    }
  }

  if (auto* function = a->TryAs<FunctionType>()) {
    CError_CheckNesting();
    auto* other = b->As<FunctionType>();
    return ResultsAndConventionsMatch(function, other, CParser_IsSameType) &&
           function->returnQualifiers == other->returnQualifiers &&
           CParser_IsSameArgumentList(function->args, other->args);
  }
  if (IsClass(a)) return IsSameClass(a->As<ClassType>(), b->As<ClassType>());
  // Any two template parameters are the same here, whatever their index;
  // CParser_ComparePointerTypes does compare the index.
  return IsTemplateParam(a) || LeavesMatch(a, b);
}

bool CParser_IsSameArgumentList(const FunctionArgument* a, const FunctionArgument* b) {
  return ListsMatch(a, b, IsSameArgument);
}

bool CParser_IsPromotedArgumentList(const FunctionArgument* list) {
  if (gOptions.ignore_oldstyle) return true;
  for (; IsDeclaredArgument(list); list = list->next) {
    auto* basic = list->type->TryAs<BasicType>();
    if (!basic) continue;
    // Relies on the order of IntegralKind: short and char lie below Int, float and short double
    // below Double, and each of them makes the list fail. Pointers and structures pass.
    const IntegralKind promoted = IsFloating(basic) ? IntegralKind::Double : IntegralKind::Int;
    if (basic->integralKind < promoted) return false;
  }
  return list != &EllipsisArgument;
}

bool CParser_IsCompatibleType(const TypeRecord* a, const TypeRecord* b) {
  for (;;) {
    SkipMatchingArrays(a, b);
    if (a->kind != b->kind) return false;
    if (!IsPointer(a)) break;
    a = TargetOf(a);
    b = TargetOf(b);
    // Void on either side ends the walk at any depth, so `void *` is compatible with `int **`.
    // Qualifiers are not looked at on the way.
    if (IsVoid(a) || IsVoid(b)) return true;
    if (gOptions.mpwc_relax && IsIntegral(a) && IsIntegral(b)) return a->size == b->size;
  }

  if (IsFunction(a)) return IsCompatibleFunction(a->As<FunctionType>(), b->As<FunctionType>());
  return !IsTemplateParam(a) && LeavesMatch(a, b);
}

bool CParser_IsCompatibleArgumentList(const FunctionArgument* a, const FunctionArgument* b) {
  return ListsMatch(a, b, IsCompatibleArgument);
}

bool CParser_IsCompatibleMemberPointerTarget(const TypeRecord* a, const TypeRecord* b) {
  if (!IsFunction(a) || !IsFunction(b)) return CParser_IsCompatibleType(a, b);
  auto* first = a->As<FunctionType>();
  auto* second = b->As<FunctionType>();
  return ResultsAndConventionsMatch(first, second, CParser_IsCompatibleType) &&
         CParser_IsCompatibleArgumentList(ArgumentsFromThis(first), ArgumentsFromThis(second));
}

PointerMatch CParser_ComparePointerTypes(const TypeRecord* a, const TypeRecord* b) {
  for (;;) {
    SkipMatchingArrays(a, b);
    if (a->kind != b->kind) return PointerMatch::Different;
    if (!IsPointer(a)) break;
    a = TargetOf(a);
    b = TargetOf(b);
    if (IsVoid(b)) return IsVoid(a) ? PointerMatch::Same : PointerMatch::ToVoid;
    // The walk goes on with void against another kind, so the result is Different and the flag
    // alone tells the caller why.
    if (IsVoid(a)) ConvertedFromVoidPointer = true;
  }

  bool same;
  if (auto* function = a->TryAs<FunctionType>()) {
    auto* other = b->As<FunctionType>();
    same = ResultsAndConventionsMatch(function, other, CParser_IsSameType) &&
           CParser_IsCompatibleArgumentList(function->args, other->args);
  } else if (auto* parameter = a->TryAs<TemplateParamType>()) {
    same = parameter->index == b->As<TemplateParamType>()->index;
  } else {
    same = LeavesMatch(a, b);
  }
  return same ? PointerMatch::Same : PointerMatch::Different;
}

OverloadMatch CParser_CompareOverloadArgumentLists(const FunctionArgument* a,
                                                   const FunctionArgument* b) {
  if (a == b) return OverloadMatch::Same;
  // An old-style list cannot be told apart from any other by its arguments, so it never gives
  // Different.
  if (a == &OldStyleArgumentList || b == &OldStyleArgumentList) {
    return OverloadMatch::SameButForReferences;
  }

  OverloadMatch best = OverloadMatch::Same;
  for (; IsDeclaredArgument(a) && IsDeclaredArgument(b); a = a->next, b = b->next) {
    if (IsReference(a->type) == IsReference(b->type)) {
      if (!IsSameArgument(a, b)) return OverloadMatch::Different;
    } else if (IsReference(a->type) ? RefersToTypeOf(a, b) : RefersToTypeOf(b, a)) {
      // f(int &) against f(int) lands here. The weaker result stays while later arguments are
      // tested, and one real difference still overrides it.
      best = OverloadMatch::SameButForReferences;
    } else {
      return OverloadMatch::Different;
    }
  }
  return a == b ? best : OverloadMatch::Different;
}
