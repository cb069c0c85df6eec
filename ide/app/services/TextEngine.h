// The IDE's styled text view: a view that keeps a text with styles, lays it out in lines, draws it
// with a caret and a selection, and edits it by keyboard, mouse, clipboard and drag and drop. The
// source view derives from it and overrides the editing operations.
//
// Offsets are byte offsets into UTF-8 text; LF separates lines. An engine is used only on the
// thread of its window, with the window locked.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/interface/Bitmap.h"
#include "platform/interface/View.h"

class LineTable;
class StyleRuns;
class TextGapBuffer;

// The parts of a style that style-changing operations copy from one style into another.
constexpr uint32_t STYLE_FAMILY_AND_STYLE = 0x1;
constexpr uint32_t STYLE_SIZE = 0x2;
constexpr uint32_t STYLE_SHEAR = 0x4;
constexpr uint32_t STYLE_COLOR = 0x10;
constexpr uint32_t STYLE_KIND = 0x20;
constexpr uint32_t STYLE_ALL = 63;
// With STYLE_SIZE: the source size is added to the target's instead of replacing it.
constexpr uint32_t STYLE_ADD_SIZE = 0x10000;

// A line break that its file writes otherwise than the file's kind does (a lone CR in a CR LF
// file, say): the offset of its LF in the text and the byte that the file holds there.
struct StrayLineEnd {
  int32_t offset;
  char byte;
};

struct TextStyle {
  QoFont font;
  rgb_color color = {0, 0, 0, 255};
  int32_t kind = 0;  // the syntax class that the styler gives; 0 for plain text

  bool operator==(const TextStyle& other) const {
    return kind == other.kind && color == other.color && font == other.font;
  }
  // Copies the parts of `from` that the mode names into this style.
  void Adopt(const TextStyle& from, uint32_t mode);
};

// One style of a StyleRunArray, as it lies in the block: 60 bytes.
struct StyleRunEntry {
  int32_t offset;  // relative to the start of the range that the array describes
  QoFont font;
  rgb_color color;
  int32_t kind;

  TextStyle Style() const { return {font, color, kind}; }
};

static_assert(sizeof(StyleRunEntry) == 60);

// The transferable form of styles, one malloc'ed block of an int32 count and `count` entries. It
// travels in messages as raw bytes of type 'STEs' under the name "style".
struct StyleRunArray {
  int32_t count;

  static constexpr uint32_t kType = 0x53544573;  // 'STEs'

  static size_t SizeFor(int32_t count) { return size_t(count) * sizeof(StyleRunEntry) + 4; }
  // A block of `count` entries, zero-filled; free it with free().
  static StyleRunArray* Allocate(int32_t count);
  // A copy of the bytes when they are a well-formed array for a text of textLength bytes: their
  // size is count × 60 + 4 and the offsets ascend within the text. Otherwise null.
  static StyleRunArray* FromBytes(const void* bytes, size_t size, int32_t textLength);

  StyleRunEntry* Runs() {
    return reinterpret_cast<StyleRunEntry*>(reinterpret_cast<char*>(this) + 4);
  }
  const StyleRunEntry* Runs() const {
    return reinterpret_cast<const StyleRunEntry*>(reinterpret_cast<const char*>(this) + 4);
  }
  size_t Size() const { return SizeFor(count); }
};

static_assert(sizeof(StyleRunArray) == 4);

struct FreeStyleRunArray {
  void operator()(StyleRunArray* array) const { free(array); }
};
using StyleRunArrayPtr = std::unique_ptr<StyleRunArray, FreeStyleRunArray>;

class STEngine : public QoView {
 public:
  // Message codes that the engine answers.
  static constexpr uint32_t kCutCommand = 0x43435554;    // 'CCUT'
  static constexpr uint32_t kCopyCommand = 0x434F5059;   // 'COPY'
  static constexpr uint32_t kPasteCommand = 0x50535445;  // 'PSTE'
  static constexpr uint32_t kDragData = 0x44415441;      // 'DATA'
  static constexpr uint32_t kNotADrop = 0x4D4E4F54;      // 'MNOT'
  static constexpr uint32_t kMimeType = 0x4D494D45;      // 'MIME'
  static constexpr bigtime_t kCaretRate = 500000;
  static constexpr bigtime_t kDragRate = 100000;

