// The IDE's own folders, the lookup of command-line tools, and access paths: resolving them into
// folders, searching those for a file, and moving them through settings messages.
#include "ide/app/services/Folders.h"

#include <cstring>
#include <string_view>

#include "common/formats/IdeMessages.h"
#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/support/KzList.h"
#include "ide/build/folders/IdeDirectories.h"
#include "platform/storage/FindDirectory.h"

namespace {

// One set for the whole process, filled by InitIDEDirectoriesAt. The accessors below hand out
// pointers and references into it, so their users must never delete them.
struct IdeFolders {
  QoDirectory ide;
  QoDirectory tools;
  bool hasTools = false;
  QoDirectory programs;
  int32_t bootDevice = QO_NO_DEVICE;
  std::string temporary;
};

IdeFolders folders;

// Where a tool that is found nowhere is expected.
constexpr std::string_view kFixedToolsFolder = "/boot/apps/Orvane/tools/";

constexpr size_t kMostReportedPathLength = 255;

// `size` includes the closing zero: a buffer of 4 takes "abc" but not "abcd". Text that does not
// fit is never cut; the result is an empty string, or nothing is written when `size` is 0.
bool CopyIfFits(std::string_view text, char* out, size_t size) {
  if (text.size() >= size) {
    if (size > 0) *out = '\0';
    return false;
  }
  text.copy(out, text.size());
  out[text.size()] = '\0';
  return true;
}

std::string PathOf(const QoDirectory* folder) { return folder->HostPath(); }

// The caller owns the folder returned. Null stands for any path that can't be opened as a folder.
QoDirectory* OpenFolder(const std::string& path) {
  auto* folder = new QoDirectory(path.c_str());
  if (folder->InitCheck() == QO_OK) return folder;
  delete folder;
  return nullptr;
}

void ReportMissingAccessPath(const AccessPathData& record) {
  std::string text = "Couldn't find an access path.\n";
  if (record.kind == kAccessPathProjectRelative) text += "{project}";
  if (record.kind == kAccessPathIDERelative) text += "{vorrel}";
  // The path field may fill its array without a closing zero, so its length is bounded by the
  // array.
  text += std::string_view(record.path, strnlen(record.path, sizeof record.path))
              .substr(0, kMostReportedPathLength);
  IdeMsgText message;
  message.text = text;
  KzMessageWindow::PostErrorRecord(message, true);
}

std::string_view PathField(const AccessPathData& record) {
  return {record.path, strnlen(record.path, sizeof record.path)};
}

bool IsVisited(const QoStatable& folder, const VisitedNodes& visited) {
  return CheckVisitedNode(&folder, visited);
}

// A folder without a node_ref is left out, and CheckVisitedNode likewise reports such a folder as
// not visited.
void AddVisited(const QoStatable& folder, VisitedNodes& visited) {
  node_ref node;
  if (folder.GetNodeRef(&node) == QO_OK) visited.push_back(node);
}

// A search of one folder tree. `linksFollowed` stays true once any link was followed, for the
// rest of the whole search, since only links can make the tree a graph with loops.
bool SearchDirectoryTree(const char* name, const QoDirectory& folder, QoEntry* out,
                         VisitedNodes& visited, bool& linksFollowed) {
  // The folder's own entries are tried before any subfolder, so a file near the top wins over one
  // of the same name further down.
  QoEntry here;
  if (folder.FindEntry(name, &here) == QO_OK && here.IsFile()) {
    *out = here;
    return true;
  }
  // The folder is recorded before its subfolders are entered, so a link further down that leads
  // back here finds it in the list. It is recorded even while no link has been followed, since a
  // later link may point to it.
  AddVisited(folder, visited);
  std::vector<std::string> names;
  if (folder.GetNames(&names) != QO_OK) return false;
  for (const std::string& entryName : names) {
    QoEntry entry(&folder, entryName.c_str());
    if (entry.IsDirectory()) {
      // Folders with names such as "(old)" are skipped with all they contain. This holds only for
      // folders met during the walk, not for the one the search starts from.
      if (IsParenthesizedName(entryName.c_str())) continue;
      QoDirectory sub(&entry);
      if (linksFollowed && IsVisited(sub, visited)) continue;
      if (sub.InitCheck() == QO_OK && SearchDirectoryTree(name, sub, out, visited, linksFollowed)) {
        return true;
      }
    } else if (entry.IsSymLink()) {
      QoEntry target(&folder, entryName.c_str(), true);
      if (target.IsDirectory()) {
        // It is the name of the link's target that is tested here, not that of the link.
        if (IsParenthesizedName(target.Name().c_str())) continue;
        QoDirectory sub(&target);
        if (linksFollowed && IsVisited(sub, visited)) continue;
        // Set before the descent, so that the check on visited folders already holds inside it. If
        // this first link leads back to a parent, that folder is read once more, but its recorded
        // subfolders are skipped and the search ends.
        linksFollowed = true;
        if (sub.InitCheck() == QO_OK &&
            SearchDirectoryTree(name, sub, out, visited, linksFollowed)) {
          return true;
        }
      } else if (target.IsFile() && target.Name() == name) {
        *out = target;
        return true;
      }
    }
  }
  return false;
}

// A file, or a link to one, of that name in the folder itself.
bool FindPlainEntry(const char* name, const QoDirectory& folder, QoEntry* out) {
  return folder.FindEntry(name, out, true) == QO_OK && out->IsFile();
}

// `recursive` is stored as a number, so both sides are reduced to a bool: 1 and 2 mean the same.
bool SamePath(const AccessPathData& record, const AccessPathData& entry) {
  return record.kind == entry.kind && bool(record.recursive) == bool(entry.recursive) &&
         PathField(record) == PathField(entry);
}

bool AccessPathNotInList(const AccessPathData& entry, const KzList<AccessPathData*>* list) {
  for (int32_t i = 0; i < list->CountItems(); ++i) {
    if (SamePath(*list->ItemAt(i), entry)) return false;
  }
  return true;
}

// The list must own its records; after this any pointer taken from it is dead.
void DeleteRecords(KzList<AccessPathData*>* list) {
  for (int32_t i = 0; i < list->CountItems(); ++i) delete list->ItemAt(i);
  list->MakeEmpty();
}

}  // namespace

