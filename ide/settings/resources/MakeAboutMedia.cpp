// Writes the about box's animation ("about.vide") and its stamp sound ("stampsound.aiff") into a
// folder. The animation is a dusk over the horizon in which a ring closes around a "V", and then
// darkens for the credits; the stamp is a short, low thump.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "platform/interface/Bitmap.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrames = 40;

using Frame = std::vector<uint8_t>;
using Bytes = std::vector<uint8_t>;

// Most significant byte first, whatever the machine's own order; AIFF requires this.
void Put32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}
void Put16(Bytes& out, uint16_t value) {
  out.push_back(uint8_t(value >> 8));
  out.push_back(uint8_t(value));
}
void PutTag(Bytes& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }
// The size counts the payload alone, and no pad byte is added. AIFF wants chunks padded to an even
// length, which holds here because COMM is 18 bytes and SSND is 8 + 2 * 6615 = 13238.
void PutChunk(Bytes& out, const char* tag, const Bytes& payload) {
  PutTag(out, tag);
  Put32(out, uint32_t(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
}

uint8_t Index(double r, double g, double b) {
  auto channel = [](double value) { return uint8_t(std::clamp(value, 0.0, 255.0)); };
  return index_for_color({channel(r), channel(g), channel(b), 255});
}

// Frame t of the animation, 0 to 1.
Frame Draw(double t) {
  Frame frame(kWidth * kHeight);
  const double cx = kWidth / 2.0, cy = kHeight / 2.0 - 6;
  // Light fades in and, at the end, back down for the credits to stand on.
  double light = std::min(1.0, t * 2.5) * (t > 0.8 ? std::max(0.35, 1 - (t - 0.8) * 3.2) : 1.0);
  // The ring grows from t = 0.15 to 0.65 and the "V" from 0.45 to 0.75. At t = 0.4 the ring is at
  // 0.5, so its upper half is drawn.
  double ring = std::min(1.0, std::max(0.0, (t - 0.15) / 0.5));  // how far the ring has closed
  double glyph = std::min(1.0, std::max(0.0, (t - 0.45) / 0.3));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      double sky = double(y) / kHeight;
      double r = (20 + 70 * sky) * light, g = (24 + 40 * sky) * light, b = (60 + 30 * sky) * light;
      double dx = x - cx, dy = y - cy;
      double distance = std::sqrt(dx * dx + dy * dy);
      double angle = std::atan2(dy, dx) + std::numbers::pi;  // 0 to 2 pi, from the left
      // The band covers distances between 73 and 83. The <= matters: pixels exactly to the left
      // have the angle 2 pi and are lit only once the ring is full.
      if (std::abs(distance - 78) < 5 && angle <= ring * 2 * std::numbers::pi) {
        r = 255 * light, g = 190 * light, b = 60 * light;
      }
      // The "V": two strokes from the top corners to the bottom point.
      auto stroke = [&](double x0, double y0, double x1, double y1) {
        double lx = x1 - x0, ly = y1 - y0;
        // `along` is the pixel's projection on the stroke, 0 at the top and 1 at the bottom, so
        // limiting it to `glyph` makes the stroke grow downwards. The pixel belongs to it when
        // less than 6 pixels from the line, as 6 * 6 = 36.
        double along = ((x - x0) * lx + (y - y0) * ly) / (lx * lx + ly * ly);
        if (along < 0 || along > glyph) return false;
        double px = x0 + along * lx - x, py = y0 + along * ly - y;
        return px * px + py * py < 36;
      };
      // Without the test of `glyph`, pixels level with a stroke's start, where `along` is 0, would
      // show before the "V" begins.
      if (glyph > 0 &&
          (stroke(cx - 40, cy - 40, cx, cy + 44) || stroke(cx + 40, cy - 40, cx, cy + 44))) {
        r = 235 * light, g = 235 * light, b = 245 * light;
      }
      frame[y * kWidth + x] = Index(r, g, b);
    }
  }
  return frame;
}

// Each row is a series of signed counts closed by 0: a negative count n repeats the next byte 2 -
// n times, and a positive one is followed by that many literal bytes. The row 5 5 5 5 9, then
// zeros, becomes -2 5, 1 9, 0. Runs stop at 130 because 2 - 130 = -128 is the lowest a signed byte
// holds.
Bytes RowRuns(const Frame& frame) {
  Bytes out;
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* row = &frame[y * kWidth];
    int end = kWidth;
    while (end > 0 && row[end - 1] == 0) --end;  // the rest of a row is filled with 0
    int x = 0;
    while (x < end) {
      int same = 1;
      while (x + same < end && same < 130 && row[x + same] == row[x]) ++same;
      if (same >= 3) {
        out.push_back(uint8_t(int8_t(2 - same)));
        out.push_back(row[x]);
        x += same;
        continue;
      }
      int start = x;
      while (x < end && x - start < 127) {
        // Literals stop where three equal pixels begin. This cannot happen at the first pixel,
        // since the run above would have taken it, so a literal count is never 0, which would end
        // the row.
        if (x + 2 < end && row[x] == row[x + 1] && row[x] == row[x + 2]) break;
        ++x;
      }
      out.push_back(uint8_t(x - start));
      out.insert(out.end(), row + start, row + x);
    }
    out.push_back(0);
  }
  return out;
}

