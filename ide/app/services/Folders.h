// Where the IDE looks for things: its own folders, the command-line tools, and the access paths,
// the folders searched for a file by name. Also the file system helpers that several parts share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/storage/Directory.h"
#include "platform/storage/File.h"

struct AccessPathData;
struct AccessPathsPrefs;
class QoMessage;
template <typename T>
class KzList;

// A resolved access path.
struct DirRec {
  QoDirectory* folder = nullptr;
  bool recursive = false;
};

// The kinds of access-path records.
enum : int32_t {
  kAccessPathAbsolute = 0,
  kAccessPathProjectRelative = 1,  // "{project}"
  kAccessPathIDERelative = 2,      // "{vorrel}"
  kAccessPathProject = 3,
  kAccessPathIDE = 4,
};

// The size of an access path's path field, with its NUL.
constexpr size_t kAccessPathSize = 259;

// Finds the IDE's folders; once, while the application starts.
void InitIDEDirectories();
// The folder of the IDE's executable, and its "tools" folder (null when there is none).
const QoDirectory* IDEDirectory();
const QoDirectory* ToolsDirectory();
// The command-line programs folder, and the device of its volume, the boot volume.
const QoDirectory* CommandLineDirectory();
int32_t BootDevice();
// The IDE's temporary folder, private to the user.
const std::string& TempDirectoryPath();

// The full path of a tool that an add-on names: a name that begins with '/' as it stands; else the
// file of that name in the tools folder, or in the command-line programs folder, or a path in the
// IDE's fixed tools folder. False, and `out` empty, when the name is empty or the path does not fit
// `size` bytes.
bool LocateTool(const char* name, char* out, size_t size);

// Appends a DirRec for each record that leads to a folder, and reports each other one but a kind 3
// without a project folder in the message window.
// The records of kind 3 and 4 give the project folder and IDEDirectory() themselves.
void ResolveAccessPaths(const KzList<AccessPathData*>* records, KzList<DirRec*>* out,
                        QoDirectory* projectFolder);
// The folder at a path relative to `base`, leading "../" going up; null when there is none.
QoDirectory* ResolveRelativeDirectory(const char* relativePath, const QoDirectory* base);
// Deletes the folders, but `keep` and the IDE folder, and the records; empties the list.
void EmptyDirectoryList(KzList<DirRec*>* folders, const QoDirectory* keep);

// The first file of that name in the folders, in order, recursive ones searched as trees.
bool FindFileInDirectories(const char* name, const KzList<DirRec*>* folders, entry_ref* out);
// A search of one folder tree, with a visited list of its own.
bool FindFileInDirectoryTree(const char* name, QoDirectory* folder, QoEntry* out);
// Whether the entry lies inside one of the folders, below no parenthesized folder, and which.
bool FindAccessPathForEntry(const KzList<DirRec*>* folders, const QoEntry* entry, DirRec** out);
// The path of `to` relative to `from`, into a field of kAccessPathSize bytes; false when they share
// no more than the root or it does not fit.
bool MakeRelativePath(const QoDirectory* from, const QoDirectory* to, char* out);

// Access paths in settings messages: one field "AccessPathsData" of n records.
void AccessPathsToMessage(QoMessage* settings, const KzList<AccessPathData*>* systemPaths,
                          const KzList<AccessPathData*>* projectPaths);
void AccessPathsFromMessage(const QoMessage* settings, KzList<AccessPathData*>* systemPaths,
                            KzList<AccessPathData*>* projectPaths, int32_t systemCount,
                            int32_t projectCount);
// Brings access paths stored before version 6 up to date.
void UpgradeAccessPaths(AccessPathsPrefs* prefs, KzList<AccessPathData*>* systemPaths);

// Whether a name is in parentheses, which keeps a folder out of searches.
bool IsParenthesizedName(const char* name);
bool IsParenthesizedEntry(const QoEntry* entry);

// The folders that a search has entered.
using VisitedNodes = std::vector<node_ref>;
// Whether the node is among them; it adds nothing.
bool CheckVisitedNode(const QoStatable* node, const VisitedNodes& visited);

// The visitor of IterateDirectory.
class KzDirIteratorFunc {
 public:
  virtual ~KzDirIteratorFunc() = default;
  // `kind` is 1 for a file, 4 for a folder. False ends the walk.
  virtual bool operator()(const QoEntry* entry, int32_t kind, QoDirectory* folder) = 0;
};

enum : uint32_t { kIterateFiles = 1, kIterateFolders = 4 };

// Picks "kztmp" and a number not used yet, in the IDE's temporary folder or, for a file on another
// volume, in "tmp" at that volume's root. With `create` the file is made and `out` set to it. The
// number, or a negative status when no name could be had.
int32_t CreateTempFile(QoEntry* out, const QoEntry* near, bool create);
// Copies every attribute, replacing those of the same name; the first failure, going on after it.
status_t CopyAttributes(QoNode* from, QoNode* to);
// Copies the data and then the attributes.
status_t CopyFileData(QoFile* from, QoFile* to);
// Copies a folder's content: files, folders and links.
status_t CopyDirectoryTree(QoDirectory* from, QoDirectory* to);
status_t IterateDirectory(QoDirectory* folder, KzDirIteratorFunc* visitor, uint32_t kinds,
                          bool followLinks);
// The sub-folder or file of that name, links not followed; QO_FILE_NOT_FOUND for another kind.
status_t OpenSubdirectory(QoDirectory* folder, const char* name, QoDirectory* out);
status_t FindFileEntry(QoDirectory* folder, const char* name, QoEntry* out);

enum : int32_t { kFileWritable = 0, kFileLocked = 1, kFileOnReadOnlyVolume = 2 };
int32_t GetFileLockState(const QoStatable* file);
