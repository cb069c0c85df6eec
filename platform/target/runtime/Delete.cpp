// Alone in its file, so that a program can bring its own.
#include <stdlib.h>

void operator delete(void *block) { free(block); }
