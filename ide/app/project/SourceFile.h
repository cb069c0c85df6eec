// The project's reference to one file: the file of a project line, or a file that a source
// includes. It keeps the name the project knows the file by, whether the file belongs to the
// system tree, where it was last found and, for a link, both the link and its target. Every query
// first checks that the file is still where it was; when it is gone the owner, the project view,
// finds it again by name in its access-path folders.
//
// KzSourceFileList is the sorted list of such references that the project's cache and each file
// line's dependencies keep. Two references may share a name when one is of the system tree.
#pragma once

#include <cstdint>
#include <string>

#include "ide/app/support/KzList.h"
#include "ide/app/support/KzString.h"
#include "platform/storage/Entry.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/Path.h"

class KzBlockFile;
class KzProjectView;

// Times of files, in memory: nanoseconds since 1970 UTC. The stored forms keep whole seconds.
using FileTime = int64_t;

// The present time, as the file system stamps files: a file written after this call has a
// modification time that is not earlier.
FileTime FileTime_Now();
FileTime FileTime_FromSeconds(int64_t seconds);
int64_t FileTime_ToSeconds(FileTime time);

// What a file holds, as far as the project cares.
enum class SourceKind : uint8_t { Unknown = 0, Plain = 1, PrecompiledHeader = 2 };

// The 8-byte record of a reference in the project file, before its 'Name' block.
struct SourceFileRecord {
  static constexpr uint32_t kSize = 8;

  bool systemTree = false;
  SourceKind kind = SourceKind::Unknown;

  void ToDisk(uint8_t (&bytes)[kSize]) const;
  // A kind that this IDE does not know counts as not yet known.
  static SourceFileRecord FromDisk(const uint8_t (&bytes)[kSize]);
};

// Reads a stored reference, the record and the 'Name' block after it; false when it has no name.
bool SourceFile_ReadStored(KzBlockFile* file, SourceFileRecord* record, KzString* name);

// The buffers of GetPath and GetPathLength hold this much, with the NUL.
constexpr int32_t kSourcePathSize = 256;

class KzSourceFile {
 public:
  // For a file met in a folder; a link is followed to its target. `name` defaults to the entry's.
  KzSourceFile(const QoEntry* entry, bool systemTree, KzProjectView* owner,
               const char* name = nullptr);
  // With `sniff` the content kind is read from the file.
  KzSourceFile(const entry_ref* ref, bool systemTree, bool sniff, const char* name,
               KzProjectView* owner);
  KzSourceFile(const char* path, bool systemTree, bool sniff, const char* name,
               KzProjectView* owner);
  // Not located; the flag and kind come from the stored record.
  KzSourceFile(const char* name, const SourceFileRecord* record, KzProjectView* owner);
  // Every field but the cached time.
  KzSourceFile(const KzSourceFile& other);
  KzSourceFile& operator=(const KzSourceFile&) = delete;

  // The 'KSFl' or 'SrFl' content that `file` has entered: the record and a 'Name' block.
  static KzSourceFile* ReadFromBlockFile(KzBlockFile* file, KzProjectView* owner);
  // The records of projects of format 1 (80 bytes) and 2 (8 bytes and a counted name); null when
  // the block holds no whole record.
  static KzSourceFile* ReadOldRecord(KzBlockFile* file, KzProjectView* owner, int32_t format);

  // The record {0, system tree, kind, 0, 0} and a 'Name' block.
  status_t Write(KzBlockFile* file);
  void SetFromRecord(const SourceFileRecord* record);
  SourceFileRecord Record() const { return {systemTree, kind}; }
  void SniffContent();

