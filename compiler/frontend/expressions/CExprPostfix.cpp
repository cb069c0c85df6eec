// The bottom of the expression grammar: literals, names, the postfix operators, and the forms of
// C++ that begin with a type.
#include <array>
#include <utility>

#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/classes/CRTTI.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/expressions/ExprSupport.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/objc/CObjC.h"
#include "compiler/frontend/som/CSOM.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/target/ClassAbi.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

// Reads past the token that the expression stands for.
ExprNode* Consumed(ExprNode* e) {
  // The argument is built before this body runs, so callers can still read gToken while making the
  // node; advancing first would build it from the following token.
  CPrep_NextToken();
  return e;
}

// Yields an error node rather than null, so a caller can go on building the tree around it.
ExprNode* SyntaxError() {
  CError_ErrorSkip(ErrorCode::ExpressionSyntaxError);
  return CExpr_NewErrorNode();
}

// The `)` is looked for only once the `(` was there, so a missing pair gives one error and not
// two.
bool ParseEmptyParentheses() {
  return ExpectToken('(', ErrorCode::LeftParenExpected) &&
         ExpectToken(')', ErrorCode::RightParenExpected);
}

// Asked after every operand, so a table over the codes that can be one.
bool IsPostfixOperator(TokenCode token) {
  // Arrow must be the highest code in the table. It is filled at compile time, so an Increment or
  // Decrement numbered above Arrow would index past its end and stop the build.
  constexpr TokenCode kLimit = Token::Arrow + 1;
  static constexpr auto kIsPostfix = [] {
    std::array<bool, kLimit> table{};
    for (TokenCode code : {'(', '[', '.'}) table[code] = true;
    for (TokenCode code : {Token::Arrow, Token::Increment, Token::Decrement}) table[code] = true;
    return table;
  }();
  // The range test has to come first: codes below zero or above Arrow have no entry.
  return token >= 0 && token < kLimit && kIsPostfix[token];
}

// Relies on the codes from Void to Unsigned being one unbroken run of type keywords. Another token
// numbered in between would be taken for the start of a type construction.
bool IsSimpleTypeKeyword(TokenCode token) {
  return (token >= Token::Void && token <= Token::Unsigned) || token == Token::Bool ||
         token == Token::WcharT;
}

// Literals.

ExprNode* MakeStringLiteral(TypeRecord* element, bool isPascal) {
  return CExpr_MakeStringLiteral(element, gToken.string, isPascal);
}

// The value is first held as a double and then converted to the type the token asks for, so `1.5f`
// starts as the double 1.5 and ends as a float.
ExprNode* MakeFloatLiteral() {
  ExprNode* literal = CExpr_NewFloatConstNode(&TypeDouble, gToken.floatValue);
  return CExpr_ConvertArithmetic(literal, CParser_GetBasicTypeByCode(gToken.constantKind));
}

// Goes through long long in the same way, so that no value is cut before its own type is known:
// `5` starts as a long long and ends as an int.
ExprNode* MakeIntLiteral() {
  ExprNode* literal = CExpr_NewInt64ConstNode(&TypeLongLong, gToken.intValue);
  return CExpr_ConvertArithmetic(literal, CParser_GetBasicTypeByCode(gToken.constantKind));
}

// Names.

// A member function of a local class sees the scope of the function around the class.
bool IsLocalOfEnclosingFunction(const NameLookupResult& found) {
  if (!gScope.cls || !gScope.function) return false;
  const ClassType* owner = gScope.function->Function()->cls;
  if (!owner) return false;
  // The walk starts at the members of the function's class and goes outward. The function's own
  // parameters and blocks lie inside that class and aren't met, while the scopes of a function
  // around the class are.
  for (const NameSpace* scope = owner->members; scope; scope = scope->enclosing) {
    if (scope == found.nameSpace) return true;
  }
  return false;
}

