// What the files of the template module share: its state, and the replay of stored tokens with a
// template's parameters bound to the arguments of an instance.
#pragma once

#include <vector>

#include "common/support/ScopeGuards.h"
#include "compiler/frontend/declarations/DeclInfo.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/templates/CTemplate.h"
#include "compiler/frontend/templates/InstanceIndex.h"

struct InstantiationContext {
  ClassType* instanceClass = nullptr;  // null for a function instance
  int32_t generation = 0;
  int depth = 0;
  // The declarator of a function template is being parsed, so C<T> stands for itself.
  bool inTemplateDeclaration = false;
};

struct PendingFunction {
  TemplateInfo* info;
  FunctionTemplateInstance* instance;
};

struct TemplateState {
  TemplateInfo* templates = nullptr;
  InstantiationContext context;
  std::vector<PendingFunction> pendingFunctions;  // inline instances
  std::vector<TemplateInstance*> pendingClasses;  // instances with inline member definitions
  InstanceIndex<TemplateInstance> classIndex;
  InstanceIndex<FunctionTemplateInstance> functionIndex;
};
extern TemplateState gTemplates;

// Sets aside whatever is being parsed, and enters a scope that binds the parameters of an instance.
class Instantiation {
 public:
  // For a class or one of its members, whose definition may rename the parameters.
  Instantiation(TemplateInstance* instance, const TemplateParameter* parameters);
  // For a function.
  Instantiation(const TemplateInfo* info, const FunctionTemplateInstance* instance);
  ~Instantiation();

 private:
  void Enter(ClassType* instanceClass, int32_t generation);

  SuspendedBody enclosingBody_;
  ScopedValue<InstantiationContext> enclosingContext_{gTemplates.context};
  NameSpace* classScope_ = nullptr;
  NameSpace* classEnclosing_ = nullptr;
};

// Makes the first of some stored tokens current, and takes them away again when it dies.
class TokenReplay {
 public:
  explicit TokenReplay(const TokenStream& tokens);
  ~TokenReplay();
  TokenReplay(const TokenReplay&) = delete;
  TokenReplay& operator=(const TokenReplay&) = delete;

 private:
  const TokenStream& tokens_;
  int32_t position_;
};

// An empty scope for a template's parameters.
NameSpace* CTemplate_NewParameterScope(NameSpace* enclosing);

// Parameters and arguments.

// Parses from the token after `<` to the `>`, which stays current. Null after an error.
TemplateParameter* CTemplate_ParseParameterList();
// Whether two lists have parameters of the same kinds and types.
bool CTemplate_IsSameParamList(const TemplateParameter* a, const TemplateParameter* b);
// Parses `<arguments>` and adds the defaults; the `>` stays current. Null after an error.
TemplateArgument* CTemplate_ParseTemplateArguments(const TemplateParameter* parameters);
// Parses the `<arguments>` of a function; the `>` stays current. False after an error.
bool CTemplate_ParseExplicitArguments(TemplateArgument** arguments);
// Converts a constant or an address to a parameter's type, and copies it to the permanent pool.
ExprNode* CTemplate_MakeNonTypeArgument(ExprNode* value, const TemplateParameter* parameter);
// Whether two arguments are the same type or the same value.
bool CTemplate_IsSameArgument(const TemplateArgument* a, const TemplateArgument* b);
// A copy of a list in the permanent pool.
TemplateArgument* CTemplate_CopyArguments(const TemplateArgument* arguments);
// The argument at a position.
const TemplateArgument* CTemplate_GetArgument(const TemplateArgument* arguments, int32_t index);
// The type argument with `qualifiers` written before it, which become those of the result.
TypeRecord* CTemplate_ApplyTypeArgument(const TemplateArgument* argument, Qualifiers* qualifiers);

// Classes.

// A record for the template itself or for a use of it; `flags` say which.
ClassType* CTemplate_NewClassRecord(TemplateInfo* info, NameSpace* members, ClassFlags flags);
// The class template that a name means here, or null. Inside an instance, that is its template.
TemplateInfo* CTemplate_LookupClassTemplate(NameEntry* name);
// The instance with these permanent arguments, which is made, but not instantiated, if need be.
ClassType* CTemplate_FindClassInstance(TemplateInfo* info, TemplateArgument* arguments);
// Finds out which member a new definition defines, if the template has a defined instance.
void CTemplate_ResolveNewMemberDefinition(const TemplateInfo* info, TemplateMemberDef* definition);
// Instantiates the needed members of an instance, or all of them. True when it parsed any.
bool CTemplate_InstantiateMembers(TemplateInstance* instance, bool all);
// Instantiates the members that are defined `inline` outside the class. True when it parsed any.
bool CTemplate_InstantiateInlineMembers(TemplateInstance* instance);

// Functions.

// The type with the arguments in the place of the parameters.
TypeRecord* CTemplate_SubstituteType(TypeRecord* type, const TemplateArgument* arguments,
                                     Qualifiers* qualifiers);
// The instance with these arguments. An inline one is queued unless `noQueue`.
FunctionTemplateInstance* CTemplate_GetFunctionInstance(ObjectRecord* templateFunction,
                                                        const TemplateArgument* arguments,
                                                        ObjectRecord* specialisation, bool noQueue);
// The instance that begins with the given arguments and has that type, or null.
FunctionTemplateInstance* CTemplate_BuildExplicitArguments(ObjectRecord* templateFunction,
                                                           FunctionType* type,
                                                           const TemplateArgument* arguments);
// Parses the body of an instance. False when there is none, or when it has been defined.
bool CTemplate_InstantiateFunction(const TemplateInfo* info, FunctionTemplateInstance* instance,
                                   bool isExplicit);
// The object as a function template, or null.
ObjectRecord* CTemplate_AsFunctionTemplate(ObjectBase* object);

// Declarations. Each leaves its last token current.

// Parses what follows a `template` without `<`.
void CTemplate_ParseExplicitInstantiation();
// Parses what follows `template<>`.
void CTemplate_ExplicitSpecialization();
// The class key that the current token spells; false when it is none.
bool CTemplate_ReadClassKey(ClassKey* classKey);
