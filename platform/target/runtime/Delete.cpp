// Alone in its file, so that a program can bring its own.
#include <stdlib.h>

#pragma overload void operator delete(void *);
void operator delete(void *block) { free(block); }
