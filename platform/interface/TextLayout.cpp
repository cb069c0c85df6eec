// Where a text view's lines break and where its characters lie, and its drawing.
#include <algorithm>
#include <cmath>

#include "platform/display/Utf8.h"
#include "platform/interface/ScrollBar.h"
#include "platform/interface/TextView.h"

// Clamps the offset to the text, then steps back to the first byte of its UTF-8 character: in
// "aéb", offset 2 becomes 1.
int32_t QoTextView::CharacterStart(int32_t offset) const {
  offset = std::clamp(offset, 0, TextLength());
  while (offset > 0 && Utf8_IsContinuation(text_[offset])) offset--;
  return offset;
}

int32_t QoTextView::Next(int32_t offset) const {
  if (offset >= TextLength()) return TextLength();
  do {
    offset++;
  } while (Utf8_IsContinuation(text_[offset]));
  return offset;
}

int32_t QoTextView::LineAt(int32_t offset) const {
  return std::ranges::upper_bound(lineStarts_, offset) - lineStarts_.begin() - 1;
}

// The last place in a line where the caret can stand.
int32_t QoTextView::LineEnd(int32_t line) const {
  // An offset equal to the next line's start belongs to that line, so this one ends before its
  // last character, be it a newline, a blank or part of a cut word.
  return line + 1 < CountLines() ? CharacterStart(lineStarts_[line + 1] - 1) : TextLength();
}

// Where the character at an offset ends, when it begins at x.
float QoTextView::Advance(float x, int32_t offset) const {
  // Goes to the next multiple of tabWidth_, and always moves on: with a width of 40, both 40 and
  // 50 lead to 80.
  if (text_[offset] == '\t') return (std::floor(x / tabWidth_) + 1) * tabWidth_;
  return x + StringWidth(std::string_view(text_).substr(offset, Next(offset) - offset));
}

// Blanks may hang over the edge, and a word wider than a line is cut.
std::optional<int32_t> QoTextView::NextLineStart(int32_t start) const {
  float x = 0;
  std::optional<int32_t> afterBlank;
  for (int32_t offset = start; offset < TextLength(); offset = Next(offset)) {
    // A newline at the very end gives a start equal to the text's length, which makes an empty
    // last line.
    if (text_[offset] == '\n') return offset + 1;
    // Without wrapping just newlines matter, so the measuring is spared.
    if (!wraps_) continue;
    x = Advance(x, offset);
    if (text_[offset] == ' ' || text_[offset] == '\t') {
      afterBlank = offset + 1;
    } else if (x > textRect_.Width() + 1 && offset > start) {
      // Breaks after the last blank, or in the word itself if the line has none. As offset is past
      // start here, each line gets at least one character and the loop in BreakLinesFrom moves on.
      return afterBlank.value_or(offset);
    }
  }
  return std::nullopt;
}

// A change can pull a word up into the line before its own.
void QoTextView::BreakLinesFrom(int32_t offset) {
  // Drops the line of the offset and those after it, and breaks the one before again. With starts
  // 0, 10, 20 and 30, a change at 25 keeps 0 and 10. The first start always stays.
  lineStarts_.resize(std::max(LineAt(offset), 1));
  while (const auto next = NextLineStart(lineStarts_.back())) lineStarts_.push_back(*next);
  UpdateScrollBars();
  Invalidate();
}

void QoTextView::UpdateScrollBars() {
  if (QoScrollBar* bar = ScrollBar(QO_VERTICAL)) {
    bar->FitTo(TextHeight() + 2 * textRect_.top, Bounds().Height() + 1, LineHeight());
  }
  if (QoScrollBar* bar = ScrollBar(QO_HORIZONTAL)) {
    float right = 0;
    // Wrapped text skips the loop, so its width counts as 0.
    for (int32_t line = 0; line < CountLines() && !wraps_; line++) {
      right = std::max(right, PointAt(LineEnd(line)).x);
    }
    bar->FitTo(std::ceil(right) + textRect_.left + 1, Bounds().Width() + 1, LineHeight());
  }
}

