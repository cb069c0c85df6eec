// Editing by keyboard, mouse, clipboard and drag and drop.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ide/editor/text/TextStorage.h"
#include "platform/app/AppDefs.h"
#include "platform/interface/Clipboard.h"
#include "platform/interface/Screen.h"
#include "platform/interface/ScrollBar.h"
#include "platform/interface/Window.h"
#include "platform/kernel/Thread.h"

namespace {

constexpr const char* kTextType = "text/plain";

// The text of a message under "text/plain", or null.
bool FindText(const QoMessage* message, const char** bytes, ssize_t* length) {
  const void* data;
  if (message->FindData(kTextType, STEngine::kMimeType, &data, length) != QO_OK) return false;
  *bytes = static_cast<const char*>(data);
  return true;
}

}  // namespace

// Editing

void STEngine::Insert(const char* bytes, int32_t length, const StyleRunArray* runs) {
  if (length < 1) return;
  HideSelection();
  const int32_t at = selStart_;
  InsertText(bytes, length, at, runs);
  // The text goes in ahead of the selection and both ends move by its length: after three bytes,
  // 4..9 becomes 7..12, and a caret at 4 stands at 7. Nothing selected is replaced, which is why
  // Paste calls Delete first.
  selStart_ += length;
  selEnd_ += length;
  Refresh(at, at + length, true, false);
  TextChanged();
  ShowSelection();
}

void STEngine::Delete() {
  if (selStart_ == selEnd_) return;
  HideSelection();
  RemoveText(selStart_, selEnd_);
  selEnd_ = selStart_;
  Refresh(selStart_, selEnd_, true, false);
  TextChanged();
  ShowSelection();
}

void STEngine::Cut() {
  Copy();
  Delete();
}

void STEngine::Copy() {
  if (!qo_clipboard->Lock()) return;
  qo_clipboard->Clear();
  qo_clipboard->Data()->AddData(
      kTextType, kMimeType, text_->GetRange(selStart_, selEnd_ - selStart_), selEnd_ - selStart_);
  qo_clipboard->Commit();
  qo_clipboard->Unlock();
}

bool STEngine::CanPaste() {
  if (!editable_ || !qo_clipboard->Lock()) return false;
  const bool has = qo_clipboard->Data()->HasData(kTextType, kMimeType);
  qo_clipboard->Unlock();
  return has;
}

void STEngine::Paste() {
  // CanPaste gives up its lock before it returns, so the clipboard is locked again here and the
  // text looked up anew, as it may have changed in between.
  if (!CanPaste() || !qo_clipboard->Lock()) return;
  const char* bytes;
  ssize_t length;
  std::string text;
  // Copied before Unlock, since the bytes belong to the clipboard's message and may go once the
  // lock is gone.
  if (FindText(qo_clipboard->Data(), &bytes, &length)) text.assign(bytes, length);
  qo_clipboard->Unlock();
  if (selStart_ != selEnd_) Delete();
  Insert(text.data(), text.size(), nullptr);
}

void STEngine::Clear() { Delete(); }

bool STEngine::AcceptsDrop(const QoMessage* message) {
  return editable_ && message->HasData(kTextType, kMimeType);
}

// Does nothing here. Insert, Delete and the editing key handlers call it after the text, the
// offsets and Refresh are done, so code run from it sees the finished edit.
void STEngine::TextChanged() {}

// Keys

void STEngine::KeyDown(const char* bytes, int32_t numBytes) {
  if (numBytes < 1) return;
  obscure_cursor();
  // The caret leaves the screen before a handler moves the offsets. The handlers count on this:
  // for a bare caret they edit without calling HideSelection.
  if (caretVisible_) ToggleCaret();
  switch (bytes[0]) {
    case QO_HOME:
    case QO_END:
    case QO_PAGE_UP:
    case QO_PAGE_DOWN: HandlePageKey(bytes[0]); break;
    case QO_INSERT:
    case QO_FUNCTION_KEY:
    case QO_ESCAPE: QoView::KeyDown(bytes, numBytes); break;
    case QO_BACKSPACE:
      if (editable_) HandleBackspace();
      break;
    case QO_LEFT_ARROW:
    case QO_RIGHT_ARROW:
    case QO_UP_ARROW:
    case QO_DOWN_ARROW: HandleArrowKey(bytes[0]); break;
    case QO_DELETE:
      if (editable_) HandleDelete();
      break;
    default:
      if (editable_) HandleAlphaKey(bytes, numBytes);
      break;
  }
  if (active_ && selStart_ == selEnd_ && !caretVisible_) ToggleCaret();
}

