/*
 * Keeps a styled text's bytes, line table and style runs in step through edits, and breaks the
 * text into lines of the text rectangle's width. InsertText and RemoveText change these stores
 * together but neither lay out nor draw; Refresh has to follow with the offsets of the change, as
 * in SetText. It calls RecalcLineBreaks, which breaks lines anew through FindLineBreak and WordAt,
 * and then redraws what moved. The line table ends in a sentinel that holds the text's length and
 * the bottom of its last line, so a line's height is the next top less its own.
 */
#include <algorithm>
#include <bitset>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "ide/editor/text/TextStorage.h"
#include "platform/app/AppDefs.h"
#include "platform/interface/Clipboard.h"
#include "platform/interface/Screen.h"
#include "platform/interface/ScrollBar.h"
#include "platform/interface/Window.h"
#include "platform/kernel/Thread.h"

namespace {

// The characters after which a line may wrap.
std::bitset<256> breakCharacters;
std::once_flag breakCharactersMade;

bool IsBreakCharacter(uint8_t byte) { return breakCharacters[byte]; }
bool IsBlank(uint8_t byte) { return byte == ' ' || byte == '\t' || byte == '\n'; }

constexpr const char* kTextType = "text/plain";

// Each part is rounded up by itself and the leading joins the descent, so ascent plus descent is
// the whole line height: 9.3, 2.4 and 0.5 give 10 and 3 + 1 = 4, a line of 14.
font_height RoundedHeight(const QoFont& font) {
  const font_height height = font.Height();
  return {std::ceil(height.ascent), std::ceil(height.descent) + std::ceil(height.leading), 0};
}

}  // namespace

void STEngine::InitBreakCharacters() {
  std::call_once(breakCharactersMade, [] {
    for (const uint8_t byte : std::string_view("\t\n &*+-/<=>\\^|")) breakCharacters.set(byte);
    breakCharacters.set(0);
  });
}

STEngine::STEngine(QoRect frame, const char* name, QoRect textRect, const TextStyle& style,
                   uint32_t resizingMode, uint32_t flags)
    : QoView(frame, name, resizingMode, flags),
      text_(std::make_unique<TextGapBuffer>()),
      lines_(std::make_unique<LineTable>()),
      styleRuns_(std::make_unique<StyleRuns>(style)),
      textRect_(textRect) {
  InitBreakCharacters();
  // The one empty line has the height of the construction style.
  const font_height height = RoundedHeight(style.font);
  lines_->SetAscent(0, height.ascent);
  lines_->Set(1, {0, height.ascent + height.descent, 0});
  textRect_.bottom = textRect_.top + (*lines_)[1].top;
}

STEngine::~STEngine() = default;

// The text

const char* STEngine::Text() { return text_->Text(); }
int32_t STEngine::TextLength() const { return text_->Length(); }
uint8_t STEngine::CharAt(int32_t offset) const { return text_->CharAt(offset); }
int32_t STEngine::CharLengthAt(int32_t offset) const { return Utf8LengthAt(*text_, offset); }
// The empty line after a final LF has no entry in the line table, so counts and heights add it by
// this test: for "a\n" the table has one line and the sentinel, and CountLines() gives 2.
bool STEngine::EndsInNewline() const {
  return TextLength() > 0 && CharAt(TextLength() - 1) == '\n';
}

void STEngine::InsertText(const char* bytes, int32_t length, int32_t offset,
                          const StyleRunArray* runs) {
  if (length < 1) return;
  offset = std::clamp(offset, 0, TextLength());
  text_->InsertText(bytes, length, offset);
  MoveStrayLineEnds(offset, length);
  // Lines that start after the edited one move; its own start stays. With starts 0 and 5 and the
  // sentinel at 10, three bytes put in at 7 leave the 5 and turn 10 into 13.
  lines_->BumpOffsets(length, lines_->OffsetToLine(offset) + 1);
  styleRuns_->BumpOffsets(length, styleRuns_->RunIndexAt(offset - 1) + 1);
  if (runs && runs->count > 0) {
    ApplyRunArray(offset, offset + length, runs, false);
  } else {
    styleRuns_->SyncNullStyle(offset);
    styleRuns_->SetStyleRange(offset, offset + length, TextLength(), STYLE_ALL, nullptr);
  }
}

