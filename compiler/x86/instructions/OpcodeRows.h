// The short names that keep each row of Opcodes.def on one line, for the files that expand the
// rows into tables.
#pragma once

#include "compiler/x86/instructions/Opcodes.h"

namespace opcode_rows {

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

}  // namespace opcode_rows
