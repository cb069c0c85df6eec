// Deduces the arguments of a function template, from the arguments of a call or from a function
// type, by walking each parameter's type in step with the type that it has to match.

#include <algorithm>
#include <optional>

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/expressions/CExpr2.h"
#include "compiler/frontend/model/ClassRecords.h"
#include "compiler/frontend/templates/Instantiation.h"

namespace {

// The qualifier word stands beside the type. For a pointer it describes what is pointed at, as in
// `const char*`, while the const of `char* const` is held in the pointer type itself. For a plain
// type such as int it describes the type.
struct QualifiedType {
  TypeRecord* type;
  Qualifiers qualifiers;
};

// Whether the qualifier word beside the type belongs to something that it points at.
bool HasOwnQualifiers(const TypeRecord* type) {
  return IsPointer(StripArrays(type)) || IsMemberPointer(StripArrays(type));
}

TypeRecord* WithoutOwnQualifiers(TypeRecord* type, Qualifiers dropped) {
  const auto* pointer = type->TryAs<PointerType>();
  if (!pointer || !(pointer->qualifiers & dropped)) return type;
  return CDecl_NewPointerType(pointer->target, pointer->qualifiers & ~dropped & ~kQualHasProtocols);
}

// The type of a value that is passed, which has no const or volatile at its top.
QualifiedType AsValue(TypeRecord* type, Qualifiers qualifiers) {
  // `const int` becomes plain int, since its word is dropped. `const char*` keeps its word, which
  // belongs to the char, and `char* const` loses the const held in the pointer type.
  return {WithoutOwnQualifiers(type, kQualCV), HasOwnQualifiers(type) ? qualifiers & kQualCV : 0};
}

// One attempt to find a template's arguments. Explicit arguments go in first, then one of the From
// functions fills the open slots, and the argument list is asked for last. A failed attempt may
// leave slots filled, so each candidate gets a new object.
class Deduction {
 public:
  explicit Deduction(const TemplateInfo* info) {
    for (const auto* parameter = info->parameters; parameter; parameter = parameter->next)
      slots_.emplace_back().isType = parameter->isType;
  }

  bool IsComplete() const { return std::ranges::all_of(slots_, &TemplateArgument::set); }

  const TemplateArgument* Arguments() {
    // The links are made on request, since copying a Deduction gives the slots new addresses. The
    // list points into this object and lasts no longer than it.
    for (size_t i = 1; i < slots_.size(); ++i) slots_[i - 1].next = &slots_[i];
    return slots_.data();
  }

  // Fills the first slots with arguments that the program wrote.
  bool TakeExplicit(const TemplateParameter* parameter, const TemplateArgument* argument) {
    for (size_t i = 0; argument; ++i, argument = argument->next, parameter = parameter->next) {
      // Too many arguments, or a type in place of a value, fail here. Too few are accepted, and
      // the remaining slots are left to deduction.
      if (!parameter || parameter->isType != argument->isType) return false;
      slots_[i] = *argument;
      slots_[i].next = nullptr;
      if (argument->isType) continue;
      if (!CExpr2_MatchArgument(argument->value, parameter->type, parameter->qualifiers, false,
                                false))
        return false;
      // Works on a copy, because the caller may try the same argument list on the next overload.
      slots_[i].value = CTemplate_MakeNonTypeArgument(CExpr_CopyNode(argument->value), parameter);
    }
    return true;
  }

  // Whether the arguments are complete and give the template exactly that type's parameters.
  bool FromFunctionType(FunctionType* pattern, FunctionType* type) {
    if (!DeduceFunction(pattern, type) || !IsComplete()) return false;
    Qualifiers unused = 0;
    // Deduction alone is too loose here, as it accepts a class through its base. For a pattern
    // `A<T>` and a type D derived from `A<int>`, T becomes int, but the substituted `A<int>` is
    // not D and the lists differ.
    const TypeRecord* result = CTemplate_SubstituteType(pattern, Arguments(), &unused);
    return CParser_IsSameArgumentList(result->As<FunctionType>()->args, type->args);
  }

  // Whether the template can take these arguments. Their ranks are added to the score.
  bool FromCall(const FunctionArgument* parameter, const ExprList* argument, CallScore& score) {
    for (; IsDeclaredArgument(parameter); parameter = parameter->next, argument = argument->next) {
      if (!argument) return parameter->defaultArg;
      const bool fits = CTemplate_IsDependentType(parameter->type)
                            ? DeduceFromValue(parameter, argument->expr, score)
                            : CExpr2_RankArgument(parameter, argument->expr, score);
      if (!fits) return false;
    }
    // A parameter that is left here ended the loop without being a declared one, and further
    // arguments are then accepted. Otherwise the call must have run out of arguments too.
    return parameter || !argument;
  }

