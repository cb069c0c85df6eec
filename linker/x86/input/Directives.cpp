/*
 * Picks options out of free text, both from objects and from command files. One scanner jumps from
 * introducer to introducer and hands out tokens; it remembers the character that ended the last
 * one, and the parsers decide by it what comes next. Tokens must therefore be asked for in the
 * order of the grammar. What is recognized goes straight into the link's exports, merges and
 * options.
 */
#include "linker/x86/input/Directives.h"

#include <algorithm>

#include "common/host/CLArguments.h"
#include "linker/x86/LinkMessages.h"
#include "linker/x86/Symbols.h"

namespace {

// The text is cut at its first NUL, so padding after it isn't scanned. Tokens are views of the
// text, not copies.
class DirectiveScanner {
 public:
  // A token always ends at one of the `separators`.
  DirectiveScanner(std::string_view text, std::string_view separators)
      : rest_(text.substr(0, text.find('\0'))), separators_(separators) {}

  // Moves past the next `introducer`; returns false if there is none.
  bool FindDirective(char introducer) {
    // Whatever the last directive left unread is skipped here too.
    const size_t found = rest_.find(introducer);
    if (found == rest_.npos) return false;
    rest_.remove_prefix(found + 1);
    return true;
  }

  void SkipOptional(char c) { rest_.remove_prefix(rest_.starts_with(c)); }

  // Skips blanks, and consumes a token with the character that ends it.
  std::string_view NextToken(std::string_view delimiters) {
    while (rest_.starts_with(' ')) rest_.remove_prefix(1);
    const auto end = std::ranges::find_if(rest_, [&](char c) {
      return delimiters.find(c) != delimiters.npos || separators_.find(c) != separators_.npos;
    });
    const std::string_view token(rest_.begin(), end);
    // NUL can mark the end of the text because the constructor has cut the text before any NUL. At
    // the end there is no delimiter to remove.
    delimiter_ = end == rest_.end() ? '\0' : *end;
    rest_.remove_prefix(token.size() + (delimiter_ != '\0'));
    return token;
  }

  // The next token if the last one was ended by `delimiter`; else empty.
  std::string_view TokenAfter(char delimiter, std::string_view delimiters) {
    // If the delimiter differs, nothing is consumed and the last one is still remembered. In
    // "-export:f,data" the request after '=' gives an empty token, and the later one after ','
    // still finds "data".
    return EndedBy(delimiter) ? NextToken(delimiters) : "";
  }

  bool EndedBy(char delimiter) const { return delimiter_ == delimiter; }

 private:
  std::string_view rest_;
  std::string_view separators_;
  char delimiter_ = '\0';
};

std::string_view LinkX86_UndecoratedName(std::string_view name) {
  // The condition serves as the number of characters to drop: "_main" becomes "main", while "_f@4"
  // and "main" stay as they are.
  return name.substr(name.starts_with('_') && name.find('@') == name.npos);
}

// export: name ['=' internal-name] {',' ('@' ordinal | 'NONAME' | 'DATA')}
void ParseExport(LinkState& link, DirectiveScanner& scanner, std::string_view name) {
  // "f=g,@5,DATA" gives the name f, the internal name g, the ordinal 5 and the data mark. The
  // words after the names may come in any order.
  ExportEntry entry = {name, scanner.EndedBy('=') ? scanner.NextToken(",") : name};
  while (scanner.EndedBy(',')) {
    const std::string_view word = scanner.NextToken(",");
    if (word.starts_with('@')) entry.ordinal = CLOptions_ParseCount(word.substr(1)).value_or(0);
    if (Text_EqualNoCase(word, "DATA")) entry.isData = true;
  }
  // An asterisk stands for all symbols and adds no entry of its own, though the words after it are
  // still consumed.
  if (name == "*") {
    link.options.exportAll = true;
  } else {
    link.exports.push_back(entry);
  }
}

// directive: '/' keyword [':' value]
void LinkX86_ParseOptionDirective(LinkState& link, DirectiveScanner& scanner) {
  X86LinkOptions& options = link.options;
  const std::string_view keyword = scanner.NextToken(":");
  const auto is = [&](std::string_view name) { return Text_EqualNoCase(keyword, name); };
  if (is("DLL")) link.isSharedLibrary = true;
  if (is("NOENTRY")) options.noEntry = true;
  // The keywords above work without a value; those below are ignored unless a colon follows.
  if (!scanner.EndedBy(':')) return;

  const std::string_view value = scanner.NextToken("=,");
  if (is("SUBSYSTEM")) {
    options.header.subsystem = LinkX86_SubsystemNamed(value);
    if (options.header.subsystem == PESubsystem::Unknown)
      LinkX86_Error(LinkError::InvalidSubsystem);
  } else if (is("ENTRY")) {
    options.mainName = value;
    // The reference makes the entry point a symbol that the link has to find. An empty value
    // clears the name and refers to nothing.
    if (!value.empty()) LinkX86_ReferenceSymbol(link, value);
  } else if (is("EXPORT")) {
    ParseExport(link, scanner, value);
  }
}

}  // namespace

// directive: '-' ['?'] keyword [':' first ['=' second] [',' 'data']]
void LinkX86_ParseDirectives(LinkState& link, std::string_view text) {
  for (DirectiveScanner scanner(text, " "); scanner.FindDirective('-');) {
    scanner.SkipOptional('?');
    const std::string_view keyword = scanner.NextToken(":");
    const std::string_view first = scanner.TokenAfter(':', ",=");
    const std::string_view second = scanner.TokenAfter('=', ",");
    if (first.empty()) continue;
    // Keywords are compared exactly here, whereas those of a command file match in any case.
    // "-merge:.a=.b" adds the pair .a and .b.
    if (keyword == "merge" && !second.empty()) {
      link.merges.push_back({first, second});
    } else if (keyword == "export") {
      // "-export:_f" exports f and keeps _f as the internal name. With "-export:g=_f" both names
      // are taken as written.
      link.exports.push_back({.name = second.empty() ? LinkX86_UndecoratedName(first) : first,
                              .internalName = second.empty() ? first : second,
                              .isData = scanner.TokenAfter(',', ",") == "data"});
    }
  }
}

void LinkX86_ParseCommandFile(LinkState& link, std::string_view text) {
  // Line ends separate tokens here, so each option can have its own line.
  for (DirectiveScanner scanner(text, " \n\r"); scanner.FindDirective('/');) {
    LinkX86_ParseOptionDirective(link, scanner);
  }
}
