// x86 linkage names. A C++ name begins with '?' and ends its parts with '@', as in "?g@A@@QAEXXZ"
// for A::g(). Repeated names and argument types shrink to one digit. Libraries are linked against
// these names, so every oddity of the scheme stays.
#include "compiler/frontend/target/CMangler.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/support/ByteOrder.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/model/ExprNode.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/model/Templates.h"
#include "compiler/frontend/target/OperatorNames.h"
#include "compiler/x86/target/DestructorNames.h"

namespace {

// Each code starts with '?', by which Mangler::Name knows to write it without a closing '@' and
// not to remember it.
constexpr OperatorName kOperators[] = {
    {Token::New, "?2"},
    {Token::Delete, "?3"},
    {'=', "?4"},
    {Token::ShiftRight, "?5"},
    {Token::ShiftLeft, "?6"},
    {'!', "?7"},
    {Token::Equal, "?8"},
    {Token::NotEqual, "?9"},
    {'[', "?A"},
    {Token::Arrow, "?C"},
    {'*', "?D"},
    {Token::Increment, "?E"},
    {Token::Decrement, "?F"},
    {'-', "?G"},
    {'+', "?H"},
    {'&', "?I"},
    {Token::ArrowStar, "?J"},
    {'/', "?K"},
    {'%', "?L"},
    {'<', "?M"},
    {Token::LessEqual, "?N"},
    {'>', "?O"},
    {Token::GreaterEqual, "?P"},
    {',', "?Q"},
    {'(', "?R"},
    {'~', "?S"},
    {'^', "?T"},
    {'|', "?U"},
    {Token::LogicalAnd, "?V"},
    {Token::LogicalOr, "?W"},
    {Token::MulAssign, "?X"},
    {Token::AddAssign, "?Y"},
    {Token::SubAssign, "?Z"},
    {Token::DivAssign, "?_0"},
    {Token::ModAssign, "?_1"},
    {Token::ShiftRightAssign, "?_2"},
    {Token::ShiftLeftAssign, "?_3"},
    {Token::AndAssign, "?_4"},
    {Token::OrAssign, "?_5"},
    {Token::XorAssign, "?_6"},
};

constexpr std::string_view kConstructor = "?0";
constexpr std::string_view kConversionPrefix = "?B";
constexpr std::string_view kInstancePrefix = "?$";
// By DestructorVariant.
constexpr std::string_view kDestructors[] = {"?1", "?_D", "?_E", "?_G"};
// A function with one of these names gets '@' where its result type would stand. "?_G" is not
// among them, so its result is encoded.
constexpr std::string_view kNamesWithoutResult[] = {kConstructor, "?1", "?_D", "?_E"};

// By IntegralKind.
constexpr std::string_view kBasicTypeCodes[] = {"_N", "D", "C",  "E",  "G", "F", "G", "H", "I",
                                                "J",  "K", "_J", "_K", "M", "N", "N", "O"};
// By ClassKey.
constexpr char kClassLetters[] = {'U', 'T', 'V'};

struct AccessLetters {
  char virtualFunction, staticFunction, function, data;
};
// By Access.
constexpr AccessLetters kAccessLetters[] = {
    {'U', 'S', 'Q', '2'}, {'E', 'C', 'A', '0'}, {'M', 'K', 'I', '1'}, {'U', 'S', 'Q', '2'}};

// A back reference is a single digit, '0' to '9'.
constexpr size_t kMaxBackReferences = 10;

// The digit tells size and signedness: 0 and 1 for one byte, 2 and 3 for two, 4 and 5 for int, 6
// and 7 for long, 8 and 9 for eight bytes, the odd one being unsigned. Without an underlying type
// the enumeration counts as int.
char EnumDigit(const EnumType* type) {
  const BasicType* underlying = type->underlying ? type->underlying : &TypeInt;
  int digit = CParser_IsUnsignedType(underlying) ? '1' : '0';
  if (underlying->size == 1) return digit;
  if (underlying->size == 2) return digit + 2;
  if (underlying->size == 8) return digit + 8;
  return digit + (underlying->integralKind < IntegralKind::Long ? 4 : 6);
}

// Builds one encoded name from left to right. Back references count from the start of that name,
// so each name needs a Mangler of its own; text that goes through Add alone is not remembered.
class Mangler {
 public:
  explicit Mangler(std::string_view prefix = "") : text_(prefix) {}