 private:
  bool DeduceFromValue(const FunctionArgument* parameter, const ExprNode* value, CallScore& score) {
    throughBase_ = false;
    const QualifiedType pattern = AsValue(StripReference(parameter->type), parameter->qualifiers);
    if (IsVoid(value->type) || !Deduce(pattern, AsValue(value->type, value->flags))) return false;
    // A `T&` must not make a const object writable.
    if (IsReference(parameter->type) && IsTemplateParam(pattern.type) &&
        !HasOwnQualifiers(value->type) && value->kind == EINDIRECT) {
      // For `T&` and a const int, T was deduced as int because AsValue dropped the const; it is
      // put back here and T becomes const int. For `const T&` the parameter has the const already
      // and T stays int.
      slots_[pattern.type->As<TemplateParamType>()->index].qualifiers |=
          value->flags & kQualCV & ~parameter->qualifiers;
    }
    ++(throughBase_ ? score.conversions.standard : score.conversions.exact);
    return true;
  }

  bool Deduce(QualifiedType pattern, QualifiedType actual) {
    if (IsTemplateParam(pattern.type)) return DeduceParameter(pattern, actual);
    // The casts of the actual type below rely on this test.
    if (pattern.type->kind != actual.type->kind) return false;
    // The words pass down unchanged because they describe the innermost target. For `const T*` and
    // `const char*` the last step compares T and char, both with const, and T becomes char.
    auto deduceParts = [&](TypeRecord* patternPart, TypeRecord* actualPart) {
      return Deduce({patternPart, pattern.qualifiers}, {actualPart, actual.qualifiers});
    };

    if (const auto* pointer = pattern.type->TryAs<PointerType>()) {
      const auto* other = actual.type->As<PointerType>();
      return pointer->qualifiers == other->qualifiers &&
             deduceParts(pointer->target, other->target);
    }
    if (const auto* pointer = pattern.type->TryAs<MemberPointerType>()) {
      const auto* other = actual.type->As<MemberPointerType>();
      return deduceParts(pointer->target, other->target) &&
             Deduce({pointer->cls, 0}, {other->cls, 0});
    }
    if (const auto* array = pattern.type->TryAs<ArrayType>())
      return deduceParts(array->element, actual.type->As<ArrayType>()->element);
    if (const auto* function = pattern.type->TryAs<FunctionType>())
      return DeduceFunction(function, actual.type->As<FunctionType>());
    if (CTemplate_IsDependentType(pattern.type))
      return DeduceClass(pattern.type->As<ClassType>(), actual.type->As<ClassType>());
    return pattern.type == actual.type;
  }

  // What the parameter is written with, as the const of `const T*`, is not part of the argument.
  bool DeduceParameter(QualifiedType pattern, QualifiedType actual) {
    TemplateArgument& slot = slots_[pattern.type->As<TemplateParamType>()->index];
    const Qualifiers written = pattern.qualifiers & kQualCV;
    TypeRecord* type = WithoutOwnQualifiers(actual.type, written);
    // A word that belongs to something the type points at is kept whole, so T matched with `const
    // char*` becomes `const char*`. Otherwise the qualifiers written in the pattern are taken out.
    const Qualifiers qualifiers =
        actual.qualifiers & kQualCV & (HasOwnQualifiers(type) ? ~0u : ~written);
    // ParseDependentDeclarator declares non-type parameters as types too, so one that is used as a
    // type ends up here.
    if (!slot.isType) return false;
    // A repeated parameter must give the same type and bring no new qualifier. With T already
    // const int, a plain int is accepted; with T already int, a const int is not.
    if (slot.set) return CParser_IsSameType(slot.type, type) && !(qualifiers & ~slot.qualifiers);
    slot.type = type;
    slot.qualifiers = qualifiers;
    return slot.set = true;
  }

  bool DeduceFunction(const FunctionType* pattern, const FunctionType* actual) {
    if (!Deduce({pattern->returnType, pattern->returnQualifiers},
                {actual->returnType, actual->returnQualifiers}))
      return false;
    const FunctionArgument* a = pattern->args;
    const FunctionArgument* b = actual->args;
    for (; IsDeclaredArgument(a) && IsDeclaredArgument(b); a = a->next, b = b->next) {
      if (!Deduce(AsValue(a->type, a->qualifiers), AsValue(b->type, b->qualifiers))) return false;
    }
    return a == b;  // both lists end here, in the same way
  }

  bool DeduceClass(const ClassType* placeholder, ClassType* cls) {
    // Tried before the class is completed, so a direct match doesn't need its body. The search
    // through the bases does.
    if (TryInstance(placeholder, cls)) return true;
    CTemplate_CompleteClassType(cls);
    if (!TryBases(placeholder, cls)) return false;
    return throughBase_ = true;
  }