// The call of an unknown name declares it, in C.
ExprNode* MakeUndeclaredName(NameEntry* name) {
  // The name is still the current token here, so peeking shows what follows it.
  if (gOptions.cplusplus || CPrep_PeekToken() != '(') {
    CError_Error(ErrorCode::UndefinedIdentifier, name);
    return Consumed(CExpr_NewErrorNode());
  }
  if (gOptions.require_prototypes) CError_Error(ErrorCode::FunctionHasNoPrototype);

  // `foo(1)` with no declaration in sight acts as if `extern int foo();` had been written. The
  // object goes into the global scope, so the next use of the name finds it and doesn't come here
  // again. With require_prototypes the error is reported, but the declaration is made all the
  // same.
  FunctionType* type = CDecl_NewFunctionType(&TypeInt);
  type->args = &OldStyleArgumentList;
  ObjectRecord* function = CParser_NewFunctionObject(nullptr);
  function->name = name;
  function->type = type;
  function->storage = StorageClass::Extern;
  CScope_AddGlobalObject(function);
  return Consumed(CExpr_MakeObjectRef(function));
}

// destructor-call = ~ class-name ( )
ExprNode* ParseDestructorCall(const NameLookupResult& found, ExprNode* object) {
  // Entered with the last token of the name current, and reads through the `)`. Ambiguity is
  // reported without ending the parse.
  CPrep_NextToken();
  if (!ParseEmptyParentheses()) return CExpr_NewErrorNode();
  if (found.isAmbiguous) CError_Error(ErrorCode::AmbiguousMemberAccess);

  ObjectRecord* destructor = found.object->As<ObjectRecord>();
  object = CExpr2_MakeThisArgument(found.basePath, nullptr, object, destructor->access, true);
  if (!object) return CExpr_NewErrorNode();
  // A qualified call such as `p->A::~A()` runs A's own destructor in C++ and not the overrider, so
  // the callee has to know whether the name was qualified.
  ExprNode* call = CABI_MakeDestructorCall(destructor, CExpr_MakeAddressOf(object),
                                           DestructorVariant::Complete, found.isQualified, false);
  // The call may have another type than void, but a destructor call has no value in C++, so that
  // type is hidden.
  return IsVoid(call->type) ? call : CExpr_NewConversionNode(call, &TypeVoid);
}

// A static member doesn't need its object, but that is evaluated all the same.
bool MustEvaluate(ExprNode* object) { return object && CInline_HasSideEffects(object); }

// For a static member s, `f().s` becomes the comma expression `f(), s`, while `obj.s` becomes
// plain `s` because reading obj does nothing. A null object leaves the member alone too.
ExprNode* AfterObject(ExprNode* object, ExprNode* member) {
  return MustEvaluate(object) ? CExpr_MakeCommaLValue(object, member) : member;
}

// Reads past the name itself on its various paths, so the caller must not wrap the result in
// Consumed.
ExprNode* MakeObjectName(const NameLookupResult& found, ExprNode* object) {
  ObjectRecord* named = found.object->As<ObjectRecord>();
  if (IsNonStaticMemberFunction(named)) {
    if (!named->Function()->cls->som) {
      if (CClass_IsDestructor(named)) return ParseDestructorCall(found, object);
    } else if (found.isQualified && !(named->qualifiers & kQualInline)) {
      // Without an object the member is reached through the current class, so that is the class
      // the qualifier is checked against.
      CSOM_CheckQualifier(object ? object->type->As<ClassType>() : gScope.cls,
                          found.nameSpace->owner);
    }
    // The function isn't chosen or bound yet. The member node keeps the object and the lookup's
    // findings for whoever uses the expression.
    return Consumed(CExpr_NewMemberNode(found, object));
  }

  // From here on gToken is the token after the name, which the test for `(` below depends on.
  CPrep_NextToken();
  if (named->dataKind == DataKind::TemplateParam) {
    if (!named->templateArgument) return ErrorExpression(ErrorCode::UnimplementedFeature);
    // The argument belongs to the template parameter and serves each use of it. The retyping below
    // would change it for the others if it weren't copied.
    ExprNode* value = CExpr_CopyNode(named->templateArgument);
    // A pointer argument held as a bare integer is made an unsigned long and then converted to the
    // parameter's type, so 4096 becomes an explicit conversion of 4096 instead of a constant that
    // has a pointer type.
    if (value->kind == EINTCONST && IsPointer(value->type)) {
      value->type = &TypeULong;
      value = CExpr_NewConversionNode(value, named->type);
    }
    return CExpr_DereferenceReference(value);
  }
  // The name may be an alias, so the object behind it decides. A local of the outer function lives
  // in a frame that the member function can't reach.
  if (StripAliases(named)->dataKind == DataKind::Local && IsLocalOfEnclosingFunction(found))
    return ErrorExpression(ErrorCode::LocalOfOtherFunction);
  if (gOptions.cplusplus) CClass_CheckMemberAccess(found.basePath, named);
  // A function that is called at once is wanted as the address to which its value would decay.
  if (!object && gToken.code == '(' && IsFunction(named->type))
    return CExpr_RetypeAddress(CExpr_MakeObjectRef(named), named->type);
  return AfterObject(object, CExpr_DereferenceReference(CExpr_MakeObjectValue(named)));
}

