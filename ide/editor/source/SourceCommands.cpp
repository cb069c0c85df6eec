// The source view's keys and editor commands: motions by character, word, sub-word, line, page and
// file, with and without extending the selection; deletions; and scrolls.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "ide/app/commands/Commands.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/Syntax.h"
#include "ide/app/support/TextHelpers.h"
#include "ide/editor/text/TextStorage.h"
#include "ide/editor/undo/TextUndoer.h"
#include "platform/display/Keys.h"
#include "platform/interface/Screen.h"
#include "platform/interface/Window.h"

namespace {

constexpr uint32_t kCutItem = 12, kCopyItem = 13, kPasteItem = 14;

// Takes an unsigned byte because isalnum needs a non-negative value; a plain char above 127 may be
// negative and would be out of its range.
bool IsWord(uint8_t byte) { return isalnum(byte) || byte == '_'; }

}  // namespace

// Keys

void KzIDETextView::KeyDown(const char* bytes, int32_t numBytes) {
  // The order of the tests matters. Ignored keys leave first, deletions go to EditorCommand, which
  // does its own check for editable text, and motion keys reach the base class before the check
  // below, so the caret still moves in text that can't be edited. What remains is text to type.
  if (numBytes < 1) return;
  const char key = bytes[0];
  switch (key) {
    case QO_INSERT:
    case 14:
    case 15:
    case QO_FUNCTION_KEY:
    case QO_ESCAPE: return;
    case QO_BACKSPACE: EditorCommand(kCommandDeleteCharacterLeft); return;
    case QO_DELETE: EditorCommand(kCommandDeleteCharacterRight); return;
    case QO_LEFT_ARROW:
    case QO_RIGHT_ARROW:
    case QO_UP_ARROW:
    case QO_DOWN_ARROW:
    case QO_HOME:
    case QO_END:
    case QO_PAGE_UP:
    case QO_PAGE_DOWN: STEngine::KeyDown(bytes, numBytes); return;
    default: break;
  }
  if (!IsEditable()) {
    Beep();
    return;
  }
  if (key == QO_ENTER) {
    TypeNewline();
    return;
  }
  // BeginTyping runs before typingRecord is used, and the record hears of the bytes before the
  // base class inserts them and replaces the selection. The count is in bytes, so a character of
  // several bytes counts with its full length.
  BeginTyping();
  History().typingRecord->WillType(numBytes);
  STEngine::KeyDown(bytes, numBytes);
  // Runs after the insertion, so the closing bracket is already in the text when its partner is
  // looked for.
  if (flashOnTyping_ && (key == '}' || key == ']' || key == ')')) FlashMatchingOpen(key);
}

// Starts a new line with the white space that begins the current one. Only the part before the
// caret is copied: with four leading spaces and the caret after the second, the new line gets two.
// The indent is gathered before anything is inserted, since replacing a selection would change the
// line it is read from.
void KzIDETextView::TypeNewline() {
  BeginTyping();
  std::string indent;
  if (autoIndent_ && selStart_ > 0 && CharAt(selStart_ - 1) != '\n') {
    for (int32_t at = SourceLineStart(SourceLineOf(selStart_)); at < selStart_; at++) {
      const uint8_t c = CharAt(at);
      // A line feed counts as white space for isspace, so it is tested by itself to keep it out of
      // the indent.
      if (c == '\n' || !isspace(c)) break;
      indent += char(c);
    }
  }
  // Without an indent the newline is an ordinary typed byte: WillType first, then the base class.
  if (indent.empty()) {
    History().typingRecord->WillType(1);
    const char lf = '\n';
    STEngine::KeyDown(&lf, 1);
    return;
  }
  // With a bare caret, newline and indent go in as one string and are reported to the typing
  // record once. With a selection, the base class first replaces it by the newline, and the indent
  // then follows as a second insertion. WillType comes before a change, DidInsert after it.
  if (selStart_ == selEnd_) {
    const std::string text = "\n" + indent;
    Insert(text.data(), text.size(), nullptr);
    History().typingRecord->DidInsert(text.size());
  } else {
    History().typingRecord->WillType(1);
    const char lf = '\n';
    STEngine::KeyDown(&lf, 1);
    Insert(indent.data(), indent.size(), nullptr);
    History().typingRecord->DidInsert(indent.size());
  }
  ScrollToOffset(selEnd_);
}

