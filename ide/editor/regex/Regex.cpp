/*
 * Compiles a pattern into a byte program, runs it over text by backtracking and fills in a
 * replacement from the match found. RegexCompiler parses by recursive descent and appends linked
 * nodes to the RegexProgram's vector; RegexCompile then derives hints that let RegexMatcher skip
 * hopeless positions. Group offsets are stored in the program, and FindInText keeps a copy of the
 * match, so Substitute needs no text. The free functions at the end share one current program:
 * RegexPrepare comes first, then a find, then a substitution.
 */
#include "ide/editor/regex/Regex.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ide/editor/regex/LiteralSearch.h"
#include "platform/interface/Alert.h"

namespace {

// Node program: an opcode, a 16-bit offset to the next node (high byte first; LOOP's points back),
// then the operand.
enum Opcode : uint8_t {
  END = 0,
  LINE_START = 1,
  LINE_END = 2,
  ANY = 3,
  ONE_OF = 4,
  NONE_OF = 5,
  ALTERNATIVE = 6,
  LOOP = 7,
  LITERAL = 8,
  EMPTY = 9,
  STAR = 10,
  PLUS = 11,
  // The group's number is added to the opcode: group 2 opens with 22 and closes with 32. An
  // eleventh number would make OPEN + 10 equal to CLOSE.
  OPEN = 20,
  CLOSE = 30,
};

constexpr uint8_t kMagic = 0x9C;
constexpr int32_t kNodeSize = 3;
// Links hold 16 bits, so a program must stay small enough for any offset in it to fit.
constexpr int32_t kLargestProgram = 0x7FFF;
// The limit on nested RegexMatch calls, which keeps a long backtrack from exhausting the stack.
constexpr int32_t kDeepest = 1000;

constexpr const char kMeta[] = "^$.[()|?+*\\";

// What the parser knows of an item.
constexpr int32_t NON_EMPTY = 0x1;
// The item is one node that takes exactly one byte, so STAR or PLUS can count its repeats in a
// plain loop.
constexpr int32_t SINGLE = 0x2;
// The item begins with a repeat, so a match has no fixed first text to look for.
constexpr int32_t STARTS_REPEATED = 0x4;

bool IsRepeat(char c) { return c == '*' || c == '+' || c == '?'; }

// Folds ASCII letters only; bytes from 0x80 up pass unchanged.
uint8_t Fold(uint8_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Replaces \t, \r and \n by their characters; \\ stays as it is.
void ExpandEscapes(char* text) {
  // Works in place: each step writes no more than it reads, so out never overtakes in. Other
  // escapes are copied as pairs, so in \\n the second backslash is not taken for the start of \n.
  char* out = text;
  for (const char* in = text; *in;) {
    if (in[0] == '\\' && (in[1] == 't' || in[1] == 'r' || in[1] == 'n')) {
      *out++ = in[1] == 't' ? '\t' : in[1] == 'r' ? '\r' : '\n';
      in += 2;
    } else if (in[0] == '\\' && in[1] != '\0') {
      *out++ = *in++;
      *out++ = *in++;
    } else {
      *out++ = *in++;
    }
  }
  *out = '\0';
}

// Copies at most 255 bytes into a 256-byte buffer.
void CopyPattern(char (&buffer)[RegexProgram::kMaxPattern + 1], const char* text) {
  // A null text becomes an empty one. strncpy also fills the rest of the buffer with zeros, which
  // lets RegexCompile fold the whole array.
  strncpy(buffer, text ? text : "", RegexProgram::kMaxPattern);
  buffer[RegexProgram::kMaxPattern] = '\0';
}

// The first place at or after `from` where the literal stands whole before `limit`, or -1. The
// literal of a folding program is folded already; the text is folded as it is read.
int32_t FindLiteral(const char* text, int32_t from, int32_t limit, const char* literal,
                    int32_t length, bool fold) {
  if (!fold) return FindLiteralForward(text, from, limit, literal, length);
  if (length <= 0 || from < 0 || limit - from < length) return -1;
  // A skip search on the literal's last byte.
  uint8_t skip[256];
  // The steps fit a byte because a pattern, and so a literal, has at most 255 bytes.
  std::fill(std::begin(skip), std::end(skip), uint8_t(length));
  // The last byte is left out, since its step would be 0 and the search would stand still. For
  // "abc" the steps are a = 2, b = 1 and 3 for the rest; in "xxabc" the byte at 2 is a, so pos
  // goes from 0 to 2 and matches.
  for (int32_t i = 0; i < length - 1; i++) skip[uint8_t(literal[i])] = uint8_t(length - 1 - i);
  for (int32_t pos = from; pos + length <= limit;) {
    const uint8_t last = Fold(uint8_t(text[pos + length - 1]));
    if (last == uint8_t(literal[length - 1])) {
      int32_t i = 0;
      while (i < length - 1 && Fold(uint8_t(text[pos + i])) == uint8_t(literal[i])) i++;
      if (i == length - 1) return pos;
    }
    pos += skip[last];
  }
  return -1;
}

bool IsWordByte(uint8_t c) {
  // From 0x80 up, all bytes count as part of a word except 0xC7, 0xC8 and 0xD2 to 0xD5.
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') ||
         (c >= 0x80 && c <= 0xC6) || (c >= 0xC9 && c <= 0xD1) || c >= 0xD6;
}

// Whether a match may start or end at pos for Entire Word. Nothing at or past limit is read.
bool IsWordStartAt(const char* text, int32_t pos, int32_t origin, int32_t limit) {
  // The order matters: the first two tests keep text[pos - 1] and text[pos] from being read out of
  // bounds. "cat" may not start inside "concat", where both n and c are word bytes.
  return pos == origin || pos >= limit || !IsWordByte(text[pos]) || !IsWordByte(text[pos - 1]);
}

bool IsWordEndAt(const char* text, int32_t pos, int32_t limit) {
  return pos == limit || !IsWordByte(text[pos]) || (pos > 0 && !IsWordByte(text[pos - 1]));
}

}  // namespace

// Several codes share one text. Null, for code 0, means there is nothing to show.
const char* RegexErrorText(int32_t code) {
  switch (code) {
    case 0: return nullptr;
    case REGEX_TOO_BIG:
    case REGEX_NESTED_REPEAT: return "Expression too complicated.";
    case REGEX_NO_MEMORY: return "Out of memory.";
    case REGEX_TOO_MANY_GROUPS: return "Too many sub-expressions.";
    case REGEX_UNMATCHED_PARENTHESIS: return "Unmatching parenthesis.";
    case REGEX_EMPTY_REPEATED: return "Cannot use *+.";
    case REGEX_BAD_RANGE: return "Invalid [] range.";
    case REGEX_UNMATCHED_BRACKET: return "Unmatched bracket.";
    case REGEX_REPEAT_OF_NOTHING: return "Cannot use ?+*.";
    case REGEX_TRAILING_BACKSLASH: return "Pattern ends with an extra .";
    case REGEX_TOO_DEEP:
      return "We have passed our safe limit on recursion while trying to evaluate an expression.";
    default: return "Regular expression internal error.";
  }
}

// The compiler

class RegexCompiler {
 public:
  RegexCompiler(const char* pattern, std::vector<uint8_t>& program)
      : parse_(pattern), program_(program) {}

