// Turns the instructions of the 386, the 486 and the Pentium into lines of text.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/support/ByteOrder.h"

// The symbol that a relocation puts into the field at an offset, which holds the value.
using RelocationNamer = std::function<std::optional<std::string>(uint32_t offset, uint32_t value)>;

struct X86DisasmState {
  ByteSpan code;
  RelocationNamer nameRelocation;
  uint32_t offset = 0;
};

// Decodes the instruction at the state's offset and moves past it. The line has the bytes, the
// mnemonic and the operands in columns; it ends in "??" when the instruction is invalid.
std::string X86Disasm_Next(X86DisasmState& state);