void InitIDEDirectoriesAt(const char* ideFolder, const char* programsFolder,
                          const char* temporaryFolder) {
  // Everything is reset first, so a second call with other paths keeps nothing of the first, such
  // as a tools folder or boot device that no longer applies.
  folders = {};
  folders.ide.SetTo(ideFolder);
  // Opened relative to the IDE folder, so that one must be set first. When it fails,
  // ToolsDirectory returns null and LocateTool goes on to the programs folder.
  folders.hasTools = folders.tools.SetTo(&folders.ide, "tools") == QO_OK;
  folders.programs.SetTo(programsFolder);
  node_ref programs;
  // The boot device is taken to be the one that holds the command-line programs. It stays
  // QO_NO_DEVICE if that folder can't be opened.
  if (folders.programs.GetNodeRef(&programs) == QO_OK) folders.bootDevice = programs.device;
  folders.temporary = temporaryFolder;
}

void InitIDEDirectories() {
  // On Linux this link leads to the running program, so the IDE folder is the one the program lies
  // in, whatever the current folder is.
  QoEntry program("/proc/self/exe", true);
  QoDirectory ide;
  program.GetParent(&ide);
  QoPath programs, temporary;
  find_directory(QO_BIN_DIRECTORY, &programs, true);
  find_directory(QO_TEMP_DIRECTORY, &temporary, true);
  InitIDEDirectoriesAt(ide.HostPath().c_str(), programs.Path(), temporary.Path());
}

const QoDirectory* IDEDirectory() { return &folders.ide; }
const QoDirectory* ToolsDirectory() { return folders.hasTools ? &folders.tools : nullptr; }
const QoDirectory* CommandLineDirectory() { return &folders.programs; }
int32_t BootDevice() { return folders.bootDevice; }
const std::string& TempDirectoryPath() { return folders.temporary; }

