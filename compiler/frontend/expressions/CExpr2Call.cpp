// Every call node of the front end: calls in the source, constructor calls, and the calls of
// run-time routines that other modules make up.
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/expressions/ExprSupport.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/som/CSOM.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

// `*this`, or null outside a non-static member function.
ExprNode* MakeImplicitObject() {
  if (!gScope.cls || !gScope.hasThis) return nullptr;
  ExprNode* self = CClass_MakeThisValue();
  return self ? CExpr_NewIndirectNode(self, gScope.cls) : nullptr;
}

// Arguments.

// Converts an argument for `parameter` and steps that on; false when no parameter is left.
bool ConvertNextArgument(ExprNode*& argument, const FunctionArgument*& parameter) {
  // The parameter list ends in null when no further arguments are accepted, and in a marker that
  // is no declared parameter when they are. The marker is not stepped over, so it takes any number
  // of arguments: for f(int, ...) called with (1, 2, 3), 1 is converted to int, and 2 and 3 both
  // meet the marker and are promoted.
  if (!parameter) {
    CError_Error(ErrorCode::CallDoesNotMatchPrototype);
    return false;
  }
  if (!IsDeclaredArgument(parameter)) {
    argument = CExpr2_PromoteVariadicArgument(argument, parameter == &EllipsisArgument);
    return true;
  }
  argument = CExpr_ConvertArgument(argument, parameter->type, parameter->qualifiers);
  parameter = parameter->next;
  return true;
}

// Looks only at the first parameter that got no argument. C++ requires every parameter after one
// with a default to have a default as well, so the rest need no test.
bool CheckRestHasDefaults(const FunctionArgument* parameter) {
  if (!IsDeclaredArgument(parameter) || parameter->defaultArg) return true;
  CError_Error(ErrorCode::CallDoesNotMatchPrototype);
  return false;
}

// Converts the arguments in place, and leaves `parameter` at the first one that got none.
bool ConvertArguments(ExprList* arguments, const FunctionArgument*& parameter) {
  // With f(int a, int b = 2, int c = 3) and the call f(1), the loop ends with `parameter` at b,
  // from where AppendDefaultArguments later fills in b and c. An empty list leaves `parameter` at
  // a, which has no default and is reported.
  for (; arguments; arguments = arguments->next) {
    if (!ConvertNextArgument(arguments->expr, parameter)) return false;
  }
  return CheckRestHasDefaults(parameter);
}

// A default argument has been converted as an initializer, so a class that is passed by address
// still needs its copy.
ExprNode* MakeDefaultArgument(const FunctionArgument* parameter) {
  // The tree of the default stays with the parameter and serves other calls too, so each call gets
  // its own copy.
  ExprNode* value = CInline_CopyExpression(parameter->defaultArg);
  if (!IsClass(parameter->type) || !IsClass(value->type)) return value;
  return CExpr_ConvertArgument(value, parameter->type, parameter->qualifiers);
}

// An empty list gets its head here, through the address of the local `arguments`, so the caller
// has to go on with the returned list and not with the one it passed.
ExprList* AppendDefaultArguments(ExprList* arguments, const FunctionArgument* parameter) {
  if (!IsDeclaredArgument(parameter)) return arguments;
  ExprList** tail = &arguments;
  while (*tail) tail = &(*tail)->next;
  for (; IsDeclaredArgument(parameter) && parameter->defaultArg; parameter = parameter->next) {
    *tail = CExpr_NewList(MakeDefaultArgument(parameter));
    tail = &(*tail)->next;
  }
  return arguments;
}