// Like RowRuns, but a negative count n skips 1 - n unchanged pixels. Three unchanged, two changed
// and the rest unchanged gives -2, then 2 and the two new values, then 0; a row with no change is
// a lone 0.
Bytes Delta(const Frame& before, const Frame& after) {
  Bytes out;
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* old = &before[y * kWidth];
    const uint8_t* row = &after[y * kWidth];
    int end = kWidth;
    while (end > 0 && row[end - 1] == old[end - 1]) --end;
    int x = 0;
    while (x < end) {
      int same = 0;
      while (x + same < end && same < 129 && row[x + same] == old[x + same]) ++same;
      if (same >= 2) {
        out.push_back(uint8_t(int8_t(1 - same)));
        x += same;
        continue;
      }
      int start = x;
      while (x < end && x - start < 127) {
        if (x + 1 < end && row[x] == old[x] && row[x + 1] == old[x + 1]) break;
        ++x;
      }
      out.push_back(uint8_t(x - start));
      out.insert(out.end(), row + start, row + x);
    }
    out.push_back(0);
  }
  return out;
}

Bytes Animation() {
  Bytes out;
  Bytes head;
  Put32(head, 100);
  Put32(head, kWidth);
  Put32(head, kHeight);
  PutChunk(out, "head", head);
  Frame previous;
  for (int i = 0; i < kFrames; ++i) {
    // Dividing by kFrames - 1 makes the last frame fall exactly on t = 1.
    Frame frame = Draw(double(i) / (kFrames - 1));
    if (previous.empty()) {
      PutChunk(out, "rle ", RowRuns(frame));
    } else {
      PutChunk(out, "delt", Delta(previous, frame));
    }
    previous = std::move(frame);
  }
  PutTag(out, "end ");
  Put32(out, 0);
  return out;
}

// The rate as an 80-bit extended number, big-endian.
void PutExtended(Bytes& out, double value) {
  int exponent;
  // The fraction lies in [0.5, 1), so scaling by 2^64 sets the top bit, which this format stores
  // explicitly. For 22050 the exponent is 15, stored as 16397, and the mantissa starts with AC 44.
  // Only positive values work, as no sign is written.
  double fraction = std::frexp(value, &exponent);  // value = fraction * 2^exponent
  uint64_t mantissa = uint64_t(std::ldexp(fraction, 64));
  Put16(out, uint16_t(exponent - 1 + 16383));
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(uint8_t(mantissa >> shift));
}

Bytes StampSound() {
  constexpr int kRate = 22050;
  constexpr int kSamples = kRate * 3 / 10;
  // The fixed seed repeats the same noise on each run.
  std::mt19937 noise(7);
  std::uniform_real_distribution<double> spread(-1, 1);
  Bytes samples;
  for (int i = 0; i < kSamples; ++i) {
    double time = double(i) / kRate;
    double thump = std::sin(2 * std::numbers::pi * (70 + 90 * std::exp(-time * 30)) * time);
    double value = 0.8 * thump * std::exp(-time * 14) + 0.35 * spread(noise) * std::exp(-time * 90);
    // The two parts can add up to 1.15, so the sum is clamped before scaling; 30000 then stays
    // within 16 bits.
    Put16(samples, uint16_t(int16_t(std::clamp(value, -1.0, 1.0) * 30000)));
  }
  Bytes comm;
  Put16(comm, 1);  // channels
  Put32(comm, kSamples);
  Put16(comm, 16);  // bits
  PutExtended(comm, kRate);
  Bytes ssnd;
  Put32(ssnd, 0);  // offset
  Put32(ssnd, 0);  // block size
  ssnd.insert(ssnd.end(), samples.begin(), samples.end());
  Bytes form;
  PutTag(form, "AIFF");
  PutChunk(form, "COMM", comm);
  PutChunk(form, "SSND", ssnd);
  Bytes out;
  PutChunk(out, "FORM", form);
  return out;
}

bool Write(const std::string& path, const Bytes& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first in the test so that the file is closed even after a short write, and a
  // failure to flush counts too.
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: MakeAboutMedia folder\n");
    return 2;
  }
  std::string folder = argv[1];
  // The folder must already exist, since fopen does not create it. If the animation fails, the
  // sound is not attempted.
  if (!Write(folder + "/about.vide", Animation()) ||
      !Write(folder + "/stampsound.aiff", StampSound())) {
    std::perror(argv[0]);
    return 1;
  }
  return 0;
}
