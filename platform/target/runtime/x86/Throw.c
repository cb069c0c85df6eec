void __throw_from(void);

/* Pushes a Frame that describes the caller, from its last field to its first. */
asm void __throw(void) {
  lea eax, [esp + 4]
  push 0
  push 0
  push DWORD PTR [eax - 4]
  push eax
  push ebp
  push edi
  push esi
  push ebx
  mov edx, esp
  push DWORD PTR [eax + 8]
  push DWORD PTR [eax + 4]
  push DWORD PTR [eax]
  push edx
  call __throw_from
}