// Reads the arguments of a function whose type is known, and the `)`. Each is converted at once, so
// that a message points at it.
ExprNode* ParseTypedCall(ExprNode* callee, FunctionType* type) {
  const FunctionArgument* parameter = type->args;
  ExprList* arguments = nullptr;
  ExprList** tail = &arguments;
  bool matches = true;
  for (bool more = gToken.code != ')'; more;) {
    ExprNode* argument = CExpr_ParseAssignmentValue();
    // After the first mismatch the remaining arguments are still parsed but no longer converted.
    // The parser thus reaches the closing parenthesis, and the mismatch is reported once.
    matches = matches && ConvertNextArgument(argument, parameter);
    *tail = CExpr_NewList(argument);
    tail = &(*tail)->next;
    more = gToken.code == ',';
    if (more) CPrep_NextToken();
  }
  if (gToken.code != ')') {
    CError_ErrorSkip(ErrorCode::CommaExpected);
    return CExpr_NewErrorNode();
  }
  matches = matches && CheckRestHasDefaults(parameter);
  // The parenthesis is read before a mismatch yields the error node, so parsing goes on after the
  // call in either case.
  CPrep_NextToken();
  return matches ? CExpr2_BuildCall(callee, arguments, type, parameter) : CExpr_NewErrorNode();
}

// The arguments are neither converted nor counted against the prototype, and with null as the
// remaining parameter no defaults are added. The nodes must therefore already have the types that
// the function expects. A null in the middle drops what follows it.
ExprNode* CallWithArgumentNodes(ObjectRecord* function, std::initializer_list<ExprNode*> nodes) {
  ExprList* arguments = nullptr;
  ExprList** tail = &arguments;
  for (ExprNode* node : nodes) {
    if (!node) break;
    *tail = CExpr_NewList(node);
    tail = &(*tail)->next;
  }
  return CExpr2_BuildCall(CExpr_NewObjectRefNode(function, true), arguments, function->Function(),
                          nullptr);
}

// Choosing the function.

bool HasNonStaticMember(const ObjectList* candidates) {
  while (candidates && !IsNonStaticMemberFunction(candidates->object))
    candidates = candidates->next;
  return candidates != nullptr;
}

// Sets target.function to the best candidate; false when there is none.
bool ChooseFunction(CallTarget& target, ExprList* arguments) {
  // A single function arrives here only when it is a template. It is put into a list of one so
  // that its arguments are deduced by the same ranking as an overload set.
  ObjectList* candidates = target.function ? NewObjectList(target.function) : target.candidates;
  // The implicit object has to be there before the ranking, which matches it against `this`. It is
  // made only when some candidate is a non-static member.
  if (!target.object && HasNonStaticMember(candidates)) target.object = MakeImplicitObject();

  CallScore best;
  CExpr2_RankCandidates(candidates, arguments, best, target.object, target.noExplicit);
  if (!best.candidate) {
    CError_OverloadError(ErrorCode::NoMatchingFunction, candidates, arguments);
    return false;
  }
  // An ambiguity is reported, but the call is still built with the best candidate, so the
  // expression keeps a usable type.
  if (best.ties) CError_AmbiguousError(best.candidate, best.ties);
  target.function = best.candidate;
  return true;
}

// Member functions.

// The way from the class with a using-declaration to the class of the function that it names.
ClassPath* PathOfAliases(const ObjectRecord* function) {
  // For an alias that names a second alias, the path of the first comes first and that of the
  // second is appended. A function that is no alias gives null, which CExpr2_MakeThisArgument
  // takes as no further step.
  ClassPath* path = nullptr;
  for (; function->dataKind == DataKind::Alias; function = function->aliased)
    path = CClass_AppendPath(path, CClass_CopyPathList(function->aliasPath, false));
  return path;
}

bool IsThis(const ExprNode* address) {
  return IsObjectValue(address) && address->operand->object->name == gNames.thisName;
}

// While a class's constructor or destructor runs, its pure functions have no overrider.
void WarnPureCall(const FunctionType* type, const ExprNode* self) {
  const ObjectRecord* caller = gScope.function;
  if ((type->flags & kFuncPure) && IsThis(self) && gScope.cls == type->cls &&
      (CClass_IsConstructor(caller) || CClass_IsDestructor(caller))) {
    CError_Warning(ErrorCode::IllegalUseOfPureFunction);
  }
}

