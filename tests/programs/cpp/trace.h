// Objects that write their life into a log: 'a' when they are built, 'A' when they are destroyed.
#include "check.h"

static char traceLog[200];
static int traceLength;
static void note(char c) { traceLog[traceLength++] = c; }

// Whether the log reads as expected; empties it.
static int traced(const char *expected) {
  int i = 0;
  note(0);
  while (expected[i] && expected[i] == traceLog[i]) i++;
  traceLength = 0;
  if (expected[i] != traceLog[i]) printf("the log is \"%s\"\n", traceLog);
  return expected[i] == traceLog[i];
}

struct Traced {
  Traced(char letter = 'x') : name(letter) { note(name); }
  Traced(const Traced &other) : name(other.name + 1) { note(name); }
  ~Traced() { note(name - 'a' + 'A'); }
  operator int() const { return name != 'z'; }
  char name;
};
