// Templates: their declarations, their instances and the deduction of their arguments.
#pragma once

#include "compiler/frontend/model/Templates.h"

struct CallScore;
struct DeclInfo;
struct ExprList;
struct ObjectList;

// Resets the module for a new translation unit.
void CTemplate_Init();
// All templates of the unit, newest first. Precompiled headers store and restore the list.
TemplateInfo*& CTemplate_List();
// The class instance being instantiated, for messages; null when there is none.
ClassType* CTemplate_CurrentInstanceClass();

// Parses a declaration that begins with `template`, and leaves its last token current.
void CTemplate_ParseTemplateDeclaration();
// Whether two dependent placeholders name the same template with the same arguments.
bool CTemplate_IsSameTemplate(const ClassType* a, const ClassType* b);
// Whether a type mentions a parameter of the function template being declared.
bool CTemplate_IsDependentType(const TypeRecord* type);

// Class instances.

// Parses `<arguments>` from the current `<`, and leaves the `>` current. `void` after an error.
TypeRecord* CTemplate_GetClassInstance(ClassType* classTemplate);
// Instantiates the class that a type is, refers to or is an array of, if that is still to do.
void CTemplate_CompleteClassType(TypeRecord* type);
// Instantiates an unspecialised instance. True when the class is such an instance and is defined.
bool CTemplate_InstantiateClass(ClassType* cls);
// Parses the deferred body of a function defined in an instance; `scopeOwner` is set for a friend.
void CTemplate_ParseInstanceMemberBody(ObjectRecord* function, ClassType* instance,
                                       ClassType* scopeOwner);

// Function instances.

// Offers the templates among the candidates of a call to `best`, and instantiates a winner.
void CTemplate_ResolveOverloadedTemplates(ObjectList* candidates, ExprList* arguments,
                                          CallScore* best);
// Whether a function type gives every argument of a function template.
bool CTemplate_DeduceFromFunctionType(ObjectRecord* templateFunction, FunctionType* type);
// The instance that has that type. `specialisation`, if given, becomes its function.
FunctionTemplateInstance* CTemplate_InstanceForFunctionType(ObjectRecord* templateFunction,
                                                            FunctionType* type,
                                                            ObjectRecord* specialisation,
                                                            bool noQueue);
// The instance that a function declaration declares or specialises, or null.
ObjectRecord* CTemplate_FindFunctionSpecialization(DeclInfo* info, ObjectList* overloads);

// Deferred work. Each returns whether it did something.

// Instantiates the inline functions and members that are waiting.
bool CTemplate_InstantiatePending();
// Whether any are waiting.
bool CTemplate_HasPending();
// Instantiates the functions and members that generated code has turned out to need.
bool CTemplate_InstantiateUsed();
