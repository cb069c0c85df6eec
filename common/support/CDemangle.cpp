// A recursive descent over an encoded name. Names come from object files, so no length and no depth
// is trusted: whatever does not fit the grammar throws Malformed, and the name is copied instead.
#include "common/support/CDemangle.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

constexpr size_t kMaxBaseNameLength = 255;
constexpr int kMaxTypeDepth = 256;

struct Spelling {
  std::string_view code;
  std::string_view text;
};

constexpr Spelling kOperators[] = {
    {"aa", "&&"},  {"aad", "&="}, {"ad", "&"},   {"adv", "/="}, {"aer", "^="},    {"als", "<<="},
    {"amd", "%="}, {"ami", "-="}, {"amu", "*="}, {"aor", "|="}, {"apl", "+="},    {"ars", ">>="},
    {"as", "="},   {"cl", "()"},  {"cm", ","},   {"co", "~"},   {"dl", "delete"}, {"dv", "/"},
    {"eq", "=="},  {"er", "^"},   {"ge", ">="},  {"gt", ">"},   {"le", "<="},     {"ls", "<<"},
    {"lt", "<"},   {"md", "%"},   {"mi", "-"},   {"ml", "*"},   {"mm", "--"},     {"ne", "!="},
    {"nt", "!"},   {"nw", "new"}, {"oo", "||"},  {"or", "|"},   {"pl", "+"},      {"pp", "++"},
    {"rf", "->"},  {"rm", "->*"}, {"rs", ">>"},  {"vc", "[]"},
};

constexpr Spelling kQualifiers[] = {
    {"U", "unsigned"}, {"C", "const"}, {"V", "volatile"}, {"S", "signed"}};

// The four words stand for unnamed types.
constexpr Spelling kSimpleTypes[] = {
    {"struct", "struct"},  {"union", "union"},   {"class", "class"}, {"enum", "enum"},
    {"b", "bool"},         {"c", "char"},        {"s", "short"},     {"i", "int"},
    {"l", "long"},         {"x", "long long"},   {"f", "float"},     {"d", "double"},
    {"D", "short double"}, {"r", "long double"}, {"v", "void"},      {"w", "wchar_t"},
};

struct Malformed {};