  NameEntry* Intern() const { return NameTable_Intern(text_); }
  std::string Take() { return std::move(text_); }

  Mangler& Add(std::string_view text) {
    text_ += text;
    return *this;
  }
  Mangler& Add(char letter) { return Add({&letter, 1}); }
  Mangler& Decimal(int64_t value) { return Add(std::to_string(value)); }

  Mangler& Name(std::string_view name) {
    // The name of a conversion operator has its target type appended, as
    // CMangler_ConversionOperatorName makes it. Here the type is dropped, since the signature
    // gives it as the result.
    if (name.starts_with(kConversionPrefix)) return Add(kConversionPrefix);
    // Operator codes go in as they are. A template instance, "?$...", is treated like an ordinary
    // name, with '@' and a back reference.
    if (name.starts_with('?') && !name.starts_with(kInstancePrefix)) return Add(name);
    for (size_t i = 0; i < names_.size(); ++i) {
      if (Text(names_[i]) == name) return Add(static_cast<char>('0' + i));
    }
    // Once ten names are remembered, a further new name is spelled out each time it occurs. The
    // length leaves out the '@', which Compare has to add again.
    if (names_.size() < kMaxBackReferences) names_.push_back({text_.size(), name.size()});
    return Add(name).Add('@');
  }

  // The named scopes, innermost first, and the closing '@'.
  Mangler& Scopes(const NameSpace* scope) {
    for (; scope; scope = scope->enclosing) {
      if (scope->name) Name(scope->name->Text());
    }
    return Add('@');
  }

  Mangler& ClassName(const TypeRecord* type) {
    const auto* cls = type->TryAs<ClassType>();
    if (!cls) return Add('@');  // a template parameter
    if (!cls->name) return Name("__unnamed").Add('@');
    if (cls->members->owner != cls) Name(cls->name->Text());  // a pattern has no scope of its own
    // The walk starts at the class's own scope and so writes the class name first: "A@N@@" for
    // N::A.
    return Scopes(cls->members);
  }

  // The qualifiers belong to what a pointer finally points at and are handed down to it, while a
  // pointer's own are in its type. So const char* becomes "PBD": a plain pointer, a const target,
  // char.
  Mangler& Type(const TypeRecord* type, Qualifiers qualifiers) {
    CError_CheckNesting();
    switch (type->kind) {
      case TypeKind::Void: return Add('X');
      case TypeKind::Integral:
      case TypeKind::Floating:
        return Add(kBasicTypeCodes[size_t(type->As<BasicType>()->integralKind)]);
      case TypeKind::Enum: {
        const auto* enumeration = type->As<EnumType>();
        return Add('W')
            .Add(EnumDigit(enumeration))
            .Tag(enumeration->name)
            .Scopes(enumeration->nameSpace);
      }
      case TypeKind::Struct: {
        const auto* record = type->As<StructType>();
        return Add(kClassLetters[record->isUnion]).Tag(record->name).Add('@');
      }
      case TypeKind::Class:
        return Add(kClassLetters[size_t(type->As<ClassType>()->classKey)]).ClassName(type);
      // Adds nothing, so a type that depends on a template parameter still gets an encoding.
      case TypeKind::TemplateParam: return *this;
      case TypeKind::Pointer: return Pointer(type->As<PointerType>(), qualifiers);
      case TypeKind::MemberPointer: return MemberPointer(type->As<MemberPointerType>(), qualifiers);
      // An array here is encoded as a pointer to its element: int[3] gives "PAH". Where the
      // dimensions count, Dimensions writes them.
      case TypeKind::Array: return Add('P').Pointee(type->As<ArrayType>()->element, qualifiers);
      case TypeKind::Function: return Add("$$A").Pointee(type, qualifiers);
      default: CError_InternalError();
    }
  }

