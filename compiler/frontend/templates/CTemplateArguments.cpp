// What stands between angle brackets: the parameter list of a template and the argument list of
// an instance.

#include "common/support/MemPool.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/templates/Instantiation.h"

namespace {

constexpr int32_t kNoParameter = -1;

// Used to tell whether parsing stopped at a clean boundary: the next item or the end of the list.
bool EndsItem(TokenCode token) { return token == ',' || token == '>'; }

// Gives the zero-based position, so U in `<class T, class U>` is 1. Unnamed parameters hold a null
// name, so callers must not search for null, which would match one of them.
int32_t FindParameter(const TemplateParameter* parameter, const NameEntry* name) {
  for (int32_t index = 0; parameter; parameter = parameter->next, ++index) {
    if (parameter->name == name) return index;
  }
  return kNoParameter;
}

// Reports a bad storage class or qualifier but does not stop the parse. Type arguments and value
// parameters share it.
void CheckSpecifiers(const DeclInfo& decl) {
  if (decl.storage != StorageClass::None) CError_Error(ErrorCode::IllegalStorageClass);
  CDecl_CheckQualifiers(decl.qualifiers, DeclKind::Typedef);
}

// False when there is no type at all.
bool ParseTypeArgument(TypeRecord** type, Qualifiers* qualifiers) {
  // The same parser reads `int n` for a value parameter, so it accepts a name. In an argument a
  // name is an error, yet the type is still usable and the result stays true.
  const DeclInfo decl = CDecl_ParseTypeId();
  if (decl.noSpecifiers || decl.name) CError_Error(ErrorCode::DeclarationSyntaxError);
  CheckSpecifiers(decl);
  *type = decl.type;
  *qualifiers = decl.qualifiers & kQualCV;
  return !decl.noSpecifiers;
}

// While the flag is set, a `>` closes the list instead of comparing. ScopedValue puts the old
// setting back on return, which matters when lists nest. Parsing at assignment level leaves a
// comma to separate arguments.
ExprNode* ParseArgumentExpression() {
  ScopedValue endsAtAngle(gExprParser.inTemplateArguments, true);
  return CExpr_ParseAssignmentValue();
}

// The T of a form, which must be an earlier type parameter.
bool ParseFormParameter(const TemplateParameter* earlier, TemplateTypeForm* form) {
  form->index =
      gToken.code == Token::Identifier ? FindParameter(earlier, gToken.name) : kNoParameter;
  // Nothing has been consumed at this point, so ParseFormTemplate can still examine the same token
  // after a failure.
  if (form->index == kNoParameter) return false;
  CPrep_NextToken();
  return true;
}

// C "<" T ">" ["::" name]
bool ParseFormTemplate(const TemplateParameter* earlier, TemplateTypeForm* form) {
  const TemplateInfo* info =
      gToken.code == Token::Identifier ? CTemplate_LookupClassTemplate(gToken.name) : nullptr;
  if (!info || !info->parameters->isType) return false;
  // A form writes only one argument, so a second parameter must have a default. Later ones are
  // checked by AddDefaults when the form is resolved.
  if (info->parameters->next && !info->parameters->next->HasDefault()) return false;
  form->classTemplate = info->patternClass;

  if (CPrep_NextToken() != '<') return false;
  CPrep_NextToken();
  if (!ParseFormParameter(earlier, form) || gToken.code != '>') return false;
  // Without `::` the form is complete, and the token after `>` is already current for the caller
  // to test for `*` or `&`.
  if (CPrep_NextToken() != Token::ColonColon) return true;
  if (CPrep_NextToken() != Token::Identifier) return false;
  form->member = gToken.name;
  CPrep_NextToken();
  return true;
}

// type-form: ["const"] (T | C "<" T ">" ["::" name]) ["*" | "&"]
bool ParseParamTypeForm(const TemplateParameter* earlier, TemplateTypeForm* form) {
  // For `const C<T>::X*` this records isConst, the template C, the index of T, the member X and
  // isPointer. Failure may come after tokens were consumed, so the caller has to rewind.
  form->isConst = gToken.code == Token::Const;
  if (form->isConst) CPrep_NextToken();
  if (!ParseFormParameter(earlier, form) && !ParseFormTemplate(earlier, form)) return false;
  form->isPointer = gToken.code == '*';
  form->isReference = gToken.code == '&';
  if (form->isPointer || form->isReference) CPrep_NextToken();
  // Only one `*` or `&` fits a form. `T**` leaves a `*` here and is refused, which sends the
  // caller to the ordinary type parser.
  return EndsItem(gToken.code);
}

// default-type: type-form | type-id
void ParseDefaultType(const TemplateParameter* earlier, TemplateParameter* parameter) {
  // A default that mentions an earlier parameter has no type until arguments are known, so it is
  // kept as a form and resolved for each argument list. Other defaults are parsed once as plain
  // types.
  const int32_t start = CPrep_GetTokenPosition();
  if (TemplateTypeForm form{}; ParseParamTypeForm(earlier, &form)) {
    parameter->defaultForm = permanentPool.Copy(form);
    return;
  }
  // The failed attempt may have read ahead. For `const int` it consumed `const`, which would be
  // lost from the type without this rewind.
  CPrep_SetTokenPosition(start);
  ParseTypeArgument(&parameter->type, &parameter->qualifiers);
}

// type-parameter: ("class" | "typedef") [name] ["=" default-type]
bool ParseTypeParameter(const TemplateParameter* earlier, TemplateParameter* parameter) {
  parameter->isType = true;
  // The name may be left out only if a default follows: `class = int` passes, while `class`
  // directly before `,` or `>` is an error.
  if (CPrep_NextToken() == Token::Identifier) {
    parameter->name = gToken.name;
    CPrep_NextToken();
  } else if (gToken.code != '=') {
    CError_Error(ErrorCode::IllegalTemplateDeclaration);
    return false;
  }
  if (gToken.code == '=') {
    CPrep_NextToken();
    ParseDefaultType(earlier, parameter);
  }
  return true;
}

// value-parameter: specifiers declarator ["=" expression]
bool ParseValueParameter(TemplateParameter* parameter) {
  DeclInfo decl = CDecl_ParseTypeId();
  CheckSpecifiers(decl);
  // Floating parameters are refused, and so is an item with neither a specifier nor a name, which
  // means that no parameter was written.
  if (IsFloating(decl.type) || (decl.noSpecifiers && !decl.name)) {
    CError_Error(ErrorCode::IllegalTemplateDeclaration);
    return false;
  }
  CFunc_AdjustParameterType(&decl);
  parameter->name = decl.name;
  parameter->type = decl.type;
  parameter->qualifiers = decl.qualifiers & kQualCV;
  if (gToken.code == '=') {
    CPrep_NextToken();
    // The type and qualifiers must be stored before this call, because the default is converted to
    // them.
    parameter->defaultValue = CTemplate_MakeNonTypeArgument(ParseArgumentExpression(), parameter);
  }
  return true;
}

// parameter: type-parameter | value-parameter
bool ParseTemplateParameter(const TemplateParameter* earlier, TemplateParameter* parameter) {
  if (gToken.code == Token::Class || gToken.code == Token::Typedef)
    return ParseTypeParameter(earlier, parameter);
  if (gToken.code != Token::Template) return ParseValueParameter(parameter);
  CError_Error(ErrorCode::UnimplementedFeature);
  return false;
}

// Declared early because the defaults are mutually recursive: AddDefaults resolves a form, a form
// may name another template, and that template's remaining parameters need their own defaults.
bool AddDefaults(TemplateArgument** arguments, const TemplateParameter* parameter);

// The C<T> or C<T>::name of a form.
TemplateArgument ResolveFormTemplate(const TemplateTypeForm& form, TemplateArgument first) {
  // `first` is a copy, so cutting its link leaves the caller's list whole. It becomes the first
  // argument of the named template. With `C<T>`, T = int and a second parameter defaulting to
  // char, the list grows to int, char.
  TemplateInfo* info = form.classTemplate->templateInfo;
  first.next = nullptr;
  TemplateArgument* arguments = permanentPool.Copy(first);
  // After a reported error the plain T stands in for the form, so the caller still has a type to
  // continue with.
  if (!AddDefaults(&arguments, info->parameters->next)) return first;

  TemplateArgument result{};
  ClassType* instance = CTemplate_FindClassInstance(info, arguments);
  result.type = instance;
  if (!form.member) return result;
  // Members can be looked up only once the class body has been parsed. A dependent placeholder
  // merely borrows the members of the template's pattern, so it is not searched and ends in the
  // error below.
  CTemplate_CompleteClassType(instance);
  NameLookupResult found{};
  ObjectList* list = instance->flags & kClassDependent
                         ? nullptr
                         : CScope_LookupQualified(&found, instance->members, form.member);
  if (list && CScope_SetLookupResult(&found, list, form.member) && found.type) {
    result.type = found.type;
    result.qualifiers = found.qualifiers;
  } else {
    // The result keeps the instance itself as its type, so parsing goes on after the error.
    CError_Error(ErrorCode::UndefinedIdentifier, form.member);
  }
  return result;
}

TypeRecord* ResolveParamType(const TemplateArgument* arguments, const TemplateTypeForm& form,
                             Qualifiers* qualifiers) {
  CError_CheckNesting();
  // A form refers only to parameters before its own, so the argument it needs is already in the
  // list.
  TemplateArgument named = *CTemplate_GetArgument(arguments, form.index);
  if (!named.isType) {
    CError_Error(ErrorCode::IllegalTemplateArguments);
    return &TypeInt;
  }
  if (form.classTemplate) named = ResolveFormTemplate(form, named);
  *qualifiers = form.isConst ? kQualConst : 0;
  TypeRecord* type = CTemplate_ApplyTypeArgument(&named, qualifiers);
  // A reference is stripped first, so that no pointer or reference to a reference is built: with T
  // = int&, both `T*` and `T&` start from int.
  if (form.isPointer) return CDecl_NewPointerType(StripReference(type));
  return form.isReference ? CDecl_NewReferenceType(StripReference(type)) : type;
}

// Walks to the end, so a null list works and the order of arguments is kept. The caller must still
// fill in the type or the value.
TemplateArgument* AppendArgument(TemplateArgument** list, bool isType) {
  while (*list) list = &(*list)->next;
  *list = permanentPool.New<TemplateArgument>();
  (*list)->isType = isType;
  (*list)->set = true;
  return *list;
}

// Appends the defaults of the parameters from `parameter` on; false when one has none.
bool AddDefaults(TemplateArgument** arguments, const TemplateParameter* parameter) {
  for (; parameter; parameter = parameter->next) {
    if (!parameter->HasDefault()) {
      CError_Error(ErrorCode::IllegalTemplateArguments);
      return false;
    }
    // The argument is appended before it is filled, and a form can read those in front of it. For
    // `<class T, class U = T*>` given `<int>`, U's form has index 0 and yields int*.
    TemplateArgument* argument = AppendArgument(arguments, parameter->isType);
    if (!parameter->isType) {
      // The node is shared by all lists that use this default, so it must not be modified through
      // an argument.
      argument->value = parameter->defaultValue;
    } else if (parameter->defaultForm) {
      argument->type = ResolveParamType(*arguments, *parameter->defaultForm, &argument->qualifiers);
    } else {
      argument->type = parameter->type;
      argument->qualifiers = parameter->qualifiers;
    }
  }
  return true;
}

// Reads the name of a parameter of the function template being declared, if one is current.
bool ParseDependentValue(TemplateArgument* argument) {
  // Outside a template declaration a name has to be a real value, so it is left to the expression
  // parser.
  if (!gTemplates.context.inTemplateDeclaration || gToken.code != Token::Identifier) return false;
  NameLookupResult found;
  if (!CScope_LookupTypeName(gScope.nameSpace, gToken.name, &found) || !IsTemplateParam(found.type))
    return false;
  // The index is recorded and the value stays null. That null is how IsDependent and the
  // comparison recognise a dependent value.
  argument->dependentIndex = found.type->As<TemplateParamType>()->index;
  CPrep_NextToken();
  return true;
}

bool ParseArgument(const TemplateParameter* parameter, TemplateArgument* argument) {
  // Only a missing type makes this fail. A bad value is reported and replaced by an error node, so
  // the list can still be read to its end.
  if (parameter->isType) return ParseTypeArgument(&argument->type, &argument->qualifiers);
  if (!ParseDependentValue(argument))
    argument->value = CTemplate_MakeNonTypeArgument(ParseArgumentExpression(), parameter);
  return true;
}

// Reads past the `<` of an argument list.
bool OpenArgumentList() {
  // Argument lists nest through their own arguments, as in `A<B<C<int>>>`, so the depth is checked
  // at each opening.
  CError_CheckNesting();
  if (gToken.code != '<') {
    CError_Error(ErrorCode::LessExpected);
    return false;
  }
  CPrep_NextToken();
  return true;
}

// Two names of one object must count as the same argument. Hash and comparison both go through
// here, or equal arguments could hash apart.
const ObjectRecord* SkipAliases(const ObjectRecord* object) {
  while (object->dataKind == DataKind::Alias) object = object->aliased;
  return object;
}

// Folds one more fact into a hash.
size_t Mix(size_t hash, size_t fact) {
  // The multiplication after each xor makes the order count, so `<int, char>` and `<char, int>`
  // normally hash apart. Equal hashes prove nothing, and the arguments themselves must still be
  // compared.
  constexpr size_t kMultiplier = 0x100000001b3;
  return (hash ^ fact) * kMultiplier;
}

// Address-based, so the hashes mean something only while the records stay where they are, and must
// not outlive the run.
size_t Identity(const void* record) { return reinterpret_cast<uintptr_t>(record); }

size_t HashOfType(const TypeRecord* type);

// What CParser_IsSameType compares at the end of the chain. Neither the arguments of a function
// count, since an old-style list matches a promoted one, nor more of a member pointer's target
// than its kind, since the targets only need to be compatible. Every other end is one record.
size_t HashOfLeaf(const TypeRecord* type) {
  // Dependent placeholders are separate records even for the same template, so they hash by the
  // template. An ordinary class or instance is one record and hashes by its address.
  if (const auto* function = type->TryAs<FunctionType>()) {
    return Mix(Mix(HashOfType(function->returnType), function->flags & kFuncConventionMask),
               function->returnQualifiers);
  }
  if (const auto* pointer = type->TryAs<MemberPointerType>())
    return Mix(HashOfType(pointer->cls), static_cast<size_t>(StripArrays(pointer->target)->kind));
  if (const auto* cls = type->TryAs<ClassType>())
    return cls->flags & kClassDependent ? Identity(cls->templateInfo) : Identity(cls);
  return IsTemplateParam(type) ? 0 : Identity(type);
}

// Equal for types that CParser_IsSameType finds the same: the chain of arrays and pointers with
// the qualifiers of each pointer, then its end. An array's bound does not count, since an unknown
// one matches every other.
size_t HashOfType(const TypeRecord* type) {
  size_t hash = 0;
  for (;;) {
    // For an array of `int* const` this mixes the array kind, the pointer kind, the const, the
    // kind of int and lastly the leaf. Whatever is added here must also be compared by
    // CParser_IsSameType, or equal types would hash apart.
    hash = Mix(hash, static_cast<size_t>(type->kind));
    if (const auto* array = type->TryAs<ArrayType>()) {
      type = array->element;
    } else if (const auto* pointer = type->TryAs<PointerType>()) {
      hash = Mix(hash, pointer->qualifiers & (kQualCV | kQualReference));
      type = pointer->target;
    } else {
      return Mix(hash, HashOfLeaf(type));
    }
  }
}

// Equal for arguments that CTemplate_IsSameArgument finds the same.
size_t HashOf(const TemplateArgument* argument) {
  if (argument->isType) return Mix(HashOfType(argument->type), argument->qualifiers);
  const ExprNode* value = argument->value;
  if (!value) return static_cast<size_t>(argument->dependentIndex);
  // Only the low part is taken. Values that differ higher up collide, and the full comparison
  // separates them.
  if (value->kind == EINTCONST) return value->intValue.Low();
  return value->kind == EOBJREF ? Identity(SkipAliases(value->object)) : 0;
}

}  // namespace