// Chooses between a pointer to member and an access to an object. `&A::m` is the former, but `&m`
// inside a member function is the address of this object's m, so the qualifier is required. The
// name must still be unread, since the token after it is peeked at.
ExprNode* MakeDataMemberName(const NameLookupResult& found, ExprNode* object, bool addressOf) {
  // In `&A::m[1]` the operand is an element of this object's member.
  if (addressOf && !object && found.isQualified && !IsPostfixOperator(CPrep_PeekToken()))
    return CExpr_NewMemberNode(found, nullptr);
  if (found.isAmbiguous) CError_Error(ErrorCode::AmbiguousMemberAccess);
  // A member of reference type stands for what it refers to, so the reference is followed here.
  return CExpr_DereferenceReference(
      CExpr_MakeDataMemberAccess(found.basePath, found.object->As<MemberVar>(), object));
}

// One non-static function among the candidates is enough to need the object, whichever is chosen
// later. If there is none, the object is kept only when evaluating it has an effect; otherwise the
// result is a plain overload set.
ExprNode* MakeOverloadedName(const NameLookupResult& found, ExprNode* object) {
  for (const ObjectList* cell = found.overloads; cell; cell = cell->next) {
    if (IsNonStaticMemberFunction(cell->object)) return CExpr_NewMemberNode(found, object);
  }
  if (MustEvaluate(object)) return CExpr_NewMemberNode(found, object);
  return CExpr_NewOverloadSetNode(found.overloads);
}

// The rest of a destructor call on something that has no destructor. It only evaluates the object.
ExprNode* ParseTrivialDestructorCall(ExprNode* object) {
  CPrep_NextToken();
  ParseEmptyParentheses();
  // Without an object an error node takes its place, as the conversion needs an operand.
  return CExpr_NewConversionNode(object ? object : CExpr_NewErrorNode(), &TypeVoid);
}

// In C most names in an expression are of a variable or a function and of nothing else. Such a
// name needs none of the forms that the full parse of a name and the making of its expression
// tell apart, so it goes straight to the object's expression. True when the name is one.
bool FindOnlyObjectOfCName(NameLookupResult* found) {
  // A false result leaves the name unread, so the full parse in ParseName starts from the same
  // token.
  if (gOptions.cplusplus || gToken.code != Token::Identifier) return false;
  const ObjectList* list = CScope_LookupName(found, gToken.name);
  // A second entry, or one that is no ObjectRecord, such as an enumerator, needs the full parse.
  if (!list || list->next || !list->object->Is<ObjectRecord>()) return false;
  found->object = list->object;
  return true;
}

ExprNode* ParseName(bool addressOf) {
  // The parameters that a default argument may not name are bound in no scope.
  if (gExprParser.objectRefCheck && gToken.code == Token::Identifier &&
      CPrep_PeekToken() != Token::ColonColon && !gExprParser.objectRefCheck(gToken.name, nullptr)) {
    return Consumed(CExpr_NewErrorNode());
  }
  NameLookupResult found;
  if (FindOnlyObjectOfCName(&found)) return MakeObjectName(found, nullptr);
  // The token is read past even on failure, so that the parse moves on.
  if (!CScope_ParseNameExpression(&found)) return Consumed(CExpr_NewErrorNode());
  return CExpr_MakeNameExpression(&found, nullptr, addressOf);
}

// Members.

