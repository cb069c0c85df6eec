/* Calls that need `this` in ECX. None of these has a frame, so exceptions pass them unseen. */
#include "Runtime.h"

/* The flag is already where the callee looks for it. */
asm void __call_member(int flag, void *object, void *function) {
  mov ecx, [esp + 8]
  jmp DWORD PTR [esp + 12]
}

/* ECX is the object. The first word on the stack, which this routine removes, is a pointer to a
 * member function: the adjustment, the slot's offset plus 8 or -1, and the table pointer's offset or
 * the function. */
asm void __ptmf_scall(void) {
  pop edx
  pop eax
  push edx
  add ecx, [eax]
  mov edx, [eax + 4]
  mov eax, [eax + 8]
  test edx, edx
  js direct
  mov eax, [ecx + eax]
  mov eax, [eax + edx - 8]
direct:
  jmp eax
}

/* Moves the stack pointer down by EAX bytes and returns it in EAX. ECX is kept. */
asm void _stack_alloc(void) {
  pop edx
  add eax, 3
  and eax, -4
  sub esp, eax
  mov eax, esp
  jmp edx
}

/* Brings ST(0) into the range of FSIN, FCOS and FPTAN. */
asm void _reduce(void) {
  fldpi
  fadd st(0), st(0)
  fxch st(1)
again:
  fprem1
  fstsw ax
  test eax, 0x400
  jnz again
  fstp st(1)
  ret
}
