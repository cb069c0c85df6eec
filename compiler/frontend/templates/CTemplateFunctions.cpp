// Instances of function templates: their types, made by putting the arguments in the place of the
// parameters, and their bodies.

#include "common/support/MemPool.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/expressions/CExpr2.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/symbolics/CBrowse.h"
#include "compiler/frontend/target/CMangler.h"
#include "compiler/frontend/templates/Instantiation.h"

namespace {

// Puts template arguments into types, makes one function instance per argument list, and parses an
// instance's body once it is wanted. CTemplate_SubstituteType picks a helper by the kind of type,
// and the helpers call back into it for the types inside, working on copies so that the pattern
// stays as it was. CTemplate_GetFunctionInstance finds or builds an instance and may queue it in
// gTemplates. CTemplate_InstantiateFunction later replays the template's stored tokens in a scope
// that binds its parameters.
TypeRecord* SubstitutePlaceholder(const ClassType* placeholder, const TemplateArgument* arguments) {
  TemplateArgument* substituted = CTemplate_CopyArguments(placeholder->templateArguments);
  for (TemplateArgument* argument = substituted; argument; argument = argument->next) {
    if (argument->isType)
      argument->type = CTemplate_SubstituteType(argument->type, arguments, &argument->qualifiers);
    else if (!argument->value)
      argument->value = CTemplate_GetArgument(arguments, argument->dependentIndex)->value;
  }
  return CTemplate_FindClassInstance(placeholder->templateInfo, substituted);
}

FunctionType* SubstituteFunction(const FunctionType* pattern, const TemplateArgument* arguments) {
  FunctionType* type = CDecl_CopyFunctionType(pattern);
  // CTemplate_AsFunctionTemplate goes by this flag, so an instance that kept it would be taken for
  // a template again.
  type->flags &= ~kFuncTemplate;
  type->returnType = CTemplate_SubstituteType(type->returnType, arguments, &type->returnQualifiers);
  for (FunctionArgument** link = &type->args; IsDeclaredArgument(*link); link = &(*link)->next) {
    FunctionArgument* parameter = *link = permanentPool.Copy(**link);
    parameter->type = CTemplate_SubstituteType(parameter->type, arguments, &parameter->qualifiers);
  }
  return type;
}

TypeRecord* SubstituteMemberPointer(const MemberPointerType* pattern,
                                    const TemplateArgument* arguments, Qualifiers* qualifiers) {
  MemberPointerType* type = permanentPool.Copy(*pattern);
  // Qualifiers of the class argument are caught here and dropped. Given `int T::*` with const S
  // for T, they would otherwise end up on the int.
  Qualifiers classQualifiers = 0;
  type->cls = CTemplate_SubstituteType(type->cls, arguments, &classQualifiers);
  type->target = CTemplate_SubstituteType(type->target, arguments, qualifiers);
  // The pattern's target may be a plain T that becomes a function only now, and pointers to member
  // functions have their own size.
  if (IsFunction(type->target)) type->size = kMemberFunctionPointerSize;
  return type;
}

TypeRecord* SubstituteArray(const ArrayType* pattern, const TemplateArgument* arguments,
                            Qualifiers* qualifiers) {
  // The element count is recovered from the pattern's sizes: 12 bytes of 4-byte elements give 3,
  // and an 8-byte argument then makes 24 bytes. An element of size 0 gives a count of 0 instead of
  // a division by zero.
  const int64_t count = pattern->element->size ? pattern->size / pattern->element->size : 0;
  TypeRecord* element = CTemplate_SubstituteType(pattern->element, arguments, qualifiers);
  // The size is read next, and a class instance that substitution has just found may not have been
  // instantiated yet.
  CTemplate_CompleteClassType(element);
  const int64_t size = count * element->size;
  if (size > kMaxTypeSize) CError_Error(ErrorCode::IllegalArrayDefinition);
  return CDecl_NewArrayType(element, size > kMaxTypeSize ? 0 : static_cast<int32_t>(size));
}

TypeRecord* SubstituteParameter(const TemplateParamType* parameter,
                                const TemplateArgument* arguments, Qualifiers* qualifiers) {
  const TemplateArgument* argument = CTemplate_GetArgument(arguments, parameter->index);
  if (argument->isType) return CTemplate_ApplyTypeArgument(argument, qualifiers);
  CError_Error(ErrorCode::IllegalTemplateArguments);  // a value stands where a type must
  return &TypeInt;
}

// A default that doesn't fit this instance's type is an error only for a call that needs it.
void ConvertDefaults(FunctionArgument* parameter, const FunctionArgument* pattern) {
  for (; IsDeclaredArgument(parameter); parameter = parameter->next, pattern = pattern->next) {
    if (!parameter->defaultArg || !CTemplate_IsDependentType(pattern->type)) continue;
    // The default is detached first, so one that doesn't match leaves the parameter with none. For
    // `void f(T t = 0)` and a class T that 0 can't become, the instance still exists but has no
    // default to offer.
    ExprNode* value = CInline_CopyExpression(std::exchange(parameter->defaultArg, nullptr));
    if (!CExpr2_MatchArgument(value, parameter->type, parameter->qualifiers, false, false))
      continue;
    value = CExpr_ConvertArgument(value, parameter->type, parameter->qualifiers);
    parameter->defaultArg = CInline_CopyExpression(value, CopyMode::Permanent);
  }
}

ObjectRecord* NewInstanceFunction(const ObjectRecord* pattern, const TemplateArgument* arguments) {
  FunctionType* type = SubstituteFunction(pattern->Function(), arguments);
  ConvertDefaults(type->args, pattern->Function()->args);
  ObjectRecord* function = CParser_NewGlobalFunctionObject();
  function->nameSpace = pattern->nameSpace;
  function->name = CMangler_TemplateInstanceName(pattern->name, arguments);
  function->type = type;
  // The pattern's const and volatile give way to those of the substituted return type: `T f()`
  // with const int for T yields a const result.
  function->qualifiers =
      (pattern->qualifiers & ~kQualCV) | type->returnQualifiers | kQualCppLinkage;
  function->storage = pattern->storage;
  CParser_UpdateObject(function, nullptr);
  return function;
}

FunctionTemplateInstance* FindFunctionInstance(const TemplateInfo* info,
                                               const TemplateArgument* arguments) {
  // The index keys its tables by the address of the list head, so the field itself must be passed.
  // A local copy of the pointer would get a table of its own.
  return gTemplates.functionIndex.Find(info->functionInstances, arguments);
}

// The body can only be expanded in line if it is parsed before its callers are generated.
void QueueIfInline(TemplateInfo* info, FunctionTemplateInstance* instance) {
  if (instance->queued || instance->specialised ||
      !(instance->function->qualifiers & kQualInline) || gOptions.no_tfuncinline ||
      info->body.count == 0)
    return;
  instance->queued = true;
  gTemplates.pendingFunctions.push_back({info, instance});
}

void CopyArgumentNames(FunctionArgument* to, const FunctionArgument* from) {
  for (; IsDeclaredArgument(from); from = from->next, to = to->next) {
    CError_Assert(IsDeclaredArgument(to));
    to->name = from->name;
  }
}

}  // namespace

