// How the tools name a file: its absolute, normalised path in a record of fixed size, which can
// live in a pool. CLFileOps.h makes one from what a user typed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr size_t kMaxPathLength = 255;
constexpr size_t kMaxPathComponentLength = 63;

class FileSpec {
 public:
  FileSpec() = default;
  // Takes the path as it is, cut to kMaxPathLength.
  explicit FileSpec(std::string_view path) : length_(uint8_t(path.copy(path_, kMaxPathLength))) {}

  std::string_view Path() const { return {path_, length_}; }
  const char* CPath() const { return path_; }
  bool Empty() const { return length_ == 0; }

  // The text after the last '/'; a NUL follows it.
  std::string_view Leaf() const { return Path().substr(Path().rfind('/') + 1); }

  // Whether both name the same file.
  bool operator==(const FileSpec& other) const { return Path() == other.Path(); }

 private:
  char path_[kMaxPathLength + 1] = {};
  uint8_t length_ = 0;
};
