// The bytes of one instruction. The same routine sizes code, emits it, and tells the inline
// assembler whether what it read exists.
#pragma once

#include <cstdint>
#include <span>

#include "compiler/x86/instructions/X86Instr.h"

// A number within an instruction. It holds the operand's `disp`; where the operand names a symbol
// or a label, whoever places the instruction completes it.
struct EncodedField {
  enum class Role : uint8_t { Value, Displacement, Distance };

  uint8_t offset;
  uint8_t width;
  Role role;  // Displacement: from a base register. Distance: from the end of the instruction.
  uint8_t operand;
};

// Left uninitialized by its constructor: the encoder sets every member that is read.
struct Encoding {
  static constexpr int kMaxLength = 15;

  uint8_t length;
  uint8_t fieldCount;
  uint8_t bytes[kMaxLength];
  EncodedField fields[2];

  std::span<const EncodedField> Fields() const { return {fields, fieldCount}; }
};

// Whether an instruction of this opcode may imply stack operands: the x87 arithmetic and
// comparisons, and FXCH.
constexpr bool Encoder_MayImplyOperands(X86Opcode opcode, OpcodeForm form) {
  return form == OpcodeForm::FpuArithmetic || form == OpcodeForm::FpuPopping ||
         form == OpcodeForm::FpuUnordered || opcode == X86Opcode::Fxch;
}
// Gives an x87 instruction the stack operands that it implies.
void Encoder_CompleteOperands(X86Instr& instr);

// The routine of each opcode's form, so that an instruction reaches its form with one load. The
// bytes go to `bytes`, which has room for the longest instruction; the rest to `encoding`.
using EncoderForm = bool (*)(const X86Instr& instr, Encoding& encoding, uint8_t* bytes);
extern const EncoderForm kEncoderForms[];

// Encodes an instruction; false when its opcode has no form for these operands.
inline bool Encoder_Encode(const X86Instr& instr, Encoding& encoding) {
  return kEncoderForms[static_cast<int>(instr.opcode)](instr, encoding, encoding.bytes);
}

// Encodes an instruction with its bytes straight into `bytes`, which has room for the longest
// one, leaving `encoding.bytes` unwritten. Encoded on the side and copied, the bytes would be read
// back in wide loads just after the narrow stores that wrote them, which must wait for those.
inline bool Encoder_EncodeInto(const X86Instr& instr, Encoding& encoding, uint8_t* bytes) {
  return kEncoderForms[static_cast<int>(instr.opcode)](instr, encoding, bytes);
}
