// Where a message points.
#pragma once

#include <string>

#include "common/host/plugin/PluginContext.h"
#include "compiler/frontend/preprocessor/CPrep.h"

struct MessagePlace {
  CompilerMessage position;
  std::string sourceLine;
};

// The place of a token, which must have a file, or without one of the character last read.
MessagePlace CPrep_GetErrorPosition(const TokenRecord* token);

// Forgets the files that have been named to the code generator.
void CPrep_InitPositions();