// The result tells whether a path was written to `out`, not whether a tool exists there: an
// absolute name is copied unchecked, and a name found in neither folder gets the fixed folder put
// before it.
bool LocateTool(const char* name, char* out, size_t size) {
  if (!name || !*name) {
    CopyIfFits("", out, size);
    return false;
  }
  if (*name == '/') return CopyIfFits(name, out, size);
  // The order decides when both folders have the tool: the IDE's own comes first.
  for (const QoDirectory* folder : {ToolsDirectory(), CommandLineDirectory()}) {
    QoEntry tool;
    if (folder && folder->InitCheck() == QO_OK && folder->FindEntry(name, &tool, true) == QO_OK &&
        tool.IsFile()) {
      return CopyIfFits(tool.HostPath(), out, size);
    }
  }
  return CopyIfFits(std::string(kFixedToolsFolder) + name, out, size);
}

// Adds to `out` without emptying it, in the order of the records, which is later the search order.
// The folders in `out` are of mixed ownership: opened ones belong to the list, while the project
// folder and the IDE folder are borrowed. EmptyDirectoryList must therefore be given the same
// project folder to keep.
void ResolveAccessPaths(const KzList<AccessPathData*>* records, KzList<DirRec*>* out,
                        QoDirectory* projectFolder) {
  for (int32_t i = 0; i < records->CountItems(); ++i) {
    const AccessPathData& record = *records->ItemAt(i);
    std::string path(PathField(record));
    QoDirectory* folder = nullptr;
    switch (record.kind) {
      case kAccessPathAbsolute: folder = OpenFolder(path); break;
      case kAccessPathProjectRelative:
        // Without a project folder `folder` stays null, so the path is reported as missing.
        if (projectFolder) folder = ResolveRelativeDirectory(path.c_str(), projectFolder);
        break;
      case kAccessPathIDERelative:
        folder = ResolveRelativeDirectory(path.c_str(), &folders.ide);
        break;
      case kAccessPathProject:
        // Without a project there is nothing to add, and unlike a path that can't be resolved this
        // is passed over without a report.
        if (!projectFolder) continue;
        folder = projectFolder;
        break;
      case kAccessPathIDE: folder = &folders.ide; break;
    }
    if (folder) {
      out->AddItem(new DirRec{folder, record.recursive != 0});
    } else {
      ReportMissingAccessPath(record);
    }
  }
}

// Leading "../" parts are taken off as text: "../../d" from "/a/b/c" goes through "/a/b" and "/a"
// to "/a/d". Parts further inside the path are left for the file system to resolve. The caller
// owns the result, which is null if there is no such folder.
QoDirectory* ResolveRelativeDirectory(const char* relativePath, const QoDirectory* base) {
  std::string path = PathOf(base);
  std::string_view rest = relativePath;
  while (rest.starts_with("../")) {
    rest.remove_prefix(3);
    // The search starts before the last character, so a closing slash is not taken for the one
    // that parts off the last name.
    size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
    // At least the root's slash is kept: "/a" becomes "/", and "/" stays "/" however many "../"
    // follow.
    path.erase(slash == std::string::npos || slash == 0 ? 1 : slash);
  }
  // A slash is added only where none is present. MakeRelativePath gives "/b" for a folder below
  // the base, and that must not become a double slash.
  if (!path.ends_with('/') && !rest.starts_with('/') && !rest.empty()) path += '/';
  path += rest;
  return OpenFolder(path);
}

void EmptyDirectoryList(KzList<DirRec*>* list, const QoDirectory* keep) {
  for (int32_t i = 0; i < list->CountItems(); ++i) {
    DirRec* record = list->ItemAt(i);
    // These two folders were only borrowed by ResolveAccessPaths; deleting the IDE folder would
    // destroy a member of a static object.
    if (record->folder != keep && record->folder != &folders.ide) delete record->folder;
    delete record;
  }
  list->MakeEmpty();
}

