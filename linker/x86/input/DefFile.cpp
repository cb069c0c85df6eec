/*
 * Parses a module-definition file with one token of lookahead and stores what it finds straight in
 * the link state. A keyword selects the method for its statement, which starts at the token after
 * the keyword and stops at the first token it can't use. Lists have no end mark: they run until a
 * token is a statement's keyword or the text ends. A syntax error gives up the rest of a
 * statement, but what was stored before it stays.
 */
#include "linker/x86/input/DefFile.h"

#include <algorithm>
#include <charconv>

#include "linker/x86/LinkFiles.h"
#include "linker/x86/LinkMessages.h"
#include "linker/x86/Sections.h"

namespace {

constexpr std::string_view kWhiteSpace = " \t\n\r";
// The marks in `kTokenEnds` that aren't blanks must be here too. Otherwise one at the start of a
// token would make the token empty, which means the end of the file.
constexpr std::string_view kPunctuation = ",=:@";
// The colon and the at sign are missing on purpose of the grammar: they are tokens only where a
// token starts. So "_f@4" is one token, while "f @4" is three.
constexpr std::string_view kTokenEnds = " \t\n\r,=";
constexpr size_t kNameLimitForExtension = 251;

struct Attribute {
  std::string_view name;
  uint32_t flag;
};

constexpr Attribute kAttributes[] = {
    {"EXECUTE", kCOFFExecute},
    {"READ", kCOFFRead},
    {"SHARED", kCOFFShared},
    {"WRITE", kCOFFWrite},
};

struct SyntaxError {};

class DefParser {
 public:
  DefParser(LinkState& link, std::string_view text) : link_(link), text_(text) {}

  void Parse() {
    for (NextToken(); !token_.empty();) {
      try {
        ParseStatement();
      } catch (const SyntaxError&) {
        // The line is taken before the loop below moves the token. If the token at fault is itself
        // a keyword, as in "STACKSIZE EXPORTS", nothing is skipped and parsing goes on with that
        // statement.
        LinkX86_ErrorWithDetail(LinkError::Internal, CurrentLine(), {""});
        while (!AtStatementEnd()) NextToken();
      }
    }
  }

 private:
  using StatementParser = void (DefParser::*)();

  // Null unless the token is a statement's keyword.
  StatementParser FindStatement() const {
    // VERSION needs no method of its own: ParseStatement moves past the keyword, and the second
    // NextToken drops the value.
    static constexpr std::pair<std::string_view, StatementParser> kStatements[] = {
        {"NAME", &DefParser::ParseName},
        {"LIBRARY", &DefParser::ParseLibrary},
        {"DESCRIPTION", &DefParser::ParseDescription},
        {"STACKSIZE", &DefParser::ParseStackSize},
        {"SECTIONS", &DefParser::ParseSections},
        {"SEGMENTS", &DefParser::ParseSections},
        {"EXPORTS", &DefParser::ParseExports},
        {"VERSION", &DefParser::NextToken},
    };
    for (const auto& [keyword, parse] : kStatements) {
      if (Text_EqualNoCase(token_, keyword)) return parse;
    }
    return nullptr;
  }

  bool AtStatementEnd() const { return token_.empty() || FindStatement(); }

  void ParseStatement() {
    const StatementParser parse = FindStatement();
    if (!parse) throw SyntaxError();
    NextToken();
    (this->*parse)();
  }

  // 'LIBRARY' file-name ['BASE' '=' number]
  void ParseLibrary() {
    // This must be set before the name is parsed, since SetOutput chooses the extension by it.
    link_.isSharedLibrary = true;
    ParseName();
  }

  // 'NAME' file-name ['BASE' '=' number]
  void ParseName() {
    if (AtStatementEnd()) return;
    // An ordinary token would stop at a comma or an equals sign, which a file name may contain, so
    // the name is read again up to the next blank or closing quote.
    SetOutput(std::string(token_.starts_with('"') ? TakeQuoted() : TakeUpTo(kWhiteSpace)));
    if (!Accept("BASE")) return;
    if (!Accept("=")) throw SyntaxError();
    link_.options.header.imageBase = ParseNumber();
  }

  void SetOutput(std::string name) {
    // The longest name that still gets an extension has 250 characters, which makes 254.
    if (name.find('.') == name.npos && name.size() < kNameLimitForExtension) {
      name += link_.isSharedLibrary ? ".dll" : ".exe";
    }
    const ResolvedPath output = CLFileOps_MakeFileSpec(name);
    // After this error the output file that was set before stays in force.
    if (output.TooLong()) return LinkX86_Error(LinkError::CantWriteOutput, {name});
    link_.options.outputFile = output.spec;
  }

  // 'DESCRIPTION' quoted-text
  void ParseDescription() {
    if (!token_.starts_with('"') && !token_.starts_with('\'')) throw SyntaxError();
    // The text is checked for its closing quote and then dropped.
    TakeQuoted();
  }

  // 'STACKSIZE' number [',' number]
  void ParseStackSize() {
    link_.options.header.stackReserve = ParseNumber();
    if (Accept(",")) link_.options.header.stackCommit = ParseNumber();
  }

