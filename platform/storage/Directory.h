// An open folder. Several threads may use one at once, though they then share its place in the
// listing; a copy has a place of its own.
#pragma once

#include <mutex>

#include "platform/storage/Node.h"

class QoFile;

class QoDirectory : public QoNode {
 public:
  QoDirectory() = default;
  explicit QoDirectory(const QoEntry* entry) { SetTo(entry); }
  explicit QoDirectory(const entry_ref* ref) { SetTo(ref); }
  explicit QoDirectory(const node_ref* ref) { SetTo(ref); }
  explicit QoDirectory(const char* path) { SetTo(path); }
  QoDirectory(const QoDirectory* folder, const char* path) { SetTo(folder, path); }
  QoDirectory(const QoDirectory& other) : QoNode(other) {}
  QoDirectory& operator=(const QoDirectory& other);

  status_t SetTo(const QoEntry* entry);
  status_t SetTo(const entry_ref* ref);
  status_t SetTo(const node_ref* ref);
  status_t SetTo(const char* path);
  status_t SetTo(const QoDirectory* folder, const char* path);

  // The folder's own entry.
  status_t GetEntry(QoEntry* entry) const;
  // Whether it is the root of its volume.
  bool IsRootDirectory() const;

  // The entries in name order, without "." and "..", and then QO_ENTRY_NOT_FOUND.
  status_t GetNextEntry(QoEntry* entry, bool traverse = false);
  status_t GetNextRef(entry_ref* ref);
  void Rewind();
  // The whole listing at once, which leaves the place in it alone.
  status_t GetNames(std::vector<std::string>* names) const;

  // Each path below is a name, or a path that starts from this folder.

  // Unlike QoEntry::SetTo, fails when there is no such file.
  status_t FindEntry(const char* path, QoEntry* entry, bool traverse = false) const;
  bool Contains(const char* path) const;
  status_t GetStatFor(const char* path, struct stat* status) const;

  // Opens a new file for reading and writing; an old one is emptied, or is QO_FILE_EXISTS. `file`
  // and `folder` may be null.
  status_t CreateFile(const char* path, QoFile* file, bool failIfExists = false);
  status_t CreateDirectory(const char* path, QoDirectory* folder);
  status_t CreateSymLink(const char* path, const char* target);

 private:
  status_t GetNextName(std::string* name);

  std::mutex listingMutex_;
  std::optional<std::vector<std::string>> unlisted_;  // the next one last
};

// Makes a folder and those above it, as far as they are missing.
status_t create_directory(const char* path);
