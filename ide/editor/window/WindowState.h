// The window state that a text window keeps in the attribute "NFontPrefs" of its file: 164
// bytes, big-endian when stored.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/storage/Entry.h"

struct FontPrefs;
class KzIDETextView;
class QoWindow;

struct WindowStateRecord {
  float frame[4];  // left, top, right, bottom
  int32_t selStart;
  int32_t selEnd;
  int32_t tabSize;
  uint8_t autoIndent;
  uint8_t syntaxStyling;
  uint8_t zero[2];
  int32_t fontSize;
  char family[64];
  char style[64];

  // Read from stored bytes: host order, texts ended.
  static WindowStateRecord FromBytes(const void* bytes);
  static WindowStateRecord Of(QoWindow* window, const FontPrefs& font, KzIDETextView* view);
  void ToBytes(void* bytes) const;
  // A frame that is finite and not inverted, and a font size of at least 1.
  bool IsUsable() const;
};

static_assert(sizeof(WindowStateRecord) == 164);
static_assert(offsetof(WindowStateRecord, selStart) == 16);
static_assert(offsetof(WindowStateRecord, tabSize) == 24);
static_assert(offsetof(WindowStateRecord, autoIndent) == 28);
static_assert(offsetof(WindowStateRecord, fontSize) == 32);
static_assert(offsetof(WindowStateRecord, family) == 36);
static_assert(offsetof(WindowStateRecord, style) == 100);

// The file that an entry stands for: a link is followed, so that a save replaces what it points
// at and keeps the link.
QoEntry FollowLinks(const QoEntry* entry);
