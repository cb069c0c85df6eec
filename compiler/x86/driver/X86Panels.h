// The preference panels of the x86 tools, with their built-in values. The compiler reads only the
// first; the host keeps the others for the tools that they configure.
#pragma once

#include <cstdint>
#include <string_view>

struct X86CodeGenPanel {
  static constexpr std::string_view kName = "X86 CodeGen";

  uint16_t version = 5;
  bool peephole = true;
  bool machineCodeListing = false;
  uint8_t structAlignment = 3;  // members are aligned to at most 1 << structAlignment bytes
  bool symSymbolics = true;
  bool codeViewSymbolics = false;
  bool registerColoring = false;
  bool intrinsics = false;
  bool lineTrace = false;
};

struct X86LinkerPanel {
  static constexpr std::string_view kName = "X86 Linker";

  uint16_t version = 4;
  uint16_t entryPointUsage = 1;
  uint16_t subsystem = 2;
  uint16_t subsystemMajor = 4;
  bool symbolics = true;
};

struct X86ProjectPanel {
  static constexpr std::string_view kName = "X86 Project";

  uint32_t version = 1;
  char outputName[32] = "a.out";
  uint32_t imageBase = 0x00400000;
  uint32_t heapReserve = 1024;
  uint32_t heapCommit = 4;
  uint32_t stackReserve = 1024;
  uint32_t stackCommit = 4;
};
