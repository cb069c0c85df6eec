// `new` and `delete`: a call of the allocation or deallocation function, around the construction or
// destruction. Arrays of classes that need either go through run-time routines, which keep the
// number of elements in a header in front of them.
#include "compiler/frontend/classes/CABI.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/expressions/ExprSupport.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/objc/CObjC.h"
#include "compiler/frontend/som/CSOM.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/target/CMangler.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

// Bytes added to the request for an array whose elements gRuntime.constructNewArray sets up. Three
// elements of 12 bytes ask for 3 * 12 + 8 = 44. ClassWithArrayHeader decides which arrays get the
// header; the others are requested without it.
constexpr uint32_t kArrayHeaderSize = 8;

// What parsing has found out about one `new`. CExpr2_ParseNewExpression sets `global` and
// `placement`, ParseNewType sets the rest, and the functions that build the calls only read it.
struct NewExpression {
  bool global = false;
  ExprList* placement = nullptr;
  TypeRecord* type = nullptr;
  Qualifiers qualifiers = 0;
  ExprNode* dimension = nullptr;  // The first one when it is variable; `type` then counts it as 1.
};

ExprNode* SizeConstant(uint32_t size) { return CExpr_NewInt64ConstNode(&TypeULong, size); }

// The run-time routines take functions as plain address arguments, so a class that lacks a
// constructor or destructor is passed as the constant 0.
ExprNode* AddressOrNull(ObjectRecord* function) {
  return function ? CExpr_NewObjectRefNode(function, true) : CExpr_NewIntConstNode(&TypeLong, 0);
}

// What the run-time routines call for each element of an array.
ExprNode* ElementDestructorOf(const ClassType* cls) {
  ObjectRecord* destructor = CClass_FindDestructor(cls);
  if (destructor) destructor = CABI_GetDestructorObject(destructor, DestructorVariant::Complete);
  return AddressOrNull(destructor);
}

// The class of an array's elements when the array has a header; else null. Every unit must agree,
// since one may delete what another made.
ClassType* ClassWithArrayHeader(TypeRecord* type) {
  // Nested arrays are stripped because MakeArrayDelete passes the pointee, which for a `T (*)[3]`
  // is `T[3]`. A destructor alone calls for a header, since destroying the elements needs their
  // number even where constructing them takes no call.
  ClassType* cls = StripArrays(type)->TryAs<ClassType>();
  return cls && (CClass_HasSharedConstructors(cls) || CClass_FindDestructor(cls)) ? cls : nullptr;
}

// The type.

// dimensions = [ expression ] dimensions?
void ParseDimensions(DeclInfo& decl, bool mayBeVariable) {
  // Dimensions are read left to right but applied right to left: the recursion wraps the type in
  // the later ones first. With a 4-byte int, `new int[2][3]` makes int[3] of 12 bytes, then the
  // array of 2 of those, 24 bytes.
  CError_CheckNesting();
  CPrep_NextToken();
  ExprNode* dimension = CExpr2_ConvertToIntegralOperand(CExpr_ParseExpressionValue());
  if (!IsIntegralOrEnum(dimension->type))
    dimension = ErrorExpression(ErrorCode::IllegalConstantExpression);
  dimension = CExpr_ConvertEnumToInt(dimension);
  ExpectToken(']', ErrorCode::RightBracketExpected);
  // Only the outermost dimension may be variable. The inner ones are part of the element type,
  // whose size must be known here.
  if (gToken.code == '[') ParseDimensions(decl, false);

  if (!CDecl_CheckParameterType(decl.type) || !CDecl_CheckCompleteType(decl.type)) {
    CError_Error(ErrorCode::IllegalArrayDefinition);
    decl.type = &TypeSChar;
  }
  // Dividing first keeps count * size within kMaxTypeSize without computing a product that might
  // overflow. A negative constant is read as a huge unsigned number, so it fails the same test.
  const uint64_t largestCount = kMaxTypeSize / decl.type->size;
  int32_t count = 1;
  // A variable dimension leaves `count` at 1 and travels in arraySizeExpr: `new int[n][3]` gets
  // the type int[1][3], 12 bytes, which TimesDimension later multiplies by n. After an error
  // `count` is 1 as well, so a usable array type still results.
  if (dimension->kind == EINTCONST && dimension->intValue.Unsigned() <= largestCount)
    count = dimension->intValue.SignedLow();
  else if (dimension->kind != EINTCONST && mayBeVariable)
    decl.arraySizeExpr = dimension;
  else
    CError_Error(ErrorCode::IllegalConstantExpression);
  decl.type = CDecl_NewArrayType(decl.type, count * decl.type->size);
}

