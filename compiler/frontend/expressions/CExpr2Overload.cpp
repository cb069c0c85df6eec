// Overload resolution and user-defined conversions.
//
// A candidate's score counts its arguments by the rank of their conversions. Scores are compared
// as a whole, not argument by argument: the candidate with more exact matches wins, then the one
// with more promotions, and so on.
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/expressions/ExprSupport.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

using enum ConversionRank;

// Gives -1, 0 or 1, and unlike a subtraction it can't overflow.
int Compare(int32_t a, int32_t b) { return (a > b) - (a < b); }

// Adds `b` to `a`, or with the sign -1 subtracts it.
ConversionScore Sum(const ConversionScore& a, const ConversionScore& b, int sign = 1) {
  return {a.exact + sign * b.exact, a.promotion + sign * b.promotion,
          a.standard + sign * b.standard, a.closeness + sign * b.closeness,
          a.qualification + sign * b.qualification};
}

// The share of a single argument. A user-defined conversion must not get here; CExpr2_RankArgument
// counts those apart.
ConversionScore ScoreOfRank(const Conversion& conversion) {
  switch (conversion.rank) {
    case Exact: return {.exact = 1};
    case Promotion: return {.promotion = 1};
    case Standard: return {.standard = 1, .closeness = conversion.closeness};
    default: CError_InternalError();
  }
}

int CountDifferingCV(Qualifiers a, Qualifiers b) {
  return ((a ^ b) & kQualConst ? 1 : 0) + ((a ^ b) & kQualVolatile ? 1 : 0);
}

// Inverting `b` turns agreement into difference. For const against const volatile only const
// agrees, which gives 1; two types without qualifiers agree on both and give 2.
int CountEqualCV(Qualifiers a, Qualifiers b) { return CountDifferingCV(a, ~b); }

bool IsStaticMember(const ObjectRecord* function) {
  return function->Function()->IsMember() && function->Function()->isStatic;
}

// A static member ignores the object, so beside one the object's match doesn't count.
ConversionScore ConversionsBeside(const CallScore& score, const ObjectRecord* rival) {
  // Each side is adjusted for the other one, so a static and a non-static member are compared by
  // their written arguments alone.
  return IsStaticMember(rival) ? Sum(score.conversions, score.objectScore, -1) : score.conversions;
}

// A class's own member function hides one with its parameters that a using-declaration brought in.
bool HidesUsed(const ObjectRecord* own, const ObjectRecord* used) {
  // The first parameter of each is skipped, as it is the object, whose class may differ between
  // the two.
  return used->aliasPath && !own->aliasPath && own->Function()->HasThis() &&
         CParser_IsSameArgumentList(own->Function()->args->next, used->Function()->args->next);
}

// Positive when `score`, that of `function`, is better than the best one.
int CompareCalls(const ObjectRecord* function, const CallScore& score, const CallScore& best) {
  // The criteria run from strongest to weakest, and each counts only when those before it are
  // equal. Qualification is held back until user-defined conversions have been compared, which is
  // why the first comparison leaves it out.
  const ConversionScore mine = ConversionsBeside(score, best.candidate);
  const ConversionScore theirs = ConversionsBeside(best, function);
  int order = CExpr2_CompareScores(mine, theirs, false);
  // More user-defined conversions win here. An argument taken by an ellipsis is counted nowhere,
  // so with the other counts equal, a higher number means that fewer arguments went to an
  // ellipsis.
  if (order == 0) order = Compare(score.userDefined, best.userDefined);
  if (order == 0) order = CExpr2_CompareScores(score.userDefinedScore, best.userDefinedScore, true);
  if (order == 0) order = Compare(mine.qualification, theirs.qualification);
  // Gives 1, 0 or -1, so a hidden function loses whichever of the two was ranked first.
  if (order == 0) order = HidesUsed(function, best.candidate) - HidesUsed(best.candidate, function);
  return order;
}

// A function with C linkage is one function, whichever name spaces declare it.
bool IsSameFunction(ObjectRecord* a, ObjectRecord* b) {
  // One function reached through two using-declarations is the same object once the aliases are
  // stripped, and must not count as ambiguous with itself.
  a = StripAliases(a);
  b = StripAliases(b);
  return a == b || (a->name == b->name && !((a->qualifiers | b->qualifiers) & kQualCppLinkage) &&
                    CParser_IsSameType(a->type, b->type));
}

