// The frame of every instantiation, and the passes that instantiate what the unit turns out to
// need.

#include "compiler/frontend/templates/Instantiation.h"

#include <utility>

#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/model/ExprNode.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/target/CMangler.h"

// Holds the state that the template module shares, binds parameters to arguments while stored
// tokens are parsed again, and decides which instances get their bodies. An Instantiation is
// created first and a TokenReplay inside it; their destructors undo both in reverse.
// CTemplate_InstantiatePending works off the queues, while CTemplate_InstantiateUsed walks the
// lists of all templates. Both report progress, since parsing one body can ask for further
// instances.
TemplateState gTemplates;

namespace {

constexpr int kMaxDepth = 64;
// Instances can ask for ever new instances without nesting, as `f(T t) { f(&t); }` does.
constexpr int32_t kMaxGeneration = 1024;

ObjectBase* NewParameterObject(const TemplateParameter* parameter,
                               const TemplateArgument* argument) {
  if (argument->isType) return CParser_NewTypedefObject(argument->type, argument->qualifiers);
  ObjectRecord* object = CParser_NewGlobalDataObject();
  object->dataKind = DataKind::TemplateParam;
  object->name = parameter->name;
  object->type = argument->value->type;
  object->qualifiers = argument->value->flags & kExprCVMask;
  object->templateArgument = argument->value;
  return object;
}

void EnterParameterScope(NameSpace* enclosing, const TemplateParameter* parameter,
                         const TemplateArgument* argument) {
  NameSpace* scope = CTemplate_NewParameterScope(enclosing);
  for (; parameter; parameter = parameter->next, argument = argument->next) {
    CError_Assert(argument);
    // An unnamed parameter gets no object but still uses up its argument. For `template <class,
    // int N>` with <char, 4>, char is passed over and N is bound to 4.
    if (parameter->name)
      CScope_AddObject(scope, parameter->name, NewParameterObject(parameter, argument));
  }
  CScope_PushNameSpace(scope);
}

// An ordinary function that the linker would take for the instance, or null.
ObjectRecord* FindOrdinaryTwin(const TemplateInfo* info, ObjectRecord* function) {
  for (const ObjectList* cell = CScope_FindObjectList(function->nameSpace, info->name); cell;
       cell = cell->next) {
    ObjectRecord* other = cell->object->TryAs<ObjectRecord>();
    if (other && other != function && !CTemplate_AsFunctionTemplate(other) &&
        CParser_IsSameType(other->type, function->type) &&
        CMangler_GetLinkName(other) == CMangler_GetLinkName(function))
      return other;
  }
  return nullptr;
}

bool IsWanted(const TemplateInfo* info, const FunctionTemplateInstance* instance) {
  if (instance->instantiated || instance->specialisationSeen) return false;
  const ObjectRecord* twin = FindOrdinaryTwin(info, instance->function);
  // An ordinary function with a body takes the instance's place, as both have the same link name.
  if (twin && (twin->Function()->flags & kFuncDefined)) return false;
  // Calls to a twin that is only declared count as uses of the instance: after `void f(int);` and
  // a call to it, f<int> can supply the body.
  return (instance->function->useFlags | (twin ? twin->useFlags : 0)) & kUseNeeded;
}

}  // namespace

Instantiation::Instantiation(TemplateInstance* instance, const TemplateParameter* parameters) {
  ClassType* cls = instance->cls;
  Enter(cls, instance->generation);
  EnterParameterScope(cls->templateInfo->patternClass->members, parameters, instance->arguments);
  // A lookup that leaves the class meets the parameters next.
  classScope_ = cls->members;
  // gScope.nameSpace is the parameter scope just pushed. The class outlives this frame, so its old
  // link is kept for the destructor to put back.
  classEnclosing_ = std::exchange(classScope_->enclosing, gScope.nameSpace);
}

Instantiation::Instantiation(const TemplateInfo* info, const FunctionTemplateInstance* instance) {
  Enter(nullptr, instance->generation);
  EnterParameterScope(info->patternFunction->nameSpace, info->parameters, instance->arguments);
}

Instantiation::~Instantiation() {
  if (classScope_) classScope_->enclosing = classEnclosing_;
}

void Instantiation::Enter(ClassType* instanceClass, int32_t generation) {
  const int depth = gTemplates.context.depth + 1;
  // The first frame has depth 1, so 63 can nest and the 64th ends the compilation.
  if (depth >= kMaxDepth || generation >= kMaxGeneration)
    CError_ErrorTerm(ErrorCode::TemplateTooComplex);
  gTemplates.context = {instanceClass, generation, depth};
}

TokenReplay::TokenReplay(const TokenStream& tokens)
    : tokens_(tokens), position_(CPrep_InsertTokens(&tokens)) {
  CPrep_NextToken();
  gParser.declarationToken = *CPrep_CurrentToken();
  gParser.declarationPosition = CPrep_GetSourcePosition();
}

TokenReplay::~TokenReplay() { CPrep_RemoveTokens(&tokens_, position_); }

NameSpace* CTemplate_NewParameterScope(NameSpace* enclosing) {
  NameSpace* scope = CScope_NewNameSpace(nullptr, false);
  scope->enclosing = enclosing;
  scope->isTemplateScope = true;
  return scope;
}

void CTemplate_Init() { gTemplates = {}; }

TemplateInfo*& CTemplate_List() { return gTemplates.templates; }

ClassType* CTemplate_CurrentInstanceClass() { return gTemplates.context.instanceClass; }

bool CTemplate_InstantiatePending() {
  // A body may come back here. It then finds only what has been queued since.
  bool progress = false;
  // The queue is emptied before the loop because a body may add to it, which would invalidate
  // iterators into the live vector.
  for (const auto& [info, instance] : std::exchange(gTemplates.pendingFunctions, {}))
    progress |=
        !instance->specialisationSeen && CTemplate_InstantiateFunction(info, instance, false);
  // Taken only after the function bodies, so classes that those have queued are handled in this
  // same call.
  for (TemplateInstance* instance : std::exchange(gTemplates.pendingClasses, {}))
    progress |= CTemplate_InstantiateInlineMembers(instance);
  return progress;
}

bool CTemplate_HasPending() {
  return !gTemplates.pendingFunctions.empty() || !gTemplates.pendingClasses.empty();
}

bool CTemplate_InstantiateUsed() {
  bool progress = false;
  for (const TemplateInfo* info = gTemplates.templates; info; info = info->next) {
    for (TemplateInstance* instance = info->instances; instance; instance = instance->next)
      progress |= CTemplate_InstantiateMembers(instance, false);
    // `|=` doesn't short-circuit, so later instances are tried even after progress. Ones made
    // meanwhile go in at the list's head, behind this walk, and need another pass.
    for (auto* instance = info->functionInstances; instance; instance = instance->next)
      progress |= IsWanted(info, instance) && CTemplate_InstantiateFunction(info, instance, false);
  }
  return progress;
}