// parameter-list: parameter {"," parameter}
TemplateParameter* CTemplate_ParseParameterList() {
  TemplateParameter* list = nullptr;
  for (TemplateParameter** tail = &list;; tail = &(*tail)->next, CPrep_NextToken()) {
    TemplateParameter parameter{};
    // The list holds only the finished parameters, so a default form cannot refer to its own
    // parameter or to a later one.
    if (!ParseTemplateParameter(list, &parameter)) return nullptr;
    // This must run before the parameter is linked in, since it would otherwise find itself.
    // Unnamed parameters are exempt.
    if (parameter.name && FindParameter(list, parameter.name) != kNoParameter) {
      CError_Error(ErrorCode::IdentifierRedeclared, parameter.name);
      return nullptr;
    }
    *tail = permanentPool.Copy(parameter);
    if (gToken.code != ',') break;
  }
  if (gToken.code == '>') return list;
  CError_Error(ErrorCode::GreaterExpected);
  return nullptr;
}

// Compares count, kinds and the types of value parameters. Names and defaults play no part, so
// `<class T>` matches `<class U = int>`.
bool CTemplate_IsSameParamList(const TemplateParameter* a, const TemplateParameter* b) {
  for (; a && b; a = a->next, b = b->next) {
    if (a->isType != b->isType) return false;
    if (!a->isType && (!CParser_IsSameType(a->type, b->type) || a->qualifiers != b->qualifiers))
      return false;
  }
  return !a && !b;
}