// Commands

void KzIDETextView::MessageReceived(QoMessage* message) {
  const uint32_t what = message->what;
  // Depends on the command codes being contiguous from kCommandMoveCharacterLeft to
  // kCommandScrollToFileEnd. A new editor command numbered outside these bounds would fall through
  // to the switch below and not reach EditorCommand.
  if (what >= kCommandMoveCharacterLeft && what <= kCommandScrollToFileEnd) {
    EditorCommand(what);
    return;
  }
  switch (what) {
    case kCutItem: Cut(); break;
    case kCopyItem: Copy(); break;
    case kPasteItem: Paste(); break;
    case kCommandPreviousError:
    case kCommandNextError:
      // The two error commands are passed on to the message window; when Instance gives null they
      // are dropped.
      if (KzMessageWindow* messages = KzMessageWindow::Instance()) messages->PostMessage(message);
      break;
    default: STEngine::MessageReceived(message); break;
  }
}

// Runs one editor command for both the keyboard and the messages. Apart from line scrolls, the
// selection is hidden before the command and shown after it, so each case has to break: a return
// from inside the switch would leave the selection hidden.
void KzIDETextView::EditorCommand(uint32_t command) {
  const bool edits = command == kCommandDeleteCharacterLeft ||
                     command == kCommandDeleteCharacterRight ||
                     command == kCommandDeleteToLineEnd || command == kCommandDeleteToFileEnd;
  if (edits && !IsEditable()) {
    Beep();
    return;
  }
  const bool scrollsLine = command == kCommandScrollLineUp || command == kCommandScrollLineDown;
  if (!scrollsLine) {
    obscure_cursor();
    HideSelection();
  }
  switch (command) {
    case kCommandMoveCharacterLeft: HandleArrowKey(uint8_t(QO_LEFT_ARROW)); break;
    case kCommandMoveCharacterRight: HandleArrowKey(uint8_t(QO_RIGHT_ARROW)); break;
    case kCommandMoveToPreviousLine: HandleArrowKey(uint8_t(QO_UP_ARROW)); break;
    case kCommandMoveToNextLine: HandleArrowKey(uint8_t(QO_DOWN_ARROW)); break;
    case kCommandDeleteCharacterLeft:
      // The undo history is asked before the text changes, while the byte to be removed is still
      // there. When it answers false, nothing is deleted. Forward deletion works alike.
      if (History().RecordBackspace()) HandleBackspace();
      break;
    case kCommandDeleteCharacterRight:
      if (History().RecordForwardDelete()) HandleDelete();
      break;
    case kCommandDeleteToLineEnd: {
      // The line's LF stays.
      const int32_t e = LineEndOf(selEnd_);
      // In "ab\ncd" with the caret at 1, a line end of 3 lies just after the LF, so the deletion
      // stops at 2 and takes only "b". With the caret at 2, the target is 2 as well, and DeleteTo
      // returns without doing anything. The max keeps the target from falling before the
      // selection's end.
      DeleteTo(e > selEnd_ && CharAt(e - 1) == '\n' ? e - 1 : std::max(e, selEnd_));
      break;
    }
    case kCommandDeleteToFileEnd: DeleteTo(TextLength()); break;
    case kCommandScrollLineUp: ScrollLine(true); break;
    case kCommandScrollLineDown: ScrollLine(false); break;
    case kCommandScrollPageUp: HandlePageKey(uint8_t(QO_PAGE_UP)); break;
    case kCommandScrollPageDown: HandlePageKey(uint8_t(QO_PAGE_DOWN)); break;
    // The file scrolls reuse the page-key handler with the Home and End key codes.
    case kCommandScrollToFileStart: HandlePageKey(uint8_t(QO_HOME)); break;
    case kCommandScrollToFileEnd: HandlePageKey(uint8_t(QO_END)); break;
    case kCommandMoveToPageTop:
    case kCommandMoveToPageBottom:
    case kCommandMoveToFileStart:
    case kCommandMoveToFileEnd:
    case kCommandSelectPreviousLine:
    case kCommandSelectNextLine:
    case kCommandSelectToPageStart:
    case kCommandSelectToPageEnd:
    case kCommandSelectToFileStart:
    case kCommandSelectToFileEnd: VerticalMotion(command); break;
    // Whatever isn't listed above counts as a horizontal motion, and HorizontalMotion ignores
    // codes it doesn't know. A new vertical command therefore has to be added to the list above.
    default: HorizontalMotion(command); break;
  }
  if (!scrollsLine) ShowSelection();
}

