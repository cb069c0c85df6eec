// The opcode table, expanded from its rows.
#include "compiler/x86/instructions/Opcodes.h"

namespace {

// Short names that keep each row on one line.
enum : ResourceMask {
  Eax = kMaskEax,
  Ecx = kMaskEcx,
  Edx = kMaskEdx,
  Ebx = kMaskEbx,
  Esp = kMaskEsp,
  Ebp = kMaskEbp,
  Esi = kMaskEsi,
  Edi = kMaskEdi,
  All = kMaskRegisters,
  Memory = kMaskMemory,
  Flags = kMaskFlags,
};

}  // namespace

constexpr OpcodeInfo kOpcodeTable[] = {
#define X86_OPCODE(name, mnemonic, form, code, digit, pairing, access, reads, writes) \
  {mnemonic,           OpcodeForm::form,      code,  digit,                           \
   PairClass::pairing, OperandAccess::access, reads, writes},
#include "compiler/x86/instructions/Opcodes.def"
#undef X86_OPCODE
};