ExprNode* ParseStructMember(ExprNode* object) {
  // The access is made from the object's address plus an offset, so the object has to be an
  // indirection.
  if (object->kind != EINDIRECT) {
    CError_ErrorSkip(ErrorCode::NotAnLvalue);
    return object;
  }
  // Moves from the operator to the member's name. If something else follows, it stays current and
  // the object itself is the result.
  if (CPrep_NextToken() != Token::Identifier) {
    CError_Error(ErrorCode::IdentifierExpected);
    return object;
  }

  StructType* type = object->type->As<StructType>();
  const StructMember* member = CParser_FindStructMember(type, gToken.name);
  if (!member) {
    // A size of zero marks a struct that was declared but not defined, which deserves a better
    // message than an unknown member.
    if (type->size == 0)
      CError_Error(ErrorCode::IncompleteType, type);
    else
      CError_Error(ErrorCode::NotAMember, gToken.name);
    return Consumed(CExpr_NewErrorNode());
  }
  return Consumed(
      CClass_MakeMemberAccess(object, member->type, member->qualifiers, member->offset));
}

ExprNode* ParseClassMember(ExprNode* object) {
  // A class made from a template may not have its members yet, so it is completed before the name
  // is looked up.
  CTemplate_CompleteClassType(object->type);
  CPrep_NextToken();
  NameLookupResult found;
  if (!CScope_ParseMemberName(object->type->As<ClassType>(), &found)) return object;
  // An object is given, so this can't be a pointer to member, and addressOf is false.
  return CExpr_MakeNameExpression(&found, object, false);
}

// At the `.` or `->` after an object.
ExprNode* ParseMember(ExprNode* object) {
  if (IsStruct(object->type)) return ParseStructMember(object);
  if (IsClass(object->type)) return ParseClassMember(object);
  if (gOptions.cplusplus) {
    // Null means that what follows can't begin a pseudo-destructor, and no token has been read, so
    // the ordinary error still fits.
    if (ExprNode* call = CExpr_ParsePseudoDestructor(object)) return call;
  }
  CError_ErrorSkip(ErrorCode::NotAStruct);
  return object;
}

// In Objective-C++, `object->name(...)` can be a message; null when it isn't.
ExprNode* TryMemberMessage(ExprNode* pointer) {
  if (!gOptions.objective_c || !gOptions.cplusplus) return nullptr;
  // Both a pointer to an Objective-C class and the general `id` and `Class` types can receive a
  // message.
  const ClassType* cls = PointedClass(pointer->type);
  const bool isObject = (cls && cls->objc) || CObjC_IsIdOrClassType(pointer->type);
  return isObject ? CObjCModern_TryMemberMessage(pointer) : nullptr;
}

// postfix . name
ExprNode* ParseDot(ExprNode* object) {
  object = CExpr2_StoreRegisterResult(CExpr_MakeRValue(object));
  const ClassType* cls = object->type->TryAs<ClassType>();
  // TryMemberMessage judges a pointer, so the object's address is taken, which only an indirection
  // offers.
  if (cls && cls->objc && object->kind == EINDIRECT) {
    if (ExprNode* message = TryMemberMessage(CExpr_MakeAddressOf(object))) return message;
  }
  return ParseMember(object);
}

// Applies `operator->` until the result is no class. A class that comes round again ends it too.
ExprNode* ApplyArrowOperators(ExprNode* e) {
  // If A's operator gives a B and B's gives an A, seen holds A and then B when the second A
  // arrives, and the loop ends with a class. ParseArrow then reports that it isn't a pointer.
  // Without the list this would not end.
  ClassPath* seen = nullptr;
  while (IsClass(e->type)) {
    for (const ClassPath* earlier = seen; earlier; earlier = earlier->next) {
      if (earlier->cls == e->type) return e;
    }
    seen = functionPool.Copy(ClassPath{seen, e->type->As<ClassType>()});
    ExprNode* call = CExpr2_TryOperatorOverload(Token::Arrow, e);
    // A class with no `operator->` is left as it is, for the caller to reject.
    if (!call) break;
    e = CExpr_MakeRValue(call);
  }
  return e;
}

// postfix -> name
ExprNode* ParseArrow(ExprNode* pointer) {
  pointer = ApplyArrowOperators(CExpr_MakeRValue(pointer));
  if (!IsPointer(pointer->type)) {
    CError_ErrorSkip(ErrorCode::PointerOrArrayRequired);
    return pointer;
  }
  // The message is tried on the pointer itself; after that `p->m` is handled as `(*p).m`.
  if (ExprNode* message = TryMemberMessage(pointer)) return message;
  return ParseMember(CExpr_NewIndirectNode(pointer, PointeeOf(pointer->type)));
}

// The other postfix operators.

