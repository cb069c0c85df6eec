// The document window of an open project: the project menu bar, a strip with the column captions,
// the project list and a status line. It owns the entry of the project file and is the one place
// where the project is read from and saved to that file; a save writes a temporary file beside the
// project and moves it over the old one only when all of it was written, so a failure never
// harms the file, and a project whose file could not be read whole is never saved over until the
// user changes it.
#pragma once

#include <cstdint>

#include "ide/app/scripting/ScriptHandler.h"
#include "platform/interface/Window.h"
#include "platform/storage/Directory.h"
#include "platform/storage/EntryRef.h"

class KzBlockFile;
class KzProjectInfoView;
class KzProjectView;
class KzSourceFileList;
class QoEntry;
class QoFilePanel;
class QoMenu;
class QoMenuBar;

// The project window's frame, in an attribute of the project file.
constexpr const char* kFrameAttribute = "leframe";
constexpr const char* kOldFrameAttribute = "frame";  // big-endian, of older versions
constexpr const char* kProjectFileType = "application/x-kz-project";

class KzProjectWindow : public QoWindow, public ScriptHandler {
 public:
  KzProjectWindow(const entry_ref* projectFile, bool isNew);
  ~KzProjectWindow() override;

  void MessageReceived(QoMessage* message) override;
  bool QuitRequested() override;
  void Zoom(QoPoint where, float width, float height) override;
  void MenusBeginning() override;
  void WindowActivated(bool active) override;

  status_t PerformScriptAction(QoMessage* message, QoMessage** reply, bool* deferred) override;
  ScriptHandler* GetSubHandler(const char* property, int32_t form, const void* data) override;

  bool DebuggerEnabled();
  void SetDebuggerEnabled(bool enabled);
  bool FindProjectFile(const QoEntry* file);
  bool RefersTo(const entry_ref* ref);
  bool FindFile(const char* name, bool system, entry_ref* ref, bool searchCache, bool searchPaths);
  // These lock the window themselves.
  void FillFilePopup(const char* name, QoMenu* menu);
  void MultiFileSearchFiles(KzSourceFileList* files, int32_t kind);
  void GetPrefs(QoMessage* settings);
  void SetPrefs(QoMessage* settings);
  status_t GetRef(entry_ref* ref);
  void SaveLocked();

  void SetStatusText(QoMessage* message);
  // The safe save, under `name` in the project file's folder, or the window's title without one.
  // Whether the project file now holds the project.
  bool Save(const char* name = nullptr);
  void RestoreFrame();
  void SaveFrame();

  KzProjectView* ProjectView() const { return projectView_; }
  bool IsDirty() const;

 private:
  void BuildWindow();
  void ReadProject();
  void ShowSavePanel();
  void SaveToFolder(QoMessage* message);
  // Save without the alert: QO_OK, the status of the first failing step, or 1 when nothing was
  // written because there is no file or it was not read whole.
  status_t WriteProject(const char* name);
  // The save when the window closes; false when it failed and the user keeps the window.
  bool SaveBeforeClosing();
  // Whether the project may close now: asks about a running build, saves, and asks the settings
  // window; false when the user keeps the window.
  bool AgreeToClose();
  // The safe save into a folder under a name; the status of the first failing step.
  status_t SaveInto(const QoDirectory& folder, const char* name);
  void ReportSaveError(status_t status);
  // Dirty, counting the changes the project view marked whose notice is still on its way.
  bool NoteChanges();

  KzBlockFile* projectFile_ = nullptr;
  KzProjectView* projectView_ = nullptr;
  KzProjectInfoView* statusLine_ = nullptr;
  QoMenu* windowMenu_ = nullptr;
  QoMenuBar* menuBar_ = nullptr;
  QoFilePanel* savePanel_ = nullptr;
  int32_t saveMode_ = 0;
  QoRect userFrame_{0, 0, -1, -1};
  bool dirty_ = false;
  bool askingToClose_ = false;
  bool atUserSize_ = true;
};
