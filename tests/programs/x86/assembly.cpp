// Inline assembly among compiled code. TARGETS: x86
#include "check.h"

typedef struct { short tag; struct { char low, high; } bytes; int value; } Record;
enum { kStep = 4 };
static Record global = {1, {2, 3}, 4};
static int table[4] = {10, 20, 30, 40};

static int Twice(int n) { return 2 * n; }

// Data that the unit defines is named in place, even under the import pragma.
#pragma import on
int owned = 11;
static int Owned() {
  int result;
  asm {
    mov eax, owned
    inc owned
    mov result, eax
  }
  return result;
}
#pragma import off

static int Names(int index) {
  Record local = global;
  int row[3] = {5, 6, 7}, result;
  asm {
    mov ecx, index          ; it's only a comment }
    mov eax, table[ecx * kStep]
    add eax, row[ecx * 4 + 4]
    inc local.bytes.high
    lea edx, local
    add eax, [edx + Record.value]
    movzx ecx, local.bytes.high
    add eax, ecx
    add eax, Record
    push eax
    call Twice
    add esp, 4
    mov result, eax
  }
  return result + local.value;
}

// Labels are shared with the statements around them.
static int Jumps(int n) {
  int steps = 0, sum = 0;
again:
  sum += n;
  asm {
    inc steps
    dec n
    jnz again
    jmp done
  skipped: mov steps, 100
    jmp out
  }
done:
  if (sum == 1) goto skipped;
out:
  return 100 * steps + sum;
}

static int Indirect(int n) {
  int kept = n * 3;
  asm {
    mov eax, OFFSET there
    jmp eax
  }
  kept = 0;
there:
  return kept + n;
}

// No variable may live in a register that an instruction changes without naming it.
static int Implicit(int a, int b, int c) {
  int x = a + b, y = b + c, z = a + c;
  asm {
    xor eax, eax
    cpuid
    mul edx
    or ecx, 1
    and ecx, 3
  spin: loop spin
  }
  return x * y + z + a + b + c;
}

static int AcrossStatements(int a, int b) {
  int result;
  asm(mov eax, 7);
  a = a * b + (a ^ b);
  asm(mov result, eax);
  asm { pusha
        popa }
  b += a;
  asm { pusha
        popa }
  return result + b;
}

// Their bodies are stored as tokens and read later.
struct Counter {
  int padding, count;
  int Next() {
    Counter *self = this;
    asm {
      mov eax, self   ; the object's address
      inc DWORD PTR [eax + count]
    }
    return count;
  }
  asm int Last() {          ; it's all assembly }
    mov eax, [ecx + count]
    ret
  }
};

template <class T> struct Sizes {
  static asm int One() { mov eax, T
                         ret }
  static asm int Two();
};

template <class T> asm int Sizes<T>::Two() {
  int unused;
  mov eax, 2 * T
  ret
}

template <class T> asm int SizeOf(T) {
  mov eax, T
  ret
}

template <class T> T Negated(T value) {
  asm { not value
        inc value }
  return value;
}

__declspec(naked) int Naked(int, int) {
  asm {
    mov eax, [esp + 4]
    sub eax, [esp + 8]
    ret
  }
}

static double Root(double value) {
  asm {
    fld value
    fsqrt
    fstp value
  }
  return value;
}

// The x87 is usable again when the result is computed.
static double AfterMmx(double value, int twice) {
  asm { movd mm0, twice }
  return twice ? value * 2 : value + 1;
}

int main() {
  Counter counter = {0, 5};
  CHECK(Names(1) == 2 * (20 + 7 + 4 + 4 + 8) + 4);
  CHECK(Jumps(3) == 306 && Jumps(1) == 10001);
  CHECK(Indirect(5) == 20);
  for (int i = 1; i < 3; ++i) CHECK(Implicit(i, 2, 3) == (i + 2) * 5 + 2 * i + 8);
  CHECK(AcrossStatements(2, 3) == 17);
  CHECK(counter.Next() == 6 && counter.Next() == 7);
  CHECK(counter.Last() == 7 && SizeOf(1.0) == 8);
  CHECK(Sizes<short>::One() == 2 && Sizes<short>::Two() == 4);
  CHECK(AfterMmx(1.5, 1) == 3 && AfterMmx(1.5, 0) == 2.5);
  CHECK(Negated(5) == -5 && Negated(short(-3)) == 3);
  CHECK(Naked(9, 2) == 7);
  CHECK(Root(2.25) == 1.5);
  CHECK(Owned() == 11 && owned == 12);
  return FAILURES;
}
