// An image in memory. One that accepts views is drawn into by its children, as sharply as the
// screen is; its bits catch up with that drawing at Bits and at Unlock.
#pragma once

#include <mutex>

#include "platform/interface/View.h"

struct entry_ref;

enum color_space {
  QO_COLOR_8_BIT = 4,  // indexes into the system's colour map
  QO_RGB_32_BIT = 8,   // blue, green, red and a byte that is ignored
};

constexpr uint8_t QO_TRANSPARENT_8_BIT = 255;

// The system's colour map, and its nearest entry to a colour.
rgb_color color_for_index(uint8_t index);
uint8_t index_for_color(rgb_color color);

class QoBitmap {
 public:
  QoBitmap(QoRect bounds, color_space space, bool acceptsViews = false);
  // Deletes its children.
  ~QoBitmap();

  QoRect Bounds() const { return bounds_; }
  color_space ColorSpace() const { return space_; }
  // A multiple of 4.
  int32_t BytesPerRow() const { return bytesPerRow_; }
  int32_t BitsLength() const { return bits_.size(); }
  uint8_t* Bits();
  // Copies bytes of the bitmap's own colour space to an offset, as many as fit.
  void SetBits(const void* data, int32_t length, int32_t offset = 0);

  void AddChild(QoView* view);
  bool RemoveChild(QoView* view);
  QoView* ChildAt(int32_t index) const;
  bool Lock();
  void Unlock();

 private:
  friend class QoView;
  class Host;

  std::shared_ptr<const Pixels> CurrentPixels() const;
  void TakeChangedBits() const;
  void TakeDrawnPixels();

  QoRect bounds_;
  color_space space_;
  int32_t bytesPerRow_;
  std::vector<uint8_t> bits_;
  mutable std::vector<uint8_t> takenBits_;  // the bits as the pixels last saw them
  bool bitsInUse_ = false;
  mutable std::recursive_mutex lock_;
  std::unique_ptr<Host> host_;
};

// These fill a bitmap of 16 by 16 pixels of QO_COLOR_8_BIT.
status_t get_mini_icon(const entry_ref* file, QoBitmap* icon);
status_t get_device_icon(const char* deviceName, QoBitmap* icon);
