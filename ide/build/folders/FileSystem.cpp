// The file system helpers that several parts of the IDE share: temporary files, copies of files,
// attributes and folder trees, and walks over a folder.
#include <atomic>
#include <string>
#include <vector>

#include "ide/app/services/Folders.h"
#include "platform/storage/Volume.h"

namespace {

// Shared by every call in the process, so two threads in CreateTempFile never try the same number
// at the same moment. Names left by another process can still collide, which is why that function
// loops.
std::atomic<int32_t> temporaryFileNumber = 0;

// A folder that refuses every name would otherwise keep CreateTempFile going for ever.
constexpr int kMostTemporaryNames = 10000;

// The buffer in CopyAttributes starts at the smaller size and grows to fit the largest attribute
// met. File data is moved in pieces of the larger size, so memory use does not depend on the
// length of the file.
constexpr size_t kFileChunk = 65536;
constexpr size_t kSmallestAttributeBuffer = 1024;

// Keeps the first failure of a run of steps that goes on after one.
struct FirstFailure {
  status_t status = QO_OK;
  // A later success or a second error never replaces the stored one, so callers can pass in every
  // result without testing it first.
  void Note(status_t result) {
    if (status == QO_OK && result != QO_OK) status = result;
  }
};

// The folder for temporary files that belong beside `near`.
status_t TemporaryFolderFor(const QoEntry* near, QoDirectory* folder) {
  // TempDirectoryPath is empty until InitIDEDirectoriesAt has run, so the folders must be set up
  // before any temporary file is asked for.
  QoDirectory temporary(TempDirectoryPath().c_str());
  if (!near) {
    *folder = temporary;
    return folder->InitCheck();
  }
  entry_ref ref;
  if (status_t error = near->GetRef(&ref)) return error;
  node_ref temporaryNode;
  if (status_t error = temporary.GetNodeRef(&temporaryNode)) return error;
  // Being on the same volume matters because a file can be renamed onto another only within one
  // volume. On any other volume a "tmp" folder in that volume's root is used, and made if needed.
  if (ref.device == temporaryNode.device) {
    *folder = temporary;
    return folder->InitCheck();
  }
  QoVolume volume(ref.device);
  QoDirectory root;
  if (status_t error = volume.GetRootDirectory(&root)) return error;
  status_t error = root.CreateDirectory("tmp", folder);
  if (error == QO_FILE_EXISTS) return folder->SetTo(&root, "tmp");
  // A folder of our own making is ours alone.
  return error ? error : folder->SetPermissions(S_IRWXU);
}

}  // namespace

// Returns the number in the file's name, or a negative error: number 7 means "kztmp7". With
// `create` false nothing is made and `out` is left as it was; the number only tells that the name
// was free when it was looked up.
int32_t CreateTempFile(QoEntry* out, const QoEntry* near, bool create) {
  QoDirectory folder;
  if (status_t error = TemporaryFolderFor(near, &folder)) return error;
  for (int tries = 0; tries < kMostTemporaryNames; ++tries) {
    int32_t number = temporaryFileNumber.fetch_add(1);
    std::string name = "kztmp" + std::to_string(number);
    if (!create) {
      if (!folder.Contains(name.c_str())) return number;
      continue;
    }
    // The last argument makes an existing file an error instead of reusing it, so the test for a
    // free name and the making of the file are one step.
    status_t error = folder.CreateFile(name.c_str(), nullptr, true);
    if (!error) error = out->SetTo(&folder, name.c_str());
    if (!error) return number;
    // Another name helps only when this one was taken.
    if (error != QO_FILE_EXISTS) return error;
  }
  return QO_FILE_EXISTS;
}

// Attributes that only `to` has are kept; those of the same name are replaced. One attribute that
// fails does not stop the others, and the first failure is returned.
status_t CopyAttributes(QoNode* from, QoNode* to) {
  // The position in the attribute list belongs to the node, so without the rewind a node that was
  // already partly walked would yield only its remaining names.
  from->RewindAttrs();
  to->RewindAttrs();
  FirstFailure result;
  std::vector<char> buffer(kSmallestAttributeBuffer);
  std::string name;
  while (from->GetNextAttrName(&name) == QO_OK) {
    attr_info info;
    if (from->GetAttrInfo(name.c_str(), &info) != QO_OK) continue;
    size_t size = size_t(info.size);
    // The buffer never shrinks, so from here on `size` and not buffer.size() is the length of this
    // attribute.
    if (size > buffer.size()) buffer.resize(size);
    ssize_t read = from->ReadAttr(name.c_str(), info.type, 0, buffer.data(), size);
    // A short read counts as a failure. As this comes before the removal below, the target keeps
    // its old value when the source can't be read in full.
    if (read < 0 || size_t(read) != size) {
      result.Note(read < 0 ? status_t(read) : QO_ERROR);
      continue;
    }
    attr_info old;
    if (to->GetAttrInfo(name.c_str(), &old) == QO_OK) {
      // With the old attribute gone, neither its type nor the tail of a longer value can remain:
      // 40 bytes written over 100 leave 40.
      if (status_t error = to->RemoveAttr(name.c_str())) {
        result.Note(error);
        continue;
      }
    }
    ssize_t written = to->WriteAttr(name.c_str(), info.type, 0, buffer.data(), size);
    if (written < 0) {
      result.Note(status_t(written));
    } else if (size_t(written) != size) {
      result.Note(QO_ERROR);
    }
  }
  return result.status;
}