void STEngine::HandleBackspace() {
  if (selStart_ == selEnd_) {
    if (selStart_ == 0) return;
    // Stretching the range back over the whole character gives RemoveText its bounds: a caret at 7
    // behind a two-byte character makes 5..7. CharLengthAt is asked about the byte before the
    // caret, which lies inside that character.
    selStart_ = std::max(0, selStart_ - CharLengthAt(selStart_ - 1));
  } else {
    HideSelection();
  }
  RemoveText(selStart_, selEnd_);
  selEnd_ = selStart_;
  Refresh(selStart_, selEnd_, true, true);
  TextChanged();
}

void STEngine::HandleDelete() {
  if (selStart_ == selEnd_) {
    if (selEnd_ == TextLength()) return;
    selEnd_ = std::min(TextLength(), selEnd_ + CharLengthAt(selEnd_));
  } else {
    HideSelection();
  }
  RemoveText(selStart_, selEnd_);
  selEnd_ = selStart_;
  Refresh(selStart_, selEnd_, true, true);
  TextChanged();
}

void STEngine::HandleAlphaKey(const char* bytes, int32_t numBytes) {
  // Old glyphs need erasing when text follows the insertion point or a selection goes away; typing
  // at the very end can skip it.
  bool erase = selStart_ < TextLength();
  if (selStart_ != selEnd_) {
    HideSelection();
    RemoveText(selStart_, selEnd_);
    erase = true;
  }
  const int32_t at = selStart_;
  InsertText(bytes, numBytes, at, nullptr);
  selStart_ = selEnd_ = at + numBytes;
  Refresh(at, selEnd_, erase, true);
  TextChanged();
}

// Works out a new start and end and leaves the rest to Select. Without Shift a caret moves, while
// a selection collapses: for 4..9, left and up give 4, right and down give 9. With Shift, left and
// up move the start, right and down the end.
void STEngine::HandleArrowKey(uint32_t key) {
  if (TextLength() == 0) return;
  const bool extend = Window() && (Window()->CurrentModifiers() & QO_SHIFT_KEY);
  int32_t start = selStart_, end = selEnd_;
  const bool caret = start == end;
  auto back = [this](int32_t at) { return std::max(0, at - CharLengthAt(at - 1)); };
  auto forward = [this](int32_t at) { return std::min(TextLength(), at + CharLengthAt(at)); };
  if (key == uint32_t(QO_UP_ARROW) && (caret || extend)) {
    const QoPoint where = PointAt(selStart_);
    // One pixel above the caret's line falls into the line before it, and keeping x holds the
    // column as nearly as the glyphs allow.
    start = OffsetAt({where.x, where.y - 1});
    if (!extend) end = start;
  } else if (key == uint32_t(QO_DOWN_ARROW) && (caret || extend)) {
    float height;
    const QoPoint where = PointAt(selEnd_, &height);
    end = OffsetAt({where.x, where.y + height});
    if (!extend) start = end;
  } else if (key == uint32_t(QO_LEFT_ARROW) || key == uint32_t(QO_UP_ARROW)) {
    if (extend) {
      start = back(start);
    } else {
      start = end = caret ? back(start) : start;
    }
  } else if (key == uint32_t(QO_RIGHT_ARROW) || key == uint32_t(QO_DOWN_ARROW)) {
    if (extend) {
      end = forward(end);
    } else {
      start = end = caret ? forward(end) : end;
    }
  }
  // A style picked for the next typed text belongs to the old caret position. Dropping it lets the
  // runs supply the style of the new one.
  styleRuns_->InvalidateNullStyle();
  Select(std::min(start, end), std::max(start, end));
  MakeVisible(selEnd_);
}

