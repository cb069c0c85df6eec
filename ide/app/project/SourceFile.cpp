// The project's references to files, and their sorted list.
#include "ide/app/project/SourceFile.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "ide/app/project/BigEndian.h"
#include "ide/app/project/KzBlockFile.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/support/TextHelpers.h"
#include "platform/kernel/FourCC.h"
#include "platform/storage/Entry.h"
#include "platform/storage/File.h"
#include "platform/storage/NodeInfo.h"

namespace {

constexpr uint32_t kNameTag = FourCC("Name");
// A stored name is read into this much, with its NUL.
constexpr uint32_t kStoredNameSize = 1024;
// What a precompiled header starts with, in the order of the host that wrote it.
constexpr uint32_t kPrecompiledHeaderMagic = 0xBEEFFACE;

constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;

// Format 1 kept a reference in 80 bytes: the system-tree flag at 4, the name from 16.
constexpr uint32_t kFormat1RecordSize = 80;
constexpr uint32_t kFormat1NameOffset = 16;

// Joins both parts of the stamp, so 5 s and 20 ns give 5,000,000,020. Files saved within the same
// second still compare as different.
FileTime TimeOfStat(const struct stat& status) {
  return FileTime_FromSeconds(status.st_mtim.tv_sec) + status.st_mtim.tv_nsec;
}

}  // namespace

FileTime FileTime_Now() {
  // The coarse clock is the one that stamps files, so a file saved after this moment is never
  // stamped earlier than it.
  timespec now;
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return FileTime_FromSeconds(now.tv_sec) + now.tv_nsec;
}

// The product fits in 64 bits up to about 9.2 billion seconds either side of 1970.
FileTime FileTime_FromSeconds(int64_t seconds) { return seconds * kNanosecondsPerSecond; }

// Division drops the fraction, so 1,999,999,999 gives 1. A time that has been through whole
// seconds can come back earlier than it was, never later, for times after 1970.
int64_t FileTime_ToSeconds(FileTime time) { return time / kNanosecondsPerSecond; }

void SourceFileRecord::ToDisk(uint8_t (&bytes)[kSize]) const {
  // The unused bytes are cleared so that equal records give equal bytes in the project file.
  std::memset(bytes, 0, kSize);
  bytes[4] = systemTree;
  bytes[5] = uint8_t(kind);
}

SourceFileRecord SourceFileRecord::FromDisk(const uint8_t (&bytes)[kSize]) {
  SourceFileRecord record;
  record.systemTree = bytes[4] != 0;
  if (bytes[5] <= uint8_t(SourceKind::PrecompiledHeader)) record.kind = SourceKind(bytes[5]);
  return record;
}

// KzSourceFile

KzSourceFile::KzSourceFile(const QoEntry* entry, bool systemTree, KzProjectView* owner,
                           const char* name)
    : owner(owner), name(name ? name : entry->Name().c_str()), systemTree(systemTree) {
  Bind(entry);
}

KzSourceFile::KzSourceFile(const entry_ref* ref, bool systemTree, bool sniff, const char* name,
                           KzProjectView* owner)
    : owner(owner), location(*ref), name(name ? name : ref->name.c_str()), systemTree(systemTree) {
  QoEntry entry(ref);
  Bind(&entry);
  // The sniff reads through entry_, so it has to come after Bind.
  if (sniff) SniffContent();
}

KzSourceFile::KzSourceFile(const char* filePath, bool systemTree, bool sniff, const char* name,
                           KzProjectView* owner)
    : owner(owner), name(name ? name : QoPath(filePath).Leaf()), systemTree(systemTree) {
  QoEntry entry(filePath);
  Bind(&entry);
  if (sniff) SniffContent();
}

KzSourceFile::KzSourceFile(const char* name, const SourceFileRecord* record, KzProjectView* owner)
    : owner(owner), name(name) {
  // entry_ stays unset here, so the first query fails its look at the disk and Resolve asks the
  // owner to find the file by name.
  SetFromRecord(record);
}

// timeCached isn't copied and starts false, so the copy looks at the file itself in a pass
// although it carries the old modificationTime.
KzSourceFile::KzSourceFile(const KzSourceFile& other)
    : owner(other.owner),
      location(other.location),
      name(other.name),
      path(other.path),
      modificationTime(other.modificationTime),
      kind(other.kind),
      systemTree(other.systemTree),
      isLink(other.isLink),
      linkLocation(other.linkLocation),
      linkPath(other.linkPath),
      entry_(other.entry_),
      lastPath_(other.lastPath_),
      relocated_(other.relocated_) {}

