/* Start-up. A program begins in __start; a shared library names _init_routine_ with -init. */
#include <stdlib.h>

#include "Runtime.h"
#include "Target.h"

int main(int argc, char **argv, char **environment);

/* From the linker. */
void __sinit(void);
extern char __code_start__[], __data_start__[];
extern char __exception_table_start__[], __exception_table_end__[];

static ExceptionIndex imageIndex;

void _init_routine_(void) {
  ProcessData *process = __process_data();
  imageIndex.next = process->exceptionIndexes;
  imageIndex.code = __code_start__;
  imageIndex.data = __data_start__;
  imageIndex.toc = ((void **)_init_routine_)[1];
  imageIndex.first = (const struct IndexEntry *)__exception_table_start__;
  imageIndex.end = (const struct IndexEntry *)__exception_table_end__;
  process->exceptionIndexes = &imageIndex;
  __sinit();
}

void __start(int argc, char **argv, char **environment) {
  _init_routine_();
  exit(main(argc, argv, environment));
}
