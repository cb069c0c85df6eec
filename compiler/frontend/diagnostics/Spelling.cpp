// Spells types, scopes, functions and methods. Hidden parameters are left out.
#include "compiler/frontend/diagnostics/Spelling.h"

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/model/ExprNode.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/model/Templates.h"
#include "compiler/frontend/objc/ObjCRecords.h"
#include "compiler/frontend/target/CMangler.h"

namespace {

// Templates can double a type's spelling at each level of nesting.
constexpr size_t kMaxSpellingSize = 1 << 16;

// In the order of IntegralKind.
constexpr const char* kBasicTypeNames[] = {"bool",
                                           "char",
                                           "signed char",
                                           "unsigned char",
                                           "wchar_t",
                                           "short",
                                           "unsigned short",
                                           "int",
                                           "unsigned int",
                                           "long",
                                           "unsigned long",
                                           "long long",
                                           "unsigned long long",
                                           "float",
                                           "short double",
                                           "double",
                                           "long double"};

// Each word carries its own trailing blank, so that a name can follow directly: const and volatile
// together give "const volatile ". A caller that puts nothing after the qualifiers has to take the
// last blank off with TrimBlank.
void AppendQualifiers(std::string& text, Qualifiers qualifiers) {
  if (qualifiers & kQualPascal) text += "pascal ";
  if (qualifiers & kQualConst) text += "const ";
  if (qualifiers & kQualVolatile) text += "volatile ";
  if (qualifiers & kQualExplicit) text += "explicit ";
}

// One blank is all there can be to remove, since AppendQualifiers leaves a single one after its
// last word. An empty text stays empty.
void TrimBlank(std::string& text) {
  if (text.ends_with(' ')) text.pop_back();
}

// A value argument is spelled by what it holds: an integer constant as its signed decimal number,
// an object as its scoped name after an ampersand, such as "&ns::table". An argument without a
// value becomes the same "T" that AppendNamedType writes for a template parameter.
void AppendTemplateArgument(std::string& text, const TemplateArgument* argument) {
  if (argument->isType) return CError_AppendType(text, argument->type, argument->qualifiers);
  const ExprNode* value = argument->value;
  if (!value) {
    text += "T";
  } else if (value->kind == EINTCONST) {
    text += std::to_string(value->intValue.Signed());
  } else {
    // An argument's value has to be an integer constant or a reference to an object; a new kind of
    // value needs a branch of its own before this one.
    CError_Assert(value->kind == EOBJREF);
    CError_AppendObjectName(text += '&', value->object);
  }
}

// The name without template arguments. Constructors and destructors are spelled from it too, so
// the destructor of Stack<int> comes out as "~Stack".
std::string_view PlainClassName(const ClassType* cls) {
  if (cls->templateInfo) return cls->templateInfo->name->Text();
  return cls->name ? cls->name->Text() : "<unnamed-class>";
}

void AppendClassName(std::string& text, const ClassType* cls) {
  text += PlainClassName(cls);
  // An instance lists its arguments in its instance record, other classes in the class itself.
  // With no arguments in either place, neither angle bracket is written.
  const TemplateArgument* first =
      cls->templateInstance ? cls->templateInstance->arguments : cls->templateArguments;
  for (const TemplateArgument* argument = first; argument; argument = argument->next) {
    AppendTemplateArgument(text += argument == first ? "<" : ", ", argument);
  }
  if (first) text += '>';
}

// The recursion writes the enclosing scopes first, so the outermost name comes out leftmost.
// Unnamed scopes are skipped at each level: B in an unnamed scope in a gives "a::B::". The global
// end of the chain gives nothing.
void AppendScopePrefix(std::string& text, const NameSpace* scope) {
  while (scope && (!scope->name || scope->isUnnamed)) scope = scope->enclosing;
  if (!scope) return;
  AppendScopePrefix(text, scope->enclosing);
  if (scope->owner) {
    AppendClassName(text, scope->owner);
  } else {
    text += scope->name->Text();
  }
  text += "::";
}

// A class that is only a template's pattern has no member scope of its own.
const NameSpace* ScopeOf(const ClassType* cls) {
  // Where the member scope belongs to the class itself, the prefix has to start one scope further
  // out. AppendClassName adds the class name afterwards, and it would otherwise appear twice, as
  // in "A::A".
  return cls->members && cls->members->owner == cls ? cls->members->enclosing : cls->members;
}

// What is left of an argument list once the hidden arguments are off. The qualifiers are those of
// the hidden object argument, which C++ notation shows after the closing parenthesis.
struct VisibleParameters {
  const FunctionArgument* first;
  Qualifiers objectQualifiers = 0;
};

// Hidden arguments stand at the front of the list, in a fixed order, and are stepped over one by
// one. The target of a member pointer has one more of them, ahead of the object argument; a
// function without an object argument has none, and its list is returned whole.
VisibleParameters VisibleParametersOf(const FunctionType* type) {
  const FunctionArgument* first = type->args;
  if (type->flags & kFuncMemberPointerTarget && first) {
    first = first->next;
  } else if (!type->HasThis()) {
    return {first};
  }
  // Without a declared argument here there is no object argument to take qualifiers from, so the
  // rest of the list is returned as it stands.
  if (!IsDeclaredArgument(first)) return {first};
  // Whatever follows the object argument of a destructor is hidden as well, and its qualifiers are
  // dropped, so a destructor is always shown with "()".
  if (type->flags & kFuncDestructor) return {nullptr};
  VisibleParameters visible = {first->next, first->qualifiers & kQualCV};
  // The flag comes right after the object argument: for a list of object, flag and int, the first
  // visible parameter is the int. The test for null covers a list that ends at the object
  // argument.
  if (CError_TakesVirtualBaseFlag(type) && visible.first) visible.first = visible.first->next;
  return visible;
}

void AppendParameterList(std::string& text, const FunctionType* type) {
  const auto [first, objectQualifiers] = VisibleParametersOf(type);
  text += '(';
  for (const FunctionArgument* parameter = first; parameter; parameter = parameter->next) {
    if (parameter != first) text += ", ";
    if (parameter == &EllipsisArgument) text += "...";
    // This test has to come before the type is read: the ellipsis is a marker that ends the list.
    // An int followed by the marker gives "(int, ...)".
    if (!IsDeclaredArgument(parameter)) break;
    CError_AppendType(text, parameter->type, parameter->qualifiers);
  }
  // The blank separates the parenthesis from the qualifiers, as in "(int) const"; without
  // qualifiers it is left over, and the trim removes it.
  AppendQualifiers(text += ") ", objectQualifiers);
  TrimBlank(text);
}

// Walks from the outermost dimension inwards and divides each size by that of its element. For
// int[3][4] with 4-byte ints that is 48 / 16 = 3, then 16 / 4 = 4. A size of zero on either side
// gives "[]", which also keeps the division from having a zero divisor.
void AppendBounds(std::string& text, const TypeRecord* type) {
  for (; IsArray(type); type = type->As<ArrayType>()->element) {
    const int32_t elementSize = type->As<ArrayType>()->element->size;
    text += '[' + (type->size && elementSize ? std::to_string(type->size / elementSize) : "") + ']';
  }
}

// The pascal convention is a flag of the function, but it is written before the result type, so it
// is turned into a qualifier here.
void AppendResultType(std::string& text, const FunctionType* function, Qualifiers qualifiers) {
  if (function->flags & kFuncPascal) qualifiers |= kQualPascal;
  CError_AppendType(text, function->returnType, qualifiers | function->returnQualifiers);
}

// Writes the stars of a chain of pointers, innermost first; returns what the chain leads to.
const TypeRecord* AppendPointerDeclarator(std::string& text, const TypeRecord* type) {
  CError_CheckNesting();
  if (const auto* pointer = type->TryAs<PointerType>()) {
    // The target is written before this pointer's own star, since a declarator reads from the
    // inside out: a pointer to a const pointer to int gives "*const *".
    type = AppendPointerDeclarator(text, pointer->target);
    AppendQualifiers(text += pointer->IsReference() ? '&' : '*', pointer->qualifiers & kQualCV);
  } else if (const auto* memberPointer = type->TryAs<MemberPointerType>()) {
    type = AppendPointerDeclarator(text, memberPointer->target);
    CError_AppendType(text, memberPointer->cls, 0);
    AppendQualifiers(text += "::*", memberPointer->qualifiers & kQualCV);
  }
  return type;
}

// The declarator is built apart, because what the chain leads to decides how it is placed.
// Functions and arrays need it in parentheses, as in "int (*)(char)" and "int (*)[3]"; anything
// else takes it after a blank, as in "int *". The qualifiers passed in go to the final target;
// each pointer in the chain writes its own.
void AppendPointerType(std::string& text, const TypeRecord* type, Qualifiers qualifiers) {
  std::string declarator;
  const TypeRecord* target = AppendPointerDeclarator(declarator, type);
  TrimBlank(declarator);
  if (const auto* function = target->TryAs<FunctionType>()) {
    AppendResultType(text, function, qualifiers);
    AppendParameterList(text += " (" + declarator + ')', function);
  } else if (IsArray(target)) {
    CError_AppendType(text, StripArrays(target), qualifiers);
    AppendBounds(text += " (" + declarator + ')', target);
  } else {
    CError_AppendType(text, target, qualifiers);
    text += ' ' + declarator;
  }
}

// A type that no declarator derives from another.
void AppendNamedType(std::string& text, const TypeRecord* type) {
  if (const auto* basic = type->TryAs<BasicType>()) {
    // The kind is used as an index without a check, so a new IntegralKind needs its entry at the
    // same place in the table.
    text += kBasicTypeNames[size_t(basic->integralKind)];
  } else if (const auto* enumeration = type->TryAs<EnumType>()) {
    AppendScopePrefix(text, enumeration->nameSpace);
    text += enumeration->name ? enumeration->name->Text() : "<unnamed-enum>";
  } else if (const auto* structure = type->TryAs<StructType>()) {
    text += structure->isUnion ? "union " : "struct ";
    if (structure->name) text += structure->name->Text();
  } else if (const auto* cls = type->TryAs<ClassType>()) {
    AppendScopePrefix(text, ScopeOf(cls));
    AppendClassName(text, cls);
  } else if (const auto* bitfield = type->TryAs<BitfieldType>()) {
    text += "bitfield:" + std::to_string(bitfield->bitWidth);
  } else {
    CError_Assert(IsVoid(type) || IsTemplateParam(type));
    text += IsVoid(type) ? "void" : "T";
  }
}

// A null type means that the parameters are not known, and "()" stands in for them.
void AppendFunctionName(std::string& text, const NameSpace* scope, const NameEntry* name,
                        const FunctionType* type) {
  AppendScopePrefix(text, scope);
  CError_AppendUnqualifiedName(text, scope, name, type);
  if (type) {
    AppendParameterList(text, type);
  } else {
    text += "()";
  }
}

// Builds the spelling in a string that grows as needed, then hands out a copy from functionPool.
// The pointer is good only as long as that pool keeps its contents; nobody frees it singly.
template <class Append>
const char* InFunctionPool(Append append) {
  std::string text;
  append(text);
  return functionPool.CopyText(text);
}

}  // namespace