void STEngine::RemoveText(int32_t from, int32_t to) {
  to = std::min(to, TextLength());
  if (from >= to || from < 0) return;
  styleRuns_->InvalidateNullStyle();
  // Done while the runs still cover the bytes at `from`; after the removal their style may be
  // gone.
  styleRuns_->SyncNullStyle(from);
  text_->RemoveText(from, to);
  RemoveStrayLineEnds(from, to);
  lines_->RemoveLineRange(from, to);
  styleRuns_->RemoveStyleRange(from, to);
  // A run that held the end of the text alone would be left holding nothing.
  styleRuns_->TrimToLength(TextLength());
}

void STEngine::MoveStrayLineEnds(int32_t offset, int32_t length) {
  for (StrayLineEnd& stray : strayLineEnds_) {
    if (stray.offset >= offset) stray.offset += length;
  }
}

void STEngine::RemoveStrayLineEnds(int32_t from, int32_t to) {
  // Ends in the removed range must go before the others move down. Removing 4 to 7 drops an end at
  // 5 and turns 9 into 6; moved first, that 6 would be dropped too.
  std::erase_if(strayLineEnds_,
                [&](StrayLineEnd stray) { return stray.offset >= from && stray.offset < to; });
  MoveStrayLineEnds(to, from - to);
}

float STEngine::StyledWidth(int32_t from, int32_t length, float* ascent, float* descent) {
  float width = 0;
  *ascent = *descent = 0;
  while (length > 0) {
    const QoFont* font;
    float a, d;
    const int32_t piece = styleRuns_->GetRun(from, length, &font, &a, &d);
    if (piece <= 0) break;
    width += WidthCache::Width(*text_, from, piece, *font);
    *ascent = std::max(*ascent, a);
    *descent = std::max(*descent, d);
    from += piece;
    length -= piece;
  }
  return width;
}

void STEngine::SetText(const char* bytes, int32_t length, const StyleRunArray* runs) {
  HideSelection();
  RemoveText(0, TextLength());
  InsertText(bytes, length, 0, runs);
  // Reset before Refresh(), which scrolls to selEnd_: the old offset may lie past the new text.
  selStart_ = selEnd_ = 0;
  Refresh(0, length, true, true);
  TextChanged();
  ShowSelection();
}

// Lines

int32_t STEngine::CountLines() const { return lines_->Count() - 1 + (EndsInNewline() ? 1 : 0); }

int32_t STEngine::CurrentLine() const {
  return OffsetToLine(selStart_) + (selStart_ == TextLength() && EndsInNewline() ? 1 : 0);
}

void STEngine::GoToLine(int32_t line) {
  HideSelection();
  const int32_t last = lines_->Count() - 2;
  if (EndsInNewline() && line > last) {
    selStart_ = selEnd_ = TextLength();
  } else {
    selStart_ = selEnd_ = LineStart(std::clamp(line, 0, last));
  }
  ToggleCaret();
}

int32_t STEngine::OffsetToLine(int32_t offset) const { return lines_->OffsetToLine(offset); }
int32_t STEngine::PixelToLine(float y) const { return lines_->PixelToLine(y - textRect_.top); }

int32_t STEngine::LineStart(int32_t line) const {
  if (line < 0) return 0;
  return line < lines_->Count() ? (*lines_)[line].offset : TextLength();
}

float STEngine::TextHeight(int32_t fromLine, int32_t toLine) const {
  const int32_t last = lines_->Count() - 2;
  fromLine = std::max(fromLine, 0);
  toLine = std::min(toLine, last);
  float height = (*lines_)[toLine + 1].top - (*lines_)[fromLine].top;
  if (toLine == last && EndsInNewline()) {
    const StyleRuns::RunStyle run = styleRuns_->RunAt(styleRuns_->RunIndexAt(TextLength()));
    const font_height end = RoundedHeight(run.style->font);
    height += end.ascent + end.descent;
  }
  return height;
}

// Layout

