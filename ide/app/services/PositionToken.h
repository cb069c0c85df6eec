// A place in a text that survives edits: the selection, and a few bytes of text by which the place
// is found again when the lines above it have changed. It travels as message data "Token" of type
// 'Toke', in this host's order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kernel/FourCC.h"

constexpr uint32_t kPositionTokenType = FourCC("Toke");

struct PositionToken {
  int32_t line = 0;  // from 0
  int32_t selectionStart = 0;
  int32_t selectionLength = 0;
  int32_t prefixLength = 0;  // at most 32
  int32_t prefixOffset = 0;  // from the prefix's start back to the selection's
  char prefix[32] = {};      // NUL-terminated when shorter than 32
  bool showAtTop = false;
};

static_assert(sizeof(PositionToken) == 56);
static_assert(offsetof(PositionToken, prefix) == 20);
static_assert(offsetof(PositionToken, showAtTop) == 52);