// Adds the arguments to the score; false when the function can't be called with them.
bool RankArguments(const FunctionArgument* parameter, const ExprList* argument, CallScore& score) {
  // When the arguments run out, looking at the next parameter is enough, because C++ requires
  // those after a default argument to have defaults too. On false the score may be half filled and
  // has to be dropped.
  for (; IsDeclaredArgument(parameter); parameter = parameter->next, argument = argument->next) {
    if (!argument) return parameter->defaultArg != nullptr;
    if (!CExpr2_RankArgument(parameter, argument->expr, score)) return false;
  }
  // Leftover arguments are accepted only if the list stopped at an entry that isn't a declared
  // parameter, as with an ellipsis. A null there means that the list has ended and there are too
  // many arguments.
  return !argument || parameter;
}

// A value that has a type and nothing else, for asking how it would convert.
ExprNode ValueOfType(TypeRecord* type, Qualifiers qualifiers) {
  // The node is returned by value and lives in the caller's frame, so it may be matched against a
  // type but must not become part of an expression that is kept.
  ExprNode value{};
  value.kind = EPRECOMP;
  value.type = type;
  value.flags = qualifiers & kQualCV;
  return value;
}

// Conversion functions.

bool Hides(ObjectRecord* derived, ObjectRecord* base) {
  // Besides the type converted to, only const counts, on the object and on the result. An
  // `operator int()` thus doesn't hide a base's `operator int() const`, while a difference in
  // volatile makes none.
  const FunctionType* a = derived->Function();
  const FunctionType* b = base->Function();
  const Qualifiers differing =
      (a->args->qualifiers ^ b->args->qualifiers) | (a->returnQualifiers ^ b->returnQualifiers);
  return !(differing & kQualConst) &&
         CParser_ComparePointerTypes(ConvertedTypeOf(derived), ConvertedTypeOf(base)) ==
             PointerMatch::Same;
}

template <typename Predicate>
bool AnyFunction(const ObjectList* list, Predicate predicate) {
  while (list && !predicate(AsFunction(list->object))) list = list->next;
  return list != nullptr;
}

// `hiding` holds the conversion functions of the classes on the way down to `cls`.
void CollectConversionFunctions(const ClassType* cls, ObjectList* hiding, ObjectList*& found) {
  // New entries go in front of the list, so `hiding` itself stays unchanged. Members are tested
  // against it and not against each other, and each base sees only the classes on its own path.
  ObjectList* hidingBelow = hiding;
  ObjectIterator members;
  CScope_InitObjectIterator(&members, cls->members);
  while (ObjectRecord* member = CScope_NextObject(&members)) {
    if (!IsFunction(member->type) || !(member->Function()->flags & kFuncConversion)) continue;
    member = StripAliases(member);
    // Done before the tests below, so that a function that is itself hidden still hides others
    // further up.
    hidingBelow = NewObjectList(member, hidingBelow);
    if (AnyFunction(hiding, [&](ObjectRecord* other) { return Hides(other, member); })) continue;
    // A base that is reached along two paths would otherwise add its functions twice, and a
    // conversion would look ambiguous.
    if (AnyFunction(found, [&](ObjectRecord* other) { return other == member; })) continue;
    found = NewObjectList(member, found);
  }
  for (const BaseClass* base = cls->bases; base; base = base->next) {
    // Bases without the flag are not entered, so a class that merely inherits a conversion
    // function must carry it as well.
    if (base->base->flags & kClassHasConversion)
      CollectConversionFunctions(base->base, hidingBelow, found);
  }
}

// User-defined conversions.

struct UserConversion {
  // A null `function` means that there is no conversion. Ambiguity is only noted here;
  // CExpr2_UserDefinedConversion reports it once the conversion is performed.
  ObjectRecord* function = nullptr;
  ConversionScore score;
  bool isAmbiguous = false;
};

// How many of the const and volatile of a member function its object lacks.
int CountAddedCV(const ObjectRecord* function, const ExprNode* object) {
  return CountDifferingCV(function->Function()->args->qualifiers, CVOf(object));
}