// postfix ( expression-list? )
ExprNode* ParseCallOperator(ExprNode* function) {
  // The `(` is still current. The member pointer call and the call operator are entered with it
  // unread, and only the ordinary call at the end reads past it first.
  function = CExpr_DecayForCall(function);
  if (function->kind == EMFPOINTER)
    return CExpr_DereferenceReference(CExpr_ParseMemberPointerCall(function));
  if (IsClass(function->type) && gOptions.cplusplus) {
    if (ExprNode* call = CExpr2_TryCallOperator(function)) return call;
  }
  CPrep_NextToken();
  return CExpr_DereferenceReference(CExpr2_ParseCall(function));
}

ExprNode* MakeSubscript(ExprNode* pointer, ExprNode* index) {
  // The overload is tried before the swap, because the operands of `operator[]` have a fixed
  // order.
  if (ExprNode* call = CExpr2_TryOperatorOverload('[', pointer, index)) return call;
  // Subscripts work both ways round: in `2[a]` the pointer is on the right, and swapping gives `a
  // + 2`. If the left side is still no pointer after that, neither operand was one.
  if (!IsPointer(pointer->type)) std::swap(pointer, index);
  if (!IsPointer(pointer->type)) return ErrorExpression(ErrorCode::PointerOrArrayRequired);
  return CExpr_NewIndirectNode(CExpr_MakePointerAdd(pointer, index), PointeeOf(pointer->type));
}

// postfix [ expression ]
ExprNode* ParseSubscript(ExprNode* array) {
  array = CExpr_MakeRValue(array);
  CPrep_NextToken();
  ExprNode* element = MakeSubscript(array, CExpr_ParseExpressionValue());
  ExpectTokenOrSkip(']', ErrorCode::RightBracketExpected);
  return element;
}

// postfix ++ | postfix --
ExprNode* ParsePostIncDec(ExprNode* operand, ExprKind kind) {
  if (IsClass(operand->type)) {
    // C++ tells `x++` from `++x` by an extra int argument, so the overload is looked up as
    // `operator++(int)` with a 0.
    ExprNode* postfixMark = CExpr_NewIntConstNode(&TypeInt, 0);
    // The operator token must still be current, as its code names the overload to look for.
    // Without one, the built-in operation is built below.
    if (ExprNode* call = CExpr2_TryOperatorOverload(gToken.code, operand, postfixMark))
      return Consumed(call);
  }
  return Consumed(CExpr_MakeIncDec(kind, operand));
}

// Pseudo-destructors.

// Reads specifiers and checks that they name exactly the object's type.
void ParseTypeOfObject(const ExprNode* object) {
  // Used for the type before `::` and for the one after `~`. A mismatch is reported, but the
  // specifiers have been read either way.
  DeclInfo decl{};
  CParser_ParseDeclSpecifiers(&decl, false);
  if (decl.qualifiers || !CParser_IsSameType(decl.type, object->type))
    CError_Error(ErrorCode::IllegalType);
}

// pseudo-destructor-prefix = ::? (scope-name ::)* (type-name ::)?
// True when it has brought the `~` into view.
bool ParsePseudoDestructorPrefix(const ExprNode* object) {
  // While scope is the current one, a name is looked up as unqualified, outward through the
  // enclosing scopes. Once a qualifier has changed it, the name must be in that scope.
  NameSpace* scope = gScope.nameSpace;
  if (gToken.code == Token::ColonColon) {
    scope = gGlobalNameSpace;
    CPrep_NextToken();
  }
  // For an int object and `N::T::~T()`, where T is a typedef of int in namespace N, the first turn
  // makes N the scope. The second finds T, which is no class, checks it against int and ends with
  // `~` current.
  while (gToken.code == Token::Identifier) {
    NameLookupResult found{};
    const ObjectList* objects = scope == gScope.nameSpace
                                    ? CScope_LookupName(&found, gToken.name)
                                    : CScope_LookupQualified(&found, scope, gToken.name);
    // The test itself moves on to the `::`, and the next call moves past it. A name with no `::`
    // behind it can't be part of the prefix.
    if (!objects || CPrep_NextToken() != Token::ColonColon) return false;
    CPrep_NextToken();

    const ObjectBase* named = objects->object;
    if (named->Is<NameSpaceObject>()) {
      scope = named->As<NameSpaceObject>()->space;
      continue;
    }
    if (!named->Is<TypedefObject>() && !named->Is<TagObject>()) return false;
    const TypeRecord* type =
        named->Is<TagObject>() ? named->As<TagObject>()->type : named->As<TypedefObject>()->type;
    // Nothing can be nested in a type that is no class, so the prefix ends here; a class instead
    // becomes the scope for the next name.
    if (!IsClass(type)) {
      if (!CParser_IsSameType(type, object->type)) CError_Error(ErrorCode::IllegalType);
      return gToken.code == '~';
    }
    scope = type->As<ClassType>()->members;
  }
  // The type may also be spelled with keywords, as in `p->int::~int()`.
  if (CParser_IsSpecifierKeyword(gToken.code)) {
    ParseTypeOfObject(object);
    if (gToken.code != Token::ColonColon) return false;
    CPrep_NextToken();
  }
  return gToken.code == '~';
}

