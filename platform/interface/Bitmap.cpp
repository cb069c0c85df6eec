// A bitmap has two forms: the bits that the program sees, and the pixels that are drawn and drawn
// into. The program may write through Bits at any time, so once it has asked for them each use of
// the pixels first looks for changes.
#include "platform/interface/Bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/display/Display.h"
#include "platform/interface/ViewHost.h"

namespace {

using ColorMap = std::array<rgb_color, 256>;

// A ramp of greys, a cube of six levels to each component, and the greys of the suite's windows.
constexpr ColorMap MakeColorMap() {
  constexpr int kGreys = 32, kLevels = 6, kStep = 51;
  // 32 greys, 6 * 6 * 6 = 216 cube colours and 7 window greys fill indexes 0 to 254, which leaves
  // 255 for the transparent entry.
  ColorMap map;
  auto next = map.begin();
  auto add = [&](int r, int g, int b) { *next++ = {uint8_t(r), uint8_t(g), uint8_t(b)}; };
  for (int i = 0; i < kGreys; i++) add(i * 255 / 31, i * 255 / 31, i * 255 / 31);
  for (int i = 0; i < kLevels * kLevels * kLevels; i++) {
    add(i / kLevels / kLevels * kStep, i / kLevels % kLevels * kStep, i % kLevels * kStep);
  }
  for (int grey : {50, 144, 200, 210, 220, 235, 240}) add(grey, grey, grey);
  map[QO_TRANSPARENT_8_BIT] = QO_TRANSPARENT_COLOR;

  // Programs draw their disclosure triangles with these two indexes.
  std::swap(map[38], *std::ranges::find(map, rgb_color{51, 51, 102}));
  // A swap loses no colour: {153, 153, 204} is cube entry 130, so it moves from 32 + 130 = 162 to
  // 108, and the grey-ramp or cube colour there goes to 162.
  std::swap(map[108], *std::ranges::find(map, rgb_color{153, 153, 204}));
  return map;
}

constexpr ColorMap kColorMap = MakeColorMap();

int32_t BytesPerPixel(color_space space) { return space == QO_COLOR_8_BIT ? 1 : 4; }

uint32_t Decode(const uint8_t* bits, color_space space) {
  return Pixel_FromColor(space == QO_COLOR_8_BIT ? kColorMap[*bits]
                                                 : rgb_color{bits[2], bits[1], bits[0]});
}

void Encode(rgb_color color, uint8_t* bits, color_space space) {
  if (space == QO_COLOR_8_BIT) {
    *bits = index_for_color(color);
  } else {
    std::ranges::copy(std::array{color.blue, color.green, color.red, color.alpha}, bits);
  }
}

}  // namespace

rgb_color color_for_index(uint8_t index) { return kColorMap[index]; }

uint8_t index_for_color(rgb_color color) {
  if (color == QO_TRANSPARENT_COLOR) return QO_TRANSPARENT_8_BIT;
  // The transparent entry is left out of the search, so an opaque colour can't turn transparent.
  // Of equally near entries the lowest index wins.
  const auto opaque = std::span(kColorMap).first(QO_TRANSPARENT_8_BIT);
  auto distance = [color](rgb_color entry) { return color_distance(color, entry); };
  return std::ranges::min_element(opaque, {}, distance) - opaque.begin();
}

// Draws for the bitmap's views and records in drawn where the bits have fallen behind.
class QoBitmap::Host : public PixelHost {
 public:
  explicit Host(QoBitmap& bitmap) : bitmap_(bitmap) {}

  void Draw(const Stroke& stroke, QoPoint origin, const QoRegion& clip) override {
    // What the program wrote earlier has to lie under the new stroke; taken later, it would cover
    // it.
    bitmap_.TakeChangedBits();
    PixelHost::Draw(stroke, origin, clip);
  }

  void MovePixels(const QoRegion& destination, QoPoint delta) override {
    bitmap_.TakeChangedBits();
    PixelHost::MovePixels(destination, delta);
  }

  // Nothing calls Draw for the views of a bitmap.
  void Invalidate(const QoRegion&) override {}

  void Flush() override {
    // Before the first call to Bits nobody sees the bits, so the work is left until then.
    if (bitmap_.bitsInUse_) bitmap_.TakeDrawnPixels();
  }

  std::unique_ptr<QoView> top;
  QoRect drawn;  // where the pixels are ahead of the bits

 private:
  void PixelsChanged(QoRect area) override { drawn = drawn | area; }

  QoBitmap& bitmap_;
};

