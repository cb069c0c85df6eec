// The table of the options that are set by name.
#pragma once

#include <string_view>

#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/Objects.h"

struct BooleanPragma {
  std::string_view name;
  bool CompilerOptions::*option;
  UseFlags listFlags = 0;  // what the form "list" gives to the objects that it names

  bool IsReadOnly() const { return option == &CompilerOptions::little_endian; }
};

// The entry of a name that this target knows, or null.
const BooleanPragma* CPrep_FindBooleanPragma(std::string_view name);
