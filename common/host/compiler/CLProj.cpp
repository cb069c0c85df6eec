// The project and its preference panels.
#include "common/host/compiler/CLProj.h"

#include <algorithm>

#include "common/support/ByteBuffer.h"

// Holds the one project of the run and keeps its panels as byte copies looked up by name.
CLProj gProject;

void CLPrefs_Set(const PrefPanelRow& row) {
  ByteBuffer bytes;
  ByteBuffer_Append(bytes, row.record, row.size);
  // Dropping the old panel first keeps one record per name, but ends the life of any handle
  // CLPrefs_Get returned for it.
  std::erase_if(gProject.panels, [&](const PrefPanel& panel) { return panel.name == row.name; });
  gProject.panels.push_back({row.name, OwnedHandle(ByteBuffer_Detach(bytes))});
}

MemHandle CLPrefs_Get(std::string_view name) {
  auto panel = std::ranges::find(gProject.panels, name, &PrefPanel::name);
  return panel == gProject.panels.end() ? nullptr : panel->data.get();
}
