// An open file.
#pragma once

#include "platform/storage/Node.h"
#include "platform/storage/Stream.h"

// An open mode is one of the first three, and any of the rest.
constexpr uint32_t QO_READ_ONLY = 0x01;
constexpr uint32_t QO_WRITE_ONLY = 0x02;
constexpr uint32_t QO_READ_WRITE = QO_READ_ONLY | QO_WRITE_ONLY;
constexpr uint32_t QO_CREATE_FILE = 0x04;
constexpr uint32_t QO_FAIL_IF_EXISTS = 0x08;
constexpr uint32_t QO_ERASE_FILE = 0x10;

class QoFile : public QoNode, public QoPositionIO {
 public:
  QoFile() = default;
  QoFile(const QoEntry* entry, uint32_t mode) { SetTo(entry, mode); }
  QoFile(const entry_ref* ref, uint32_t mode) { SetTo(ref, mode); }
  QoFile(const char* path, uint32_t mode) { SetTo(path, mode); }
  QoFile(const QoDirectory* folder, const char* path, uint32_t mode) { SetTo(folder, path, mode); }

  // A folder is QO_IS_A_DIRECTORY.
  status_t SetTo(const QoEntry* entry, uint32_t mode);
  status_t SetTo(const entry_ref* ref, uint32_t mode);
  status_t SetTo(const char* path, uint32_t mode);
  status_t SetTo(const QoDirectory* folder, const char* path, uint32_t mode);

  bool IsReadable() const { return InitCheck() == QO_OK && (mode_ & QO_READ_ONLY); }
  bool IsWritable() const { return InitCheck() == QO_OK && (mode_ & QO_WRITE_ONLY); }

  ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
  ssize_t WriteAt(off_t position, const void* data, size_t size) override;
  status_t SetSize(off_t size) override;
  status_t GetSize(off_t* size) const override { return QoNode::GetSize(size); }

  // All the bytes of the file, wherever the position is.
  status_t ReadAll(std::string* bytes);

 private:
  uint32_t mode_ = 0;
};
