// A longest-match scanner. The first character tells which rule can apply; if it doesn't, that
// character is the token. Nothing is ever unescaped.
#include "rescomp/Scanner.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <list>

#include "platform/kernel/BootVolume.h"
#include "rescomp/Report.h"

namespace {

constexpr size_t kLongestToken = 8191;
constexpr size_t kLongestCharacterConstant = 4;
constexpr size_t kDeepestInclude = 32;
constexpr int kScannerFailureStatus = 2;
constexpr size_t kNone = std::string_view::npos;

struct Word {
  std::string_view text;
  TokenCode code;
};

constexpr Word kKeywords[] = {
    {"enum", ENUM}, {"resource", RESOURCE}, {"pad", PAD}, {"read", READ}, {"import", IMPORT},
};

constexpr Word kDirectives[] = {
    {"include", INCLUDE}, {"define", DEFINE}, {"undef", UNDEF},
    {"ifdef", IFDEF},     {"else", ELSE},     {"endif", ENDIF},
};

struct Match {
  int code = 0;
  size_t length = 0;  // 0 when the rule doesn't apply
};

struct Source {
  std::string name;
  std::string text;
  size_t position = 0;
  int line = 0;

  std::string_view Rest() const { return std::string_view(text).substr(position); }

  void Advance(size_t count) {
    std::string_view passed = Rest().substr(0, count);
    line += int(std::ranges::count(passed, '\n'));
    position += passed.size();
  }
};

struct ScannerState {
  std::list<Source> stack;
  Source* current = nullptr;  // below the top while the line of an #include lasts
  std::string_view token;
} gScanner;

[[noreturn]] void FailScanner(const char* message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", message);
  std::exit(kScannerFailureStatus);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordCharacter(char c) { return std::isalnum(uint8_t(c)) || c == '_'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Where the run of such characters that begins at `start` ends.
size_t EndOfRun(std::string_view text, size_t start, bool (*belongs)(char)) {
  while (start < text.size() && belongs(text[start])) ++start;
  return start;
}

// '#' blank* word | '#' blank* "if" blank+ "defined"
Match MatchDirective(std::string_view text) {
  size_t start = EndOfRun(text, 1, IsBlank);
  for (const Word& word : kDirectives) {
    if (text.substr(start).starts_with(word.text)) return {word.code, start + word.text.size()};
  }
  constexpr std::string_view kIf = "if";
  constexpr std::string_view kDefined = "defined";
  if (!text.substr(start).starts_with(kIf)) return {};
  size_t second = EndOfRun(text, start + kIf.size(), IsBlank);
  if (second == start + kIf.size() || !text.substr(second).starts_with(kDefined)) return {};
  return {IFDEF, second + kDefined.size()};
}

Match MatchWord(std::string_view text) {
  std::string_view word = text.substr(0, EndOfRun(text, 0, IsWordCharacter));
  auto keyword = std::ranges::find(kKeywords, word, &Word::text);
  return {keyword == std::end(kKeywords) ? IDENTIFIER : keyword->code, word.size()};
}

// From the first character to the last `closer` of the line, with something between them.
Match MatchToLast(std::string_view text, char closer, TokenCode code) {
  size_t last = text.substr(0, text.find('\n')).rfind(closer);
  return last != kNone && last > 1 ? Match{code, last + 1} : Match{};
}

// '"' (character | '\' character)* '"'
Match MatchString(std::string_view text) {
  for (size_t index = 1; index < text.size(); index += text[index] == '\\' ? 2 : 1) {
    if (text[index] == '"') return {QUOTESTRING, index + 1};
  }
  return {};
}

Match MatchRule(std::string_view text) {
  switch (text[0]) {
    case '#': return MatchDirective(text);
    case '\'': return MatchToLast(text.substr(0, kLongestCharacterConstant + 2), '\'', RCHARACTER);
    case '<': return MatchToLast(text, '>', BRACKETSTRING);
    case '"': return MatchString(text);
    default: return IsDigit(text[0]) ? Match{INTEGER, EndOfRun(text, 0, IsDigit)} : MatchWord(text);
  }
}

// The length of the white space or comment at the start. A comment ends with its file at the
// latest.
size_t IgnoredLength(std::string_view text) {
  if (text.starts_with("//")) return text.find('\n');
  if (!text.starts_with("/*")) return IsBlank(text[0]) || text[0] == '\r' || text[0] == '\n';
  size_t end = text.find("*/", 2);
  return end == kNone ? kNone : end + 2;
}

// Moves to the start of the next token, in whichever file that is; false when there is none.
bool SkipToToken() {
  for (;;) {
    Source& source = *gScanner.current;
    std::string_view rest = source.Rest();
    if (!rest.empty()) {
      size_t ignored = IgnoredLength(rest);
      if (ignored == 0) return true;
      source.Advance(ignored);
      if (rest[0] != '\n') continue;
    } else if (&source == &gScanner.stack.back()) {
      if (gScanner.stack.size() == 1) return false;
      gScanner.stack.pop_back();
    }
    gScanner.current = &gScanner.stack.back();
  }
}

}  // namespace

int yylex() {
  gScanner.token = {};
  if (!SkipToToken()) return END_OF_SOURCE;
  std::string_view rest = gScanner.current->Rest();
  Match match = MatchRule(rest);
  if (match.length == 0) match = {uint8_t(rest[0]), 1};
  if (match.length > kLongestToken) FailScanner("token too large, exceeds YYLMAX");
  gScanner.token = rest.substr(0, match.length);
  gScanner.current->Advance(match.length);
  return match.code;
}

std::string_view token_text() { return gScanner.token; }

bool include_push(const std::string& name) {
  FILE* file = std::fopen(native_path(name).c_str(), "rb");
  if (!file) return false;
  if (gScanner.stack.size() > kDeepestInclude) panic("too deep include file nesting");

  Source& source = gScanner.stack.emplace_back(Source{name});
  char block[BUFSIZ];
  while (size_t size = std::fread(block, 1, sizeof block, file)) source.text.append(block, size);
  if (std::ferror(file)) FailScanner("input in flex scanner failed");
  std::fclose(file);
  if (!gScanner.current) gScanner.current = &source;
  return true;
}

const char* include_current_name() {
  return gScanner.current ? gScanner.current->name.c_str() : "";
}

int current_line() { return gScanner.current ? gScanner.current->line : 0; }