ExprNode* ParsePostfixOperand(bool addressOf) {
  switch (gToken.code) {
    case Token::ConstCast: return CRTTI_ParseConstCast();
    case Token::DynamicCast: return CRTTI_ParseDynamicCast();
    case Token::ReinterpretCast: return CRTTI_ParseReinterpretCast();
    case Token::StaticCast: return CRTTI_ParseStaticCast();
    case Token::Typeid: return CRTTI_ParseTypeid();
    default: return CExpr_ParsePrimaryExpression(addressOf);
  }
}

// Most operands have no postfix operator, so the loop over them keeps these out of its frame.
[[gnu::noinline]] ExprNode* ParsePostfixOperator(ExprNode* e) {
  switch (gToken.code) {
    case '(': return ParseCallOperator(e);
    case '[': return ParseSubscript(e);
    case '.': return ParseDot(e);
    case Token::Arrow: return ParseArrow(e);
    case Token::Increment: return ParsePostIncDec(e, EPOSTINC);
    // Only `--` is left, because the caller has asked IsPostfixOperator. A code added to that
    // table without a case here would be parsed as a decrement.
    default: return ParsePostIncDec(e, EPOSTDEC);
  }
}

}  // namespace

// Defers the choice among the candidates, so the type is void for now. A single object is wrapped
// in a list of one, so candidates can be walked in both cases, and memberIsList tells which it
// was.
ExprNode* CExpr_NewMemberNode(const NameLookupResult& found, ExprNode* object) {
  ExprNode* node = CExpr_NewNode(EMEMBER, &TypeVoid);
  node->member = {.path = found.basePath,
                  .object = object,
                  .candidates = found.overloads ? found.overloads : NewObjectList(found.object)};
  node->memberIsList = found.overloads != nullptr;
  node->memberIsQualified = found.isQualified;
  node->memberIsAmbiguous = found.isAmbiguous;
  return node;
}

// The constant is a pointer to the array, and the indirection around it makes an lvalue of array
// type. So `sizeof` sees the whole array and not a pointer.
ExprNode* CExpr_MakeStringLiteral(TypeRecord* element, const StringValue& text, bool isPascal) {
  ArrayType* array = CDecl_NewArrayType(element, text.size);
  ExprNode* literal = CExpr_NewNode(ESTRINGCONST, CDecl_NewPointerType(array));
  literal->string = {text.size, isPascal, text.data};
  return CExpr_NewIndirectNode(literal, array);
}

// The path is required, as its first class decides whether the SOM route is taken. The object may
// be null for a bare member name.
ExprNode* CExpr_MakeDataMemberAccess(ClassPath* path, MemberVar* member, ExprNode* object) {
  CError_Assert(path);
  if (path->cls->som) return CSOM_MakeMemberAccess(path, member, object);
  object = CExpr2_MakeThisArgument(path, member->usingPath, object, member->access, true);
  if (!object) return CExpr_NewErrorNode();
  return CClass_MakeMemberAccess(object, member->type, member->qualifiers, member->offset);
}

