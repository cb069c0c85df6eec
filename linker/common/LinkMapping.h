// An input file mapped into memory, read-only, rather than read: its pages come from the file cache
// when they are touched, and none is copied. A link reads its objects in place and never writes to
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/kernel/Status.h"

class FileSpec;

class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  ~MappedFile();

  std::span<const uint8_t> Bytes() const { return {data_, size_}; }

 private:
  friend status_t LinkFile_MapFile(const FileSpec& spec, MappedFile& mapped);

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool isMapping_ = false;  // an empty file maps nothing
};

// Maps a whole file, which replaces what `mapped` held; returns the host's error.
status_t LinkFile_MapFile(const FileSpec& spec, MappedFile& mapped);