UserConversion FindConversionFunction(ExprNode* e, TypeRecord* target, Qualifiers qualifiers) {
  UserConversion best;
  for (const ObjectList* cell = CExpr2_GetConversionFunctions(e->type->As<ClassType>()); cell;
       cell = cell->next) {
    ObjectRecord* function = AsFunction(cell->object);
    const FunctionType* type = function->Function();
    // A const object can't call a conversion function that isn't const, and the same goes for
    // volatile.
    if (CVOf(e) & ~type->args->qualifiers) continue;
    ExprNode result = ValueOfType(ConvertedTypeOf(function), type->returnQualifiers);
    // What the function returns may still need a conversion to the target, but only an exact,
    // promoting or standard one, as ScoreOfRank accepts no other rank.
    const Conversion conversion = CExpr2_MatchConversion(&result, target, false);
    if (!conversion) continue;

    ConversionScore score = ScoreOfRank(conversion);
    score.qualification = CountEqualCV(type->returnQualifiers, qualifiers);
    int order = best.function ? CExpr2_CompareScores(score, best.score, true) : 1;
    // The operands are swapped because fewer additions are better. For a non-const object
    // `operator int()` adds 0 and `operator int() const` adds 1, so the first wins.
    if (order == 0) order = Compare(CountAddedCV(best.function, e), CountAddedCV(function, e));
    // Assigning the whole struct also clears isAmbiguous: a tie between two functions doesn't
    // matter once a third beats both.
    if (order > 0) best = {function, score};
    if (order == 0) best.isAmbiguous = true;
  }
  return best;
}

// The parameter of a constructor that can be called with one argument; else null.
const FunctionArgument* SoleParameterOf(const ObjectRecord* constructor, const ClassType* cls) {
  // Skips the object, and with virtual bases one more hidden parameter. `T(int, int = 0)`
  // qualifies through its first int; `T()` and `T(int, int)` don't.
  const FunctionArgument* parameter = constructor->Function()->args->next;
  if ((cls->flags & kClassHasVirtualBases) && !cls->som) parameter = parameter->next;
  if (!IsDeclaredArgument(parameter)) return nullptr;
  return IsDeclaredArgument(parameter->next) && !parameter->next->defaultArg ? nullptr : parameter;
}

UserConversion FindConvertingConstructor(ExprNode* e, const ClassType* cls, bool allowExplicit) {
  UserConversion best;
  for (const ObjectList* cell = CClass_GetConstructors(cls); cell; cell = cell->next) {
    ObjectRecord* constructor = AsFunction(cell->object);
    if (!constructor || (!allowExplicit && (constructor->qualifiers & kQualExplicit))) continue;
    const FunctionArgument* parameter = SoleParameterOf(constructor, cls);
    if (!parameter) continue;
    const Conversion conversion = CExpr2_MatchConversion(e, StripReference(parameter->type), false);
    if (!conversion) continue;

    ConversionScore score = ScoreOfRank(conversion);
    // Qualifiers matter only where the parameter refers to the caller's object. For a non-const
    // value `T&` agrees on both and scores 2, `const T&` scores 1, so the first is preferred.
    if (IsReference(parameter->type) || (IsPointer(parameter->type) && IsPointer(e->type)))
      score.qualification = CountEqualCV(CVOf(e), parameter->qualifiers);
    if (!best.function || CExpr2_CompareScores(score, best.score, true) > 0)
      best = {constructor, score};
  }
  return best;
}

// Both ways are tried, a conversion function of the source and a constructor of the target. If
// they score the same the result is ambiguous; a better constructor wins and drops any tie among
// the conversion functions.
UserConversion FindUserConversion(ExprNode* e, TypeRecord* target, Qualifiers qualifiers,
                                  bool allowExplicit) {
  UserConversion best;
  if (IsClass(e->type)) best = FindConversionFunction(e, target, qualifiers);
  if (!IsClass(target)) return best;

  const UserConversion constructor =
      FindConvertingConstructor(e, target->As<ClassType>(), allowExplicit);
  if (!constructor.function) return best;
  const int order = best.function ? CExpr2_CompareScores(constructor.score, best.score, true) : 1;
  best.isAmbiguous |= order == 0;
  return order > 0 ? constructor : best;
}

ExprNode* CallConversionFunction(ObjectRecord* function, ExprNode* object, TypeRecord* target,
                                 Qualifiers qualifiers) {
  FunctionType* type = function->Function();
  // The function may come from a base class, so the object's address is first converted to a
  // pointer to the class that the function belongs to.
  ExprNode* self = CExpr_AssignmentConversion(CExpr_MakeAddressOf(object),
                                              CDecl_NewPointerType(type->cls), CVOf(object));
  ExprNode* result = CExpr_DereferenceReference(
      CExpr2_BuildCall(CExpr_MakeObjectRef(function), CExpr_NewList(self), type, nullptr));
  // An `operator short()` used for an int still needs the step from short to int, which is added
  // here.
  if (CParser_IsSameType(result->type, target)) return result;
  return CExpr_AssignmentConversion(result, target, qualifiers);
}

}  // namespace

