// The translated code reaches the program's memory directly, and a fault sends the access back to
// the engine's own path.
#pragma once

#include <csignal>

// Sends an access of the translated code that faulted in the program's direct view to the engine's
// own path, which reports it or carries it out; tells whether the fault was such an access.
bool DirectAccess_ResumeFault(const siginfo_t* info, void* context);