// arguments: "<" [(type-id | expression) {"," (type-id | expression)}] ">"
TemplateArgument* CTemplate_ParseTemplateArguments(const TemplateParameter* parameter) {
  // Starts at `<` and ends with `>` current. The parameters steer the parse, deciding whether each
  // item is a type or a value.
  if (!OpenArgumentList()) return nullptr;
  TemplateArgument* arguments = nullptr;
  while (gToken.code != '>') {
    if (!ParseArgument(parameter, AppendArgument(&arguments, parameter->isType))) return nullptr;
    parameter = parameter->next;
    if (gToken.code == '>') break;
    // The second test steps over the comma and refuses a trailing one, so `<int,>` is an error
    // here.
    if (gToken.code != ',' || CPrep_NextToken() == '>') {
      CError_Error(ErrorCode::IllegalTemplateArguments);
      return nullptr;
    }
    // Reached only after a comma, so another argument follows although the parameters are used up.
    if (!parameter) {
      CError_Error(ErrorCode::GreaterExpected);
      return nullptr;
    }
  }
  // Fills in what was not written. For `<>` that is every parameter, and one without a default
  // makes the whole list fail.
  return AddDefaults(&arguments, parameter) ? arguments : nullptr;
}

bool CTemplate_ParseExplicitArguments(TemplateArgument** arguments) {
  if (!OpenArgumentList()) return false;
  while (gToken.code != '>') {
    // No parameters are at hand, so the token itself decides between type and value. Values
    // therefore stay unconverted, and new items go after any already in the list.
    TemplateArgument* argument = AppendArgument(arguments, CParser_IsDeclarationStart());
    if (argument->isType)
      ParseTypeArgument(&argument->type, &argument->qualifiers);
    else
      argument->value = ParseArgumentExpression();
    if (!EndsItem(gToken.code)) {
      CError_Error(ErrorCode::CommaExpected);
      return false;
    }
    if (gToken.code == ',') CPrep_NextToken();
  }
  return true;
}