void STEngine::HandlePageKey(uint32_t key) {
  switch (key) {
    case QO_HOME: ScrollToOffset(0); break;
    case QO_END: ScrollToOffset(TextLength()); break;
    case QO_PAGE_UP:
    case QO_PAGE_DOWN: {
      const float page = Bounds().Height();
      if (ScrollBarBy(QO_VERTICAL, key == uint32_t(QO_PAGE_UP) ? -page : page) && Window()) {
        Window()->UpdateIfNeeded();
      }
      break;
    }
    default: break;
  }
}

bool STEngine::IsWordBreakChar(uint8_t byte) { return isspace(byte) || ispunct(byte); }

// The mouse

void STEngine::SetCursorFor(QoPoint point) {
  uint32_t buttons = 0;
  QoPoint where;
  GetMouse(&where, &buttons);
  if (buttons) return;
  if (selStart_ == selEnd_) {
    set_cursor(QO_I_BEAM_CURSOR);
    return;
  }
  QoRegion region;
  SelectionRegion(selStart_, selEnd_, &region);
  set_cursor(region.Contains(point) ? QO_HAND_CURSOR : QO_I_BEAM_CURSOR);
}

// Blocks and polls the mouse until the press proves to be a click or a drag. Because of the
// truncation, a move of 3.9 pixels still counts as 3 and waits, while 4 starts the drag. True
// tells MouseDown that the press is used up; false lets it go on as a click.
bool STEngine::WaitForDrag(QoPoint start) {
  while (true) {
    snooze(30000);
    QoPoint where;
    uint32_t buttons;
    GetMouse(&where, &buttons);
    if (!(buttons & QO_PRIMARY_MOUSE_BUTTON)) return false;
    if (std::trunc(std::abs(where.x - start.x)) > 3 ||
        std::trunc(std::abs(where.y - start.y)) > 3) {
      InitiateDrag();
      return true;
    }
  }
}

