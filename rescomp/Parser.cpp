// A recursive-descent parser that evaluates as it goes. It scans a token only when it has to look
// at one, so a message shows the token that caused it. In a disabled region it evaluates nothing.
#include "rescomp/Parser.h"

#include <utility>

#include "rescomp/Report.h"
#include "rescomp/ResourceFiles.h"
#include "rescomp/Scanner.h"
#include "rescomp/Symbols.h"

namespace {

// The limit on the tokens and finished phrases of the rules that are still open.
constexpr int kStackLimit = 10000;

struct ParseFailure {
  const char* text;
};

class Parser {
 public:
  // source: clause*
  std::vector<Resource> ParseSource() {
    while (Peek() != END_OF_SOURCE) ParseClause();
    return std::move(resources_);
  }

 private:
  // What a rule has taken counts as one entry of the stack once the rule is done.
  class Rule {
   public:
    explicit Rule(Parser& parser) : depth_(parser.depth_), start_(depth_) {}
    ~Rule() { depth_ = start_ + 1; }

   private:
    int& depth_;
    int start_;
  };

  int Peek() {
    if (!next_) next_ = yylex();
    return *next_;
  }

  int Take() {
    if (++depth_ > kStackLimit) throw ParseFailure{"parser stack overflow"};
    Peek();
    return *std::exchange(next_, std::nullopt);
  }

  bool Accept(int code) { return Peek() == code && Take() == code; }

  [[noreturn]] static void Reject() { throw ParseFailure{"parse error"}; }

  void Expect(int code) {
    if (!Accept(code)) Reject();
  }

  bool IsEnabled() const { return conditionals_.IsEnabled(); }

  // clause: include | define | undef | ifdef | ELSE | ENDIF | enum | resource
  void ParseClause() {
    Rule rule(*this);
    switch (Take()) {
      case INCLUDE: return ParseInclude();
      case DEFINE: return ParseDefine();
      case UNDEF: return ParseUndef();
      case IFDEF: return ParseIfdef();
      case ELSE: return conditionals_.do_else();
      case ENDIF: return conditionals_.do_endif();
      case ENUM: return ParseEnum();
      case RESOURCE: return ParseResource();
      default: Reject();
    }
  }

  // include: INCLUDE file_name
  void ParseInclude() {
    std::string name = ParseFileName();
    if (IsEnabled() && !include_push(name)) line_error("file not found");
  }

  // define: DEFINE (IDENTIFIER | constant) (IDENTIFIER | constant)?
  void ParseDefine() {
    std::string name;
    if (Peek() == IDENTIFIER) {
      name = ParseIdentifier();
    } else {
      ParseConstant();
    }
    std::string other = Peek() == IDENTIFIER ? ParseIdentifier() : "";
    Value value = other.empty() && AtConstant() ? ParseConstant() : 0;
    if (!IsEnabled()) return;

    if (name.empty()) panic("not a cname in do_define");
    const Value* given = other.empty() ? &value : symbols_.find_name(other);
    if (!given) return line_error("undefined identifier");
    symbols_.do_define(name, *given);
  }

  // undef: UNDEF IDENTIFIER
  void ParseUndef() {
    std::string name = ParseIdentifier();
    if (IsEnabled()) symbols_.do_undef(name);
  }

  // ifdef: IFDEF IDENTIFIER | IFDEF '(' IDENTIFIER ')'
  void ParseIfdef() {
    bool parenthesized = Accept('(');
    std::string name = ParseIdentifier();
    if (parenthesized) Expect(')');
    conditionals_.do_ifdef(IsEnabled() && symbols_.find_name(name));
  }

  // enum: ENUM IDENTIFIER? '{' declarator (',' declarator)* '}' ';'
  void ParseEnum() {
    Accept(IDENTIFIER);
    Expect('{');
    std::vector<EnumDeclarator> declarators;
    do {
      declarators.push_back(ParseDeclarator());
    } while (Accept(','));
    Expect('}');
    Expect(';');
    if (IsEnabled()) symbols_.do_enum(declarators);
  }

  // declarator: IDENTIFIER ('=' (INTEGER | RCHARACTER | IDENTIFIER))?
  EnumDeclarator ParseDeclarator() {
    Rule rule(*this);
    std::string name = ParseIdentifier();
    if (!Accept('=')) return {name};
    return make_enum(name, ParseValue(Peek() == RCHARACTER ? RCHARACTER : INTEGER));
  }