  // The first node of the program, or -1 after an error, whose code is then in error.
  int32_t Compile(int32_t* flags) {
    // The magic byte takes offset 0, so the first node is at 1, where RegexTry starts.
    program_.push_back(kMagic);
    return Expression(false, flags);
  }

  int32_t error = 0;

 private:
  // Nodes are addressed by their offset in the program.
  int32_t Node(uint8_t op) {
    // An offset stays valid when the vector grows, which a pointer would not.
    const int32_t at = program_.size();
    program_.insert(program_.end(), {op, 0, 0});
    return at;
  }
  void Byte(uint8_t byte) { program_.push_back(byte); }
  // Moves everything from `before` on by one node. Links are relative, so those inside the moved
  // item still hold, and nothing earlier may point into the item yet: Branch links a piece only
  // after Piece returns.
  void Insert(uint8_t op, int32_t before) {
    program_.insert(program_.begin() + before, {op, 0, 0});
  }
  int32_t Next(int32_t node) const {
    const int32_t offset = program_[node + 1] << 8 | program_[node + 2];
    // Offset 0 marks the end of a chain, as no node links to itself.
    if (offset == 0) return -1;
    return program_[node] == LOOP ? node - offset : node + offset;
  }
  // Links the last node of the chain at node to target.
  void Tail(int32_t node, int32_t target) {
    // Walks to the node that has no link yet, so a whole chain can be extended from its head. An
    // item that is a group or a repeat has several nodes in its chain.
    int32_t last = node;
    for (int32_t next; (next = Next(last)) >= 0;) last = next;
    const int32_t offset = program_[last] == LOOP ? last - target : target - last;
    program_[last + 1] = uint8_t(offset >> 8);
    program_[last + 2] = uint8_t(offset);
  }
  // Tail on the operand of an alternative.
  void OperandTail(int32_t node, int32_t target) {
    // The operand starts right behind the alternative's header. Other nodes are passed over, so
    // callers may hand in any node of a chain.
    if (node >= 0 && program_[node] == ALTERNATIVE) Tail(node + kNodeSize, target);
  }
  int32_t Fail(int32_t code) {
    // The first error is kept; callers only pass the -1 upwards.
    if (!error) error = code;
    return -1;
  }

