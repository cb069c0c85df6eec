// The handler of the interrupt signal, which only raises a flag.
#include "platform/kernel/Interrupt.h"

#include <csignal>

bool gInterruptReceived = false;

void catch_interrupts() {
  // Without SA_RESTART, so that a write to a full pipe comes back to look at the flag.
  struct sigaction action = {};
  action.sa_handler = [](int) { __atomic_store_n(&gInterruptReceived, true, __ATOMIC_RELAXED); };
  sigaction(SIGINT, &action, nullptr);
}
