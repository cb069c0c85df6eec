// Doubles its argument, under an unmangled name for symbol lookup.
extern "C" int Twice(int value) { return 2 * value; }