bool SourceFile_ReadStored(KzBlockFile* file, SourceFileRecord* record, KzString* name) {
  // Bytes that the read doesn't fill stay zero, which decodes as not of the system tree and of
  // unknown kind.
  uint8_t bytes[SourceFileRecord::kSize] = {};
  file->ReadBytes(sizeof bytes, bytes);
  *record = SourceFileRecord::FromDisk(bytes);
  uint32_t tag = 0;
  if (file->NextBlock(&tag) != 0) return false;
  char stored[kStoredNameSize] = "";
  const bool named = tag == kNameTag && file->ReadString(stored, sizeof stored) == 0;
  // The block is left whether or not it held a name, so that the caller goes on reading behind it.
  file->ExitBlock(tag);
  *name = stored;
  return named;
}

KzSourceFile* KzSourceFile::ReadFromBlockFile(KzBlockFile* file, KzProjectView* owner) {
  SourceFileRecord record;
  KzString name;
  // The result is not needed: without a 'Name' block the reference is still made, with an empty
  // name. ReadOldRecord gives null instead when its record is cut short.
  SourceFile_ReadStored(file, &record, &name);
  return new KzSourceFile(name.data, &record, owner);
}

KzSourceFile* KzSourceFile::ReadOldRecord(KzBlockFile* file, KzProjectView* owner, int32_t format) {
  SourceFileRecord record;
  if (format == 1) {
    uint8_t bytes[kFormat1RecordSize];
    if (file->ReadBytes(sizeof bytes, bytes) != 0) return nullptr;
    record.systemTree = bytes[4] != 0;
    // The name ends within its field, whatever the file holds.
    const char* stored = reinterpret_cast<const char*>(bytes + kFormat1NameOffset);
    // The field has 80 - 16 = 64 bytes. A name that fills them all has no NUL, so the search for
    // one is bounded.
    const std::string name(stored, strnlen(stored, kFormat1RecordSize - kFormat1NameOffset));
    return new KzSourceFile(name.c_str(), &record, owner);
  }
  uint8_t bytes[SourceFileRecord::kSize];
  if (file->ReadBytes(sizeof bytes, bytes) != 0) return nullptr;
  record.systemTree = bytes[4] != 0;
  // Bytes 6 and 7 hold the length of the name that follows, high byte first: 0x01 0x02 means 258
  // bytes.
  const uint16_t length = BigEndian_Load<uint16_t>(bytes + 6);
  std::string name(length, '\0');
  if (file->ReadBytes(length, name.data()) != 0) return nullptr;
  name.resize(strnlen(name.c_str(), length));
  return new KzSourceFile(name.c_str(), &record, owner);
}

status_t KzSourceFile::Write(KzBlockFile* file) {
  uint8_t bytes[SourceFileRecord::kSize];
  Record().ToDisk(bytes);
  status_t status = file->WriteBytes(sizeof bytes, bytes);
  // Each step runs only if the one before succeeded, and the first error is what the caller gets.
  if (status == 0) status = file->BeginBlock(kNameTag);
  if (status == 0) status = file->WriteString(name.data);
  if (status == 0) status = file->EndBlock(0);
  return status;
}

void KzSourceFile::SetFromRecord(const SourceFileRecord* record) {
  systemTree = record->systemTree;
  kind = record->kind;
}

void KzSourceFile::SniffContent() {
  // Set before the read, so a file that can't be opened or has fewer than four bytes ends up Plain
  // and not Unknown.
  kind = SourceKind::Plain;
  QoFile file(&entry_, QO_READ_ONLY);
  uint32_t magic = 0;
  if (file.InitCheck() == QO_OK && file.ReadAt(0, &magic, sizeof magic) == sizeof magic &&
      magic == kPrecompiledHeaderMagic) {
    kind = SourceKind::PrecompiledHeader;
  }
}

