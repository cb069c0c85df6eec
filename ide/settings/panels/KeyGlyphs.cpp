// The key glyphs are painted once into small colour-mapped bitmaps whose unpainted pixels are
// transparent: a raised cell with a letter for each modifier, black arrows, and key caps with cut
// corners labelled in a tiny pixel font of our own, so that the labels stay sharp at 11 pixels.
#include "ide/settings/panels/KeyGlyphs.h"

#include <array>
#include <memory>
#include <mutex>
#include <string_view>

#include "ide/app/commands/KzKeyBindingManager.h"
#include "platform/display/Keys.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/Font.h"
#include "platform/interface/View.h"

namespace {

// A modifier cell is 12 pixels wide, and one more keeps it apart from what follows.
constexpr float kModifierAdvance = 13;
// The caps for F1 to F15 are 15 pixels wide, plus one of space.
constexpr float kKeyCodeWidth = 16;
// The range runs from '!' to '~'; the space, 0x20, is left out because it would draw nothing
// visible.
constexpr int16_t kFirstPrintable = 0x21;
constexpr int16_t kLastPrintable = 0x7E;
constexpr int16_t kCharactersWithGlyphs = 128;
constexpr int16_t kFirstFunctionKey = QO_F1_KEY;
constexpr int16_t kLastFunctionKey = QO_F15_KEY;

// The pixel font: each glyph is rows of '#' (ink) and '.', all five rows of the same width.
struct PixelLetter {
  char letter;
  const char* rows[5];
};

// The table has just the letters that the key caps' labels use. A label with another letter needs
// an entry here, or it shows a gap of three pixels in that place.
constexpr PixelLetter kPixelFont[] = {
    {'a', {"...", ".##", "#.#", "#.#", ".##"}},
    {'b', {"#..", "##.", "#.#", "#.#", "##."}},
    {'c', {"...", ".##", "#..", "#..", ".##"}},
    {'d', {"..#", ".##", "#.#", "#.#", ".##"}},
    {'e', {"...", ".#.", "###", "#..", ".##"}},
    {'g', {"...", ".##", "#.#", ".##", "##."}},
    {'h', {"#..", "##.", "#.#", "#.#", "#.#"}},
    {'i', {"#", ".", "#", "#", "#"}},
    {'m', {".....", "####.", "#.#.#", "#.#.#", "#.#.#"}},
    {'n', {"...", "##.", "#.#", "#.#", "#.#"}},
    {'o', {"...", ".#.", "#.#", "#.#", ".#."}},
    {'p', {"...", "##.", "#.#", "##.", "#.."}},
    {'r', {"...", "#.#", "##.", "#..", "#.."}},
    {'s', {"...", ".##", "##.", "..#", "##."}},
    {'t', {".#.", "###", ".#.", ".#.", "..#"}},
    {'u', {"...", "#.#", "#.#", "#.#", ".##"}},
    {'w', {".....", "#...#", "#.#.#", "#.#.#", ".#.#."}},
    {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'0', {"###", "#.#", "#.#", "#.#", "###"}},
    {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"##.", "..#", ".#.", "#..", "###"}},
    {'3', {"##.", "..#", ".#.", "..#", "##."}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}},
    {'5', {"###", "#..", "##.", "..#", "##."}},
    {'6', {".##", "#..", "###", "#.#", "###"}},
    {'7', {"###", "..#", ".#.", ".#.", ".#."}},
    {'8', {"###", "#.#", "###", "#.#", "###"}},
    {'9', {"###", "#.#", "###", "..#", "##."}},
};

// The modifier letters, larger, for the raised cells.
struct CellLetter {
  int32_t glyph;
  const char* rows[7];
};

