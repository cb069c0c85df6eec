// What code does with SOM objects. Nothing about their layout is known until the program runs, so
// the run time makes and releases them, fills the slots through which methods are called, and says
// where a class's data lies in an object.

#include <string>

#include "common/support/NameTable.h"
#include "compiler/frontend/classes/CABI.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/expressions/ExprSupport.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/som/CSOM.h"
#include "compiler/frontend/som/SOMRecords.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/target/CMachine.h"

// Builds the expressions that create, release, call and read SOM objects, mostly as run-time calls
// that are passed the address of a ClassData object. A method call first gets its callee, either
// glue or a word loaded from the introducing class's data; a flag on the callee asks
// CSOM_AddEnvironmentCheck to wrap the finished call. Glue is made on demand and collected in
// gSOMGlue, the list from which the stubs are generated. Accesses through `this` to the current
// class's own data share one local, which CSOM_GetSomSelf adds and CSOM_InitSomSelf must fill at
// the head of the body.
SOMGlue* gSOMGlue;

namespace {

constexpr std::string_view kSelfName = "__somself";

// The argument registers, which are all that glue passes on.
constexpr int kMaxGlueWords = 8;
constexpr int kMaxGlueFloats = 13;

// ---- The run time's functions ----

bool FitsCode(const TypeRecord* type, char code) {
  // Pointers of all types pass for 'p'. The integer letters demand the very type record, so an
  // `int` doesn't pass for 'l' even where both have the same size.
  switch (code) {
    case 'p': return IsPointer(type);
    case 'i': return type == &TypeInt;
    case 'I': return type == &TypeUInt;
    case 'l': return type == &TypeLong;
    case 'L': return type == &TypeULong;
    default: CError_InternalError();
  }
}

// "ppip" asks for a pointer result and the parameters pointer, int, pointer. Too few parameters
// fail in the loop; too many leave `argument` set at the end.
bool HasSignature(const FunctionType* type, std::string_view signature) {
  const FunctionArgument* argument = type->args;
  for (char code : signature.substr(1)) {
    if (!IsDeclaredArgument(argument) || !FitsCode(argument->type, code)) return false;
    argument = argument->next;
  }
  return !argument && FitsCode(type->returnType, signature.front());
}

// The signature has a letter for the result and one for each parameter. Null after a report.
ObjectRecord* CSOM_GetRuntimeFunction(std::string_view name, std::string_view signature) {
  const ObjectList* bound = CScope_FindObjectList(gGlobalNameSpace, NameTable_Intern(name));
  ObjectRecord* function = bound ? AsFunction(bound->object) : nullptr;
  if (function && HasSignature(function->Function(), signature)) return function;
  CError_Error(
      function ? ErrorCode::SomRuntimeFunctionType : ErrorCode::SomRuntimeFunctionUndefined,
      {name});
  return nullptr;
}

ObjectRecord* ReleaseFunction() {
  return CSOM_GetRuntimeFunction("somReleaseObjectReference", "pp");
}

// ---- Class data ----

ExprNode* ClassDataAddress(const ClassType* cls) {
  return CExpr_NewObjectRefNode(cls->som->classData, true);
}

ExprNode* ClassDataWord(const ClassType* cls, int32_t offset, TypeRecord* type) {
  return CExpr_NewIndirectNode(CExpr_AddByteOffset(ClassDataAddress(cls), offset), type);
}

// The address of the class's own data in an object.
ExprNode* CSOM_MakeDataAccess(ClassType* cls, ExprNode* object) {
  // The resolver is known only as a word in ClassData, so its type is built here: it takes the
  // object as `void*` and returns a pointer to the class's data.
  FunctionType* type = CDecl_NewFunctionType(CDecl_NewPointerType(cls));
  CDecl_PrependArgument(type, &TypeVoidPtr);
  ExprNode* resolver = ClassDataWord(cls, kSOMDataResolverOffset, CDecl_NewPointerType(type));
  return CExpr2_NewCallNode(resolver, CExpr_NewList(object), type);
}

// Null until an access in this body has asked for the local.
ObjectRecord* FindSomSelf() {
  return CFunc_FindArgumentObject(gBody.locals, NameTable_Intern(kSelfName));
}

// ---- Method calls ----

struct MethodSlot {
  ClassType* introducer;
  int32_t offset;
};

// An override has no slot of its own, so class and position come from the method that introduced
// it. With four-byte pointers, position 1 lies at 24 + 4 * 1 = 28.
MethodSlot CSOM_FindMethodSlot(ObjectRecord* method) {
  const FunctionType* introduced = CSOM_FindIntroducedMethod(method)->Function();
  return {introduced->cls, kSOMFirstSlotOffset + kPointerSize * introduced->vtableOffset};
}

// A hidden result pointer takes up a word too: with seven pointer parameters the sum is 8 and
// fits, with eight it is 9 and the caller must load the slot itself. A class passed by value also
// rules glue out.
bool CSOM_FitsGlue(const FunctionType* type) {
  int words = CMachine_IsStructReturn(type);
  int floats = 0;
  for (const FunctionArgument* argument = type->args; argument; argument = argument->next) {
    if (!IsDeclaredArgument(argument)) return false;
    if (IsFloating(argument->type))
      ++floats;
    else if (IsIntegralOrEnum(argument->type) || IsPointer(argument->type))
      ++words;
    else
      return false;
  }
  return words <= kMaxGlueWords && floats <= kMaxGlueFloats;
}

// Named like ".__glue_4_12FooClassData_28", and found again by that name.
ObjectRecord* CSOM_GetGlueFunction(const MethodSlot& slot, const ObjectRecord* method) {
  const SOMClassInfo* info = slot.introducer->som;
  ObjectRecord* routine = info->callStyle == SOMCallStyle::OIDL         ? gRuntime.somGlue
                          : CMachine_IsStructReturn(method->Function()) ? gRuntime.somGlue5
                                                                        : gRuntime.somGlue4;
  const char style = routine->name->Text().back();
  const NameEntry* data = info->classData->name;
  // The slot, not the method, makes the name, so calls to an override and to the method that it
  // overrides share one glue function.
  NameEntry* name =
      NameTable_Intern(std::string(".__glue_") + style + '_' + std::to_string(data->length) +
                       data->name + '_' + std::to_string(slot.offset));
  if (const ObjectList* known = CScope_FindObjectList(gGlobalNameSpace, name))
    return known->object->As<ObjectRecord>();

  ObjectRecord* glue = CParser_NewGlobalFunctionObject();
  glue->name = glue->linkName = name;
  glue->type = method->type;
  // Other units that call through the slot make glue of the same name, so the definitions must be
  // allowed to coincide.
  glue->qualifiers = method->qualifiers | kQualMultiplyDefinable;
  glue->useFlags = kUseInternal;
  // The global scope lets the next call find the function, and the record in front of gSOMGlue
  // gets its stub generated. Glue needs both.
  CScope_AddGlobalObject(glue);
  gSOMGlue = permanentPool.Copy(SOMGlue{gSOMGlue, glue, routine, info->classData, slot.offset});
  return glue;
}

// From 1 for the direct parents of the class; 0 for the class itself.
int32_t ParentNumber(const ClassType* cls, const ClassType* parent) {
  int32_t number = 0;
  for (const BaseClass* entry = cls->bases; entry; entry = entry->next) {
    ++number;
    if (entry->base == parent) return number;
  }
  // Classes that are no direct parents end here too, so a caller who must tell them from the class
  // itself compares that first.
  return 0;
}

// For `class C : A, B`, a path from C to B passes C's data and the number 2; a path of C alone
// passes 0. The result is converted back to the token's type, because the call needs the method's
// type.
ExprNode* ResolveInParent(const ClassPath* path, ExprNode* token) {
  const int32_t number = ParentNumber(path->cls, path->next ? path->next->cls : path->cls);
  ObjectRecord* resolve = CSOM_GetRuntimeFunction("somParentNumResolve", "ppip");
  if (!resolve) return token;
  ExprNode* call = CExpr2_NewFunctionCall(resolve, ClassDataAddress(path->cls),
                                          CExpr_NewIntConstNode(&TypeInt, number), token);
  return CExpr_NewConversionNode(call, token->type);
}

// ---- Checks ----

// `action`, but only when the condition holds.
ExprNode* MakeGuarded(ExprNode* condition, ExprNode* action) {
  // The action may be void, but && needs a value on its right, so the comma supplies a 1. Callers
  // drop the result.
  ExprNode* done = CExpr_NewCommaNode(action, CExpr_NewIntConstNode(&TypeInt, 1));
  return CExpr_SetLogicalResultType(CExpr_NewBinaryNode(condition, done, ELAND));
}

ExprNode* CheckNewObject(ExprNode* creation) {
  // `creation` itself becomes the store to the temporary, and `object` reads it. The whole is (!(t
  // = create) && (report, 1)), t, which creates the object once.
  ExprNode* object = CExpr2_SaveInTemp(creation);
  ExprNode* report =
      CExpr2_NewFunctionCall(gRuntime.somCheckNew, CExpr_NewIntConstNode(&TypeULong, 0));
  return CExpr_NewCommaNode(MakeGuarded(CExpr_MakeLogicalNot(creation), report), object);
}

// An expression that has the argument's value once the call has been made.
ExprNode* ValueAfterCall(ExprNode* argument) {
  // The address of an object or the value of a local can simply be read again. Anything else, such
  // as a call that yields the environment, would run twice, so the argument is saved while the
  // call is being made.
  const bool isLocal =
      IsObjectValue(argument) && argument->operand->object->dataKind == DataKind::Local;
  return argument->kind == EOBJREF || isLocal ? CInline_CopyExpression(argument)
                                              : CExpr2_SaveInTemp(argument);
}

ExprNode* MakeEnvironmentCheck(ExprNode* environment) {
  ExprNode* check = CExpr2_NewFunctionCall(gRuntime.somCheckEnvironment, environment);
  // With call optimization the check is called each time; otherwise only when the first long of
  // the environment isn't 0, which spares the call when nothing has failed.
  if (gOptions.SOMCallOptimization) return check;
  return MakeGuarded(CExpr_NewIndirectNode(CInline_CopyExpression(environment), &TypeLong), check);
}

}  // namespace