  // Instances that differ in an argument's const or volatile are different classes.
  Mangler& TemplateTypeArgument(const TypeRecord* type, Qualifiers qualifiers) {
    if (IsArray(type)) return Add("$$BY").Dimensions(type, qualifiers);
    // Pointers show const and volatile in their own letters, so the mark would be redundant for
    // them.
    if (!IsPointer(type) && !IsMemberPointer(type)) QualifiedMark(type, qualifiers);
    return Type(type, qualifiers);
  }

  Mangler& Function(const ObjectRecord* function) {
    const FunctionType* type = function->Function();
    std::string_view name = function->name->Text();
    if (!type->IsMember()) {
      if (name.starts_with(kInstancePrefix)) {
        // An instance's name holds its arguments too: "?$f@H" for f<int>. What remains for a
        // function outside a class is the plain "f".
        name.remove_prefix(kInstancePrefix.size());
        name = name.substr(0, name.find('@'));
      }
      return Add('?').Name(name).Scopes(function->nameSpace).Add('Y').Signature(type, true);
    }
    Add('?').Name(name).Scopes(function->nameSpace);
    const AccessLetters& letters = kAccessLetters[size_t(function->access)];
    if (type->isStatic) {
      Add(letters.staticFunction);
    } else {
      bool isVirtual = function->dataKind == DataKind::VirtualFunction;
      // The first argument of a non-static member function is the hidden object, and its
      // qualifiers are those of the function. A const A::g() thus gets 'B' here: "?g@A@@QBEXXZ".
      Add(isVirtual ? letters.virtualFunction : letters.function).Cv('A', type->args->qualifiers);
    }
    return Signature(type, std::ranges::count(kNamesWithoutResult, name) == 0);
  }

  Mangler& Data(const ObjectRecord* object) {
    const NameSpace* scope = object->nameSpace;
    while (scope && !scope->name) scope = scope->enclosing;
    Add('?').Name(object->name->Text()).Scopes(scope);
    // A '3' stands for data outside a class, as in "?x@@3HA" for a global int x.
    Add(scope && scope->owner ? kAccessLetters[size_t(object->access)].data : '3');
    const TypeRecord* type = object->type;
    Type(type, object->qualifiers);

    if (const auto* pointer = type->TryAs<MemberPointerType>()) {
      return Cv('Q', pointer->qualifiers).ClassName(pointer->cls);
    }
    // The last letter describes the target and not the pointer: const char* p gives "?p@@3PBDB".
    if (IsPointer(type)) return PointeeCv(type->As<PointerType>()->target, object->qualifiers);
    if (IsArray(type)) return PointeeCv(type->As<ArrayType>()->element, object->qualifiers);
    return Cv('A', object->qualifiers);
  }

 private:
  // Offsets rather than views, because text_ can move when it grows.
  struct Range {
    size_t start;
    size_t length;
  };
  enum class Match { Same, Prefix, Different };

  std::string_view Text(Range range) const {
    return std::string_view(text_).substr(range.start, range.length);
  }

  // One of four letters in a row: none, const, volatile, both.
  Mangler& Cv(char first, Qualifiers qualifiers) {
    return Add(static_cast<char>(first + (qualifiers & kQualCV)));
  }

  Mangler& Tag(const NameEntry* name) { return Name(name ? name->Text() : "__unnamed"); }

  Mangler& QualifiedMark(const TypeRecord* type, Qualifiers qualifiers) {
    Qualifiers cv = CParser_GetCVQualifiers(type, qualifiers);
    // A const int argument gives "$$CBH", a plain int just "H".
    return cv != 0 ? Add("$$C").Cv('A', cv) : *this;
  }

