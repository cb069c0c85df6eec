/* qsort is a heap sort: it needs no stack and has no bad inputs. */
#include <stdlib.h>

typedef int (*Comparison)(const void *, const void *);

static void Swap(char *a, char *b, size_t size) {
  for (; size > 0; --size, ++a, ++b) {
    char kept = *a;
    *a = *b;
    *b = kept;
  }
}

/* Both subtrees of the parent must already be heaps with the largest element on top. The parent
   sinks below its larger child until neither child is greater. */
static void SiftDown(char *base, size_t parent, size_t count, size_t size, Comparison compare) {
  size_t child;
  for (; (child = 2 * parent + 1) < count; parent = child) {
    if (child + 1 < count && compare(base + child * size, base + (child + 1) * size) < 0) ++child;
    if (compare(base + parent * size, base + child * size) >= 0) return;
    Swap(base + parent * size, base + child * size, size);
  }
}

void qsort(void *elements, size_t count, size_t size, Comparison compare) {
  char *base = (char *)elements;
  size_t parent;
  /* Starts at the last element with a child: for a count of 5 that is index 1, with children 3 and
     4. */
  for (parent = count / 2; parent > 0; --parent) SiftDown(base, parent - 1, count, size, compare);
  while (count > 1) {
    /* The largest remaining element moves behind the shrinking heap. */
    --count;
    Swap(base, base + count * size, size);
    SiftDown(base, 0, count, size, compare);
  }
}