  // Parses branches separated by |, down to the closing parenthesis or the end. For (a|b) the
  // chain is OPEN, alternative a, alternative b, CLOSE, and the operand of each alternative also
  // ends at CLOSE.
  int32_t Expression(bool paren, int32_t* flags) {
    *flags = NON_EMPTY;
    int32_t group = 0;
    int32_t result = -1;
    if (paren) {
      if (groups_ >= RegexProgram::kGroups) return Fail(REGEX_TOO_MANY_GROUPS);
      group = groups_++;
      result = Node(OPEN + group);
    }
    int32_t branchFlags;
    const int32_t first = Branch(&branchFlags);
    if (first < 0) return -1;
    if (result >= 0) {
      Tail(result, first);
    } else {
      result = first;
    }
    // One branch that can be empty makes the whole expression possibly empty.
    if (!(branchFlags & NON_EMPTY)) *flags &= ~NON_EMPTY;
    *flags |= branchFlags & STARTS_REPEATED;
    while (*parse_ == '|') {
      parse_++;
      const int32_t branch = Branch(&branchFlags);
      if (branch < 0) return -1;
      Tail(result, branch);
      if (!(branchFlags & NON_EMPTY)) *flags &= ~NON_EMPTY;
      *flags |= branchFlags & STARTS_REPEATED;
    }
    const int32_t ender = Node(paren ? CLOSE + group : END);
    Tail(result, ender);
    // The loop also meets the OPEN node and the ender itself, which OperandTail ignores. Without
    // these links a branch would run out of nodes after its last piece.
    for (int32_t branch = result; branch >= 0; branch = Next(branch)) OperandTail(branch, ender);
    // At the end of the pattern this steps past the terminator, but every caller then returns at
    // once without reading on.
    if (paren && *parse_++ != ')') return Fail(REGEX_UNMATCHED_PARENTHESIS);
    if (!paren && *parse_ != '\0') {
      return Fail(*parse_ == ')' ? REGEX_UNMATCHED_PARENTHESIS : REGEX_TRAILING_TEXT);
    }
    return result;
  }

  // Parses pieces in sequence and links each to the next. The alternative node comes first even if
  // there is no |; the matcher then steps straight into its operand.
  int32_t Branch(int32_t* flags) {
    *flags = 0;
    const int32_t result = Node(ALTERNATIVE);
    int32_t chain = -1;
    while (*parse_ != '\0' && *parse_ != '|' && *parse_ != ')') {
      int32_t pieceFlags;
      const int32_t latest = Piece(&pieceFlags);
      if (latest < 0) return -1;
      *flags |= pieceFlags & NON_EMPTY;
      // Only the first piece decides whether the branch starts with a repeat.
      if (chain < 0) {
        *flags |= pieceFlags & STARTS_REPEATED;
      } else {
        Tail(chain, latest);
      }
      chain = latest;
    }
    // An empty branch, as in (a|), still needs a node as its operand, and this one lands directly
    // behind the alternative.
    if (chain < 0) Node(EMPTY);
    return result;
  }