  Mangler& Pointer(const PointerType* pointer, Qualifiers qualifiers) {
    if (pointer->IsReference()) {
      Add(pointer->qualifiers & kQualVolatile ? 'B' : 'A');
    } else {
      Cv('P', pointer->qualifiers);
    }
    return Pointee(pointer->target, qualifiers);
  }

  Mangler& PointeeCv(const TypeRecord* type, Qualifiers qualifiers) {
    // An array's qualifiers are left to its element, where Dimensions marks them.
    return Cv('A', CParser_GetCVQualifiers(type, IsArray(type) ? 0 : qualifiers));
  }

  Mangler& Pointee(const TypeRecord* type, Qualifiers qualifiers) {
    // A function has no const or volatile letter of its own, so void (*)(int) becomes "P6AXH@Z".
    if (IsFunction(type)) return Add('6').Signature(type->As<FunctionType>(), true);
    PointeeCv(type, qualifiers);
    return IsArray(type) ? Add('Y').Dimensions(type, qualifiers) : Type(type, qualifiers);
  }

  Mangler& MemberPointer(const MemberPointerType* pointer, Qualifiers qualifiers) {
    Cv('P', pointer->qualifiers);
    const auto* function = pointer->target->TryAs<FunctionType>();
    if (!function) {
      // A pointer to data names the class between the letters and the member's type: int A::*
      // gives "PQA@@H".
      Cv('Q', CParser_GetCVQualifiers(pointer->target, qualifiers));
      return ClassName(pointer->cls).Type(pointer->target, qualifiers);
    }
    // The second hidden argument is the object.
    bool hasHidden = function->flags & kFuncMemberPointerTarget;
    Add('8').ClassName(pointer->cls).Cv('A', hasHidden ? function->args->next->qualifiers : 0);
    return Signature(function, true);
  }

  Mangler& Number(int32_t value) {
    // 1 to 10 take one digit, less by one: 3 is '2'. Larger numbers are written in hexadecimal
    // with 'A' to 'P' as digits, highest first, and closed by '@': 16 is "BA@".
    if (value <= 10) return Add(static_cast<char>('0' + value - 1));
    for (int shift = (std::bit_width<uint32_t>(value) - 1) / 4 * 4; shift >= 0; shift -= 4) {
      Add(static_cast<char>('A' + (value >> shift & 0xF)));
    }
    return Add('@');
  }

  Mangler& Dimensions(const TypeRecord* array, Qualifiers qualifiers) {
    std::vector<int32_t> counts;
    for (; IsArray(array); array = array->As<ArrayType>()->element) {
      int32_t elementSize = array->As<ArrayType>()->element->size;
      // The count comes from the sizes: int[2][3] has 24 / 12 = 2 and 12 / 4 = 3, which gives
      // "112H" with the number of dimensions in front. An element of size 0 must not become a
      // divisor.
      counts.push_back(elementSize == 0 ? 0 : array->size / elementSize);
    }
    Number(counts.size());
    for (int32_t count : counts) Number(count);
    return QualifiedMark(array, qualifiers).Type(array, qualifiers);
  }

  Mangler& Signature(const FunctionType* type, bool withResult) {
    bool takesThis = CClass_TakesThisArgument(type);
    Add(type->flags & kFuncStdcall ? 'G' : takesThis ? 'E' : 'A');
    if (withResult) {
      const TypeRecord* result = type->returnType;
      Qualifiers cv = CParser_GetCVQualifiers(result, type->returnQualifiers);
      // A class result always has the mark, even unqualified, as in "?AUS@@"; other results have
      // it only when const or volatile, and pointers not at all.
      if (IsClass(result) || (!IsPointer(result) && cv != 0)) Add('?').Cv('A', cv);
      Type(result, type->returnQualifiers);
    } else {
      Add('@');
    }

    const FunctionArgument* argument = takesThis ? type->args->next : type->args;
    // A leading `this` that the calling convention doesn't pass specially is still no part of the
    // encoded arguments.
    while (IsDeclaredArgument(argument) && argument->name && argument->name->Text() == "this") {
      argument = argument->next;
    }
    if (!argument) return Add("XZ");
    for (; IsDeclaredArgument(argument); argument = argument->next) {
      size_t start = text_.size();
      Type(argument->type, argument->qualifiers);
      RememberArgType({start, text_.size() - start});
    }
    // An argument left over here is the ellipsis, which ends the list with 'Z' instead of '@': int
    // printf(const char*, ...) is "?printf@@YAHPBDZZ".
    return Add(argument ? "ZZ" : "@Z");
  }

