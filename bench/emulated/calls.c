/* Recursion, calls through a pointer and a sort of 200,000 numbers: the calls and the scattered
   reads and writes of an interpreter's functions and tables. */
#include <stdio.h>

#define COUNT 200000

static unsigned values[COUNT];

static int Fibonacci(int n) { return n < 2 ? n : Fibonacci(n - 1) + Fibonacci(n - 2); }

static int Before(unsigned a, unsigned b) { return a < b; }

static int After(unsigned a, unsigned b) { return a > b; }

static void Sort(unsigned* v, int low, int high, int (*before)(unsigned, unsigned)) {
  while (low < high) {
    unsigned pivot = v[low + (high - low) / 2];
    int i = low, j = high;
    while (i <= j) {
      while (before(v[i], pivot)) i++;
      while (before(pivot, v[j])) j--;
      if (i <= j) {
        unsigned swap = v[i];
        v[i++] = v[j];
        v[j--] = swap;
      }
    }
    /* The smaller part first keeps the recursion shallow. */
    if (j - low < high - i) {
      Sort(v, low, j, before);
      low = i;
    } else {
      Sort(v, i, high, before);
      high = j;
    }
  }
}

int main(int argc, char** argv) {
  /* Chosen as the program runs, so that no compiler can inline the comparison. */
  int (*before)(unsigned, unsigned) = argc > 1 && argv[1][0] == 'd' ? After : Before;
  unsigned long state = 1, sum = 0;
  int i;
  printf("fibonacci(30) = %d\n", Fibonacci(30));
  for (i = 0; i < COUNT; i++) {
    state = state * 1103515245 + 12345;
    values[i] = state >> 8;
  }
  Sort(values, 0, COUNT - 1, before);
  for (i = 1; i < COUNT; i++) {
    if (before(values[i], values[i - 1])) return 1;
    sum = sum * 31 + values[i];
  }
  printf("sorted, checksum %08lx\n", sum & 0xFFFFFFFF);
  return 0;
}