QoBitmap::QoBitmap(QoRect bounds, color_space space, bool acceptsViews)
    : bounds_(round_rect(bounds)), space_(space), host_(std::make_unique<Host>(*this)) {
  const QoRect area = bounds_.IsValid() ? bounds_.OffsetToCopy(0, 0) : QoRect();
  // Rounds a row up to a multiple of 4 bytes: 17 pixels of 8 bits take (17 + 3) & ~3 = 20.
  bytesPerRow_ = (int32_t(area.right + 1) * BytesPerPixel(space) + 3) & ~3;
  // White, or transparent.
  bits_.assign(size_t(bytesPerRow_) * int32_t(area.bottom + 1), 0xFF);
  // The starting colour matches the 0xFF bytes in the bits: index 255 is transparent, and three
  // components of 255 are white. Only a bitmap with views takes on the display's scale, so its
  // canvas can have more pixels than the bits have.
  host_->canvas.Resize(area, acceptsViews ? Display_Get().Scale() : 1,
                       space == QO_COLOR_8_BIT ? QO_TRANSPARENT_COLOR : rgb_color{255, 255, 255});
  if (!acceptsViews) return;
  host_->top = std::make_unique<QoView>(area, nullptr, QO_FOLLOW_NONE, 0);
  host_->SetRoot(host_->top.get());
  // Lets children draw in the coordinates of the bitmap's bounds even when these don't begin at 0,
  // 0.
  host_->top->ScrollTo(bounds_.LeftTop());
}

// The views go while the host that they are attached to is still whole.
QoBitmap::~QoBitmap() { host_->top.reset(); }

uint8_t* QoBitmap::Bits() {
  std::lock_guard guard(lock_);
  // The first call records the bits as already seen. TakeChangedBits compares the two copies byte
  // for byte and relies on their equal size.
  if (!std::exchange(bitsInUse_, true)) takenBits_ = bits_;
  TakeDrawnPixels();
  return bits_.data();
}

void QoBitmap::SetBits(const void* data, int32_t length, int32_t offset) {
  std::lock_guard guard(lock_);
  if (offset < 0 || offset >= BitsLength() || length <= 0) return;
  // Bits takes the lock again, which the recursive mutex allows. With 100 bytes in all, 20 bytes
  // for offset 90 are cut to 10.
  std::memcpy(Bits() + offset, data, std::min(length, BitsLength() - offset));
}

// Copies to the canvas just those pixels whose bits differ from the last copy, so sharper drawing
// elsewhere survives. At scale 2, canvas pixel 5, 3 reads bit pixel 2, 1, and one changed bit
// pixel fills a block of 2 by 2.
void QoBitmap::TakeChangedBits() const {
  if (!bitsInUse_ || bits_ == takenBits_) return;
  Pixels& pixels = *host_->canvas.Contents();
  const int32_t size = BytesPerPixel(space_), scale = pixels.scale;
  for (int32_t y = 0; y < pixels.height; y++) {
    for (int32_t x = 0; x < pixels.width; x++) {
      const size_t at = size_t(y / scale) * bytesPerRow_ + x / scale * size;
      if (std::memcmp(&bits_[at], &takenBits_[at], size) == 0) continue;
      pixels.Row(y)[x] = Decode(&bits_[at], space_);
    }
  }
  takenBits_ = bits_;
}

void QoBitmap::TakeDrawnPixels() {
  const Pixels& pixels = *host_->canvas.Contents();
  const QoRect area = std::exchange(host_->drawn, {}) & pixels.Bounds();
  if (!area.IsValid()) return;
  // The program's own writes go into the pixels first, or the loop below would overwrite them with
  // older drawing.
  TakeChangedBits();
  for (int32_t y = area.top; y <= area.bottom; y++) {
    for (int32_t x = area.left; x <= area.right; x++) {
      const size_t at = size_t(y) * bytesPerRow_ + x * BytesPerPixel(space_);
      Encode(pixels.ColorAt(QoPoint(x, y)), &bits_[at], space_);
    }
  }
  // Without this the bits just encoded would look like the program's changes, and would come back
  // into the canvas with less detail and, at 8 bits, with colours rounded to the map.
  takenBits_ = bits_;
}

std::shared_ptr<const Pixels> QoBitmap::CurrentPixels() const {
  std::lock_guard guard(lock_);
  TakeChangedBits();
  return host_->canvas.Contents();
}

void QoBitmap::AddChild(QoView* view) {
  if (host_->top) host_->top->AddChild(view);
}

bool QoBitmap::RemoveChild(QoView* view) { return host_->top && host_->top->RemoveChild(view); }

QoView* QoBitmap::ChildAt(int32_t index) const {
  return host_->top ? host_->top->ChildAt(index) : nullptr;
}

bool QoBitmap::Lock() {
  lock_.lock();
  return true;
}

void QoBitmap::Unlock() {
  // Flushes while the lock is still held, so the next holder finds the bits up to date.
  host_->Flush();
  lock_.unlock();
}
