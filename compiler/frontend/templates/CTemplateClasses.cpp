// Instances of class templates. An instance is made when it is named, its class body is parsed when
// it has to be complete, and a member that is defined outside the class is parsed when it is used.
//
// Such a definition is tied to its member by position, which is worked out once for all instances.

#include "common/support/MemPool.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/classes/CDeclClass.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/target/CMangler.h"
#include "compiler/frontend/templates/Instantiation.h"

namespace {

// A specialised class has a body of its own, so the member positions worked out for the template
// do not fit it. An incomplete one has no members to visit yet.
bool ComesFromTemplate(const ClassType* cls) { return cls->IsComplete() && !cls->specialised; }

// Calls `visit(ObjectRecord*, int32_t index)` for the members that every instance has alike.
template <typename Visitor>
void ForEachSourceMember(const ClassType* cls, Visitor&& visit) {
  ObjectIterator members;
  CScope_InitObjectIterator(&members, cls->members);
  int32_t index = 0;
  while (ObjectRecord* member = CScope_NextObject(&members)) {
    // Skipped members take no number. With f, a generated constructor and g, f is 0 and g is 1,
    // and g keeps that index in an instance without the constructor. The stored member indexes
    // depend on this rule.
    const bool isGenerated =
        IsFunction(member->type) && (member->Function()->flags & kFuncGenerated);
    if (!isGenerated && member->dataKind != DataKind::Alias) visit(member, index++);
  }
}

// In a list being built, a value argument with a null value stands for a parameter, so it is
// dependent just like a type that mentions one.
bool IsDependent(const TemplateArgument* argument) {
  for (; argument; argument = argument->next) {
    if (argument->isType ? CTemplate_IsDependentType(argument->type) : !argument->value)
      return true;
  }
  return false;
}

// Makes the instance known without parsing its body, so the class starts out incomplete. The
// argument list is kept, not copied, and has to live as long as the instance.
ClassType* NewClassInstance(TemplateInfo* info, TemplateArgument* arguments) {
  TemplateInstance* instance = permanentPool.New<TemplateInstance>();
  instance->name = CMangler_TemplateInstanceName(info->name, arguments);
  instance->arguments = arguments;
  instance->generation = gTemplates.context.generation + 1;
  instance->next = info->instances;
  info->instances = instance;

  ClassType* cls =
      CTemplate_NewClassRecord(info, CScope_NewNameSpace(instance->name, true), kClassInstance);
  cls->templateInstance = instance;
  cls->members->owner = cls;
  // Names not found in the instance are looked up next in the template's pattern class, and from
  // there outwards.
  cls->members->enclosing = info->patternClass->members;
  CDecl_BindClassInItself(cls);
  return instance->cls = cls;
}

DeclInfo ParseMemberSpecifiers() {
  DeclInfo decl{};
  CParser_ParseDeclSpecifiers(&decl, true);
  if (decl.storage == StorageClass::Auto || decl.storage == StorageClass::Register) {
    // The error is reported once, and the class is then cleared so the rest of the declaration
    // parses as if it had none.
    CError_Error(ErrorCode::IllegalStorageClass);
    decl.storage = StorageClass::None;
  }
  return decl;
}

void ResolveMemberIndex(TemplateInstance* instance, TemplateMemberDef* definition) {
  // Uses the definition's own parameters, since `template <class U> void A<U>::f()` may name them
  // differently from the class.
  Instantiation instantiation(instance, definition->parameters);
  TokenReplay replay(definition->tokens);
  DeclInfo decl = ParseMemberSpecifiers();
  const ObjectRecord* function = CDecl_CheckMemberDeclarator(&decl);
  if (!decl.name || decl.qualifyingScope != instance->cls->members)
    return CError_Error(ErrorCode::IllegalTemplateDeclaration);

  // A function is matched by its record, because overloads share a name. A data member, for which
  // the declarator check gave no function, is matched by name and type.
  ForEachSourceMember(instance->cls, [&](const ObjectRecord* member, int32_t index) {
    const bool isDefined = function ? member == function
                                    : member->name == decl.name && !IsFunction(member->type) &&
                                          CParser_IsSameType(member->type, decl.type);
    if (!isDefined) return;
    definition->memberIndex = index;
    // Inline counts whether it was written in the class or on the outside definition.
    definition->inlineMember = (decl.qualifiers | member->qualifiers) & kQualInline;
  });
  if (definition->memberIndex == TemplateMemberDef::kUnresolved)
    CError_Error(ErrorCode::NotAMember, decl.name);
}

void ParseClassBody(ClassType* cls) {
  const TemplateInfo* info = cls->templateInfo;
  Instantiation instantiation(cls->templateInstance, info->parameters);
  TokenReplay replay(info->body);
  // The body is laid out under the alignment stored with the template, whatever mode holds where
  // the instance is needed. The old mode returns at the end of the scope.
  ScopedValue alignMode(gOptions.alignMode, info->alignMode);
  DeclInfo decl{};
  decl.instanceClass = cls;
  cls->classKey = info->classKey;
  CDecl_ParseClassSpecifier(&decl, info->classKey, false, 0);
  CError_Assert(cls->IsComplete());
}

void InstantiateClassBody(ClassType* cls) {
  TemplateInfo* info = cls->templateInfo;
  // Makes repeated calls harmless. A template that is only declared has no body tokens, so its
  // instance stays incomplete.
  if (cls->bodyGiven || info->body.count == 0) return;
  ParseClassBody(cls);

  // No unit is sure to instantiate the key function, so each defines the table if it needs it.
  if (cls->vtable && cls->hasKeyFunction) {
    cls->hasKeyFunction = false;
    CClass_MakeVTableLocal(cls);
  }
  // The exchange returns the previous value, so only the first instance sees null. If that is
  // A<int>, it resolves every member index, and A<char> later reuses them.
  const bool isFirst = !std::exchange(info->indexedInstance, cls->templateInstance);
  bool hasInlineMembers = false;
  for (auto* definition = info->memberDefinitions; definition; definition = definition->next) {
    if (isFirst) ResolveMemberIndex(cls->templateInstance, definition);
    hasInlineMembers |= definition->inlineMember;
  }
  // Inline bodies are queued rather than parsed here, in the middle of whatever needed the
  // complete class.
  if (hasInlineMembers) gTemplates.pendingClasses.push_back(cls->templateInstance);
}

const TemplateMemberDef* FindDefinition(const TemplateInstance* instance, int32_t index) {
  const TemplateMemberDef* definition = instance->cls->templateInfo->memberDefinitions;
  while (definition && definition->memberIndex != index) definition = definition->next;
  return definition;
}

// Functions and static data record this in different places: a function by its defined flag, data
// by having been emitted.
bool IsDefined(const ObjectRecord* member) {
  return IsFunction(member->type) ? member->Function()->flags & kFuncDefined
                                  : member->useFlags & kUseEmitted;
}

// Parses the stored tokens again with this instance's arguments bound. The explicit and implicit
// cases differ only in how the specifiers are adjusted before the declarators are parsed.
void InstantiateMemberDefinition(TemplateInstance* instance, const TemplateMemberDef* definition,
                                 ObjectRecord* member, bool isExplicit) {
  Instantiation instantiation(instance, definition->parameters);
  TokenReplay replay(definition->tokens);
  DeclInfo decl = ParseMemberSpecifiers();
  CDecl_ApplyClassLinkage(&decl, instance->cls->linkage);
  if (isExplicit)
    decl.storage = StorageClass::None;
  else
    decl.qualifiers |= kQualOverload;
  CDecl_ParseDeclaratorList(&decl);
  // A definition that went wrong is not tried again.
  if (IsFunction(member->type)) member->Function()->flags |= kFuncDefined;
}

bool IsImported(const ObjectRecord* member) {
  return IsFunction(member->type) ? member->Function()->flags & kFuncDllImport
                                  : member->qualifiers & kQualDllImport;
}

}  // namespace