  // Parses an atom and the repeat that may follow it, and returns the head of the resulting chain.
  // The repeat nodes are put in front of the atom or behind it, so that head keeps the atom's
  // offset.
  int32_t Piece(int32_t* flags) {
    int32_t atomFlags;
    const int32_t atom = Atom(&atomFlags);
    if (atom < 0) return -1;
    const char op = *parse_;
    if (!IsRepeat(op)) {
      *flags = atomFlags;
      return atom;
    }
    // A loop over something empty, as in (a*)*, could go round without moving on. With ? there is
    // no loop, so it may follow such an atom.
    if (!(atomFlags & NON_EMPTY) && op != '?') return Fail(REGEX_EMPTY_REPEATED);
    *flags = op != '+' ? STARTS_REPEATED : NON_EMPTY | STARTS_REPEATED;
    if (op == '*' && (atomFlags & SINGLE)) {
      Insert(STAR, atom);
    } else if (op == '*') {
      // x* is an alternative of x, looping back to the alternative, and of nothing.
      Insert(ALTERNATIVE, atom);
      // The first call ties the end of x to the LOOP; the second follows that chain to the LOOP
      // and points it back at the alternative.
      OperandTail(atom, Node(LOOP));
      OperandTail(atom, atom);
      // The new alternative's operand is the EMPTY node that the next line appends right behind
      // it. That node also ends the chain from atom, so the next piece is linked there.
      Tail(atom, Node(ALTERNATIVE));
      Tail(atom, Node(EMPTY));
    } else if (op == '+' && (atomFlags & SINGLE)) {
      Insert(PLUS, atom);
    } else if (op == '+') {
      // x+ is x, then an alternative of looping back to x and of nothing.
      const int32_t next = Node(ALTERNATIVE);
      Tail(atom, next);
      // The LOOP is the operand of the alternative just made, because it is appended directly
      // after it.
      Tail(Node(LOOP), atom);
      Tail(next, Node(ALTERNATIVE));
      Tail(atom, Node(EMPTY));
    } else {
      // x? is an alternative of x and of nothing.
      Insert(ALTERNATIVE, atom);
      Tail(atom, Node(ALTERNATIVE));
      const int32_t nothing = Node(EMPTY);
      Tail(atom, nothing);
      // Taking x and taking nothing both continue from the same EMPTY node.
      OperandTail(atom, nothing);
    }
    parse_++;
    if (IsRepeat(*parse_)) return Fail(REGEX_NESTED_REPEAT);
    return atom;
  }

  // Parses one item. Every branch that succeeds leaves parse_ behind what it has used, so Piece
  // can look for a repeat there.
  int32_t Atom(int32_t* flags) {
    *flags = 0;
    const char c = *parse_++;
    switch (c) {
      case '^': return Node(LINE_START);
      case '$': return Node(LINE_END);
      case '.': *flags = NON_EMPTY | SINGLE; return Node(ANY);
      case '[': return List(flags);
      case '(': {
        int32_t groupFlags;
        const int32_t group = Expression(true, &groupFlags);
        if (group < 0) return -1;
        *flags = groupFlags & (NON_EMPTY | STARTS_REPEATED);
        return group;
      }
      // Branch stops before these characters, so they do not get here from a pattern.
      case '\0':
      case '|':
      case ')': return Fail(REGEX_MISSING_ATOM);
      case '?':
      case '+':
      case '*': return Fail(REGEX_REPEAT_OF_NOTHING);
      case '\\': {
        if (*parse_ == '\0') return Fail(REGEX_TRAILING_BACKSLASH);
        const int32_t node = Node(LITERAL);
        Byte(*parse_++);
        Byte('\0');
        *flags = NON_EMPTY | SINGLE;
        return node;
      }
      default: {
        parse_--;
        // For "abc*" this gives 3 and the repeat cuts it to 2: "ab" becomes one node, and the next
        // atom is "c" alone with the star. A ] is not in kMeta and stands for itself outside a
        // list.
        int32_t length = strcspn(parse_, kMeta);
        if (length <= 0) return Fail(REGEX_EMPTY_LITERAL);
        // A repeat applies to the last character alone.
        if (length > 1 && IsRepeat(parse_[length])) length--;
        *flags = NON_EMPTY | (length == 1 ? SINGLE : 0);
        const int32_t node = Node(LITERAL);
        for (int32_t i = 0; i < length; i++) Byte(*parse_++);
        Byte('\0');
        return node;
      }
    }
  }

  // Writes out every member of the list, ranges included, as a string ended by a zero byte.
  int32_t List(int32_t* flags) {
    int32_t node;
    if (*parse_ == '^') {
      node = Node(NONE_OF);
      parse_++;
    } else {
      node = Node(ONE_OF);
    }
    // In first place, ] and - are members; later ] ends the list and - makes a range.
    if (*parse_ == ']' || *parse_ == '-') Byte(*parse_++);
    while (*parse_ != '\0' && *parse_ != ']') {
      if (*parse_ == '-') {
        parse_++;
        if (*parse_ == ']' || *parse_ == '\0') {
          Byte('-');
          continue;
        }
        // The range's first character is already written, so filling starts one above it: a-d adds
        // b, c and d. For a-a, from is one more than to and nothing is added; z-a is an error.
        const int32_t from = uint8_t(parse_[-2]) + 1, to = uint8_t(*parse_);
        if (from > to + 1) return Fail(REGEX_BAD_RANGE);
        for (int32_t c = from; c <= to; c++) Byte(c);
        parse_++;
      } else {
        Byte(*parse_++);
      }
    }
    Byte('\0');
    if (*parse_ != ']') return Fail(REGEX_UNMATCHED_BRACKET);
    parse_++;
    *flags = NON_EMPTY | SINGLE;
    return node;
  }