// The first folder in the list that has the file wins, and `out` is written only when something is
// found. `name` must not be null.
bool FindFileInDirectories(const char* name, const KzList<DirRec*>* list, entry_ref* out) {
  QoEntry found;
  bool isFound = false;
  if (*name == '/') {
    // An absolute name is the file at that path.
    isFound = found.SetTo(name, true) == QO_OK && found.IsFile();
  } else {
    // The visited folders and the link flag are shared by all records of the list, so once a link
    // was followed, a later access path that lies inside an earlier tree is not searched again.
    VisitedNodes visited;
    bool linksFollowed = false;
    for (int32_t i = 0; i < list->CountItems() && !isFound; ++i) {
      const DirRec& record = *list->ItemAt(i);
      if (!record.folder || record.folder->InitCheck() != QO_OK) continue;
      if (linksFollowed && IsVisited(*record.folder, visited)) continue;
      isFound = record.recursive
                    ? SearchDirectoryTree(name, *record.folder, &found, visited, linksFollowed)
                    : FindPlainEntry(name, *record.folder, &found);
    }
  }
  return isFound && found.GetRef(out) == QO_OK;
}

bool FindFileInDirectoryTree(const char* name, QoDirectory* folder, QoEntry* out) {
  VisitedNodes visited;
  bool linksFollowed = false;
  return SearchDirectoryTree(name, *folder, out, visited, linksFollowed);
}

// Walks upward from the entry's folder, so the nearest access path wins: with "/a" and "/a/b" in
// the list, "/a/b/c/x.h" belongs to "/a/b". If several records name the same folder, the first one
// is taken. The record stays owned by the list.
bool FindAccessPathForEntry(const KzList<DirRec*>* list, const QoEntry* entry, DirRec** out) {
  QoEntry folder;
  if (entry->GetParent(&folder) != QO_OK) return false;
  for (;;) {
    // A parenthesized folder on the way up ends the walk, which matches the tree search that never
    // enters one from above.
    if (IsParenthesizedEntry(&folder)) return false;
    node_ref node;
    if (folder.GetNodeRef(&node) != QO_OK) return false;
    for (int32_t i = 0; i < list->CountItems(); ++i) {
      node_ref candidate;
      DirRec* record = list->ItemAt(i);
      // Folders are compared by node, not by path, so it doesn't matter how the access path was
      // spelled or through which links it was reached.
      if (record->folder && record->folder->GetNodeRef(&candidate) == QO_OK && candidate == node) {
        *out = record;
        return true;
      }
    }
    // The walk ends here once the root has no parent to give.
    if (folder.GetParent(&folder) != QO_OK) return false;
  }
}

// From "/a/b/c" to "/a/d" the common part is "/a", the rests are "/b/c" and "/d", and the two
// slashes of the first give "../../d". Equal folders give an empty text and true. `out` must have
// room for kAccessPathSize bytes, and is empty on failure.
bool MakeRelativePath(const QoDirectory* from, const QoDirectory* to, char* out) {
  *out = '\0';
  std::string fromPath = PathOf(from), toPath = PathOf(to);
  if (fromPath.empty() || toPath.empty()) return false;
  // The closing slashes keep "/a/bc" from sharing "/a/b" with "/a/b/d", because a common part
  // counts only where both paths have a slash.
  if (!fromPath.ends_with('/')) fromPath += '/';
  if (!toPath.ends_with('/')) toPath += '/';
  // The common part ends before a slash that both paths have at the same place.
  size_t common = 0;
  for (size_t i = 1; i < fromPath.size() && i < toPath.size() && fromPath[i] == toPath[i]; ++i) {
    if (fromPath[i] == '/') common = i;
  }
  // Paths that share only the root have no relative form here, so the caller has to keep the
  // absolute one.
  if (common == 0) return false;
  std::string_view fromRest = std::string_view(fromPath).substr(common);
  std::string_view toRest = std::string_view(toPath).substr(common);
  fromRest.remove_suffix(1);
  toRest.remove_suffix(1);
  std::string relative;
  for (char c : fromRest) {
    if (c == '/') relative += "../";
  }
  // After "../" the slash is already there. Without any "../" it stays, so from "/a" to "/a/b" the
  // result is "/b", which ResolveRelativeDirectory joins as it is.
  if (relative.ends_with('/') && toRest.starts_with('/')) toRest.remove_prefix(1);
  relative += toRest;
  return CopyIfFits(relative, out, kAccessPathSize);
}

