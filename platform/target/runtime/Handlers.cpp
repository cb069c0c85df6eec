// The standard exception classes, and the handlers that a program can replace.
#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <typeinfo>

#include "Runtime.h"

exception::~exception() {}
const char *exception::what() const { return "exception"; }
const char *bad_alloc::what() const { return "bad_alloc"; }
const char *bad_cast::what() const { return "bad_cast"; }
const char *bad_typeid::what() const { return "bad_typeid"; }

typedef void (*Handler)();

// Returns the replaced handler, so that a caller can put it back later.
static Handler Exchange(Handler *slot, Handler handler) {
  Handler previous = *slot;
  *slot = handler;
  return previous;
}

// With a null handler, operator new throws bad_alloc at the first failed malloc; otherwise it
// calls the handler and tries again until malloc succeeds.
new_handler set_new_handler(new_handler handler) {
  return Exchange(&__process_data()->newHandler, handler);
}

terminate_handler set_terminate(terminate_handler handler) {
  return Exchange(&__process_data()->terminateHandler, handler);
}

unexpected_handler set_unexpected(unexpected_handler handler) {
  return Exchange(&__process_data()->unexpectedHandler, handler);
}

// A handler that returns does not resume the program: the message and abort follow.
void terminate() {
  Handler handler = __process_data()->terminateHandler;
  if (handler) handler();
  fputs("an exception was not handled\n", stderr);
  abort();
}

// A handler can leave by throwing; if it returns, terminate takes over.
void unexpected() {
  Handler handler = __process_data()->unexpectedHandler;
  if (handler) handler();
  terminate();
}
