// The small icons of files, folders and devices, each a few coloured rectangles.
#include <algorithm>

#include "platform/interface/Bitmap.h"
#include "platform/storage/Entry.h"

namespace {

// Both edges of the rectangle are painted. Patches go on in array order, so a later one covers
// those before it, as the white sheet does its outline.
struct Patch {
  QoRect rect;
  rgb_color color;
};

constexpr QoRect kIconBounds = {0, 0, 15, 15};
constexpr rgb_color kOutline = {123, 123, 123};
constexpr rgb_color kRule = {180, 180, 180};

constexpr Patch kFolder[] = {
    {{1, 2, 6, 3}, {51, 102, 204}},
    {{1, 4, 14, 5}, {51, 102, 204}},
    {{1, 6, 14, 13}, {102, 153, 255}},
};
constexpr Patch kDocument[] = {
    {{3, 1, 12, 14}, kOutline}, {{4, 2, 11, 13}, {255, 255, 255}},
    {{5, 5, 10, 5}, kRule},     {{5, 7, 10, 7}, kRule},
    {{5, 9, 8, 9}, kRule},
};
constexpr Patch kDevice[] = {
    {{1, 5, 14, 11}, kOutline},
    {{2, 6, 13, 10}, {220, 220, 220}},
    {{11, 8, 12, 8}, {0, 153, 51}},
};

// Takes a bitmap of 16 by 16 pixels with 8-bit colour, and leaves others untouched.
status_t Paint(QoBitmap& icon, std::span<const Patch> patches) {
  if (icon.Bounds() != kIconBounds || icon.ColorSpace() != QO_COLOR_8_BIT) return QO_BAD_VALUE;
  uint8_t* bits = icon.Bits();
  // What no patch covers stays transparent.
  std::fill_n(bits, icon.BitsLength(), QO_TRANSPARENT_8_BIT);
  for (const auto& [rect, color] : patches) {
    for (int y = rect.top; y <= rect.bottom; y++) {
      // The width is one less than the pixels to fill: the patch (1, 2, 6, 3) fills 6 bytes from
      // column 1 in rows 2 and 3.
      std::fill_n(bits + y * icon.BytesPerRow() + int(rect.left), int(rect.Width()) + 1,
                  index_for_color(color));
    }
  }
  return QO_OK;
}

}  // namespace

status_t get_mini_icon(const entry_ref* file, QoBitmap* icon) {
  const QoEntry entry(file, true);
  if (!entry.Exists()) return QO_ENTRY_NOT_FOUND;
  return entry.IsDirectory() ? Paint(*icon, kFolder) : Paint(*icon, kDocument);
}

// The name is only checked for being there; it doesn't affect which icon is drawn.
status_t get_device_icon(const char* deviceName, QoBitmap* icon) {
  return deviceName && *deviceName ? Paint(*icon, kDevice) : QO_BAD_VALUE;
}
