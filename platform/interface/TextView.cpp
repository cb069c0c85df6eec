// Editing and selecting in a text view. TextLayout.cpp lays the text out and draws it.
#include "platform/interface/TextView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "platform/display/Utf8.h"
#include "platform/interface/ScrollBar.h"
#include "platform/interface/Window.h"

namespace {

// Turns keys, clicks, drops and clipboard messages into edits of one string and a selection held
// as two byte offsets, anchor_ and caret_. What the user enters goes through Enter, which applies
// the limits and then calls Replace; the program's own changes reach Replace directly. Replace
// keeps both offsets in step with the text and has the lines broken again from the change on.
// MoveCaret is Select with scrolling added. OffsetAt, LineAt and LineEnd answer from the current
// line breaks, so a change to text, font, tabs or text rectangle has to end in BreakLinesFrom.
bool IsWordByte(char byte) { return byte == '_' || (byte & 0x80) || std::isalnum(byte); }

// The end of the run of bytes of one kind that begins, or ends, at an offset.
int32_t SkipForward(std::string_view text, int32_t offset, bool word) {
  while (size_t(offset) < text.size() && IsWordByte(text[offset]) == word) offset++;
  return offset;
}

// Tests the byte before the offset, so it returns where the run starts. In "one two" from 7, with
// word true, it stops at 4.
int32_t SkipBack(std::string_view text, int32_t offset, bool word) {
  while (offset > 0 && IsWordByte(text[offset - 1]) == word) offset--;
  return offset;
}

}  // namespace

// Pulse makes the caret blink, so that flag is added whatever the caller passes. No lines need
// breaking yet: the text is empty and lineStarts_ already holds its one line.
QoTextView::QoTextView(QoRect frame, const char* name, QoRect textRect, uint32_t resizingMode,
                       uint32_t flags)
    : QoView(frame, name, resizingMode, flags | QO_WILL_DRAW | QO_PULSE_NEEDED),
      textRect_(textRect),
      rightMargin_(Bounds().right - textRect.right) {
  QoView::SetHighColor(Look::kText);
}

void QoTextView::SetText(std::string_view text) {
  Replace(0, TextLength(), text);
  // Replace leaves both ends of the selection behind the new text, so they are put back to the
  // start.
  Select(0, 0);
  ScrollTo({});
}

void QoTextView::Replace(int32_t start, int32_t end, std::string_view text) {
  start = CharacterStart(start);
  // An end that lies before the start is raised to it, which turns a reversed range into an
  // insertion at start.
  end = std::max(start, CharacterStart(end));
  text_.replace(start, end - start, text);
  for (int32_t* offset : {&anchor_, &caret_}) {
    // An offset inside the replaced range moves to the end of the new text, and one behind it
    // shifts by the difference in length. When 2 to 5 is replaced by two bytes, 3 becomes 4 and 9
    // becomes 8.
    if (*offset >= start) *offset = std::max(*offset, end) - (end - start) + text.size();
  }
  BreakLinesFrom(start);
}

// Puts what the user typed, pasted or dropped in the selection's place, as far as it is allowed.
void QoTextView::Enter(std::string_view text) {
  if (!editable_) return;
  std::string allowed(text);
  // Zero bytes are dropped too, because Text() hands out a C string, which would end at the first
  // one.
  std::erase_if(allowed, [this](char byte) { return !byte || refused_[uint8_t(byte)]; });
  // The selected bytes are about to go, so they count as room: with a limit of 10, 8 bytes of text
  // and 3 of them selected, 5 may come in. The program may have set more than the limit, hence the
  // floor of 0.
  size_t room = std::max(maxBytes_ - TextLength() + (SelectionEnd() - SelectionStart()), 0);
  // The cut backs up to the first byte of a character. With room for 4 and a three-byte character
  // at 3, it falls at 3 and drops that character whole.
  if (room < allowed.size()) {
    while (room > 0 && Utf8_IsContinuation(allowed[room])) room--;
    allowed.resize(room);
  }
  // Input that was refused entirely leaves the selection alone. Empty input goes on, since Cut and
  // the delete keys use it to remove the selection.
  if (allowed.empty() && !text.empty()) return beep();
  Replace(SelectionStart(), SelectionEnd(), allowed);
  MoveCaret(SelectionEnd(), false);
}

