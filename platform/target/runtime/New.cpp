// Alone in its file, so that a program can bring its own.
#include <new>
#include <stdlib.h>

#include "Runtime.h"

#pragma overload void *operator new(size_t);
void *operator new(size_t size) {
  void *block;
  while ((block = malloc(size)) == 0) {
    new_handler handler = __process_data()->newHandler;
    if (!handler) throw bad_alloc();
    handler();
  }
  return block;
}
