// Between the exception machinery and each processor's tables and frames.
#ifndef UNWIND_H
#define UNWIND_H

#include "Runtime.h"
#include "Target.h"

// The 24 bytes that a function keeps for each try statement and exception specification.
struct HandlerState {
  char *object;
  const char *type;
  void *destructor;  // null while an outer handler owns the object
  union {
    void *caught;  // what the handler's parameter is initialized from
    long allowedCount;
  };
  union {
    char *adjustedPointer;  // the value of a caught pointer to a base
    const char **allowedTypes;
  };
  void *stackPointer;
};

enum ActionKind {
  kNothing,  // a clean-up whose condition is false
  kDestroy,
  kDelete,
  kCatch,
  kLeaveHandler,
  kCheckSpecification,
  kTerminate
};

// One record of a function's table, with its variables looked up in the frame.
struct Action {
  ActionKind kind;
  char *object;
  void *function;
  int flag;  // for the destructor
  size_t count;
  size_t size;
  const char *type;  // null catches everything
  const char **allowedTypes;
  char *handler;
  HandlerState *state;
};

// Each processor's Target.h defines Frame: the registers of one function at a call.

// Finds the table of the frame's function and the actions at its call; false when it has no table.
int __find_actions(Frame *frame);
// Decodes the next of those actions; false after the last.
int __next_action(Frame *frame, Action *action);
// Turns the frame into its caller's.
void __leave_frame(Frame *frame);
// Continues at a handler of the frame's function, with the stack pointer still below the thrower's
// frame, where the thrown object lies.
void __enter_handler(Frame *frame, char *handler, const Frame *thrower);

// For the types that are written in the mangler's encoding.
enum { kConst = 1, kVolatile = 2 };
const char *__skip_reference(const char *type);
// What a pointer to an object points to, and its qualifiers; null for any other type.
const char *__pointee(const char *type, int *qualifiers);

// What __throw calls once it has saved the registers.
extern "C" void __throw_from(const Frame *thrower, const char *type, char *object, void *destructor);

#endif
