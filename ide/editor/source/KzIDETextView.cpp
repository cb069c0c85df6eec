// The source view: typing and editing with undo records and restyling, settings, and the line
// operations (balance, shifts, leading comments, printing).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ide/app/application/IDEApp.h"
#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/services/Syntax.h"
#include "ide/editor/text/TextStorage.h"
#include "ide/editor/undo/TextUndoer.h"
#include "platform/display/Keys.h"
#include "platform/interface/Clipboard.h"
#include "platform/interface/PrintJob.h"
#include "platform/interface/Screen.h"
#include "platform/interface/Window.h"
#include "platform/kernel/Thread.h"

namespace {

constexpr const char* kTextType = "text/plain";

// Made at first use: fonts need the display.
TextStyle* sourceFont;

// OffsetToCopy moves the frame to the view's own origin before the insets go on. The width is a
// fixed 2000 whatever the frame's width, so the text rectangle doesn't follow the window sideways.
QoRect SourceTextRect(QoRect frame) {
  QoRect rect = frame.OffsetToCopy(0, 0);
  rect.left += 5.0f;
  rect.top += 3.0f;
  rect.right = rect.left + 2000.0f;
  return rect;
}

// A copy of the bytes with every CR made an LF; false when there was none.
bool CrToLf(const char* bytes, size_t length, std::string* out) {
  // When there is no CR, and so also for length 0, out stays untouched and the caller keeps using
  // its own bytes. The replacement is byte for byte, so offsets and length stay the same.
  if (!memchr(bytes, '\r', length)) return false;
  out->assign(bytes, length);
  std::replace(out->begin(), out->end(), '\r', '\n');
  return true;
}

TextStyle StyleOfEntry(const SyntaxStyle& entry) {
  TextStyle style;
  // Each buffer is one byte longer than its field and starts zeroed, so a name that fills the
  // whole field still ends in a NUL.
  char family[sizeof entry.family + 1] = {}, face[sizeof entry.style + 1] = {};
  memcpy(family, entry.family, sizeof entry.family);
  memcpy(face, entry.style, sizeof entry.style);
  style.font.SetFamilyAndStyle(family, face);
  style.font.SetSize(entry.size);
  style.font.SetSpacing(QO_BITMAP_SPACING);
  style.color = entry.color;
  return style;
}

}  // namespace

void KzIDETextView::InitDefaultFont() {
  static std::once_flag once;
  // Views may be made in several threads, so call_once lets one of them build the font while the
  // others wait. It is never deleted, because DefaultFont hands out references to it.
  std::call_once(once, [] {
    sourceFont = new TextStyle{QoFont::Fixed(), {0, 0, 0, 255}, 0};
    sourceFont->font.SetSpacing(QO_BITMAP_SPACING);
  });
}

const TextStyle& KzIDETextView::DefaultFont() {
  InitDefaultFont();
  return *sourceFont;
}

KzIDETextView::KzIDETextView(QoRect frame, int32_t syntaxKind)
    : STEngine(frame, "text", SourceTextRect(frame), DefaultFont(), QO_FOLLOW_ALL,
               QO_WILL_DRAW | QO_FRAME_EVENTS | QO_PULSE_NEEDED),
      history_(std::make_unique<KzUndoHistory>(this)),
      styler_(syntaxKind, this) {
  MakeOffscreen(screen_color_space());
}

// The undo records hold a pointer to this view, so they are cleared here, while its members and
// base class still exist.
KzIDETextView::~KzIDETextView() { ClearUndo(); }

void KzIDETextView::Beep() { beep(); }

// Editing

void KzIDETextView::TakeNeighbourStyle(int32_t at, int32_t length) {
  // When the inserted text is all the text there is, it has no neighbour to copy from, so it keeps
  // the style it has.
  if (!syntaxStyling_ || length < 1 || TextLength() <= length) return;
  // The byte before the insertion lends its style; at the start of the text it is the first byte
  // after it. Three bytes inserted at 10 take the style of byte 9, inserted at 0 that of byte 3.
  const int32_t from = at > 0 ? at - 1 : at + length;
  const TextStyle style = Runs().StyleOf(Runs().RunIndexAt(from));
  Runs().SetStyleRange(at, at + length, TextLength(), STYLE_ALL, &style);
}