ExprNode* CTemplate_MakeNonTypeArgument(ExprNode* value, const TemplateParameter* parameter) {
  // Conversion comes first so that equal arguments compare equal: for an int parameter, 'A' and 65
  // both become the same int constant. Pointer conversions are then peeled off to reach the object
  // beneath.
  value = CExpr_AssignmentConversion(value, parameter->type, parameter->qualifiers);
  while (value->kind == ETYPCON && IsPointer(value->type)) value = value->operand;
  // Only integer constants and objects that are not local can identify an instance. A local has no
  // single address that could.
  if (value->kind != EINTCONST &&
      (value->kind != EOBJREF || value->object->dataKind == DataKind::Local)) {
    CError_Error(ErrorCode::IllegalConstantExpression);
    value = CExpr_NewErrorNode();
  }
  // The argument is a value of its own, even when it was read from a const object.
  ExprNode* copy = CExpr_ForgetConstObject(permanentPool.Copy(*value));
  // The peeled conversions took their types with them, so the parameter's type is set again.
  copy->type = parameter->type;
  copy->flags = IsPointer(copy->type) ? parameter->qualifiers : 0;
  return copy;
}

bool CTemplate_IsSameArgument(const TemplateArgument* a, const TemplateArgument* b) {
  if (a->isType != b->isType) return false;
  if (a->isType) return a->qualifiers == b->qualifiers && CParser_IsSameType(a->type, b->type);
  // If either value is absent, both must be, and both must name the same parameter index.
  if (!a->value || !b->value) return a->value == b->value && a->dependentIndex == b->dependentIndex;
  if (a->value->kind != b->value->kind) return false;
  return a->value->kind == EINTCONST
             ? a->value->intValue == b->value->intValue
             : SkipAliases(a->value->object) == SkipAliases(b->value->object);
}

