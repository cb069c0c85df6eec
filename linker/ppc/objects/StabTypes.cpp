/*
 * Parses stab type strings into a graph of StabType nodes that the table owns. ParseType runs a
 * recursive descent parser over one string, which adds a node for each new type and asks the table
 * for numbered ones. A number met before its definition yields a placeholder, and Define later
 * turns that same node into an alias, so pointers taken earlier see the definition. Nodes live in
 * a deque and are not removed, so references to them stay valid while parsing adds more. Users of
 * a node call Resolved to get past aliases.
 */
#include "linker/ppc/objects/StabTypes.h"

#include <optional>

#include "common/support/ByteReader.h"
#include "common/support/ScopeGuards.h"

namespace {

using Kind = StabType::Kind;

// Limits both the nesting of a description and the chain of targets that IsWellFounded accepts.
constexpr int kMaxDepth = 200;
constexpr uint32_t kPointerSize = 4;

// Negative numbers that the code refers to by name. The table below gives the basic type of the
// others.
enum Predefined : int32_t {
  kInt = -1,
  kChar = -2,
  kUnsignedChar = -5,
  kVoid = -11,
  kFloat = -12,
  kDouble = -13,
  kStringPointer = -19,
  kComplex = -25,
  kDoubleComplex = -26,
  kWideChar = -30,
};

struct BasicType {
  SymTypeIndex index;
  uint32_t size;
};

// From -1 down. The few that are no basic types are built by MakePredefined.
constexpr BasicType kPredefinedTypes[] = {
    {kSymLong, 4},    // int
    {kSymByte, 1},    // char
    {kSymWord, 2},    // short
    {kSymLong, 4},    // long
    {kSymUByte, 1},   // unsigned char
    {kSymByte, 1},    // signed char
    {kSymUWord, 2},   // unsigned short
    {kSymULong, 4},   // unsigned int
    {kSymULong, 4},   // unsigned
    {kSymULong, 4},   // unsigned long
    {kSymVoid, 0},    // void
    {kSymFloat4, 4},  // float
    {kSymFloat8, 8},  // double
    {kSymFloat8, 8},  // long double
    {kSymLong, 4},    // integer
    {kSymULong, 4},   // boolean
    {kSymFloat4, 4},  // short real
    {kSymFloat8, 8},  // real
    {kSymVoid, 0},    // string pointer
    {kSymUByte, 1},   // character
    {kSymUByte, 1},   // logical*1
    {kSymUWord, 2},   // logical*2
    {kSymULong, 4},   // logical*4
    {kSymULong, 4},   // logical
    {kSymVoid, 0},    // complex
    {kSymVoid, 0},    // double complex
    {kSymByte, 1},    // integer*1
    {kSymWord, 2},    // integer*2
    {kSymLong, 4},    // integer*4
    {kSymUWord, 2},   // wide character
};

StabType PointerTo(const StabType& target) {
  return {.kind = Kind::Pointer, .size = kPointerSize, .target = &target};
}

// The size stays 0, since Size works it out from the element, which may not be defined yet.
StabType ArrayOf(const StabType& element, uint32_t count) {
  return {.kind = Kind::Array, .target = &element, .count = count};
}

// With a 4-byte part the structure has 8 bytes, and its fields lie at bits 0 and 32.
StabType ComplexOf(const StabType& part) {
  const uint32_t bits = 8 * part.size;
  return {.kind = Kind::Struct,
          .size = 2 * part.size,
          .name = "complex",
          .members = {{"real", &part, 0, bits}, {"imaginary", &part, int32_t(bits), bits}}};
}

}  // namespace

// The loop ends because Define refuses an alias that leads back to itself.
const StabType& StabType::Resolved() const {
  const StabType* type = this;
  while (type->kind == Kind::Alias) type = type->target;
  return *type;
}

uint32_t StabType::Size() const {
  uint32_t elements = 1;
  const StabType* type = &Resolved();
  // Multiplies the counts of nested arrays: 3 rows of 4 elements of 4 bytes give 48. The product
  // is taken modulo 2^32.
  for (; type->kind == Kind::Array; type = &type->target->Resolved()) elements *= type->count;
  return elements * type->size;
}

bool StabType::IsWellFounded() const {
  const StabType* type = this;
  // Only targets are followed, not members, so a structure that holds a pointer to itself passes:
  // its own target is null and ends the chain.
  for (int depth = 0; type && depth < kMaxDepth; ++depth) type = type->target;
  return !type;
}

// Reads one type description by recursive descent.
class StabTypeParser {
 public:
  StabTypeParser(StabTypeTable& table, std::string_view text) : table_(table), rest_(text) {}

