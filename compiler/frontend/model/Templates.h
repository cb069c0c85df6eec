// The records of templates. A template is kept as its parameters and the tokens of its body, and
// an instance is made by parsing those tokens again. All records live in the permanent pool.
#pragma once

#include <cstdint>

#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/Types.h"
#include "compiler/frontend/preprocessor/Tokens.h"

struct ExprNode;
struct ObjectRecord;

// A default type that names an earlier parameter: `[const] T [*|&]` or `[const] C<T>[::name]
// [*|&]`.
struct TemplateTypeForm {
  int32_t index;             // of the parameter T
  ClassType* classTemplate;  // the pattern of C, or null
  NameEntry* member;
  bool isPointer;
  bool isReference;
  bool isConst;
};

struct TemplateParameter {
  TemplateParameter* next;
  NameEntry* name;  // null when unnamed
  // A type parameter's plain default (or null), a non-type parameter's own type.
  TypeRecord* type;
  uint32_t qualifiers;
  TemplateTypeForm* defaultForm;  // type parameters only
  ExprNode* defaultValue;         // non-type parameters only
  bool isType;

  bool HasDefault() const { return isType ? type || defaultForm : defaultValue != nullptr; }
};

// An argument of an instance, or a slot that deduction fills.
struct TemplateArgument {
  TemplateArgument* next;
  TypeRecord* type;  // of a type argument
  uint32_t qualifiers;
  // Of a non-type argument: an EINTCONST or an EOBJREF. Null when the argument is the parameter
  // `dependentIndex` of the function template being declared.
  ExprNode* value;
  int32_t dependentIndex;
  bool isType;
  bool set;
};

// Where a declaration lies, for the browse data.
struct TemplateBrowseRange {
  PrepFileRecord* file;  // null when no browse data is collected for it
  int32_t start;
  int32_t end;
};

struct TemplateInstance {
  TemplateInstance* next;
  NameEntry* name;  // with the arguments, as the mangler writes it
  ClassType* cls;
  TemplateArgument* arguments;
  int32_t generation;  // the length of the chain of instances whose bodies asked for this one
  bool staticsDone;
  bool dontInstantiate;
};

struct FunctionTemplateInstance {
  FunctionTemplateInstance* next;
  ObjectRecord* function;
  TemplateArgument* arguments;
  int32_t generation;  // as for a class
  bool queued;
  bool instantiated;
  bool specialisationSeen;
  bool specialised;
  bool dontInstantiate;
};

// A member of a class template that is defined outside the class.
struct TemplateMemberDef {
  static constexpr int32_t kUnresolved = -1;

  TemplateMemberDef* next;
  TemplateParameter* parameters;
  TokenStream tokens;
  int32_t memberIndex;  // among the data and function members declared in the source
  bool inlineMember;
  TemplateBrowseRange browse;
};

struct TemplateInfo {
  TemplateInfo* next;
  NameEntry* name;
  TemplateParameter* parameters;
  TokenStream body;  // empty until the template is defined
  TokenRecord declarationToken;
  bool isClassTemplate;
  TemplateBrowseRange browse;

  // Class templates.
  ClassType* patternClass;
  TemplateInstance* instances;  // newest first
  TemplateMemberDef* memberDefinitions;
  TemplateInstance* indexedInstance;  // one whose class is defined, once there is one
  ClassKey classKey;
  AlignMode alignMode;

  // Function templates.
  ObjectRecord* patternFunction;
  FunctionTemplateInstance* functionInstances;  // newest first
};
