/* The end of a program. Destructors of static objects and atexit functions share one list, so
 * they run in the reverse order of their registration. */
#include <stdlib.h>

#include "Runtime.h"

/* A program may bring its own. */
void _exit(int);
#pragma overload int atexit(void (*)(void));
#pragma overload void _exit(int);
#pragma overload void exit(int);

void *__register_global_object(void *object, void *destructor, void *block) {
  ProcessData *process = __process_data();
  ExitEntry *entry = (ExitEntry *)block;
  entry->next = process->exitList;
  entry->destructor = destructor;
  entry->object = object;
  process->exitList = entry;
  return object;
}

/* A function without parameters ignores what a destructor is given. */
int atexit(void (*function)(void)) {
  void *entry = malloc(sizeof(ExitEntry));
  if (!entry) return -1;
  __register_global_object(NULL, (void *)function, entry);
  return 0;
}

void _exit(int status) { __process_exit(status); }

void exit(int status) {
  ProcessData *process = __process_data();
  ExitEntry *entry;
  while ((entry = process->exitList) != NULL) {
    process->exitList = entry->next;
    __call_member(DESTROY_COMPLETE, entry->object, entry->destructor);
  }
  __process_exit(status);
}
