// Project stationery: ready-made project folders in the folder "stationery" beside the IDE, read
// into a tree for the "New Project" window, and copied to where the user makes a new project.
#pragma once

#include <memory>
#include <optional>

#include "ide/app/services/Folders.h"
#include "ide/app/support/KzList.h"
#include "ide/app/support/KzString.h"
#include "platform/app/Message.h"
#include "platform/storage/EntryRef.h"

// One folder of the stationery tree, or the "Empty Project" entry.
struct StationeryFolderItem {
  StationeryFolderItem() = default;
  StationeryFolderItem(const StationeryFolderItem&) = delete;
  StationeryFolderItem& operator=(const StationeryFolderItem&) = delete;
  ~StationeryFolderItem();

  entry_ref ref;  // the folder that holds the project file
  KzString name;  // the project file's name
  bool emptyProject = false;
  bool hasProject = false;
  bool hasSubfolders = false;
  KzList<StationeryFolderItem*> children{20};  // owned
};

// Builds the tree below its target item.
class FolderIteratorFunc : public KzDirIteratorFunc {
 public:
  explicit FolderIteratorFunc(StationeryFolderItem* target) : target_(target) {}
  bool operator()(const QoEntry* entry, int32_t kind, QoDirectory* folder) override;

 private:
  StationeryFolderItem* target_;
};

// Makes the files that a copy wrote writable for owner, group and others, where none could write.
class UnlockFunc : public KzDirIteratorFunc {
 public:
  explicit UnlockFunc(const std::vector<std::string>* copied) : copied_(copied) {}
  bool operator()(const QoEntry* entry, int32_t kind, QoDirectory* folder) override;

 private:
  const std::vector<std::string>* copied_;  // the names of the top-level files copied
};

// Whether a file is a project file: by its MIME type, or by its name when it has none.
bool IsProjectFile(const QoEntry* entry);

// The entry "stationery" in the IDE's folder, links followed.
status_t FindStationeryFolder(entry_ref* out);
status_t FindStationeryFolderIn(const QoDirectory* ideFolder, entry_ref* out);

// Reads a stationery folder's tree below `root`: the reading's status.
status_t ReadStationeryTree(const entry_ref& folder, StationeryFolderItem* root);

// Makes the new project named `newName` in `directory`: an empty project file, or a copy of the
// stationery folder. The message that opens it ('CrEP' or the kit's refs message), or none when
// nothing could be made (and the user hears a beep).
std::optional<QoMessage> CreateProjectFromStationery(const char* newName,
                                                     const char* stationeryName,
                                                     const entry_ref& directory,
                                                     const entry_ref& stationeryFolder,
                                                     bool newFolder, bool emptyProject);
