/* The PowerPC's side of the run-time routines. */
#ifndef TARGET_H
#define TARGET_H

/* The mangler's encoding of void. */
#define VOID_TYPE 'v'

/* How far the header of a virtual table lies before the address in a table pointer. */
#define TABLE_HEADER_DISTANCE 0

/* What start-up records of each image, for the unwinder and for the search for categories. */
typedef struct ExceptionIndex {
  struct ExceptionIndex *next;
  char *code;
  char *data;
  char *dataEnd;
  void *toc;
  const struct IndexEntry *first;
  const struct IndexEntry *end;
} ExceptionIndex;

#define FIRST_SAVED_GPR 13
#define FIRST_SAVED_FPR 14

typedef struct Frame {
  double fprs[32 - FIRST_SAVED_FPR];
  unsigned long gprs[32 - FIRST_SAVED_GPR];
  char *stackPointer;
  char *returnAddress;
  void *toc;

  char *function;
  const unsigned char *table;
  const unsigned char *nextRecord;
} Frame;

#endif
