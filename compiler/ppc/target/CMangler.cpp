// PowerPC linkage names. A C++ name is followed by "__", its scope and its signature, as in
// ".g__Q21A1BFd" for A::B::g(double). The name of a function's code begins with a point; its
// transition vector has the same name without it.
#include "compiler/frontend/target/CMangler.h"

#include <string>

#include "common/support/NameTable.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/model/ExprNode.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/model/Templates.h"
#include "compiler/frontend/target/OperatorNames.h"

namespace {

// Operators of one character are keyed by the character itself, the others by their token. The
// table is handed out as kOperatorNames.
constexpr OperatorName kOperators[] = {
    {Token::New, "__nw"},
    {Token::Delete, "__dl"},
    {'=', "__as"},
    {'+', "__pl"},
    {'-', "__mi"},
    {'*', "__ml"},
    {'/', "__dv"},
    {'%', "__md"},
    {'^', "__er"},
    {'&', "__ad"},
    {'|', "__or"},
    {'~', "__co"},
    {'!', "__nt"},
    {'<', "__lt"},
    {'>', "__gt"},
    {Token::AddAssign, "__apl"},
    {Token::SubAssign, "__ami"},
    {Token::MulAssign, "__amu"},
    {Token::DivAssign, "__adv"},
    {Token::ModAssign, "__amd"},
    {Token::XorAssign, "__aer"},
    {Token::AndAssign, "__aad"},
    {Token::OrAssign, "__aor"},
    {Token::ShiftLeft, "__ls"},
    {Token::ShiftRight, "__rs"},
    {Token::ShiftLeftAssign, "__als"},
    {Token::ShiftRightAssign, "__ars"},
    {Token::Equal, "__eq"},
    {Token::NotEqual, "__ne"},
    {Token::LessEqual, "__le"},
    {Token::GreaterEqual, "__ge"},
    {Token::LogicalAnd, "__aa"},
    {Token::LogicalOr, "__oo"},
    {Token::Increment, "__pp"},
    {Token::Decrement, "__mm"},
    {',', "__cm"},
    {Token::ArrowStar, "__rm"},
    {Token::Arrow, "__rf"},
    {'(', "__cl"},
    {'[', "__vc"},
};

// By IntegralKind.
constexpr std::string_view kBasicTypeCodes[] = {"b", "c",  "Sc", "Uc", "w", "s", "Us", "i", "Ui",
                                                "l", "Ul", "x",  "Ux", "f", "D", "d",  "r"};

// A qualified name counts its components in one digit.
constexpr int kMaxEnclosingScopes = 8;

// Skips unnamed scopes on the way out, so their members are named as if they stood in the next
// named scope. Null means global.
const NameSpace* NamedScope(const NameSpace* scope) {
  while (scope && !scope->name) scope = scope->enclosing;
  return scope;
}

// Builds one name by appending to a text. The adding methods return the object so that calls can
// be chained; Intern or Take ends the chain.
class Mangler {
 public:
  explicit Mangler(std::string_view prefix = "") : text_(prefix) {}

  NameEntry* Intern() const { return NameTable_Intern(text_); }
  // Moves the text out, so the object should not be used for a name afterwards.
  std::string Take() { return std::move(text_); }

  Mangler& Add(std::string_view text) {
    text_ += text;
    return *this;
  }
  Mangler& Number(int64_t value) { return Add(std::to_string(value)); }

  // The scope must be non-null and named, which NamedScope ensures for callers that start from an
  // arbitrary scope.
  Mangler& Scope(const NameSpace* scope) {
    return QualifiedName(scope->enclosing, scope->name->Text());
  }

  Mangler& Class(const ClassType* cls) {
    // The member scope of an instance has the template arguments in its name.
    const NameSpace* members = cls->members;
    if (members->owner == cls && members->name) return Scope(members);
    // Here the members' scope serves as the enclosing one; QualifiedName skips it if it has no
    // name.
    return QualifiedName(members, cls->name ? cls->name->Text() : "class");
  }

