// Small conveniences for windows, views and bitmaps. IsWindowHidden and ShowAndActivate lock the
// window themselves; the others expect the caller to hold its lock, or the window not to run yet.
#pragma once

#include <cstdint>

#include "platform/app/Geometry.h"

class QoBitmap;
class QoFont;
class QoResources;
class QoTextView;
class QoView;
class QoWindow;

// The frame moved to (0, 0) and inset by 2 on every side: the text rectangle of a text view.
QoRect InsetTextRect(QoRect frame);
void CenterWindowOnScreen(QoWindow* window);
// False also when the window can't be locked.
bool IsWindowHidden(QoWindow* window);
void ShowAndActivate(QoWindow* window);
// Into two buffers of QO_FONT_NAME_LENGTH bytes.
void GetFontFamilyAndStyle(const QoFont* font, char* family, char* style);
void SetViewAndLowColor(QoView* view, rgb_color color);
// Moves a window back far enough onto the screen to be grasped; never resizes it.
void KeepWindowOnScreen(QoWindow* window);
void ConstrainFrameToScreen(const QoRect& frame, QoWindow* window);
// The frame moved back as the window of that frame would be; never resized.
QoRect FrameOnScreen(const QoRect& frame);

// A bitmap in the colour-map space from rows of `width` bytes, which the caller owns.
QoBitmap* MakeBitmap(const uint8_t* bits, float width, float height);
// The same from a resource: null when it is missing or holds too few bytes.
QoBitmap* MakeBitmapFromResource(QoResources* resources, uint32_t type, int32_t id, float width,
                                 float height);

// Frames are stored big-endian. The two do the same; the name tells the direction.
void SwapRectBigToHost(QoRect* rect);
void SwapRectHostToBig(QoRect* rect);

// The text view refuses Escape, the function-key character and the controls 0x05, 0x0E, 0x0F.
void DisallowControlChars(QoTextView* view);
// The text view refuses every printable character but the digits.
void DisallowNonDigits(QoTextView* view);