  // ('SECTIONS' | 'SEGMENTS') {name {attribute}}
  void ParseSections() {
    while (!AtStatementEnd()) {
      OutSection& section = LinkX86_FindOrAddSection(link_, TakeName());
      // This gives the optional a value, so a section listed without attributes has an access of 0
      // rather than none. It also means that a later entry for the same section replaces an
      // earlier one.
      section.access = 0;
      while (const uint32_t flag = AcceptAttribute()) *section.access |= flag;
    }
  }

  uint32_t AcceptAttribute() {
    for (const Attribute& attribute : kAttributes) {
      if (Accept(attribute.name)) return attribute.flag;
    }
    // Zero ends the caller's loop, so no attribute may have it as its flag.
    return 0;
  }

  // 'EXPORTS' {name ['=' internal-name] ['@' number] ['NONAME'] ['DATA'] ['PRIVATE']}
  void ParseExports() {
    while (!AtStatementEnd()) {
      const std::string_view name = TakeName();
      const std::string_view internalName = Accept("=") ? TakeName() : name;
      // "f=g @5 DATA" makes an entry with the name f, the internal name g, the ordinal 5 and the
      // data mark. The entry is in the list before its ordinal is parsed, so it remains there if
      // the ordinal is bad.
      ExportEntry& entry = link_.exports.emplace_back(name, internalName);
      if (Accept("@")) entry.ordinal = ParseNumber(UINT16_MAX);
      // NONAME, and PRIVATE below, are accepted so that they aren't taken for the next export's
      // name, but nothing is stored for them.
      Accept("NONAME");
      entry.isData = Accept("DATA");
      Accept("PRIVATE");
    }
  }

  // number: '0x' hex-digit+ | '0' octal-digit* | digit+
  uint32_t ParseNumber(uint32_t limit = UINT32_MAX) {
    const bool isHex = Text_StartsWithNoCase(token_, "0x");
    // "0x1F" is 31, "010" is 8 and "0" is 0 by the octal rule. "08" is an error, because the
    // conversion stops before the 8 and the whole token has to be used. An empty token fails as
    // well.
    const int base = isHex ? 16 : token_.starts_with('0') ? 8 : 10;
    const std::string_view digits = token_.substr(isHex ? 2 : 0);
    uint32_t number = 0;
    const auto [end, error] = std::from_chars(digits.begin(), digits.end(), number, base);
    if (error != std::errc() || end != digits.end() || number > limit) throw SyntaxError();
    NextToken();
    return number;
  }

  bool Accept(std::string_view word) {
    // A mismatch leaves the token in place, so callers can try one word after another.
    if (!Text_EqualNoCase(token_, word)) return false;
    NextToken();
    return true;
  }

  std::string_view TakeName() {
    if (token_.empty()) throw SyntaxError();
    const std::string_view name = token_;
    NextToken();
    return name;
  }

  // These two read the current token again by other rules, and move past it.
  std::string_view TakeUpTo(std::string_view delimiters) {
    // If no delimiter follows, the length is huge and substr cuts it at the end of the text. The
    // token has to be replaced first, because NextToken moves on by its length.
    token_ = text_.substr(start_, text_.find_first_of(delimiters, start_) - start_);
    return TakeName();
  }

  std::string_view TakeQuoted() {
    // The closing quote must be the same character as the opening one, so the other kind may stand
    // inside. The token keeps both quotes to get past them; the result loses them.
    const size_t close = text_.find(token_.front(), start_ + 1);
    if (close == text_.npos) throw SyntaxError();
    token_ = text_.substr(start_, close + 1 - start_);
    const std::string_view quoted = TakeName();
    return quoted.substr(1, quoted.size() - 2);
  }

  // The token is empty at the end of the file.
  void NextToken() {
    size_t start = text_.find_first_not_of(kWhiteSpace, start_ + token_.size());
    while (start != text_.npos && text_[start] == ';') {
      // A comment runs to the end of its line. In a last line without a newline both searches give
      // npos, which ends the loop. A semicolon inside a token doesn't start a comment.
      start = text_.find_first_not_of(kWhiteSpace, text_.find('\n', start));
    }
    // At the end of the text this turns npos into the text's size, so that the token becomes
    // empty.
    start_ = std::min(start, text_.size());
    const std::string_view rest = text_.substr(start_);
    const bool isPunctuation = !rest.empty() && kPunctuation.find(rest[0]) != rest.npos;
    token_ = rest.substr(0, isPunctuation ? 1 : rest.find_first_of(kTokenEnds));
  }

  // The line of the token, or the last one with any text.
  std::string_view CurrentLine() const {
    // At the end of the file there is no token, so the search goes back to the last character that
    // isn't blank.
    const size_t position = text_.find_last_not_of(kWhiteSpace, start_);
    const std::string_view line = text_.substr(text_.rfind('\n', position) + 1);
    return line.substr(0, line.find_first_of("\r\n"));
  }

  LinkState& link_;
  std::string_view text_;
  std::string_view token_;
  size_t start_ = 0;  // of the token
};

}  // namespace

void DefFile_Parse(LinkState& link, const FileSpec& file) {
  DefParser(link, LinkX86_LoadText(link, file)).Parse();
}
