// What the application and the project use of the editor's styling and its function scanner: the
// set-up at start, the options of the function pop-up, the scanner that lists a text's functions,
// and the line-end helpers for texts read from files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ide/app/services/TextEngine.h"
#include "ide/app/services/TextWindow.h"

// Builds the keyword tables of the styled languages; once, at start.
void InitKeywordTables();

// Colours a source text while it is edited: comments, strings, keywords, preprocessor directives
// and the file names of includes each get a style of their own. Each source view holds one; it
// reads the view's text, lines and runs and writes runs, never characters.
class KzSyntaxStyler {
 public:
  // The kinds of run that the scanners give; kinds 0 and 1 are both plain text.
  enum RunKind : int32_t {
    kPlain = 1,
    kBlockComment = 2,
    kLineComment = 3,
    kString = 4,
    kKeyword = 5,
    kDirective = 8,
    kIncludeName = 9,
  };
  // The style slots.
  enum Slot : int32_t { kTextSlot, kCommentSlot, kStringSlot, kKeywordSlot };

  // The four default styles, in the system's fixed font; once, at start.
  static void InitStyles();

  KzSyntaxStyler(int32_t kind, STEngine* view);
  KzSyntaxStyler(const KzSyntaxStyler&) = delete;
  KzSyntaxStyler& operator=(const KzSyntaxStyler&) = delete;

  // Java takes its own scanner and words; every other kind those of C. True when it changed.
  bool SetLanguage(int32_t kind);
  int32_t Language() const { return kind_; }
  void SetStyle(int32_t slot, const TextStyle& style);
  const TextStyle& Style(int32_t slot) const { return styles_[slot]; }
  // The style of a run of that kind.
  TextStyle StyleOfKind(int32_t runKind) const;
  // Scans the whole text anew and redraws it.
  void RestyleAll();
  // After count bytes were inserted or removed at pos.
  void Restyle(int32_t pos, int32_t count, bool inserted);

 private:
  struct Run {
    int32_t start;
    int32_t end;
    int32_t kind;
  };

  // Styles start..start+length, beginning in *state and leaving the state at the end there.
  // True when a run differs from the styling that the view had.
  bool ScanC(int32_t start, int32_t length, int32_t* state);
  bool ScanJava(int32_t start, int32_t length, int32_t* state);
  bool Scan(int32_t start, int32_t length, int32_t* state, bool java);
  bool AddRun(int32_t start, int32_t end, int32_t kind);
  bool RunStartsAt(int32_t offset);
  void FlushRuns();
  // Rescans in chunks of 1, 2, 4 ... lines from start's line until a chunk past minimumEnd leaves
  // the styling as it was, then redraws what changed.
  void ScanRange(int32_t start, int32_t minimumEnd, int32_t state, bool useGivenState);
  // The state that a scan from a line's start begins in, by the styling of the line before.
  int32_t StateAtLine(int32_t lineStart);
  // How much of the text from the directive's name on belongs to the directive; 0 when the name
  // is not one.
  int32_t MatchDirective(int32_t namePos, int32_t nameLength, bool* include);
  int32_t IdentifierEnd(int32_t pos, int32_t limit) const;
  int32_t KindAt(int32_t offset) const;
  void Redraw(int32_t from, int32_t to);

  STEngine* view_;
  const LineTable* lines_;
  StyleRuns* runs_;
  TextGapBuffer* text_;
  std::vector<Run> runBuffer_;
  int32_t bufferStart_ = 0;
  int32_t bufferEnd_ = -1;
  int32_t changedUpTo_ = 0;
  // Where the edit being restyled ends: the redraw lays out at least up to there.
  int32_t editEnd_ = 0;
  TextStyle styles_[4];
  int32_t kind_ = -1;
  bool (KzSyntaxStyler::*scanner_)(int32_t, int32_t, int32_t*) = &KzSyntaxStyler::ScanC;
};

class KzTextUndoer;
class KzUndoHistory;
struct SyntaxPrefs;
class QoMenuItem;

// The editor view of every text window: a styled text view that carries out the editor's
// commands, records each change for undo, has the styler restyle what changed, indents new lines,
// flashes matching brackets, balances, shifts lines and prints.
class KzIDETextView : public STEngine {
 public:
  // The font that every source view starts with; once, at start.
  static void InitDefaultFont();
  static const TextStyle& DefaultFont();

  KzIDETextView(QoRect frame, int32_t syntaxKind);
  ~KzIDETextView() override;

  // Hooks of the view and the engine
  void MessageReceived(QoMessage* message) override;
  void KeyDown(const char* bytes, int32_t numBytes) override;
  void Insert(const char* bytes, int32_t length, const StyleRunArray* runs) override;
  void Delete() override;
  void Cut() override;
  void Copy() override;
  void Paste() override;
  void Clear() override;
  void ScrollToOffset(int32_t offset) override;
  void HandleBackspace() override;
  void HandleDelete() override;
  void HandleAlphaKey(const char* bytes, int32_t numBytes) override;
  bool IsWordBreakChar(uint8_t byte) override;
  bool MessageDropped(QoMessage* message, QoPoint point, QoPoint offset) override;
  void TextChanged() override;
  // Mode 1 centres the offset; any other scrolls as little as it takes.
  virtual void ScrollToOffsetMode(int32_t offset, int32_t mode);