  // type: attributes (number | number '=' attributes definition | definition)
  const StabType& Type(StabTypeName name = {}) {
    const ScopedValue nesting(depth_, depth_ + 1);
    // Stops a deeply nested description before it can exhaust the stack.
    if (depth_ > kMaxDepth) throw MalformedInput();
    std::optional<uint32_t> size = Attributes();
    // A description without a number is an anonymous type, which later text can't refer to.
    if (!AtNumber()) return Resized(Definition(name), size);
    const int32_t number = Number();
    // A number alone refers to a type. In \"5=*-1\" the 5 is being defined, while the -1 is such a
    // reference.
    if (!Accept('=')) return Resized(table_.Numbered(number), size);
    // A size given after the equals sign overrides one given before the number.
    if (const std::optional<uint32_t> inner = Attributes()) size = inner;
    return table_.Define(number, Resized(Definition(name), size));
  }

 private:
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  // Yields a null character at the end of the text, so the tests need no check for emptiness. Next
  // throws there instead.
  char Peek() const { return rest_.empty() ? '\0' : rest_.front(); }
  bool AtNumber() const { return Peek() == '-' || IsDigit(Peek()); }

  char Next() {
    if (rest_.empty()) throw MalformedInput();
    const char c = rest_.front();
    rest_.remove_prefix(1);
    return c;
  }

  bool Accept(char c) { return Peek() == c && Next(); }

  void Expect(char c) {
    if (Next() != c) throw MalformedInput();
  }

  // Consumes the text and the character that ends it.
  std::string_view Until(char end) {
    // If the end character is missing, this takes the whole rest and Expect then throws.
    const std::string_view text = rest_.substr(0, rest_.find(end));
    rest_.remove_prefix(text.size());
    Expect(end);
    return text;
  }

  // number: ['-'] digit+, taken modulo 2^32
  int32_t Number() {
    const bool negative = Accept('-');
    if (!IsDigit(Peek())) throw MalformedInput();
    uint32_t value = 0;
    while (IsDigit(Peek())) value = 10 * value + (Next() - '0');
    // The negation is done unsigned, so that no value overflows.
    return negative ? -value : value;
  }

  void SkipQuotedString() {
    // Next consumes the opening quote and so tells Until which one closes the string.
    if (Peek() == '"' || Peek() == '\'') Until(Next());
  }

  // attributes: ('@' letter operands ';')*
  // Only the size shows in the type records.
  std::optional<uint32_t> Attributes() {
    std::optional<uint32_t> size;
    while (Accept('@')) {
      const char letter = Next();
      // The size is given in bits and rounded up to bytes: 12 bits make 2.
      if (letter == 's') size = (uint32_t(Number()) + 7) / 8;
      // A quoted string may contain the semicolon that would otherwise end the attribute.
      if (letter == 'O') SkipQuotedString();
      Until(';');
    }
    return size;
  }

  const StabType& Resized(const StabType& type, std::optional<uint32_t> size) {
    // A placeholder is returned as it is, because a copy would not see its later definition.
    if (!size || type.Resolved().kind == Kind::Placeholder) return type;
    // Changes a copy, since the type may be in use under its number. A size on a predefined
    // integer must not alter that integer everywhere.
    StabType& copy = table_.Add(type.Resolved());
    copy.size = *size;
    return copy;
  }

  // definition: type | descriptor operands
  const StabType& Definition(StabTypeName name) {
    if (AtNumber()) return Renamed(Type(), name.text);
    switch (const char descriptor = Next()) {
      case '*':
      case '&': return table_.Add(PointerTo(Type()));
      // Constant and volatile qualifiers leave no trace in the type.
      case 'k':
      case 'V': return Type();
      case 'a':
      case 'P': return Array();
      // An open array has no known length and counts as one element.
      case 'A': return table_.Add(ArrayOf(Type(), 1));
      case 'r': return Range();
      // An enumeration takes its name here only from a tag, a structure from a type name as well.
      case 'e': return Enumeration(name.isTag ? name.text : "");
      case 's':
      case 'u': return Structure(name.text);
      case 'f':
      case 'F':
      case 'p':
      case 'R': return Function(descriptor);
      case 'b': return table_.Numbered(SizeOperand() == 2 ? kWideChar : kChar);
      case 'g': return ChooseBySize(32, kFloat, kDouble);
      case 'c': return ChooseBySize(64, kComplex, kDoubleComplex);
      case 'n':
      case 'z': return String();
      case 'N': return table_.Add(ArrayOf(table_.Numbered(kUnsignedChar), 256));
      case 'w': return table_.Numbered(kWideChar);
      case 'D':
      case 'E': return DynamicArray();
      case 'i':
      case 'o': return Imported();
      default: return Unsupported(descriptor);
    }
  }