// In each field the higher number wins, and the first field that differs decides. One exact and
// one standard match beat two promotions, because 1 exact match against 0 settles it before
// promotions are looked at.
int CExpr2_CompareScores(const ConversionScore& a, const ConversionScore& b,
                         bool withQualification) {
  if (a.exact != b.exact) return Compare(a.exact, b.exact);
  if (a.promotion != b.promotion) return Compare(a.promotion, b.promotion);
  if (a.standard != b.standard) return Compare(a.standard, b.standard);
  if (a.closeness != b.closeness) return Compare(a.closeness, b.closeness);
  return withQualification ? Compare(a.qualification, b.qualification) : 0;
}

// Lowers the score by 1 for each const or volatile that differs. For a `char*` argument, `const
// char*` costs 1 and `char*` costs 0, so the latter wins when the conversions are otherwise equal.
void CExpr2_QualificationPenalty(TypeRecord* argumentType, uint32_t argumentQualifiers,
                                 TypeRecord* parameterType, uint32_t parameterQualifiers,
                                 CallScore& score) {
  int32_t& qualification = score.conversions.qualification;
  // A pointer that is passed by value is copied, so its own qualifiers don't matter.
  bool levelCounts = IsReference(parameterType);
  parameterType = StripReference(parameterType);
  while (IsPointer(argumentType) && IsPointer(parameterType)) {
    const PointerType* argument = argumentType->As<PointerType>();
    const PointerType* parameter = parameterType->As<PointerType>();
    // The outermost level is skipped unless a reference binds to the pointer itself; from the
    // second level on differences count. The qualifiers passed in belong to the type at the end of
    // the chain and are compared last.
    if (levelCounts) qualification -= CountDifferingCV(argument->qualifiers, parameter->qualifiers);
    levelCounts = true;
    argumentType = argument->target;
    parameterType = parameter->target;
  }
  qualification -= CountDifferingCV(argumentQualifiers, parameterQualifiers);
}

bool CExpr2_RankArgument(const FunctionArgument* parameter, ExprNode* argument, CallScore& score) {
  const Conversion conversion =
      CExpr2_MatchArgument(argument, parameter->type, parameter->qualifiers, false, false);
  if (!conversion) return false;
  // User-defined conversions stay out of the ordinary counts, so that CompareCalls looks at them
  // only when those are equal.
  if (conversion.rank == UserDefined) {
    ++score.userDefined;
    score.userDefinedScore = Sum(score.userDefinedScore, conversion.userScore);
  } else {
    score.conversions = Sum(score.conversions, ScoreOfRank(conversion));
  }
  // References pass this test too, as the check inside relies on. Other parameters are copies,
  // whose qualifiers make no difference to the caller.
  if (IsPointer(parameter->type)) {
    // A constant, which may be the value of a const object, prefers a reference to const.
    const bool isConstant = IsReference(parameter->type) && IsArithmetic(argument->type) &&
                            (argument->kind == EINTCONST || argument->kind == EFLOATCONST);
    CExpr2_QualificationPenalty(argument->type, isConstant ? kQualConst : CVOf(argument),
                                parameter->type, parameter->qualifiers, score);
  }
  return true;
}

bool CExpr2_ConsiderCandidate(ObjectRecord* function, CallScore& best, const CallScore& score) {
  const int order = best.candidate ? CompareCalls(function, score, best) : 1;
  // A tie is recorded and not reported, since a later candidate may beat both. Callers look at
  // `ties` after everything has been ranked.
  if (order == 0 && !IsSameFunction(function, best.candidate))
    best.ties = NewObjectList(function, best.ties);
  if (order <= 0) return false;
  best = score;
  best.candidate = function;
  best.ties = nullptr;
  return true;
}

// The parameters are separate from the function so that it can be ranked against another list.
// FindBinaryConversions does this with the operand types of a built-in operator.
bool CExpr2_RankCandidate(ObjectRecord* function, const FunctionArgument* parameters,
                          ExprList* arguments, CallScore& best) {
  CallScore score;
  return RankArguments(parameters, arguments, score) &&
         CExpr2_ConsiderCandidate(function, best, score);
}

