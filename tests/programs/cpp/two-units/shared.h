// Both units instantiate these templates and need these tables; the program has one of each.
#include <stdlib.h>
#include <typeinfo>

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

// A static member that needs construction is built once, whichever unit comes first.
extern int built;
struct Resource {
  Resource(int value = 0) : number(++built + value) {}
  ~Resource() {
    if (--built < 0) abort();
  }
  int number;
};
template <class T>
struct Owner {
  static Resource single, row[3];
  static int& Calls();
};
template <class T> Resource Owner<T>::single(10);
template <class T> Resource Owner<T>::row[3];
template <class T> int& Owner<T>::Calls() {
  static int calls;
  return calls;
}
extern Resource inOther;
Resource* SingleInOther();

// The statics of a function that each unit defines are those of the one function.
inline int NextTicket() {
  static int ticket;
  return ++ticket;
}
inline Resource& SharedResource() {
  static Resource resource(100);
  return resource;
}
template <class T> int Tally(T) {
  static int outer;
  int inner;
  {
    static int outer = 10;
    inner = ++outer;
  }
  return ++outer * 100 + inner;
}
struct Clerk {
  int Serve() {
    static int served;
    return ++served;
  }
};
// A static inline function and one of an unnamed name space are those of each unit, and so are
// their statics.
static inline int Visits() {
  static int visits;
  return ++visits;
}
namespace {
inline int Rounds() {
  static int rounds;
  return ++rounds;
}
}  // namespace
// The statics of a function lie in the image that holds it, whatever the pragmas import or export.
#pragma import on
static int Imported() {
  static int calls = 40;
  return ++calls;
}
#pragma import off
#pragma export on
inline int Exported() {
  static int calls;
  return ++calls;
}
#pragma export off
int TicketInOther();
int ImportedInOther();
int ExportedInOther();
int TallyInOther();
int RoundsInOther();
int VisitsInOther();
int (*UnitInOther())();
int ServeInOther();
Resource* SharedResourceInOther();

// A class defined in a function that each unit defines is one class of the program: its
// members and their statics, its table and its type.
struct Shape {
  virtual int Sides() = 0;
};
inline Shape* Square(Shape* probe) {
  struct Square : Shape {
    int Sides() {
      static int calls;
      return 40 + ++calls;
    }
  };
  return probe ? dynamic_cast<Square*>(probe) : new Square;
}
inline int Laps() {
  enum Step { kStep = 1 };
  struct Lap {
    int Next(Step step) {
      static int laps;
      return laps += step;
    }
  };
  return Lap().Next(kStep);
}
inline int Alarm(bool raise) {
  struct Signal {
    int code;
  };
  if (raise) {
    Signal signal = {7};
    throw signal;
  }
  try {
    extern void AlarmInOther();
    AlarmInOther();
  } catch (Signal& signal) {
    return signal.code;
  } catch (...) {
  }
  return 0;
}
template <class T> inline const type_info& Kind(T) {
  struct Mark {};
  return typeid(Mark);
}
// Those of a static inline function and of a function in an unnamed name space are each unit's.
static inline const type_info& OwnKind() {
  struct Mark {};
  return typeid(Mark);
}
namespace {
inline int OwnLaps() {
  struct Lap {
    int Next() {
      static int laps;
      return ++laps;
    }
  };
  return Lap().Next();
}
}  // namespace
Shape* SquareInOther(Shape* probe);
int LapsInOther();
const type_info& KindInOther();
const type_info& OwnKindInOther();
int OwnLapsInOther();

// Each unit has its own description of a type.
void ThrowInOther();

// Each unit has its own classes in an unnamed name space, with their own tables, instances and type
// information.
namespace {
struct Front {
  virtual void Shift() {}
};
struct Private : Front, Keyed {
  inline int Key();
};
}
template <class T>
struct PrivateCount {
  static int count;
};
template <class T> int PrivateCount<T>::count = 1;
Keyed* PrivateInOther();
void ThrowPrivateInOther();
