/* Start-up. A program begins in __start; the loader calls _init_routine_ of every image first. */
#include <stdlib.h>

#include "Runtime.h"
#include "Target.h"

int main(int argc, char **argv, char **environment);

/* From the linker. */
void __sinit(void);
extern char __code_start__[], __data_start__[], __data_end__[];
extern char __exception_table_start__[], __exception_table_end__[];

static ExceptionIndex imageIndex;

/* An image with an init routine of its own calls this from there. */
void __initialize_image(void) {
  ProcessData *process = __process_data();
  if (imageIndex.code) return;
  imageIndex.next = process->exceptionIndexes;
  imageIndex.code = __code_start__;
  imageIndex.data = __data_start__;
  imageIndex.dataEnd = __data_end__;
  imageIndex.toc = ((void **)__initialize_image)[1];
  imageIndex.first = (const struct IndexEntry *)__exception_table_start__;
  imageIndex.end = (const struct IndexEntry *)__exception_table_end__;
  process->exceptionIndexes = &imageIndex;
  __sinit();
}

/* An image may replace these two. */
void _init_routine_(void), _term_routine_(void);
#pragma overload void _init_routine_(void);
#pragma overload void _term_routine_(void);

void _init_routine_(void) { __initialize_image(); }

/* Static objects of all images are destroyed by exit. */
void _term_routine_(void) {}

void __start(int argc, char **argv, char **environment) {
  __initialize_image();
  exit(main(argc, argv, environment));
}
