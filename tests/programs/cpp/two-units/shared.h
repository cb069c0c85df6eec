// Both units instantiate these templates and need these tables; the program has one of each.
template <class T>
struct Counter {
  static int count;
  virtual int Next();
};
template <class T> int Counter<T>::count = 0;
template <class T> int Counter<T>::Next() { return ++count; }

template <class T> T Twice(T value) { return value + value; }
template <class T> T DefinedInOther(T value);

struct Padding {
  virtual void Unused() {}
};
struct Keyed {
  virtual int Key();
};
struct Keyless : Padding, Keyed {
  int value;
  Keyless() : value(5) {}
  int Key() { return value; }
};

int NextInOther();
Keyed* MakeInOther();
int (*TwiceInOther())(int);