int32_t STEngine::FindLineBreak(int32_t offset, float* ascent, float* descent, float width) {
  // Gives the offset where the next line starts, and the greatest ascent and descent on this one.
  // With wrapping on, whole words are taken while they fit.
  const int32_t length = TextLength();
  *ascent = *descent = 0;
  if (offset >= length) {
    if (styleRuns_->Count() > 0) {
      const QoFont* font;
      styleRuns_->GetRun(length > 0 ? length - 1 : 0, 1, &font, ascent, descent);
    } else if (styleRuns_->IsNullStyleValid()) {
      TextStyle style;
      styleRuns_->GetNullStyle(&style);
      SetFont(&style.font);
      const font_height height = RoundedHeight(style.font);
      *ascent = height.ascent;
      *descent = height.descent;
    }
    return length;
  }
  auto take = [&](float a, float d) {
    *ascent = std::max(*ascent, a);
    *descent = std::max(*descent, d);
  };
  float a, d;
  if (!wordWrap_) {
    int32_t count = length - offset;
    const int32_t end = text_->FindChar('\n', offset, &count) ? offset + count + 1 : length;
    StyledWidth(offset, end - offset, &a, &d);
    take(a, d);
    return end;
  }
  float x = 0;
  int32_t pos = offset;
  while (pos < length) {
    const Word word = WordAt(pos);
    int32_t p = word.end;
    const int32_t head = word.head, tabs = word.tabs;
    const bool newline = word.newline;
    float wordWidth = StyledWidth(pos, p - pos, &a, &d);
    if (tabs > 0) wordWidth += TabAdvance(x + wordWidth, tabs);
    if (x + wordWidth < width) {
      take(a, d);
      x += wordWidth;
      pos = p;
      if (newline) return pos;
      continue;
    }
    if (IsBlank(CharAt(p - 1))) {
      // Without its trailing blanks the word may still fit, and the line ends after them.
      float ta, td;
      // A word of blanks alone has head == pos and is measured as one byte. With width 100 and x
      // at 60, a word 50 wide but 35 without its blanks fits, as 95 < 100.
      const float trimmed = StyledWidth(pos, std::max(head - pos, 1), &ta, &td);
      if (x + trimmed < width) {
        take(ta, td);
        if (newline) return p;
        while (p < length && (CharAt(p) == ' ' || CharAt(p) == '\t')) p++;
        // WordAt() stops at a space that follows a tab, so blanks and an LF may still lie past the
        // word; they end this line too, rather than start the next.
        if (p < length && CharAt(p) == '\n') p++;
        return p;
      }
    }
    if (pos > offset) return pos;
    // Not even the first word fits: cut it before the character that reaches the width.
    int32_t cut = pos;
    float cutWidth = 0;
    while (cut < p) {
      const int32_t n = std::max(CharLengthAt(cut), 1);
      float ca, cd;
      const float w = CharAt(cut) == '\t' ? TabAdvance(cutWidth, 1) : StyledWidth(cut, n, &ca, &cd);
      // The first character is taken even if it is too wide, so that the line moves on. At width
      // 25 and 10 a character, the third would reach 30, and two are taken.
      if (cutWidth + w >= width && cut > pos) break;
      if (CharAt(cut) != '\t') take(ca, cd);
      cutWidth += w;
      cut += n;
    }
    return std::min(cut, length);
  }
  return std::min(pos, length);
}

STEngine::Word STEngine::WordAt(int32_t pos) const {
  // Non-break characters, or one break character other than a blank, and then the trailing spaces,
  // then tabs, and an LF that ends the line.
  const int32_t length = TextLength();
  Word word{pos, pos, 0, false};
  int32_t& p = word.end;
  while (p < length && !IsBreakCharacter(CharAt(p))) p++;
  if (p == pos && p < length && !IsBlank(CharAt(p))) p++;
  word.head = p;
  while (p < length) {
    const uint8_t byte = CharAt(p);
    if (byte == '\n') {
      word.newline = true;
      p++;
      break;
    }
    // A space after a tab starts the next word: the tabs counted here must be adjacent, as
    // TabAdvance() gives those after the first a full tab width.
    if ((byte != ' ' || word.tabs > 0) && byte != '\t') break;
    word.tabs += byte == '\t';
    p++;
  }
  return word;
}

