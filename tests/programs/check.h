/* How a test program checks itself: it names each case that fails and ends with `return FAILURES;`. */
#ifndef CHECK_H
#define CHECK_H

#include <stdio.h>

static int failureCount;

static void Failed(const char *condition, int line) {
  printf("line %d: %s\n", line, condition);
  ++failureCount;
}

#define CHECK(condition) ((condition) ? (void)0 : Failed(#condition, __LINE__))
#define FAILURES (failureCount != 0)
#define COUNT(array) ((int)(sizeof(array) / sizeof((array)[0])))

#endif