// The first parameter is `this`, and its qualifiers are those of the member function. A const
// object with a non-const function leaves the const bit over and is an error; a plain object with
// a const function leaves nothing. Constructors and destructors are exempt because they also run
// for const objects.
void CheckObjectQualifiers(const FunctionType* type, const ExprNode* object) {
  if (!(type->flags & (kFuncConstructor | kFuncDestructor)) &&
      (CVOf(object) & ~type->args->qualifiers)) {
    CError_Error(ErrorCode::ConstObjectToNonConstFunction);
  }
}

ExprNode* MakeMemberCallee(const CallTarget& target, ObjectRecord* function,
                           const ExprNode* object) {
  const FunctionType* type = function->Function();
  const bool isVirtual = function->dataKind == DataKind::VirtualFunction;
  // An inline function of a SOM class is called directly, without SOM's method resolution. A
  // virtual one qualifies only when its name is qualified, since otherwise an override might have
  // to run.
  const bool isInlined = (function->qualifiers & kQualInline) && (!isVirtual || target.qualified);
  if (type->cls->som && !isInlined) {
    // The search can start from the object's own type because CExpr2_MakeThisArgument leaves SOM
    // objects unadjusted.
    ClassPath* path = CScope_FindAccessPath(target.path, object->type->As<ClassType>());
    return CSOM_ResolveMethodCall(path, function, target.qualified);
  }

  ExprNode* callee = CExpr_MakeObjectRef(function);
  // The override is known in two cases: a qualified name, and a named object whose class is the
  // one that declares the function. For a variable d of class D, d.f() is direct if D declares f,
  // but stays virtual if f is only inherited from B, because D is not B.
  if (isVirtual && (target.qualified || CExpr2_IsExactClassObject(object, type->cls)))
    callee->flags |= kExprDirectCall;
  else
    WarnPureCall(type, object->operand);
  return callee;
}

ExprNode* MakeMemberCall(const CallTarget& target, ExprList* arguments) {
  if (target.ambiguousLookup) CError_Error(ErrorCode::AmbiguousMemberAccess);
  // The alias is still needed here: its path leads on to the real function's class, and its access
  // is the one that the using-declaration gave. Both are out of reach once StripAliases has
  // replaced it.
  ExprNode* object =
      CExpr2_MakeThisArgument(target.path, PathOfAliases(target.function), target.object,
                              target.function->access, target.checkAccess);
  if (!object) return CExpr_NewErrorNode();

  ObjectRecord* function = StripAliases(target.function);
  FunctionType* type = function->Function();
  ExprNode* callee = MakeMemberCallee(target, function, object);
  CheckObjectQualifiers(type, object);

  // The first parameter is `this`, which is supplied below, so the written arguments are matched
  // from the second one on.
  const FunctionArgument* parameter = type->args->next;
  if (!ConvertArguments(arguments, parameter)) return CExpr_NewErrorNode();
  ExprNode* self = CExpr_MakeAddressOf(object);
  return CExpr2_BuildCall(callee, CExpr_NewList(self, arguments), type, parameter);
}

// A named function without `this` that is no template has nothing to be chosen or supplied, so it
// takes the shorter way through ParseTypedCall.
bool NeedsResolution(const ExprNode* callee) {
  if (callee->kind != EOBJREF || !IsFunction(callee->object->type)) return false;
  const FunctionType* type = callee->object->Function();
  return type->HasThis() || (type->flags & kFuncTemplate);
}

// Constructors.

// Initializes an object of a class that has no constructor for it.
ExprNode* InitializeByAssignment(ClassType* cls, ExprNode* address, ExprList* arguments) {
  ExprNode* object = CExpr_NewIndirectNode(address, cls);
  // Empty parentheses store zero throughout, except in an empty class, which has nothing to store;
  // there the object itself is the result.
  if (!arguments)
    return CClass_IsEmptyClass(cls) ? object
                                    : CExpr_NewAssignmentNode(object, CExpr2_MakeZeroValue(cls));
  if (arguments->next) {
    CError_Error(ErrorCode::IllegalInitialization);
    return object;
  }
  return CExpr_NewAssignmentNode(object, CExpr_AssignmentConversion(arguments->expr, cls, 0));
}

}  // namespace