void Require(bool condition) {
  if (!condition) throw Malformed();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What an array's bounds or a function's parameters must not bind more tightly than.
std::string Parenthesized(const std::string& declarator) {
  if (declarator.empty()) return "";
  return " (" + declarator.substr(declarator.front() == ' ') + ")";
}

class Decoder {
 public:
  explicit Decoder(std::string_view text, int depth = 0) : rest_(text), depth_(depth) {}

  // name: "__" special ["__" suffix] | base "__" suffix
  std::string Name() {
    if (std::optional<std::string> special = SpecialName()) return *special;
    const size_t separator = rest_.find("__", rest_.find_first_not_of('_'));
    Require(separator != std::string_view::npos);
    const size_t end = std::min(rest_.find_first_not_of('_', separator), rest_.size());
    const std::string base(Take(end - 2));
    Take(2);
    return Suffix(base);
  }

  std::string WholeClassName() {
    std::string text = ClassName();
    Require(rest_.empty());
    return text;
  }

  // part: identifier ['<' argument {',' argument} '>']
  std::string WholePart() {
    std::string text(Take(std::min(rest_.find('<'), rest_.size())));
    if (!Accept("<")) return text;
    text += '<' + TemplateArgument();
    while (Accept(",")) text += ", " + TemplateArgument();
    Require(rest_ == ">");
    return text + '>';
  }

 private:
  char Peek() const { return rest_.empty() ? '\0' : rest_.front(); }

  std::string_view Take(size_t count) {
    Require(count <= rest_.size());
    const std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(count);
    return taken;
  }

  bool Accept(std::string_view code) {
    if (!rest_.starts_with(code)) return false;
    rest_.remove_prefix(code.size());
    return true;
  }

  template <size_t N>
  const Spelling* AcceptOneOf(const Spelling (&table)[N]) {
    for (const Spelling& entry : table) {
      if (Accept(entry.code)) return &entry;
    }
    return nullptr;
  }

  size_t DigitCount() const {
    return std::min(rest_.find_first_not_of("0123456789"), rest_.size());
  }

  std::string_view Digits() {
    Require(IsDigit(Peek()));
    return Take(DigitCount());
  }

  // Accepts "__" and a code that the separator or the end of the name follows.
  bool AcceptSpecial(std::string_view code) {
    Decoder attempt = *this;
    if (!attempt.Accept("__") || !attempt.Accept(code)) return false;
    if (!attempt.rest_.empty() && !attempt.rest_.starts_with("__")) return false;
    *this = attempt;
    return true;
  }

  // special: "ct" | "dt" | operator-code | "op" type
  std::optional<std::string> SpecialName() {
    if (AcceptSpecial("ct")) return Accept("__") ? Structor("") : "constructor declaration";
    if (AcceptSpecial("dt")) return Accept("__") ? Structor("~") : "destructor declaration";
    for (const Spelling& entry : kOperators) {
      if (AcceptSpecial(entry.code)) return Operator(entry.text);
    }
    try {
      Decoder attempt = *this;
      if (attempt.Accept("__op")) return attempt.Operator(attempt.Type(""));
    } catch (const Malformed&) {
      // An ordinary name such as "__open".
    }
    return std::nullopt;
  }

  std::string Operator(std::string_view text) {
    const std::string base = "operator " + std::string(text);
    if (rest_.empty()) return base;
    Require(Accept("__"));
    return Suffix(base);
  }

  std::string Structor(std::string_view prefix) {
    std::string text = ClassName() + "::";
    text.append(prefix).append(lastPart_.substr(0, lastPart_.find('<')));
    return rest_.empty() ? text : text + Signature();
  }

  // suffix: class [signature] | signature
  std::string Suffix(const std::string& base) {
    Require(base.size() <= kMaxBaseNameLength);
    if (!AtClassName()) return base + Signature();
    const std::string text = ClassName() + "::" + base;
    return rest_.empty() ? text : text + Signature();
  }

  // signature: ['C'] ['V'] 'F' parameters
  std::string Signature() {
    const bool isConst = Accept("C");
    const bool isVolatile = Accept("V");
    Require(Accept("F"));
    std::string text = Parameters('\0', ",");
    Require(rest_.empty());
    return text + (isConst ? " const" : "") + (isVolatile ? " volatile" : "");
  }

  // parameters: 'v' | {type} ['e']
  std::string Parameters(char end, std::string_view separator) {
    auto acceptLast = [&](char code) {
      if (Peek() != code || (rest_.size() > 1 ? rest_[1] : '\0') != end) return false;
      Take(1);
      return true;
    };
    if (acceptLast('v')) return "()";
    std::string text;
    do {
      if (!text.empty()) text += separator;
      text += acceptLast('e') ? "..." : Type("");
    } while (Peek() != end);
    return '(' + text + ')';
  }

  bool AtClassName() const { return Peek() == 'Q' || IsDigit(Peek()); }

  // class: length part | 'Q' count {length part}
  std::string ClassName() {
    int count = 1;
    if (Accept("Q")) {
      Require(IsDigit(Peek()) && Peek() != '0');
      count = Take(1).front() - '0';
    }
    std::string text = CountedPart();
    while (--count) text += "::" + CountedPart();
    return text;
  }

  std::string CountedPart() {
    size_t length = 0;
    for (char digit : Digits()) {
      length = length * 10 + (digit - '0');
      Require(length <= rest_.size());
    }
    Require(length > 0);
    lastPart_ = Take(length);
    return Decoder(lastPart_, depth_).WholePart();
  }

  // argument: '&' name | '=' value | integer | type
  std::string TemplateArgument() {
    const std::string_view afterDigits = rest_.substr(DigitCount());
    const bool isInteger =
        Peek() == '-' ||
        (IsDigit(Peek()) && (afterDigits.starts_with(',') || afterDigits.starts_with('>')));
    if (!isInteger && Peek() != '&' && !Accept("=")) return Type("");
    size_t length = 0;
    for (int open = 0; length < rest_.size(); ++length) {
      const char c = rest_[length];
      if (open == 0 && (c == ',' || c == '>')) break;
      open += (c == '<') - (c == '>');
    }
    return std::string(Take(length));
  }

  // type: {qualifier} (simple | class | 'P' type | 'R' type | 'M' class type
  //                    | 'A' bound '_' type | 'F' parameters '_' type)
  // `declarator` is what the enclosing types write after this one.
  std::string Type(const std::string& declarator) {
    Require(++depth_ <= kMaxTypeDepth);
    std::string before, after;
    while (const Spelling* qualifier = AcceptOneOf(kQualifiers)) {
      before.append(qualifier->text).append(" ");
      after.append(" ").append(qualifier->text);
    }
    std::string text;
    if (Accept("P")) {
      text = Type('*' + after + declarator);
    } else if (Accept("R")) {
      text = Type('&' + after + declarator);
    } else if (Accept("M")) {
      text = Type(' ' + ClassName() + "::*" + after + declarator);
    } else if (Peek() == 'F') {
      text = UnqualifiedType(declarator);  // the qualifiers are the result's, which repeats them
    } else {
      text = before + UnqualifiedType(declarator);
    }
    --depth_;
    return text;
  }

  std::string UnqualifiedType(const std::string& declarator) {
    if (AtClassName()) return ClassName() + declarator;
    if (const Spelling* simple = AcceptOneOf(kSimpleTypes))
      return std::string(simple->text) + declarator;
    std::string outer = Parenthesized(declarator);
    if (Accept("F")) {
      outer += Parameters('_', ", ");
      Require(Accept("_"));
      return Type(outer);
    }
    Require(Peek() == 'A');
    while (Accept("A")) {
      outer.append("[").append(Digits()).append("]");
      Require(Accept("_"));
    }
    return Type(outer);
  }

  std::string_view rest_;
  std::string_view lastPart_;  // of the latest class name
  int depth_;
};

std::optional<std::string> Decode(std::string_view text, std::string (Decoder::*rule)()) {
  try {
    return (Decoder(text).*rule)();
  } catch (const Malformed&) {
    return std::nullopt;
  }
}

void Store(std::string_view text, char* buffer, size_t size) {
  if (size > 0) buffer[text.copy(buffer, size - 1)] = '\0';
}

}  // namespace

void CDemangle_Name(std::string_view name, char* buffer, size_t size) {
  for (std::string_view prefix : {".", "_#", "_%", "_@"}) {
    if (!name.starts_with(prefix)) continue;
    name.remove_prefix(prefix.size());
    break;
  }
  const std::optional<std::string> text = Decode(name, &Decoder::Name);
  Store(text ? *text : name, buffer, size);
}

void CDemangle_ClassName(std::string_view name, char* buffer, size_t size) {
  std::optional<std::string> text;
  if (name.starts_with('Q')) text = Decode(name, &Decoder::WholeClassName);
  if (!text) text = Decode(name, &Decoder::WholePart);
  Store(text ? *text : name, buffer, size);
}
