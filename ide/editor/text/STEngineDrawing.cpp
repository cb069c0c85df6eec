// Where the text lies on the view, and how it is drawn.
#include <algorithm>
#include <cmath>

#include "ide/app/widgets/KzListView.h"
#include "ide/editor/text/TextStorage.h"
#include "platform/interface/ScrollBar.h"
#include "platform/interface/Window.h"
#include "platform/kernel/Thread.h"

// Measuring

float STEngine::ActualTabWidth(float x) const {
  if (tabWidth_ <= 0) return 0;
  // What is left to the next tab stop: at x = 50 with stops 40 apart, 40 - 10 = 30. An x on a stop
  // gets the full 40.
  return tabWidth_ - (x - std::trunc(x / tabWidth_) * tabWidth_);
}

float STEngine::TabAdvance(float x, int32_t tabs) const {
  return ActualTabWidth(x) + tabWidth_ * float(tabs - 1);
}

// Walks the line from its start and adds up the stretches between tabs, each tab apart, since its
// advance depends on the x it starts at. The result is one pixel left of the character, where the
// caret stands.
QoPoint STEngine::PointAt(int32_t offset, float* height) {
  offset = std::clamp(offset, 0, TextLength());
  const int32_t line = OffsetToLine(offset);
  const LineTable& lines = *lines_;
  float y = textRect_.top + lines[line].top;
  float h = lines[line + 1].top - lines[line].top;
  // The empty line after a final LF lies one line height below the last entry and takes its own
  // height from the LF's run.
  if (offset == TextLength() && EndsInNewline()) {
    y += h;
    float ascent, descent;
    const QoFont* font;
    styleRuns_->GetRun(offset - 1, 1, &font, &ascent, &descent);
    h = ascent + descent;
    if (height) *height = h;
    return {textRect_.left - 1, y};
  }
  float x = 0;
  for (int32_t pos = lines[line].offset; pos < offset;) {
    if (CharAt(pos) == '\t') {
      int32_t tabs = 0;
      while (pos < offset && CharAt(pos) == '\t') pos++, tabs++;
      x += TabAdvance(x, tabs);
      continue;
    }
    int32_t end = pos;
    while (end < offset && CharAt(end) != '\t') end++;
    float a, d;
    x += StyledWidth(pos, end - pos, &a, &d);
    pos = end;
  }
  if (height) *height = h;
  return {textRect_.left - 1 + x, y};
}