// Serves real instances and dependent placeholders alike; `flags` tells them apart. The name is
// that of the template, without arguments.
ClassType* CTemplate_NewClassRecord(TemplateInfo* info, NameSpace* members, ClassFlags flags) {
  ClassType* cls = permanentPool.New<ClassType>();
  cls->kind = TypeKind::Class;
  cls->members = members;
  cls->name = info->name;
  cls->flags = flags;
  cls->classKey = info->classKey;
  cls->alignment = 1;
  cls->templateInfo = info;
  return cls;
}

// Instances carry templateInfo too, so a name bound to an instance also leads back to its
// template.
TemplateInfo* CTemplate_LookupClassTemplate(NameEntry* name) {
  const TypeRecord* type = CScope_LookupTypeOrTag(gScope.nameSpace, name);
  return type && IsClass(type) ? type->As<ClassType>()->templateInfo : nullptr;
}

ClassType* CTemplate_FindClassInstance(TemplateInfo* info, TemplateArgument* arguments) {
  if (gTemplates.context.inTemplateDeclaration && IsDependent(arguments)) {
    // A placeholder is made anew each time and never joins the instance list. Two of them must be
    // compared with CTemplate_IsSameTemplate, not by address.
    ClassType* placeholder =
        CTemplate_NewClassRecord(info, info->patternClass->members, kClassDependent);
    placeholder->templateArguments = arguments;
    return placeholder;
  }
  // Looking first keeps one record for each argument list, which is what lets types be compared
  // and hashed by class address.
  const TemplateInstance* instance = gTemplates.classIndex.Find(info->instances, arguments);
  return instance ? instance->cls : NewClassInstance(info, arguments);
}

