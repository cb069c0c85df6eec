// The function scanner: C, C++ and Objective-C definitions by a brace-balancing walk, Java
// methods by their classes, and the code hunks of object dump listings.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ide/app/services/Syntax.h"
#include "ide/app/support/FileKinds.h"

namespace {

// Turns a NUL-terminated source text into entries of name, byte range and flags, by one scanner
// per kind of file, which the constructor picks and runs. The scanners share the Walker steps,
// which pass over comments, literals and bracketed groups so that their contents aren't taken for
// code, and hand each result to Add. Entries come in text order until SortByName is called. The
// line-end functions at the bottom are independent of the scanners: one finds the kind, the other
// two convert to LF and back. This flag is atomic because it is shared by all scans, on whatever
// thread they run.
std::atomic<bool> relaxedParsing{false};

// Names are cut to this many bytes, so the name array of an entry needs at least one more for the
// final NUL.
constexpr size_t kMaxName = 127;

// The cast matters: a char above 0x7F may be negative, and isalnum is undefined for such values.
bool IsIdent(char c) { return isalnum(uint8_t(c)) || c == '_'; }
bool IsIdentStart(char c) { return isalpha(uint8_t(c)) || c == '_'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Steps over a NUL-terminated text; none goes past the NUL.
struct Walker {
  static const char* SkipSpaceAndComments(const char* p) {
    while (*p) {
      if (isspace(uint8_t(*p))) {
        p++;
      } else if (p[0] == '/' && p[1] == '*') {
        const char* end = strstr(p + 2, "*/");
        // A comment that isn't closed runs to the end of the text.
        p = end ? end + 2 : p + strlen(p);
      } else if (p[0] == '/' && p[1] == '/') {
        p += 2;
        while (*p && *p != '\n') {
          // A backslash takes the next character with it, so a line comment that ends in one goes
          // on in the next line. The test of p[1] keeps a backslash at the very end from stepping
          // over the NUL.
          if (*p == '\\' && p[1]) p++;
          p++;
        }
        if (*p) p++;
      } else {
        break;
      }
    }
    return p;
  }

  static const char* SkipLiteral(const char* p) {
    const char quote = *p++;
    while (*p && *p != quote) {
      if (*p == '\\' && p[1]) p++;
      p++;
    }
    return *p ? p + 1 : p;
  }

  // From '#' to the end of the line; a backslash continues it.
  static const char* SkipPreprocessorLine(const char* p) {
    while (*p && *p != '\n') {
      if (*p == '\\' && p[1]) p++;
      p++;
    }
    // Stops at the LF, not past it: SkipBalanced has to see that LF to know that a directive on
    // the next line stands at a line start.
    return p;
  }

  // After the opening bracket, to just past the matching closing one.
  static const char* SkipBalanced(const char* p, char open) {
    // Only the one kind of bracket is counted; others inside the group are plain characters. In
    // "(a[1)" the group ends at the parenthesis although the square bracket is still open.
    const char close = open == '(' ? ')' : open == '[' ? ']' : '}';
    int32_t depth = 1;
    bool lineStart = false;
    while (*p) {
      const char c = *p;
      if (c == '"' || c == '\'') {
        p = SkipLiteral(p);
      } else if (c == '/' && (p[1] == '*' || p[1] == '/')) {
        p = SkipSpaceAndComments(p);
      } else if (c == '#' && lineStart) {
        // A brace inside a macro definition, as in "#define BEGIN {", must not change the depth.
        p = SkipPreprocessorLine(p);
      } else {
        if (c == open) depth++;
        if (c == close && --depth == 0) return p + 1;
        p++;
      }
      // Judged by the character that the step began with; blanks leave the state alone, so an
      // indented '#' still counts as being at the line start.
      if (c == '\n') {
        lineStart = true;
      } else if (!IsBlank(c)) {
        lineStart = false;
      }
    }
    return p;
  }
};

const char* LineStartOf(const char* text, const char* p) {
  while (p > text && p[-1] != '\n') p--;
  return p;
}

// Cuts the name at kMaxName, so callers can append piece after piece without looking at the
// length.
void Append(std::string& name, std::string_view more) {
  if (name.size() >= kMaxName) return;
  name.append(more.substr(0, kMaxName - name.size()));
}

}  // namespace

void FunctionList::SetRelaxedParsing(bool relaxed) { relaxedParsing = relaxed; }

// The array comes from realloc, so it is freed the same way, and FunctionEntry has to stay a plain
// struct that can be moved bytewise.
FunctionList::~FunctionList() { free(entries_); }

void FunctionList::Add(const std::string& name, int32_t start, int32_t end, int32_t nameStart,
                       int32_t nameEnd, uint16_t flags) {
  if (count_ == capacity_) {
    // Capacity goes 10, 20, 40 and so on.
    const int32_t capacity = capacity_ ? capacity_ * 2 : 10;
    auto* grown = static_cast<FunctionEntry*>(realloc(entries_, capacity * sizeof(FunctionEntry)));
    // A failed realloc leaves the old block valid, so the entries so far are kept and just this
    // one is dropped.
    if (!grown) return;
    entries_ = grown;
    capacity_ = capacity;
  }
  FunctionEntry& entry = entries_[count_++];
  // The zeros behind the copied name end it for the strcmp in SortByName.
  memset(&entry, 0, sizeof entry);
  const size_t length = std::min(name.size(), kMaxName);
  memcpy(entry.name, name.data(), length);
  entry.start = start;
  entry.end = end;
  entry.nameStart = nameStart;
  entry.nameEnd = nameEnd;
  entry.flags = flags;
}

FunctionList::FunctionList(const char* text, int32_t caret, int32_t kind, bool qualified)
    : text_(text) {
  switch (kind) {
    case kKindHeader:
    case kKindCSource:
    case kKindCppSource:
      count_ = 0;
      ScanC(caret, qualified);
      break;
    case kKindJavaSource:
      count_ = 0;
      ScanJava(caret);
      break;
    case kKindDump:
      count_ = 0;
      ScanDump(caret);
      break;
    default: break;
  }
}

void FunctionList::SortByName() {
  if (count_ < 2) return;
  // Stable, so overloads with the same name stay in the order of the text. The comparison is by
  // bytes: "Zoom" comes before "alpha".
  std::stable_sort(entries_, entries_ + count_, [](const FunctionEntry& a, const FunctionEntry& b) {
    return strcmp(a.name, b.name) < 0;
  });
}

// C, C++ and Objective-C

namespace {

// The identifiers of template arguments: "<A, B>".
const char* TemplateArguments(const char* p, std::string& name) {
  const char* q = p;
  if (*q != '<') return p;
  q++;
  while (IsBlank(*q)) q++;
  // The operators "<" and "<<" also get here after the word "operator"; without an identifier
  // behind the bracket nothing is consumed, and the caller reads them as operator symbols.
  if (!IsIdentStart(*q)) return p;
  Append(name, "<");
  int32_t depth = 1;
  bool needsSeparator = false;
  while (*q && depth > 0 && *q != ';' && *q != '{') {
    if (IsIdent(*q)) {
      const char* word = q;
      while (IsIdent(*q)) q++;
      if (needsSeparator) Append(name, " ");
      Append(name, std::string_view(word, q - word));
      needsSeparator = true;
    } else {
      // Commas are kept, other punctuation is dropped and inner brackets only change the depth:
      // "<Key, List<int>>" gives "<Key, List int>".
      if (*q == ',') {
        Append(name, ", ");
        needsSeparator = false;
      } else if (*q == '<') {
        depth++;
      } else if (*q == '>') {
        depth--;
      }
      q++;
    }
  }
  // Missing when a ';' or '{' or the end of the text cut the list short, as after a less-than sign
  // in an expression.
  if (depth == 0) Append(name, ">");
  return q;
}

bool IsWord(const char* p, const char* word, bool noCase = false) {
  const size_t n = strlen(word);
  if ((noCase ? strncasecmp(p, word, n) : strncmp(p, word, n)) != 0) return false;
  // Checks the end of the word alone, so "constant" isn't "const". That a word starts at p is up
  // to the caller.
  return !IsIdent(p[n]);
}

}  // namespace

void FunctionList::ScanC(int32_t caret, bool qualified) {
  const char* text = text_;
  const char* p = text;
  // Read once, so that a change of the setting during the scan can't mix the two ways of parsing
  // in one list.
  const bool relaxed = relaxedParsing;
  while (*p) {
    p = Walker::SkipSpaceAndComments(p);
    const char c = *p;
    if (!c) break;
    if (c == '"' || c == '\'') {
      p = Walker::SkipLiteral(p);
    } else if (c == '(' || c == '[' || c == '{') {
      // Brackets met at this level are passed over whole, so the functions inside a class body
      // aren't listed.
      p = Walker::SkipBalanced(p + 1, c);
    } else if (c == '#') {
      const char* q = p + 1;
      while (IsBlank(*q)) q++;
      if (IsWord(q, "pragma")) {
        q += 6;
        while (IsBlank(*q)) q++;
        if (IsWord(q, "mark")) {
          q += 4;
          while (IsBlank(*q)) q++;
          const char* nameEnd = q;
          while (*nameEnd && *nameEnd != '\n' && *nameEnd != '\r' && nameEnd - q < 127) nameEnd++;
          const int32_t start = int32_t(p - text);
          const char* lineEnd = Walker::SkipPreprocessorLine(p);
          const int32_t end = int32_t(lineEnd - text) + (*lineEnd == '\n' ? 1 : 0);
          Add(std::string(q, nameEnd - q), start, end, int32_t(q - text), int32_t(nameEnd - text),
              caret >= start && caret < end ? FunctionEntry::kHoldsCaret : 0);
          p = lineEnd;
          continue;
        }
      }
      p = Walker::SkipPreprocessorLine(p);
    } else if (IsIdentStart(c)) {
      // Each identifier is tried as the start of a name. In "int Foo() {}" the first try fails at
      // "int", which no parenthesis follows, and the second one finds "Foo".
      p = ScanCCandidate(p, caret, qualified, relaxed);
    } else {
      p++;
    }
  }
}

const char* FunctionList::ScanCCandidate(const char* p, int32_t caret, bool qualified,
                                         bool relaxed) {
  const char* text = text_;
  // The entry begins with the line, so a return type on the same line belongs to it.
  const char* start = LineStartOf(text, p);
  const char* nameStart = p;
  std::string name;
  const char* q = p;
  while (IsIdent(*q)) q++;
  Append(name, std::string_view(p, q - p));
  if (name.size() > 126) name.resize(126);
  const char* afterName = q;
  q = TemplateArguments(q, name);
  bool destructor = false;
  std::string_view lastPart(p, afterName - p);
  while (q[0] == ':' && q[1] == ':') {
    q += 2;
    if (qualified) {
      Append(name, "::");
    } else {
      // Unqualified, each "::" throws away what came before: "A::~A" ends as "~A", with the name's
      // range starting behind the "::".
      name.clear();
      nameStart = q;
    }
    while (IsBlank(*q)) q++;
    if (*q == '~') {
      Append(name, "~");
      destructor = true;
      q++;
    }
    const char* part = q;
    while (IsIdent(*q)) q++;
    Append(name, std::string_view(part, q - part));
    lastPart = std::string_view(part, q - part);
    q = TemplateArguments(q, name);
  }
  const char* nameEnd = q;
  if (lastPart == "operator" && !destructor) {
    Append(name, " ");
    const char* r = q;
    while (IsBlank(*r)) r++;
    // These parentheses are part of the name; the parameter list is the next pair.
    // "operator()(int)" becomes "operator ()".
    if (r[0] == '(' && r[1] == ')') {
      Append(name, "() ");
      r += 2;
    }
    while (*r && *r != '(' && *r != ';' && *r != '{') {
      while (IsBlank(*r)) r++;
      if (*r == '(' || !*r) break;
      const char* token = r;
      if (IsIdent(*r)) {
        while (IsIdent(*r)) r++;
      } else {
        while (*r && !IsIdent(*r) && !isspace(uint8_t(*r)) && *r != '(' &&
               !(r[0] == '/' && (r[1] == '/' || r[1] == '*')))
          r++;
      }
      // No progress, as at a comment or a line end; without this the loop would never finish.
      if (r == token) break;
      Append(name, std::string_view(token, r - token));
      Append(name, " ");
    }
    q = r;
    nameEnd = r;
    while (!name.empty() && name.back() == ' ') name.pop_back();
  }
  const char* open = Walker::SkipSpaceAndComments(q);
  if (*open != '(') return afterName > p ? afterName : p + 1;
  const char* r = Walker::SkipBalanced(open + 1, '(');
  r = Walker::SkipSpaceAndComments(r);
  bool accepted = false;
  // Relaxed, anything that starts with a word may stand between the parameters and the body, such
  // as the old style "int f(a) int a; {". Otherwise just const, throw, an initializer list and
  // directives may, and that example is refused.
  if (relaxed) {
    if (*r == ':') {
      while (*r && *r != '{' && *r != ';') r++;
      if (*r == '{') r = Walker::SkipBalanced(r + 1, '{');
      accepted = true;
    } else if (IsIdentStart(*r) || *r == '{') {
      while (*r && *r != '{') r++;
      if (*r == '{') r = Walker::SkipBalanced(r + 1, '{');
      accepted = true;
    }
  } else {
    if (IsWord(r, "const")) r = Walker::SkipSpaceAndComments(r + 5);
    // Case is ignored, so a macro spelled THROW is taken as well.
    if (IsWord(r, "throw", true)) {
      r = Walker::SkipSpaceAndComments(r + 5);
      if (*r == '(') r = Walker::SkipSpaceAndComments(Walker::SkipBalanced(r + 1, '('));
    }
    if (*r == ':') {
      do {
        r = Walker::SkipSpaceAndComments(r + 1);
        while (IsIdent(*r) || (r[0] == ':' && r[1] == ':')) r += IsIdent(*r) ? 1 : 2;
        r = Walker::SkipSpaceAndComments(r);
        // A brace directly after a member's name is its initializer; one after a finished
        // initializer opens the body. In ": a(1), b{2} {" the loop ends before the last brace,
        // since no comma precedes it.
        if (*r == '(' || *r == '{') {
          r = Walker::SkipBalanced(r + 1, *r);
          r = Walker::SkipSpaceAndComments(r);
        }
        while (*r == '#') r = Walker::SkipSpaceAndComments(Walker::SkipPreprocessorLine(r));
      } while (*r == ',');
    }
    while (*r == '#') r = Walker::SkipSpaceAndComments(Walker::SkipPreprocessorLine(r));
    if (*r == '{') {
      r = Walker::SkipBalanced(r + 1, '{');
      accepted = true;
    }
  }
  // A declaration or a macro call. Going back to just behind the first identifier lets the scan
  // try the names that follow.
  if (!accepted) return afterName;
  const char* end = *r == '\n' ? r + 1 : r;
  const int32_t s = int32_t(start - text), e = int32_t(end - text);
  Add(name, s, e, int32_t(nameStart - text), int32_t(nameEnd - text),
      caret >= s && caret < e ? FunctionEntry::kHoldsCaret : 0);
  // The scan goes on behind the body, so calls inside it are never tried as definitions.
  return end;
}

// Java

void FunctionList::ScanJava(int32_t caret) {
  const char* text = text_;
  const char* p = text;
  while (*p) {
    // The next "class" or "interface" as a word.
    const char* found = nullptr;
    bool isInterface = false;
    for (const char* q = p; *q; q++) {
      if (*q == '"' || *q == '\'') {
        // The loop's own q++ makes up for the 1 taken off here and below.
        q = Walker::SkipLiteral(q) - 1;
        continue;
      }
      if (q[0] == '/' && (q[1] == '/' || q[1] == '*')) {
        q = Walker::SkipSpaceAndComments(q) - 1;
        continue;
      }
      // Both neighbours are checked, so neither "subclass" nor "classes" is found.
      if ((q == text || !IsIdent(q[-1])) && (IsWord(q, "class") || IsWord(q, "interface"))) {
        found = q;
        isInterface = *q == 'i';
        break;
      }
    }
    if (!found) return;
    const char* q = Walker::SkipSpaceAndComments(found + (isInterface ? 9 : 5));
    const char* className = q;
    while (IsIdent(*q)) q++;
    const std::string cls(className, std::min<size_t>(q - className, 126));
    while (*q && *q != '{') q++;
    if (!*q) return;
    // Returns behind the class's closing brace, from where the next class is looked for.
    p = ScanJavaClass(q + 1, cls, isInterface, caret);
  }
}

const char* FunctionList::ScanJavaClass(const char* p, const std::string& cls, bool isInterface,
                                        int32_t caret) {
  const char* text = text_;
  // Where the current member's declaration begins; it moves on after each ';', block and method,
  // and the test for methods without a body reads from here.
  const char* statement = p;
  while (*p) {
    p = Walker::SkipSpaceAndComments(p);
    const char c = *p;
    if (!c) break;
    // Inner blocks are passed over whole, so this brace closes the class itself.
    if (c == '}') return p + 1;
    if (c == ';') {
      statement = ++p;
    } else if (c == '"' || c == '\'') {
      p = Walker::SkipLiteral(p);
    } else if (c == '(' || c == '[' || c == '{') {
      p = Walker::SkipBalanced(p + 1, c);
      if (c == '{') statement = p;
    } else if (IsIdentStart(c)) {
      const char* nameStart = p;
      while (IsIdent(*p)) p++;
      const char* nameEnd = p;
      const char* open = Walker::SkipSpaceAndComments(p);
      if (*open != '(') continue;
      const char* after = Walker::SkipSpaceAndComments(Walker::SkipBalanced(open + 1, '('));
      // Part of an expression or a list, as in "int a = f(1), b;", not a method's head.
      if (*after == '(' || *after == ',' || *after == '=') {
        p = after;
        continue;
      }
      const char* r = after;
      while (*r && *r != ';' && *r != '{') r++;
      bool accepted = false;
      const char* end = r;
      if (*r == '{') {
        end = Walker::SkipBalanced(r + 1, '{');
        accepted = true;
      } else if (*r == ';') {
        const std::string before(statement, nameStart - statement);
        const bool assigned = before.find('=') != std::string::npos;
        auto hasWord = [&](const char* word) {
          for (size_t at = before.find(word); at != std::string::npos;
               at = before.find(word, at + 1)) {
            const size_t n = strlen(word);
            if ((at == 0 || !IsIdent(before[at - 1])) &&
                (at + n >= before.size() || !IsIdent(before[at + n])))
              return true;
          }
          return false;
        };
        // A method without a body counts in an interface, or when declared abstract or native.
        // "int n = count();" has an '=' before the name and is refused.
        accepted = !assigned && (isInterface || hasWord("abstract") || hasWord("native"));
        end = r + 1;
      }
      if (accepted) {
        std::string name = cls + ".";
        // The inner min keeps the unsigned subtraction from wrapping: a class name of 126 bytes
        // plus the dot makes 127, which leaves room for 0 more.
        name.append(nameStart, std::min<size_t>(nameEnd - nameStart,
                                                126 - std::min<size_t>(126, name.size())));
        const char* start = LineStartOf(text, nameStart);
        const char* stop = *end == '\n' ? end + 1 : end;
        const int32_t s = int32_t(start - text), e = int32_t(stop - text);
        Add(name, s, e, int32_t(nameStart - text), int32_t(nameEnd - text),
            caret >= s && caret < e ? FunctionEntry::kHoldsCaret : 0);
      }
      p = *r ? end : r;
      statement = p;
    } else {
      p++;
    }
  }
  return p;
}

// Dump listings

void FunctionList::ScanDump(int32_t caret) {
  const char* text = text_;
  for (const char* hit = strstr(text, "AL_CODE"); hit; hit = strstr(hit + 7, "AL_CODE")) {
    const char* start = LineStartOf(text, hit);
    const char* quote = strchr(hit, '"');
    // Without a quote the name is empty and sits just behind the tag.
    const char* nameStart = quote ? quote + 1 : hit + 7;
    const char* nameEnd = nameStart;
    while (quote && *nameEnd && *nameEnd != '"' && *nameEnd != '\n' && nameEnd - nameStart < 126)
      nameEnd++;
    // A hunk reaches through the next blank line, or to the end of the text when there is none.
    const char* blank = strstr(hit, "\n\n");
    const char* end = blank ? blank + 2 : text + strlen(text);
    const int32_t s = int32_t(start - text), e = int32_t(end - text);
    // The tag searched for is the common tail of LOCAL_CODE and GLOBAL_CODE; the letter before it
    // tells them apart.
    uint16_t flags = hit > text && hit[-1] == 'C' ? FunctionEntry::kLocalHunk : 0;
    // The end is included here, unlike in the other scanners, so a caret at the very end of the
    // text is still in the last hunk.
    if (caret >= s && caret <= e) flags |= FunctionEntry::kHoldsCaret;
    Add(std::string(nameStart, nameEnd - nameStart), s, e, int32_t(nameStart - text),
        int32_t(nameEnd - text), flags);
  }
}

// Line ends

int32_t DetectLineEndings(const char* text) {
  // The first line end decides for the whole text, however the later ones look; a text without any
  // counts as LF.
  for (const char* p = text; *p; p++) {
    if (*p == '\n') return kNewlineEnds;
    if (*p == '\r') return p[1] == '\n' ? kCrLfEnds : kCarriageReturnEnds;
  }
  return kNewlineEnds;
}

// Works in place, which is possible because the text never grows. The buffer needs a byte beyond
// the length for the NUL.
void ConvertToNewlines(char* text, int64_t* length, int32_t kind,
                       std::vector<StrayLineEnd>* strays) {
  if (kind != kCarriageReturnEnds && kind != kCrLfEnds) return;
  int64_t to = 0;
  char previous = 0;
  for (int64_t from = 0; from < *length; from++) {
    const char byte = text[from];
    // Kept in a variable because the byte before may have been overwritten already.
    const bool afterCr = previous == '\r';
    previous = byte;
    if (byte != '\r' && byte != '\n') {
      text[to++] = byte;
      continue;
    }
    const bool pairFollows = byte == '\r' && from + 1 < *length && text[from + 1] == '\n';
    if (kind == kCrLfEnds && pairFollows) continue;  // its LF stands for the pair
    const bool ofTheKind = kind == kCarriageReturnEnds ? byte == '\r' : byte == '\n' && afterCr;
    // Offsets are those of the converted text and ascend. With CR LF as the kind, "a\r\nb\nc"
    // becomes "a\nb\nc" and the second LF is recorded at offset 3.
    if (!ofTheKind && strays) strays->push_back({int32_t(to), byte});
    text[to++] = '\n';
  }
  *length = to;
  text[to] = '\0';
}

char* ConvertFromNewlines(const char* text, int64_t* length, int32_t kind,
                          const std::vector<StrayLineEnd>& strays) {
  const int64_t breaks = std::count(text, text + *length, '\n');
  // An upper bound: a stray takes one byte where two were counted.
  const int64_t size = kind == kCrLfEnds ? *length + breaks : *length;
  char* out = static_cast<char*>(malloc(size + 1));
  // On failure the length is left as it was; otherwise the caller gets a malloc block to free.
  if (!out) return nullptr;
  auto stray = strays.begin();
  int64_t to = 0;
  for (int64_t from = 0; from < *length; from++) {
    while (stray != strays.end() && stray->offset < from) ++stray;
    // The strays must be in ascending order, since the iterator never goes back. One whose offset
    // no longer holds an LF is ignored.
    const bool kept = stray != strays.end() && stray->offset == from;
    if (text[from] == '\n' && kept) {
      out[to++] = stray->byte;
    } else if (text[from] == '\n' && kind == kCarriageReturnEnds) {
      out[to++] = '\r';
    } else if (text[from] == '\n' && kind == kCrLfEnds) {
      out[to++] = '\r';
      out[to++] = '\n';
    } else {
      out[to++] = text[from];
    }
  }
  out[to] = '\0';
  *length = to;
  return out;
}
