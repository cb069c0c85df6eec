#include "ide/app/support/WindowHelpers.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "platform/interface/Bitmap.h"
#include "platform/interface/Font.h"
#include "platform/interface/Screen.h"
#include "platform/interface/TextView.h"
#include "platform/interface/Window.h"
#include "platform/storage/Resources.h"

namespace {

// How much of a window must stay on the screen, each way.
constexpr float kVisibleWidth = 20;
constexpr float kVisibleHeight = 10;

void CopyName(char* buffer, const char* name) {
  std::strncpy(buffer, name, QO_FONT_NAME_LENGTH - 1);
  buffer[QO_FONT_NAME_LENGTH - 1] = '\0';
}

}  // namespace

QoRect InsetTextRect(QoRect frame) { return frame.OffsetToCopy(0, 0).InsetByCopy(2, 2); }

void CenterWindowOnScreen(QoWindow* window) {
  QoRect screen = screen_frame();
  QoRect frame = window->Frame();
  window->MoveBy(screen.Width() / 2 - frame.Width() / 2 - frame.left,
                 screen.Height() / 2 - frame.Height() / 2 - frame.top);
}

bool IsWindowHidden(QoWindow* window) {
  if (!window->Lock()) return false;
  bool hidden = window->IsHidden();
  window->Unlock();
  return hidden;
}

void ShowAndActivate(QoWindow* window) {
  if (!window->Lock()) return;
  if (window->IsHidden()) window->Show();
  window->Activate();
  window->Unlock();
}

void GetFontFamilyAndStyle(const QoFont* font, char* family, char* style) {
  CopyName(family, font->Family());
  CopyName(style, font->Style());
}

void SetViewAndLowColor(QoView* view, rgb_color color) {
  view->SetViewColor(color);
  view->SetLowColor(color);
}

void KeepWindowOnScreen(QoWindow* window) { ConstrainFrameToScreen(window->Frame(), window); }

QoRect FrameOnScreen(const QoRect& frame) {
  QoRect screen = screen_frame();
  QoRect visible = screen & frame;
  if (visible.Width() >= kVisibleWidth && visible.Height() >= kVisibleHeight) return frame;

  QoRect inner = screen.InsetByCopy(kVisibleWidth, kVisibleHeight);
  float dx = 0;
  float dy = 0;
  if (frame.left > inner.right) {
    dx = frame.left - inner.right + kVisibleWidth;
  } else if (frame.right < inner.left) {
    dx = frame.right - inner.left - kVisibleWidth;
  }
  if (frame.top > inner.bottom) {
    dy = frame.top - inner.bottom + kVisibleHeight;
  } else if (frame.bottom < inner.top) {
    dy = frame.bottom - inner.top - kVisibleHeight;
  }
  return frame.OffsetByCopy(-dx, -dy);
}

void ConstrainFrameToScreen(const QoRect& frame, QoWindow* window) {
  const QoRect kept = FrameOnScreen(frame);
  window->MoveBy(kept.left - frame.left, kept.top - frame.top);
}

QoBitmap* MakeBitmap(const uint8_t* bits, float width, float height) {
  auto columns = int32_t(width);
  auto rows = int32_t(height);
  auto* bitmap = new QoBitmap(QoRect(0, 0, width - 1, height - 1), QO_COLOR_8_BIT);
  for (int32_t row = 0; row < rows; ++row) {
    bitmap->SetBits(bits + size_t(row) * columns, columns, row * bitmap->BytesPerRow());
  }
  return bitmap;
}

QoBitmap* MakeBitmapFromResource(QoResources* resources, uint32_t type, int32_t id, float width,
                                 float height) {
  size_t size = 0;
  std::unique_ptr<void, void (*)(void*)> data(resources->FindResource(type, id, &size), std::free);
  if (!data || width < 0 || height < 0) return nullptr;
  if (size < size_t(int32_t(width)) * size_t(int32_t(height))) return nullptr;
  return MakeBitmap(static_cast<const uint8_t*>(data.get()), width, height);
}

void SwapRectBigToHost(QoRect* rect) {
  // As words, so that no bit pattern passes through a float.
  uint32_t sides[4];
  static_assert(sizeof sides == sizeof *rect);
  std::memcpy(sides, rect, sizeof sides);
  for (uint32_t& side : sides) side = __builtin_bswap32(side);
  std::memcpy(rect, sides, sizeof sides);
}

void SwapRectHostToBig(QoRect* rect) { SwapRectBigToHost(rect); }

void DisallowControlChars(QoTextView* view) {
  constexpr char kRefused[] = {0x1B, 0x05, 0x10, 0x0E, 0x0F};
  for (char character : kRefused) view->DisallowChar(character);
}

void DisallowNonDigits(QoTextView* view) {
  for (int byte = 0x20; byte <= 0x2F; ++byte) view->DisallowChar(char(byte));
  // Every byte of a UTF-8 character, so that none is let through in part.
  for (int byte = 0x3A; byte <= 0xFF; ++byte) view->DisallowChar(char(byte));
}