// The order of the arguments matters: the second becomes the caret, the end that moves when the
// selection is extended.
void QoTextView::Select(int32_t start, int32_t end) {
  anchor_ = CharacterStart(start);
  caret_ = CharacterStart(end);
  caretShown_ = true;
  Invalidate();
}

void QoTextView::GetSelection(int32_t* start, int32_t* end) const {
  *start = SelectionStart();
  *end = SelectionEnd();
}

void QoTextView::MoveCaret(int32_t offset, bool extend) {
  Select(extend ? anchor_ : offset, offset);
  ScrollToSelection();
}

void QoTextView::Cut(QoClipboard* clipboard) {
  // Named with its class, so an override of Copy isn't called here. In text that can't be edited
  // the copy still happens and Enter then does nothing.
  QoTextView::Copy(clipboard);
  Enter({});
}

void QoTextView::Copy(QoClipboard* clipboard) {
  // Without a selection the clipboard keeps what it has.
  if (anchor_ == caret_) return;
  clipboard->SetText(text_.substr(SelectionStart(), SelectionEnd() - SelectionStart()));
}

void QoTextView::Paste(QoClipboard* clipboard) {
  if (const auto text = clipboard->Text()) Enter(*text);
}

void QoTextView::MakeEditable(bool editable) {
  editable_ = editable;
  Invalidate();
}

void QoTextView::SetWordWrap(bool wraps) {
  wraps_ = wraps;
  BreakLinesFrom(0);
}

void QoTextView::SetTabWidth(float width) {
  tabWidth_ = std::max(width, 1.f);
  BreakLinesFrom(0);
}

void QoTextView::SetTextRect(QoRect rect) {
  textRect_ = rect;
  // Taken anew, or the next LayOut would bring back the old margin.
  rightMargin_ = Frame().Width() - rect.right;
  BreakLinesFrom(0);
}

void QoTextView::LayOut() {
  // With a margin of 10, a view that grows from 200 to 300 wide moves the right edge from 190 to
  // 290.
  textRect_.right = Frame().Width() - rightMargin_;
  BreakLinesFrom(0);
}

void QoTextView::SetFont(const QoFont* font, uint32_t mask) {
  QoView::SetFont(font, mask);
  BreakLinesFrom(0);
}

void QoTextView::SetFontAndColor(const QoFont* font, const rgb_color* color) {
  if (font) SetFont(font);
  if (color) SetHighColor(*color);
  Invalidate();
}

void QoTextView::MouseDown(QoPoint where) {
  if (!selectable_ && !editable_) return;
  MakeFocus(true);
  const QoMessage* click = Window()->CurrentMessage();
  const int32_t clicks = click ? click->GetInt32("clicks") : 1;
  const int32_t offset = OffsetAt(where);
  // Both skips start at the click: in "one two" a click at 5 selects 4 to 7. This return and the
  // next leave selecting_ unset, so moving the mouse doesn't change the word or line.
  if (clicks == 2) return Select(SkipBack(text_, offset, true), SkipForward(text_, offset, true));
  if (clicks > 2) return Select(lineStarts_[LineAt(offset)], LineEnd(LineAt(offset)));
  MoveCaret(offset, Window()->CurrentModifiers() & QO_SHIFT_KEY);
  selecting_ = true;
  // A drag that leaves the view goes on selecting, and the MouseUp that clears selecting_ still
  // arrives here.
  CaptureMouse();
}

void QoTextView::MouseMoved(QoPoint where, uint32_t transit, const QoMessage* dragged) {
  if (transit == QO_ENTERED_VIEW && !dragged && (selectable_ || editable_)) {
    set_cursor(QO_I_BEAM_CURSOR);
  }
  if (selecting_) MoveCaret(OffsetAt(where), true);
}