// member-pointer = class-name :: * cv-qualifiers
bool ParseMemberPointerPart(DeclInfo& decl) {
  // Each part of the name must lead to a class, as the member pointer is made for the scope's
  // owner. False means that the error has been reported and the caller has to stop.
  NameLookupResult scope;
  if (!CScope_ParseNestedNameSpecifier(&scope) || !scope.nameSpace || !scope.nameSpace->owner ||
      gToken.code != '*') {
    CError_Error(ErrorCode::DeclarationSyntaxError);
    return false;
  }
  CPrep_NextToken();
  CDecl_MakeMemberPointerType(&decl, scope.nameSpace->owner, CExpr2_ParseCVQualifiers());
  return true;
}

// new-declarator = (* cv-qualifiers | member-pointer)* dimensions?
void CExpr2_ParseNewDeclarator(DeclInfo& decl) {
  // Each round wraps the type built so far, so `T**` becomes a pointer to a pointer in two rounds.
  // A failed member pointer leaves the function at once, since another round could meet the same
  // token again.
  for (;;) {
    if (gToken.code == '*') {
      CPrep_NextToken();
      CDecl_MakePointerToDeclType(&decl, CExpr2_ParseCVQualifiers());
    } else if (gToken.code == Token::Identifier || gToken.code == Token::ColonColon) {
      if (!ParseMemberPointerPart(decl)) return;
    } else {
      break;
    }
  }
  if (gToken.code == '[') ParseDimensions(decl, true);
}

// new-type = ( type-id ) | specifiers new-declarator
void ParseNewType(NewExpression& expression) {
  // The parentheses decide how much is read. Inside them an ordinary declarator is allowed, but it
  // must not name anything. Without them only the restricted declarator is read, so in `new
  // int(5)` the `(` remains for the initializer.
  const bool parenthesized = gToken.code == '(';
  if (parenthesized) CPrep_NextToken();
  DeclInfo decl{};
  decl.inNewExpression = true;
  decl.inNewTypeId = !parenthesized;
  CParser_ParseDeclSpecifiers(&decl, false);
  if (parenthesized) {
    CDecl_ParseDeclarator(&decl);
    if (decl.name) CError_Error(ErrorCode::IllegalType);
    ExpectToken(')', ErrorCode::RightParenExpected);
  } else {
    CExpr2_ParseNewDeclarator(decl);
  }
  expression.type = decl.type;
  expression.qualifiers = decl.qualifiers;
  expression.dimension = decl.arraySizeExpr;
}

// Allocation and construction.

ExprNode* Allocate(const NewExpression& expression, ExprNode* size, TypeRecord* element) {
  // The size goes in front of the placement arguments, so `new (p) T` looks for a function that
  // takes the size and then p. For an array, `element` is the type of one element, and the
  // resulting address points to that.
  ExprList* arguments = CExpr_NewList(size, expression.placement);
  ExprNode* call =
      CExpr2_MakeAllocationCall(element, arguments, expression.global, IsArray(expression.type));
  return CExpr_RetypeAddress(call, element);
}

// Whether the memory is given back when a constructor throws. That takes a local of the function,
// which a default argument can't have.
bool ReleasesOnThrow(const NewExpression& expression) {
  // Placement rules the guard out: a constructor that throws then leaves the memory as it is, and
  // no deallocation function is called.
  return gOptions.delete_exception && gScope.function && !gExprParser.objectRefCheck &&
         !expression.placement;
}

// The first parameter is the address and the second, if declared, the size. The function must have
// a parameter list, because its first entry is read without a test.
bool TakesSize(const ObjectRecord* operatorDelete) {
  return IsDeclaredArgument(operatorDelete->Function()->args->next);
}

