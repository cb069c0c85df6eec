/* Saving and restoring the registers that calls preserve. A jmp_buf is a Frame. */
#include <setjmp.h>

#include "Target.h"

asm int __setjmp(jmp_buf environment) {
  mov eax, [esp + 4]
  mov [eax + Frame.savedEbx], ebx
  mov [eax + Frame.savedEsi], esi
  mov [eax + Frame.savedEdi], edi
  mov [eax + Frame.framePointer], ebp
  pop edx
  mov [eax + Frame.stackPointer], esp
  mov [eax + Frame.returnAddress], edx
  xor eax, eax
  jmp edx
}

/* Also enters exception handlers. */
asm void longjmp(jmp_buf environment, int value) {
  mov edx, [esp + 4]
  mov eax, [esp + 8]
  test eax, eax
  jnz restore
  inc eax
restore:
  mov ebx, [edx + Frame.savedEbx]
  mov esi, [edx + Frame.savedEsi]
  mov edi, [edx + Frame.savedEdi]
  mov ebp, [edx + Frame.framePointer]
  mov ecx, [edx + Frame.returnAddress]
  mov esp, [edx + Frame.stackPointer]
  jmp ecx
}