// Stretches the selection to the offset and deletes it whole, so that selected text and the text
// after it go in one undo step. With 5 to 8 selected and an offset of 20, bytes 5 to 20 go, and
// the undoer is given 8, the selection's former end.
void KzIDETextView::DeleteTo(int32_t offset) {
  const int32_t oldEnd = selEnd_;
  // Nothing selected and nothing ahead of the caret: leave before an empty step gets onto the undo
  // history.
  if (offset <= selStart_ && selStart_ == selEnd_) return;
  selEnd_ = std::max(offset, selStart_);
  // The order counts: typing in progress is closed first, then the undoer is built while the text
  // and the stretched selection still exist, and only then is the text deleted.
  EndTyping();
  PushRecord(new KzClearUndoer(this, oldEnd));
  Delete();
}

// Brings the line beyond the visible edge into view and leaves the selection alone. The probe lies
// one pixel inside the edge, so a line that is partly cut off counts as the edge line. At the
// first or last line nothing happens.
void KzIDETextView::ScrollLine(bool up) {
  const QoRect bounds = Bounds();
  if (up) {
    const int32_t line = PixelToLine(bounds.top + 1);
    if (line > 0) MakeVisible(LineStart(line - 1));
  } else {
    const int32_t line = PixelToLine(bounds.bottom - 1);
    if (line + 1 < CountLines()) MakeVisible(LineStart(line + 1));
  }
}