  // textRect is where the text is laid out, in view coordinates; its width is the wrapping width.
  // The style is what text inserted without styles receives.
  STEngine(QoRect frame, const char* name, QoRect textRect, const TextStyle& style,
           uint32_t resizingMode, uint32_t flags);
  ~STEngine() override;

  // Sets up the table of the characters at which lines may break; once, at application start.
  static void InitBreakCharacters();

  // Hooks of the view

  void MessageReceived(QoMessage* message) override;
  void AttachedToWindow() override;
  void Draw(QoRect update) override;
  void MouseDown(QoPoint where) override;
  void MouseMoved(QoPoint where, uint32_t transit, const QoMessage* dragged) override;
  void WindowActivated(bool active) override;
  void KeyDown(const char* bytes, int32_t numBytes) override;
  void Pulse() override;
  void FrameResized(float width, float height) override;
  void MakeFocus(bool focus = true) override;

  // Editing, in this order; the source view overrides them

  // Inserts at selStart; the selection moves along. Without runs the text takes the null style.
  virtual void Insert(const char* bytes, int32_t length, const StyleRunArray* runs);
  // Removes the selection.
  virtual void Delete();
  virtual void Cut();
  virtual void Copy();
  // The clipboard's text replaces the selection.
  virtual void Paste();
  virtual void Clear();
  // Editable, and the clipboard holds "text/plain".
  virtual bool CanPaste();
  // Editable, and the message holds "text/plain".
  virtual bool AcceptsDrop(const QoMessage* message);
  virtual void Select(int32_t start, int32_t end);
  // Scrolls so that the offset is seen, centring it.
  virtual void ScrollToOffset(int32_t offset);
  virtual void HandleBackspace();
  virtual void HandleArrowKey(uint32_t key);
  virtual void HandleDelete();
  virtual void HandlePageKey(uint32_t key);
  virtual void HandleAlphaKey(const char* bytes, int32_t numBytes);
  // The end of the line that starts at offset, laid out to the width; reports its ascent and
  // descent.
  virtual int32_t FindLineBreak(int32_t offset, float* ascent, float* descent, float width);
  // Word boundaries for double clicks: white space and punctuation.
  virtual bool IsWordBreakChar(uint8_t byte);
  virtual void TrackDrop(QoPoint point);
  virtual void InitiateDrag();
  virtual bool MessageDropped(QoMessage* message, QoPoint point, QoPoint offset);
  virtual void UpdateScrollBars();
  virtual void Activate();
  virtual void Deactivate();
  // Called after every edit; does nothing here.
  virtual void TextChanged();

  // The text

  // Replaces the whole text; the selection becomes a caret at 0.
  void SetText(const char* bytes, int32_t length, const StyleRunArray* runs = nullptr);
  // The whole text, NUL-terminated; valid until the next edit.
  const char* Text();
  int32_t TextLength() const;
  // 0 outside the text.
  uint8_t CharAt(int32_t offset) const;
  // Inserts and removes without drawing or laying out; Refresh does that.
  void InsertText(const char* bytes, int32_t length, int32_t offset, const StyleRunArray* runs);
  void RemoveText(int32_t from, int32_t to);
  // The stray line ends of the file that the text came from, in offset order. Each stays with its
  // LF through edits and goes when the LF goes.
  const std::vector<StrayLineEnd>& StrayLineEnds() const { return strayLineEnds_; }
  void SetStrayLineEnds(std::vector<StrayLineEnd> strays) { strayLineEnds_ = std::move(strays); }
  // The length (1 to 4) of the well-formed UTF-8 sequence that holds the offset, else 1.
  int32_t CharLengthAt(int32_t offset) const;
  // The width of the bytes from..from+length in their styles; tabs measure nothing here.
  float StyledWidth(int32_t from, int32_t length, float* ascent, float* descent);

  // Lines

  // Laid-out lines, and one more for the empty line after a final LF.
  int32_t CountLines() const;
  int32_t CurrentLine() const;
  void GoToLine(int32_t line);
  int32_t OffsetToLine(int32_t offset) const;
  // y in view coordinates.
  int32_t PixelToLine(float y) const;
  // The offset where a laid-out line starts; textLength past the last.
  int32_t LineStart(int32_t line) const;
  float TextHeight(int32_t fromLine, int32_t toLine) const;

  // The selection

  void GetSelection(int32_t* start, int32_t* end) const;
  void SelectAll();
  void FindWord(int32_t offset, int32_t* start, int32_t* end);
  void SelectionRegion(int32_t start, int32_t end, QoRegion* region);
  void HideSelection();
  void ShowSelection();
  void ToggleCaret();
  void HighlightSelection(int32_t start, int32_t end);

