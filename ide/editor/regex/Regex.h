// The regular expressions of Find and Replace: a pattern is compiled into a small node program and
// matched by backtracking, forwards or backwards through a text, with line anchors, case folding,
// groups \1 to \9 for the replacement, and numbered errors that a callback turns into messages.
//
// Syntax: . any character but LF; ^ a line start (as the pattern's first character it anchors the
// whole pattern, all alternatives); $ a line end; [list] [^list] with ranges a-z; \c the character
// c; (re) a group; re|re; *, + and ? after an atom; \t \r \n tab, CR and LF. Matching works on
// bytes.
//
// The IDE holds one current program for all searches; a search that runs in a thread of its own
// keeps its own RegexProgram.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Called with the code of a pattern or matching error.
using RegexErrorCallback = void (*)(int32_t code);

// The error codes.
enum : int32_t {
  REGEX_NO_PROGRAM = 1,
  REGEX_CORRUPT_PROGRAM = 2,
  REGEX_UNKNOWN_NODE = 3,
  REGEX_NULL_NODE = 4,
  REGEX_TRAILING_TEXT = 8,
  REGEX_MISSING_ATOM = 9,
  REGEX_EMPTY_LITERAL = 10,
  REGEX_TOO_BIG = 11,
  REGEX_NO_MEMORY = 12,
  REGEX_TOO_MANY_GROUPS = 13,
  REGEX_UNMATCHED_PARENTHESIS = 14,
  REGEX_EMPTY_REPEATED = 15,
  REGEX_NESTED_REPEAT = 16,
  REGEX_BAD_RANGE = 17,
  REGEX_UNMATCHED_BRACKET = 18,
  REGEX_REPEAT_OF_NOTHING = 19,
  REGEX_TRAILING_BACKSLASH = 20,
  REGEX_TOO_DEEP = 21,
};

// The message that the alert of an error shows; null for 0.
const char* RegexErrorText(int32_t code);

class RegexProgram {
 public:
  static constexpr int32_t kGroups = 10;
  static constexpr int32_t kMaxPattern = 255;

  // Searches text[start..limit) for a match, forwards from start or backwards from start - 1 (a
  // match may begin at each position before start). With entireWord a match must start and end at
  // word boundaries. Offsets are relative to text, which is never written.
  bool FindInText(bool backward, bool entireWord, const char* text, int32_t start, int32_t limit,
                  int32_t* matchStart, int32_t* matchEnd);

  // The replacement for the last match: & and \0 the match, \1 to \9 its groups, \c the character
  // c, and \t \r \n. Only the first 255 bytes of the replacement count.
  std::string Substitute(const char* replacement) const;

  // Of the last match, relative to its start; -1 for a group that took no part.
  int32_t GroupStart(int32_t n) const { return groupStart_[n]; }
  int32_t GroupEnd(int32_t n) const { return groupEnd_[n]; }
  const std::string& MatchCopy() const { return matchCopy_; }

 private:
  friend class RegexCompiler;
  friend class RegexMatcher;
  friend std::unique_ptr<RegexProgram> RegexCompile(bool, const char*, RegexErrorCallback);

  bool fold_ = false;
  RegexErrorCallback callback_ = nullptr;
  int32_t groupStart_[kGroups];
  int32_t groupEnd_[kGroups];
  uint8_t firstChar_ = 0;
  int32_t prefix_ = -1;  // the offset of the literal that every match begins with, or -1
  int32_t prefixLength_ = 0;
  bool anchored_ = false;
  int32_t mustLiteral_ = -1;  // the offset of the literal in the program, or -1
  int32_t mustLength_ = 0;
  std::string matchCopy_;
  std::vector<uint8_t> program_;  // the magic byte 0x9C, then the nodes
};

// Null, after reporting the error, when the pattern doesn't compile. Only the first 255 bytes of
// the pattern count.
std::unique_ptr<RegexProgram> RegexCompile(bool caseSensitive, const char* pattern,
                                           RegexErrorCallback callback);

// The current program, which every search compiles anew from the find string.

// Frees the current program and compiles the pattern in its place. True when it compiled.
bool RegexPrepare(bool caseSensitive, const char* pattern, RegexErrorCallback callback);
// The current program's FindInText; false without a program.
bool RegexFindInText(bool backward, bool entireWord, const char* text, int32_t start, int32_t limit,
                     int32_t* matchStart, int32_t* matchEnd);
// A newly allocated NUL-terminated replacement for the last match; free it with free().
char* RegexSubstitute(const char* replacement);
// Null until the first RegexPrepare, and after one whose pattern didn't compile.
RegexProgram* RegexCurrentProgram();

// The error callback of Find: notes the code in RegexLastError and shows the alert for it.
void RegexErrorAlert(int32_t code);
// The code of the last error reported through RegexErrorAlert; 0 for none. A search in a thread of
// its own reports there too.
extern std::atomic<int16_t> RegexLastError;