// Inserts at the selection's start without replacing the selection, which moves along behind the
// new text: with 4 to 6 selected, three bytes leave 7 to 9 selected. With syntax styling on, the
// runs argument is ignored, since the styler decides the styles.
void KzIDETextView::Insert(const char* bytes, int32_t length, const StyleRunArray* runs) {
  if (length < 1) return;
  const int32_t at = selStart_;
  if (!syntaxStyling_) {
    STEngine::Insert(bytes, length, runs);
    return;
  }
  HideSelection();
  InsertText(bytes, length, at, nullptr);
  TakeNeighbourStyle(at, length);
  selStart_ += length;
  selEnd_ += length;
  styler_.Restyle(at, length, true);
  TextChanged();
  ShowSelection();
}

void KzIDETextView::Delete() {
  if (selStart_ == selEnd_) return;
  if (!syntaxStyling_) {
    STEngine::Delete();
    return;
  }
  // Both ends are kept because the removal collapses the selection, while Restyle still needs the
  // place and the number of bytes that went.
  const int32_t start = selStart_, end = selEnd_;
  HideSelection();
  RemoveText(start, end);
  selEnd_ = selStart_;
  styler_.Restyle(start, end - start, false);
  TextChanged();
  ShowSelection();
}

void KzIDETextView::Cut() {
  EndTyping();
  // The record is made and pushed before the engine cuts, while the selection and its text are
  // still there. Paste, Clear and MessageDropped keep the same order.
  PushRecord(new KzCutUndoer(this));
  STEngine::Cut();
}

void KzIDETextView::Copy() { STEngine::Copy(); }

void KzIDETextView::Paste() {
  EndTyping();
  if (!CanPaste()) return;
  if (qo_clipboard->Lock()) {
    const void* bytes;
    ssize_t length;
    std::string converted;
    if (qo_clipboard->Data()->FindData(kTextType, kMimeType, &bytes, &length) == QO_OK &&
        CrToLf(static_cast<const char*>(bytes), length, &converted)) {
      // Clear drops whatever else the clipboard held, styles included, so only the converted plain
      // text goes on. The bytes pointer must not be used from here on; converted is a copy of its
      // own.
      qo_clipboard->Clear();
      qo_clipboard->Data()->AddData(kTextType, kMimeType, converted.data(), converted.size());
      qo_clipboard->Commit();
    }
    qo_clipboard->Unlock();
  }
  PushRecord(new KzPasteUndoer(this));
  STEngine::Paste();
  ScrollToOffset(selStart_);
}

void KzIDETextView::Clear() {
  EndTyping();
  PushRecord(new KzClearUndoer(this, -1));
  Delete();
}

void KzIDETextView::ScrollToOffset(int32_t offset) { STEngine::ScrollToOffset(offset); }

void KzIDETextView::ScrollToOffsetMode(int32_t offset, int32_t mode) {
  // The upper bound is kept at 0 or more because std::clamp needs its low bound to be no higher
  // than its high one; in an empty text every offset becomes 0.
  offset = std::clamp(offset, 0, std::max(0, TextLength() - 1));
  if (mode == 1) {
    ScrollToOffset(offset);
  } else {
    MakeVisible(offset);
  }
}

void KzIDETextView::HandleAlphaKey(const char* bytes, int32_t numBytes) {
  if (!syntaxStyling_) {
    STEngine::HandleAlphaKey(bytes, numBytes);
    return;
  }
  // A key typed over a selection removes it first. The removal has no Restyle of its own: the one
  // call below, at the same offset, follows both changes.
  if (selStart_ != selEnd_) {
    HideSelection();
    RemoveText(selStart_, selEnd_);
    selEnd_ = selStart_;
  }
  const int32_t at = selStart_;
  InsertText(bytes, numBytes, at, nullptr);
  TakeNeighbourStyle(at, numBytes);
  selStart_ = selEnd_ = at + numBytes;
  styler_.Restyle(at, numBytes, true);
  ScrollToOffset(selEnd_);
  TextChanged();
}

