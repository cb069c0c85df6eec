// The routines of the run-time library that generated code calls without a declaration.

#include "common/support/NameTable.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/declarations/Syntax.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/som/CSOM.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/target/CMangler.h"

// Builds objects for the routines that generated code calls by name and keeps them in `gRuntime`.
// The work has two stages: CParser_DeclareRuntimeObjects creates the objects without names, then
// CParser_NameRuntimeObjects names them and looks up the two global operators. One table,
// `kRoutines`, drives both stages, so a routine added there is created and named alike. The naming
// stage writes through the slots and therefore needs them filled. The remaining functions compare
// objects with the two operators or choose the one that frees an object.
ParserNames gNames;
RuntimeObjects gRuntime;

namespace {

// The longest lists, such as that of `__dynamic_cast`, fill all five places.
constexpr int kMaxRoutineArguments = 5;

// `slot` is a pointer to member, which lets a loop reach the right field of `gRuntime`. Argument
// places that a row leaves out are null, and NewRoutine skips them.
struct Routine {
  ObjectRecord* RuntimeObjects::*slot;
  std::string_view name;
  TypeRecord* result;
  TypeRecord* arguments[kMaxRoutineArguments];
};

constexpr TypeRecord* kVoid = &TypeVoid;
constexpr TypeRecord* kPtr = &TypeVoidPtr;
constexpr TypeRecord* kSize = &TypeULong;
constexpr TypeRecord* kLong = &TypeLong;

using R = RuntimeObjects;
// The global new and delete are not here because they are bound in the global scope and found by
// lookup; `ptmfNull` is not because it is data.
constexpr Routine kRoutines[] = {
    {&R::newHandle, "__new_hdl", kPtr, {kSize}},
    {&R::deleteHandle, "__del_hdl", kVoid, {kPtr}},
    {&R::getTypeid, "__get_typeid", kPtr, {kPtr, kLong}},
    {&R::dynamicCast, "__dynamic_cast", kPtr, {kPtr, kLong, kPtr, kPtr, &TypeShort}},
    {&R::displacedTable, "__displaced_table", kPtr, {kPtr, kPtr, kPtr}},
    {&R::copy, "__copy", kPtr, {kPtr, kPtr, kSize}},
    {&R::ptmfCast, "__ptmf_cast", kPtr, {kLong, kPtr, kPtr}},
    {&R::ptmfCompare, "__ptmf_cmpr", kLong, {kPtr, kPtr}},
    {&R::ptmfTest, "__ptmf_test", kLong, {kPtr}},
    {&R::ptmfCall, "__ptmf_call", kVoid, {}},
    {&R::ptmfScall, "__ptmf_scall", kVoid, {}},
    {&R::ptmfCall4, "__ptmf_call4", kVoid, {}},
    {&R::ptmfScall4, "__ptmf_scall4", kVoid, {}},
    {&R::somNew, "__som_new", kPtr, {kPtr, kLong, kLong}},
    {&R::somCheckNew, "__som_check_new", kVoid, {kPtr}},
    {&R::somCheckEnvironment, "__som_check_ev", kVoid, {kPtr}},
    {&R::somGlue4, "_som_ptrgl4", kVoid, {}},
    {&R::somGlue5, "_som_ptrgl5", kVoid, {}},
    {&R::somGlue, "_som_ptrgl_", kVoid, {}},
    {&R::constructArray, "__construct_array", kVoid, {kPtr, kPtr, kPtr, kSize, kSize}},
    {&R::constructNewArray, "__construct_new_array", kPtr, {kPtr, kPtr, kPtr, kSize, kSize}},
    {&R::destroyArray, "__destroy_arr", kVoid, {kPtr, kPtr, kSize, kSize}},
    {&R::destroyNewArray, "__destroy_new_array", kVoid, {kPtr, kPtr}},
    {&R::registerGlobalObject, "__register_global_object", kPtr, {kPtr, kPtr, kPtr}},
    {&R::throwException, "__throw", kVoid, {kPtr, kPtr, kPtr}},
    {&R::initCatch, "__init__catch", kVoid, {kPtr}},
    {&R::endCatch, "__end__catch", kVoid, {kPtr}},
    {&R::unexpected, "__unexpected", kVoid, {kPtr}},
};

// The list of argument types may be padded with nulls.
template <class Types>
ObjectRecord* NewRoutine(TypeRecord* result, const Types& arguments) {
  FunctionType* type = CDecl_NewFunctionType(result);
  // Arguments are prepended, so the walk runs from last to first: for {kPtr, kLong} the long goes
  // in first and the pointer then lands in front of it.
  for (auto argument = std::rbegin(arguments); argument != std::rend(arguments); ++argument) {
    if (*argument) CDecl_PrependArgument(type, *argument);
  }
  ObjectRecord* function = CParser_NewFunctionObject(nullptr);
  function->type = type;
  return function;
}

void DeclareGlobalOperator(TokenCode token, TypeRecord* result, TypeRecord* argument) {
  NameEntry* name = CMangler_OperatorName(token);
  CScope_AddGlobalObject(CParser_NewRuntimeFunction(result, name, true, {argument}));
}

// The predeclared function comes first in its list, ahead of any overloads.
ObjectRecord* FindGlobalOperator(TokenCode token) {
  // Null if the name has no list or if its first entry is no ObjectRecord.
  ObjectList* list = CScope_FindObjectList(gGlobalNameSpace, CMangler_OperatorName(token));
  return list ? list->object->TryAs<ObjectRecord>() : nullptr;
}

}  // namespace