// The constructor flag is tested first, so the class is looked at only for constructors.
// VisibleParametersOf relies on the answer to skip exactly one argument.
bool CError_TakesVirtualBaseFlag(const FunctionType* type) {
  return type->flags & kFuncConstructor && type->cls->flags & kClassHasVirtualBases &&
         !type->cls->som;
}

void CError_AppendType(std::string& text, const TypeRecord* type, Qualifiers qualifiers) {
  CError_CheckNesting();
  // The size is checked only on entry, so a text can end somewhat above 65,536 characters: the
  // call in progress still adds its brackets and bounds, while further types add nothing.
  if (text.size() > kMaxSpellingSize) return;
  if (IsPointer(type) || IsMemberPointer(type)) {
    AppendPointerType(text, type, qualifiers);
  } else if (const auto* function = type->TryAs<FunctionType>()) {
    AppendResultType(text, function, qualifiers);
    AppendParameterList(text += ' ', function);
  } else {
    // StripArrays gives back the type itself when it is no array. For an array the element is
    // spelled first and the bounds follow, with the qualifiers on the element: "const int[3][4]".
    const TypeRecord* element = StripArrays(type);
    if (element != type) {
      CError_AppendType(text, element, qualifiers);
      return AppendBounds(text, type);
    }
    AppendQualifiers(text, qualifiers);
    AppendNamedType(text, type);
  }
}

