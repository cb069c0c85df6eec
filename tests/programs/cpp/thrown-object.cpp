// Where a thrown object lives and what a handler's state holds, and the run-time array helpers:
// constructors get the flag that builds virtual bases, destructors destroy them, null is no array,
// and a constructor that throws takes down only the elements built before it.
#pragma exceptions on
#include <stdlib.h>
#include <string.h>

#include "check.h"

static int bases, elements, fuse = -1;
static char order[20];
static int orderLength;

struct Base {
  Base() { ++bases; }
  ~Base() { --bases; }
};
struct Element : virtual Base {
  Element() : number(elements++) {
    if (number == fuse) throw number;
  }
  virtual ~Element() { order[orderLength++] = 'a' + number, --elements; }
  int number;
};
struct Plain {
  Plain() : value(3) {}
  int value;
};

// Too much for this program gives no memory, so that `new[]` sees null.
void *operator new(size_t size) { return size > 100000 ? 0 : malloc(size); }
void operator delete(void *block) { free(block); }

static void Arrays() {
  {
    Element local[9];
    CHECK(bases == 9 && elements == 9 && local[8].number == 8);
  }
  CHECK(bases == 0 && elements == 0);
  Element *many = new Element[3];
  CHECK(bases == 3 && many[2].number == 2);
  delete[] many;
  CHECK(bases == 0 && elements == 0 && strncmp(order + 9, "cba", 3) == 0);

  fuse = 4;
  orderLength = 0;
  try {
    Element broken[9];
    CHECK(0);
  } catch (int number) {
    order[orderLength] = 0;
    CHECK(number == 4 && bases == 0 && elements == 1 && strcmp(order, "dcba") == 0);
  }
  fuse = -1;
  elements = 0;

  CHECK(new Element[20000] == 0 && elements == 0);
  delete[] (Element *)0;
  Plain plain[10];
  CHECK(plain[9].value == 3);
}

struct Thrown {
  Thrown() { memset(bytes, 'x', sizeof bytes); }
  Thrown(const Thrown &other) { memcpy(bytes, other.bytes, sizeof bytes); }
  ~Thrown() { bytes[0] = 0; }
  char bytes[64];
};

// What a try statement keeps: the thrown object, its type, its destructor, the handler's object,
// and the stack pointer of the function.
struct HandlerState {
  void *object;
  const char *type;
  void *destructor;
  void *caught;
  void *adjusted;
  char *stackPointer;
};

static char *throwerLocal;

static void Throw() {
  char local = 0;
  throwerLocal = &local;
  throw Thrown();
}

// Uses stack below its caller, and tells where.
static char *Dig(int depth) {
  char room[256];
  memset(room, depth, sizeof room);
  return depth == 0 ? room : Dig(depth - 1) + (room[0] - depth);
}

// Through pointers, so that neither is expanded inline.
static void (*volatile throwThrown)() = Throw;
static char *(*volatile dig)(int) = Dig;

static void ThrownObject() {
  char here = 0;
  char *probe = dig(0);
#pragma exception_magic
  try {
    throwThrown();
  } catch (Thrown &thrown) {
    HandlerState *state = (HandlerState *)&__exception_magic;
    char *object = (char *)&thrown;
    CHECK(sizeof __exception_magic == 24);
    CHECK(state->object == object && state->caught == object && state->destructor != 0);
    CHECK(object < &here && object + sizeof thrown <= state->stackPointer);
    CHECK(object > throwerLocal - 4096 && object < throwerLocal + 4096);
    CHECK(dig(20) < object && thrown.bytes[0] == 'x' && thrown.bytes[63] == 'x');
  }
  CHECK(dig(0) == probe && here == 0);
}

int main() {
  Arrays();
  ThrownObject();
  return FAILURES;
}
