// What the host has asked for in the compile request at hand, and the results that go back to it.
#pragma once

#include <string_view>

#include "common/host/plugin/PluginContext.h"

struct CompileContext {
  PluginContext* host = nullptr;

  int32_t fileIndex = 0;
  FileSpec sourceSpec;
  std::string_view mainText;  // has no data when the file could not be read
  bool precompiling = false;  // the unit becomes a precompiled header
  bool preprocessOnly = false;
  bool symbolics = false;
  bool cacheAllowed = false;
  int16_t fileFlags = 0;  // the main file's number in browse data; 0 when none is wanted

  // The code generator leaves the object and its sizes here, and CBrowse the browse data.
  ObjectDataRecord results;
};

extern CompileContext gContext;

// Whether the host wants the compile to stop.
bool CPlugin_UserBrokeOff();

// Compiles the unit that gContext describes; true when its output was made without errors.
bool CPrep_CompileUnit();