void CSOM_Init(bool fromPrecompiledHeader) {
  if (!fromPrecompiledHeader) gSOMGlue = nullptr;
}

void CSOM_GenerateGlue() {
  if (gErrors.errorsOccurred) return;
  for (const SOMGlue* glue = gSOMGlue; glue; glue = glue->next)
    BackEnd_GenerateSOMStub(glue->function, glue->routine, glue->classData, glue->offset);
}

// som-initializer: ('(' ')')?
ExprNode* CSOM_NewObject(ClassType* cls) {
  if (gToken.code == '(') {
    // Only empty parentheses are allowed. ParseArguments runs in either case to get past them, and
    // what it reads is dropped.
    if (CPrep_NextToken() != ')') CError_Error(ErrorCode::SomConstructorParameters);
    ExprList* ignored;
    ParseArguments(ignored);
  }
  // With both options on, somNew is called and no test is added here. With checking alone, the
  // result of somNewObjectInstance is tested below. Without checking, it is used as it comes.
  ObjectRecord* create = gOptions.SOMCheckEnvironment && gOptions.SOMCallOptimization
                             ? gRuntime.somNew
                             : CSOM_GetRuntimeFunction("somNewObjectInstance", "ppll");
  if (!create) return CExpr_NewErrorNode();

  ExprNode* creation = CExpr2_NewFunctionCall(
      create, ClassDataAddress(cls), CExpr_NewInt64ConstNode(&TypeULong, cls->som->majorVersion),
      CExpr_NewInt64ConstNode(&TypeULong, cls->som->minorVersion));
  creation->type = CDecl_NewPointerType(cls);
  const bool checksHere = gOptions.SOMCheckEnvironment && !gOptions.SOMCallOptimization;
  return checksHere ? CheckNewObject(creation) : creation;
}

