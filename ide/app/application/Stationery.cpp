// Reading the stationery folder into a tree, and making a new project from a stationery folder or
// as an empty project file.
#include "ide/app/application/Stationery.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ide/app/support/FileKinds.h"
#include "platform/app/AppDefs.h"
#include "platform/interface/Screen.h"
#include "platform/storage/Entry.h"
#include "platform/storage/File.h"
#include "platform/storage/NodeInfo.h"
#include "platform/storage/Path.h"

namespace {

constexpr char kStationeryFolderName[] = "stationery";
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// Whether `inner` is `outer` or lies inside it.
bool IsWithin(const QoDirectory& inner, const QoDirectory& outer) {
  std::string in = inner.HostPath();
  std::string out = outer.HostPath();
  // The slash test keeps out a sibling with a longer name: "/a/bc" starts with "/a/b" but is not
  // inside it. The size test comes first so that the index stays within `in`.
  return in == out || (in.size() > out.size() && in.starts_with(out) && in[out.size()] == '/');
}

// Copies what the stationery holds into the target, leaving every entry that is already there as
// it stands. The names of the files written directly in the target go into `copied`.
status_t CopyNewEntries(QoDirectory* from, QoDirectory* to, std::vector<std::string>* copied) {
  std::vector<std::string> names;
  if (status_t error = from->GetNames(&names)) return error;
  status_t result = QO_OK;
  // Keeps the first error while the loop goes on, so one entry that fails does not stop the others
  // from being copied.
  auto note = [&](status_t error) {
    if (result == QO_OK) result = error;
  };
  for (const std::string& name : names) {
    QoEntry entry(from, name.c_str());
    if (entry.IsDirectory()) {
      QoDirectory source(&entry);
      QoDirectory copy;
      status_t error = to->CreateDirectory(name.c_str(), &copy);
      // A folder that is already there is opened and merged into, not replaced. The inner call
      // gets a null list, because `copied` holds names directly in the target only.
      if (error == QO_FILE_EXISTS) error = OpenSubdirectory(to, name.c_str(), &copy);
      note(error ? error : CopyNewEntries(&source, &copy, nullptr));
      continue;
    }
    if (to->Contains(name.c_str())) continue;
    if (entry.IsSymLink()) {
      std::string target;
      status_t error = entry.ReadLink(&target);
      note(error ? error : to->CreateSymLink(name.c_str(), target.c_str()));
    } else if (entry.IsFile()) {
      QoFile input(&entry, QO_READ_ONLY);
      QoFile output;
      status_t error = input.InitCheck();
      if (!error) error = to->CreateFile(name.c_str(), &output, true);
      if (!error) error = CopyFileData(&input, &output);
      mode_t permissions;
      // Permissions that can't be read are no error, but a failure to set them is, and then the
      // name stays out of `copied`.
      if (!error && entry.GetPermissions(&permissions) == QO_OK) {
        error = output.SetPermissions(permissions);
      }
      if (!error && copied) copied->push_back(name);
      note(error);
    }
  }
  return result;
}

// The folder in which the new project goes: the directory itself, or a new folder in it named
// after the project, with " copy" and a number added while the name is taken.
status_t MakeTargetFolder(QoDirectory* directory, const char* newName, bool newFolder,
                          QoDirectory* target) {
  if (!newFolder) {
    *target = *directory;
    return target->InitCheck();
  }
  std::string base = newName;
  // Cuts at the first dot: "Game.v2.proj" gives "Game", a name without a dot stays whole, and
  // ".proj" gives nothing and is refused.
  base = base.substr(0, base.find('.'));
  if (base.empty()) return QO_BAD_VALUE;
  std::string name = base;
  // For "Game" the tries run "Game", "Game copy", "Game copy 1", "Game copy 2", until one is
  // created or an error other than a taken name comes back.
  for (int32_t attempt = 0;; ++attempt) {
    status_t error = directory->CreateDirectory(name.c_str(), target);
    if (error != QO_FILE_EXISTS) return error;
    name = base + " copy";
    if (attempt > 0) name += " " + std::to_string(attempt);
  }
}

}  // namespace

StationeryFolderItem::~StationeryFolderItem() {
  for (int32_t i = 0; i < children.CountItems(); ++i) delete children.ItemAt(i);
}

bool IsProjectFile(const QoEntry* entry) {
  QoNode node(entry);
  std::string type;
  // A type that is present decides alone, so a file typed as something else is no project even if
  // its name looks like one.
  if (node.InitCheck() == QO_OK && QoNodeInfo(&node).GetType(&type) == QO_OK && !type.empty()) {
    return type == kProjectMimeType;
  }
  return FileKindOfName(entry->Name().c_str()) == kKindProject;
}

