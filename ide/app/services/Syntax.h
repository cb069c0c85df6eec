// What the application and the project use of the editor's styling and its function scanner: the
// set-up at start, the options of the function pop-up, the scanner that lists a text's functions,
// and the line-end helpers for texts read from files.
#pragma once

#include <cstdint>

#include "ide/app/services/TextWindow.h"

// Builds the keyword tables of the styled languages; once, at start.
void InitKeywordTables();

class KzSyntaxStyler {
 public:
  // The four default styles, in the system's fixed font; once, at start.
  static void InitStyles();
};

class KzIDETextView {
 public:
  // The font that every source view starts with; once, at start.
  static void InitDefaultFont();
};

class KzFunctionPopup : public KzPopupMenu {
 public:
  // Whether the pop-up lists functions by name rather than in file order.
  static void SetSortByName(bool sortByName);
};

// One function found in a text.
struct FunctionEntry {
  static constexpr uint16_t kHoldsCaret = 0x0100;
  static constexpr uint16_t kLocalHunk = 0x0002;
  char name[128];
  int32_t start;  // the start of the line where the name begins
  int32_t end;    // past the body and the newline after it
  int32_t nameStart;
  int32_t nameEnd;
  uint16_t flags;
};

// The functions defined in a text, found without compiling it.
class FunctionList {
 public:
  // Scans the NUL-terminated text for its language kind; a kind without a scanner leaves the count
  // at -1. `qualified` keeps class prefixes in the names.
  FunctionList(const char* text, int32_t caret, int32_t kind, bool qualified);
  ~FunctionList();
  FunctionList(const FunctionList&) = delete;
  FunctionList& operator=(const FunctionList&) = delete;

  // Relaxed C parsing accepts definitions that the strict way drops.
  static void SetRelaxedParsing(bool relaxed);
  void SortByName();
  int32_t Count() const { return count_; }
  const FunctionEntry& EntryAt(int32_t index) const { return entries_[index]; }

 private:
  const char* text_;
  int32_t count_ = -1;
  int32_t capacity_ = 0;
  FunctionEntry* entries_ = nullptr;
};

// Line-end kinds of text files.
enum LineEndKind : int32_t { kNewlineEnds = 0, kCarriageReturnEnds = 1, kCrLfEnds = 2 };

// The kind of a text's first line break; a text without one is kNewlineEnds.
int32_t DetectLineEndings(const char* text);
// Turns the line ends of that kind into newlines in place, up to the first NUL, and updates the
// length.
void ConvertToNewlines(char* text, int64_t* length, int32_t kind);