  bool TryBases(const ClassType* placeholder, const ClassType* cls) {
    // The direct bases come before deeper ones. If D has the bases B and `A<int>`, and B has the
    // base `A<char>`, then `A<T>` gives T as int.
    for (const BaseClass* entry = cls->bases; entry; entry = entry->next) {
      if (TryInstance(placeholder, entry->base)) return true;
    }
    for (const BaseClass* entry = cls->bases; entry; entry = entry->next) {
      if (TryBases(placeholder, entry->base)) return true;
    }
    return false;
  }

  // A failure leaves the slots as they were.
  bool TryInstance(const ClassType* placeholder, const ClassType* cls) {
    if (!(cls->flags & kClassInstance) || cls->templateInfo != placeholder->templateInfo)
      return false;
    // Arguments are matched on a copy. For `A<T, T>` and `A<int, char>` the first argument sets T
    // to int and the second fails; the copy is dropped and the next base starts with T still open.
    Deduction attempt = *this;
    const TemplateArgument* actual = cls->templateInstance->arguments;
    for (const auto* pattern = placeholder->templateArguments; pattern;
         pattern = pattern->next, actual = actual->next) {
      if (!attempt.DeduceArgument(pattern, actual)) return false;
    }
    *this = std::move(attempt);
    return true;
  }

  bool DeduceArgument(const TemplateArgument* pattern, const TemplateArgument* actual) {
    if (pattern->isType)
      return Deduce({pattern->type, pattern->qualifiers}, {actual->type, actual->qualifiers});
    // A value written in the pattern, as the 3 in `A<T, 3>`, must be equal. Without a value the
    // argument is a parameter itself, and dependentIndex names its slot.
    if (pattern->value) return CTemplate_IsSameArgument(pattern, actual);
    TemplateArgument& slot = slots_[pattern->dependentIndex];
    if (slot.set || slot.isType) return slot.set && CTemplate_IsSameArgument(&slot, actual);
    slot.value = actual->value;
    return slot.set = true;
  }

  std::vector<TemplateArgument> slots_;  // one for each parameter
  bool throughBase_ = false;
};

}  // namespace

void CTemplate_ResolveOverloadedTemplates(ObjectList* candidates, ExprList* arguments,
                                          CallScore* best) {
  std::optional<Deduction> winner;
  for (; candidates; candidates = candidates->next) {
    ObjectRecord* function = CTemplate_AsFunctionTemplate(candidates->object);
    if (!function) continue;
    Deduction deduction(function->templateInfo);
    CallScore score;
    if (!deduction.FromCall(function->Function()->args, arguments, score) ||
        !CExpr2_ConsiderCandidate(function, *best, score))
      continue;
    // The leading template has a parameter that the call says nothing about, as T in
    // `template<class T> T f(int)`. No candidate is left then, not even one found earlier.
    if (!deduction.IsComplete()) {
      best->candidate = nullptr;
      return;
    }
    winner = std::move(deduction);
  }
  // The instance is made after the loop, so a template that is overtaken doesn't produce one.
  // Until then best->candidate is the template's own function object.
  if (winner) {
    best->candidate =
        CTemplate_GetFunctionInstance(best->candidate, winner->Arguments(), nullptr, false)
            ->function;
  }
}

FunctionTemplateInstance* CTemplate_BuildExplicitArguments(ObjectRecord* templateFunction,
                                                           FunctionType* type,
                                                           const TemplateArgument* arguments) {
  Deduction deduction(templateFunction->templateInfo);
  // Explicit arguments go in first, so that deduction has to agree with them. Null lets the caller
  // try the next template.
  if (!deduction.TakeExplicit(templateFunction->templateInfo->parameters, arguments) ||
      !deduction.FromFunctionType(templateFunction->Function(), type))
    return nullptr;
  return CTemplate_GetFunctionInstance(templateFunction, deduction.Arguments(), nullptr, false);
}

bool CTemplate_DeduceFromFunctionType(ObjectRecord* templateFunction, FunctionType* type) {
  return Deduction(templateFunction->templateInfo)
      .FromFunctionType(templateFunction->Function(), type);
}

FunctionTemplateInstance* CTemplate_InstanceForFunctionType(ObjectRecord* templateFunction,
                                                            FunctionType* type,
                                                            ObjectRecord* specialisation,
                                                            bool noQueue) {
  Deduction deduction(templateFunction->templateInfo);
  // The caller has to know that the type fits, as CTemplate_FindFunctionSpecialization does by
  // asking CTemplate_DeduceFromFunctionType first. The deduction runs again here to fill the
  // slots.
  CError_Assert(deduction.FromFunctionType(templateFunction->Function(), type));
  return CTemplate_GetFunctionInstance(templateFunction, deduction.Arguments(), specialisation,
                                       noQueue);
}