// What unwinding calls, with nothing but the address.
ObjectRecord* FindReleaseFunction(const NewExpression& expression) {
  TypeRecord* type = StripArrays(expression.type);
  ObjectRecord* function =
      CParser_FindOperatorDelete(type, IsArray(expression.type), expression.global);
  // Unwinding can't supply a size, so a function that wants one is wrapped. The cast to a class
  // holds because the guard is built only by MakeClassNew and MakeConstructedArrayNew, whose
  // elements are classes.
  return TakesSize(function) ? CABI_MakeUnsizedDelete(type->As<ClassType>()) : function;
}

// Builds an ENEWEXCEPTION or ENEWEXCEPTIONARRAY; `construct` gets the local that holds the memory.
template <typename Construct>
ExprNode* GuardConstruction(const NewExpression& expression, ExprNode* allocation,
                            Construct construct) {
  // The allocated address is stored in a local before construction starts, so that unwinding can
  // find it there. `construct` must therefore read the local and not use `allocation` again, which
  // would put a second allocation into the tree.
  const bool isArray = IsArray(expression.type);
  ObjectRecord* pointer = CFunc_NewTempObject(&TypeVoidPtr);
  CException_NoteTemporaries();
  ExprNode* node = CExpr_NewNode(isArray ? ENEWEXCEPTIONARRAY : ENEWEXCEPTION, allocation->type);
  node->cost = kCallCost;
  node->newException = {
      .allocation = CExpr_NewAssignmentNode(CExpr_MakeObjectValue(pointer), allocation),
      .construction = construct(pointer),
      .objects = functionPool.Copy(ExprNode::NewExceptionObjects{
          .pointer = pointer, .deleteFunction = FindReleaseFunction(expression)})};
  return node;
}

// Chooses between three forms: the constructor of a handle-based class allocating for itself,
// construction behind a null test, and construction under the exception guard. The two latter
// share `construct`; the guard hands it the value of its local.
ExprNode* MakeClassNew(const NewExpression& expression, ExprList* initializer) {
  ClassType* cls = expression.type->As<ClassType>();
  const auto construct = [&](ExprNode* address) {
    return CExpr2_MakeConstructorCall(cls, CExpr_RetypeAddress(address, cls), initializer,
                                      /*wantObject=*/false, /*mostDerived=*/true,
                                      /*noCopyShortcut=*/true, /*checkAccess=*/true,
                                      /*allowExplicit=*/true);
  };
  // The constructor of a handle-based class allocates when it is given no object.
  if (!expression.placement && !expression.global && CABI_FindHandleNew(cls))
    return construct(CExpr_NewConversionNode(SizeConstant(0), &TypeVoidPtr));

  // Without the guard, a null result of the allocation skips the constructor and becomes the value
  // of the expression.
  ExprNode* allocation = Allocate(expression, SizeConstant(cls->size), cls);
  if (!ReleasesOnThrow(expression)) return UseUnlessNull(allocation, construct);
  return GuardConstruction(expression, allocation, [&](ObjectRecord* pointer) {
    return construct(CExpr_MakeObjectValue(pointer));
  });
}

// An object that has no constructor is initialized by copying its value into it.
ExprNode* MakePlainNew(const NewExpression& expression, ExprList* initializer) {
  // Also serves classes without constructors. With no initializer the memory is left as allocated,
  // so `new int` has no defined value, while `new int()` arrives here with a zero value made by
  // CExpr2_ParseNewExpression.
  TypeRecord* type = expression.type;
  ExprNode* allocation = Allocate(expression, SizeConstant(type->size), type);
  if (!initializer) return allocation;
  if (initializer->next) return ErrorExpression(ErrorCode::IllegalInitialization);

  ExprNode* value = CExpr_AssignmentConversion(initializer->expr, type, CVOf(initializer->expr));
  // The value of the expression is what gRuntime.copy returns, so that routine has to return its
  // destination. When the allocation gives null, nothing is copied.
  const auto copyFrom = [&](ExprNode* source) {
    return UseUnlessNull(allocation, [&](ExprNode* memory) {
      return CExpr_RetypeAddress(
          CExpr2_NewFunctionCall(gRuntime.copy, memory, source, SizeConstant(type->size)), type);
    });
  };
  // The copy needs an address to read from. A class object has one already; another value, such as
  // the 5 in `new int(5)`, is first stored in a temporary. The comma evaluates the value before
  // the memory is allocated.
  if (IsClass(type) && IsObjectValue(value)) return copyFrom(CExpr_MakeAddressOf(value));
  ExprNode* temp = CExpr_NewTempNode(type, true);
  ExprNode* store = CExpr_NewAssignmentNode(CExpr_NewIndirectNode(temp, type), value);
  return CExpr_NewCommaNode(store, copyFrom(CExpr_CopyNode(temp)));
}