  // A type name for a structure or an enumeration makes a copy under that name.
  const StabType& Renamed(const StabType& type, std::string_view name) {
    const Kind kind = type.Resolved().kind;
    if (name.empty() || (kind != Kind::Struct && kind != Kind::Enum)) return type;
    // The copy is a node of its own, so it later gets a record of its own under the new name.
    StabType& copy = table_.Add(type.Resolved());
    copy.name = name;
    return copy;
  }

  // array: type (';' | ',') type
  const StabType& Array() {
    const StabType& index = Type().Resolved();
    // Optional, because Range may already have consumed the semicolon. In \"ar-1;0;9;-2\" it takes
    // the one after the 9, and the result is an array of 10 characters.
    if (!Accept(';')) Accept(',');
    // An index type that is no range tells no length, so the count is 1.
    return table_.Add(ArrayOf(Type(), index.kind == Kind::Range ? index.count : 1));
  }

  // bound: ['A' | 'S' | 'T' | 'a' | 't'] number
  // With a letter, the number tells where the bound is found at run time.
  std::optional<uint32_t> Bound() {
    const bool isConstant = std::string_view("ASTat").find(Peek()) == std::string_view::npos;
    if (!isConstant) Next();
    const uint32_t value = Number();
    return isConstant ? std::optional(value) : std::nullopt;
  }

  // range: type ';' bound ';' bound [';']
  // An integer type may be defined as a range of itself.
  const StabType& Range() {
    const StabType* base = &Type().Resolved();
    // In \"5=r5;0;255;\" the inner 5 is still undefined when it is read, so the range is based on
    // int.
    if (base->kind == Kind::Placeholder) base = &table_.Numbered(kInt);
    Expect(';');
    const std::optional<uint32_t> low = Bound();
    Expect(';');
    const std::optional<uint32_t> high = Bound();
    Accept(';');
    // Both bounds are included, so 0 to 9 counts 10. Unsigned arithmetic makes 0 to -1 count 0. A
    // bound known only at run time makes the count 1.
    return table_.Add({.kind = Kind::Range,
                       .size = base->Size(),
                       .basic = base->basic,
                       .count = low && high ? *high - *low + 1 : 1});
  }

  // enumeration: (name ':' number ',')* ';'
  const StabType& Enumeration(std::string_view name) {
    StabType type{.kind = Kind::Enum, .size = 4, .basic = kSymLong, .name = std::string(name)};
    while (!Accept(';')) {
      // The braces evaluate from left to right, so the name is consumed before the number. The
      // order of the initialisers is part of the parsing.
      type.members.push_back({.name = std::string(Until(':')), .value = Number()});
      Expect(',');
    }
    return table_.Add(std::move(type));
  }

  // structure: number (name ':' type ',' number ',' number ';')* ';'
  const StabType& Structure(std::string_view name) {
    // The leading number is the size in bytes, while the fields give offsets and sizes in bits.
    // \"s8x:-1,0,32;y:-1,32,32;;\" has y at bit 32.
    StabType type{.kind = Kind::Struct, .size = uint32_t(Number()), .name = std::string(name)};
    while (!Accept(';')) {
      StabMember field{.name = std::string(Until(':')), .type = &Type()};
      Expect(',');
      field.value = Number();
      Expect(',');
      field.bitSize = Number();
      Expect(';');
      type.members.push_back(std::move(field));
    }
    return table_.Add(std::move(type));
  }

  // function:  ('f' | 'F') type [',' number ';' parameter*] | ('p' | 'R') number ';' parameter*
  // parameter: [name ':'] type ',' number ';'       with a name after 'F' and 'R'
  const StabType& Function(char descriptor) {
    const bool hasResult = descriptor == 'f' || descriptor == 'F';
    // The result type is not kept, but must be read, as it may define numbers.
    if (hasResult) Type();
    if (!hasResult || AtParameterCount()) {
      Accept(',');
      const int32_t count = Number();
      Expect(';');
      // A count that is too large ends with an exception when the text runs out.
      for (int32_t i = 0; i < count; ++i) {
        if (descriptor == 'F' || descriptor == 'R') Until(':');
        Type();
        Until(';');
      }
    }
    return table_.Add({.kind = Kind::Function});
  }

  // A comma and a number also follow the type of a field, but then another comma does.
  bool AtParameterCount() const {
    // Looks past the comma and the digits: \",2;\" is a parameter count, whereas \",0,32;\"
    // belongs to the field around the function type.
    const size_t end = rest_.find_first_not_of("0123456789", 1);
    return Peek() == ',' && end != std::string_view::npos && rest_[end] == ';';
  }

