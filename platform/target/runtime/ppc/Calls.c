/* Calls that may change the table of contents. These routines are of the class GL, so the linker
 * makes their callers reload r2. */
#include "Runtime.h"

#define BRANCH_TO_DESCRIPTOR \
  lwz r0, 0(r12);            \
  stw r2, 20(r1);            \
  mtctr r0;                  \
  lwz r2, 4(r12);            \
  bctr

/* r12 is a pointer to a member function: the adjustment, the slot or -1, and the table pointer's
 * offset or the function. */
#define CALL_MEMBER_POINTER(self) \
  lwz r0, 0(r12);                 \
  lwz r11, 4(r12);                \
  lwz r12, 8(r12);                \
  add self, self, r0;             \
  cmpwi r11, 0;                   \
  blt direct;                     \
  lwzx r12, self, r12;            \
  lwzx r12, r12, r11;             \
direct:                           \
  BRANCH_TO_DESCRIPTOR

asm void __ptr_glue(void) {
  smclass GL
  BRANCH_TO_DESCRIPTOR
}

asm void __ptmf_scall(void) {
  smclass GL
  CALL_MEMBER_POINTER(r3)
}

/* With a hidden result address in r3. */
asm void __ptmf_scall4(void) {
  smclass GL
  CALL_MEMBER_POINTER(r4)
}

void __call_member(int flag, void *object, void *function) {
  ((void (*)(void *, int))function)(object, flag);
}
