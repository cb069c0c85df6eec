// How a tool reads the files of a project: their sizes and their texts by name, as the tool asks
// for them. The project answers from its cache of files and its access paths, and gives the text of
// an open window where there is one, so that a compile sees what the user sees.
#pragma once

#include <cstdint>

#include "platform/kernel/Status.h"

class KzFileGetter {
 public:
  virtual ~KzFileGetter() = default;

  // The size of the file that an include of `name` finds; -1 when none does.
  virtual int64_t GetFileSize(const char* name, bool system) = 0;
  // Copies that file's text into buffer, which holds *size bytes, and sets *size to the count;
  // -1 when no file is found, another negative status when the text does not fit or can't be read.
  virtual status_t GetFileText(char* buffer, int64_t* size, const char* name, bool system) = 0;
};
