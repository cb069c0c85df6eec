/*
 * Looks up one handler per signal number in the process data; raise calls it directly, before
 * returning to its caller.
 */
#include <signal.h>
#include <stdlib.h>

#include "Runtime.h"

typedef void (*Handler)(int);

/* A program may bring its own. */
#pragma overload Handler signal(int, Handler);
#pragma overload int raise(int);

static Handler *HandlerSlot(int number) {
  return number > 0 && number <= SIGTERM ? &__process_data()->signalHandlers[number] : NULL;
}

Handler signal(int number, Handler handler) {
  Handler *slot = HandlerSlot(number);
  Handler previous;
  if (!slot) return SIG_ERR;
  previous = *slot;
  *slot = handler;
  return previous;
}

int raise(int number) {
  Handler *slot = HandlerSlot(number);
  if (!slot) return -1;
  if (*slot == SIG_DFL) abort();
  /* The slot is back at SIG_DFL before the old handler runs, so a handler must install itself
     again. */
  if (*slot != SIG_IGN) signal(number, SIG_DFL)(number);
  return 0;
}
