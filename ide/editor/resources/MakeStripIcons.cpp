// Writes the twelve icons of a text window's info strip into a folder, one file each, named after
// their resource ids ("icon200" to "icon211"): header, functions, file type, locked file, editable
// file and read-only volume, each normal and then pressed. An icon is 18 by 13 pixels of the
// system's 8-bit colour map: a rounded button face of the kit with a glyph on its left and the
// chevron of a pop-up on its right; a pressed one is the accent colour with white ink.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/interface/Bitmap.h"
#include "platform/interface/Look.h"

namespace {

constexpr int kWidth = 18;
constexpr int kHeight = 13;
constexpr int kFirstId = 200;

// Glyphs, 10 by 9, drawn from (2, 2): 'k' ink, 'b' the body of a lock, 'f' the body of a lock
// on a volume that can't be written, any other character the face.
using Glyph = const char* const[9];

constexpr Glyph kHeaderGlyph = {
    "kkkkk.....", "k...kk....", "k...k.k...", "k...kkkk..", "k.kkk..k..",
    "k......k..", "k.kkkk.k..", "k......k..", "kkkkkkkk..",
};
constexpr Glyph kFunctionsGlyph = {
    "..kk..kk..", "..k....k..", "..k....k..", "..k....k..", ".k......k.",
    "..k....k..", "..k....k..", "..k....k..", "..kk..kk..",
};
constexpr Glyph kFileTypeGlyph = {
    "..........", "kkkkkkkk..", "..........", "kkkkkk....", "..........",
    "kkkkkkkk..", "..........", "kkkk......", "..........",
};
constexpr Glyph kLockedGlyph = {
    "...kkkk...", "..k....k..", "..k....k..", "..k....k..", ".bbbbbbbb.",
    ".bbbbbbbb.", ".bbbkkbbb.", ".bbbkkbbb.", ".bbbbbbbb.",
};
constexpr Glyph kEditableGlyph = {
    "......kkkk", ".....k....", ".....k....", ".....k....", ".bbbbbbbb.",
    ".bbbbbbbb.", ".bbbkkbbb.", ".bbbkkbbb.", ".bbbbbbbb.",
};
constexpr Glyph kReadOnlyGlyph = {
    "...kkkk...", "..k....k..", "..k....k..", "..k....k..", ".ffffffff.",
    ".ffffffff.", ".fffkkfff.", ".fffkkfff.", ".ffffffff.",
};

// In the order of their ids.
constexpr const Glyph* kIcons[] = {&kHeaderGlyph, &kFunctionsGlyph, &kFileTypeGlyph,
                                   &kLockedGlyph, &kEditableGlyph,  &kReadOnlyGlyph};

struct Colors {
  rgb_color face, edge, ink, body, faded;
};

constexpr rgb_color kLockBody = {255, 204, 102, 255};

Colors ColorsFor(bool pressed) {
  if (pressed) {
    return {Look::kAccent, Look::Shade(Look::kAccent, 0.35f), Look::kOnAccent, kLockBody,
            Look::kSelection};
  }
  return {Look::kField, Look::Edge(Look::kPanel), Look::kText, kLockBody,
          Look::Shade(Look::kPanel, 0.2f)};
}

std::vector<uint8_t> Draw(const Glyph& glyph, bool pressed) {
  const Colors colors = ColorsFor(pressed);
  std::vector<uint8_t> pixels(kWidth * kHeight, index_for_color(colors.face));
  auto put = [&pixels](int x, int y, rgb_color color) {
    pixels[y * kWidth + x] = index_for_color(color);
  };
  // The face's edge, with its corners cut so that the strip shows through.
  for (int x = 0; x < kWidth; x++) put(x, 0, colors.edge), put(x, kHeight - 1, colors.edge);
  for (int y = 0; y < kHeight; y++) put(0, y, colors.edge), put(kWidth - 1, y, colors.edge);
  for (int x : {0, kWidth - 1}) {
    for (int y : {0, kHeight - 1}) pixels[y * kWidth + x] = QO_TRANSPARENT_8_BIT;
  }
  for (int y = 0; y < 9; y++) {
    for (int x = 0; x < 10; x++) {
      switch (glyph[y][x]) {
        case 'k': put(2 + x, 2 + y, colors.ink); break;
        case 'b': put(2 + x, 2 + y, colors.body); break;
        case 'f': put(2 + x, 2 + y, colors.faded); break;
        default: break;
      }
    }
  }
  // The chevron: a pop-up opens here.
  for (int row = 0; row < 3; row++) {
    for (int x = 12 + row; x <= 16 - row; x++) put(x, 5 + row, colors.ink);
  }
  return pixels;
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: MakeStripIcons folder\n");
    return 2;
  }
  int id = kFirstId;
  for (const Glyph* glyph : kIcons) {
    for (bool pressed : {false, true}) {
      const std::string path = std::string(argv[1]) + "/icon" + std::to_string(id++);
      if (!Write(path, Draw(*glyph, pressed))) {
        std::perror(path.c_str());
        return 1;
      }
    }
  }
  return 0;
}