void KzIDETextView::HandleBackspace() {
  if (!syntaxStyling_) {
    STEngine::HandleBackspace();
    return;
  }
  if (selStart_ == selEnd_) {
    if (selStart_ == 0) return;
    // The start moves back over one character, so that the removal below serves a caret and a
    // selection alike. With the caret at 5 after a one-byte character, 4 to 5 goes.
    selStart_ = std::max(0, selStart_ - CharLengthAt(selStart_ - 1));
  } else {
    HideSelection();
  }
  const int32_t start = selStart_, length = selEnd_ - selStart_;
  RemoveText(start, selEnd_);
  selEnd_ = selStart_;
  styler_.Restyle(start, length, false);
  ScrollToOffset(selEnd_);
  TextChanged();
}

// The mirror of HandleBackspace: without a selection the end moves forward over one character
// instead. At the end of the text it returns before anything changes, so the text isn't marked as
// modified.
void KzIDETextView::HandleDelete() {
  if (!syntaxStyling_) {
    STEngine::HandleDelete();
    return;
  }
  if (selStart_ == selEnd_) {
    if (selEnd_ == TextLength()) return;
    selEnd_ = std::min(TextLength(), selEnd_ + CharLengthAt(selEnd_));
  } else {
    HideSelection();
  }
  const int32_t start = selStart_, length = selEnd_ - selStart_;
  RemoveText(start, selEnd_);
  selEnd_ = selStart_;
  styler_.Restyle(start, length, false);
  ScrollToOffset(selEnd_);
  TextChanged();
}

// The byte is unsigned so that values from 128 up reach isalnum as positive numbers; a negative
// char would be outside what it accepts.
bool KzIDETextView::IsWordBreakChar(uint8_t byte) { return !(isalnum(byte) || byte == '_'); }

bool KzIDETextView::MessageDropped(QoMessage* message, QoPoint point, QoPoint offset) {
  if (!AcceptsDrop(message)) return STEngine::MessageDropped(message, point, offset);
  const int32_t dropOffset = OffsetAt(point);
  const int32_t start = selStart_, end = selEnd_;
  // True when the drag carries this view's own selection, so that the drop takes the text from its
  // old place. The selection is read before the engine handles the drop, which changes it.
  const bool moved = IsDragging() && IsActive() && start != end;
  // Both ends count as inside: a selection dropped on itself or at either edge gets no undo
  // record, and its message is passed on unchanged.
  const bool inside = moved && start <= dropOffset && dropOffset <= end;
  if (!inside) {
    EndTyping();
    const void* bytes;
    ssize_t length;
    if (message->FindData(kTextType, kMimeType, &bytes, &length) == QO_OK && length > 0) {
      std::string text(static_cast<const char*>(bytes), length);
      std::replace(text.begin(), text.end(), '\r', '\n');
      message->ReplaceData(kTextType, kMimeType, 0, text.data(), text.size());
      PushRecord(new KzDragUndoer(this, text.data(), text.size(), dropOffset, moved));
    }
    // Dropped text takes the styler's styles, never those of where it came from.
    message->RemoveName("style");
  }
  const bool handled = STEngine::MessageDropped(message, point, offset);
  if (moved && !inside && syntaxStyling_) {
    HideSelection();
    // Where the gap lies after the move. Text moved forwards leaves it at start; text moved
    // backwards was inserted in front of it and pushed it on by its own length. Moving 10 to 14 to
    // offset 30 leaves the gap at 10, moving it to 2 leaves it at 14.
    const int32_t removedAt = start < dropOffset ? start : start + (end - start);
    styler_.Restyle(removedAt, end - start, false);
    ShowSelection();
  }
  return handled;
}

void KzIDETextView::TextChanged() { history_->SetModified(true); }

// Settings

void KzIDETextView::SetFontAndTabs(const char* family, const char* style, float size,
                                   int32_t tabChars, bool autoIndent) {
  // Font and tab width apply only without syntax styling; with it, ApplySyntaxPrefs sets both from
  // the syntax styles. Auto-indent is taken over either way.
  if (!syntaxStyling_) {
    TextStyle plain;
    plain.font.SetFamilyAndStyle(family, style);
    plain.font.SetSize(size);
    plain.color = {0, 0, 0, 255};
    plain.kind = 0;
    Runs().SetNullStyle(STYLE_ALL, plain, 0);
    if (TextLength() > 0) {
      StyleRunArrayPtr runs(StyleRunArray::Allocate(1));
      runs->Runs()[0] = {0, plain.font, plain.color, 0};
      ApplyRunArray(0, TextLength(), runs.get(), true);
    }
    // Tabs are measured in widths of a capital M: if it is 7 pixels wide, 4 characters make a tab
    // of 28.
    SetTabWidth(plain.font.StringWidth("M") * tabChars);
  }
  autoIndent_ = autoIndent;
}

