// A node is an open file or folder, and gives access to its attributes. Opening follows links.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/kernel/FourCC.h"
#include "platform/storage/Entry.h"

struct attr_info {
  type_code type = 0;
  off_t size = 0;
};

class QoNode : public QoStatable {
 public:
  QoNode() = default;
  explicit QoNode(const QoEntry* entry) { SetTo(entry); }
  explicit QoNode(const entry_ref* ref) { SetTo(ref); }
  explicit QoNode(const char* path) { SetTo(path); }

  status_t SetTo(const QoEntry* entry);
  status_t SetTo(const entry_ref* ref);
  status_t SetTo(const char* path);
  // Closes the node, once its copies are closed too.
  void Unset() { Fail(QO_NO_INIT); }
  status_t InitCheck() const { return status_; }

  // A missing attribute is QO_ENTRY_NOT_FOUND.
  status_t GetAttrInfo(const char* name, attr_info* info) const;
  // Reads as much as there is, up to `size` bytes: their number, or an error.
  ssize_t ReadAttr(const char* name, type_code type, off_t offset, void* buffer, size_t size) const;
  // Overwrites bytes of the value and keeps those after them: their number, or an error.
  ssize_t WriteAttr(const char* name, type_code type, off_t offset, const void* data, size_t size);
  // Replaces the whole value, and its type, in one step: a reader finds the old value or the new
  // one, never neither.
  status_t ReplaceAttr(const char* name, type_code type, const void* data, size_t size);
  status_t RemoveAttr(const char* name);

  // The attributes' names in turn, and then QO_ENTRY_NOT_FOUND.
  status_t GetNextAttrName(std::string* name);
  void RewindAttrs() { unlistedAttributes_.reset(); }

  // Waits until what was written is on the disk; for a folder, its entries.
  status_t Sync() const;

  status_t GetStat(struct stat* status) const override;
  std::string HostPath() const override;

  bool operator==(const QoNode& other) const;

 protected:
  status_t Open(const QoEntry* entry, int hostFlags);
  status_t Fail(status_t error);
  // Negative when the node isn't set.
  int Descriptor() const;

 private:
  friend class QoNodeInfo;
  struct OpenFile;

  std::shared_ptr<OpenFile> file_;
  std::optional<std::vector<std::string>> unlistedAttributes_;  // the next one last
  status_t status_ = QO_NO_INIT;
};