void CError_AppendUnqualifiedName(std::string& text, const NameSpace* scope, const NameEntry* name,
                                  const FunctionType* type) {
  if (!name) return;
  const bool isDestructor = name == gSpecialNames.destructor;
  // The special names stand for a constructor or destructor only in the scope of a class, whose
  // name is then used. Elsewhere they fall through to the later cases.
  if ((isDestructor || name == gSpecialNames.constructor) && scope && scope->owner) {
    text.append(isDestructor ? "~" : "").append(PlainClassName(scope->owner));
  } else if (const char* operatorText = CMangler_GetOperatorText(name)) {
    text += operatorText;
  } else if (type && type->flags & kFuncConversion) {
    // A conversion function is named by the type it returns, not by the text of its entry, for
    // example "operator int".
    CError_AppendType(text += "operator ", type->returnType, type->returnQualifiers);
  } else {
    text += name->Text();
  }
}

// A function is spelled with its parameters, to tell overloads apart; an object without a name
// leaves just its scope prefix.
void CError_AppendObjectName(std::string& text, const ObjectRecord* object) {
  if (const auto* function = object->type->TryAs<FunctionType>()) {
    return AppendFunctionName(text, object->nameSpace, object->name, function);
  }
  AppendScopePrefix(text, object->nameSpace);
  if (object->name) text += object->name->Text();
}