// A file of 150000 bytes goes in reads of 65536, 65536 and 18928, and a fourth read of 0 ends the
// loop. `to` is not shortened here, so the caller must pass an empty file, as CopyFile does.
status_t CopyFileData(QoFile* from, QoFile* to) {
  FirstFailure result;
  std::vector<char> chunk(kFileChunk);
  for (off_t position = 0;;) {
    ssize_t read = from->ReadAt(position, chunk.data(), chunk.size());
    if (read <= 0) {
      // At the end of the file `read` is 0, which is QO_OK and so leaves the result alone; a
      // negative value is the error itself.
      result.Note(status_t(read));
      break;
    }
    ssize_t written = to->WriteAt(position, chunk.data(), size_t(read));
    if (written != read) {
      result.Note(written < 0 ? status_t(written) : QO_ERROR);
      break;
    }
    position += read;
  }
  // Attributes are copied even after the data failed, but the data's error stays the one returned.
  result.Note(CopyAttributes(from, to));
  return result.status;
}

namespace {

status_t CopyFile(const QoEntry& source, QoDirectory* to, const char* name) {
  QoFile input(&source, QO_READ_ONLY);
  if (status_t error = input.InitCheck()) return error;
  QoFile output;
  // An old file of that name is emptied.
  if (status_t error = to->CreateFile(name, &output)) return error;
  FirstFailure result;
  result.Note(CopyFileData(&input, &output));
  time_t created;
  mode_t permissions;
  // A source that can't tell its time or permissions is no failure; only failing to set them on
  // the copy is.
  if (source.GetCreationTime(&created) == QO_OK) result.Note(output.SetCreationTime(created));
  if (source.GetPermissions(&permissions) == QO_OK) result.Note(output.SetPermissions(permissions));
  return result.status;
}

status_t CopyFolder(QoDirectory* to, const char* name, QoDirectory* from) {
  QoDirectory copy;
  status_t error = to->CreateDirectory(name, &copy);
  // A folder that is already there is merged into: its other entries stay, and files of the same
  // name are overwritten. If the name belongs to something other than a folder, OpenSubdirectory
  // fails.
  if (error == QO_FILE_EXISTS) error = OpenSubdirectory(to, name, &copy);
  return error ? error : CopyDirectoryTree(from, &copy);
}

}  // namespace

status_t CopyDirectoryTree(QoDirectory* from, QoDirectory* to) {
  std::vector<std::string> names;
  // All names are read before the first copy, so entries that appear in `from` meanwhile do not
  // lengthen this walk.
  if (status_t error = from->GetNames(&names)) return error;
  FirstFailure result;
  for (const std::string& name : names) {
    QoEntry entry(from, name.c_str());
    if (entry.IsSymLink()) {
      // The link's text is copied unchanged, so a relative link is resolved from its new place.
      std::string target;
      status_t error = entry.ReadLink(&target);
      result.Note(error ? error : to->CreateSymLink(name.c_str(), target.c_str()));
    } else if (entry.IsFile()) {
      result.Note(CopyFile(entry, to, name.c_str()));
    } else if (entry.IsDirectory()) {
      QoDirectory folder(&entry);
      result.Note(folder.InitCheck() ? folder.InitCheck() : CopyFolder(to, name.c_str(), &folder));
    }
  }
  return result.status;
}

// `kinds` is a mask of kIterateFiles and kIterateFolders. The visitor returns false to stop the
// walk, and its entry lives only for the duration of the call, so it must copy what it wants to
// keep.
status_t IterateDirectory(QoDirectory* folder, KzDirIteratorFunc* visitor, uint32_t kinds,
                          bool followLinks) {
  std::vector<std::string> names;
  if (status_t error = folder->GetNames(&names)) return error;
  status_t status = QO_OK;
  for (const std::string& name : names) {
    QoEntry entry(folder, name.c_str(), followLinks);
    status = entry.InitCheck();
    if (status) continue;
    // A link that is not followed is neither a file nor a folder.
    uint32_t kind = entry.IsFile()        ? kIterateFiles
                    : entry.IsDirectory() ? uint32_t(kIterateFolders)
                                          : 0;
    if (!(kind & kinds)) continue;
    if (!(*visitor)(&entry, int32_t(kind), folder)) break;
  }
  return status;
}

namespace {

status_t OpenEntry(QoDirectory* folder, const char* name, QoEntry* entry) {
  if (!folder || !name || !*name) return QO_BAD_VALUE;
  return folder->FindEntry(name, entry);
}

}  // namespace

status_t OpenSubdirectory(QoDirectory* folder, const char* name, QoDirectory* out) {
  QoEntry entry;
  if (status_t error = OpenEntry(folder, name, &entry)) return error;
  if (!entry.IsDirectory()) return QO_FILE_NOT_FOUND;
  return out->SetTo(&entry);
}

// `out` is set before its kind is tested, so after QO_FILE_NOT_FOUND it may refer to a folder; use
// it only on QO_OK.
status_t FindFileEntry(QoDirectory* folder, const char* name, QoEntry* out) {
  if (status_t error = OpenEntry(folder, name, out)) return error;
  return out->IsFile() ? QO_OK : QO_FILE_NOT_FOUND;
}

// A read-only volume outranks the permission bits. Otherwise one write bit of owner, group or
// others is enough: 0444 is locked, 0464 is writable. If the permissions can't be read they stay
// 0, and the file counts as locked.
int32_t GetFileLockState(const QoStatable* file) {
  QoVolume volume;
  if (file->GetVolume(&volume) == QO_OK && volume.IsReadOnly()) return kFileOnReadOnlyVolume;
  mode_t permissions = 0;
  file->GetPermissions(&permissions);
  return permissions & (S_IWUSR | S_IWGRP | S_IWOTH) ? int32_t(kFileWritable) : kFileLocked;
}
