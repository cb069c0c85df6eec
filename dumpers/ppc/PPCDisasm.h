// Turns a PowerPC instruction word into text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Bits of a set of processor models.
constexpr uint16_t kModelPower = 0x0001;
constexpr uint16_t kModel64Bit = 0x0200;

enum class OperandKind {
  Gpr,
  Fpr,
  UnsignedImmediate,
  SignedImmediate,
  AbsoluteAddress,
  Displacement,  // with its base register
  Spr,
  RelativeTarget,  // the value is the target's address
};

struct PPCDisasmOptions {
  uint16_t models = uint16_t(~kModelPower);
  bool allow64Bit = false;
  bool extendedMnemonics = true;
  const char* r1 = "rsp";
  const char* r2 = "rtoc";
  // May give an operand another text, such as a symbol's name.
  std::function<std::optional<std::string>(OperandKind, int32_t value, int base)> nameOperand;
};

struct PPCInstructionText {
  std::string mnemonic;
  std::string operands;
  std::string comment;
  bool isValid = false;
  bool isSupervisor = false;
  bool isOptional = false;
  bool isBranch = false;
  bool hasNamedTarget = false;
};

// Decodes the word that lies at the address. An invalid one becomes "dc.l".
PPCInstructionText PPCDisasm_Decode(uint32_t word, uint32_t address,
                                    const PPCDisasmOptions& options);
