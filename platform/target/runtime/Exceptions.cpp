// Throwing. The stack is walked twice: once to learn that a handler exists, and once more to run
// the clean-ups on the way to it.
//
// A class is named "!Name!" by a handler, and a pointer to it "*Name!", or "*1Name!" when it points
// to a const class (2 is volatile, 3 both). What is thrown lists the class and its public bases,
// each with its offset: "!Derived!!Base!4!".
#include <exception>
#include <stdlib.h>
#include <string.h>

#include "Unwind.h"

struct Thrown {
  const char *type;
  char *object;
  void *destructor;
};

// Visits the actions of all frames, from the innermost outward.
class Walk {
 public:
  Walk(const Frame *start) : frame(*start) { hasTable = __find_actions(&frame); }

  // Running out of frames is a kTerminate action.
  void Next() {
    while (hasTable && !__next_action(&frame, &action)) {
      __leave_frame(&frame);
      hasTable = __find_actions(&frame);
    }
    if (!hasTable) action.kind = kTerminate;
  }

  Frame frame;
  Action action;

 private:
  int hasTable;
};

static int FindBase(const char *hierarchy, const char *name, long *offset) {
  size_t length = strlen(name);
  while (*hierarchy) {
    const char *number = strchr(hierarchy, '!') + 1;
    *offset = atol(number);
    if (strncmp(hierarchy, name, length) == 0) return 1;
    hierarchy = strchr(number, '!') + 1;
  }
  return 0;
}

// The qualifiers of the class that a "*" string points to; returns the name after them.
static const char *SkipClassQualifiers(const char *type, int *qualifiers) {
  *qualifiers = *type >= '0' && *type <= '9' ? *type++ - '0' : 0;
  return type;
}

// A pointer converts to void*, and may gain qualifiers at a level if all before it are const.
static int PointerConverts(const char *thrown, const char *caught) {
  int from = 0, to, mayGain = 1;
  const char *target = __pointee(caught, &to);
  if (target && *target == VOID_TYPE) {
    if (*thrown == '*') SkipClassQualifiers(thrown + 1, &from);
    if (*thrown == '*' || __pointee(thrown, &from)) return (from & ~to) == 0;
  }
  while ((target = __pointee(caught, &to)) != 0) {
    caught = target;
    thrown = __pointee(thrown, &from);
    if (!thrown || (from & ~to) || (from != to && !mayGain)) return 0;
    mayGain = mayGain && (to & kConst);
  }
  return strcmp(thrown, caught) == 0;
}

// Tells whether a handler takes the thrown type, and at what offset it finds its part.
static int Catches(const char *caught, const char *thrown, long *offset) {
  *offset = 0;
  if (!caught) return 1;
  if (*caught == '!') return *thrown == '!' && FindBase(thrown + 1, caught + 1, offset);
  if (*caught == '*') {
    int from, to;
    if (*thrown != '*') return 0;
    thrown = SkipClassQualifiers(thrown + 1, &from);
    caught = SkipClassQualifiers(caught + 1, &to);
    return (from & ~to) == 0 && FindBase(thrown, caught, offset);
  }
  return PointerConverts(thrown, __skip_reference(caught));
}

static int IsAllowed(const char *thrown, const char **types, long count) {
  long offset;
  for (long i = 0; i < count; ++i) {
    if (Catches(types[i], thrown, &offset)) return 1;
  }
  return 0;
}

static int Stops(const Action &action, const char *type) {
  long offset;
  if (action.kind == kCatch) return Catches(action.type, type, &offset);
  if (action.kind == kCheckSpecification) return !IsAllowed(type, action.allowedTypes, action.count);
  if (action.kind == kTerminate) terminate();
  return 0;
}

// Nobody throws this. Its handler marks the frame that runs the clean-ups of an exception, and the
// handler's state leads to the walk of that exception.
struct __Unwinding {};
const char kUnwindingType[] = "!__Unwinding!";

// The innermost active handler keeps its object until the exception leaves that handler.
static void FindRethrown(const Frame *thrower, Thrown *thrown) {
  Walk walk(thrower);
  do {
    walk.Next();
    if (walk.action.kind == kTerminate) terminate();
    // The handlers that an exception has left are still on the stack, but no longer active.
    if (walk.action.kind == kCatch && walk.action.type && !strcmp(walk.action.type, kUnwindingType)) {
      walk = *(const Walk *)walk.action.state->caught;
      walk.action.kind = kNothing;
    }
  } while (walk.action.kind != kLeaveHandler);
  thrown->type = walk.action.state->type;
  thrown->object = walk.action.state->object;
}

extern "C" void __end__catch(HandlerState *state) {
  void *destructor = state->destructor;
  state->destructor = 0;
  if (destructor) __call_member(DESTROY_COMPLETE, state->object, destructor);
}

static void CleanUp(const Action &action, Thrown *thrown) {
  if (action.kind == kDestroy) {
    for (size_t i = action.count; i > 0; --i) {
      __call_member(action.flag, action.object + (i - 1) * action.size, action.function);
    }
  } else if (action.kind == kDelete) {
    ((void (*)(void *))action.function)(action.object);
  } else if (action.kind == kLeaveHandler) {
    if (action.state->object != thrown->object) {
      __end__catch(action.state);
    } else if (action.state->destructor) {
      thrown->destructor = action.state->destructor;
    }
  }
}

// Runs the clean-ups up to the action that stops the exception. None of them may throw.
static void Unwind(Walk *walk, Thrown *thrown) {
#pragma exception_terminate
#pragma exception_magic
  try {
    ((HandlerState *)&__exception_magic)->caught = walk;
    for (walk->Next(); !Stops(walk->action, thrown->type); walk->Next()) {
      CleanUp(walk->action, thrown);
    }
  } catch (__Unwinding &) {
  }
}

static void HandOver(const Thrown &thrown, const Action &action) {
  HandlerState *state = action.state;
  state->object = thrown.object;
  state->type = thrown.type;
  state->destructor = thrown.destructor;
  if (action.kind == kCheckSpecification) {
    state->allowedCount = action.count;
    state->allowedTypes = action.allowedTypes;
    return;
  }
  long offset;
  Catches(action.type, thrown.type, &offset);
  if (*thrown.type == '*' && offset != 0) {
    char *pointer = *(char **)thrown.object;
    state->adjustedPointer = pointer ? pointer + offset : pointer;
    state->caught = &state->adjustedPointer;
  } else {
    state->caught = thrown.object + offset;
  }
}

void __throw_from(const Frame *thrower, const char *type, char *object, void *destructor) {
  Thrown thrown;
  thrown.type = type;
  thrown.object = object;
  thrown.destructor = destructor;
  if (!type) FindRethrown(thrower, &thrown);

  Walk search(thrower);
  do search.Next();
  while (!Stops(search.action, thrown.type));

  Walk unwind(thrower);
  Unwind(&unwind, &thrown);
  HandOver(thrown, unwind.action);
  __enter_handler(&unwind.frame, unwind.action.handler, thrower);
}

// A specification was violated. The handler may still throw something that it allows.
extern "C" void __unexpected(HandlerState *state) {
#pragma exception_magic
  try {
    unexpected();
  } catch (...) {
    const char *type = ((HandlerState *)&__exception_magic)->type;
    if (IsAllowed(type, state->allowedTypes, state->allowedCount)) throw;
  }
  terminate();
}
