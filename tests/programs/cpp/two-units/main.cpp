// OPTIONS: -RTTI on
#include "check.h"
#include "shared.h"

// Alternates calls made here with calls into the other unit and compares counters, addresses and
// types. A counter that both units share reads 1, 2, 3 across the calls, while one that each has
// for itself reads 1, 1, 2. The counters keep their values between checks, so neither the checks
// nor the calls within them can be reordered.
static Resource own;

// The other unit has a different function of this name.
static inline int Unit() { return 1; }

inline int Private::Key() { return 10 + PrivateCount<Private>::count++; }

int main() {
  Counter<int> counter;
  CHECK(counter.Next() == 1 && NextInOther() == 2 && Counter<int>::count == 2);
  int (*twice)(int) = Twice;
  // An inline function has one address in the whole program, whichever unit takes it.
  CHECK(twice == TwiceInOther() && Twice(4) == 8 && DefinedInOther(1L) == 2);
  Keyed keyed;
  Keyless keyless;
  Keyed* all[] = {&keyed, &keyless, MakeInOther()};
  CHECK(all[0]->Key() == 1 && all[1]->Key() == 5 && all[2]->Key() == 5);
  CHECK(dynamic_cast<Keyless*>(all[2]) == all[2]);
  Keyed* mine = new Private;
  CHECK(mine->Key() == 11 && PrivateInOther()->Key() == 21);
  Keyed* theirs = PrivateInOther();
  // The other unit's object isn't of the Private known here, so the cast gives null.
  CHECK(!dynamic_cast<Private*>(theirs) && typeid(*mine) != typeid(*theirs));
  int caught = 0;
  try {
    ThrowPrivateInOther();
  } catch (Private&) {
    caught = 1;
  } catch (Keyed&) {
    // The thrown object isn't this unit's Private either, so the handler for the base has to take
    // it.
    caught = 2;
  }
  CHECK(caught == 2);

  CHECK(built == 7 && own.number && inOther.number);
  CHECK(SingleInOther() == &Owner<int>::single && Owner<int>::Calls() == 1);
  CHECK(NextTicket() == 1 && TicketInOther() == 2 && NextTicket() == 3);
  CHECK(Rounds() == 1 && RoundsInOther() == 1);
  CHECK(Imported() == 41 && ImportedInOther() == 41 && Imported() == 42);
  CHECK(Exported() == 1 && ExportedInOther() == 2);
  CHECK(Visits() == 1 && VisitsInOther() == 1 && Visits() == 2 && VisitsInOther() == 2);
  int (*unit)() = Unit;
  CHECK(unit() == 1 && UnitInOther()() == 2 && Unit() == 1);
  CHECK(Tally(1) == 111 && TallyInOther() == 212 && Tally(2) == 313);
  CHECK(Clerk().Serve() == 1 && ServeInOther() == 2);
  CHECK(SharedResourceInOther() == &SharedResource() && SharedResource().number == 108);
  // Only one more than before, though both units asked for SharedResource().
  CHECK(built == 8);
  Shape* square = SquareInOther(0);
  CHECK(Square(square) == square && SquareInOther(Square(0)) != 0);
  CHECK(square->Sides() == 41 && Square(0)->Sides() == 42);
  CHECK(Laps() == 1 && LapsInOther() == 2 && Laps() == 3);
  CHECK(Alarm(false) == 7);
  CHECK(Kind(2) == KindInOther() && Kind('c') != KindInOther());
  CHECK(OwnKind() != OwnKindInOther() && OwnKind() == OwnKind());
  CHECK(OwnLaps() == 1 && OwnLapsInOther() == 1 && OwnLaps() == 2);
  try {
    // The thrown object has to pass the handler for Counter<long> and stop at the one for
    // Counter<int>.
    ThrowInOther();
  } catch (Counter<long>&) {
    CHECK(0);
  } catch (Counter<int>&) {
  }
  return FAILURES;
}