// The reverse of PointAt(): finds the line by y, then walks its stretches until one holds x.
// Points above the text give 0 and points below it the text's length.
int32_t STEngine::OffsetAt(QoPoint point) {
  if (point.y > textRect_.bottom) return TextLength();
  if (point.y < textRect_.top) return 0;
  const LineTable& lines = *lines_;
  const float y = point.y - textRect_.top;
  if (y >= lines[lines.Count() - 1].top) return TextLength();
  const int32_t line = lines.PixelToLine(y);
  const int32_t start = lines[line].offset, end = lines[line + 1].offset;
  const float targetX = std::max(0.f, point.x - textRect_.left);
  float x = 0;
  int32_t result = end;
  for (int32_t pos = start; pos < end;) {
    if (CharAt(pos) == '\t') {
      const float advance = CharAt(pos - 1) == '\t' && pos > start ? tabWidth_ : ActualTabWidth(x);
      if (targetX < x + advance / 2) {
        result = pos;
        break;
      }
      x += advance;
      pos++;
      continue;
    }
    int32_t stretchEnd = pos;
    while (stretchEnd < end && CharAt(stretchEnd) != '\t') stretchEnd++;
    float a, d;
    const float stretchWidth = StyledWidth(pos, stretchEnd - pos, &a, &d);
    if (targetX >= x + stretchWidth) {
      x += stretchWidth;
      pos = stretchEnd;
      continue;
    }
    // Halve the stretch down to the character under x, at boundaries between characters.
    auto boundary = [&](int32_t at) {
      while (at > pos && (CharAt(at) & 0xC0) == 0x80) at--;
      return at;
    };
    int32_t lo = pos, hi = stretchEnd;
    while (true) {
      const int32_t mid = boundary(lo + (hi - lo) / 2);
      if (mid <= lo) break;
      if (x + StyledWidth(pos, mid - pos, &a, &d) <= targetX) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    const int32_t n = std::min(std::max(CharLengthAt(lo), 1), stretchEnd - lo);
    const float left = x + StyledWidth(pos, lo - pos, &a, &d);
    const float character = StyledWidth(lo, n, &a, &d);
    // The nearer side of the character wins: for one 8 wide at x = 40, 43 gives its start and 44
    // the offset after it.
    result = targetX < left + character / 2.0f ? lo : lo + n;
    break;
  }
  if (result == end && end > start) {
    // A line's end is also the next line's start, where the caret would show one line lower.
    // Stepping back over the LF or the wrapping space keeps it on this line: bytes 10 to 14 with
    // an LF at 14 give 14, not 15.
    const uint8_t before = CharAt(end - 1);
    if (before == '\n' || (before == ' ' && end != TextLength())) result--;
  }
  return result;
}

void STEngine::FindWord(int32_t offset, int32_t* start, int32_t* end) {
  *start = *end = std::clamp(offset, 0, TextLength());
  while (*start > 0 && !IsWordBreakChar(CharAt(*start - 1))) (*start)--;
  while (*end < TextLength() && !IsWordBreakChar(CharAt(*end))) (*end)++;
}

// Up to three rectangles: the first line from the start to the right edge, the whole lines
// between, and the last line up to the end. Rectangles include their edges, hence the - 1 on right
// and bottom.
void STEngine::SelectionRegion(int32_t start, int32_t end, QoRegion* region) {
  region->MakeEmpty();
  if (start >= end) return;
  float h1, h2;
  QoPoint p1 = PointAt(start, &h1), p2 = PointAt(end, &h2);
  p1 = {std::ceil(p1.x), std::ceil(p1.y)};
  p2 = {std::ceil(p2.x), std::ceil(p2.y)};
  const float left = std::max(p1.x, textRect_.left);
  if (p1.y == p2.y) {
    region->Include(QoRect(left, p1.y, p2.x - 1, p2.y + h2 - 1));
    return;
  }
  region->Include(QoRect(left, p1.y, textRect_.right, p1.y + h1 - 1));
  if (p2.y > p1.y + h1)
    region->Include(QoRect(textRect_.left, p1.y + h1, textRect_.right, p2.y - 1));
  if (p2.x > textRect_.left) region->Include(QoRect(textRect_.left, p2.y, p2.x - 1, p2.y + h2 - 1));
}

// Drawing

void STEngine::DrawLineText(QoView* into, int32_t from, int32_t to, float baseline) {
  // Each piece drawn has one style and no tabs. The x grows as in PointAt(), by the same tab
  // advances and cached widths, so the caret stands where the characters are drawn.
  float x = 0;
  for (int32_t pos = from; pos < to;) {
    if (CharAt(pos) == '\t') {
      int32_t tabs = 0;
      while (pos < to && CharAt(pos) == '\t') pos++, tabs++;
      x += TabAdvance(x, tabs);
      continue;
    }
    const QoFont* font;
    float a, d;
    const int32_t piece = styleRuns_->GetRun(pos, to - pos, &font, &a, &d);
    if (piece <= 0) break;
    const StyleRuns::RunStyle run = styleRuns_->RunAt(styleRuns_->RunIndexAt(pos));
    into->SetFont(font);
    into->SetHighColor(run.style->color);
    // Up to the next tab within the piece.
    int32_t end = pos;
    while (end < pos + piece && CharAt(end) != '\t') end++;
    const char* bytes = text_->GetRange(pos, end - pos);
    const std::string_view shown(bytes, end - pos);
    into->DrawString(shown, {textRect_.left + x, baseline});
    x += WidthCache::Width(*text_, pos, end - pos, *font);
    pos = end;
  }
}

// An `eraseFrom` other than -1 marks fromLine as the line being edited: it goes through the bitmap
// if there is one, or else, with `erase`, is cleared from the edited word on. With -1 all lines
// are treated alike.
void STEngine::DrawLines(int32_t fromLine, int32_t toLine, int32_t eraseFrom, bool erase) {
  if (!Window()) return;
  const LineTable& lines = *lines_;
  // The lines within the bounds and the text rectangle, and a pixel around them for the caret.
  const QoRect area = (Bounds() & textRect_).InsetByCopy(-1, -1);
  QoRegion region(area);
  ConstrainClippingRegion(&region);
  SetLowColor(ViewColor());
  fromLine = std::max(fromLine, 0);
  toLine = std::min(toLine, lines.Count() - 2);
  // The empty line after a final LF has no entry; it is erased with the last line.
  for (int32_t line = fromLine; line <= toLine; line++) {
    const float top = textRect_.top + lines[line].top;
    float bottom = textRect_.top + lines[line + 1].top - 1;
    if (line == lines.Count() - 2 && EndsInNewline())
      bottom = textRect_.top + TextHeight(0, line) - 1;
    if (bottom < area.top || top > area.bottom) continue;
    const bool first = line == fromLine && eraseFrom != -1;
    if (first && offscreen_) {
      DrawOffscreen(line, area);
      // The bitmap holds the line alone; the empty line after it is erased here.
      const float lineBottom = textRect_.top + lines[line + 1].top - 1;
      if (erase && bottom > lineBottom) {
        FillRect(QoRect(area.left, lineBottom + 1, area.right, bottom), QO_SOLID_LOW);
      }
      continue;
    }
    if (erase) {
      QoRect band(area.left, top, area.right, bottom);
      if (first && eraseFrom > lines[line].offset) {
        // Only from the word before the edit, which is all that typing changes.
        int32_t from = eraseFrom;
        // In "the cat" an edit at 6 goes back to 4, the start of "cat".
        while (from > lines[line].offset && CharAt(from - 1) != ' ' && CharAt(from - 1) != '\t') {
          from--;
        }
        band.left = std::max(area.left, std::floor(PointAt(from).x));
      }
      FillRect(band, QO_SOLID_LOW);
    }
    DrawLineContent(this, line, top, area);
  }
  // Without this the clip would stay on the view and cut off the band that Refresh() clears below
  // the text.
  ConstrainClippingRegion(nullptr);
}

// `top` is the line's place in `into`, which may be the view or the bitmap. The line table gives
// places on the view, so `shift` makes up the difference: with the text's top at 4 and the line's
// at 30, drawing at 0 shifts by -34.
void STEngine::DrawLineContent(QoView* into, int32_t line, float top, QoRect area) {
  const LineTable& lines = *lines_;
  const int32_t start = lines[line].offset;
  int32_t end = lines[line + 1].offset;
  const float height = lines[line + 1].top - lines[line].top;
  if (end > start && CharAt(end - 1) == '\n') end--;
  const bool selected =
      active_ && selStart_ < selEnd_ && selStart_ < lines[line + 1].offset && selEnd_ > start;
  const float shift = top - (textRect_.top + lines[line].top);
  if (selected) {
    const float left = std::ceil(PointAt(std::max(start, selStart_)).x);
    const float right = selEnd_ >= lines[line + 1].offset && selEnd_ > end
                            ? area.right
                            : std::ceil(PointAt(selEnd_).x) - 1;
    into->SetHighColor(HiliteColor());
    into->FillRect(QoRect(left, top, right, top + height - 1));
    into->SetDrawingMode(QO_OP_OVER);
  } else {
    into->SetDrawingMode(QO_OP_COPY);
  }
  DrawLineText(into, start, end, textRect_.top + lines[line].top + shift + lines[line].ascent);
  into->SetDrawingMode(QO_OP_COPY);
}

void STEngine::DrawOffscreen(int32_t line, QoRect area) {
  const LineTable& lines = *lines_;
  const float height = std::max(lines[line + 1].top - lines[line].top, 1.f);
  // A rectangle of height h - 1 holds h rows, hence the + 1. The bitmap is replaced by a taller
  // one when a line needs it, and its color space is read before the old one goes.
  if (offscreen_->Bounds().Height() + 1 < height) {
    const color_space space = offscreen_->ColorSpace();
    offscreen_.reset();
    offscreen_ =
        std::make_unique<QoBitmap>(QoRect(0, 0, textRect_.Width(), height - 1), space, true);
    offscreen_->AddChild(new QoView(offscreen_->Bounds(), "line", QO_FOLLOW_NONE, 0));
  }
  offscreen_->Lock();
  QoView* into = offscreen_->ChildAt(0);
  // The bitmap's view holds the line at the top, with the text rectangle's left edge at 0.
  into->ScrollTo({textRect_.left, 0});
  into->SetLowColor(ViewColor());
  into->SetViewColor(ViewColor());
  into->FillRect(into->Bounds(), QO_SOLID_LOW);
  DrawLineContent(into, line, 0, area.OffsetByCopy(0, -(textRect_.top + lines[line].top)));
  // Waits until the drawing has reached the bitmap, which is copied to the view below.
  into->Sync();
  offscreen_->Unlock();
  const float top = textRect_.top + lines[line].top;
  const QoRect source(0, 0, std::min(area.right, textRect_.right) - textRect_.left, height - 1);
  DrawBitmap(offscreen_.get(), source, source.OffsetByCopy(textRect_.left, top));
}

void STEngine::Draw(QoRect update) {
  const LineTable& lines = *lines_;
  if (IsPrinting()) {
    DrawLines(lines.PixelToLine(update.top), lines.PixelToLine(update.bottom), -1, false);
    return;
  }
  DrawLines(PixelToLine(update.top), PixelToLine(update.bottom), -1, false);
  // The caret and the inactive outline go over the finished text; an active selection was drawn
  // with its lines. InvertCaret() is called directly because caretVisible_ is already right and
  // just the pixels were redrawn.
  if (selStart_ == selEnd_) {
    if (caretVisible_) InvertCaret(selStart_);
  } else if (!active_) {
    HighlightSelection(selStart_, selEnd_);
  }
}

void STEngine::MakeOffscreen(color_space space) {
  const float height = std::max((*lines_)[1].top - (*lines_)[0].top, 1.f);
  offscreen_ = std::make_unique<QoBitmap>(QoRect(0, 0, textRect_.Width(), height - 1), space, true);
  offscreen_->AddChild(new QoView(offscreen_->Bounds(), "line", QO_FOLLOW_NONE, 0));
}

// The selection and the caret

void STEngine::HighlightSelection(int32_t start, int32_t end) {
  if (!Window()) return;
  QoRegion region;
  SelectionRegion(start, end, &region);
  if (region.IsEmpty()) return;
  if (active_) {
    SetDrawingMode(QO_OP_SELECT);
    SetHighColor(HiliteColor());
    SetLowColor(ViewColor());
    FillRegion(&region);
    SetDrawingMode(QO_OP_COPY);
    return;
  }
  // Inactive: the outline of the region, open where its rectangles meet.
  SetHighColor(HiliteColor());
  const auto rects = region.Rects();
  QoRegion outline;
  for (QoRect rect : rects) outline.Include(rect);
  for (QoRect rect : rects) outline.Exclude(rect.InsetByCopy(1, 1));
  for (size_t i = 0; i + 1 < rects.size(); i++) {
    const QoRect a = rects[i], b = rects[i + 1];
    // Edges that touch are opened across their common width, less a pixel at each end: 30 to 200
    // above 10 to 200 opens 31 to 199 on both rows.
    if (a.bottom + 1 == b.top) {
      const float left = std::max(a.left, b.left) + 1, right = std::min(a.right, b.right) - 1;
      if (left <= right) outline.Exclude(QoRect(left, a.bottom, right, b.top));
    }
  }
  FillRegion(&outline);
}

// Inverting twice at the same place restores the pixels, so the same call shows and hides the
// caret. It must be hidden before the text or its layout changes, or the second call inverts
// another place.
void STEngine::InvertCaret(int32_t offset) {
  if (!Window()) return;
  float height;
  QoPoint where = PointAt(offset, &height);
  where.x = std::min(where.x, textRect_.right);
  InvertRect(QoRect(where.x, where.y, where.x, where.y + height - 1));
}

void STEngine::ToggleCaret() {
  InvertCaret(selStart_);
  caretVisible_ = !caretVisible_;
  caretTime_ = system_time();
}

void STEngine::RedrawRange(int32_t start, int32_t end, int32_t eraseFrom) {
  // An end just after an LF belongs to the next line, which the range does not touch.
  if (end > start && CharAt(end - 1) == '\n') end--;
  DrawLines(OffsetToLine(start), OffsetToLine(end), eraseFrom, true);
}

// The offsets stay as they are: with active_ off for a moment DrawLineContent() leaves out the
// highlight, and ShowSelection() can bring it back.
void STEngine::HideSelection() {
  if (!active_) return;
  if (selStart_ == selEnd_) {
    if (caretVisible_) ToggleCaret();
    return;
  }
  const bool wasActive = active_;
  active_ = false;
  RedrawRange(selStart_, selEnd_, -1);
  active_ = wasActive;
}

void STEngine::ShowSelection() {
  if (!active_) return;
  if (selStart_ == selEnd_) {
    if (!caretVisible_) ToggleCaret();
    return;
  }
  RedrawRange(selStart_, selEnd_, -1);
}

void STEngine::Select(int32_t start, int32_t end) {
  start = std::clamp(start, 0, TextLength());
  end = std::clamp(end, 0, TextLength());
  if (start > end || (start == selStart_ && end == selEnd_)) return;
  styleRuns_->InvalidateNullStyle();
  // Must come while selStart_ still holds the caret's old place.
  if (caretVisible_) ToggleCaret();
  const int32_t oldStart = selStart_, oldEnd = selEnd_;
  selStart_ = start;
  selEnd_ = end;
  if (start == end) {
    if (oldStart != oldEnd && selectable_) RedrawRange(oldStart, oldEnd, oldStart);
    if (active_) ToggleCaret();
    return;
  }
  if (!selectable_) return;
  if (!active_) {
    // The outline is drawn around the whole range, so both ranges are drawn anew.
    if (oldStart != oldEnd) RedrawRange(std::min(start, oldStart), std::max(end, oldEnd), -1);
    HighlightSelection(selStart_, selEnd_);
    return;
  }
  if (end <= oldStart || start >= oldEnd) {
    if (oldStart != oldEnd) RedrawRange(oldStart, oldEnd, oldStart);
    RedrawRange(start, end, start);
  } else {
    // Overlapping ranges differ at their ends: from 10..40 to 10..60, just the lines of 40..60 are
    // redrawn.
    if (start != oldStart) RedrawRange(std::min(start, oldStart), std::max(start, oldStart), -1);
    if (end != oldEnd) RedrawRange(std::min(end, oldEnd), std::max(end, oldEnd), -1);
  }
}

void STEngine::GetSelection(int32_t* start, int32_t* end) const {
  *start = selStart_;
  *end = selEnd_;
}

void STEngine::SelectAll() {
  if (selectable_) Select(0, TextLength());
}

void STEngine::ShowDropCaret(int32_t offset) {
  if (offset == dropOffset_) return;
  // The same test guards both inversions, since one without the other would leave a caret behind.
  // A negative offset stands for no drop caret, and within an active selection none is drawn.
  auto shows = [this](int32_t at) {
    return at >= 0 && !(active_ && selStart_ <= at && at <= selEnd_);
  };
  if (shows(dropOffset_)) InvertCaret(dropOffset_);
  dropOffset_ = offset;
  if (shows(dropOffset_)) InvertCaret(dropOffset_);
}

// Scrolling

bool STEngine::ScrollBarBy(orientation direction, float delta) {
  if (delta == 0) return false;
  if (QoScrollBar* bar = ScrollBar(direction)) {
    const float old = bar->Value();
    bar->SetValue(old + delta);
    // The bar may hold the value within its range, so it is read back to tell whether anything
    // moved.
    return bar->Value() != old;
  }
  const QoPoint old = Bounds().LeftTop();
  ScrollBy(direction == QO_HORIZONTAL ? delta : 0, direction == QO_VERTICAL ? delta : 0);
  return Bounds().LeftTop() != old;
}

void STEngine::ScrollToOffset(int32_t offset) {
  float height;
  const QoPoint where = PointAt(offset, &height);
  const QoRect bounds = Bounds();
  bool moved = false;
  if (where.x < bounds.left || where.x >= bounds.right) {
    // An offset out of sight comes to the middle: at x = 700 in a view 300 wide the left edge goes
    // to 550. Near the start, 0 is the limit.
    const float target = where.x - std::trunc(std::ceil(bounds.Width())) / 2;
    moved |= ScrollBarBy(QO_HORIZONTAL, std::max(target, 0.f) - bounds.left);
  }
  if (where.y < bounds.top || where.y + height >= bounds.bottom) {
    const float target = where.y - float(int32_t(std::ceil(bounds.Height())) / 2);
    moved |= ScrollBarBy(QO_VERTICAL, std::max(target, 0.f) - bounds.top);
  }
  if (moved && Window()) Window()->UpdateIfNeeded();
}

// Scrolls just as far as needed, where ScrollToOffset() centers.
void STEngine::MakeVisible(int32_t offset) {
  offset = std::clamp(offset, 0, TextLength());
  float height;
  const QoPoint where = PointAt(offset, &height);
  const QoRect bounds = Bounds();
  if (where.x < bounds.left) {
    ScrollBarBy(QO_HORIZONTAL, where.x - bounds.left);
  } else if (where.x >= bounds.right) {
    ScrollBarBy(QO_HORIZONTAL, where.x - bounds.Width() - bounds.left);
  }
  if (where.y < bounds.top) {
    ScrollBarBy(QO_VERTICAL, where.y - bounds.top);
  } else if (where.y + height > bounds.bottom) {
    // With y = 500, height 14 and a view 300 high from 100, this moves by 114, and the line's
    // bottom meets the view's at 514.
    ScrollBarBy(QO_VERTICAL, where.y - bounds.Height() + height - bounds.top);
  }
}

void STEngine::UpdateScrollBars() {
  const QoRect bounds = Bounds();
  if (QoScrollBar* bar = ScrollBar(QO_HORIZONTAL)) {
    const float total = std::ceil(textRect_.left) + 1 + textRect_.Width();
    bar->SetRange(0, std::max(0.f, total - bounds.Width()));
    bar->SetSteps(10, total / 10);
  }
  if (QoScrollBar* bar = ScrollBar(QO_VERTICAL)) {
    const float total = std::ceil(textRect_.top) + 1 + textRect_.Height();
    bar->SetRange(0, std::max(0.f, total - bounds.Height()));
    bar->SetSteps(12, bounds.Height());
  }
}

// Lines wrap at the width of the text rectangle, not of the view, so a new frame size needs no
// layout.
void STEngine::FrameResized(float /*width*/, float /*height*/) { UpdateScrollBars(); }

void STEngine::SetTabWidth(float width) {
  if (width == tabWidth_) return;
  tabWidth_ = width;
  if (!Window()) {
    // Without a window nothing is drawn, but the breaks must still follow the new tabs. The count
    // is past the last line, and RecalcLineBreaks() clamps it.
    int32_t from = 0, to = lines_->Count();
    RecalcLineBreaks(&from, &to);
    return;
  }
  // Hidden before the layout changes, since the caret was inverted at the place that the old
  // breaks gave it.
  HideSelection();
  Refresh(0, TextLength(), true, false);
  ShowSelection();
}
