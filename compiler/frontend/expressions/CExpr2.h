// Implicit conversions, overload resolution, calls, and new and delete expressions.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "compiler/frontend/model/ExprNode.h"

enum class Access : uint8_t;
struct ArrayType;
struct ClassType;
struct FunctionArgument;
struct MemberPointerType;

// Implicit conversions. Without `perform` they only rank, report nothing and change nothing.

enum class ConversionRank : uint8_t { None, Exact, Promotion, Standard, UserDefined };

// Counts of conversions by rank. Scores are compared field by field, and larger is better.
struct ConversionScore {
  int32_t exact = 0;
  int32_t promotion = 0;
  int32_t standard = 0;
  int32_t closeness = 0;
  int32_t qualification = 0;
};

// The closeness of a standard conversion that says nothing else; each step to a base costs one.
constexpr int32_t kFullCloseness = 1000;

struct Conversion {
  ConversionRank rank = ConversionRank::None;
  ExprNode* expr = nullptr;  // The converted expression, when it was performed.
  int32_t closeness = kFullCloseness;
  bool madeTemporary = false;
  ConversionScore userScore = {};  // For ConversionRank::UserDefined.

  explicit operator bool() const { return rank != ConversionRank::None; }
};

// The standard conversion of `e` to a type that is no reference.
Conversion CExpr2_MatchConversion(ExprNode* e, TypeRecord* target, bool perform);
// The conversion of an argument, with user-defined conversions and reference binding.
Conversion CExpr2_MatchArgument(ExprNode* e, TypeRecord* type, uint32_t qualifiers, bool perform,
                                bool allowExplicit);
// The conversion to a pointer to member.
Conversion CExpr2_MatchMemberPointer(MemberPointerType* target, ExprNode* e, bool perform);
// Picks the function that a pointer of the target type can point at.
Conversion CExpr2_ResolveOverloadedAddress(ObjectList* candidates, TypeRecord* target,
                                           bool perform);
// The conversion through a conversion function or a constructor.
Conversion CExpr2_UserDefinedConversion(ExprNode* e, TypeRecord* target, uint32_t qualifiers,
                                        bool perform, bool allowExplicit);
// The value as 0 or 1 of type `bool`.
ExprNode* CExpr2_ConvertToBool(ExprNode* e, bool isExplicit);
// Prepares a value for being tested or switched on; the caller checks the resulting type.
ExprNode* CExpr2_ConvertCondition(ExprNode* e, bool integralOnly, bool preferBool);
// Adjusts a pointer along a path from a derived class to a base.
ExprNode* CExpr2_ConvertToBasePointer(ClassPath* path, ExprNode* pointer, bool nullCheck);
// Warns when an arithmetic conversion can change the value.
void CExpr2_WarnImplicitConversion(ExprNode* e, TypeRecord* target);

// Lvalues and temporaries.

// The address of a copy of `e`. A constant that is never written is kept in a static object.
ExprNode* CExpr2_MakeTempForReference(ExprNode* e, bool isReadOnly);
// What empty parentheses initialize an object without constructors to: zero throughout.
ExprNode* CExpr2_MakeZeroValue(TypeRecord* type);
// Gives `e` the form of an lvalue where the language makes it one.
ExprNode* CExpr2_MakeLvalue(ExprNode* e, bool modifiable, bool required);
// An aggregate that a call returns in registers gets a temporary, where its members can be reached.
ExprNode* CExpr2_StoreRegisterResult(ExprNode* e);
// Whether `e` designates an object that is no temporary.
bool CExpr2_IsLvalue(const ExprNode* e);
// The address of the object that `e` designates or assigns, valid once `e` has run; or null.
ExprNode* CExpr2_SaveAddress(ExprNode* e);
// Makes the node store its value in a temporary, and returns the value of that temporary.
ExprNode* CExpr2_SaveInTemp(ExprNode* node);
// x++ for a `bool`.
ExprNode* CExpr2_MakeBoolPostIncrement(ExprNode* lvalue);
// Turns a reference to an alias into the address inside the object that it stands for.
void CExpr2_ResolveAliasRef(ExprNode* reference);

// Calls `visit` for every node of one of the kinds, before its operands.
template <typename Visitor>
void CExpr2_WalkExpression(ExprNode* e, Visitor&& visit, std::initializer_list<ExprKind> kinds) {
  for (ExprKind kind : kinds) {
    if (e->kind == kind) {
      visit(e);
      break;
    }
  }
  ForEachOperand(e, [&](ExprNode* operand) { CExpr2_WalkExpression(operand, visit, kinds); });
}

// Overload resolution.

// The score of one candidate for a call, or the best score so far.
struct CallScore {
  ObjectRecord* candidate = nullptr;
  ConversionScore conversions = {};  // Of the arguments that need no user-defined conversion.
  int32_t userDefined = 0;
  ConversionScore userDefinedScore = {};
  ObjectList* ties = nullptr;
  ConversionScore objectScore = {};  // What the match of the object with `this` has added.
};