bool CExpr2_RankMemberCandidate(ObjectRecord* function, ExprList* arguments, CallScore& best,
                                ExprNode* object) {
  const FunctionType* type = function->Function();
  if (!type->HasThis()) return CExpr2_RankCandidate(function, type->args, arguments, best);

  CallScore score;
  if (!(type->flags & kFuncConstructor)) {
    // Without an object a non-static member function can't be called. A constructor doesn't need
    // one, and its object isn't ranked.
    if (!object) return false;
    // The object is ranked like an ordinary argument, as a pointer to it passed for `this`. A
    // const object therefore rules out a non-const function, and a derived object matches a base's
    // function less well. Both pointer types are local copies, which leaves the function's
    // declaration unchanged.
    PointerType selfType = TypeVoidPtr;
    selfType.target = object->type;
    ExprNode self = ValueOfType(&selfType, object->flags);
    // A function that a using-declaration brought in competes as a member of the using class.
    FunctionArgument thisParameter = *type->args;
    PointerType thisType = *thisParameter.type->As<PointerType>();
    if (function->aliasPath && IsClass(thisType.target)) thisType.target = function->aliasPath->cls;
    thisParameter.type = &thisType;
    if (!CExpr2_RankArgument(&thisParameter, &self, score)) return false;
    // Must be taken before the other arguments are added, because ConversionsBeside subtracts
    // exactly the object's share.
    score.objectScore = score.conversions;
  }
  return RankArguments(type->args->next, arguments, score) &&
         CExpr2_ConsiderCandidate(function, best, score);
}

// `best` may already hold the winner of an earlier list: CExpr2_ResolveOperator ranks members and
// then non-members into the same score.
void CExpr2_RankCandidates(ObjectList* candidates, ExprList* arguments, CallScore& best,
                           ExprNode* object, bool noExplicit) {
  bool hasTemplates = false;
  for (const ObjectList* cell = candidates; cell; cell = cell->next) {
    ObjectRecord* function = AsFunction(cell->object);
    if (!function || (noExplicit && (function->qualifiers & kQualExplicit))) continue;
    if (function->Function()->flags & kFuncTemplate)
      hasTemplates = true;
    else
      CExpr2_RankMemberCandidate(function, arguments, best, object);
  }

  // Templates come last and are skipped when an ordinary function matches without a promotion,
  // standard or user-defined conversion, because such a function is preferred to a template that
  // matches equally well.
  const bool isExact = best.candidate && !best.conversions.promotion &&
                       !best.conversions.standard && !best.userDefined;
  if (hasTemplates && !isExact) CTemplate_ResolveOverloadedTemplates(candidates, arguments, &best);
}

// The class is completed first, since its flags and members are read right after.
ObjectList* CExpr2_GetConversionFunctions(ClassType* cls) {
  CTemplate_CompleteClassType(cls);
  ObjectList* found = nullptr;
  if (cls->flags & kClassHasConversion) CollectConversionFunctions(cls, nullptr, found);
  return found;
}

// With `perform` false this only answers whether a conversion exists and how good it is: nothing
// is reported, and `expr` is still the unconverted operand. An empty result means that there is
// none.
Conversion CExpr2_UserDefinedConversion(ExprNode* e, TypeRecord* target, uint32_t qualifiers,
                                        bool perform, bool allowExplicit) {
  if (target->size == 0) CTemplate_CompleteClassType(target);
  const UserConversion best = FindUserConversion(e, target, qualifiers, allowExplicit);
  if (!best.function) {
    if (perform) CError_Error(ErrorCode::CannotConvert, e->type, CVOf(e), target, qualifiers);
    return {};
  }

  Conversion conversion{.rank = UserDefined, .expr = e, .userScore = best.score};
  if (!perform) return conversion;
  // After the report the best one found is still used, so that the expression gets its type.
  if (best.isAmbiguous) CError_Error(ErrorCode::AmbiguousOverload);
  if (CClass_IsConstructor(best.function)) {
    // The constructor runs on a new temporary with `e` as its argument. The call yields the
    // temporary's address, so an indirection is put around it to get the object.
    conversion.expr =
        CExpr2_CallConstructor({.function = best.function}, target->As<ClassType>(),
                               CFunc_MakeTempObjectRef(target), CExpr_NewList(e), true);
    conversion.expr = CExpr_NewIndirectNode(conversion.expr, target);
    conversion.madeTemporary = true;
  } else {
    conversion.expr = CallConversionFunction(best.function, e, target, qualifiers);
    // A function that returns a reference gives access to an existing object, so no temporary is
    // noted for it.
    conversion.madeTemporary = !IsReference(best.function->Function()->returnType);
  }
  return conversion;
}