  // The search ends at the first remembered type that differs, even when a later one is the same.
  void RememberArgType(Range fresh) {
    // A single letter is as short as the digit that would replace it, so it takes up none of the
    // ten places.
    if (fresh.length < 2) return;
    for (size_t i = 0; i < argumentTypes_.size(); ++i) {
      Match match = Compare(argumentTypes_[i], fresh);
      if (match == Match::Different) break;
      if (match == Match::Prefix) continue;
      text_.resize(fresh.start);
      // Arguments of a function type inside the fresh encoding were remembered while it was
      // written. Their text has just been cut off, so the entries must go with it.
      std::erase_if(argumentTypes_, [&](Range inner) { return inner.start >= fresh.start; });
      Add(static_cast<char>('0' + i));
      return;
    }
    if (argumentTypes_.size() < kMaxBackReferences) argumentTypes_.push_back(fresh);
  }

  // A digit of the fresh encoding also matches the first occurrence of what it stands for.
  Match Compare(Range remembered, Range fresh) const {
    size_t at = remembered.start;
    size_t end = at + remembered.length;
    for (char letter : Text(fresh)) {
      if (at >= end) return Match::Prefix;
      // Characters below '0' wrap round to large values, so the bounds checks below reject them
      // along with the letters.
      size_t digit = static_cast<unsigned char>(letter - '0');
      if (text_[at] == letter) {
        ++at;
      } else if (digit < names_.size() && names_[digit].start == at) {
        // In f(S*, S*) the first argument is "PAUS@@" and the second "PAU1@". The '1' meets the
        // place where S was first written and skips "S@", so both count as the same and the second
        // shrinks to '0'.
        at += names_[digit].length + 1;
      } else if (digit < argumentTypes_.size() && argumentTypes_[digit].start == at) {
        at += argumentTypes_[digit].length;
      } else {
        return Match::Different;
      }
    }
    // If the fresh encoding ends first, it is merely the beginning of the remembered one and so
    // another type.
    return at == end ? Match::Same : Match::Different;
  }

  std::string text_;
  std::vector<Range> names_;
  std::vector<Range> argumentTypes_;
};

constexpr std::string_view kImportPrefix = "__imp_";

NameEntry* CMangler_FunctionLinkName(const ObjectRecord* function) {
  const FunctionType* type = function->Function();
  Mangler mangler(type->flags & kFuncDllImport ? kImportPrefix : "");
  // Outside a class, main gets the C form "_main" whatever its linkage.
  bool isMain = !type->IsMember() && function->name->Text() == "main";
  if ((function->qualifiers & kQualCppLinkage) && !isMain)
    return mangler.Function(function).Intern();

  mangler.Add('_').Add(function->name->Text());
  if (type->flags & kFuncStdcall) {
    int64_t size = 0;
    for (auto* argument = type->args; IsDeclaredArgument(argument); argument = argument->next) {
      // Each argument takes up whole 4-byte stack slots, so a stdcall f(int, char) becomes "_f@8".
      size += AlignUp<int64_t>(argument->type->size, 4);
    }
    mangler.Add('@').Decimal(size);
  }
  return mangler.Intern();
}

NameEntry* CMangler_DataLinkName(const ObjectRecord* object) {
  Mangler mangler(object->qualifiers & kQualDllImport ? kImportPrefix : "");
  std::string_view name = object->name->Text();
  // Such a name is already encoded, as those from CMangler_VTableName are, and must not be encoded
  // twice.
  if (name.starts_with('?')) return mangler.Add(name).Intern();
  if (object->qualifiers & kQualCppLinkage) return mangler.Data(object).Intern();
  return mangler.Add('_').Add(name).Intern();
}

}  // namespace