// Where a key that moves the caret takes it. Command moves by words, and to the ends of the text.
std::optional<int32_t> QoTextView::Destination(char key, uint32_t modifiers) const {
  const bool far = modifiers & QO_COMMAND_KEY;
  // A plain Left or Right with a selection goes to its edge, not a character further: with 2 to 5
  // selected, Left gives 2.
  const bool collapses = anchor_ != caret_ && !far && !(modifiers & QO_SHIFT_KEY);
  auto below = [this](float distance) {
    return OffsetAt(PointAt(caret_) + QoPoint(0, distance + LineHeight() / 2));
  };
  switch (key) {
    case QO_LEFT_ARROW:
      if (collapses) return SelectionStart();
      // Skips what separates words, then the word: from the end of "one two  " it goes from 9 to 7
      // and then to 4.
      return far ? SkipBack(text_, SkipBack(text_, caret_, false), true)
                 : CharacterStart(caret_ - 1);
    case QO_RIGHT_ARROW:
      if (collapses) return SelectionEnd();
      return far ? SkipForward(text_, SkipForward(text_, caret_, false), true) : Next(caret_);
    case QO_UP_ARROW: return below(-LineHeight());
    case QO_DOWN_ARROW: return below(LineHeight());
    case QO_PAGE_UP: return below(-Bounds().Height());
    case QO_PAGE_DOWN: return below(Bounds().Height());
    case QO_HOME: return far ? 0 : lineStarts_[LineAt(caret_)];
    case QO_END: return far ? TextLength() : LineEnd(LineAt(caret_));
    default: return std::nullopt;
  }
}

// In text that has no caret, the keys that would move it scroll.
bool QoTextView::ScrollByKey(char key) {
  QoScrollBar* bar = ScrollBar(QO_VERTICAL);
  if (!bar) return false;
  float line, page;
  bar->GetSteps(&line, &page);
  const std::pair<char, float> distances[] = {{QO_UP_ARROW, -line},     {QO_DOWN_ARROW, line},
                                              {QO_PAGE_UP, -page},      {QO_PAGE_DOWN, page},
                                              {QO_HOME, -TextHeight()}, {QO_END, TextHeight()}};
  const auto* found = std::ranges::find(distances, key, &std::pair<char, float>::first);
  if (found == std::end(distances)) return false;
  bar->SetValue(bar->Value() + found->second);
  // The key counts as used even when the bar was already at its end.
  return true;
}

void QoTextView::KeyDown(const char* bytes, int32_t numBytes) {
  const char key = bytes[0];
  const uint32_t held = Window() ? Window()->CurrentModifiers() : 0;
  if (!editable_) {
    if (!ScrollByKey(key)) QoView::KeyDown(bytes, numBytes);
  } else if (const auto destination = Destination(key, held)) {
    MoveCaret(*destination, held & QO_SHIFT_KEY);
  } else if (key == QO_BACKSPACE || key == QO_DELETE) {
    const char direction = key == QO_BACKSPACE ? QO_LEFT_ARROW : QO_RIGHT_ARROW;
    // The caret moves over what is to go, which makes it the selection that Enter removes; with
    // Command held that is a word. An arrow key always has a destination, so the value is there.
    if (anchor_ == caret_) caret_ = *Destination(direction, held);
    Enter({});
  } else if (key == QO_TAB ? !(Flags() & QO_NAVIGABLE) || (held & QO_OPTION_KEY)
                           : key == QO_ENTER || !std::iscntrl(uint8_t(key))) {
    obscure_cursor();
    // The bytes go in together, so a character of several bytes stays whole.
    Enter({bytes, size_t(numBytes)});
  } else {
    QoView::KeyDown(bytes, numBytes);
  }
}

void QoTextView::MessageReceived(QoMessage* message) {
  if (const auto text = text_of_message(*message); text && message->WasDropped() && editable_) {
    MakeFocus(true);
    // Collapses the selection at the drop point first, so that Enter inserts there and doesn't
    // replace what was selected before.
    MoveCaret(OffsetAt(ConvertFromScreen(message->DropPoint())), false);
    return Enter(*text);
  }
  switch (message->what) {
    case QO_CUT: return Cut(qo_clipboard);
    case QO_COPY: return Copy(qo_clipboard);
    case QO_PASTE: return Paste(qo_clipboard);
    case QO_SELECT_ALL: return SelectAll();
    default: return QoView::MessageReceived(message);
  }
}

void QoTextView::MakeFocus(bool focus) {
  QoView::MakeFocus(focus);
  FocusChanged();
}

void QoTextView::FocusChanged() {
  // Starts with the caret visible, whatever phase the blinking had reached.
  caretShown_ = true;
  Invalidate();
  QoScrollView::ShowFocusOf(*this);
}

void QoTextView::Pulse() {
  if (!editable_ || !Look::ShowsFocus(*this)) return;
  caretShown_ = !caretShown_;
  const QoPoint top = PointAt(caret_);
  // The caret has no width of its own, so the area is widened by 1 on each side.
  Invalidate(QoRect(top, top + QoPoint(0, LineHeight())).InsetByCopy(-1, 0));
}