// Takes the edited lines and gives back those to redraw. Each pass breaks one line and corrects
// the entry after it, until a break past the edited lines falls where it did before or the text
// ends.
void STEngine::RecalcLineBreaks(int32_t* fromLine, int32_t* toLine) {
  LineTable& lines = *lines_;
  const int32_t length = TextLength();
  *fromLine = std::max(*fromLine, 0);
  *toLine = std::clamp(*toLine, 0, lines.Count() - 2);
  const int32_t oldNextStart = LineStart(*toLine + 1);
  // The line before may take words of the edited line. A word that starts a line and runs on past
  // its end (cut because no line holds it) may come to fit on the line before that once it changes.
  int32_t line = std::max(*fromLine - 1, 0);
  while (line > 0 && wordWrap_ && lines[line + 1].offset < length &&
         WordAt(lines[line].offset).end >= lines[line + 1].offset) {
    line--;
  }
  const float width = textRect_.Width();
  while (true) {
    const int32_t offset = lines[line].offset;
    float ascent, descent;
    int32_t end = FindLineBreak(offset, &ascent, &descent, width);
    // Each pass must take a byte or more, or the loop would stay on this line.
    if (end == offset && end < length) end++;
    lines.SetAscent(line, ascent);
    const float nextTop = lines[line].top + ascent + descent;
    const int32_t next = line + 1;
    bool changed = true;
    // No entry after this line starts at or before the new end, so one is added: with starts 0 and
    // 20 and a break at 12, 12 goes in between.
    if (next >= lines.Count() || lines[next].offset > end) {
      const LineEntry entry{end, nextTop, 0};
      lines.InsertLines(&entry, 1, next);
    } else {
      const int32_t oldOffset = lines[next].offset;
      const float oldTop = lines[next].top;
      // The next entry is reused and those it overtakes are dropped: with starts 0, 5, 9 and 14
      // and a break at 10, 5 becomes 10, 9 goes and 14 stays. The ascent is kept until a later
      // pass sets it.
      lines.Set(next, {end, nextTop, lines[next].ascent});
      int32_t swallowed = next + 1;
      while (swallowed < lines.Count() && lines[swallowed].offset <= end) swallowed++;
      lines.RemoveLines(next + 1, swallowed - next - 1);
      changed = oldOffset != end;
      if (!changed && end >= oldNextStart) {
        // From here on the breaks are as they were, and the lines below just move by the change in
        // height. Entry `next` has its new top already.
        lines.BumpTops(nextTop - oldTop, next + 1);
        *toLine = line;
        break;
      }
    }
    // A line whose end moved is drawn again.
    if (changed) *fromLine = std::min(*fromLine, line);
    if (end >= length) {
      // The sentinel follows the last line.
      lines.RemoveLines(next + 1, lines.Count() - next - 1);
      lines.Set(next, {length, lines[next].top, lines[next].ascent});
      *toLine = line;
      break;
    }
    line = next;
  }
  *fromLine = std::min(*fromLine, *toLine);
  textRect_.bottom = textRect_.top + TextHeight(0, lines.Count() - 2);
}

void STEngine::Refresh(int32_t from, int32_t to, bool erase, bool scroll) {
  const float oldHeight = textRect_.Height();
  const float oldBottom = textRect_.bottom;
  int32_t fromLine = OffsetToLine(from);
  int32_t toLine = OffsetToLine(to);
  const int32_t oldFrom = fromLine, oldTo = toLine, oldCount = lines_->Count();
  const float oldLineHeight = (*lines_)[fromLine + 1].top - (*lines_)[fromLine].top;
  RecalcLineBreaks(&fromLine, &toLine);
  const bool heightChanged = textRect_.Height() != oldHeight;
  if (heightChanged || lines_->Count() != oldCount || toLine != oldTo) erase = true;
  // Lines below the edit have moved, so drawing goes on to the lower of the old and new bottoms.
  if (heightChanged) toLine = PixelToLine(textRect_.top + std::max(oldHeight, textRect_.Height()));
  const float newLineHeight = (*lines_)[fromLine + 1].top - (*lines_)[fromLine].top;
  int32_t eraseFrom = from;
  // Erasing from the edit on is not enough when the line's height changed, the text is shorter
  // than at the last layout, or an earlier line has changed too.
  if (newLineHeight != oldLineHeight || TextLength() < laidOutLength_ || fromLine < oldFrom) {
    eraseFrom = LineStart(fromLine);
  }
  laidOutLength_ = TextLength();
  if (Window()) {
    DrawLines(fromLine, toLine, eraseFrom, erase);
    if (oldBottom > textRect_.bottom) {
      const QoRect band(Bounds().left, textRect_.bottom + 1, Bounds().right, oldBottom);
      if (band.Intersects(Bounds())) {
        SetLowColor(ViewColor());
        FillRect(band & Bounds(), QO_SOLID_LOW);
      }
    }
    if (heightChanged) UpdateScrollBars();
  }
  if (scroll) ScrollToOffset(selEnd_);
}