  // The qualifiers are those of the innermost type, so pointers and arrays pass them down, while a
  // pointer's own come from its type and are written before its P. A const pointer to volatile int
  // gives "CPVi".
  Mangler& Type(const TypeRecord* type, Qualifiers qualifiers) {
    CError_CheckNesting();
    switch (type->kind) {
      case TypeKind::Void: return Cv(qualifiers).Add("v");
      case TypeKind::Integral:
      case TypeKind::Floating:
        // The table is indexed by the enumerator, so its order must follow IntegralKind.
        return Cv(qualifiers).Add(kBasicTypeCodes[size_t(type->As<BasicType>()->integralKind)]);
      case TypeKind::Enum: {
        const auto* enumeration = type->As<EnumType>();
        return Cv(qualifiers)
            .QualifiedName(enumeration->nameSpace,
                           enumeration->name ? enumeration->name->Text() : "enum");
      }
      case TypeKind::Struct: return Cv(qualifiers).Struct(type->As<StructType>());
      case TypeKind::Class: return Cv(qualifiers).Class(type->As<ClassType>());
      case TypeKind::Function: {
        // The arguments come before the return type, with "_" between them: a function from double
        // to int is "Fd_i".
        const auto* function = type->As<FunctionType>();
        Cv(qualifiers).Add("F").Arguments(function->args).Add("_");
        return Type(function->returnType, function->returnQualifiers);
      }
      case TypeKind::TemplateParam: return *this;
      case TypeKind::MemberPointer: {
        // The class comes first and then the member's type, which takes the passed qualifiers: a
        // pointer to an int member of A is "M1Ai".
        const auto* pointer = type->As<MemberPointerType>();
        return Cv(pointer->qualifiers)
            .Add("M")
            .Type(pointer->cls, 0)
            .Type(pointer->target, qualifiers);
      }
      case TypeKind::Pointer: {
        const auto* pointer = type->As<PointerType>();
        return Cv(pointer->qualifiers).Pointer(pointer, qualifiers);
      }
      case TypeKind::Array: {
        const TypeRecord* element = type->As<ArrayType>()->element;
        // The element count is the quotient of the sizes, so int[3] gives "A3_i". An element of
        // size 0 counts as 0, which avoids dividing by zero.
        Add("A").Number(element->size == 0 ? 0 : type->size / element->size).Add("_");
        return Type(element, qualifiers);
      }
      default: CError_InternalError();
    }
  }

  // What follows the name of a C++ function.
  Mangler& Signature(const ObjectRecord* function) {
    Add("__");
    if (const NameSpace* scope = NamedScope(function->nameSpace)) Scope(scope);
    const FunctionType* type = function->Function();
    const FunctionArgument* arguments = type->args;
    // The first argument is then the object pointer. It is not written as an argument; only its
    // qualifiers count, so a const member f() of A ends in "__1ACFv".
    if (type->HasThis() && IsDeclaredArgument(arguments)) {
      // Returning here keeps a destructor's hidden flag argument out of its name.
      if (function->name == gSpecialNames.destructor) return Add("Fv");
      bool isConstructor = function->name == gSpecialNames.constructor;
      if (!isConstructor) Cv(arguments->qualifiers);
      arguments = arguments->next;
      // Such a constructor has a hidden argument after the object pointer. It is skipped too, so
      // that the name shows the declared arguments alone.
      if (isConstructor && (type->cls->flags & kClassHasVirtualBases) && !type->cls->som &&
          arguments) {
        arguments = arguments->next;
      }
    }
    return Add("F").Arguments(arguments);
  }

 private:
  // Const always precedes volatile, so one set of qualifiers has one spelling.
  Mangler& Cv(Qualifiers qualifiers) {
    if (qualifiers & kQualConst) Add("C");
    if (qualifiers & kQualVolatile) Add("V");
    return *this;
  }

  Mangler& Name(std::string_view name) { return Number(name.size()).Add(name); }

  Mangler& QualifiedName(const NameSpace* scope, std::string_view name) {
    const NameSpace* scopes[kMaxEnclosingScopes];
    int count = 0;
    // Collects scopes from the innermost outwards and stops at eight, so with deeper nesting the
    // outermost ones are left out.
    for (; count < kMaxEnclosingScopes && (scope = NamedScope(scope)); scope = scope->enclosing) {
      scopes[count++] = scope;
    }
    // The count includes the name itself and is at most 9. B within A gives "Q21A1B"; a name
    // without scopes has no Q and is just "1A".
    if (count != 0) Add("Q").Number(count + 1);
    while (count > 0) Name(scopes[--count]->name->Text());
    return Name(name);
  }

  Mangler& Struct(const StructType* type) {
    // A missing name or one that begins with '@' is replaced by a fixed word, written without a
    // length.
    if (type->name && !type->name->Text().starts_with('@')) return Name(type->name->Text());
    return Add(type->isUnion ? "union" : "struct");
  }

  // Leaves out the pointer's own qualifiers. Type writes them before calling this, and Arguments
  // drops them.
  Mangler& Pointer(const PointerType* pointer, Qualifiers qualifiers) {
    return Add(pointer->IsReference() ? "R" : "P").Type(pointer->target, qualifiers);
  }

  // An argument's own const and volatile are no part of the signature.
  Mangler& Arguments(const FunctionArgument* argument) {
    // An empty list is "v". If the loop stops at an entry that is not a declared argument, "e"
    // marks the open end: (const char*, ...) gives "PCce".
    if (!argument) return Add("v");
    for (; IsDeclaredArgument(argument); argument = argument->next) {
      if (const auto* pointer = argument->type->TryAs<PointerType>()) {
        Pointer(pointer, argument->qualifiers);
      } else {
        Type(argument->type, 0);
      }
    }
    return argument ? Add("e") : *this;
  }

