/*
 * Sums the arena and mmapped bytes, prints and flushes the total, then throws.
 */
#include "ide/app/application/OutOfMemory.h"

#include <malloc.h>

#include <cstdio>

void IDEOutOfMemoryHandler() {
  struct mallinfo2 heap = mallinfo2();
  std::printf("Vorrel Out of Memory!!, heap size = %d\n", int(heap.arena + heap.hblkhd));
  std::fflush(stdout);
  throw IdeOutOfMemory();
}