  // size operand: type ';' number
  int32_t SizeOperand() {
    Type();
    Expect(';');
    return Number();
  }

  const StabType& ChooseBySize(int32_t bits, Predefined single, Predefined twice) {
    const int32_t size = SizeOperand();
    // For single 32, a size of 32 gives the first type and 64 the second. Other sizes count as
    // void.
    return table_.Numbered(size == bits ? single : size == 2 * bits ? twice : kVoid);
  }

  // string: type ';' number
  const StabType& String() {
    const StabType& element = Type();
    Expect(';');
    const uint32_t size = Number();
    // Guards the division below, for instance against a string of void.
    if (element.Size() == 0) throw MalformedInput();
    // The size is in bytes, so 20 bytes of 2-byte characters give 10 elements.
    return table_.Add(ArrayOf(element, size / element.Size()));
  }

  // dynamic array: number ';' type
  const StabType& DynamicArray() {
    Number();
    Expect(';');
    Type();
    // The element type is dropped, and the variable shows as an untyped pointer.
    return table_.Add(PointerTo(table_.Numbered(kVoid)));
  }

  // imported: names [',' type] [';']
  const StabType& Imported() {
    while (Peek() && Peek() != ',' && Peek() != ';') {
      // A quoted name is skipped whole, as it may contain a comma or a semicolon.
      Peek() == '"' || Peek() == '\'' ? SkipQuotedString() : void(Next());
    }
    const StabType& type = Accept(',') ? Type() : table_.Numbered(kVoid);
    Accept(';');
    return type;
  }

  // The types of other languages are read over, and count as void.
  const StabType& Unsupported(char descriptor) {
    // Inner types are still parsed instead of skipped, so that the numbers they define are
    // entered.
    switch (descriptor) {
      case 'S':
      case 'd': Type(); break;
      case 'M':
        Type();
        Expect(';');
        Bound();
        break;
      case 'I':
      case 'K':
      case 'Z':
      case 'l': Until(';'); break;
      default: throw MalformedInput();
    }
    return table_.Numbered(kVoid);
  }

  StabTypeTable& table_;
  std::string_view rest_;
  int depth_ = 0;
};

const StabType& StabTypeTable::ParseType(std::string_view text, StabTypeName name) {
  // Text left after the type is not looked at.
  return StabTypeParser(*this, text).Type(name);
}

void StabTypeTable::ForgetNumbers() {
  // Negative numbers are predefined and mean the same in every source file, so their types are
  // kept.
  std::erase_if(byNumber_, [](const auto& entry) { return entry.first >= 0; });
}

StabType StabTypeTable::MakePredefined(int32_t number) {
  switch (number) {
    // A default StabType is void.
    case kVoid: return {};
    case kStringPointer: return PointerTo(Numbered(kUnsignedChar));
    case kComplex: return ComplexOf(Numbered(kFloat));
    case kDoubleComplex: return ComplexOf(Numbered(kDouble));
  }
  // The table starts at -1, so -5 takes entry 4.
  const auto [basic, size] = kPredefinedTypes[-1 - number];
  const bool isFloating = basic == kSymFloat4 || basic == kSymFloat8;
  // Only -2 is plain char. Signed char has the same basic type, but must not be taken for text.
  return {isFloating ? Kind::Floating : Kind::Integral, size, basic, number == kChar};
}

const StabType& StabTypeTable::Numbered(int32_t number) {
  if (const auto found = byNumber_.find(number); found != byNumber_.end()) return *found->second;
  // A negative number below the last predefined one becomes a placeholder, like a number not yet
  // defined.
  const bool isPredefined = number < 0 && number >= kWideChar;
  StabType& type = Add(isPredefined ? MakePredefined(number) : StabType{.kind = Kind::Placeholder});
  // Looked up afresh, since MakePredefined can call this method and add entries to the map.
  byNumber_[number] = &type;
  return type;
}

const StabType& StabTypeTable::Define(int32_t number, const StabType& definition) {
  // A predefined type can't be redefined. The definition still serves the one place that gave it.
  if (number < 0) return definition;
  StabType*& type = byNumber_[number];
  // A placeholder is filled in where it stands, so that earlier uses see the definition. A number
  // already defined gets a new node, and types built on the old one don't change.
  if (!type || type->kind != Kind::Placeholder) type = &Add({});
  *type = {.kind = Kind::Alias, .target = &definition};
  // Catches a definition that leads back to itself, as \"5=5\" does. The node becomes a
  // placeholder again before the throw, so that no endless chain stays in the table.
  if (type->IsWellFounded()) return *type;
  *type = {.kind = Kind::Placeholder};
  throw MalformedInput();
}