// Entered with the last token of the name current. The order of the tests matters: a missing
// object means an undeclared name only after types and overload sets have been ruled out.
ExprNode* CExpr_MakeNameExpression(NameLookupResult* result, ExprNode* object, bool addressOf) {
  const NameLookupResult& found = *result;
  if (found.isDestructorOfNonClass) return ParseTrivialDestructorCall(object);
  // A type name begins a functional cast such as `T(x)` in C++, but can't begin an expression in
  // C.
  if (found.type) {
    if (!gOptions.cplusplus) return Consumed(SyntaxError());
    CPrep_NextToken();
    return CExpr_ParseFunctionalCast(found.type, found.qualifiers);
  }
  if (found.overloads) return Consumed(MakeOverloadedName(found, object));
  if (!found.object) return MakeUndeclaredName(found.name);

  // An enumerator reached through an object becomes a constant, but `f().kRed` still calls f
  // first.
  if (const EnumConstant* enumerator = found.object->TryAs<EnumConstant>()) {
    if (gOptions.cplusplus) CClass_CheckEnumeratorAccess(found.basePath, enumerator);
    return Consumed(
        AfterObject(object, CExpr_NewInt64ConstNode(enumerator->enumType, enumerator->value)));
  }
  if (found.object->Is<MemberVar>()) return Consumed(MakeDataMemberName(found, object, addressOf));
  // No Consumed here, unlike above, because MakeObjectName advances by itself.
  return MakeObjectName(found, object);
}

// primary = literal | name | this | ( expression ) | objective-c-expression
ExprNode* CExpr_ParsePrimaryExpression(bool addressOf) {
  if (gToken.code == Token::Identifier) return ParseName(addressOf);  // as most are
  switch (gToken.code) {
    case Token::Identifier:
    case Token::ColonColon:
    case Token::Operator:
    case Token::Inherited:
    case '~': return ParseName(addressOf);

    case Token::IntConstant: return Consumed(MakeIntLiteral());
    case Token::FloatConstant: return Consumed(MakeFloatLiteral());
    case Token::True:
    case Token::False:
      return Consumed(CExpr_NewIntConstNode(&TypeBool, gToken.code == Token::True));
    case Token::String:
      // The length byte that starts a Pascal string can go up to 255, so its elements are
      // unsigned.
      return Consumed(
          MakeStringLiteral(gToken.isPascalString ? &TypeUChar : &TypeChar, gToken.isPascalString));
    case Token::WideString:
      // Where wchar_t isn't a type of its own, wide characters are unsigned short.
      return Consumed(MakeStringLiteral(
          gOptions.cplusplus && gOptions.wchar_type ? &TypeWChar : &TypeUShort, false));

    // Parentheses leave no node behind. addressOf isn't passed on, so `&(A::m)` doesn't become a
    // pointer to member.
    case '(': {
      CPrep_NextToken();
      ExprNode* e = CExpr_ParseExpression();
      ExpectTokenOrSkip(')', ErrorCode::RightParenExpected);
      return e;
    }
    case Token::This:
    case Token::Self: {
      ExprNode* self = CClass_MakeThisValue();
      return Consumed(self ? self : CExpr_NewErrorNode());
    }

    case '@': return gOptions.objective_c ? CObjC_ParseStringObject() : SyntaxError();
    case '[': return gOptions.objective_c ? CObjC_ParseMessageExpression() : SyntaxError();
    case Token::AtProtocol: return CObjC_ParseProtocolExpression();
    case Token::AtSelector: return CObjC_ParseSelectorExpression();
    case Token::AtEncode: return CObjC_ParseEncode();
    default: return SyntaxError();
  }
}

// postfix = type-construction
//         | (primary | c++-cast | typeid) (call | subscript | . name | -> name | ++ | --)*
ExprNode* CExpr_ParsePostfixExpression(bool addressOf) {
  // A construction from a type keyword is returned at once and takes no postfix operators here.
  // One from a class name comes through ParseName instead, so `T(x).m` does reach the loop.
  if (gOptions.cplusplus && IsSimpleTypeKeyword(gToken.code)) return CExpr_ParseTypeConstruction();

  // Each operator takes the expression so far as its operand, so `a.b[1]` subscripts the result of
  // `a.b`.
  ExprNode* e = ParsePostfixOperand(addressOf);
  while (IsPostfixOperator(gToken.code)) e = ParsePostfixOperator(e);
  return e;
}

