#include "shared.h"

template <class T> T DefinedInOther(T value) { return value + 1; }
template long DefinedInOther<long>(long);

int Keyed::Key() { return 1; }
int NextInOther() { return Counter<int>().Next(); }
Keyed* MakeInOther() { return new Keyless; }
int (*TwiceInOther())(int) {
  int (*function)(int) = Twice;
  return function;
}

int built;
Resource inOther;
static Resource own;
int TicketInOther() { return NextTicket(); }
int ImportedInOther() { return Imported(); }
int ExportedInOther() { return Exported(); }
int RoundsInOther() { return Rounds(); }
int VisitsInOther() { return Visits(); }
static inline int Unit() { return 2; }
int (*UnitInOther())() { return Unit() == 2 ? Unit : 0; }
int TallyInOther() { return Tally(1); }
int ServeInOther() { return Clerk().Serve(); }
Resource* SharedResourceInOther() { return &SharedResource(); }
Shape* SquareInOther(Shape* probe) { return Square(probe); }
int LapsInOther() { return Laps(); }
void AlarmInOther() { Alarm(true); }
const type_info& KindInOther() { return Kind(1); }
const type_info& OwnKindInOther() { return OwnKind(); }
int OwnLapsInOther() { return OwnLaps(); }
Resource* SingleInOther() { return ++Owner<int>::Calls(), &Owner<int>::single; }
void ThrowInOther() { throw Counter<int>(); }

inline int Private::Key() { return 20 + PrivateCount<Private>::count++; }
Keyed* PrivateInOther() { return new Private; }
void ThrowPrivateInOther() { throw Private(); }
