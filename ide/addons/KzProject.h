// The project as an add-on sees it. One stands for each open project; the IDE makes and deletes
// it. Its operations keep this order, which add-ons rely on; it has no virtual destructor.
#pragma once

#include <cstdint>

#include "ide/addons/KzPlugInBuilder.h"
#include "platform/storage/EntryRef.h"

class QoWindow;

class KzProject {
 public:
  explicit KzProject(QoWindow* projectWindow);
  ~KzProject();
  KzProject(const KzProject&) = delete;
  KzProject& operator=(const KzProject&) = delete;

  // The project file; -1 when the project has none.
  virtual status_t GetProjectRef(entry_ref* ref);
  // The link output when it exists; QO_FILE_NOT_FOUND otherwise.
  virtual status_t GetExecutableRef(entry_ref* ref);
  // Forwarded to the project linker's Request.
  virtual void LinkerRequest(int32_t what, int32_t value);
  virtual int32_t CountFiles();
  // File `index`, counted from 0; false past the end.
  virtual bool GetFile(ProjectFileRecord* file, int32_t index);
  // As GetFile, and appends the paths of the file's objects, made with malloc.
  virtual bool GetFileAndObjects(ProjectFileRecord* file, QoList* objectFiles, int32_t index);
  // The project linker's linker name; empty without a linker.
  virtual const char* GetLinkerName();
  // Adds the project's add-on settings fields of that type to the message.
  virtual void GetPrefs(uint32_t type, QoMessage* settings);
  // Merges the fields into the project's add-on settings; flags mark the project modified, and
  // bit 0 also for a relink.
  virtual void SetPrefs(QoMessage* settings, uint32_t flags);
  virtual bool IsDebuggerEnabled();
  // Starts the file for the Run or Debug that started the make.
  virtual status_t Launch(entry_ref* file);

 protected:
  QoWindow* projectWindow;
};

// The type that the IDE makes and deletes. Add-ons see only KzProject, whose operations they must
// call through its table, so that class itself can't be final.
class KzProjectInterface final : public KzProject {
 public:
  using KzProject::KzProject;
};
