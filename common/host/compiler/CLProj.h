// What an IDE would keep in a project, made up from the command line: preference panels, segments,
// source files and access paths.
#pragma once

#include <string>
#include <vector>

#include "common/host/plugin/PluginContext.h"

// A panel's name, and the record that the options edit.
struct PrefPanelRow {
  template <class Panel>
  constexpr PrefPanelRow(const Panel& panel)
      : name(Panel::kName), record(&panel), size(sizeof panel) {}

  std::string_view name;
  const void* record;
  size_t size;
};

struct PrefPanel {
  std::string_view name;
  OwnedHandle data;
};

struct SegmentRecord {
  std::string name;
  uint16_t attributes = 0x28;
};

// Segments are numbered from 1, and every file is in the first.
constexpr int16_t kDefaultSegment = 1;

struct FileRecord {
  std::string_view argument;  // as on the command line; a NUL follows
  FileSpec source;
  type_code type = 0;

  FileSpec object;
  std::string objectName;  // for messages
  std::string ruleTarget;  // the object, as a dependency rule names it
};

// Directories, as absolute paths.
using CLAccessPaths = std::vector<FileSpec>;

struct CLProj {
  std::vector<PrefPanel> panels;
  std::vector<SegmentRecord> segments = {SegmentRecord()};
  std::vector<FileRecord> files;

  FileSpec currentDirectory;  // the source's directory, or the working directory
  CLAccessPaths userPaths;
  CLAccessPaths systemPaths;
};

extern CLProj gProject;

// Stores a copy of a panel.
void CLPrefs_Set(const PrefPanelRow& row);
// The panel with exactly that name, or null.
MemHandle CLPrefs_Get(std::string_view name);