void AccessPathsToMessage(QoMessage* settings, const KzList<AccessPathData*>* systemPaths,
                          const KzList<AccessPathData*>* projectPaths) {
  std::string records;
  for (const KzList<AccessPathData*>* list : {systemPaths, projectPaths}) {
    for (int32_t i = 0; i < list->CountItems(); ++i) {
      // Records are stored as their raw bytes, system paths first, with no mark between the two
      // lists. A change to the layout of AccessPathData therefore changes the stored format, and
      // the two counts must be kept elsewhere to split the records again.
      records.append(reinterpret_cast<const char*>(list->ItemAt(i)), sizeof(AccessPathData));
    }
  }
  if (records.empty()) return;
  settings->RemoveName(AccessPathData::kListName);
  settings->AddData(AccessPathData::kListName, kSettingsType, records.data(), records.size());
}

void AccessPathsFromMessage(const QoMessage* settings, KzList<AccessPathData*>* systemPaths,
                            KzList<AccessPathData*>* projectPaths, int32_t systemCount,
                            int32_t projectCount) {
  // Both lists are emptied before the message is read, so they end up empty if it has no such
  // data.
  DeleteRecords(systemPaths);
  DeleteRecords(projectPaths);
  const void* data;
  ssize_t size;
  if (settings->FindData(AccessPathData::kListName, kSettingsType, &data, &size)) return;
  auto* bytes = static_cast<const char*>(data);
  // Rounds down, so an incomplete record at the end is ignored.
  size_t present = size_t(size) / sizeof(AccessPathData);
  size_t next = 0;
  auto take = [&](KzList<AccessPathData*>* list, int32_t count) {
    // `next` runs on from one list to the other, and the data present limits both: with 5 records
    // and counts of 3 and 4, the system list gets 3 and the project list 2.
    for (int32_t i = 0; i < count && next < present; ++i, ++next) {
      auto* record = new AccessPathData{};
      // Copied byte by byte because the message's data need not be aligned for the record.
      std::memcpy(record, bytes + next * sizeof(AccessPathData), sizeof(AccessPathData));
      // Stored bytes may lack the closing zero, so the last one is forced.
      record->path[sizeof record->path - 1] = '\0';
      list->AddItem(record);
    }
  };
  take(systemPaths, systemCount);
  take(projectPaths, projectCount);
}

// Replaces the paths tied to the IDE folder with the factory ones, while absolute and project
// paths in the system list stay in their order. Entries the list already holds are not added
// twice.
void UpgradeAccessPaths(AccessPathsPrefs* prefs, KzList<AccessPathData*>* systemPaths) {
  // Goes backwards because removing an item moves those after it down, and a forward loop would
  // step over the next one.
  for (int32_t i = systemPaths->CountItems() - 1; i >= 0; --i) {
    int32_t kind = systemPaths->ItemAt(i)->kind;
    if (kind == kAccessPathIDERelative || kind == kAccessPathIDE) delete systemPaths->RemoveItem(i);
  }
  for (const AccessPathData& entry : FactorySystemAccessPaths()) {
    if (AccessPathNotInList(entry, systemPaths)) systemPaths->AddItem(new AccessPathData(entry));
  }
  // Taken after all removals and additions, as this count is what parts system from project
  // records in the stored data.
  prefs->systemPathCount = systemPaths->CountItems();
  prefs->version = AccessPathsPrefs::kVersion;
}

// "(old)" and "()" qualify; "(old" and "(" do not. Null and the empty name are false, and the
// length test keeps name[length - 1] inside the string.
bool IsParenthesizedName(const char* name) {
  size_t length = name ? std::strlen(name) : 0;
  return length >= 2 && name[0] == '(' && name[length - 1] == ')';
}

bool IsParenthesizedEntry(const QoEntry* entry) {
  return IsParenthesizedName(entry->Name().c_str());
}

// Compares device and node rather than paths, so a folder reached through a link is recognized as
// the one seen before.
bool CheckVisitedNode(const QoStatable* node, const VisitedNodes& visited) {
  node_ref ref;
  if (node->GetNodeRef(&ref) != QO_OK) return false;
  for (const node_ref& seen : visited) {
    if (seen == ref) return true;
  }
  return false;
}
