/* Pointers to member functions, and the copy of odd-sized member arrays. The calls through such a
 * pointer are in each processor's folder. */
#include <string.h>

typedef struct MemberPointer {
  long adjustment; /* of `this` */
  long slot;       /* in the virtual table, or -1 */
  long target;     /* the function, or the offset of the table pointer */
} MemberPointer;

const MemberPointer __ptmf_null = {0, 0, 0};

long __ptmf_test(const MemberPointer *pointer) {
  return pointer->slot != 0 || pointer->target != 0;
}

long __ptmf_cmpr(const MemberPointer *a, const MemberPointer *b) {
  return a->adjustment != b->adjustment || a->slot != b->slot || a->target != b->target;
}

MemberPointer *__ptmf_cast(long offset, const MemberPointer *source, MemberPointer *result) {
  *result = *source;
  if (__ptmf_test(source)) result->adjustment += offset;
  return result;
}

void *__copy(void *to, const void *from, unsigned long size) { return memmove(to, from, size); }