// `unit`, times the variable dimension if there is one.
ExprNode* TimesDimension(const NewExpression& expression, uint32_t unit) {
  // For `new int[n][3]` the unit is 12, because the type counts n as 1, and the result is n * 12.
  // With constant dimensions the unit is the whole size already.
  if (!expression.dimension) return SizeConstant(unit);
  return CExpr_MakeMultiply(CExpr_ConvertArithmetic(expression.dimension, &TypeULong),
                            SizeConstant(unit));
}

// The routine constructs the innermost elements as one flat row. For `new T[n][3]` with a T of 12
// bytes the type has 36 bytes, so the count is n * (36 / 12) = n * 3.
ExprNode* MakeConstructedArrayNew(const NewExpression& expression, ClassType* cls,
                                  ObjectRecord* constructor) {
  ExprNode* count = TimesDimension(expression, expression.type->size / cls->size);
  ExprNode* saveCount = count->kind == EINTCONST ? nullptr : count;
  // The count is needed twice, for the size and for the routine. Saving it in a temporary
  // evaluates a dimension such as `i++` only once; the store must come first, which the comma at
  // the end ensures.
  if (saveCount) count = CExpr2_SaveInTemp(saveCount);

  ExprNode* countAgain = CExpr_CopyNode(count);
  // The operand is copied too, so that the two reads of the temporary don't share it as a node.
  if (saveCount) countAgain->operand = CExpr_CopyNode(count->operand);
  ExprNode* size = CExpr_MakeMultiply(countAgain, SizeConstant(cls->size));
  // With n = 5 in the example above there are 15 elements, which gives 15 * 12 + 8 = 188 bytes.
  size = CExpr_MakeAdd(size, SizeConstant(kArrayHeaderSize));
  TypeRecord* element = expression.type->As<ArrayType>()->element;
  ExprNode* allocation = Allocate(expression, size, element);

  // The routine gets the start of the whole block, header included, and its result is the address
  // that the program sees. It also gets a null from the allocation, as no test is built around it.
  const auto construct = [&](ExprNode* memory) {
    return CExpr2_NewFunctionCall6(gRuntime.constructNewArray, memory, AddressOrNull(constructor),
                                   ElementDestructorOf(cls), SizeConstant(cls->size), count);
  };
  // The result replaces the block's address only after the routine has returned. If an element's
  // constructor throws, the local still holds the address that the release function needs.
  const auto constructInLocal = [&](ObjectRecord* pointer) {
    return CExpr_NewAssignmentNode(CExpr_MakeObjectValue(pointer),
                                   construct(CExpr_MakeObjectValue(pointer)));
  };
  ExprNode* result = ReleasesOnThrow(expression)
                         ? GuardConstruction(expression, allocation, constructInLocal)
                         : CExpr_RetypeAddress(construct(allocation), element);
  return saveCount ? CExpr_NewCommaNode(saveCount, result) : result;
}

// Elements without a constructor or destructor need only memory, and no code is built to
// initialize them.
ExprNode* CExpr2_MakeArrayNew(const NewExpression& expression) {
  TypeRecord* innermost = StripArrays(expression.type);
  if (!CDecl_CheckCompleteType(innermost) || !CDecl_CheckValueType(innermost))
    return CExpr_NewErrorNode();

  if (ClassType* cls = ClassWithArrayHeader(innermost)) {
    ObjectRecord* constructor = CClass_FindDefaultConstructor(cls);
    // No constructor at all is fine: the class is here for its destructor, and the routine gets a
    // null constructor. Having constructors but no default one is an error, after which a plain
    // allocation gives the expression a type.
    if (constructor || !CClass_GetConstructors(cls))
      return MakeConstructedArrayNew(expression, cls, constructor);
    CError_Error(ErrorCode::NoDefaultConstructor);
  }
  return Allocate(expression, TimesDimension(expression, expression.type->size),
                  expression.type->As<ArrayType>()->element);
}