TypeRecord* CTemplate_GetClassInstance(ClassType* classTemplate) {
  TemplateInfo* info = classTemplate->templateInfo;
  TemplateArgument* arguments = CTemplate_ParseTemplateArguments(info->parameters);
  return arguments ? CTemplate_FindClassInstance(info, arguments) : &TypeVoid;
}

bool CTemplate_IsSameTemplate(const ClassType* a, const ClassType* b) {
  return a->templateInfo == b->templateInfo &&
         CTemplate_IsSameArgumentList(a->templateArguments, b->templateArguments);
}

bool CTemplate_InstantiateClass(ClassType* cls) {
  // False for an ordinary or specialised class even when it is complete, so the result does not
  // answer whether a class is defined.
  if (!(cls->flags & kClassInstance) || cls->specialised) return false;
  InstantiateClassBody(cls);
  return cls->IsComplete();
}

void CTemplate_CompleteClassType(TypeRecord* type) {
  // The reference goes first, so a reference to an array of A<int> reaches A<int>. A pointer is
  // not followed, since its target may stay incomplete.
  if (auto* cls = StripArrays(StripReference(type))->TryAs<ClassType>())
    CTemplate_InstantiateClass(cls);
}

void CTemplate_ParseInstanceMemberBody(ObjectRecord* function, ClassType* instance,
                                       ClassType* scopeOwner) {
  // The body stands inside the class, so it uses the template's own parameter names, not those of
  // an outside definition.
  Instantiation instantiation(instance->templateInstance, instance->templateInfo->parameters);
  DeclInfo decl{};
  CFunc_ParseFunctionBody(function, decl, scopeOwner);
}

void CTemplate_ResolveNewMemberDefinition(const TemplateInfo* info, TemplateMemberDef* definition) {
  // Before any instance is indexed there is nothing to match against; the first instantiation then
  // resolves this definition with the rest.
  if (info->indexedInstance) ResolveMemberIndex(info->indexedInstance, definition);
}

bool CTemplate_InstantiateMembers(TemplateInstance* instance, bool all) {
  if (!ComesFromTemplate(instance->cls) || (instance->dontInstantiate && !all)) return false;
  // Set before the walk, so that a nested or later call does not take up the static data again.
  // Functions are examined on every call, because a use may turn up later.
  const bool staticsDone = std::exchange(instance->staticsDone, true);
  bool progress = false;
  ForEachSourceMember(instance->cls, [&](ObjectRecord* member, int32_t index) {
    const bool isWanted =
        IsFunction(member->type) ? all || (member->useFlags & kUseNeeded) : !staticsDone;
    if (!isWanted || IsDefined(member) || IsImported(member)) return;
    if (const TemplateMemberDef* definition = FindDefinition(instance, index)) {
      InstantiateMemberDefinition(instance, definition, member, all);
      progress = true;
    } else if (all && !(member->qualifiers & kQualHasValue) &&
               !(IsFunction(member->type) && (member->Function()->flags & kFuncPure))) {
      CError_SetErrorPosition(&instance->cls->templateInfo->declarationToken);
      CError_Warning(ErrorCode::CannotInstantiate, member);
    }
  });
  return progress;
}

// Does not ask whether a function is used, unlike CTemplate_InstantiateMembers, so waiting inline
// bodies are parsed in any case. Static data is left alone, and a second call finds the functions
// defined and reports no progress.
bool CTemplate_InstantiateInlineMembers(TemplateInstance* instance) {
  bool progress = false;
  ForEachSourceMember(instance->cls, [&](ObjectRecord* member, int32_t index) {
    if (!IsFunction(member->type) || IsDefined(member) || IsImported(member)) return;
    const TemplateMemberDef* definition = FindDefinition(instance, index);
    if (!definition || !definition->inlineMember) return;
    InstantiateMemberDefinition(instance, definition, member, false);
    progress = true;
  });
  return progress;
}
