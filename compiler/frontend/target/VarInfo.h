// The record that the front end, the optimizer and a code generator share about one local
// variable, parameter, temporary or table-of-contents entry.
#pragma once

#include <cstdint>

#include "compiler/frontend/preprocessor/Tokens.h"

struct ObjectRecord;

struct VarInfo {
  ObjectRecord* owner;  // the function that declares the variable
  TokenRecord token;    // the declaring token, for messages
  int32_t useWeight;    // the uses, weighted by their loop depth
  int32_t index;        // unique within the function
  bool addressTaken;    // pointers and calls may reach it, so it stays in memory
  bool used;
  bool isParameter;
  bool namedInAssembly;

  // Where the code generator keeps it.
  uint8_t regClass;
  int32_t reg;  // 0 when it lives in the frame
  int32_t regHi;
  int32_t frameOffset;
};