void KzIDETextView::ApplySyntaxPrefs(const SyntaxPrefs& prefs, int32_t tabChars) {
  using Slot = SyntaxStyleSlot;
  // The slots are filled even when the preferences turn styling off, so a later
  // SetSyntaxStyling(true) finds them ready. The tab width below reads the text slot back and so
  // must come after it.
  styler_.SetStyle(KzSyntaxStyler::kTextSlot, StyleOfEntry(prefs.styles[int32_t(Slot::Text)]));
  styler_.SetStyle(KzSyntaxStyler::kCommentSlot,
                   StyleOfEntry(prefs.styles[int32_t(Slot::Comments)]));
  styler_.SetStyle(KzSyntaxStyler::kKeywordSlot,
                   StyleOfEntry(prefs.styles[int32_t(Slot::Keywords)]));
  styler_.SetStyle(KzSyntaxStyler::kStringSlot, StyleOfEntry(prefs.styles[int32_t(Slot::Strings)]));
  SetTabWidth(styler_.Style(KzSyntaxStyler::kTextSlot).font.StringWidth("M") * tabChars);
  syntaxStyling_ = prefs.useSyntaxStyling != 0;
  if (syntaxStyling_) {
    RestyleAll();
    ScrollToOffset(selStart_);
  }
}

void KzIDETextView::SetSyntaxStyling(bool on) {
  if (on == syntaxStyling_) return;
  // The flag has to change before RestyleAll, which does nothing while it is off.
  syntaxStyling_ = on;
  if (on) RestyleAll();
}

void KzIDETextView::RestyleAll() {
  if (!syntaxStyling_) return;
  styler_.RestyleAll();
  Runs().InvalidateNullStyle();
}

void KzIDETextView::SetSyntaxKind(int32_t kind) {
  if (styler_.SetLanguage(kind)) RestyleAll();
}

void KzIDETextView::SetFlash(const QoMessage* message) {
  int32_t hundredths;
  if (message && message->FindInt32("Flash", &hundredths) == QO_OK) {
    flashOnTyping_ = true;
    // Hundredths of a second become microseconds: 50 gives 500000, half a second. The cast comes
    // before the product, which would overflow 32 bits from 214749 hundredths on.
    flashDelay_ = bigtime_t(hundredths) * 10000;
  } else {
    flashOnTyping_ = false;
  }
}

void KzIDETextView::ScreenChanged(color_space space) {
  // The offscreen bitmap is made anew only when there is none or its colour space differs from the
  // screen's.
  if (!Offscreen() || Offscreen()->ColorSpace() != space) MakeOffscreen(space);
}

// Lines

int32_t KzIDETextView::LineStartOf(int32_t offset) const { return LineStart(OffsetToLine(offset)); }

int32_t KzIDETextView::LineEndOf(int32_t offset) const {
  const int32_t line = OffsetToLine(offset);
  return line + 1 < Lines().Count() - 1 ? LineStart(line + 1) : TextLength();
}

int32_t KzIDETextView::SourceLineOf(int32_t offset) {
  offset = std::clamp(offset, 0, TextLength());
  const char* text = Text();
  return int32_t(std::count(text, text + offset, '\n'));
}

int32_t KzIDETextView::SourceLineStart(int32_t line) {
  const char* text = Text();
  const int32_t length = TextLength();
  int32_t at = 0;
  for (int32_t seen = 0; seen < line; seen++) {
    const void* lf = memchr(text + at, '\n', length - at);
    if (!lf) return length;
    at = int32_t(static_cast<const char*>(lf) - text) + 1;
  }
  return at;
}

// Selects the whole line with its LF. Past the last line both offsets are the text's length, which
// leaves a caret at the end.
void KzIDETextView::GoToSourceLine(int32_t line) {
  const int32_t start = SourceLineStart(std::max(line, 0));
  const int32_t end = SourceLineStart(std::max(line, 0) + 1);
  Select(start, end);
  ScrollToOffset(start);
}