// Destruction and deallocation.

ExprNode* MakeArrayDelete(ExprNode* pointer, TypeRecord* type, bool global) {
  // This must be the same test that CExpr2_MakeArrayNew uses. Giving an array with a header to
  // operator delete would pass an address behind the start of its block, and the routine would
  // read a count that a headerless array doesn't have.
  if (const ClassType* cls = ClassWithArrayHeader(type))
    return CExpr2_NewFunctionCall(gRuntime.destroyNewArray, pointer, ElementDestructorOf(cls));
  return CExpr2_MakeDeleteCall(CParser_FindOperatorDelete(type, true, global), pointer, type);
}

// The deallocation function is looked up and its access checked even when the destructor will do
// the freeing, so an inaccessible one is reported here.
ExprNode* MakeObjectDelete(ExprNode* pointer, TypeRecord* type, bool global) {
  const ClassType* cls = type->TryAs<ClassType>();
  if (cls && !cls->IsComplete() && gOptions.extended_errorcheck)
    CError_Warning(ErrorCode::IncompleteType, type);
  ObjectRecord* release = CParser_FindOperatorDelete(type, false, global);
  CClass_CheckMemberAccess(nullptr, release);
  ObjectRecord* destructor = cls ? CClass_FindDestructor(cls) : nullptr;
  if (!destructor) return CExpr2_MakeDeleteCall(release, pointer, type);
  CClass_CheckMemberAccess(nullptr, destructor);

  // A destructor frees the memory itself, unless `::delete` overrules the class's function.
  const auto destroy = [&](ExprNode* address) {
    // The last argument tells the destructor whether to free the memory. For `::delete` it
    // doesn't, and the address it returns goes to the global function, so the pointer expression
    // is evaluated just once.
    ExprNode* call = CABI_MakeDestructorCall(destructor, address, DestructorVariant::VectorDeleting,
                                             false, !global);
    if (!global) return Retyped(call, &TypeVoid);
    return CExpr2_MakeDeleteCall(release, Retyped(call, &TypeVoidPtr), type);
  };
  // A destructor accepts null, but the way to a virtual one leads through the object.
  const bool isVirtual = destructor->dataKind == DataKind::VirtualFunction;
  return isVirtual ? UseUnlessNull(pointer, destroy) : destroy(pointer);
}

ObjectList* FindAllocationFunctions(TypeRecord* type, bool globalOnly) {
  NameEntry* name = CMangler_OperatorName(Token::New);
  if (ClassType* cls = globalOnly ? nullptr : type->TryAs<ClassType>()) {
    // A member operator new hides the global ones, even when no member fits the arguments. A
    // handle-based class without its own takes gRuntime.newHandle.
    NameLookupResult found;
    if (CScope_LookupMemberObject(cls, &found, name))
      return found.overloads ? found.overloads : NewObjectList(found.object);
    if (cls->flags & kClassHandleBased) return NewObjectList(gRuntime.newHandle);
  }
  return CScope_FindObjectList(gGlobalNameSpace, name);
}

}  // namespace

// cv-qualifiers = (const | volatile)*
uint32_t CExpr2_ParseCVQualifiers() {
  Qualifiers qualifiers = 0;
  // The range of tokens may hold more than const and volatile. Any other token in it is reported
  // and skipped, as is a repeated qualifier: the second const in `const const` is an error, but
  // parsing continues behind it.
  for (; gToken.code >= Token::Const && gToken.code <= Token::Asm; CPrep_NextToken()) {
    const Qualifiers bit = gToken.code == Token::Const      ? kQualConst
                           : gToken.code == Token::Volatile ? kQualVolatile
                                                            : 0;
    if (!bit || (qualifiers & bit)) CError_Error(ErrorCode::DeclarationSyntaxError);
    qualifiers |= bit;
  }
  return qualifiers;
}