  const char* parse_;
  std::vector<uint8_t>& program_;
  // Group 0 is the whole match and has no nodes, so parentheses count from 1.
  int32_t groups_ = 1;
};

std::unique_ptr<RegexProgram> RegexCompile(bool caseSensitive, const char* pattern,
                                           RegexErrorCallback callback) {
  auto report = [callback](int32_t code) {
    if (callback) callback(code);
  };
  if (!pattern) {
    report(REGEX_NO_PROGRAM);
    return nullptr;
  }
  char work[RegexProgram::kMaxPattern + 1];
  CopyPattern(work, pattern);
  const bool fold = !caseSensitive;
  if (fold) {
    // The pattern is folded once here and the text as it is read, so the two can be compared byte
    // by byte.
    for (char& c : work) c = char(Fold(uint8_t(c)));
  }
  ExpandEscapes(work);
  try {
    auto program = std::make_unique<RegexProgram>();
    program->fold_ = fold;
    program->callback_ = callback;
    std::fill(std::begin(program->groupStart_), std::end(program->groupStart_), -1);
    std::fill(std::begin(program->groupEnd_), std::end(program->groupEnd_), -1);
    RegexCompiler compiler(work, program->program_);
    int32_t flags;
    const int32_t first = compiler.Compile(&flags);
    if (first < 0) {
      report(compiler.error);
      return nullptr;
    }
    std::vector<uint8_t>& code = program->program_;
    if (int32_t(code.size()) >= kLargestProgram) {
      report(REGEX_TOO_BIG);
      return nullptr;
    }
    // Hints, for a single top-level branch.
    auto next = [&code](int32_t node) {
      const int32_t offset = code[node + 1] << 8 | code[node + 2];
      return offset == 0 ? -1 : code[node] == LOOP ? node - offset : node + offset;
    };
    const int32_t afterFirst = next(first);
    // The first alternative leads straight to END only when there is no | outside parentheses.
    // With more branches, no literal would be sure to occur in a match.
    if (afterFirst >= 0 && code[afterFirst] == END) {
      const int32_t start = first + kNodeSize;
      if (code[start] == LITERAL) {
        program->firstChar_ = code[start + kNodeSize];
        program->prefix_ = start + kNodeSize;
        program->prefixLength_ = strlen(reinterpret_cast<const char*>(&code[program->prefix_]));
      }
      if (flags & STARTS_REPEATED) {
        // Follows links, not operands, so literals inside groups and repeats, which a match may
        // lack, are not considered. Of the literals on the way the longest is kept, and the later
        // one on a tie: x*ab.cde keeps "cde".
        for (int32_t node = start; node >= 0; node = next(node)) {
          if (code[node] != LITERAL) continue;
          const int32_t length = strlen(reinterpret_cast<const char*>(&code[node + kNodeSize]));
          if (length >= program->mustLength_) {
            program->mustLiteral_ = node + kNodeSize;
            program->mustLength_ = length;
          }
        }
      }
    }
    program->anchored_ = work[0] == '^';
    return program;
  } catch (const std::bad_alloc&) {
    report(REGEX_NO_MEMORY);
    return nullptr;
  }
}

// The matcher

class RegexMatcher {
 public:
  RegexMatcher(RegexProgram& program, const char* text, int32_t limit)
      : program_(program), code_(program.program_), text_(text), limit_(limit) {}

  // Tries the positions from `from` in the direction of step; true with the match in group 0.
  bool RegexExecute(int32_t from, int32_t step);

