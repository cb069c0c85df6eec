// The record that a builder add-on fills for each message it finds in a plain tool's output. It
// crosses only the add-on boundary, in this process, so it is a native struct; its layout is fixed.
#pragma once

#include <cstddef>
#include <cstdint>

struct ToolMessage {
  int32_t line;    // counted from 1
  int32_t offset;  // of the selection in the file
  int16_t length;  // of the selection
  char token[32];  // the offending token; unterminated when 32 bytes long
  int16_t tokenLength;
  int16_t tokenOffset;  // from the selection's start
  int16_t spare1;
  int16_t spare2;
  uint8_t textOnly;   // 1: only text is meant
  uint8_t isWarning;  // 1: a warning, 0: an error
  char path[256];     // full path of the file
  char text[1024];
};

static_assert(sizeof(ToolMessage) == 1332);
static_assert(offsetof(ToolMessage, token) == 10);
static_assert(offsetof(ToolMessage, tokenLength) == 42);
static_assert(offsetof(ToolMessage, textOnly) == 50);
static_assert(offsetof(ToolMessage, isWarning) == 51);
static_assert(offsetof(ToolMessage, path) == 52);
static_assert(offsetof(ToolMessage, text) == 308);
