// The preference panels of the PowerPC tools, with their built-in values. The compiler reads only
// the first; the host keeps the others for the tools that they configure.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/kernel/FourCC.h"

// The processor that instructions are scheduled for.
enum class PPCScheduling : uint8_t { None, For601, For603, For604 };

struct PPCCodeGenPanel {
  static constexpr std::string_view kName = "PPC CodeGen";

  uint16_t version = 3;
  uint8_t structAlignment = 0;  // 0 mac68k, 1 mac68k4byte, 2 power
  bool readOnlyStrings = false;
  bool tocData = true;
  bool fpContract = true;
  bool profile = false;
  bool traceback = false;
  bool peephole = true;
  bool globalOptimizer = false;
  uint8_t optimizationLevel = 0;  // 0 to 3, one less than the pragma's
  PPCScheduling scheduling = PPCScheduling::None;
  bool optimizeForSize = false;
};

struct PPCDisassemblerPanel {
  static constexpr std::string_view kName = "PPC Disassembler";

  uint16_t version = 1;
  bool switches[8] = {true, true, false, false, true, true, false, true};
};

struct PPCLinkerPanel {
  static constexpr std::string_view kName = "PPC Linker";

  uint16_t version = 7;
  bool switches[7] = {true, true, false, false, false, false, true};
  char initName[64] = "";
  char mainName[64] = "__start";
  char termName[64] = "";
};

struct PPCProjectPanel {
  static constexpr std::string_view kName = "PPC Project";

  uint16_t version = 4;
  char outputName[32] = "a.out";
  type_code creator = FourCC("????");
  type_code type = FourCC("APPL");
  uint32_t preferredHeapSize = 384;
  uint32_t minimumHeapSize = 384;
  uint32_t stackSize = 64;
  uint32_t sizeFlags = 22720;
  uint32_t resourceId = 1;
  type_code resourceType = FourCC("????");
};

struct PPCPefPanel {
  static constexpr std::string_view kName = "PPC PEF";

  uint16_t version = 6;
};