// Undo

void KzIDETextView::BeginTyping() { history_->BeginTyping(); }
void KzIDETextView::EndTyping() { history_->EndTyping(); }
// The record comes from new and is handed over through currentRecord, which must be set before the
// history's PushRecord. The callers here keep no pointer to it and don't delete it.
void KzIDETextView::PushRecord(KzTextUndoer* record) {
  history_->currentRecord = record;
  history_->PushRecord();
}
void KzIDETextView::UndoStep() { history_->UndoStep(); }
void KzIDETextView::RedoStep() { history_->RedoStep(); }
void KzIDETextView::UpdateUndoItems(QoMenuItem* undoItem, QoMenuItem* redoItem) {
  history_->UpdateUndoItems(undoItem, redoItem);
}
void KzIDETextView::ClearUndo() { history_->ClearUndo(); }
void KzIDETextView::BeginAddOnRecord() { history_->BeginAddOnRecord(); }
void KzIDETextView::EndAddOnRecord() { history_->EndAddOnRecord(); }
void KzIDETextView::AddOnInsert(const char* bytes, int32_t length) {
  history_->AddOnInsert(bytes, length);
}
void KzIDETextView::AddOnDelete() { history_->AddOnDelete(); }
bool KzIDETextView::IsModified() const { return history_->IsModified(); }
void KzIDETextView::SetModified(bool modified) { history_->SetModified(modified); }

// Shifting lines

void KzIDETextView::ShiftLines(bool right) {
  const int32_t start = selStart_, end = selEnd_;
  // A selection that ends just after an LF doesn't touch the line that follows. In "a\nb\nc" with
  // 0 to 4 selected, last is 3, so the lines at 0 and 2 shift and the one at 4 stays. A mere caret
  // shifts its own line.
  const int32_t last = end > start && CharAt(end - 1) == '\n' ? end - 1 : end;
  std::vector<int32_t> starts;
  for (int32_t at = SourceLineStart(SourceLineOf(start)); at <= last; at++) {
    if (at == 0 || CharAt(at - 1) == '\n') {
      if (at == last && at > start && at == end) break;
      starts.push_back(at);
    }
  }
  if (starts.empty()) return;
  const int32_t first = starts.front();
  int32_t change = 0;
  HideSelection();
  StyleRunArrayPtr tab(StyleRunArray::Allocate(1));
  const TextStyle plain = styler_.StyleOfKind(KzSyntaxStyler::kPlain);
  tab->Runs()[0] = {0, plain.font, plain.color, plain.kind};
  // Goes from the last line to the first, so that each insertion or removal leaves the offsets
  // still to come valid.
  for (auto at = starts.rbegin(); at != starts.rend(); ++at) {
    if (right) {
      InsertText("\t", 1, *at, syntaxStyling_ ? tab.get() : nullptr);
      change++;
    } else if (CharAt(*at) == ' ' || CharAt(*at) == '\t') {
      RemoveText(*at, *at + 1);
      change--;
    }
  }
  // The selection holds exactly the shifted lines, each with its LF.
  int32_t newEnd = std::max(first, end + change);
  // An end in the middle of a line moves on to the next line's start. With the caret at 1 in
  // "ab\ncd", a right shift gives 2 and then 4, just after the LF. When newEnd equals first, the
  // LF in front of it belongs to the line above and must not count.
  if (newEnd < TextLength() && (newEnd == first || CharAt(newEnd - 1) != '\n')) {
    newEnd = SourceLineStart(SourceLineOf(newEnd) + 1);
  }
  selStart_ = first;
  selEnd_ = newEnd;
  if (syntaxStyling_ && newEnd > first) {
    styler_.Restyle(first, newEnd - first, true);
  } else {
    Refresh(first, newEnd, true, false);
  }
  ShowSelection();
}

void KzIDETextView::ShiftRightCommand() {
  EndTyping();
  // ShiftLines isn't called here but handed to the record, which can run it in the direction it
  // passes. The lambda holds this view, so the record must not outlive it.
  PushRecord(new KzIndentUndoer(this, true, [this](bool right) { ShiftLines(right); }));
  SetModified(true);
}

void KzIDETextView::ShiftLeftCommand() {
  EndTyping();
  PushRecord(new KzIndentUndoer(this, false, [this](bool right) { ShiftLines(right); }));
  SetModified(true);
}