void KzSourceFile::Bind(const QoEntry* entry) {
  // The cached time belongs to the earlier binding. Left set, PassTime would answer for the new
  // file with the old one's time.
  timeCached = false;
  BindEntry(entry);
  // A file found elsewhere than before is another file to what includes it, however old it is:
  // whatever was compiled before this moment was compiled with the file of the other place. A
  // compile that starts from now on, even within the same tick of the clock, finds it here.
  const std::string& here = entry_.HostPath();
  // A link without a target ends here. lastPath_ keeps the last real place, so a later binding is
  // still compared with that one.
  if (here.empty()) return;
  // With the clock at 1000 this stores 999. IsOlderThan wants a strictly later time, so a compile
  // stamped 1000 counts as newer than the file, while one stamped 999 or less does not. The first
  // binding has no earlier path and is no move.
  if (!lastPath_.empty() && here != lastPath_) relocated_ = FileTime_Now() - 1;
  lastPath_ = here;
}

void KzSourceFile::BindEntry(const QoEntry* entry) {
  isLink = entry->IsSymLink();
  if (isLink) {
    entry->GetRef(&linkLocation);
    entry->GetPath(&linkPath);
    QoEntry target(entry->HostPath().c_str(), true);
    // The target's fields are emptied before the target is checked, so a broken link keeps its own
    // place but shows no file from an earlier binding.
    location = entry_ref();
    path.Unset();
    entry_.Unset();
    if (target.InitCheck() == QO_OK) {
      target.GetRef(&location);
      target.GetPath(&path);
      entry_ = target;
    }
    return;
  }
  linkLocation = entry_ref();
  linkPath.Unset();
  location = entry_ref();
  path.Unset();
  entry->GetRef(&location);
  entry->GetPath(&path);
  entry_ = *entry;
}

// The entry's folders were free of links when it was bound. A folder that has since become a link
// is followed by the look at the file as it would be by resolving the path again, so the answer
// is the same.
bool KzSourceFile::Resolve(struct stat* status) {
  if (entry_.GetStat(status) == QO_OK) return true;
  if (owner == nullptr || !owner->ReResolveFile(this)) return false;
  // The owner's success alone isn't enough: the second look confirms that entry_ now names a file
  // and fills `status` for the caller.
  return entry_.GetStat(status) == QO_OK;
}

bool KzSourceFile::LookForPass() {
  struct stat status;
  if (!Resolve(&status)) return false;
  // A file stamped 500 but found elsewhere at 999 counts as changed at 999. Without a move
  // relocated_ is 0 and the file's own stamp stands.
  modificationTime = std::max(TimeOfStat(status), relocated_);
  // Set only after Resolve, because a new binding on the way clears the flag.
  timeCached = true;
  return true;
}

bool KzSourceFile::Found() {
  // With no build running, the disk is asked each time and the pass's cache is neither read nor
  // filled.
  if (owner == nullptr || owner->IsBuildIdle()) {
    struct stat status;
    return Resolve(&status);
  }
  return timeCached || LookForPass();
}

bool KzSourceFile::PassTime(FileTime* time) {
  if (!timeCached && !LookForPass()) return false;
  *time = modificationTime;
  return true;
}

status_t KzSourceFile::GetRef(entry_ref* ref) {
  if (!Found() || location.device == QO_NO_DEVICE) return -1;
  *ref = location;
  return 0;
}

status_t KzSourceFile::GetEntryRef(entry_ref* ref) {
  if (GetRef(ref) != 0) return -1;
  // GetRef runs first because finding the file again may change isLink and linkLocation. A link
  // whose target is missing has already given -1.
  if (isLink) *ref = linkLocation;
  return 0;
}

status_t KzSourceFile::GetPath(char* buffer) { return GetPathLength(buffer) > 0 ? 0 : -1; }

int32_t KzSourceFile::GetPathLength(char* buffer) {
  if (!Found()) return 0;
  // The NUL counts: a path of 255 characters needs 256 bytes and fits, one of 256 characters gives
  // 0.
  const size_t length = std::strlen(path.Path()) + 1;
  // A path is never cut: a tool would get another file.
  if (length > size_t(kSourcePathSize)) return 0;
  std::memcpy(buffer, path.Path(), length);
  return int32_t(length);
}

// Reads the disk on each call and leaves out relocated_, so it can be earlier than
// PassModificationTime for a file that has moved.
FileTime KzSourceFile::ModificationTime() {
  struct stat status;
  return Resolve(&status) ? TimeOfStat(status) : 0;
}

