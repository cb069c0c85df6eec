// The interrupt signal, for a program that wants to end in its own time.
#pragma once

extern bool gInterruptReceived;

// From now on SIGINT no longer ends the process. It sets interrupt_received() for good; a port call
// that is blocked, or would block later, fails with QO_INTERRUPTED, and so does the commit of a
// new file (platform/storage/PendingFile.h).
void catch_interrupts();

inline bool interrupt_received() { return __atomic_load_n(&gInterruptReceived, __ATOMIC_RELAXED); }
