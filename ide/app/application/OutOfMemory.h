// Running out of memory anywhere in the IDE: the allocator's new-handler reports the heap's size
// and throws this, which carries the system's out-of-memory status.
#pragma once

#include <new>

#include "ide/app/support/IdeStatus.h"

class IdeOutOfMemory : public std::bad_alloc {
 public:
  status_t Status() const { return kStatusOutOfMemory; }
  const char* what() const noexcept override { return "Vorrel Out of Memory"; }
};

// Prints "Vorrel Out of Memory!!, heap size = N" and throws IdeOutOfMemory.
[[noreturn]] void IDEOutOfMemoryHandler();