// expression-list = assignment (, assignment)*
ExprList* CExpr_ParseExpressionList(bool inParentheses) {
  // Only a list in parentheses may be empty, and null stands for it. The closing token is left for
  // the caller.
  if (inParentheses && gToken.code == ')') return nullptr;
  ExprList* list = nullptr;
  // tail points at the link to fill next, so the first element needs no special case and the order
  // is kept.
  for (ExprList** tail = &list;; tail = &(*tail)->next) {
    *tail = CExpr_NewList(CExpr_ParseAssignmentValue());
    if (gToken.code == (inParentheses ? ')' : ']')) return list;
    if (gToken.code != ',') {
      // The elements read so far are still returned.
      CError_ErrorSkip(ErrorCode::CommaExpected);
      return list;
    }
    CPrep_NextToken();
  }
}

// type-construction = simple-type ( assignment? )
ExprNode* CExpr_ParseTypeConstruction() {
  // Only one token is peeked at, so without the extensions a type of two words, as in `unsigned
  // int(x)`, is reported here. The parse goes on in either case.
  if (!gOptions.cpp_extensions && CPrep_PeekToken() != '(')
    CError_Error(ErrorCode::LeftParenExpected);
  DeclInfo decl{};
  CParser_ParseDeclSpecifiers(&decl, false);
  return CExpr_ParseFunctionalCast(decl.type, decl.qualifiers);
}

// functional-cast = type-name ( assignment? )
ExprNode* CExpr_ParseFunctionalCast(TypeRecord* type, uint32_t qualifiers) {
  if (IsClass(type)) return CExpr_ParseClassConstruction(type->As<ClassType>());
  if (!ExpectToken('(', ErrorCode::LeftParenExpected)) return CExpr_NewErrorNode();

  // `int()` is 0 converted to int. A reference has to bind to the object itself, so its operand
  // isn't turned into a value first.
  ExprNode* operand = gToken.code == ')'  ? CExpr_NewIntConstNode(&TypeLong, 0)
                      : IsReference(type) ? CExpr_ParseAssignmentExpression()
                                          : CExpr_ParseAssignmentValue();
  ExprNode* cast = CExpr_ExplicitCast(operand, type, qualifiers);
  ExpectToken(')', ErrorCode::RightParenExpected);
  return cast;
}

// class-construction = class-name template-arguments? ( expression-list? )
ExprNode* CExpr_ParseClassConstruction(ClassType* cls) {
  if (cls->flags & kClassTemplate) {
    // The name stands for the template, so its arguments must be read to get a class. The instance
    // may turn out to be no class, which ends the construction.
    cls = CTemplate_GetClassInstance(cls)->TryAs<ClassType>();
    if (!cls) return CExpr_NewErrorNode();
    CPrep_NextToken();
  }
  CTemplate_CompleteClassType(cls);
  // Reported at once, but the arguments are still parsed so that their tokens are used up; the
  // second test of IsComplete below then gives the error node.
  if (!cls->IsComplete()) CError_Error(ErrorCode::IncompleteType, cls);

  ExprList* arguments = nullptr;
  if (!ExpectToken('(', ErrorCode::LeftParenExpected) || !ParseArguments(arguments) ||
      !cls->IsComplete() || !CDecl_CheckParameterType(cls)) {
    return CExpr_NewErrorNode();
  }
  // The object is built in a temporary of the function, and the expression yields that object.
  // Explicit constructors are allowed, since the class is named outright.
  return CExpr2_MakeConstructorCall(cls, CFunc_MakeTempObjectRef(cls), arguments,
                                    /*wantObject=*/true, /*mostDerived=*/true,
                                    /*noCopyShortcut=*/false, /*checkAccess=*/true,
                                    /*allowExplicit=*/true);
}

// pseudo-destructor = pseudo-destructor-prefix ~ type-name ( )
ExprNode* CExpr_ParsePseudoDestructor(ExprNode* object) {
  // Peeking keeps the operator current, so a null result leaves the token stream as it was.
  const TokenCode first = CPrep_PeekToken();
  if (first != '~' && first != Token::ColonColon && first != Token::Identifier &&
      !CParser_IsSpecifierKeyword(first)) {
    return nullptr;
  }
  CPrep_NextToken();
  if (!ParsePseudoDestructorPrefix(object))
    return ErrorExpression(ErrorCode::ExpressionSyntaxError);

  CPrep_NextToken();
  ParseTypeOfObject(object);
  if (CParser_IsConstNode(object)) CError_Error(ErrorCode::DestroyConstObject);
  ParseEmptyParentheses();
  // Destroying such an object does nothing, so all that remains is its evaluation, with the value
  // dropped.
  return CExpr_NewConversionNode(object, &TypeVoid);
}
