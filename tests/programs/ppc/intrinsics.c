/* Every intrinsic of the PowerPC. TARGETS: ppc */
#include <string.h>

#include "check.h"

/* Compares the results of intrinsics with known values, in groups for integers, floating point,
   memory and stack allocation. The groups share no variables, and main hands each its operands as
   arguments. Floats also changes the rounding mode and puts it back before it returns. */
static void Integers(int a, int n) {
  CHECK(__abs(-a) == a && __labs(a) == a && __cntlzw(a) == 3);
  /* -a is 0xEDCBA988; times 16, its high word is 14 unsigned and -2 signed. */
  CHECK(__mulhw(-a, 16) == -2 && __mulhwu(-a, 16) == 14);
  CHECK(__rlwinm(a, 8, 24, 31) == 0x12 && __rlwnm(a, n, 0, 31) == 0x23456781);
  /* The instruction inserts into its target register, so a must be copied first to keep its value. */
  CHECK(__rlwimi(a, n, 8, 16, 23) == 0x12340478 && a == 0x12345678);
}

static void Floats(double a, float f) {
  double old;
  CHECK(__fabs(-a) == 4 && __fnabs(a) == -4 && __fabsf(-f) == 2 && __fnabsf(f) == -2);
  CHECK(__fmadd(a, 2, 1) == 9 && __fmsub(a, 2, 1) == 7);
  CHECK(__fnmadd(a, 2, 1) == -9 && __fnmsub(a, 2, 1) == -7);
  CHECK(__fmadds(f, 3, 1) == 7 && __fmsubs(f, 3, 1) == 5);
  CHECK(__fnmadds(f, 3, 1) == -7 && __fnmsubs(f, 3, 1) == -5);
  CHECK(__fsel(a, 1, 2) == 1 && __fsel(-a, 1, 2) == 2);
  CHECK(__fabs(__fres(f) - 0.5) < 0.01 && __fabs(__frsqrte(a) - 0.5) < 0.02);
  {
    union { double value; unsigned words[2]; } mode, seen;
    mode.value = __mffs();
    mode.words[1] |= 1; /* round towards zero */
    old = __setflm(mode.value);
    seen.value = __mffs();
    __setflm(old);
    mode.value = __mffs();
    CHECK((seen.words[1] & 3) == 1 && (mode.words[1] & 3) == 0);
  }
}

static void Memory(int four) {
  static char lines[512];
  unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  char text[8] = "xxxxxxx";
  CHECK(__lwbrx(bytes, 0) == 0x04030201 && __lhbrx(bytes, 4) == 0x0605);
  CHECK(__lwbrx(bytes + four, 0) == 0x08070605);
  __stwbrx(0x0A0B0C0D, bytes, four);
  __sthbrx(0x0E0F, bytes, 0);
  CHECK(bytes[4] == 0x0D && bytes[7] == 0x0A && bytes[0] == 0x0F);

  /* Only three bytes are copied, up to the first null, so the x characters after it survive. */
  CHECK(__strcpy(text, "ab\0cd") == text && memcmp(text, "ab\0xxxx", 8) == 0);
  CHECK(__memcpy(text + four, bytes + 4, 3) == text + 4 && text[6] == 0x0B && text[7] == 0);

  lines[256] = 1;
  __dcbt(lines, 0), __dcbtst(lines, four), __dcbst(lines, 0), __dcbf(lines, 0);
  /* This clears a whole cache block. With 256 bytes on either side of the address, a block of up
     to 256 bytes stays inside the array however it's aligned. */
  __dcbz(lines, 256);
  __eieio(), __sync(), __isync();
  CHECK(lines[256] == 0);
}

/* Eight integer arguments travel in registers, while i and block are passed on the stack. Filling
   the block before the sum would spoil i if __alloca had put the block over the outgoing
   arguments. */
static int Ninth(int a, int b, int c, int d, int e, int f, int g, int h, int i, char *block) {
  memset(block, 0xFF, 40);
  return a + b + c + d + e + f + g + h + i;
}

static int LeafAllocation(int n) {
  /* 40000 is more than the signed 16-bit offset of one instruction can hold. */
  char *p = __alloca(n), *q = __alloca(40000);
  p[0] = p[n - 1] = 3;
  q[0] = q[39999] = 4;
  return p[0] + p[n - 1] + q[0];
}

static void Allocation(int n) {
  char local = 5, *pointer = &local, *first = __alloca(n);
  memset(first, 7, n);
  CHECK(Ninth(1, 1, 1, 1, 1, 1, 1, 1, 1, __alloca(40)) == 9);
  CHECK(first[0] == 7 && first[n - 1] == 7 && *pointer == 5 && LeafAllocation(17) == 10);
}

int main(void) {
  Integers(0x12345678, 4);
  Floats(4, 2);
  Memory(4);
  Allocation(33);
  return FAILURES;
}