  // 0, or -1 when the file has no location. A link gives its target.
  status_t GetRef(entry_ref* ref);
  // As GetRef, but a link gives the link itself.
  status_t GetEntryRef(entry_ref* ref);
  // The full path into a buffer of kSourcePathSize bytes; -1 when the file is missing or the path
  // does not fit, and then the buffer is left alone.
  status_t GetPath(char* buffer);
  // The same, giving the path's length with its NUL; 0 when nothing was copied.
  int32_t GetPathLength(char* buffer);
  // 0 when it can't be read.
  FileTime ModificationTime();
  // The same as a build sees it: read once a pass (the project clears timeCached before each), and
  // no earlier than the moment at which the file was found elsewhere than before.
  FileTime PassModificationTime();
  // Whether the file's time can be read and `time` is later, as the pass read it.
  bool IsOlderThan(FileTime time);
  bool Exists();
  void ForgetLocation();
  // Binds the reference to a file; a link is followed. With `takeName` the name becomes the
  // target's.
  void SetRef(const entry_ref* ref, bool takeName);
  // Binds it to an entry met in a folder; with `takeName` the name becomes the entry's own (the
  // link's, for a link).
  void SetLocation(const QoEntry* entry, bool takeName);
  bool IsPrecompiledHeader() const { return kind == SourceKind::PrecompiledHeader; }
  // `type` is changed only on success.
  status_t GetMimeType(KzString& type);
  int64_t GetSize();
  // Reads the file into a buffer of *size bytes and ends it with a NUL: -1 when it doesn't fit, 1
  // when fewer bytes came, or the error of opening it.
  status_t ReadWholeFile(char* buffer, int64_t* size);

  KzProjectView* owner;  // not owned; null: never located again
  entry_ref location;    // device -1 when not located
  KzString name;
  QoPath path;
  FileTime modificationTime = 0;
  SourceKind kind = SourceKind::Unknown;
  bool systemTree = false;
  bool timeCached = false;  // modificationTime was read, and the file found, in this build pass
  bool isLink = false;
  entry_ref linkLocation;
  QoPath linkPath;

 private:
  // Fills the fields from an entry: a link is recorded, and its target becomes the location.
  void Bind(const QoEntry* entry);
  void BindEntry(const QoEntry* entry);
  // Checks that the file is still at its path, and has the owner find it again when it is not.
  // Whether it then names an existing file, whose facts `status` gets.
  bool Resolve(struct stat* status);
  // Resolve for the questions of a build: while one runs, a file found once in a pass is taken
  // to be there for the rest of the pass, so that the build looks at each file once a pass
  // however often it asks. A file that was not found is looked for every time.
  bool Found();
  // The time that the pass read, reading it when it hasn't; false when it can't be read.
  bool PassTime(FileTime* time);
  // Reads the time for the pass; false when the file isn't found.
  bool LookForPass();

  // The entry at `path`, kept as it was resolved when the file was bound, so that a question
  // costs one look at the file and not a walk of every folder above it.
  QoEntry entry_;
  // Where the file was last bound, kept when the location is forgotten, and when it was last
  // bound elsewhere than before: a build takes it to have changed then.
  std::string lastPath_;
  FileTime relocated_ = 0;
};

// Sorted by name, case-sensitively or not; for equal names no order is kept between the trees.
// It owns nothing.
class KzSourceFileList : public KzList<KzSourceFile*> {
 public:
  KzSourceFileList(int32_t blockSize, bool caseSensitive);

  // Whether the list holds a reference of that name and tree, and where; when it doesn't, *index is
  // a place that keeps the list sorted.
  bool FindFile(const char* name, bool systemTree, int32_t* index) const;
  // At the place that FindFile gives, before an equal reference.
  void AddFile(KzSourceFile* file);
  void AddFileAt(KzSourceFile* file, int32_t index) { AddItem(file, index); }
  // After the references of an equal name, so that a list read back from a project file keeps the
  // order in which it was written, and a save gives the bytes that were opened.
  void AddStoredFile(KzSourceFile* file);

  bool CaseSensitive() const { return caseSensitive_; }

 private:
  int32_t Compare(const char* a, const char* b) const;

  bool caseSensitive_;
};