void STEngine::MouseDown(QoPoint point) {
  if (!selectable_) return;
  if (!IsFocus()) {
    MakeFocus(true);
    return;
  }
  if (caretVisible_) ToggleCaret();
  const QoMessage* message = Window() ? Window()->CurrentMessage() : nullptr;
  const int32_t modifiersHeld = message ? message->GetInt32("modifiers", 0) : 0;
  const bool extend = modifiersHeld & QO_SHIFT_KEY;
  const int32_t buttons = message ? message->GetInt32("buttons", QO_PRIMARY_MOUSE_BUTTON) : 1;
  int32_t offset = OffsetAt(point);
  const bigtime_t now = system_time();
  const bool multi = click_speed() > now - clickTime_;
  // A plain single press inside the selection may begin a drag, so this is settled before the code
  // below collapses the selection to the clicked offset.
  if (selStart_ != selEnd_ && !extend && !multi && buttons == 1 && selStart_ <= offset &&
      offset < selEnd_) {
    if (WaitForDrag(point)) return;
  }
  // Quick clicks at one offset take clickCount_ through 1, 2 and 0, which select by character, by
  // word and by line. The third also zeroes clickTime_, so a fourth counts as late and starts
  // again at 1.
  if (multi && offset == clickOffset_) {
    if (clickCount_ > 1) {
      clickCount_ = 0;
      clickTime_ = 0;
    } else {
      clickCount_ = 2;
      clickTime_ = now;
    }
  } else {
    clickOffset_ = offset;
    clickCount_ = 1;
    clickTime_ = now;
    if (!extend) Select(offset, offset);
  }
  // The anchor is the end that stays put. With 5..10 selected, a Shift-click at 20 anchors at 5
  // and gives 5..20; one at 2 anchors at 10 and gives 2..10.
  const int32_t anchor = offset > selStart_ ? selStart_ : selEnd_;
  // The button may come up between two looks at the mouse; the place where it came up still
  // ends the selection.
  bool released = false;
  while (true) {
    int32_t start = std::min(anchor, offset), end = std::max(anchor, offset);
    if (clickCount_ == 0) {
      start = LineStart(OffsetToLine(start));
      end = LineStart(OffsetToLine(end) + 1);
    } else if (clickCount_ == 2) {
      int32_t wordStart, wordEnd;
      FindWord(start, &wordStart, &wordEnd);
      start = wordStart;
      FindWord(end, &wordStart, &wordEnd);
      end = wordEnd;
    }
    // Rounding to words or lines can also push the anchored end outward. With Shift it is put
    // back, so the rounding affects just the end under the mouse.
    if (extend) {
      if (anchor <= offset) {
        start = anchor;
      } else {
        end = anchor;
      }
    }
    Select(start, end);
    if (released) break;
    QoPoint where;
    uint32_t held;
    GetMouse(&where, &held);
    if (!held) {
      released = true;
      offset = OffsetAt(where);
      continue;
    }
    const QoRect bounds = Bounds();
    bool scrolled = false;
    if (where.x < bounds.left)
      scrolled |= ScrollBarBy(QO_HORIZONTAL, std::trunc(where.x - bounds.left));
    if (where.x > bounds.right)
      scrolled |= ScrollBarBy(QO_HORIZONTAL, std::trunc(where.x - bounds.right));
    if (where.y < bounds.top)
      scrolled |= ScrollBarBy(QO_VERTICAL, std::trunc(where.y - bounds.top));
    if (where.y > bounds.bottom)
      scrolled |= ScrollBarBy(QO_VERTICAL, std::trunc(where.y - bounds.bottom));
    if (scrolled && Window()) Window()->UpdateIfNeeded();
    snooze(30000);
    GetMouse(&where, &held);
    released = !held;
    offset = OffsetAt(where);
  }
  set_cursor(selStart_ == selEnd_ ? QO_I_BEAM_CURSOR : QO_HAND_CURSOR);
}

void STEngine::MouseMoved(QoPoint where, uint32_t transit, const QoMessage* dragged) {
  switch (transit) {
    case QO_ENTERED_VIEW:
      if (active_ && !dragged) SetCursorFor(where);
      break;
    case QO_INSIDE_VIEW:
      if (dragged && editable_) {
        if (dragging_ || AcceptsDrop(dragged)) TrackDrop(where);
      } else if (active_ && selectable_) {
        SetCursorFor(where);
      }
      break;
    case QO_EXITED_VIEW:
      ShowDropCaret(-1);
      if (active_) set_cursor(QO_HAND_CURSOR);
      break;
    default: QoView::MouseMoved(where, transit, dragged); break;
  }
}

void STEngine::Pulse() {
  // Blinking goes by elapsed time and not by the number of pulses, because InitiateDrag changes
  // the pulse rate.
  if (active_ && selStart_ == selEnd_ && system_time() - caretTime_ > kCaretRate) ToggleCaret();
  if (!dragging_) return;
  QoPoint where;
  uint32_t buttons;
  GetMouse(&where, &buttons);
  if (buttons) {
    if (editable_) TrackDrop(where);
  } else {
    dragging_ = false;
    ShowDropCaret(-1);
    if (Window()) Window()->SetPulseRate(kCaretRate);
  }
}

// Drag and drop

void STEngine::InitiateDrag() {
  QoMessage drag(kDragData);
  drag.AddData(kTextType, kMimeType, text_->GetRange(selStart_, selEnd_ - selStart_),
               selEnd_ - selStart_);
  int32_t size;
  StyleRunArrayPtr runs(GetRunArray(selStart_, selEnd_, &size));
  for (int32_t i = 0; i < runs->count; i++) runs->Runs()[i].kind = 0;
  drag.AddData("style", StyleRunArray::kType, runs.get(), size);
  QoRegion region;
  SelectionRegion(selStart_, selEnd_, &region);
  QoRect outline = region.Frame();
  if (!Bounds().Contains(outline)) outline = outline & Bounds();
  set_cursor(QO_HAND_CURSOR);
  DragMessage(&drag, outline);
  dragging_ = true;
  if (Window()) Window()->SetPulseRate(kDragRate);
}

