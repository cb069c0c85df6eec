// The find window, as the application and the project see it: one window for the whole IDE, made
// hidden at start and living to the end. Text windows and projects tell it of changes by posting.
#pragma once

#include <cstdint>

#include "platform/interface/Window.h"

// Posted to the find window.
constexpr uint32_t kFindCommand = FourCC("FTxt");  // comes forward with its find text selected
constexpr uint32_t kFindTextWindowClosed = FourCC("FClo");

// The file sets that a project keeps for the find window, as opaque bytes that begin with a
// FileSetHeader: "FileSet" of type 'KZPr' in a project's settings message, of type 'pref' in the
// settings file.
constexpr const char* kFileSetRecordName = "FileSet";

class KzFindWindow : public QoWindow {
 public:
  // Made hidden, and registered as the process's find window.
  KzFindWindow();
  // The find window, once it has finished its construction.
  static KzFindWindow* WaitForInstance();
  // Removes "Find", "FindFrame" and the global file sets from the settings file.
  static void RemoveStoredPrefs();
};
