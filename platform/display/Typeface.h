// The installed fonts and their measurements, for any thread. Text is set character by character,
// without kerning, so the widths of the parts of a string add up to the width of the whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FontFamily {
  std::string name;
  std::vector<std::string> styles;  // the regular one first
  bool isFixed = false;
};

struct Typeface {
  uint16_t family = 0;  // indexes into Typeface_Families()
  uint16_t style = 0;
  float size = 0;    // in pixels
  float shear = 90;  // in degrees: more leans to the right

  auto operator<=>(const Typeface&) const = default;
};

// All families, in name order. There is at least one.
const std::vector<FontFamily>& Typeface_Families();

// The family that the desktop's programs use for labels, or for code.
uint16_t Typeface_SystemFamily(bool fixed);

// The height above and below the baseline, in whole pixels.
float Typeface_Ascent(const Typeface& face);
float Typeface_Descent(const Typeface& face);

// How far the pen moves for a UTF-8 text.
float Typeface_Width(const Typeface& face, std::string_view text);