// Computes a new position for one end of the selection and then selects either that position or
// the range from anchor_ to it. anchor_ is the end that stays put while a selection is extended,
// and it has to survive from one command to the next.
void KzIDETextView::HorizontalMotion(uint32_t command) {
  const char* text = Text();
  const int32_t length = TextLength();
  // motionStart_ and motionEnd_ hold the selection that the last motion left. If the selection
  // differs now, something else, such as a click or an edit, has moved it, and the old anchor no
  // longer applies.
  if (selStart_ != motionStart_ || selEnd_ != motionEnd_) anchor_ = selStart_;
  const bool backward =
      command == kCommandMoveWordLeft || command == kCommandMoveSubWordLeft ||
      command == kCommandMoveToLineStart || command == kCommandSelectCharacterLeft ||
      command == kCommandSelectPreviousWord || command == kCommandSelectPreviousSubWord ||
      command == kCommandSelectToLineStart;
  // Relies on the order of the command codes: the character, word and sub-word selections must
  // stay contiguous. The two line selections lie outside that range and are named one by one.
  const bool extend =
      (command >= kCommandSelectCharacterLeft && command <= kCommandSelectNextSubWord) ||
      command == kCommandSelectToLineStart || command == kCommandSelectToLineEnd;
  // A plain motion leaves a selection from the side it heads for: with 4 to 9 selected, a word
  // left starts at 4 and a word right at 9. An extension instead moves the end away from the
  // anchor: with the anchor at 4, one character left starts from 9 and shrinks the selection.
  int32_t pos = backward ? selStart_ : selEnd_;
  if (extend && selStart_ != selEnd_) pos = anchor_ == selStart_ ? selEnd_ : selStart_;
  switch (command) {
    case kCommandSelectCharacterLeft:
      if (pos > 0) pos = std::max(0, pos - CharLengthAt(pos - 1));
      break;
    case kCommandSelectCharacterRight:
      if (pos < length) pos = std::min(length, pos + CharLengthAt(pos));
      break;
    // Goes back over the gap and then over the word: in "foo  bar", position 5 leads to 0, the
    // start of "foo".
    case kCommandMoveWordLeft:
    case kCommandSelectPreviousWord:
      while (pos > 0 && !IsWord(text[pos - 1])) pos--;
      while (pos > 0 && IsWord(text[pos - 1])) pos--;
      break;
    case kCommandMoveWordRight:
    case kCommandSelectNextWord:
      // Inside a word this stops at its end; in a gap it crosses the gap and the next word too. In
      // "foo  bar", position 1 leads to 3 and position 3 leads to 8.
      if (pos < length && IsWord(text[pos])) {
        while (pos < length && IsWord(text[pos])) pos++;
      } else {
        while (pos < length && !IsWord(text[pos])) pos++;
        while (pos < length && IsWord(text[pos])) pos++;
      }
      break;
    case kCommandMoveSubWordLeft:
    case kCommandSelectPreviousSubWord:
      // The boundary helpers work on pointers and get the text's start or end as their limit;
      // subtracting the text's start turns the result back into an offset.
      pos = int32_t(PreviousWordBoundary(text + pos, text) - text);
      break;
    case kCommandMoveSubWordRight:
    case kCommandSelectNextSubWord:
      pos = int32_t(NextWordBoundary(text + pos, text + length) - text);
      break;
    // Line motions look for real line feeds, so a line that wraps over several rows is crossed as
    // a whole.
    case kCommandMoveToLineStart:
    case kCommandSelectToLineStart:
      while (pos > 0 && text[pos - 1] != '\n') pos--;
      break;
    case kCommandMoveToLineEnd:
    case kCommandSelectToLineEnd:
      while (pos < length && text[pos] != '\n') pos++;
      break;
    default: return;
  }
  pos = std::clamp(pos, 0, length);
  int32_t start = pos, end = pos;
  if (extend) {
    start = std::min(anchor_, pos);
    end = std::max(anchor_, pos);
  } else {
    // A plain motion drops the selection and renews goalX_, the horizontal place that
    // VerticalMotion aims for when it goes from line to line.
    anchor_ = pos;
    goalX_ = int32_t(PointAt(pos).x);
  }
  Select(start, end);
  ScrollToOffset(pos);
  // Read back from the selection and not from start and end, so that the next motion compares
  // against what Select left there.
  motionStart_ = selStart_;
  motionEnd_ = selEnd_;
  if (selStart_ == selEnd_) anchor_ = selStart_;
}

// Gives the start of the first line that is wholly visible. If the caret alone is already there,
// it gives a line about one page further up, so that repeating the command keeps going. A
// selection, even one that starts there, doesn't move on.
int32_t KzIDETextView::TopOfPage(int32_t start, int32_t end) {
  const QoRect bounds = Bounds();
  const float T = bounds.top, B = bounds.bottom;
  int32_t o = OffsetAt(QoPoint(0, T + 1));
  float h;
  const float y = PointAt(o, &h).y;
  float Y = y;
  // The top line is cut off, so look one line height below the edge. With the edge at 100 and a 16
  // pixel line starting at 96, the probe at 116 hits the next line, from 112 to 128.
  if (y < T) {
    Y = T + h;
    o = OffsetAt(QoPoint(0, Y));
  }
  if (start == end && start == o) {
    const float up = std::max(0.f, Y - (B - T) + 1);
    o = OffsetAt(QoPoint(0, up));
    float lineHeight;
    if (PointAt(o, &lineHeight).y < up) o = OffsetAt(QoPoint(0, up + lineHeight));
  }
  return o;
}

// The mirror image of TopOfPage: the last wholly visible line, or one about a page further down
// when the caret is already there.
int32_t KzIDETextView::BottomOfPage(int32_t start, int32_t end) {
  const QoRect bounds = Bounds();
  const float T = bounds.top, B = bounds.bottom;
  int32_t o = OffsetAt(QoPoint(0, B - 1));
  float h;
  const float y = PointAt(o, &h).y;
  float Y = y;
  // With the bottom edge at 520, the line from 512 to 528 is cut off; the probe at 504 finds the
  // one from 496 to 512.
  if (y + h > B) {
    Y = B - h;
    o = OffsetAt(QoPoint(0, Y));
  }
  if (start == end && start == o) {
    // Continuing that example on a page 200 high, down is 703. The line from 688 to 704 reaches
    // past it, so the probe at 687 takes the line before.
    const float down = Y + (B - T) - 1;
    o = OffsetAt(QoPoint(0, down));
    float lineHeight;
    if (PointAt(o, &lineHeight).y + lineHeight > down) o = OffsetAt(QoPoint(0, down - lineHeight));
  }
  return o;
}