ExprNode* CSOM_ReleaseObject(ClassType*, ExprNode* object) {
  ObjectRecord* release = ReleaseFunction();
  return release ? CExpr2_NewFunctionCall(release, object) : CExpr_NewErrorNode();
}

void CSOM_DeclareLocalObject(ObjectRecord* object) {
  ObjectRecord* release = ReleaseFunction();
  if (!release) return;
  ClassType* cls = object->type->As<ClassType>();
  // The object's size is unknown until the program runs, so it can't lie in the frame: the local
  // becomes a reference to what the run time creates.
  object->type = CDecl_NewReferenceType(cls);
  CFunc_AppendExpression(CFunc_MakeInitialization(object, CSOM_NewObject(cls)));
  // Comes after the initialization, so that the statement that creates the object doesn't yet have
  // the action that releases it.
  CException_RegisterCleanupCall(object, release);
}

void CSOM_CheckQualifier(const ClassType* cls, const ClassType* qualifier) {
  // Only direct parents have a number to resolve by, so a grandparent is reported as well.
  if (cls && qualifier != cls && ParentNumber(cls, qualifier) == 0)
    CError_Error(ErrorCode::SomIllegalQualification);
}

ExprNode* CSOM_ResolveMethodCall(ClassPath* path, ObjectRecord* method, bool qualified) {
  const MethodSlot slot = CSOM_FindMethodSlot(method);
  ExprNode* callee;
  // Glue dispatches through the slot alone and knows no parent, so a qualified call has to load
  // the token and resolve it.
  if (!qualified && gOptions.SOMCallOptimization && CSOM_FitsGlue(method->Function())) {
    callee = CExpr_NewObjectRefNode(CSOM_GetGlueFunction(slot, method), true);
  } else {
    callee = ClassDataWord(slot.introducer, slot.offset, CDecl_NewPointerType(method->type));
    if (qualified) callee = ResolveInParent(path, callee);
  }
  // The call style of the introducing class counts, even if the call names a class derived from
  // it.
  if (gOptions.SOMCheckEnvironment && slot.introducer->som->callStyle == SOMCallStyle::IDL)
    callee->flags |= kExprCheckEnvironment;
  return callee;
}