 private:
  void Report(int32_t code) {
    // Only the first error is reported. stopped_ is never cleared, so a matcher serves a single
    // search.
    if (!stopped_ && program_.callback_) program_.callback_(code);
    stopped_ = true;
  }
  uint8_t At(int32_t pos) const { return program_.fold_ ? Fold(text_[pos]) : uint8_t(text_[pos]); }
  bool IsLineStart(int32_t pos) const { return pos == 0 || text_[pos - 1] == '\n'; }
  int32_t Next(int32_t node) const {
    const int32_t offset = code_[node + 1] << 8 | code_[node + 2];
    if (offset == 0) return -1;
    return code_[node] == LOOP ? node - offset : node + offset;
  }
  const char* Operand(int32_t node) const {
    return reinterpret_cast<const char*>(&code_[node + kNodeSize]);
  }
  bool InList(int32_t node, uint8_t c) const {
    // The list ends at its zero byte, so a zero byte in the text is in no list and NONE_OF accepts
    // it.
    for (const char* list = Operand(node); *list; list++) {
      if (uint8_t(*list) == c) return true;
    }
    return false;
  }
  bool RegexTry(int32_t at);
  bool RegexMatch(int32_t node);
  // Match at one level deeper.
  bool Nested(int32_t node) {
    depth_++;
    const bool matched = RegexMatch(node);
    depth_--;
    return matched;
  }
  int32_t RegexRepeat(int32_t node);
  bool LiteralAt(int32_t pos, const char* literal, int32_t length) const {
    if (pos + length > limit_) return false;
    for (int32_t i = 0; i < length; i++) {
      if (At(pos + i) != uint8_t(literal[i])) return false;
    }
    return true;
  }