ObjectRecord* CParser_NewRuntimeFunction(TypeRecord* result, NameEntry* name, bool cppLinkage,
                                         std::initializer_list<TypeRecord*> arguments) {
  ObjectRecord* function = NewRoutine(result, arguments);
  function->name = name;
  if (cppLinkage) function->qualifiers |= kQualCppLinkage;
  return function;
}

void CParser_DeclareRuntimeObjects() {
  // The operators must be in the global scope before the naming stage at the end, which looks them
  // up there and fails without them.
  DeclareGlobalOperator(Token::New, kPtr, kSize);
  DeclareGlobalOperator(Token::Delete, kVoid, kPtr);
  for (const Routine& routine : kRoutines) {
    gRuntime.*routine.slot = NewRoutine(routine.result, routine.arguments);
  }
  gRuntime.ptmfNull = CParser_NewGlobalDataObject();
  gRuntime.ptmfNull->type = kVoid;

  BackEnd_InitRuntimeObjects();
  CError_Assert(CParser_NameRuntimeObjects(false));
}

bool CParser_NameRuntimeObjects(bool fromPrecompiledHeader) {
  CMangler_Init();
  gRuntime.operatorNew = FindGlobalOperator(Token::New);
  gRuntime.operatorDelete = FindGlobalOperator(Token::Delete);
  // Leaves before any routine or compiler name is set, so after false `gNames` and the routines'
  // names are as they were.
  if (!gRuntime.operatorNew || !gRuntime.operatorDelete) return false;

  for (const Routine& routine : kRoutines) {
    (gRuntime.*routine.slot)->name = NameTable_Intern(routine.name);
  }
  gRuntime.ptmfNull->name = NameTable_Intern("__ptmf_null");
  // Of these, only the two that begin with '@' count as internal for CParser_IsInternalName.
  gNames = {.noName = NameTable_Intern("@no_name@"),
            .tempPtr = NameTable_Intern("@temp_ptr@"),
            .thisName = NameTable_Intern("this"),
            .self = NameTable_Intern("self"),
            .vptr = NameTable_Intern("__vptr$")};
  CSOM_Init(fromPrecompiledHeader);
  return BackEnd_NameRuntimeObjects(fromPrecompiledHeader);
}

bool CParser_IsBuiltinFunction(const ObjectRecord* object) {
  if (object != gRuntime.operatorNew && object != gRuntime.operatorDelete) {
    return BackEnd_IsIntrinsic(object);
  }
  // The operator counts as built in only while it is alone in its list. Declaring a placement
  // `operator new` adds a second entry, and the answer becomes false.
  return !CScope_FindObjectList(gGlobalNameSpace, object->name)->next;
}

ObjectRecord* CParser_FindOperatorDelete(TypeRecord* type, bool isArray, bool useGlobal) {
  auto* cls = type->TryAs<ClassType>();
  if (!cls || isArray || useGlobal) return gRuntime.operatorDelete;

  NameLookupResult found;
  if (!CScope_LookupMemberObject(cls, &found, gRuntime.operatorDelete->name)) {
    // Without a member `operator delete`, a handle-based class is freed through `__del_hdl`, any
    // other class through the global operator.
    return cls->flags & kClassHandleBased ? gRuntime.deleteHandle : gRuntime.operatorDelete;
  }
  // Of several overloads only the first is considered; it is used if its first argument is a
  // `void*`.
  auto* function = (found.object ? found.object : found.overloads->object)->As<ObjectRecord>();
  const FunctionArgument* first = function->Function()->args;
  if (IsDeclaredArgument(first) && CParser_IsSameType(first->type, kPtr)) return function;
  // Only a declaration that was reported can have another first argument.
  CError_Assert(gErrors.errorsOccurred);
  return gRuntime.operatorDelete;
}