void STEngine::TrackDrop(QoPoint point) {
  const QoRect bounds = Bounds();
  if (!dragging_) {
    if (bounds.Contains(point)) ShowDropCaret(OffsetAt(point));
    return;
  }
  // For a drag begun in this view, a band of 14 pixels around it still counts. Positions in that
  // band drive the scrolling below; farther out nothing happens.
  if (!bounds.InsetByCopy(-14, -14).Contains(point)) return;
  float dx = 0, dy = 0;
  if (point.x < bounds.left) dx = std::trunc(point.x - bounds.left);
  if (point.x > bounds.right) dx = std::trunc(point.x - bounds.right);
  if (point.y < bounds.top) dy = std::trunc(point.y - bounds.top);
  if (point.y > bounds.bottom) dy = std::trunc(point.y - bounds.bottom);
  bool moved = false;
  if (dx != 0 || dy != 0) {
    // The drop caret goes before the view scrolls, or its pixels would move along with the
    // content. A pointer 7 pixels below the bottom then asks for a scroll of 35.
    ShowDropCaret(-1);
    if (ScrollBar(QO_HORIZONTAL)) moved |= ScrollBarBy(QO_HORIZONTAL, 5 * dx);
    if (ScrollBar(QO_VERTICAL)) moved |= ScrollBarBy(QO_VERTICAL, 5 * dy);
  }
  if (moved) {
    if (Window()) Window()->UpdateIfNeeded();
  } else {
    ShowDropCaret(OffsetAt(point));
  }
}

bool STEngine::MessageDropped(QoMessage* message, QoPoint point, QoPoint /*offset*/) {
  // The flag is read before it is cleared, because the test for a move needs it. Drag state, pulse
  // rate and drop caret are reset ahead of the first return, so a refused drop leaves none of them
  // behind.
  const bool fromHere = dragging_;
  dragging_ = false;
  if (Window()) Window()->SetPulseRate(kCaretRate);
  ShowDropCaret(-1);
  if (active_) set_cursor(QO_I_BEAM_CURSOR);
  if (!AcceptsDrop(message)) return false;
  int32_t dropOffset = OffsetAt(point);
  // Only a drag that this view started moves its selection.
  void* source = nullptr;
  const bool moved = fromHere && message->FindPointer("drag_source", &source) == QO_OK &&
                     source == this && active_ && selStart_ != selEnd_;
  if (moved) {
    if (selStart_ <= dropOffset && dropOffset <= selEnd_) return true;
    // Removing the selection shifts the text after it: with 10..15 selected, a drop at 30 goes in
    // at 25. This must precede the collapse of selEnd_.
    if (dropOffset > selEnd_) dropOffset -= selEnd_ - selStart_;
    HideSelection();
    RemoveText(selStart_, selEnd_);
    selEnd_ = selStart_;
    Refresh(selStart_, selEnd_, true, false);
  }
  Select(dropOffset, dropOffset);
  const char* bytes;
  ssize_t length;
  if (FindText(message, &bytes, &length) && length > 0) {
    const void* styleBytes;
    ssize_t styleSize;
    StyleRunArrayPtr runs;
    if (message->FindData("style", StyleRunArray::kType, &styleBytes, &styleSize) == QO_OK) {
      // FromBytes checks the runs against the length of the text and returns null if they do not
      // fit; the text then goes in without runs of its own.
      runs.reset(StyleRunArray::FromBytes(styleBytes, styleSize, length));
    }
    Insert(bytes, length, runs.get());
    Select(dropOffset, dropOffset + length);
  }
  if (!active_) HighlightSelection(selStart_, selEnd_);
  return true;
}

// Activation and messages

void STEngine::AttachedToWindow() {
  Window()->SetPulseRate(kCaretRate);
  caretVisible_ = false;
  caretTime_ = clickTime_ = 0;
  clickCount_ = 0;
  dropOffset_ = -1;
  dragging_ = active_ = false;
  Refresh(0, TextLength(), true, false);
}

