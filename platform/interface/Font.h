// A font is a small value that can be copied as bytes, and measured in any thread without a window.
#pragma once

#include <string>
#include <string_view>

#include "platform/display/Typeface.h"

// With the closing NUL.
constexpr size_t QO_FONT_NAME_LENGTH = 64;

enum font_spacing : uint8_t { QO_CHAR_SPACING, QO_STRING_SPACING, QO_BITMAP_SPACING };

// The properties that QoView::SetFont takes over.
constexpr uint32_t QO_FONT_FAMILY_AND_STYLE = 0x01;
constexpr uint32_t QO_FONT_SIZE = 0x02;
constexpr uint32_t QO_FONT_SHEAR = 0x04;
constexpr uint32_t QO_FONT_SPACING = 0x10;
constexpr uint32_t QO_FONT_ALL = 0xFF;

struct font_height {
  float ascent;
  float descent;
  float leading;

  float Line() const { return ascent + descent + leading; }
};

class QoFont {
 public:
  // The plain font.
  QoFont();
  static QoFont Plain() { return {}; }
  static QoFont Bold();
  static QoFont Fixed();

  // A null or unknown family stays as it is. "Italic" also finds "Oblique", and a style that the
  // family lacks gives its regular one.
  void SetFamilyAndStyle(const char* family, const char* style);
  const char* Family() const;
  const char* Style() const;
  // Both as one code, which holds as long as the installed fonts don't change.
  void SetFamilyAndStyle(uint32_t code);
  uint32_t FamilyAndStyle() const { return face_.family << 16 | face_.style; }

  void SetSize(float size);
  float Size() const { return face_.size; }
  // In degrees; 90 is upright.
  void SetShear(float shear);
  float Shear() const { return face_.shear; }
  // Kept for the program's sake: text is spaced the same in every mode.
  void SetSpacing(font_spacing spacing) { spacing_ = spacing; }
  font_spacing Spacing() const { return spacing_; }
  // Takes the properties of a QO_FONT_ mask from another font.
  void Adopt(const QoFont& other, uint32_t mask);

  font_height Height() const;
  float StringWidth(std::string_view text) const { return Typeface_Width(face_, text); }
  // The width of each of the first `count` characters, as a fraction of the size.
  void GetEscapements(const char* text, int32_t count, float* escapements) const;
  // The text, or as much of it as fits into the width together with an ellipsis.
  std::string Truncated(std::string_view text, float width) const;

  const Typeface& Face() const { return face_; }
  bool operator==(const QoFont&) const = default;

 private:
  Typeface face_;
  font_spacing spacing_ = QO_BITMAP_SPACING;
  // Records that programs store or send keep 48 bytes for a font, which they copy as it lies.
  uint8_t reserved_[48 - sizeof(Typeface) - sizeof(font_spacing)] = {};
};

static_assert(sizeof(QoFont) == 48);

// The installed families in name order, each with its styles.
inline const std::vector<FontFamily>& font_families() { return Typeface_Families(); }
