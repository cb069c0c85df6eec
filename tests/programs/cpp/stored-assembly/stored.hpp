// Inline functions whose bodies hold assembly. Each expansion has variables and labels of its own.
#pragma once

static int shared = 5;
typedef struct { int low, high; } Pair;
inline int Twice(int n) { return 2 * n; }

#ifdef __INTEL__
inline int AddShared(int x) {
  int result;
  asm {
    mov eax, x
    add eax, shared
    mov result, eax
  }
  return result;
}

// Labels of the assembly and of C.
inline int CountDown(int n) {
  int steps = 0;
again:
  asm {
    inc steps
    dec n
    jnz again
    jmp done
  }
  steps = 100;
done:
  return steps;
}

// The argument is written, so the caller's variable must not stand for it.
inline int Negated(int value) {
  asm { neg value }
  return value;
}

inline int HighOf(const Pair *pair) {
  int result;
  asm {
    mov ecx, pair
    mov eax, [ecx + Pair.high]
    mov result, eax
  }
  return result;
}

inline int CallsTwice(int n) {
  int result;
  asm {
    push n
    call Twice
    add esp, 4
    mov result, eax
  }
  return result;
}

// Its result is in EAX, where only a call receives it.
inline int Seven() {
  asm { mov eax, 7 }
}

// Reads its argument where its own frame holds it, so it is never expanded.
inline int FromFrame(int n) {
  int result;
  asm {
    mov eax, [ebp + 8]
    mov result, eax
  }
  return result;
}

struct Counter {
  int padding, count;
  int Next() {
    Counter *self = this;
    asm {
      mov eax, self
      inc DWORD PTR [eax + count]
    }
    return count;
  }
  asm int Last() {
    mov eax, [ecx + count]
    ret
  }
};

template <class T> T Complement(T value) {
  asm { not value }
  return value;
}
#else
// Here assembly inside a function can only be empty.
inline int AddShared(int x) { asm {}; return x + shared; }
inline int CountDown(int n) { int steps = 0; asm {}; while (n--) ++steps; return steps; }
inline int Negated(int value) { asm {}; return -value; }
inline int HighOf(const Pair *pair) { asm {}; return pair->high; }
inline int CallsTwice(int n) { asm {}; return Twice(n); }
inline int FromFrame(int n) { asm {}; return n; }
inline int Seven() { asm {}; return 7; }
struct Counter {
  int padding, count;
  int Next() { asm {}; return ++count; }
  int Last() { return count; }
};
template <class T> T Complement(T value) { asm {}; return ~value; }
#endif

inline int AddSharedTwice(int x) { return AddShared(AddShared(x)); }
int OtherUnit();