QoPoint QoTextView::PointAt(int32_t offset) const {
  offset = CharacterStart(offset);
  const int32_t line = LineAt(offset);
  float x = 0;
  // Adds up from the line's start, since a tab's width depends on where it begins.
  for (int32_t at = lineStarts_[line]; at < offset; at = Next(at)) x = Advance(x, at);
  return textRect_.LeftTop() + QoPoint(x, line * LineHeight());
}

int32_t QoTextView::OffsetAt(QoPoint where) const {
  where -= textRect_.LeftTop();
  // Clamped before the conversion, so points above or below the text fall in the first or last
  // line.
  const auto line = int32_t(std::clamp(where.y / LineHeight(), 0.f, CountLines() - 1.f));
  int32_t offset = lineStarts_[line];
  for (float x = 0; offset < LineEnd(line); offset = Next(offset)) {
    const float end = Advance(x, offset);
    // The nearer side of a character wins: for one from 10 to 18, an x of 13 gives the place
    // before it and 15 the place after.
    if (where.x < (x + end) / 2) break;
    x = end;
  }
  return offset;
}

void QoTextView::ScrollToOffset(int32_t offset) {
  const QoPoint place = PointAt(offset);
  const QoRect bounds = Bounds();
  // The nearest start of a view of some length that shows a span.
  auto reveal = [](float start, float length, float first, float last) {
    // Moves no further than needed: a view at 0 of length 100 goes to 50 to show 130 to 150, and
    // one at 200 goes back to 130. If the span is longer than the view, its beginning wins.
    return std::max(std::min(std::max(start, last - length), first), 0.f);
  };
  const float margin = textRect_.top;
  const bool fits = TextHeight() + margin <= bounds.Height() + 1 || CountLines() == 1;
  ScrollTo({wraps_ ? 0
                   : reveal(bounds.left, bounds.Width(), place.x - textRect_.left,
                            place.x + textRect_.left),
            fits ? 0
                 : reveal(bounds.top, bounds.Height() + 1, place.y - margin,
                          place.y + LineHeight() + margin)});
}

void QoTextView::Draw(QoRect update) {
  // OffsetAt clamps to the text, so an update below the last line is still handled.
  const int32_t last = LineAt(OffsetAt(update.LeftBottom()));
  for (int32_t line = LineAt(OffsetAt(update.LeftTop())); line <= last; line++) DrawLine(line);

  if (editable_ && caretShown_ && anchor_ == caret_ && Look::ShowsFocus(*this)) {
    const QoPoint top = PointAt(caret_);
    AddLine(top + QoPoint(0, 1), top + QoPoint(0, LineHeight() - 2), HighColor());
  }
}

void QoTextView::DrawLine(int32_t line) {
  const int32_t start = lineStarts_[line];
  const bool isLast = line + 1 == CountLines();
  const int32_t next = isLast ? TextLength() : lineStarts_[line + 1];
  const QoPoint corner = PointAt(start);

  if (const int32_t from = std::max(start, SelectionStart());
      IsFocus() && from < std::min(next, SelectionEnd())) {
    // A selection that takes in the line's end is drawn up to the right margin. The position of
    // its end couldn't serve for that, as it lies on a later line.
    const bool goesOn = !isLast && SelectionEnd() >= next;
    const QoRect selected(PointAt(from).x, corner.y,
                          goesOn ? Bounds().right - rightMargin_ : PointAt(SelectionEnd()).x - 1,
                          corner.y + LineHeight() - 1);
    DrawShape(RectShape{round_rect(selected)},
              Look::ShowsFocus(*this) ? Look::kSelection : Look::kInactiveSelection);
  }

  const float baseline = Look::Baseline(*this, {corner, corner + QoPoint(0, LineHeight() - 1)});
  // Cut at the end but not at the start, so that places in it are still offsets in text_, as
  // PointAt needs.
  const std::string_view text = std::string_view(text_).substr(0, next);
  // Tabs and newlines aren't drawn but separate the runs, each placed by PointAt: "a\tb" is drawn
  // as "a" and "b", the latter at the tab stop.
  for (size_t run = start; run < text.size();) {
    const size_t end = std::min(text.find_first_of("\t\n", run), text.size());
    if (end > run) DrawString(text.substr(run, end - run), {PointAt(run).x, baseline});
    run = end + 1;
  }
}