// call = ( expression-list? )
ExprNode* CExpr2_ParseCall(ExprNode* function) {
  CallTarget target;
  if (function->kind == EMEMBER) {
    const ExprNode::Member& member = function->member;
    target = {.path = member.path,
              .object = member.object,
              .qualified = function->memberIsQualified,
              .ambiguousLookup = function->memberIsAmbiguous};
    if (function->memberIsList)
      target.candidates = member.candidates;
    else
      target.function = AsFunction(member.candidates->object);
  } else if (function->kind == EOBJLIST) {
    target.candidates = function->candidates;
  } else if (NeedsResolution(function)) {
    target.function = function->object;
  } else if (IsPointer(function->type) && IsFunction(PointeeOf(function->type))) {
    // Only here is the parameter list known before the arguments are read. In the other cases all
    // arguments must be parsed first, because their types decide which function is called.
    return ParseTypedCall(function, PointeeOf(function->type)->As<FunctionType>());
  }

  // The arguments of something that can't be called are read all the same, so that the parser gets
  // past the closing parenthesis.
  const bool isCallable = target.function || target.candidates;
  if (!isCallable) CError_Error(ErrorCode::CallOfNonFunction);
  ExprList* arguments = CExpr_ParseExpressionList(true);
  if (gToken.code != ')') return ErrorExpression(ErrorCode::RightParenExpected);
  ExprNode* call = isCallable ? CExpr2_MakeResolvedCall(target, arguments) : CExpr_NewErrorNode();
  CPrep_NextToken();
  return call;
}

ExprNode* CExpr2_MakeResolvedCall(CallTarget target, ExprList* arguments) {
  if (!target.function || (target.function->Function()->flags & kFuncTemplate)) {
    if (!ChooseFunction(target, arguments)) return CExpr_NewErrorNode();
  }
  FunctionType* type = target.function->Function();
  if (type->HasThis()) return MakeMemberCall(target, arguments);

  CClass_CheckMemberAccess(target.path, target.function);
  const FunctionArgument* parameter = type->args;
  if (!ConvertArguments(arguments, parameter)) return CExpr_NewErrorNode();
  ExprNode* callee = CExpr_MakeObjectRef(target.function);
  // A static member doesn't need its object, but that is evaluated all the same.
  if (target.object) callee = CExpr_KeepSideEffects(target.object, callee);
  return CExpr2_BuildCall(callee, arguments, type, parameter);
}

ExprNode* CExpr2_MakeCallWithArguments(ObjectRecord* function, FunctionType* type,
                                       ExprList* arguments) {
  // Parameters, defaults and result are taken from `type`, not from the function's own type;
  // CExpr2_NewCallNode retypes the callee's address to agree.
  const FunctionArgument* parameter = type->args;
  if (!ConvertArguments(arguments, parameter)) return CExpr_NewErrorNode();
  return CExpr2_BuildCall(CExpr_MakeObjectRef(function), arguments, type, parameter);
}

ExprNode* CExpr2_NewCallNode(ExprNode* callee, ExprList* arguments, FunctionType* type) {
  ExprNode* call = CExpr_NewNode(EFUNCCALL, type->returnType);
  call->cost = kCallCost;
  call->call = {CExpr_RetypeAddress(callee, type), arguments, type};
  return WithFlags(call, type->returnQualifiers);
}

ExprNode* CExpr2_BuildCall(ExprNode* callee, ExprList* arguments, FunctionType* type,
                           const FunctionArgument* remaining) {
  if (callee->kind == EOBJREF) callee->object->useFlags |= kUseReferenced;
  arguments = AppendDefaultArguments(arguments, remaining);
  return CExpr2_FinishCall(CExpr2_NewCallNode(callee, arguments, type));
}