bool FolderIteratorFunc::operator()(const QoEntry* entry, int32_t kind, QoDirectory* folder) {
  if (kind == kIterateFolders) {
    auto* item = new StationeryFolderItem;
    entry->GetRef(&item->ref);
    QoDirectory sub(entry);
    FolderIteratorFunc visit(item);
    status_t status = sub.InitCheck();
    if (!status) status = IterateDirectory(&sub, &visit, kIterateFiles | kIterateFolders, false);
    // Children pass this same test before they are added, so a branch without a project file in it
    // vanishes from the bottom up. A folder whose walk failed is dropped too.
    if (status == QO_OK && (item->children.CountItems() > 0 || item->hasProject)) {
      item->hasSubfolders = item->children.CountItems() > 0;
      target_->children.AddItem(item);
    } else {
      delete item;
    }
    return true;
  }
  if (kind == kIterateFiles && IsProjectFile(entry)) {
    // Overwrites the ref that the folder branch set before the walk; for the root item this is the
    // only place in the walk that fills it.
    QoEntry folderEntry;
    folder->GetEntry(&folderEntry);
    folderEntry.GetRef(&target_->ref);
    target_->name = entry->Name().c_str();
    target_->emptyProject = false;
    target_->hasProject = true;
    target_->hasSubfolders = false;
    return false;
  }
  return true;
}

bool UnlockFunc::operator()(const QoEntry* entry, int32_t kind, QoDirectory*) {
  if (kind != kIterateFiles) return true;
  // With a list, files that were in the target before the copy keep their permissions; a null list
  // lets every file through.
  if (copied_ && std::find(copied_->begin(), copied_->end(), entry->Name()) == copied_->end()) {
    return true;
  }
  mode_t permissions;
  QoEntry file(*entry);
  // For example 0444 becomes 0666, while 0644 stays, as its owner can write already.
  if (file.GetPermissions(&permissions) == QO_OK && !(permissions & kAnyWrite)) {
    file.SetPermissions(permissions | kAnyWrite);
  }
  return true;
}

status_t FindStationeryFolderIn(const QoDirectory* ideFolder, entry_ref* out) {
  if (!ideFolder) return QO_ENTRY_NOT_FOUND;
  QoEntry entry(ideFolder, kStationeryFolderName, true);
  if (status_t error = entry.InitCheck()) return error;
  if (!entry.IsDirectory()) return QO_ENTRY_NOT_FOUND;
  return entry.GetRef(out);
}

status_t FindStationeryFolder(entry_ref* out) {
  return FindStationeryFolderIn(IDEDirectory(), out);
}

status_t ReadStationeryTree(const entry_ref& folder, StationeryFolderItem* root) {
  QoDirectory directory(&folder);
  if (status_t error = directory.InitCheck()) return error;
  FolderIteratorFunc visit(root);
  return IterateDirectory(&directory, &visit, kIterateFiles | kIterateFolders, false);
}

std::optional<QoMessage> CreateProjectFromStationery(const char* newName,
                                                     const char* stationeryName,
                                                     const entry_ref& directory,
                                                     const entry_ref& stationeryFolder,
                                                     bool newFolder, bool emptyProject) {
  auto fail = [] {
    beep();
    return std::nullopt;
  };
  QoDirectory chosen(&directory);
  // These checks come before MakeTargetFolder, so a request they refuse leaves no new folder
  // behind.
  if (chosen.InitCheck() || !newName || !*newName) return fail();
  QoDirectory stationery;
  if (!emptyProject) {
    if (stationery.SetTo(&stationeryFolder) || !stationeryName || !*stationeryName) return fail();
    // A copy into the stationery itself would never end.
    if (IsWithin(chosen, stationery)) return fail();
  }
  // The user's own file of the stationery project's name would be the one renamed and opened.
  if (!emptyProject && !newFolder && chosen.Contains(stationeryName)) return fail();
  QoDirectory target;
  if (MakeTargetFolder(&chosen, newName, newFolder, &target)) return fail();

  if (emptyProject) {
    QoFile file;
    if (target.CreateFile(newName, &file, true)) return fail();
    // IsProjectFile goes by the type before the name, so with the type set the empty file counts
    // as a project whatever newName ends in.
    QoNodeInfo(&file).SetType(kProjectMimeType);
    QoEntry entry(&target, newName);
    QoMessage message(FourCC("CrEP"));
    entry_ref ref;
    entry.GetRef(&ref);
    message.AddRef("EmptyProject", &ref);
    return message;
  }

  std::vector<std::string> copied;
  CopyNewEntries(&stationery, &target, &copied);
  // Runs after the copy, which fills `copied`, and before the rename, since the list holds the old
  // file names and a renamed project would be passed over.
  UnlockFunc unlock(&copied);
  IterateDirectory(&target, &unlock, kIterateFiles, false);

  std::string projectName = stationeryName;
  QoEntry project(&target, stationeryName);
  // When newName is taken in the target or the rename fails, the project is opened under its
  // stationery name. If both names are equal, Contains is true and nothing needs renaming.
  if (!target.Contains(newName) && project.Rename(newName) == QO_OK) projectName = newName;
  QoEntry opened(&target, projectName.c_str());
  entry_ref ref;
  if (opened.GetRef(&ref)) return fail();
  QoMessage message(QO_REFS_RECEIVED);
  message.AddRef("refs", &ref);
  return message;
}
