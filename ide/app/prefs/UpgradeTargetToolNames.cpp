#include "ide/app/prefs/UpgradeTargetToolNames.h"

#include <cstring>

namespace {

struct ToolRename {
  const char* from;
  const char* to;
};

constexpr ToolRename kToolRenames[] = {
    {"kzcc", "kzccppc"},
    {"kzld", "kzldppc"},
};

template <size_t size>
void RenameTool(char (&name)[size]) {
  for (const ToolRename& rename : kToolRenames) {
    if (std::strcmp(name, rename.from) == 0) {
      std::strncpy(name, rename.to, size - 1);
      name[size - 1] = '\0';
      return;
    }
  }
}

}  // namespace

void UpgradeTargetToolNames(Target* target, std::span<TargetRec> rows) {
  for (TargetRec& row : rows) RenameTool(row.toolName);
  RenameTool(target->linkerName);
  target->version = kSettingsVersion;
}
