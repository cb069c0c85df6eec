// The names of registers and sizes, which the listing writes and the inline assembler reads.
#pragma once

#include <string_view>

#include "compiler/x86/instructions/X86Instr.h"

// By size code, from BYTE on.
constexpr std::string_view kRegisterNames[3][8] = {
    {"AL", "CL", "DL", "BL", "AH", "CH", "DH", "BH"},
    {"AX", "CX", "DX", "BX", "SP", "BP", "SI", "DI"},
    {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"},
};
constexpr std::string_view kSegmentNames[] = {"ES", "CS", "SS", "DS", "FS", "GS"};
constexpr std::string_view kMmxNames[] = {"MM0", "MM1", "MM2", "MM3", "MM4", "MM5", "MM6", "MM7"};

// The name of a general register in an instruction of this size.
constexpr std::string_view RegisterName(int32_t reg, X86SizeCode size) {
  const bool hasOwnNames = size == X86SizeCode::Byte || size == X86SizeCode::Dword;
  return kRegisterNames[int(hasOwnNames ? size : X86SizeCode::Word)][reg];
}

// The word for a size code.
constexpr std::string_view SizeName(X86SizeCode size) {
  constexpr std::string_view kNames[] = {"SHORT", "NEAR",  "FAR",   "BYTE", "WORD",
                                         "DWORD", "QWORD", "TBYTE", "FWORD"};
  return kNames[int(size) - int(X86SizeCode::Short)];
}