// Positive when `a` is better, negative when `b` is, else 0.
int CExpr2_CompareScores(const ConversionScore& a, const ConversionScore& b,
                         bool withQualification);
// Lowers the score for each const or volatile in which a pointer and its parameter differ.
void CExpr2_QualificationPenalty(TypeRecord* argumentType, uint32_t argumentQualifiers,
                                 TypeRecord* parameterType, uint32_t parameterQualifiers,
                                 CallScore& score);
// Adds the argument's conversion to the score; false when there is none.
bool CExpr2_RankArgument(const FunctionArgument* parameter, ExprNode* argument, CallScore& score);
// Makes the function the best candidate if its score is better; true when it did.
bool CExpr2_ConsiderCandidate(ObjectRecord* function, CallScore& best, const CallScore& score);
// Scores the arguments against the parameters and offers the function to `best`.
bool CExpr2_RankCandidate(ObjectRecord* function, const FunctionArgument* parameters,
                          ExprList* arguments, CallScore& best);
// The same for any function; the object, which may be null, is matched against `this`.
bool CExpr2_RankMemberCandidate(ObjectRecord* function, ExprList* arguments, CallScore& best,
                                ExprNode* object);
// Ranks an overload set, and its templates when nothing else matches exactly.
void CExpr2_RankCandidates(ObjectList* candidates, ExprList* arguments, CallScore& best,
                           ExprNode* object, bool noExplicit);

// Calls.

// After the `(` of a call: reads the arguments and the `)`.
ExprNode* CExpr2_ParseCall(ExprNode* function);

// What a call names, and how.
struct CallTarget {
  ClassPath* path = nullptr;
  ExprNode* object = nullptr;
  bool qualified = false;
  ObjectRecord* function = nullptr;  // Null when one of the candidates is to be chosen.
  ObjectList* candidates = nullptr;
  bool noExplicit = false;
  bool ambiguousLookup = false;
  bool checkAccess = true;
};

// Chooses the function, supplies `this`, converts the arguments and builds the call.
ExprNode* CExpr2_MakeResolvedCall(CallTarget target, ExprList* arguments);
// Calls a known function as if it had the given type, converting the arguments.
ExprNode* CExpr2_MakeCallWithArguments(ObjectRecord* function, FunctionType* type,
                                       ExprList* arguments);
// A call with converted arguments, and the defaults of the parameters from `remaining` on.
ExprNode* CExpr2_BuildCall(ExprNode* callee, ExprList* arguments, FunctionType* type,
                           const FunctionArgument* remaining);
// The bare call node, which has not been through CExpr2_FinishCall.
ExprNode* CExpr2_NewCallNode(ExprNode* callee, ExprList* arguments, FunctionType* type);
// A call of a support function with the arguments as they are; a null one ends the list.
ExprNode* CExpr2_NewFunctionCall(ObjectRecord* function, ExprNode* a1 = nullptr,
                                 ExprNode* a2 = nullptr, ExprNode* a3 = nullptr,
                                 ExprNode* a4 = nullptr);
// The same with five or six arguments.
ExprNode* CExpr2_NewFunctionCall6(ObjectRecord* function, ExprNode* a1, ExprNode* a2, ExprNode* a3,
                                  ExprNode* a4, ExprNode* a5, ExprNode* a6 = nullptr);
// Gives a call that returns through a hidden pointer its temporary.
ExprNode* CExpr2_FinishCall(ExprNode* call);
// The default promotions of an argument that has no parameter.
ExprNode* CExpr2_PromoteVariadicArgument(ExprNode* argument, bool afterEllipsis);
// The subobject that holds a member (of `*this` without an object); null after an error.
ExprNode* CExpr2_MakeThisArgument(ClassPath* path, ClassPath* extraPath, ExprNode* object,
                                  Access access, bool checkAccess);
// Whether `e` is a named object of exactly that class.
bool CExpr2_IsExactClassObject(const ExprNode* e, const ClassType* cls);
// If a call builds `value` in a temporary: that call, now building where `result` points (if
// given).
ExprNode* CExpr2_RetargetConstructorCall(ExprNode* value, TypeRecord* type, ObjectRecord* result);
// Constructs an object at `address`; yields the object with `wantObject`, else its address.
ExprNode* CExpr2_MakeConstructorCall(ClassType* cls, ExprNode* address, ExprList* arguments,
                                     bool wantObject, bool mostDerived, bool noCopyShortcut,
                                     bool checkAccess, bool allowExplicit);

// new and delete.

// After `new`.
ExprNode* CExpr2_ParseNewExpression(bool global);
// After `delete`.
ExprNode* CExpr2_ParseDeleteExpression(bool global);
// Reads `const` and `volatile`, and returns their qualifier bits.
uint32_t CExpr2_ParseCVQualifiers();
// The call of the `operator new` that allocates the type.
ExprNode* CExpr2_MakeAllocationCall(TypeRecord* type, ExprList* arguments, bool global, bool array);
// Calls an `operator delete`, with the size of the type when it takes one.
ExprNode* CExpr2_MakeDeleteCall(ObjectRecord* function, ExprNode* pointer, TypeRecord* type);