ObjectRecord* CTemplate_AsFunctionTemplate(ObjectBase* object) {
  ObjectRecord* function = object->TryAs<ObjectRecord>();
  if (!function || !IsFunction(function->type) || !(function->Function()->flags & kFuncTemplate))
    return nullptr;
  while (function->dataKind == DataKind::Alias) function = function->aliased;
  return function;
}

bool CTemplate_IsDependentType(const TypeRecord* type) {
  switch (type->kind) {
    case TypeKind::TemplateParam: return true;
    case TypeKind::Class: return type->As<ClassType>()->flags & kClassDependent;
    case TypeKind::Pointer: return CTemplate_IsDependentType(type->As<PointerType>()->target);
    case TypeKind::Array: return CTemplate_IsDependentType(type->As<ArrayType>()->element);
    case TypeKind::MemberPointer:
      return CTemplate_IsDependentType(type->As<MemberPointerType>()->cls) ||
             CTemplate_IsDependentType(type->As<MemberPointerType>()->target);
    case TypeKind::Function:
      for (auto* arg = type->As<FunctionType>()->args; IsDeclaredArgument(arg); arg = arg->next) {
        if (CTemplate_IsDependentType(arg->type)) return true;
      }
      return CTemplate_IsDependentType(type->As<FunctionType>()->returnType);
    default: return false;
  }
}