// Each keyword adds its name and, if it takes a parameter, the type in parentheses:
// "-(void)at:(int)put:(char)". A keyword without a name gives just ":(int)", and one without a
// parameter just its name, as in "+(int)count".
void CError_AppendMethodName(std::string& text, const ObjCMethod* method) {
  CError_AppendType(text += method->isClassMethod ? "+(" : "-(", method->returnType,
                    method->returnQualifiers);
  text += ')';
  for (const ObjCKeyword* keyword = method->keywords; keyword; keyword = keyword->next) {
    if (keyword->name) text += keyword->name->Text();
    if (!keyword->parameterType) continue;
    CError_AppendType(text += ":(", keyword->parameterType, keyword->parameterQualifiers);
    text += ')';
  }
  if (method->variadic) text += ",...";
}

const char* CError_GetTypeName(const TypeRecord* type, Qualifiers qualifiers) {
  return InFunctionPool([&](std::string& text) { CError_AppendType(text, type, qualifiers); });
}

// The name must not be null here, unlike in CError_GetFunctionName, which accepts an entity
// without one.
const char* CError_GetQualifiedName(const NameSpace* scope, const NameEntry* name) {
  return InFunctionPool([&](std::string& text) {
    AppendScopePrefix(text, scope);
    text += name->Text();
  });
}

const char* CError_GetFunctionName(const NameSpace* scope, const NameEntry* name,
                                   const FunctionType* type) {
  return InFunctionPool([&](std::string& text) { AppendFunctionName(text, scope, name, type); });
}

const char* CError_GetObjectName(const ObjectRecord* object) {
  return InFunctionPool([&](std::string& text) { CError_AppendObjectName(text, object); });
}