FileTime KzSourceFile::PassModificationTime() {
  FileTime time = 0;
  return PassTime(&time) ? time : 0;
}

bool KzSourceFile::IsOlderThan(FileTime time) {
  FileTime modified;
  // A missing file gives false, the same answer as one that is newer or has exactly this time.
  return PassTime(&modified) && time > modified;
}

bool KzSourceFile::Exists() { return Found(); }

// lastPath_ and relocated_ stay, so that Bind can tell whether the file turns up in another place.
void KzSourceFile::ForgetLocation() {
  location = entry_ref();
  path.Unset();
  entry_.Unset();
  timeCached = false;
}

void KzSourceFile::SetRef(const entry_ref* ref, bool takeName) {
  QoEntry entry(ref);
  Bind(&entry);
  // A list sorted by name doesn't notice this change. Take the reference out of its
  // KzSourceFileList first and add it again afterwards, as UpgradeFromVersion0 does.
  if (takeName) name = location.name.c_str();
}

void KzSourceFile::SetLocation(const QoEntry* entry, bool takeName) {
  Bind(entry);
  if (takeName) name = entry->Name().c_str();
}

status_t KzSourceFile::GetMimeType(KzString& type) {
  struct stat facts;
  // The facts go unused; the call makes sure that entry_ names an existing file before the node is
  // opened.
  if (!Resolve(&facts)) return QO_ENTRY_NOT_FOUND;
  QoNode node(&entry_);
  if (node.InitCheck() != QO_OK) return node.InitCheck();
  std::string text;
  const status_t status = QoNodeInfo(&node).GetType(&text);
  if (status == QO_OK) type = text.c_str();
  return status;
}

int64_t KzSourceFile::GetSize() {
  struct stat status;
  return Resolve(&status) ? int64_t(status.st_size) : -1;
}

status_t KzSourceFile::ReadWholeFile(char* buffer, int64_t* size) {
  const int64_t fileSize = GetSize();
  // One byte is kept for the NUL, so a buffer of 100 takes a file of at most 99 bytes. On this
  // return *size is unchanged; later errors leave it at the file's size.
  if (fileSize < 0 || fileSize >= *size) return -1;
  buffer[fileSize] = '\0';
  *size = fileSize;
  QoFile file(&entry_, QO_READ_ONLY);
  if (file.InitCheck() != QO_OK) return file.InitCheck();
  return file.ReadAt(0, buffer, fileSize) == fileSize ? 0 : 1;
}

// KzSourceFileList

KzSourceFileList::KzSourceFileList(int32_t blockSize, bool caseSensitive)
    : KzList<KzSourceFile*>(blockSize), caseSensitive_(caseSensitive) {}

int32_t KzSourceFileList::Compare(const char* a, const char* b) const {
  return caseSensitive_ ? CompareStrings(a, b) : CompareStringsNoCase(a, b);
}

bool KzSourceFileList::FindFile(const char* name, bool systemTree, int32_t* index) const {
  // The first reference of that name, or the place where one would go.
  int32_t lo = 0;
  int32_t hi = CountItems();
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    // Only smaller names move `lo`, so the search ends at the first of equal names. For b in a, b,
    // b, c, `hi` goes 4, 2, 1, then `lo` becomes 1.
    if (Compare(ItemAtFast(mid)->name.data, name) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  *index = lo;
  // References of equal names stand together, of either tree.
  for (int32_t i = lo; i < CountItems() && Compare(ItemAtFast(i)->name.data, name) == 0; ++i) {
    if (ItemAtFast(i)->systemTree == systemTree) {
      *index = i;
      return true;
    }
  }
  return false;
}

void KzSourceFileList::AddFile(KzSourceFile* file) {
  int32_t index = 0;
  // The result is ignored because a second reference of the same name and tree is allowed; callers
  // that want none must ask FindFile themselves.
  FindFile(file->name.data, file->systemTree, &index);
  AddFileAt(file, index);
}

void KzSourceFileList::AddStoredFile(KzSourceFile* file) {
  int32_t index = 0;
  FindFile(file->name.data, file->systemTree, &index);
  // FindFile may stop anywhere in the run of equal names, so the rest of the run is passed. With b
  // at 1 and 2, a further b goes to 3.
  while (index < CountItems() && Compare(ItemAtFast(index)->name.data, file->name.data) == 0) {
    ++index;
  }
  AddFileAt(file, index);
}
