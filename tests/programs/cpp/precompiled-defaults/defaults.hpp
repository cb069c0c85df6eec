// A default argument that builds an object with a destructor, and so a temporary in each caller.
#pragma once

static int destroyed = 0;

struct Counted {
  int value;
  Counted(int v) : value(v) {}
  ~Counted() { ++destroyed; }
};

inline int Twice(const Counted& counted = Counted(7)) { return 2 * counted.value; }