  // Styles

  // Gives each entry's style (all of it) to its part of start..end.
  void ApplyRunArray(int32_t start, int32_t end, const StyleRunArray* runs, bool redraw);
  // The styles of start..end; the caller frees the block. Sets size to its size in bytes.
  StyleRunArray* GetRunArray(int32_t start, int32_t end, int32_t* size);

  // Geometry and scrolling

  // The top left of the character at the offset, and its line's height.
  QoPoint PointAt(int32_t offset, float* height = nullptr);
  int32_t OffsetAt(QoPoint point);
  // Scrolls as little as it takes to see the offset.
  void MakeVisible(int32_t offset);
  float ActualTabWidth(float x) const;
  QoRect TextRect() const { return textRect_; }

  // Settings

  float TabWidth() const { return tabWidth_; }
  void SetTabWidth(float width);
  bool IsEditable() const { return editable_; }
  void SetEditable(bool editable);
  bool IsSelectable() const { return selectable_; }
  void SetSelectable(bool selectable) { selectable_ = selectable; }
  bool DoesWordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wrap) { wordWrap_ = wrap; }
  bool IsActive() const { return active_; }
  // Whether this view started a drag that is still under way.
  bool IsDragging() const { return dragging_; }
  // A bitmap of textRect's width and the first line's height, in which the line being edited is
  // drawn before it is copied to the view.
  void MakeOffscreen(color_space space);
  const QoBitmap* Offscreen() const { return offscreen_.get(); }

  // Layout and drawing

  // Lays out again what from..to touched and draws what changed; scroll shows selEnd after.
  void Refresh(int32_t from, int32_t to, bool erase, bool scroll);
  // Lays out the lines from the one before fromLine on, until the layout meets the old one again.
  void RecalcLineBreaks(int32_t* fromLine, int32_t* toLine);
  void DrawLines(int32_t fromLine, int32_t toLine, int32_t eraseFrom, bool erase);
  void InvertCaret(int32_t offset);
  // -1 removes it.
  void ShowDropCaret(int32_t offset);

  // The stores, for the source view and the styler

  TextGapBuffer& TextBuffer() { return *text_; }
  const LineTable& Lines() const { return *lines_; }
  StyleRuns& Runs() { return *styleRuns_; }

 protected:
  int32_t selStart_ = 0;
  int32_t selEnd_ = 0;

 private:
  // The unit of wrapping: where its non-blank part ends, where it ends, and its trailing tabs.
  struct Word {
    int32_t head;
    int32_t end;
    int32_t tabs;
    bool newline;
  };

  Word WordAt(int32_t pos) const;
  // Whether a drag started in MouseDown; false when the button was released first.
  bool WaitForDrag(QoPoint start);
  void DrawLineContent(QoView* into, int32_t line, float top, QoRect area);
  void DrawLineText(QoView* into, int32_t from, int32_t to, float baseline);
  void DrawOffscreen(int32_t line, QoRect area);
  void RedrawRange(int32_t start, int32_t end, int32_t eraseFrom);
  void SetCursorFor(QoPoint point);
  bool ScrollBarBy(orientation direction, float delta);
  float TabAdvance(float x, int32_t tabs) const;
  bool EndsInNewline() const;
  // An insertion of length bytes at offset; a removal of from..to.
  void MoveStrayLineEnds(int32_t offset, int32_t length);
  void RemoveStrayLineEnds(int32_t from, int32_t to);

  std::unique_ptr<TextGapBuffer> text_;
  std::unique_ptr<LineTable> lines_;
  std::unique_ptr<StyleRuns> styleRuns_;
  QoRect textRect_;
  bool caretVisible_ = false;
  bigtime_t caretTime_ = 0;
  int32_t clickOffset_ = -1;
  int32_t clickCount_ = 0;
  bigtime_t clickTime_ = 0;
  int32_t dropOffset_ = -1;
  bool dragging_ = false;
  bool active_ = false;
  float tabWidth_ = 28.0f;
  bool selectable_ = true;
  bool editable_ = true;
  bool wordWrap_ = true;
  std::unique_ptr<QoBitmap> offscreen_;
  int32_t laidOutLength_ = 0;  // the text's length at the last layout
  std::vector<StrayLineEnd> strayLineEnds_;
};