void STEngine::WindowActivated(bool isActive) {
  // This method and MakeFocus can both report one change, so the tests on active_ keep Activate
  // and Deactivate from running twice for it.
  if (isActive && IsFocus() && Window()->IsActive() && !active_) {
    Activate();
  } else if (!isActive && active_) {
    Deactivate();
  }
}

void STEngine::MakeFocus(bool focus) {
  QoView::MakeFocus(focus);
  if (focus && Window() && Window()->IsActive() && IsFocus() && !active_) {
    Activate();
  } else if (!focus && active_) {
    Deactivate();
  }
}

void STEngine::Activate() {
  active_ = true;
  if (selStart_ == selEnd_) {
    if (!caretVisible_) ToggleCaret();
  } else if (selectable_) {
    RedrawRange(selStart_, selEnd_, -1);
  }
  QoPoint where;
  uint32_t buttons;
  GetMouse(&where, &buttons);
  if (Bounds().Contains(where)) set_cursor(QO_I_BEAM_CURSOR);
}

void STEngine::Deactivate() {
  // Pulse blinks the caret while active_ is set, so one left showing here would stay on the
  // screen.
  if (caretVisible_) ToggleCaret();
  active_ = false;
  if (selStart_ != selEnd_ && selectable_) {
    RedrawRange(selStart_, selEnd_, -1);
    HighlightSelection(selStart_, selEnd_);
  }
  QoPoint where;
  uint32_t buttons;
  GetMouse(&where, &buttons);
  if (Bounds().Contains(where)) set_cursor(QO_HAND_CURSOR);
}

void STEngine::SetEditable(bool editable) {
  if (!editable && active_ && caretVisible_) ToggleCaret();
  editable_ = editable;
}

void STEngine::MessageReceived(QoMessage* message) {
  if (message->WasDropped() && message->what != kNotADrop) {
    QoPoint offset;
    const QoPoint point = ConvertFromScreen(message->DropPoint(&offset));
    if (MessageDropped(message, point, offset)) return;
    QoView::MessageReceived(message);
    return;
  }
  switch (message->what) {
    case kCutCommand: Cut(); break;
    case kCopyCommand: Copy(); break;
    case kPasteCommand: Paste(); break;
    default: QoView::MessageReceived(message); break;
  }
}

// Styles

void STEngine::ApplyRunArray(int32_t start, int32_t end, const StyleRunArray* runs, bool redraw) {
  if (!runs || runs->count < 1) return;
  if (redraw) HideSelection();
  // The end is clamped against the clamped start, so it cannot fall before it. Neither passes the
  // text length, which SetStyleRange needs for its loop to stop.
  start = std::clamp(start, 0, TextLength());
  end = std::clamp(end, start, TextLength());
  for (int32_t i = 0; i < runs->count; i++) {
    // A run reaches to the offset of the next, the last one to end. For 100..120 with runs at 0
    // and 5 that gives 100..105 and 105..120. Runs with equal offsets or beyond the end come out
    // empty and are skipped.
    const int32_t from = start + runs->Runs()[i].offset;
    const int32_t to =
        i + 1 < runs->count ? std::min(end, start + runs->Runs()[i + 1].offset) : end;
    if (from >= to) continue;
    const TextStyle style = runs->Runs()[i].Style();
    styleRuns_->SetStyleRange(from, to, TextLength(), STYLE_ALL, &style);
  }
  styleRuns_->InvalidateNullStyle();
  if (redraw) {
    Refresh(start, end, true, false);
    ShowSelection();
  }
}

StyleRunArray* STEngine::GetRunArray(int32_t start, int32_t end, int32_t* size) {
  // GetStyleRange includes its end offset, hence end - 1. The array is newly allocated and passes
  // to the caller, as in InitiateDrag, which holds it in a StyleRunArrayPtr.
  StyleRunArray* runs = styleRuns_->GetStyleRange(start, end - 1);
  *size = runs->Size();
  return runs;
}
