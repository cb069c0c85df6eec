// References to files. An entry_ref names a place, a name within a folder, whether or not a file is
// there; a node_ref names a file, wherever it is.
#pragma once

#include <cstddef>
#include <string>

#include "platform/kernel/Status.h"

// Both count the closing NUL.
constexpr size_t QO_FILE_NAME_LENGTH = 256;
constexpr size_t QO_PATH_NAME_LENGTH = 4096;

constexpr int32_t QO_NO_DEVICE = -1;

struct node_ref {
  int32_t device = QO_NO_DEVICE;
  int64_t node = -1;

  auto operator<=>(const node_ref&) const = default;
};

struct entry_ref {
  int32_t device = QO_NO_DEVICE;
  int64_t directory = -1;
  std::string name;

  bool operator==(const entry_ref&) const = default;
};

// The reference for a path whose folder exists. A link at its end is not followed.
status_t get_ref_for_path(const char* path, entry_ref* ref);
