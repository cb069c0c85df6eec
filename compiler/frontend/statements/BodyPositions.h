// Where a function lies in its source, for line information.
#pragma once

#include <cstdint>

#include "compiler/frontend/preprocessor/Tokens.h"

struct BodyPositions {
  SourcePosition declaration;  // The start of the definition.
  int32_t startOffset;         // The start of the body, in the same file.
  int32_t endOffset;           // Its closing brace.
};
