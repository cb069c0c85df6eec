// The opcode table, expanded from its rows.
#include "compiler/x86/instructions/Opcodes.h"

#include "compiler/x86/instructions/OpcodeRows.h"

using namespace opcode_rows;

// Expands Opcodes.def into one row per opcode, in the order of the X86Opcode enumerators made from
// the same rows, so that Opcode_Info can index by opcode.
constexpr OpcodeInfo kOpcodeTable[] = {
#define X86_OPCODE(name, mnemonic, form, code, digit, pairing, access, reads, writes) \
  {mnemonic,           OpcodeForm::form,      code,  digit,                           \
   PairClass::pairing, OperandAccess::access, reads, writes},
#include "compiler/x86/instructions/Opcodes.def"
#undef X86_OPCODE
};