  // resource: RESOURCE head block
  void ParseResource() {
    Resource resource = ParseHead();
    resource.data = ParseBlock().bytes;
    if (IsEnabled()) resources_.push_back(std::move(resource));
  }

  // head: '(' character_value ',' integer_value ',' string_value ')'
  Resource ParseHead() {
    Rule rule(*this);
    Expect('(');
    Value type = ParseValue(RCHARACTER);
    Expect(',');
    Value id = ParseValue(INTEGER);
    Expect(',');
    Value name = ParseValue(QUOTESTRING);
    Expect(')');
    return IsEnabled() ? make_resource(type, id, name) : Resource();
  }

  // block: '{' (block | item) (',' (block | item))* '}'
  // Blocks may nest thousands deep, which is too deep to recurse.
  DataItem ParseBlock() {
    struct OpenBlock {
      int depth;
      std::vector<DataItem> items;
    };
    Expect('{');
    std::vector<OpenBlock> open = {{depth_}};
    for (;;) {
      while (Accept('{')) open.push_back({depth_});
      open.back().items.push_back(ParseItem());
      while (!Accept(',')) {
        Expect('}');
        DataItem block = make_data_block(open.back().items);
        depth_ = open.back().depth;
        open.pop_back();
        if (open.empty()) return block;
        open.back().items.push_back(std::move(block));
      }
    }
  }

  // item: read | import | pad | constant | IDENTIFIER
  DataItem ParseItem() {
    Rule rule(*this);
    if (Accept(READ)) return ParseRead();
    if (Accept(IMPORT)) return ParseImport();
    if (Accept(PAD)) return ParsePad();
    Value value = ParseValue(Peek());
    return IsEnabled() ? make_cdata(value) : DataItem();
  }

  // read: READ '(' file_name ')'
  DataItem ParseRead() {
    Expect('(');
    std::string path = ParseFileName();
    Expect(')');
    return IsEnabled() ? do_read(path) : DataItem();
  }

  // import: IMPORT '(' file_name ',' character_value ',' (INTEGER | string_value) ')'
  DataItem ParseImport() {
    Expect('(');
    std::string path = ParseFileName();
    Expect(',');
    Value type = ParseValue(RCHARACTER);
    Expect(',');
    Value selector = ParseValue(Peek() == INTEGER ? INTEGER : QUOTESTRING);
    Expect(')');
    return IsEnabled() ? do_import(path, type, selector) : DataItem();
  }

  // pad: PAD '(' integer_value ')'
  DataItem ParsePad() {
    Expect('(');
    Value count = ParseValue(INTEGER);
    Expect(')');
    return IsEnabled() ? make_pad(count) : DataItem();
  }

  // character_value: RCHARACTER | IDENTIFIER, and likewise integer_value and string_value
  Value ParseValue(int constantCode) {
    if (Peek() == IDENTIFIER) {
      std::string name = ParseIdentifier();
      return IsEnabled() ? symbols_.get_name_value(name) : Value();
    }
    if (Peek() != constantCode) Reject();
    return ParseConstant();
  }

  bool AtConstant() { return Peek() == INTEGER || Peek() == RCHARACTER || Peek() == QUOTESTRING; }

  // constant: INTEGER | RCHARACTER | QUOTESTRING
  Value ParseConstant() {
    if (!AtConstant()) Reject();
    int code = Take();
    if (!IsEnabled()) return {};
    if (code == QUOTESTRING) return make_string(token_text());
    return code == INTEGER ? make_numeric(token_text()) : make_numeric_char(token_text());
  }

  // file_name: BRACKETSTRING | QUOTESTRING
  std::string ParseFileName() {
    if (!Accept(BRACKETSTRING)) Expect(QUOTESTRING);
    return make_string(token_text());
  }

  std::string ParseIdentifier() {
    Expect(IDENTIFIER);
    return std::string(token_text());
  }

  std::optional<int> next_;
  int depth_ = 1;
  SymbolTable symbols_;
  Conditionals conditionals_;
  std::vector<Resource> resources_;
};

}  // namespace

std::optional<std::vector<Resource>> yyparse() {
  try {
    return Parser().ParseSource();
  } catch (const ParseFailure& failure) {
    line_error(failure.text);
    return std::nullopt;
  }
}
