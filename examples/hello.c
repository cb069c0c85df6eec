/*
 * Prints one greeting line to standard output and returns success.
 */
#include <stdio.h>

int main(void) {
  printf("Hello from C!\n");
  return 0;
}