bool CTemplate_IsSameArgumentList(const TemplateArgument* a, const TemplateArgument* b) {
  for (; a && b; a = a->next, b = b->next) {
    if (!CTemplate_IsSameArgument(a, b)) return false;
  }
  return !a && !b;
}

// A null list hashes to 0. Arguments are mixed from first to last, so equal lists give equal
// hashes.
size_t CTemplate_HashArguments(const TemplateArgument* arguments) {
  size_t hash = 0;
  for (; arguments; arguments = arguments->next) hash = Mix(hash, HashOf(arguments));
  return hash;
}

// The nodes are new, but the types and values they point to are shared with the source list.
TemplateArgument* CTemplate_CopyArguments(const TemplateArgument* arguments) {
  if (!arguments) return nullptr;
  TemplateArgument* copy = permanentPool.Copy(*arguments);
  copy->next = CTemplate_CopyArguments(arguments->next);
  return copy;
}

// The index counts from 0 and must lie within the list; running off the end trips the assertion.
const TemplateArgument* CTemplate_GetArgument(const TemplateArgument* arguments, int32_t index) {
  for (; arguments && index > 0; --index) arguments = arguments->next;
  CError_Assert(arguments);
  return arguments;
}

// On entry `qualifiers` holds those written beside the parameter, and on return those that result
// once the argument's type and qualifiers are applied.
TypeRecord* CTemplate_ApplyTypeArgument(const TemplateArgument* argument, Qualifiers* qualifiers) {
  DeclInfo decl{};
  decl.qualifiers = *qualifiers;
  CParser_ApplyTypeName(&decl, argument->type, argument->qualifiers);
  *qualifiers = decl.qualifiers;
  return decl.type;
}
