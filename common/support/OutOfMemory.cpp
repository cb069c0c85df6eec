// The process-wide out-of-memory handler.
#include "common/support/OutOfMemory.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Holds one handler, null until set, that raising calls to leave by throwing.
OutOfMemoryHandler installedHandler = nullptr;

}  // namespace

void OutOfMemory_SetHandler(OutOfMemoryHandler handler) { installedHandler = handler; }

void OutOfMemory_Raise() {
  if (installedHandler) installedHandler();
  // Also reached when a handler returns, so the noreturn promise still holds.
  std::fputs("### OS Error:\n# No available memory\n", stderr);
  std::exit(EXIT_FAILURE);
}
