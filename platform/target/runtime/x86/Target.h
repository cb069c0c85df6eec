/* The x86's side of the run-time routines. */
#ifndef TARGET_H
#define TARGET_H

/* The mangler's encoding of void. */
#define VOID_TYPE 'X'

/* How far the header of a virtual table lies before the address in a table pointer. */
#define TABLE_HEADER_DISTANCE 8

typedef struct Frame {
  unsigned long savedEbx, savedEsi, savedEdi;
  char *framePointer;
  char *stackPointer; /* once the call has returned */
  char *returnAddress;

  const unsigned char *table;
  const unsigned char *nextRecord;
} Frame;

#endif