  std::string text_;
};

// Functions without C++ linkage get the point and their name only. So do main and pascal
// functions, but just at global scope; inside a named scope they are mangled like others.
NameEntry* CMangler_FunctionLinkName(const ObjectRecord* function) {
  Mangler mangler(".");
  mangler.Add(function->name->Text());
  bool isGlobal = !NamedScope(function->nameSpace);
  bool isPlain =
      isGlobal && (CParser_IsPascalFunction(function) || function->name->Text() == "main");
  if ((function->qualifiers & kQualCppLinkage) && !isPlain) mangler.Signature(function);
  return mangler.Intern();
}

// Data has no point and no type in its name: a member x of A is "x__1A". Global data keeps its own
// name entry.
NameEntry* CMangler_DataLinkName(const ObjectRecord* object) {
  const NameSpace* scope = NamedScope(object->nameSpace);
  if (!scope || !(object->qualifiers & kQualCppLinkage)) return object->name;
  return Mangler(object->name->Text()).Add("__").Scope(scope).Intern();
}

}  // namespace

const std::span<const OperatorName> kOperatorNames = kOperators;

// Signature recognises constructors and destructors by comparing name entries with these, so this
// has to run before any function is mangled. The last text must stay equal to the one for '=' in
// kOperators.
void CMangler_Init() {
  gSpecialNames = {NameTable_Intern("__ct"), NameTable_Intern("__dt"), NameTable_Intern("__as")};
}

NameEntry* CMangler_ConversionOperatorName(const TypeRecord* type, Qualifiers qualifiers) {
  return Mangler("__op").Type(type, qualifiers).Intern();
}

// The view refers to one static string that the next call overwrites, so a caller that needs the
// text for longer must copy it.
std::string_view CMangler_MangleType(const TypeRecord* type, Qualifiers qualifiers) {
  static std::string encoding;
  return encoding = Mangler().Type(type, qualifiers).Take();
}

NameEntry* CMangler_VTableName(const ClassType* cls) {
  return Mangler("__vt__").Class(cls).Intern();
}

NameEntry* CMangler_RTTIName(const TypeRecord* type, Qualifiers qualifiers) {
  return Mangler("__RTTI__").Type(type, qualifiers).Intern();
}

NameEntry* CMangler_ThunkName(ObjectRecord* target, int32_t delta, int32_t adjustment,
                              int32_t displacement) {
  // With a delta of -8, a displacement of -1 and no adjustment, a thunk to A::f() is
  // ".@8@f__1AFv". Widening before the negation keeps INT32_MIN from overflowing.
  Mangler mangler(".@");
  mangler.Number(-int64_t{delta}).Add("@");
  // An adjustment forces the displacement out as well, even a negative one, so that a second
  // number is always the displacement and a third the adjustment.
  if (displacement >= 0 || adjustment != 0) mangler.Number(displacement).Add("@");
  if (adjustment != 0) mangler.Number(adjustment).Add("@");
  // The target must be a function, because the first character of its link name, the point, is cut
  // off.
  return mangler.Add(CMangler_GetLinkName(target)->Text().substr(1)).Intern();
}

// Types are mangled, integers are written in decimal, and objects appear as "&" with their link
// name. A template Stack with int and 16 gives "Stack<i,16>".
NameEntry* CMangler_TemplateInstanceName(const NameEntry* name, const TemplateArgument* arguments) {
  Mangler mangler(name->Text());
  mangler.Add("<");
  for (const TemplateArgument* argument = arguments; argument; argument = argument->next) {
    if (argument != arguments) mangler.Add(",");
    const ExprNode* value = argument->value;
    if (argument->isType) {
      mangler.Type(argument->type, argument->qualifiers);
    } else if (value && value->kind == ExprKind::EINTCONST) {
      mangler.Number(value->intValue.Signed());
    } else {
      CError_Assert(value && value->kind == ExprKind::EOBJREF);
      mangler.Add("&").Add(CMangler_GetLinkName(value->object)->Text());
    }
  }
  return mangler.Add(">").Intern();
}

// A name is worked out at the first request and then kept in the object. Scope, type and
// qualifiers must be final by then, since later changes to them would not reach the name.
NameEntry* CMangler_GetLinkName(ObjectRecord* object) {
  switch (object->dataKind) {
    case DataKind::Data:
    case DataKind::TocData:
    case DataKind::TocEntry:
      return object->linkName ? object->linkName : object->linkName = CMangler_DataLinkName(object);
    case DataKind::Function:
    case DataKind::VirtualFunction:
      return object->linkName ? object->linkName
                              : object->linkName = CMangler_FunctionLinkName(object);
    case DataKind::Local:
    case DataKind::Absolute:
    case DataKind::HeldData: return object->name;
    case DataKind::Alias: return CMangler_GetLinkName(object->aliased);
    // This name is not derived here; it must have been set before.
    case DataKind::TransitionVector: CError_Assert(object->linkName); return object->linkName;
    default: CError_InternalError();
  }
}