// Finds a target by file, page or line and selects it, or the range from the anchor to it. It
// shares anchor_, motionStart_ and motionEnd_ with HorizontalMotion, so the two kinds of motion
// can be mixed while one selection is extended.
void KzIDETextView::VerticalMotion(uint32_t command) {
  const char* text = Text();
  const int32_t length = TextLength();
  // After a change made elsewhere, both the anchor and the horizontal goal start afresh from the
  // selection's start.
  if (selStart_ != motionStart_ || selEnd_ != motionEnd_) {
    anchor_ = selStart_;
    goalX_ = int32_t(PointAt(selStart_).x);
  }
  const bool backward = command == kCommandMoveToPageTop || command == kCommandMoveToFileStart ||
                        command == kCommandSelectPreviousLine ||
                        command == kCommandSelectToPageStart ||
                        command == kCommandSelectToFileStart;
  // Holds only for the commands that EditorCommand sends here: among them, the selecting ones must
  // be numbered from kCommandSelectPreviousLine upwards.
  const bool extend = command >= kCommandSelectPreviousLine;
  const bool file = command == kCommandMoveToFileStart || command == kCommandMoveToFileEnd ||
                    command == kCommandSelectToFileStart || command == kCommandSelectToFileEnd;
  const bool page = command == kCommandMoveToPageTop || command == kCommandMoveToPageBottom ||
                    command == kCommandSelectToPageStart || command == kCommandSelectToPageEnd;
  // The moving end is the one away from the anchor: with 4 to 9 selected and the anchor at 9, it
  // is 4.
  int32_t moving = selStart_ == selEnd_ || anchor_ != selStart_ ? selStart_ : selEnd_;
  if (selStart_ != selEnd_ && !extend) moving = backward ? selStart_ : selEnd_;
  int32_t target;
  if (file) {
    target = backward ? 0 : length;
  } else if (page) {
    target = backward ? TopOfPage(selStart_, selEnd_) : BottomOfPage(selStart_, selEnd_);
  } else if (backward) {
    // Goes to the start of this line and then to the start of the one before, by line feeds. On
    // the first line there is none before, so at stays 0 and the target falls in that same line.
    int32_t at = moving;
    while (at > 0 && text[at - 1] != '\n') at--;
    if (at > 0) {
      at--;
      while (at > 0 && text[at - 1] != '\n') at--;
    }
    target = OffsetAt(QoPoint(float(goalX_), PointAt(at).y));
    // Holds the target at the line's own LF, so that a goal to the right of a short line doesn't
    // carry the caret past its end.
    const void* lf = memchr(text + at, '\n', length - at);
    if (lf) target = std::min(target, int32_t(static_cast<const char*>(lf) - text));
  } else {
    const void* lf = memchr(text + moving, '\n', length - moving);
    // On the last line there is no LF ahead, so at becomes the text's length, and the check below
    // raises the target to the end of the file.
    const int32_t at = lf ? int32_t(static_cast<const char*>(lf) - text) + 1 : length;
    target = OffsetAt(QoPoint(float(goalX_), PointAt(at).y));
    if (target < at) target = at;
    const void* next = memchr(text + at, '\n', length - at);
    if (next) target = std::min(target, int32_t(static_cast<const char*>(next) - text));
  }
  int32_t start = target, end = target;
  if (extend) {
    if (file) {
      start = backward ? 0 : anchor_;
      end = backward ? anchor_ : length;
    } else {
      start = std::min(anchor_, target);
      end = std::max(anchor_, target);
    }
  } else {
    // goalX_ isn't renewed here, so the horizontal goal outlasts a jump by page or file.
    anchor_ = target;
  }
  Select(start, end);
  ScrollToOffset(target);
  motionStart_ = selStart_;
  motionEnd_ = selEnd_;
  if (selStart_ == selEnd_) anchor_ = selStart_;
}