constexpr CellLetter kCellLetters[] = {
    {kCommandGlyph, {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {kOptionGlyph, {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {kControlGlyph, {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {kShiftGlyph, {".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###."}},
};

// Arrows point up; the others turn this one.
constexpr const char* kUpArrow[7] = {
    "...#...", "..###..", ".#####.", "#######", "..###..", "..###..", "..###..",
};

// The key caps: their width and label (all are 11 pixels high).
struct KeyCap {
  int32_t glyph;
  int32_t width;
  const char* label;
};

// The function keys' glyph numbers follow one another from kF1Glyph, and KeyGlyphOf counts on that
// when it adds the key's distance from F1.
constexpr KeyCap kKeyCaps[] = {
    {kF1Glyph + 0, 15, "F1"},     {kF1Glyph + 1, 15, "F2"},       {kF1Glyph + 2, 15, "F3"},
    {kF1Glyph + 3, 15, "F4"},     {kF1Glyph + 4, 15, "F5"},       {kF1Glyph + 5, 15, "F6"},
    {kF1Glyph + 6, 15, "F7"},     {kF1Glyph + 7, 15, "F8"},       {kF1Glyph + 8, 15, "F9"},
    {kF1Glyph + 9, 15, "F10"},    {kF1Glyph + 10, 15, "F11"},     {kF1Glyph + 11, 15, "F12"},
    {kF1Glyph + 12, 15, "F13"},   {kF1Glyph + 13, 15, "F14"},     {kF1Glyph + 14, 15, "F15"},
    {kTabGlyph, 15, "tab"},       {kHomeGlyph, 21, "home"},       {kEndGlyph, 15, "end"},
    {kPageUpGlyph, 20, "pgup"},   {kPageDownGlyph, 30, "pgdown"}, {kEnterGlyph, 23, "enter"},
    {kInsertGlyph, 25, "insert"}, {kEscapeGlyph, 15, "esc"},
};

constexpr int32_t kKeyCapHeight = 11;
constexpr int32_t kCellWidth = 12;
constexpr int32_t kCellHeight = 10;
constexpr int32_t kArrowSize = 7;

// The characters that show a glyph rather than themselves.
struct CharacterGlyph {
  char character;
  int32_t glyph;
};

constexpr CharacterGlyph kCharacterGlyphs[] = {
    {QO_HOME, kHomeGlyph},
    {QO_END, kEndGlyph},
    {QO_INSERT, kInsertGlyph},
    {QO_BACKSPACE, kBackspaceGlyph},
    {QO_TAB, kTabGlyph},
    {QO_ENTER, kEnterGlyph},
    {QO_PAGE_UP, kPageUpGlyph},
    {QO_PAGE_DOWN, kPageDownGlyph},
    {QO_ESCAPE, kEscapeGlyph},
    {QO_LEFT_ARROW, kLeftArrowGlyph},
    {QO_RIGHT_ARROW, kRightArrowGlyph},
    {QO_UP_ARROW, kUpArrowGlyph},
    {QO_DOWN_ARROW, kDownArrowGlyph},
    {QO_DELETE, kDeleteGlyph},
};

// The modifiers in the order they are drawn.
struct ModifierGlyph {
  int16_t modifier;
  int32_t glyph;
};

// DrawKeyStroke walks this table twice, to measure and to draw, so control stands leftmost and
// command next to the key.
constexpr ModifierGlyph kModifierGlyphs[] = {
    {kBindingControl, kControlGlyph},
    {kBindingOption, kOptionGlyph},
    {kBindingShift, kShiftGlyph},
    {kBindingCommand, kCommandGlyph},
};

// A glyph being painted, pixel by pixel, in colour-map indexes.
class Canvas {
 public:
  // A rectangle includes its right and bottom edges, so a width of 12 gives a right edge of 11.
  Canvas(int32_t width, int32_t height)
      : bitmap_(std::make_unique<QoBitmap>(QoRect(0, 0, width - 1, height - 1), QO_COLOR_8_BIT)),
        width_(width),
        height_(height) {
    uint8_t* bits = bitmap_->Bits();
    // The whole buffer is cleared, including bytes that pad a row, so pixels that nobody paints
    // stay transparent.
    for (int32_t i = 0; i < bitmap_->BitsLength(); ++i) bits[i] = QO_TRANSPARENT_8_BIT;
  }

  void Set(int32_t x, int32_t y, uint8_t index) {
    // Pixels outside the bitmap are dropped, so a shape that is too large is cut off and writes
    // nothing beyond the buffer.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Rows are BytesPerRow apart, which may be more than the width.
    bitmap_->Bits()[y * bitmap_->BytesPerRow() + x] = index;
  }
  void Clear(int32_t x, int32_t y) { Set(x, y, QO_TRANSPARENT_8_BIT); }
  void Fill(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t index) {
    // Both ends are included: filling from 0 to 11 paints 12 pixels.
    for (int32_t y = top; y <= bottom; ++y) {
      for (int32_t x = left; x <= right; ++x) Set(x, y, index);
    }
  }
  // Ink where the rows have '#'; with `turn`, the picture is turned a quarter that many times
  // clockwise about its centre (square pictures only).
  void Picture(int32_t left, int32_t top, const char* const* rows, int32_t count, uint8_t index,
               int32_t turn = 0) {
    const auto size = int32_t(std::string_view(rows[0]).size());
    for (int32_t y = 0; y < count; ++y) {
      for (int32_t x = 0; x < size; ++x) {
        if (rows[y][x] != '#') continue;
        int32_t px = x, py = y;
        for (int32_t i = 0; i < turn; ++i) {
          // One step takes (x, y) to (size - 1 - y, x). In the 7 by 7 arrow the tip at (3, 0) goes
          // to (6, 3), so it points right.
          const int32_t turned = size - 1 - py;
          py = px;
          px = turned;
        }
        Set(left + px, top + py, index);
      }
    }
  }
  // A label in the pixel font; returns its width.
  static int32_t LabelWidth(std::string_view label) {
    // Each letter adds its width and a gap of one; starting at -1 takes off the gap after the last
    // letter. "F1" gives -1 + 4 + 4 = 7.
    int32_t width = -1;
    for (char letter : label) width += LetterWidth(letter) + 1;
    return width;
  }
  void Label(int32_t left, int32_t top, std::string_view label, uint8_t index) {
    for (char letter : label) {
      for (const PixelLetter& known : kPixelFont) {
        if (known.letter == letter) Picture(left, top, known.rows, 5, index);
      }
      left += LetterWidth(letter) + 1;
    }
  }

  // The bitmap leaves the canvas, so nothing may be painted after this call.
  std::unique_ptr<QoBitmap> Take() { return std::move(bitmap_); }

 private:
  static int32_t LetterWidth(char letter) {
    for (const PixelLetter& known : kPixelFont) {
      if (known.letter == letter) return int32_t(std::string_view(known.rows[0]).size());
    }
    return 3;
  }

  std::unique_ptr<QoBitmap> bitmap_;
  int32_t width_;
  int32_t height_;
};

// The colours are looked up when a Palette is constructed, which MakeGlyphs does when glyphs are
// first needed and not at program start.
struct Palette {
  uint8_t ink = index_for_color({0, 0, 0, 255});
  uint8_t face = index_for_color({224, 224, 224, 255});
  uint8_t light = index_for_color({255, 255, 255, 255});
  uint8_t shade = index_for_color({120, 120, 120, 255});
};

std::unique_ptr<QoBitmap> MakeModifierCell(const CellLetter& letter, const Palette& colours) {
  Canvas cell(kCellWidth, kCellHeight);
  cell.Fill(0, 0, kCellWidth - 1, kCellHeight - 1, colours.face);
  cell.Fill(0, 0, kCellWidth - 1, 0, colours.light);
  cell.Fill(0, 0, 0, kCellHeight - 1, colours.light);
  // The shaded edges are painted after the light ones, so they win the two corners that both
  // share, at the top right and the bottom left.
  cell.Fill(0, kCellHeight - 1, kCellWidth - 1, kCellHeight - 1, colours.shade);
  cell.Fill(kCellWidth - 1, 0, kCellWidth - 1, kCellHeight - 1, colours.shade);
  // The letter, 5 by 7, covers columns 4 to 8 and rows 1 to 7, clear of the cell's edges.
  cell.Picture(4, 1, letter.rows, 7, colours.ink);
  return cell.Take();
}

std::unique_ptr<QoBitmap> MakeArrow(int32_t turn, const Palette& colours) {
  Canvas arrow(kArrowSize, kArrowSize);
  arrow.Picture(0, 0, kUpArrow, kArrowSize, colours.ink, turn);
  return arrow.Take();
}

// A key cap's outline with its corners cut.
void Outline(Canvas& cap, int32_t width, const Palette& colours) {
  const int32_t bottom = kKeyCapHeight - 1;
  // Each side stops one pixel short of the corners. In a cap 15 wide the top runs from column 1 to
  // 13, and (0, 0) stays transparent, as does the inside.
  cap.Fill(1, 0, width - 2, 0, colours.ink);
  cap.Fill(1, bottom, width - 2, bottom, colours.ink);
  cap.Fill(0, 1, 0, bottom - 1, colours.ink);
  cap.Fill(width - 1, 1, width - 1, bottom - 1, colours.ink);
}

std::unique_ptr<QoBitmap> MakeKeyCap(const KeyCap& key, const Palette& colours) {
  Canvas cap(key.width, kKeyCapHeight);
  Outline(cap, key.width, colours);
  // The label "enter" is 19 pixels wide, so in its cap of 23 it starts at column 2. The letters
  // are five rows high and start at row 3, which leaves three rows above and below.
  const int32_t left = (key.width - Canvas::LabelWidth(key.label)) / 2;
  cap.Label(left, 3, key.label, colours.ink);
  return cap.Take();
}

// Backspace points left and Delete right: a key shape with a point at one end and an X inside.
std::unique_ptr<QoBitmap> MakeEraseKey(bool pointsLeft, const Palette& colours) {
  constexpr int32_t kWidth = 15;
  constexpr int32_t kMiddle = kKeyCapHeight / 2;
  Canvas key(kWidth, kKeyCapHeight);
  // Columns are counted from the point, so one description serves both keys: column 0 is at the
  // left for Backspace and becomes 14 for Delete.
  auto x = [&](int32_t fromPoint) { return pointsLeft ? fromPoint : kWidth - 1 - fromPoint; };
  // Two slanted lines run from the point at (0, 5) to (5, 0) and (5, 10), where the straight edges
  // take over.
  for (int32_t step = 0; step <= kMiddle; ++step) {
    key.Set(x(step), kMiddle - step, colours.ink);
    key.Set(x(step), kMiddle + step, colours.ink);
  }
  for (int32_t along = kMiddle; along < kWidth; ++along) {
    key.Set(x(along), 0, colours.ink);
    key.Set(x(along), kKeyCapHeight - 1, colours.ink);
  }
  for (int32_t y = 0; y < kKeyCapHeight; ++y) key.Set(x(kWidth - 1), y, colours.ink);
  // The strokes of the X span columns 7 to 11 and rows 3 to 7, and cross at (9, 5).
  for (int32_t step = 0; step < 5; ++step) {
    key.Set(x(7 + step), 3 + step, colours.ink);
    key.Set(x(11 - step), 3 + step, colours.ink);
  }
  return key.Take();
}

// The array owns the bitmaps. It is filled once, inside MakeGlyphs, and only read after that.
std::array<std::unique_ptr<QoBitmap>, kKeyGlyphCount> glyphs;
std::once_flag glyphsMade;

void MakeGlyphs() {
  // If several threads ask for glyphs at first, one paints them and the others wait until all are
  // done.
  std::call_once(glyphsMade, [] {
    const Palette colours;
    for (const CellLetter& letter : kCellLetters) {
      glyphs[letter.glyph] = MakeModifierCell(letter, colours);
    }
    // Quarter turns clockwise from up.
    glyphs[kUpArrowGlyph] = MakeArrow(0, colours);
    glyphs[kRightArrowGlyph] = MakeArrow(1, colours);
    glyphs[kDownArrowGlyph] = MakeArrow(2, colours);
    glyphs[kLeftArrowGlyph] = MakeArrow(3, colours);
    for (const KeyCap& key : kKeyCaps) glyphs[key.glyph] = MakeKeyCap(key, colours);
    glyphs[kBackspaceGlyph] = MakeEraseKey(true, colours);
    glyphs[kDeleteGlyph] = MakeEraseKey(false, colours);
  });
}

void DrawGlyph(QoView* view, const QoBitmap* glyph, QoPoint where) {
  const drawing_mode mode = view->DrawingMode();
  // In this mode the transparent pixels leave the background as it is; the view's own mode is put
  // back afterwards.
  view->SetDrawingMode(QO_OP_OVER);
  view->DrawBitmap(glyph, where);
  view->SetDrawingMode(mode);
}

// Bounds count from 0 to width - 1, hence the 1. The glyph must be a valid index, as the pointer
// isn't tested.
float GlyphWidth(int32_t glyph) { return KeyGlyph(glyph)->Bounds().Width() + 1; }

bool IsPrintable(const KeyBinding& key) {
  // Key codes are ruled out first, because their numbers may equal those of characters.
  return !key.isKeyCode && key.key >= kFirstPrintable && key.key <= kLastPrintable;
}

}  // namespace

// The bitmap still belongs to the array, so callers must not delete it.
const QoBitmap* KeyGlyph(int32_t index) {
  if (index < 0 || index >= kKeyGlyphCount) return nullptr;
  MakeGlyphs();
  return glyphs[index].get();
}

int32_t KeyGlyphOf(const KeyBinding& key) {
  if (key.isKeyCode) {
    if (key.key < kFirstFunctionKey || key.key > kLastFunctionKey) return -1;
    // F1 gives kF1Glyph and F15 gives kF1Glyph + 14.
    return kF1Glyph + key.key - kFirstFunctionKey;
  }
  if (key.key < 0 || key.key >= kCharactersWithGlyphs) return -1;
  for (const CharacterGlyph& known : kCharacterGlyphs) {
    if (known.character == key.key) return known.glyph;
  }
  // An ordinary character such as 'a' also ends here; DrawKeyStroke then draws the character
  // itself.
  return -1;
}

float DrawKeyStroke(QoView* view, QoRect frame, const KeyBinding& key, int32_t alignment) {
  MakeGlyphs();
  const QoFont bold = QoFont::Bold();
  const int32_t glyph = KeyGlyphOf(key);

  // The width is added up before anything is drawn, since right and centre alignment need it to
  // find the start. The cases here must match those of the drawing below.
  float width = 0;
  for (const ModifierGlyph& modifier : kModifierGlyphs) {
    if (key.modifiers & modifier.modifier) width += kModifierAdvance;
  }
  if (IsPrintable(key)) {
    const char character = char(key.key);
    float escapement = 0;
    bold.GetEscapements(&character, 1, &escapement);
    // Escapements are fractions of the font size: 0.6 at size 12 is 7.2 pixels, and with one
    // modifier the stroke is 20.2 wide.
    width += escapement * bold.Size();
  } else if (key.isKeyCode) {
    width += kKeyCodeWidth;
  } else {
    // The cap for Home is 21 wide and counts as 22. A key with no glyph counts as 1.
    width += glyph >= 0 ? GlyphWidth(glyph) + 1 : 1;
  }

  float x = frame.left + 2;
  if (alignment == kKeyAlignRight) x = frame.right - width;
  if (alignment == kKeyAlignCentre) x = frame.left + frame.Width() / 2 - width / 2;
  const float baseline = frame.bottom - 2;

  for (const ModifierGlyph& modifier : kModifierGlyphs) {
    if (!(key.modifiers & modifier.modifier)) continue;
    // A cell is 10 pixels high, so its last row lies just above the baseline; the key caps, 11
    // high, are placed in the same way.
    DrawGlyph(view, KeyGlyph(modifier.glyph), QoPoint(x, baseline - 10));
    x += kModifierAdvance;
  }
  if (IsPrintable(key)) {
    const QoFont font = view->Font();
    // The character is drawn in the font it was measured in, and the view's own font is put back.
    view->SetFont(&bold);
    const char character = char(key.key);
    view->DrawString(std::string_view(&character, 1), QoPoint(x + 1, baseline - 1));
    view->SetFont(&font);
  } else if (glyph >= 0) {
    DrawGlyph(view, KeyGlyph(glyph), QoPoint(x, baseline - 11));
  }
  return width;
}

void DrawKeyBinding(QoView* view, QoRect* frame, const KeyBinding& key,
                    const KzKeyBindingManager* bindings, int32_t alignment) {
  // Centred bindings aren't supported: nothing is drawn and the frame keeps its size.
  if (alignment != kKeyAlignLeft && alignment != kKeyAlignRight) return;
  KeyBinding prefix{};
  // The prefix is left out when its slot is out of range or no set is given; the key itself is
  // still drawn.
  const bool hasPrefix = key.prefix >= 1 && key.prefix <= kPrefixSlots && bindings;
  if (hasPrefix) bindings->GetPrefixKey(key.prefix, &prefix);
  if (alignment == kKeyAlignLeft) {
    if (hasPrefix) frame->left += DrawKeyStroke(view, *frame, prefix, kKeyAlignLeft);
    frame->left += DrawKeyStroke(view, *frame, key, kKeyAlignLeft);
  } else {
    // From the right, the key is drawn first and the prefix to its left, so it still reads prefix,
    // then key. With a right edge of 294 and a key 20 wide, the prefix ends at 274. The caller's
    // frame is left with the space that remains.
    frame->right -= DrawKeyStroke(view, *frame, key, kKeyAlignRight);
    if (hasPrefix) frame->right -= DrawKeyStroke(view, *frame, prefix, kKeyAlignRight);
  }
}