const std::span<const OperatorName> kOperatorNames = kOperators;

void CMangler_Init() {
  gSpecialNames = {NameTable_Intern(kConstructor),
                   CMangler_DestructorVariantName(DestructorVariant::Base),
                   CMangler_OperatorName('=')};
}

NameEntry* CMangler_DestructorVariantName(DestructorVariant variant) {
  return NameTable_Intern(kDestructors[size_t(variant)]);
}

// With the type in the name, the conversions of one class are told apart: "?BH" for operator int.
NameEntry* CMangler_ConversionOperatorName(const TypeRecord* type, Qualifiers qualifiers) {
  return Mangler(kConversionPrefix).Type(type, qualifiers).Intern();
}

std::string_view CMangler_MangleType(const TypeRecord* type, Qualifiers qualifiers) {
  static std::string encoding;
  // The string is static so that the returned view outlives the call, but the next call overwrites
  // it.
  return encoding = Mangler(IsClass(type) ? "?A" : "").Type(type, qualifiers).Take();
}

NameEntry* CMangler_VTableName(const ClassType* cls) {
  return Mangler("??_7").ClassName(cls).Add("6B@").Intern();
}

NameEntry* CMangler_RTTIName(const TypeRecord* type, Qualifiers qualifiers) {
  return Mangler("??_R0").Type(type, qualifiers).Add("@8").Intern();
}

NameEntry* CMangler_ThunkName(ObjectRecord* target, int32_t delta, int32_t, int32_t displacement) {
  Mangler mangler("@");
  // Widened before the negation, so that the smallest int32_t doesn't overflow. A delta of -4 and
  // a negative displacement give "@4@" and then the target's link name.
  mangler.Decimal(-int64_t{delta}).Add('@');
  if (displacement >= 0) mangler.Decimal(displacement).Add('@');
  return mangler.Add(CMangler_GetLinkName(target)->Text()).Intern();
}

NameEntry* CMangler_TemplateInstanceName(const NameEntry* name, const TemplateArgument* arguments) {
  // The instance's own name is back reference 0 within this encoding. Elsewhere the finished text,
  // such as "?$A@=3" for A<3>, counts as one name.
  Mangler mangler(kInstancePrefix);
  mangler.Name(name->Text());
  for (const TemplateArgument* argument = arguments; argument; argument = argument->next) {
    const ExprNode* value = argument->value;
    if (argument->isType) {
      mangler.TemplateTypeArgument(argument->type, argument->qualifiers);
    } else if (value && value->kind == ExprKind::EINTCONST) {
      mangler.Add('=').Decimal(value->intValue.SignedLow());
    } else {
      CError_Assert(value && value->kind == ExprKind::EOBJREF);
      // An object is identified by its link name, which is thereby settled for good if it wasn't
      // yet.
      mangler.Add('&').Add(CMangler_GetLinkName(value->object)->Text());
    }
  }
  return mangler.Intern();
}

NameEntry* CMangler_GetLinkName(ObjectRecord* object) {
  while (object->dataKind == DataKind::Alias) object = object->aliased;
  // The name is made once and kept in the object, so later changes to its type, scope or
  // qualifiers don't alter it. An alias shares the name of the object it ends at.
  if (object->linkName) return object->linkName;
  switch (object->dataKind) {
    case DataKind::Data:
    case DataKind::HeldData: return object->linkName = CMangler_DataLinkName(object);
    case DataKind::Function:
    case DataKind::VirtualFunction: return object->linkName = CMangler_FunctionLinkName(object);
    default: CError_InternalError();
  }
}