ExprNode* CExpr2_NewFunctionCall(ObjectRecord* function, ExprNode* a1, ExprNode* a2, ExprNode* a3,
                                 ExprNode* a4) {
  return CallWithArgumentNodes(function, {a1, a2, a3, a4});
}

ExprNode* CExpr2_NewFunctionCall6(ObjectRecord* function, ExprNode* a1, ExprNode* a2, ExprNode* a3,
                                  ExprNode* a4, ExprNode* a5, ExprNode* a6) {
  return CallWithArgumentNodes(function, {a1, a2, a3, a4, a5, a6});
}

ExprNode* CExpr2_FinishCall(ExprNode* call) {
  const FunctionType* type = call->call.functionType;
  TypeRecord* result = type->returnType;
  // A size of 0 marks a class that is not complete yet. A template class is completed now, before
  // the way of returning it is decided and a temporary is made for it.
  if (IsStructOrClass(result) && result->size == 0) {
    CTemplate_CompleteClassType(result);
    if (result->size == 0) CError_Error(ErrorCode::IncompleteType, result);
  }

  const bool checksEnvironment = call->call.callee->flags & kExprCheckEnvironment;
  if (!CMachine_IsStructReturn(type))
    return checksEnvironment ? CSOM_AddEnvironmentCheck(call, nullptr) : call;

  ExprNode* temporary = CFunc_MakeTempObjectRef(result);
  // For S f(int) returning through memory, f(1) becomes *f(&temp, 1): the call yields an S*, and
  // the indirection makes it an S again. In a member call `this` is already in the list, so the
  // hidden pointer comes before it. The function type in the node stays as declared, and
  // CExpr2_RetargetConstructorCall relies on that.
  call->call.arguments = CExpr_NewList(temporary, call->call.arguments);
  call->type = CDecl_NewPointerType(result);
  if (checksEnvironment) call = CSOM_AddEnvironmentCheck(call, temporary);
  return CExpr_NewIndirectNode(call, result);
}

ExprNode* CExpr2_PromoteVariadicArgument(ExprNode* argument, bool afterEllipsis) {
  const TypeRecord* type = argument->type;
  if (IsVoid(type) || IsFunction(type)) return ErrorExpression(ErrorCode::IllegalOperand);
  if (IsClass(type)) return CExpr_CopyToClassTemp(argument);
  if (!IsArithmetic(type)) return argument;

  if (!IsFloating(type))
    argument = CExpr_PromoteIntegral(argument);
  else if (RankOf(type) < IntegralKind::Double)
    argument = CExpr_ConvertArithmetic(argument, &TypeDouble);
  // The rank is taken from the promoted argument, not from `type`, which still describes it as
  // written: a float is judged as the double that is passed.
  if (!afterEllipsis && gOptions.warn_largeargs && RankOf(argument->type) > IntegralKind::ULong)
    CError_Warning(ErrorCode::NonIntToUnprototypedFunction);
  return argument;
}

ExprNode* CExpr2_MakeThisArgument(ClassPath* path, ClassPath* extraPath, ExprNode* object,
                                  Access access, bool checkAccess) {
  if (!object) object = MakeImplicitObject();
  ClassType* cls = object ? object->type->As<ClassType>() : nullptr;
  // Without an object, as in a static function, `cls` and then `path` are null, and the test below
  // reports the error.
  path = cls && path ? CScope_FindAccessPath(path, cls) : nullptr;
  if (!path || path->cls != cls) {
    CError_Error(ErrorCode::IllegalUseOfNonStaticMember);
    return nullptr;
  }
  if (checkAccess) CClass_CheckPathAccess(path, access);

  if (object->kind != EINDIRECT) object = CExpr2_MakeLvalue(object, false, true);
  if (object->kind != EINDIRECT) return nullptr;
  // A path of one class means that the member lies in the object's own class, so there is nothing
  // to adjust.
  if (cls->som || (!path->next && !extraPath)) return object;

  // The object exists, so its address needs no null check. The order matters: `path` leads to the
  // class with the using-declaration, and `extraPath` starts there.
  ExprNode* address = CExpr2_ConvertToBasePointer(path, object->operand, false);
  if (extraPath) address = CExpr2_ConvertToBasePointer(extraPath, address, false);
  return WithFlags(CExpr_NewIndirectNode(address, cls), object->flags);
}

