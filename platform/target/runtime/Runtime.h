/* What the run-time routines share. They are written in the suite's own C and C++, and built by
 * the suite's own compilers; each program and shared library links its own copy. */
#ifndef RUNTIME_H
#define RUNTIME_H

#include <stddef.h>

/* One entry of the list of things to do at exit. The compiler provides its 12 bytes. */
typedef struct ExitEntry {
  struct ExitEntry *next;
  void *destructor;
  void *object;
} ExitEntry;

/* The state that all images of a process share. The loader zeroes it. */
typedef struct ProcessData {
  ExitEntry *exitList;
  struct ExceptionIndex *exceptionIndexes;
  void (*terminateHandler)(void);
  void (*unexpectedHandler)(void);
  void (*newHandler)(void);
  void (*signalHandlers[16])(int);
  /* Objective-C: the categories of the images searched so far, newest first; the newest image
   * searched; and a count of the categories, by which method caches know that they are stale. */
  struct CategoryLink *categories;
  const struct ExceptionIndex *newestSearchedImage;
  unsigned long categoryCount;
} ProcessData;

/* The type information of a class while it is built or destroyed inside another, whose virtual
 * bases lie elsewhere: that of the class, with how far the offset in each word of its base table has
 * moved. Its base table's address has the lowest bit set, which tells it from the compiler's. */
typedef struct DisplacedTypeInfo {
  const char *name;
  const void *bases;
  const long *moves;
} DisplacedTypeInfo;
#define DISPLACED_BASES 1

/* The hidden argument of constructors and destructors. */
#define WITH_VIRTUAL_BASES 1
#define DESTROY_COMPLETE (-1)
#define DESTROY_BASE 0

__BEGIN_C
/* From the loader. */
ProcessData *__process_data(void);
void __process_exit(int status);
void *__image_section(const void *inImage, const char *name, unsigned long *size);

/* From each processor's folder: calls a constructor or destructor. */
void __call_member(int flag, void *object, void *function);

void *__register_global_object(void *object, void *destructor, void *entry);
__END_C

#endif