  RegexProgram& program_;
  const std::vector<uint8_t>& code_;
  const char* text_;
  const int32_t limit_;
  // Where matching has got to; after a success it is the end of the match.
  int32_t cursor_ = 0;
  int32_t depth_ = 0;
  bool stopped_ = false;  // an error ended the search
};

bool RegexMatcher::RegexExecute(int32_t from, int32_t step) {
  if (code_.empty() || !text_) {
    Report(REGEX_NO_PROGRAM);
    return false;
  }
  if (code_[0] != kMagic) {
    Report(REGEX_CORRUPT_PROGRAM);
    return false;
  }
  from = std::clamp(from, 0, limit_);
  // One scan ahead saves trying every position when a needed literal is absent. It holds only
  // forwards: a backward search can find matches that lie before `from`.
  if (program_.mustLiteral_ >= 0 && step > 0 &&
      FindLiteral(text_, from, limit_, Operand(program_.mustLiteral_ - kNodeSize),
                  program_.mustLength_, program_.fold_) < 0) {
    return false;
  }
  // An error also counts as a hit here, to end the loops; returning !stopped_ then turns it into a
  // failure.
  auto tryAt = [this](int32_t pos) { return RegexTry(pos) || stopped_; };
  if (program_.anchored_) {
    if (step > 0) {
      for (int32_t pos = from; pos <= limit_; pos++) {
        if (IsLineStart(pos) && tryAt(pos)) return !stopped_;
      }
      return false;
    }
    // Each line start at or before `from`, the start of from's own line first.
    int32_t pos = from;
    // With "ab\ncd" and from 4, pos goes back to 3 and is tried, steps onto the newline at 2, then
    // goes back to 0.
    while (true) {
      while (pos > 0 && text_[pos - 1] != '\n') pos--;
      if (tryAt(pos)) return !stopped_;
      if (pos == 0) return false;
      pos--;  // onto the newline before this line
    }
  }
  if (program_.firstChar_ && step > 0) {
    // Every match begins with the first node's literal, so only the places where it stands are
    // tried.
    const char* prefix = reinterpret_cast<const char*>(&code_[program_.prefix_]);
    auto nextPlace = [&](int32_t pos) {
      return FindLiteral(text_, pos, limit_, prefix, program_.prefixLength_, program_.fold_);
    };
    for (int32_t pos = nextPlace(from); pos >= 0; pos = nextPlace(pos + 1)) {
      if (tryAt(pos)) return !stopped_;
    }
    return false;
  }
  if (program_.firstChar_) {
    const uint8_t first = program_.firstChar_;
    // A match needs its first byte before limit_, so limit_ itself is not tried or read.
    for (int32_t pos = std::min(from, limit_ - 1); pos >= 0; pos--) {
      if (At(pos) == first && tryAt(pos)) return !stopped_;
    }
    return false;
  }
  // Forwards, limit_ itself is tried too, since a pattern such as x* or $ can match there without
  // a byte.
  for (int32_t pos = from; step > 0 ? pos <= limit_ : pos >= 0; pos += step) {
    if (tryAt(pos)) return !stopped_;
  }
  return false;
}

bool RegexMatcher::RegexTry(int32_t at) {
  // Groups left by an earlier attempt must go, because RegexMatch keeps a group position that is
  // already set.
  std::fill(std::begin(program_.groupStart_), std::end(program_.groupStart_), -1);
  std::fill(std::begin(program_.groupEnd_), std::end(program_.groupEnd_), -1);
  cursor_ = at;
  depth_ = 0;
  if (!RegexMatch(1)) return false;
  program_.groupStart_[0] = at;
  program_.groupEnd_[0] = cursor_;
  return true;
}

// Matches everything from node to END, not just one item: each choice calls itself for the rest of
// the pattern. True therefore means the whole match is settled, and false lets the caller try its
// next choice.
bool RegexMatcher::RegexMatch(int32_t node) {
  if (stopped_) return false;
  // Each round of (a|b)* goes four levels deeper, so a run of 250 such letters ends in this error.
  if (depth_ > kDeepest) {
    Report(REGEX_TOO_DEEP);
    return false;
  }
  while (node >= 0) {
    const int32_t next = Next(node);
    const uint8_t op = code_[node];
    switch (op) {
      case LINE_START:
        if (!IsLineStart(cursor_)) return false;
        break;
      case LINE_END:
        if (cursor_ < limit_ && text_[cursor_] != '\n') return false;
        break;
      case ANY:
        if (cursor_ >= limit_ || text_[cursor_] == '\n') return false;
        cursor_++;
        break;
      case ONE_OF:
      case NONE_OF:
        if (cursor_ >= limit_ || InList(node, At(cursor_)) != (op == ONE_OF)) return false;
        cursor_++;
        break;
      case LITERAL: {
        const char* literal = Operand(node);
        const int32_t length = strlen(literal);
        if (!LiteralAt(cursor_, literal, length)) return false;
        cursor_ += length;
        break;
      }
      case EMPTY:
      case LOOP: break;
      case ALTERNATIVE:
        if (next < 0 || code_[next] != ALTERNATIVE) {
          node += kNodeSize;  // one alternative only: no choice to remember
          continue;
        }
        // The first alternative that lets the rest match wins, not the longest: a|ab finds "a" in
        // "ab". The cursor is put back before each further choice.
        for (int32_t alternative = node; alternative >= 0 && code_[alternative] == ALTERNATIVE;
             alternative = Next(alternative)) {
          const int32_t save = cursor_;
          if (Nested(alternative + kNodeSize)) return true;
          if (stopped_) return false;
          cursor_ = save;
        }
        return false;
      case STAR:
      case PLUS: {
        // If a literal comes next, counts that do not lead to its first byte are skipped without a
        // nested call. For a*ab on "aaab", count 3 meets b and is passed over, and count 2
        // succeeds.
        const uint8_t following = next >= 0 && code_[next] == LITERAL ? uint8_t(*Operand(next)) : 0;
        const int32_t least = op == STAR ? 0 : 1;
        const int32_t save = cursor_;
        // Takes as many as possible, then gives back one at a time. RegexRepeat's -1 after an
        // error is below either minimum, so the loop does not run.
        for (int32_t count = RegexRepeat(node + kNodeSize); count >= least; count--) {
          cursor_ = save + count;
          if (following == 0 || (cursor_ < limit_ && At(cursor_) == following)) {
            if (Nested(next)) return true;
            if (stopped_) return false;
          }
        }
        return false;
      }
      case END: return true;
      default:
        if (op > OPEN && op < OPEN + RegexProgram::kGroups) {
          const int32_t n = op - OPEN, save = cursor_;
          if (!Nested(next)) return false;
          // Positions are stored on the way back from a full match, so failed attempts leave none.
          // The last round of a repeated group returns first and is kept: (a|b)* on "ab" gives
          // group 1 as "b".
          if (program_.groupStart_[n] < 0) program_.groupStart_[n] = save;
          return true;
        }
        if (op > CLOSE && op < CLOSE + RegexProgram::kGroups) {
          const int32_t n = op - CLOSE, save = cursor_;
          if (!Nested(next)) return false;
          if (program_.groupEnd_[n] < 0) program_.groupEnd_[n] = save;
          return true;
        }
        Report(REGEX_UNKNOWN_NODE);
        return false;
    }
    node = next;
  }
  // Reached only if a chain ends without an END node.
  Report(REGEX_NULL_NODE);
  return false;
}

// Counts how often a SINGLE node matches from the cursor on, without moving it.
int32_t RegexMatcher::RegexRepeat(int32_t node) {
  int32_t pos = cursor_;
  switch (code_[node]) {
    case ANY:
      while (pos < limit_ && text_[pos] != '\n') pos++;
      break;
    case LITERAL: {
      const auto c = uint8_t(*Operand(node));
      while (pos < limit_ && At(pos) == c) pos++;
      break;
    }
    case ONE_OF:
    case NONE_OF:
      while (pos < limit_ && InList(node, At(pos)) == (code_[node] == ONE_OF)) pos++;
      break;
    default: Report(REGEX_UNKNOWN_NODE); return -1;
  }
  return pos - cursor_;
}

bool RegexProgram::FindInText(bool backward, bool entireWord, const char* text, int32_t start,
                              int32_t limit, int32_t* matchStart, int32_t* matchEnd) {
  if (!text || limit < 0) return false;
  start = std::clamp(start, 0, limit);
  // A backward search wants a match that begins before start, though it may reach past it; before
  // 0 there is none.
  if (backward && start == 0) return false;
  RegexMatcher matcher(*this, text, limit);
  int32_t from = backward ? start - 1 : start;
  while (true) {
    if (!matcher.RegexExecute(from, backward ? -1 : 1)) return false;
    const int32_t found = groupStart_[0], end = groupEnd_[0];
    if (!entireWord || (IsWordStartAt(text, found, 0, limit) && IsWordEndAt(text, end, limit))) {
      *matchStart = found;
      *matchEnd = end;
      break;
    }
    // A match that is no entire word is dropped and the search goes on from the neighbouring
    // position.
    from = backward ? found - 1 : found + 1;
    // RegexExecute clamps its start, so without this test a rejected match at either end would be
    // found again for ever.
    if (from < 0 || from > limit) return false;
  }
  // Groups become offsets into this copy: for a match from 10 to 15, a group from 12 to 14 is
  // stored as 2 to 4. Unset groups stay at -1.
  matchCopy_.assign(text + *matchStart, *matchEnd - *matchStart);
  for (int32_t i = 0; i < kGroups; i++) {
    if (groupStart_[i] >= 0) groupStart_[i] -= *matchStart;
    if (groupEnd_[i] >= 0) groupEnd_[i] -= *matchStart;
  }
  return true;
}

// Puts the match in place of & and a group in place of \0 to \9; a backslash before anything else
// yields that character itself. After (a+)(b+) has matched "aabb", \2\1 gives "bbaa".
std::string RegexProgram::Substitute(const char* replacement) const {
  char work[kMaxPattern + 1];
  CopyPattern(work, replacement);
  ExpandEscapes(work);
  const int32_t matchLength = matchCopy_.size();
  auto group = [&](int32_t n) -> std::string_view {
    const int32_t from = std::clamp(groupStart_[n], 0, matchLength);
    const int32_t to = std::clamp(groupEnd_[n], 0, matchLength);
    // A group that took no part in the match, or matched nothing, yields an empty text.
    if (groupStart_[n] < 0 || groupEnd_[n] < 0 || to <= from) return {};
    return std::string_view(matchCopy_).substr(from, to - from);
  };
  std::string result;
  for (const char* c = work; *c; c++) {
    if (*c == '&') {
      result += matchCopy_;
    } else if (*c == '\\' && c[1] >= '0' && c[1] <= '9') {
      result += group(*++c - '0');
    } else if (*c == '\\' && c[1] != '\0') {
      result += *++c;
    } else {
      result += *c;
    }
  }
  return result;
}

// The current program

namespace {

// Each find changes the groups in this program, and Substitute works from the latest one.
std::unique_ptr<RegexProgram> current;

}  // namespace

std::atomic<int16_t> RegexLastError = 0;

RegexProgram* RegexCurrentProgram() { return current.get(); }

bool RegexPrepare(bool caseSensitive, const char* pattern, RegexErrorCallback callback) {
  // The old program goes first, so after a failed compile there is none: finds return false and
  // substitutions are empty.
  current.reset();
  current = RegexCompile(caseSensitive, pattern, callback);
  return current != nullptr;
}

bool RegexFindInText(bool backward, bool entireWord, const char* text, int32_t start, int32_t limit,
                     int32_t* matchStart, int32_t* matchEnd) {
  return current &&
         current->FindInText(backward, entireWord, text, start, limit, matchStart, matchEnd);
}

char* RegexSubstitute(const char* replacement) {
  const std::string text = current ? current->Substitute(replacement) : std::string();
  // The caller owns the result, which comes from malloc and so is released with free.
  char* copy = static_cast<char*>(malloc(text.size() + 1));
  if (!copy) throw std::bad_alloc();
  memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void RegexErrorAlert(int32_t code) {
  // The code is stored even if it has no text and no alert appears.
  RegexLastError = int16_t(code);
  if (const char* text = RegexErrorText(code)) (new QoAlert(nullptr, text, "OK"))->Go();
}