// Arrays go straight to the global functions; an operator new of the element's class is not
// considered for them.
ExprNode* CExpr2_MakeAllocationCall(TypeRecord* type, ExprList* arguments, bool global,
                                    bool array) {
  return CExpr2_MakeResolvedCall({.candidates = FindAllocationFunctions(type, global || array)},
                                 arguments);
}

// A function that declares a size gets that of the pointer's static type; for others the argument
// is left out.
ExprNode* CExpr2_MakeDeleteCall(ObjectRecord* function, ExprNode* pointer, TypeRecord* type) {
  return CExpr2_NewFunctionCall(function, pointer,
                                TakesSize(function) ? SizeConstant(type->size) : nullptr);
}

// new-expression = ::? new (( expression-list ))? new-type (( expression-list? ))?
ExprNode* CExpr2_ParseNewExpression(bool global) {
  NewExpression expression{.global = global};
  if (gToken.code == '(') {
    CPrep_NextToken();
    // After `new`, a `(` opens either placement arguments or a type. One token decides: in `new
    // (int)` the parenthesis is put back for ParseNewType, in `new (p) int` the arguments are
    // read.
    if (CParser_IsDeclarationStart(true, true, true))
      CPrep_UngetToken();
    else if (!ParseArguments(expression.placement))
      return CExpr_NewErrorNode();
  }
  ParseNewType(expression);

  TypeRecord* type = expression.type;
  if (IsArray(type)) return WithFlags(CExpr2_MakeArrayNew(expression), expression.qualifiers);
  ClassType* cls = type->TryAs<ClassType>();
  // These classes have allocation of their own, so they leave before the checks for a complete
  // type and before an initializer is read.
  if (cls && cls->som) return CSOM_NewObject(cls);
  if (cls && cls->objc) return CObjCModern_Alloc(cls);
  if (!CDecl_CheckCompleteType(type) || !CDecl_CheckValueType(type)) return CExpr_NewErrorNode();

  const bool isConstructed = cls && CClass_HasSharedConstructors(cls);
  ExprList* initializer = nullptr;
  if (gToken.code == '(') {
    CPrep_NextToken();
    if (!ParseArguments(initializer)) return CExpr_NewErrorNode();
    // Empty parentheses give an empty list. For a constructor that means no arguments; for other
    // types a zero value takes its place, which sets `new int()` apart from `new int`.
    if (!initializer && !isConstructed) initializer = CExpr_NewList(CExpr2_MakeZeroValue(type));
  }
  return WithFlags(
      isConstructed ? MakeClassNew(expression, initializer) : MakePlainNew(expression, initializer),
      expression.qualifiers);
}

// delete-expression = ::? delete ([ ])? cast
ExprNode* CExpr2_ParseDeleteExpression(bool global) {
  const bool isArray = gToken.code == '[';
  if (isArray) {
    CPrep_NextToken();
    ExpectToken(']', ErrorCode::RightBracketExpected);
  }
  ExprNode* pointer = CExpr_MakeRValue(CExpr_ParseCastExpression());
  if (!IsPointer(pointer->type)) return ErrorExpression(ErrorCode::IllegalType);
  TypeRecord* type = PointeeOf(pointer->type);
  // A template class has to be instantiated before its destructor and operator delete can be
  // looked up.
  CTemplate_CompleteClassType(type);

  if (isArray) return MakeArrayDelete(pointer, type, global);
  if (IsArray(type)) return ErrorExpression(ErrorCode::IllegalType);
  ClassType* cls = type->TryAs<ClassType>();
  // Tested on the pointer's own type and ahead of the class tests, since no particular class is
  // passed along for such an object.
  if (gOptions.objective_c && CObjC_IsIdOrClassType(pointer->type))
    return CObjCModern_Dealloc(nullptr, pointer);
  if (cls && cls->objc) return CObjCModern_Dealloc(cls, pointer);
  if (cls && cls->som) return CSOM_ReleaseObject(cls, pointer);
  return MakeObjectDelete(pointer, type, global);
}
