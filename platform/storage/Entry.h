// An entry is a name within a folder. The folder must exist; the file need not.
#pragma once

#include "platform/storage/Statable.h"

class QoDirectory;
class QoPath;

class QoEntry : public QoStatable {
 public:
  QoEntry() = default;
  explicit QoEntry(const entry_ref* ref, bool traverse = false) { SetTo(ref, traverse); }
  explicit QoEntry(const char* path, bool traverse = false) { SetTo(path, traverse); }
  QoEntry(const QoDirectory* folder, const char* path, bool traverse = false) {
    SetTo(folder, path, traverse);
  }

  // With `traverse`, a link gives the entry that it leads to.
  status_t SetTo(const entry_ref* ref, bool traverse = false);
  status_t SetTo(const char* path, bool traverse = false);
  status_t SetTo(const QoDirectory* folder, const char* path, bool traverse = false);
  void Unset() { Fail(QO_NO_INIT); }
  status_t InitCheck() const { return status_; }

  bool Exists() const;
  // Empty when the entry isn't set.
  std::string Name() const;
  status_t GetRef(entry_ref* ref) const;
  status_t GetPath(QoPath* path) const;

  // The root has no parent. `parent` may be this entry.
  status_t GetParent(QoEntry* parent) const;
  status_t GetParent(QoDirectory* parent) const;

  // Removes a file, a link or an empty folder.
  status_t Remove();
  // Moves the file, and this entry with it. A relative path starts from the entry's folder.
  status_t Rename(const char* path, bool replace = false);
  // Moves them into another folder, by default under the same name.
  status_t MoveTo(const QoDirectory* folder, const char* name = nullptr, bool replace = false);

  // What a link holds.
  status_t ReadLink(std::string* target) const;

  status_t GetStat(struct stat* status) const override;
  // GetStat, answered from the last look at this path while a QoFileLooks keeps it.
  status_t GetKeptStat(struct stat* status) const;
  std::string HostPath() const override { return path_; }

  bool operator==(const QoEntry& other) const { return path_ == other.path_; }

 private:
  status_t Locate(std::string hostPath, bool traverse);
  status_t Fail(status_t error);
  status_t MoveOnto(const QoEntry& destination, bool replace);

  std::string path_;  // has no link before its last name
  status_t status_ = QO_NO_INIT;
};
