// The overloadable operators. A target's mangler supplies the special name of each, and the lookups
// in both directions are shared.
#pragma once

#include <span>
#include <string_view>

#include "compiler/frontend/preprocessor/Tokens.h"

struct OperatorName {
  TokenCode token;
  std::string_view name;
};

// Defined by each target.
extern const std::span<const OperatorName> kOperatorNames;
