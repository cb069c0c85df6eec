// Key strokes as the key-binding panel and its Change Binding dialog show them: a small raised key
// for each modifier, then the key itself, as its character in the bold font or as a little key cap
// for the keys that type nothing visible.
#pragma once

#include <cstdint>

#include "platform/app/Geometry.h"

class KzKeyBindingManager;
class QoBitmap;
class QoView;
struct KeyBinding;

// How a stroke stands in its frame.
enum : int32_t {
  kKeyAlignLeft = 0,
  kKeyAlignRight = 1,
  kKeyAlignCentre = 2,
};

// The glyphs by index: the modifiers, the arrows, F1 to F15 and the named keys.
enum : int32_t {
  kCommandGlyph = 0,
  kOptionGlyph = 1,
  kControlGlyph = 2,
  kShiftGlyph = 3,
  kUpArrowGlyph = 4,
  kDownArrowGlyph = 5,
  kLeftArrowGlyph = 6,
  kRightArrowGlyph = 7,
  kF1Glyph = 8,
  kBackspaceGlyph = 23,
  kDeleteGlyph = 24,
  kTabGlyph = 25,
  kHomeGlyph = 26,
  kEndGlyph = 27,
  kPageUpGlyph = 28,
  kPageDownGlyph = 29,
  kEnterGlyph = 30,
  kInsertGlyph = 31,
  kEscapeGlyph = 32,
  kKeyGlyphCount = 33,
};

// The glyph, made on first use and kept to the end; null for an index out of range.
const QoBitmap* KeyGlyph(int32_t index);
// The glyph that a key shows for its character or key code, or -1 when it has none.
int32_t KeyGlyphOf(const KeyBinding& key);

// Draws one key stroke, without its prefix key, and returns its width.
float DrawKeyStroke(QoView* view, QoRect frame, const KeyBinding& key, int32_t alignment);
// Draws the key after its prefix key, which the set gives, left or right aligned (centred draws
// nothing), and moves that edge of the frame past what it drew.
void DrawKeyBinding(QoView* view, QoRect* frame, const KeyBinding& key,
                    const KzKeyBindingManager* bindings, int32_t alignment);