void KzIDETextView::ReplaceSelection(const char* text) {
  // Ending the typing first keeps this replacement apart from what was typed before; the new
  // typing record is opened while the old selection is still in the text.
  EndTyping();
  BeginTyping();
  History().typingRecord->SetTypedText(text);
  // Insert moves the selection past the new text, so the start is kept to select that text
  // afterwards. An empty text leaves a caret where the selection was.
  const int32_t start = selStart_;
  const int32_t length = int32_t(strlen(text));
  if (selStart_ != selEnd_) Delete();
  Insert(text, length, nullptr);
  Select(start, start + length);
}

// Brackets

namespace {

char OpeningOf(char close) { return close == '}' ? '{' : close == ']' ? '[' : '('; }
bool IsOpening(char c) { return c == '{' || c == '[' || c == '('; }
bool IsClosing(char c) { return c == '}' || c == ']' || c == ')'; }
// OpeningOf gives '(' for anything but '}' and ']', so without the IsClosing test '(' would match
// any ordinary character.
bool Matches(char open, char close) { return OpeningOf(close) == open && IsClosing(close); }

}  // namespace

// Expects the caret just after the closing bracket, so the search starts two back, beyond that
// bracket. Only brackets of its own kind count. In "(a(b))" with the caret at 6, the ')' at 4
// makes the count 1, the '(' at 2 makes it 0, and the '(' at 0 makes it -1, the match.
void KzIDETextView::FlashMatchingOpen(char close) {
  if (selStart_ != selEnd_) return;
  const char open = OpeningOf(close);
  const int32_t caret = selStart_;
  int32_t count = 0;
  int32_t at = caret - 2;
  for (; at >= 0; at--) {
    const char c = char(CharAt(at));
    if (c == close) count++;
    if (c == open && --count == -1) break;
  }
  if (at < 0) {
    Beep();
    return;
  }
  Select(at, at + 1);
  ScrollToOffset(at);
  // The selected bracket must be drawn before snooze, which holds up this thread for the whole
  // delay; otherwise the flash would not be seen.
  if (Window()) Window()->UpdateIfNeeded();
  snooze(flashDelay_);
  Select(caret, caret);
  ScrollToOffset(caret);
}

// Selects what lies between the nearest brackets around the selection, and widens by a level each
// time it is repeated. Brackets that don't pair up, nesting deeper than 512 or no enclosing pair
// give a beep and leave the selection alone.
void KzIDETextView::Balance() {
  const char* text = Text();
  const int32_t length = TextLength();
  int32_t start = selStart_, end = selEnd_;
  // The selection already fills a pair, so the search starts outside it. In "{(a)}" with the a
  // selected, 2 to 3 becomes 1 to 4, and the braces are found next, selecting 1 to 4.
  if (start > 0 && end < length && Matches(text[start - 1], text[end])) {
    start--;
    end++;
  } else if (end - start == 1 && IsOpening(text[start])) {
    // A single selected opening bracket is itself the one to balance: moving start on makes the
    // backward search begin on it.
    start++;
  }
  constexpr size_t kMaxDepth = 512;
  int32_t open = -1, close = -1;
  int32_t from = start - 1;
  while (true) {
    std::vector<char> stack;
    open = -1;
    for (int32_t at = from; at >= 0; at--) {
      const char c = text[at];
      if (IsClosing(c)) {
        if (stack.size() == kMaxDepth) {
          Beep();
          return;
        }
        stack.push_back(c);
      } else if (IsOpening(c)) {
        // Closing brackets met on the way back wait on the stack for their openings, so an opening
        // bracket that finds it empty encloses the starting point.
        if (stack.empty()) {
          open = at;
          break;
        }
        if (!Matches(c, stack.back())) {
          Beep();
          return;
        }
        stack.pop_back();
      }
    }
    if (open < 0) {
      Beep();
      return;
    }
    stack.assign(1, text[open]);
    close = -1;
    for (int32_t at = open + 1; at < length; at++) {
      const char c = text[at];
      if (IsOpening(c)) {
        if (stack.size() == kMaxDepth) {
          Beep();
          return;
        }
        stack.push_back(c);
      } else if (IsClosing(c)) {
        if (stack.empty() || !Matches(stack.back(), c)) {
          Beep();
          return;
        }
        stack.pop_back();
        if (stack.empty()) {
          close = at;
          break;
        }
      }
    }
    if (close < 0) {
      Beep();
      return;
    }
    // The pair must reach the selection's end; if it closes earlier, the search goes on outside
    // it. In "{(a) b}" with 2 to 6 selected, the round brackets close at 3, short of 5, so the
    // braces are tried and 1 to 6 is selected. Since from shrinks each time, the loop ends.
    if (close >= end - 1) break;
    from = open - 1;
  }
  Select(open + 1, close);
}

