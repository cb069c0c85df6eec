/* The routines that save and restore the registers which calls preserve. */
#include <setjmp.h>

#include "Target.h"

#define EACH_SAVED_FPR(DO)                                                         \
  DO(14); DO(15); DO(16); DO(17); DO(18); DO(19); DO(20); DO(21); DO(22); DO(23); \
  DO(24); DO(25); DO(26); DO(27); DO(28); DO(29); DO(30); DO(31)

/* For prologues and epilogues: each entry handles fN to f31, just below the stack pointer. */

#define DECLARE_ENTRIES(n) void __save_fpr_##n(void), __restore_fpr_##n(void)
EACH_SAVED_FPR(DECLARE_ENTRIES);

#define SAVE_ENTRY(n) entry __save_fpr_##n; stfd fp##n, -8 * (32 - n)(r1)
#define RESTORE_ENTRY(n) entry __restore_fpr_##n; lfd fp##n, -8 * (32 - n)(r1)

asm void __save_fprs(void) {
  EACH_SAVED_FPR(SAVE_ENTRY)
  blr
}

asm void __restore_fprs(void) {
  EACH_SAVED_FPR(RESTORE_ENTRY)
  blr
}

/* For jumps and exceptions. A jmp_buf is a Frame. */

#define SAVE_FPR(n) stfd fp##n, 8 * (n - FIRST_SAVED_FPR)(r11)
#define LOAD_FPR(n) lfd fp##n, 8 * (n - FIRST_SAVED_FPR)(r3)

/* Describes the caller in the Frame at r11. */
#define SAVE_FRAME                   \
  EACH_SAVED_FPR(SAVE_FPR);          \
  stmw r13, Frame.gprs(r11);         \
  stw r1, Frame.stackPointer(r11);   \
  mflr r0;                           \
  stw r0, Frame.returnAddress(r11);  \
  stw r2, Frame.toc(r11)

/* Loads the Frame at r3, all but the stack pointer. */
#define LOAD_FRAME                  \
  EACH_SAVED_FPR(LOAD_FPR);         \
  lmw r13, Frame.gprs(r3);          \
  lwz r0, Frame.returnAddress(r3);  \
  mtlr r0;                          \
  lwz r2, Frame.toc(r3)

asm int __setjmp(register jmp_buf environment) {
  mr r11, r3
  SAVE_FRAME
  li r3, 0
  blr
}

asm void longjmp(register jmp_buf environment, register int value) {
  LOAD_FRAME
  lwz r1, Frame.stackPointer(r3)
  mr. r3, r4
  bnelr
  li r3, 1
  blr
}

void __throw_from(void);

/* The Frame lies above the linkage and parameter areas of a stack frame of its own. */
#define THROW_FRAME_SIZE 320
#define FRAME_OFFSET 56

asm void __throw(void) {
  addi r11, r1, FRAME_OFFSET - THROW_FRAME_SIZE
  SAVE_FRAME
  stwu r1, -THROW_FRAME_SIZE(r1)
  mr r6, r5
  mr r5, r4
  mr r4, r3
  mr r3, r11
  bl __throw_from
}

/* The new back chain is stored last, since the Frame may lie there. */
asm void __resume(register Frame *frame, register char *stackPointer, register char *backChain) {
  LOAD_FRAME
  mr r1, r4
  stw r5, 0(r1)
  blr
}