  // Settings
  void SetFontAndTabs(const char* family, const char* style, float size, int32_t tabChars,
                      bool autoIndent);
  void ApplySyntaxPrefs(const SyntaxPrefs& prefs, int32_t tabChars);
  void SetSyntaxStyling(bool on);
  bool SyntaxStyling() const { return syntaxStyling_; }
  void RestyleAll();
  void SetSyntaxKind(int32_t kind);
  int32_t SyntaxKind() const { return styler_.Language(); }
  void SetAutoIndent(bool on) { autoIndent_ = on; }
  bool AutoIndent() const { return autoIndent_; }
  // The bracket flash while typing: int32 "Flash", in hundredths of a second; none turns it off.
  void SetFlash(const QoMessage* message);
  void ScreenChanged(color_space space);
  KzSyntaxStyler& Styler() { return styler_; }

  // Queries
  bool HasSelection() const { return selStart_ != selEnd_; }
  int32_t LineStartOf(int32_t offset) const;
  int32_t LineEndOf(int32_t offset) const;
  // The index from 0 of the LF-ended line that holds the offset.
  int32_t SourceLineOf(int32_t offset);
  // The start of the LF-ended line of that index; the text's end past the last.
  int32_t SourceLineStart(int32_t line);
  // Selects the LF-ended line of that index and scrolls it into view.
  void GoToSourceLine(int32_t line);

  // Undo
  void BeginTyping();
  void EndTyping();
  void PushRecord(KzTextUndoer* record);
  void UndoStep();
  void RedoStep();
  void UpdateUndoItems(QoMenuItem* undoItem, QoMenuItem* redoItem);
  void ClearUndo();
  void BeginAddOnRecord();
  void EndAddOnRecord();
  void AddOnInsert(const char* bytes, int32_t length);
  void AddOnDelete();
  bool IsModified() const;
  void SetModified(bool modified);
  KzUndoHistory& History() { return *history_; }

  // Actions
  void ShiftRightCommand();
  void ShiftLeftCommand();
  void Balance();
  // Replaces the selection as one typing step, and selects what came in.
  void ReplaceSelection(const char* text);
  // Selects offset..end and scrolls so that the statement, with the comments above it, begins
  // the view.
  void ShowWithLeadingComment(int32_t offset, int32_t end);
  int32_t FindStatementStart(int32_t offset);
  void Print();

 private:
  enum class Unit { Character, Word, SubWord, Line };
  enum class Reach { Line, Page, File };

  void EditorCommand(uint32_t command);
  void HorizontalMotion(uint32_t command);
  void VerticalMotion(uint32_t command);
  void DeleteTo(int32_t offset);
  void ScrollLine(bool up);
  int32_t TopOfPage(int32_t start, int32_t end);
  int32_t BottomOfPage(int32_t start, int32_t end);
  void TypeNewline();
  void FlashMatchingOpen(char close);
  void ShiftLines(bool right);
  // Gives inserted bytes the style of the text before them, so that an edit that the styler only
  // redraws keeps its run's look.
  void TakeNeighbourStyle(int32_t at, int32_t length);
  void Beep();

  std::unique_ptr<KzUndoHistory> history_;
  int32_t anchor_ = -1;
  int32_t motionStart_ = -1;
  int32_t motionEnd_ = -1;
  int32_t goalX_ = 0;
  bigtime_t flashDelay_ = 0;
  bool flashOnTyping_ = false;
  bool autoIndent_ = false;
  bool syntaxStyling_ = true;
  KzSyntaxStyler styler_;
};

class FunctionList;

// The functions of a source view's text, as a pop-up menu: choosing one shows its definition.
class KzFunctionPopup : public KzPopupMenu {
 public:
  // Whether the pop-up lists functions by name rather than in file order.
  static void SetSortByName(bool sortByName);

  // The kind of text comes from the window's title; `alternate` reverses the order option.
  KzFunctionPopup(KzIDETextView* view, QoWindow* window, bool alternate);
  ~KzFunctionPopup() override;
  void AttachedToWindow() override;
  void ItemChosen(QoMenuItem* item);

 private:
  KzIDETextView* view;
  std::unique_ptr<FunctionList> functions;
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
  void Add(const std::string& name, int32_t start, int32_t end, int32_t nameStart, int32_t nameEnd,
           uint16_t flags);
  void ScanC(int32_t caret, bool qualified);
  // One identifier and what follows it: an entry when it begins a definition. Returns where the
  // scan goes on.
  const char* ScanCCandidate(const char* p, int32_t caret, bool qualified, bool relaxed);
  void ScanJava(int32_t caret);
  // The methods of one class body, from after its '{'; returns the position after its '}'.
  const char* ScanJavaClass(const char* p, const std::string& cls, bool isInterface, int32_t caret);
  void ScanDump(int32_t caret);

  const char* text_;
  int32_t count_ = -1;
  int32_t capacity_ = 0;
  FunctionEntry* entries_ = nullptr;
};

// Line-end kinds of text files.
enum LineEndKind : int32_t { kNewlineEnds = 0, kCarriageReturnEnds = 1, kCrLfEnds = 2 };

// The kind of a text's first line break; a text without one is kNewlineEnds.
int32_t DetectLineEndings(const char* text);
// Turns the line ends of that kind into newlines in place over the whole length, NUL bytes
// included, updates the length and ends the text with a NUL.
// Breaks of another form (a lone CR or LF in a CR LF file, an LF in a CR file) become newlines
// too and, when strays is given, are noted there, so that ConvertFromNewlines can give them back.
void ConvertToNewlines(char* text, int64_t* length, int32_t kind,
                       std::vector<StrayLineEnd>* strays = nullptr);
// A copy of the length bytes with the newlines made line ends of that kind, NUL-terminated, and
// its length; the caller frees it. Null when memory runs out. A newline noted in strays gets its
// own byte back, so that a text read and written again keeps every byte.
char* ConvertFromNewlines(const char* text, int64_t* length, int32_t kind,
                          const std::vector<StrayLineEnd>& strays = {});