TypeRecord* CTemplate_SubstituteType(TypeRecord* type, const TemplateArgument* arguments,
                                     Qualifiers* qualifiers) {
  // Types without parameters come back as the same record, with `qualifiers` untouched. The test
  // also means that only pointers and references get past the switch below.
  if (!CTemplate_IsDependentType(type)) return type;
  switch (type->kind) {
    case TypeKind::TemplateParam:
      return SubstituteParameter(type->As<TemplateParamType>(), arguments, qualifiers);
    case TypeKind::Class: return SubstitutePlaceholder(type->As<ClassType>(), arguments);
    case TypeKind::Function: return SubstituteFunction(type->As<FunctionType>(), arguments);
    case TypeKind::Array: return SubstituteArray(type->As<ArrayType>(), arguments, qualifiers);
    case TypeKind::MemberPointer:
      return SubstituteMemberPointer(type->As<MemberPointerType>(), arguments, qualifiers);
    default: break;
  }
  PointerType* pointer = permanentPool.Copy(*type->As<PointerType>());
  // A T that is itself a reference loses it here, so `T&` with int& gives int& and not a reference
  // to a reference.
  pointer->target =
      StripReference(CTemplate_SubstituteType(pointer->target, arguments, qualifiers));
  return pointer;
}

FunctionTemplateInstance* CTemplate_GetFunctionInstance(ObjectRecord* templateFunction,
                                                        const TemplateArgument* arguments,
                                                        ObjectRecord* specialisation,
                                                        bool noQueue) {
  TemplateInfo* info = templateFunction->templateInfo;
  FunctionTemplateInstance* instance = FindFunctionInstance(info, arguments);
  if (!instance) {
    instance = permanentPool.New<FunctionTemplateInstance>();
    instance->arguments = CTemplate_CopyArguments(arguments);
    // An instance first asked for in a body of generation 3 gets 4. Instantiation refuses to enter
    // one that has reached kMaxGeneration, which ends chains that don't nest.
    instance->generation = gTemplates.context.generation + 1;
    if (!specialisation)
      instance->function = NewInstanceFunction(info->patternFunction, instance->arguments);
    // New instances must go in at the head, because InstanceIndex catches up by walking from there
    // to the newest one it knows.
    instance->next = info->functionInstances;
    info->functionInstances = instance;
  }
  if (specialisation) {
    instance->function = specialisation;
    instance->specialised = true;
  }
  // Comes last because the queueing reads `function` and `specialised`.
  if (!noQueue) QueueIfInline(info, instance);
  return instance;
}

bool CTemplate_InstantiateFunction(const TemplateInfo* info, FunctionTemplateInstance* instance,
                                   bool isExplicit) {
  ObjectRecord* function = instance->function;
  if ((instance->dontInstantiate && !isExplicit) || instance->specialised ||
      (function->Function()->flags & kFuncDefined))
    return false;
  // `instantiated` stays false here, so an implicit request can still succeed once the template
  // has a body.
  if (info->body.count == 0) {
    if (isExplicit) CError_Error(ErrorCode::CannotInstantiate, function);
    return false;
  }

  // Set before the body is parsed, so that IsWanted turns this instance down if a pass runs
  // meanwhile.
  instance->instantiated = true;
  if (!isExplicit)
    function->qualifiers |= kQualOverload;
  else if (!(function->qualifiers & kQualInline))
    function->storage = StorageClass::Extern;
  CopyArgumentNames(function->Function()->args, info->patternFunction->Function()->args);

  // The order of the two guards matters. The parameters are bound before the replay reads its
  // first token, and on the way out the tokens are removed before the enclosing context comes
  // back.
  Instantiation instantiation(info, instance);
  TokenReplay replay(info->body);
  DeclInfo decl{};
  CFunc_ParseFunctionBody(function, decl, nullptr, false, false, /*keepCurrentScope=*/true);
  if (const auto& [file, start, end] = info->browse; file)
    CBrowse_NewFunction(function, file, file, start, end);
  return true;
}
