// The source view's keys and editor commands: motions by character, word, sub-word, line, page and
// file, with and without extending the selection; deletions; and scrolls.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/Syntax.h"
#include "ide/app/support/TextHelpers.h"
#include "ide/editor/text/TextStorage.h"
#include "ide/editor/undo/TextUndoer.h"
#include "platform/display/Keys.h"
#include "platform/interface/Screen.h"
#include "platform/interface/Window.h"

namespace {

// The editor commands of the command table.
enum : uint32_t {
  kMoveCharLeft = 3001,
  kMoveCharRight = 3002,
  kMoveWordLeft = 3003,
  kMoveWordRight = 3004,
  kMoveSubWordLeft = 3005,
  kMoveSubWordRight = 3006,
  kMoveLineStart = 3007,
  kMoveLineEnd = 3008,
  kMovePreviousLine = 3009,
  kMoveNextLine = 3010,
  kMovePageTop = 3011,
  kMovePageBottom = 3012,
  kMoveFileStart = 3013,
  kMoveFileEnd = 3014,
  kDeleteLeft = 3015,
  kDeleteRight = 3016,
  kDeleteLineEnd = 3018,
  kDeleteFileEnd = 3020,
  kSelectCharLeft = 3021,
  kSelectCharRight = 3022,
  kSelectWordLeft = 3023,
  kSelectWordRight = 3024,
  kSelectSubWordLeft = 3025,
  kSelectSubWordRight = 3026,
  kSelectPreviousLine = 3027,
  kSelectNextLine = 3028,
  kSelectLineStart = 3029,
  kSelectLineEnd = 3030,
  kSelectPageTop = 3031,
  kSelectPageBottom = 3032,
  kSelectFileStart = 3033,
  kSelectFileEnd = 3034,
  kScrollLineUp = 3035,
  kScrollLineDown = 3036,
  kScrollPageUp = 3037,
  kScrollPageDown = 3038,
  kScrollFileStart = 3039,
  kScrollFileEnd = 3040,
  kPreviousErrorMessage = 4003,
  kNextErrorMessage = 4004,
};

constexpr uint32_t kCutItem = 12, kCopyItem = 13, kPasteItem = 14;

bool IsWord(uint8_t byte) { return isalnum(byte) || byte == '_'; }

}  // namespace

// Keys