// A named object has exactly its declared class at run time, whereas what a pointer refers to may
// belong to a derived class.
bool CExpr2_IsExactClassObject(const ExprNode* e, const ClassType* cls) {
  return IsObjectValue(e) && e->operand->object->type == cls;
}

ExprNode* CExpr2_RetargetConstructorCall(ExprNode* value, TypeRecord* type, ObjectRecord* result) {
  if (value->kind != EINDIRECT || value->type != type) return nullptr;
  ExprNode* call = value->operand;
  if (call->kind != EFUNCCALL || !call->call.arguments) return nullptr;
  const FunctionType* callee = call->call.functionType;
  const bool constructs = (callee->flags & kFuncConstructor) && callee->cls == type;
  // For S* g(), the value *g() is also an indirection of a call, but its declared return type is
  // S* and not S, so it is refused: g builds nothing in a temporary of this call.
  if (!constructs && callee->returnType != type) return nullptr;
  // Without `result` this is only a test that changes nothing, and the destination is not looked
  // at.
  if (!result) return call;

  ExprNode*& destination = call->call.arguments->expr;
  // Only a temporary may be replaced; a call that already builds in a definite place has to keep
  // it. `result` holds the address to build at, so its value is passed, and the node is changed in
  // place.
  if (destination->kind != ETEMP) return nullptr;
  destination = CExpr_MakeObjectValue(result);
  return call;
}

ExprNode* CExpr2_CallConstructor(CallTarget target, ClassType* cls, ExprNode* address,
                                 ExprList* arguments, bool mostDerived) {
  // Such a constructor takes a hidden flag that tells whether the object is the most derived one.
  // It goes in before the function is chosen, so it takes part in matching the parameters. With
  // `this` put in front later, C(5) passes the address, 1 and 5 for a complete object, and 0
  // instead of 1 for a base.
  if ((cls->flags & kClassHasVirtualBases) && !cls->som)
    arguments = CExpr_NewList(CExpr_NewIntConstNode(&TypeShort, mostDerived), arguments);
  // A path of the class alone makes CExpr2_MakeThisArgument pass the address without adjusting it
  // to a base.
  target.path = functionPool.Copy(ClassPath{nullptr, cls});
  target.object = CExpr_NewIndirectNode(address, cls);
  // A constructor returns the address of its object.
  return Retyped(CExpr2_MakeResolvedCall(target, arguments), CDecl_NewPointerType(cls));
}

ExprNode* CExpr2_MakeConstructorCall(ClassType* cls, ExprNode* address, ExprList* arguments,
                                     bool wantObject, bool mostDerived, bool noCopyShortcut,
                                     bool checkAccess, bool allowExplicit) {
  CError_Assert(IsPointer(address->type));
  // Copying from a value of the same class without a copy constructor is a plain assignment, even
  // when the class has other constructors. Those are not ranked then, unless `noCopyShortcut` asks
  // for it.
  const bool isPlainCopy = !noCopyShortcut && arguments && !arguments->next &&
                           arguments->expr->type == cls && !CClass_FindCopyConstructor(cls);
  ObjectList* constructors = CClass_GetConstructors(cls);
  if (isPlainCopy || !constructors) {
    ExprNode* object = InitializeByAssignment(cls, address, arguments);
    return isPlainCopy && !wantObject ? CExpr_MakeAddressOf(object) : object;
  }

  ExprNode* call = CExpr2_CallConstructor(
      {.candidates = constructors, .noExplicit = !allowExplicit, .checkAccess = checkAccess}, cls,
      address, arguments, mostDerived);
  return wantObject ? CExpr_NewIndirectNode(call, cls) : call;
}
