/*
 * Holds a face as indexes into font_families() together with a size and shear, and measures text
 * with it. The setters for these turn down or replace values out of range, because Family() and
 * Style() use the indexes without a check. Escapements and truncation both rest on StringWidth,
 * taken one UTF-8 character at a time.
 */
#include "platform/interface/Font.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "platform/display/Utf8.h"

namespace {

constexpr float kPlainSize = 11;
constexpr float kFixedSize = 12;
constexpr float kLargestSize = 1000;
constexpr float kLeadingPerSize = 0.25;

// An exact match wins. Otherwise "Bold Italic" is looked for again as "Bold Oblique", and a name
// still not found gives style 0.
uint16_t FindStyle(const FontFamily& family, std::string name) {
  constexpr std::string_view kItalic = "Italic";
  auto found = std::ranges::find(family.styles, name);
  if (const size_t at = name.find(kItalic); found == family.styles.end() && at != name.npos) {
    found = std::ranges::find(family.styles, name.replace(at, kItalic.size(), "Oblique"));
  }
  return found == family.styles.end() ? 0 : found - family.styles.begin();
}

}  // namespace

QoFont::QoFont() {
  // Looked up once, by the first font made; the language makes this initialisation safe across
  // threads.
  static const uint16_t family = Typeface_SystemFamily(false);
  face_ = {.family = family, .size = kPlainSize};
}

QoFont QoFont::Bold() {
  QoFont font;
  font.SetFamilyAndStyle(nullptr, "Bold");
  return font;
}

QoFont QoFont::Fixed() {
  QoFont font;
  font.face_ = {.family = Typeface_SystemFamily(true), .size = kFixedSize};
  return font;
}

void QoFont::SetFamilyAndStyle(const char* family, const char* style) {
  const auto& families = font_families();
  // Read before the family changes, since Style() looks in the current family. The style is thus
  // carried over by name, not by an index that may mean another style in the new family.
  const std::string wantedStyle = style ? style : Style();
  const auto found = std::ranges::find(families, family ? family : "", &FontFamily::name);
  if (found != families.end()) face_.family = found - families.begin();
  face_.style = FindStyle(families[face_.family], wantedStyle);
}

void QoFont::SetFamilyAndStyle(uint32_t code) {
  // The upper 16 bits are the family: 0x00020001 is family 2, style 1. An unknown family changes
  // nothing, while an unknown style becomes 0.
  const uint16_t family = code >> 16, style = code;
  if (family >= font_families().size()) return;
  face_.family = family;
  face_.style = style < font_families()[family].styles.size() ? style : 0;
}

const char* QoFont::Family() const { return font_families()[face_.family].name.c_str(); }
const char* QoFont::Style() const {
  return font_families()[face_.family].styles[face_.style].c_str();
}

void QoFont::SetSize(float size) {
  // A NaN fails both comparisons and is ignored as well.
  if (size >= 1 && size <= kLargestSize) face_.size = size;
}

void QoFont::SetShear(float shear) {
  if (shear >= 45 && shear <= 135) face_.shear = shear;
}

void QoFont::Adopt(const QoFont& other, uint32_t mask) {
  if (mask & QO_FONT_FAMILY_AND_STYLE) SetFamilyAndStyle(other.FamilyAndStyle());
  if (mask & QO_FONT_SIZE) SetSize(other.Size());
  if (mask & QO_FONT_SHEAR) SetShear(other.Shear());
  if (mask & QO_FONT_SPACING) SetSpacing(other.Spacing());
}

font_height QoFont::Height() const {
  // The leading is rounded to whole pixels: size 11 gives 2.75, so 3.
  return {Typeface_Ascent(face_), Typeface_Descent(face_), std::round(Size() * kLeadingPerSize)};
}

void QoFont::GetEscapements(const char* text, int32_t count, float* escapements) const {
  for (float& escapement : std::span(escapements, count)) {
    // The leading one bits of the first byte tell the length: 0xE2 shifts to 0xC4 and then 0x88,
    // so two more bytes are looked at and the length is 3. A byte that doesn't continue the
    // character ends it early, which also stops at a closing NUL.
    size_t length = 1;
    // An ASCII character may be the last byte of the caller's buffer.
    for (auto lead = uint8_t(*text); (lead & 0xC0) == 0xC0; lead <<= 1) {
      if (!Utf8_IsContinuation(text[length])) break;
      length++;
    }
    escapement = StringWidth({text, length}) / Size();
    text += length;
  }
}

std::string QoFont::Truncated(std::string_view text, float width) const {
  constexpr std::string_view kEllipsis = "…";
  if (StringWidth(text) <= width) return std::string(text);
  // Room for the ellipsis is set aside first. If even that doesn't fit, the result is the ellipsis
  // alone.
  width -= StringWidth(kEllipsis);
  size_t kept = 0;
  // The loop's last step moves `kept` past a character that fitted; the break skips it, so the one
  // that didn't fit is left out whole.
  for (std::string_view rest = text; !rest.empty(); kept = text.size() - rest.size()) {
    Utf8_Take(rest);
    width -= StringWidth(text.substr(kept, text.size() - rest.size() - kept));
    if (width < 0) break;
  }
  return std::string(text.substr(0, kept)).append(kEllipsis);
}
