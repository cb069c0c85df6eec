// The settings window and the about box, as the application, the window list and the other windows
// see them. The settings window is made once, hidden, and lives to the end; the calls below come
// from other threads and take its lock themselves.
#pragma once

#include <cstdint>

#include "platform/interface/Window.h"

class KzTextWindow;
struct AccessPathData;
template <typename T>
class KzList;

// Sent to the application when the about box has closed.
constexpr uint32_t kAboutBoxClosed = FourCC("!abo");

class KzPreferencesWindow : public QoWindow {
 public:
  // Made hidden, and registered as the process's settings window.
  KzPreferencesWindow();

  // Shows and activates it on the current workspace, where it stood.
  void ShowSettings();
  // Whether the application may quit; asks when the IDE's own settings have unsaved changes.
  bool OkToQuit();
  // Whether a project may close; asks when the project's settings have unsaved changes.
  bool OkToCloseProject();
  // Whether a text window may close; asks when that window's settings have unsaved changes.
  bool OkToCloseTextWindow(KzTextWindow* window);

  // The settings window keeps no records of its own, so there is nothing to remove.
  static void RemoveStoredPrefs();
  // A text window left the window list: the "Apply To" menu follows.
  static void UpdateTargetMenu();
  // The current project closed.
  static void CurrentProjectChanged();
};

// Deletes every access path of the list and empties it.
void ClearAccessPathList(KzList<AccessPathData*>* paths);

// The about window, which plays the animation resource of that type and id.
class AboutBox : public QoWindow {
 public:
  AboutBox(uint32_t type, int32_t id);
};