// Leading comments

int32_t KzIDETextView::FindStatementStart(int32_t offset) {
  const char* text = Text();
  const int32_t L = SourceLineStart(SourceLineOf(offset));
  bool sawComment = false;
  bool inBlock = false;
  int32_t result = L;
  int32_t lineEnd = L - 1;  // the LF that ends the line being looked at
  while (lineEnd > 0) {
    int32_t lineStart = lineEnd;
    while (lineStart > 0 && text[lineStart - 1] != '\n') lineStart--;
    // A line within a block comment counts as comment even when it holds neither of its marks.
    // Lines are read backwards, so a block opens at its end mark and closes at its start mark.
    bool comment = inBlock;
    for (int32_t at = lineEnd - 1; at >= lineStart; at--) {
      const char c = text[at];
      if (inBlock) {
        if (c == '*' && at > lineStart && text[at - 1] == '/') {
          inBlock = false;
          at--;
        }
        continue;
      }
      // A comment behind finished code isn't taken: sawComment is set only once a whole line has
      // been read, so "int a; // x" directly above still gives L.
      if (c == ';' || c == '}') return sawComment ? lineEnd + 1 : L;
      if (c == '/' && at > lineStart && text[at - 1] == '*') {
        inBlock = true;
        comment = true;
        at--;
      } else if (c == '/' && at > lineStart && text[at - 1] == '/') {
        comment = true;
        at--;
      }
    }
    if (comment) {
      sawComment = true;
      result = lineStart;
    } else if (sawComment) {
      return lineEnd + 1;
    }
    lineEnd = lineStart - 1;
  }
  return sawComment ? (lineEnd <= 0 ? 0 : result) : L;
}

void KzIDETextView::ShowWithLeadingComment(int32_t offset, int32_t end) {
  Select(offset, end);
  // The order matters: the view goes to the end of the text first, so it comes to the comment from
  // below. The call for offset is last, so the line itself wins when the comment is too long to
  // show with it.
  ScrollToOffsetMode(TextLength(), 0);
  ScrollToOffsetMode(FindStatementStart(offset), 0);
  ScrollToOffsetMode(offset, 0);
}

// Printing

void KzIDETextView::Print() {
  QoPrintJob job("printjob");
  // The application keeps the page and job settings between jobs.
  if (IDEApp* app = IDEApp::Instance()) {
    // Returns before BeginJob when either step fails or is cancelled, so no job is left begun.
    if (app->ConfigPage(&job) != QO_OK || app->ConfigJob(&job) != QO_OK) return;
  } else if (job.ConfigPage() != QO_OK || job.ConfigJob() != QO_OK) {
    return;
  }
  const QoRect printable = job.PrintableRect();
  const float pageHeight = printable.Height();
  const int32_t lines = CountLines();
  job.BeginJob();
  int32_t first = 0;
  while (first < lines && job.CanContinue()) {
    // A page takes at least one line, even one taller than the page; otherwise first would never
    // advance.
    int32_t last = first + 1;
    while (last < lines && TextHeight(first, last) < pageHeight) last++;
    const float top = PointAt(LineStart(first)).y;
    // The page stops one pixel above the next page's first line, so no line is printed partly here
    // and again there. The last page has no next line and takes the full height.
    const float bottom = last >= lines ? top + pageHeight : PointAt(LineStart(last)).y - 1;
    job.DrawView(this, QoRect(0, top, printable.Width(), std::min(bottom, top + pageHeight)),
                 QoPoint(0, 0));
    job.SpoolPage();
    first = last;
  }
  // A job that was cancelled while its pages were spooled isn't committed.
  if (job.CanContinue()) job.CommitJob();
}
