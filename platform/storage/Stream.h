// Streams of bytes with a position: the interface that files share with memory.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <vector>

#include "platform/kernel/Status.h"

// Reads and writes return the number of bytes moved, or an error. Only the end makes one short.
class QoPositionIO {
 public:
  virtual ~QoPositionIO() = default;

  virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
  virtual ssize_t WriteAt(off_t position, const void* data, size_t size) = 0;
  virtual status_t SetSize(off_t size) = 0;
  virtual status_t GetSize(off_t* size) const = 0;

  // These use the position, and advance it.
  ssize_t Read(void* buffer, size_t size);
  ssize_t Write(const void* data, size_t size);

  // Counts from SEEK_SET, SEEK_CUR or SEEK_END: the new position, or an error.
  off_t Seek(off_t offset, int origin = SEEK_SET);
  off_t Position() const { return position_; }

 private:
  off_t position_ = 0;
};

// A stream over the caller's memory, which can't grow beyond it.
class QoMemoryIO : public QoPositionIO {
 public:
  QoMemoryIO(void* data, size_t size);
  // One that can only be read.
  QoMemoryIO(const void* data, size_t size);

  ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
  ssize_t WriteAt(off_t position, const void* data, size_t size) override;
  status_t SetSize(off_t size) override;
  status_t GetSize(off_t* size) const override;

 private:
  const char* bytes_;
  char* writableBytes_ = nullptr;
  size_t size_;
  size_t capacity_;
};

// A stream over memory of its own, which grows as it is written.
class QoMallocIO : public QoPositionIO {
 public:
  ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
  ssize_t WriteAt(off_t position, const void* data, size_t size) override;
  status_t SetSize(off_t size) override;
  status_t GetSize(off_t* size) const override;

  const void* Buffer() const { return bytes_.data(); }
  size_t BufferLength() const { return bytes_.size(); }

 private:
  std::vector<char> bytes_;
};