ExprNode* CSOM_AddEnvironmentCheck(ExprNode* call, ExprNode* resultTemporary) {
  call->call.callee->flags &= ~kExprCheckEnvironment;
  // The arguments are the result temporary, if there is one, then the object, the environment and
  // the rest.
  const ExprList* self = resultTemporary ? call->call.arguments->next : call->call.arguments;
  if (!self->next || !IsPointer(self->next->expr->type)) {
    // The method's declaration has been reported.
    CError_Assert(gErrors.errorsOccurred);
    return call;
  }
  ExprNode* check = MakeEnvironmentCheck(ValueAfterCall(self->next->expr));
  // A call with a value becomes ((t = call), check), t, so the check runs before the result is
  // used. A void call has nothing to save, and the conversion hides the value of the check.
  ExprNode* result = IsVoid(call->type) ? nullptr : CExpr2_SaveInTemp(call);
  ExprNode* checked = CExpr_NewCommaNode(call, check);
  return result ? CExpr_NewCommaNode(checked, result) : CExpr_NewConversionNode(checked, &TypeVoid);
}

ExprNode* CSOM_MakeMemberAccess(ClassPath* path, MemberVar* member, ExprNode* object) {
  object = CExpr2_MakeThisArgument(path, member->usingPath, object, member->access, true);
  if (!object) return CExpr_NewErrorNode();
  ClassType* owner = LastClassOf(member->usingPath ? member->usingPath : path);
  ExprNode* address = object->operand;
  const bool isThis = IsObjectValue(address) && address->operand->object->name == gNames.thisName;
  // The shared local holds the data of the current class only. A parent's member, or an object
  // other than `this`, needs a resolver call of its own.
  ExprNode* data =
      isThis && owner == gScope.cls ? CSOM_GetSomSelf(owner) : CSOM_MakeDataAccess(owner, address);
  return CClass_MakeMemberAccess(WithFlags(CExpr_NewIndirectNode(data, owner), object->flags),
                                 member->type, member->qualifiers, member->offset);
}

ExprNode* CSOM_GetSomSelf(ClassType* cls) {
  ObjectRecord* self = FindSomSelf();
  if (!self) {
    // Not initialized here, since this access may sit in a branch that later ones don't pass
    // through.
    self = CFunc_NewVariable(NameTable_Intern(kSelfName), CDecl_NewPointerType(cls));
    CFunc_AddLocal(self);
  }
  return CExpr_MakeObjectValue(self);
}

void CSOM_InitSomSelf(ClassType* cls, Statement* head) {
  // Has to run after the body's accesses have been built. Without the local, none of them needed
  // it, and the resolver call is spared.
  ObjectRecord* self = FindSomSelf();
  if (!self) return;
  ExprNode* data = CSOM_MakeDataAccess(cls, CExpr_MakeObjectValue(CABI_GetThisObject()));
  CFunc_InsertExpression(CFunc_MakeInitialization(self, data), head);
}