void KzIDETextView::KeyDown(const char* bytes, int32_t numBytes) {
  if (numBytes < 1) return;
  const char key = bytes[0];
  switch (key) {
    case QO_INSERT:
    case 14:
    case 15:
    case QO_FUNCTION_KEY:
    case QO_ESCAPE: return;
    case QO_BACKSPACE: EditorCommand(kDeleteLeft); return;
    case QO_DELETE: EditorCommand(kDeleteRight); return;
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
  BeginTyping();
  History().typingRecord->WillType(numBytes);
  STEngine::KeyDown(bytes, numBytes);
  if (flashOnTyping_ && (key == '}' || key == ']' || key == ')')) FlashMatchingOpen(key);
}

void KzIDETextView::TypeNewline() {
  BeginTyping();
  std::string indent;
  if (autoIndent_ && selStart_ > 0 && CharAt(selStart_ - 1) != '\n') {
    for (int32_t at = SourceLineStart(SourceLineOf(selStart_)); at < selStart_; at++) {
      const uint8_t c = CharAt(at);
      if (c == '\n' || !isspace(c)) break;
      indent += char(c);
    }
  }
  if (indent.empty()) {
    History().typingRecord->WillType(1);
    const char lf = '\n';
    STEngine::KeyDown(&lf, 1);
    return;
  }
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
  if (what >= kMoveCharLeft && what <= kScrollFileEnd) {
    EditorCommand(what);
    return;
  }
  switch (what) {
    case kCutItem: Cut(); break;
    case kCopyItem: Copy(); break;
    case kPasteItem: Paste(); break;
    case kPreviousErrorMessage:
    case kNextErrorMessage:
      if (KzMessageWindow* messages = KzMessageWindow::Instance()) messages->PostMessage(message);
      break;
    default: STEngine::MessageReceived(message); break;
  }
}

void KzIDETextView::EditorCommand(uint32_t command) {
  const bool edits = command == kDeleteLeft || command == kDeleteRight ||
                     command == kDeleteLineEnd || command == kDeleteFileEnd;
  if (edits && !IsEditable()) {
    Beep();
    return;
  }
  const bool scrollsLine = command == kScrollLineUp || command == kScrollLineDown;
  if (!scrollsLine) {
    obscure_cursor();
    HideSelection();
  }
  switch (command) {
    case kMoveCharLeft: HandleArrowKey(uint8_t(QO_LEFT_ARROW)); break;
    case kMoveCharRight: HandleArrowKey(uint8_t(QO_RIGHT_ARROW)); break;
    case kMovePreviousLine: HandleArrowKey(uint8_t(QO_UP_ARROW)); break;
    case kMoveNextLine: HandleArrowKey(uint8_t(QO_DOWN_ARROW)); break;
    case kDeleteLeft:
      if (History().RecordBackspace()) HandleBackspace();
      break;
    case kDeleteRight:
      if (History().RecordForwardDelete()) HandleDelete();
      break;
    case kDeleteLineEnd: {
      // The line's LF stays.
      const int32_t e = LineEndOf(selEnd_);
      DeleteTo(e > selEnd_ && CharAt(e - 1) == '\n' ? e - 1 : std::max(e, selEnd_));
      break;
    }
    case kDeleteFileEnd: DeleteTo(TextLength()); break;
    case kScrollLineUp: ScrollLine(true); break;
    case kScrollLineDown: ScrollLine(false); break;
    case kScrollPageUp: HandlePageKey(uint8_t(QO_PAGE_UP)); break;
    case kScrollPageDown: HandlePageKey(uint8_t(QO_PAGE_DOWN)); break;
    case kScrollFileStart: HandlePageKey(uint8_t(QO_HOME)); break;
    case kScrollFileEnd: HandlePageKey(uint8_t(QO_END)); break;
    case kMovePageTop:
    case kMovePageBottom:
    case kMoveFileStart:
    case kMoveFileEnd:
    case kSelectPreviousLine:
    case kSelectNextLine:
    case kSelectPageTop:
    case kSelectPageBottom:
    case kSelectFileStart:
    case kSelectFileEnd: VerticalMotion(command); break;
    default: HorizontalMotion(command); break;
  }
  if (!scrollsLine) ShowSelection();
}

void KzIDETextView::DeleteTo(int32_t offset) {
  const int32_t oldEnd = selEnd_;
  if (offset <= selStart_ && selStart_ == selEnd_) return;
  selEnd_ = std::max(offset, selStart_);
  EndTyping();
  PushRecord(new KzClearUndoer(this, oldEnd));
  Delete();
}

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

void KzIDETextView::HorizontalMotion(uint32_t command) {
  const char* text = Text();
  const int32_t length = TextLength();
  if (selStart_ != motionStart_ || selEnd_ != motionEnd_) anchor_ = selStart_;
  const bool backward = command == kMoveWordLeft || command == kMoveSubWordLeft ||
                        command == kMoveLineStart || command == kSelectCharLeft ||
                        command == kSelectWordLeft || command == kSelectSubWordLeft ||
                        command == kSelectLineStart;
  const bool extend = (command >= kSelectCharLeft && command <= kSelectSubWordRight) ||
                      command == kSelectLineStart || command == kSelectLineEnd;
  int32_t pos = backward ? selStart_ : selEnd_;
  if (extend && selStart_ != selEnd_) pos = anchor_ == selStart_ ? selEnd_ : selStart_;
  switch (command) {
    case kSelectCharLeft:
      if (pos > 0) pos = std::max(0, pos - CharLengthAt(pos - 1));
      break;
    case kSelectCharRight:
      if (pos < length) pos = std::min(length, pos + CharLengthAt(pos));
      break;
    case kMoveWordLeft:
    case kSelectWordLeft:
      while (pos > 0 && !IsWord(text[pos - 1])) pos--;
      while (pos > 0 && IsWord(text[pos - 1])) pos--;
      break;
    case kMoveWordRight:
    case kSelectWordRight:
      if (pos < length && IsWord(text[pos])) {
        while (pos < length && IsWord(text[pos])) pos++;
      } else {
        while (pos < length && !IsWord(text[pos])) pos++;
        while (pos < length && IsWord(text[pos])) pos++;
      }
      break;
    case kMoveSubWordLeft:
    case kSelectSubWordLeft: pos = int32_t(PreviousWordBoundary(text + pos, text) - text); break;
    case kMoveSubWordRight:
    case kSelectSubWordRight:
      pos = int32_t(NextWordBoundary(text + pos, text + length) - text);
      break;
    case kMoveLineStart:
    case kSelectLineStart:
      while (pos > 0 && text[pos - 1] != '\n') pos--;
      break;
    case kMoveLineEnd:
    case kSelectLineEnd:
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
    anchor_ = pos;
    goalX_ = int32_t(PointAt(pos).x);
  }
  Select(start, end);
  ScrollToOffset(pos);
  motionStart_ = selStart_;
  motionEnd_ = selEnd_;
  if (selStart_ == selEnd_) anchor_ = selStart_;
}

int32_t KzIDETextView::TopOfPage(int32_t start, int32_t end) {
  const QoRect bounds = Bounds();
  const float T = bounds.top, B = bounds.bottom;
  int32_t o = OffsetAt(QoPoint(0, T + 1));
  float h;
  const float y = PointAt(o, &h).y;
  float Y = y;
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

int32_t KzIDETextView::BottomOfPage(int32_t start, int32_t end) {
  const QoRect bounds = Bounds();
  const float T = bounds.top, B = bounds.bottom;
  int32_t o = OffsetAt(QoPoint(0, B - 1));
  float h;
  const float y = PointAt(o, &h).y;
  float Y = y;
  if (y + h > B) {
    Y = B - h;
    o = OffsetAt(QoPoint(0, Y));
  }
  if (start == end && start == o) {
    const float down = Y + (B - T) - 1;
    o = OffsetAt(QoPoint(0, down));
    float lineHeight;
    if (PointAt(o, &lineHeight).y + lineHeight > down) o = OffsetAt(QoPoint(0, down - lineHeight));
  }
  return o;
}

void KzIDETextView::VerticalMotion(uint32_t command) {
  const char* text = Text();
  const int32_t length = TextLength();
  if (selStart_ != motionStart_ || selEnd_ != motionEnd_) {
    anchor_ = selStart_;
    goalX_ = int32_t(PointAt(selStart_).x);
  }
  const bool backward = command == kMovePageTop || command == kMoveFileStart ||
                        command == kSelectPreviousLine || command == kSelectPageTop ||
                        command == kSelectFileStart;
  const bool extend = command >= kSelectPreviousLine;
  const bool file = command == kMoveFileStart || command == kMoveFileEnd ||
                    command == kSelectFileStart || command == kSelectFileEnd;
  const bool page = command == kMovePageTop || command == kMovePageBottom ||
                    command == kSelectPageTop || command == kSelectPageBottom;
  int32_t moving = selStart_ == selEnd_ || anchor_ != selStart_ ? selStart_ : selEnd_;
  if (selStart_ != selEnd_ && !extend) moving = backward ? selStart_ : selEnd_;
  int32_t target;
  if (file) {
    target = backward ? 0 : length;
  } else if (page) {
    target = backward ? TopOfPage(selStart_, selEnd_) : BottomOfPage(selStart_, selEnd_);
  } else if (backward) {
    int32_t at = moving;
    while (at > 0 && text[at - 1] != '\n') at--;
    if (at > 0) {
      at--;
      while (at > 0 && text[at - 1] != '\n') at--;
    }
    target = OffsetAt(QoPoint(float(goalX_), PointAt(at).y));
    const void* lf = memchr(text + at, '\n', length - at);
    if (lf) target = std::min(target, int32_t(static_cast<const char*>(lf) - text));
  } else {
    const void* lf = memchr(text + moving, '\n', length - moving);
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
    anchor_ = target;
  }
  Select(start, end);
  ScrollToOffset(target);
  motionStart_ = selStart_;
  motionEnd_ = selEnd_;
  if (selStart_ == selEnd_) anchor_ = selStart_;
}
