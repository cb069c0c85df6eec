// Messages written as member calls, new and delete, and C++ inside methods. TARGETS: ppc
#define IMPLEMENT_ROOT
#include "check.h"
#include "root.h"

static int destroyed;

struct Guard {
  int value;
  Guard(int v) : value(v) {}
  Guard(const Guard &other) : value(other.value) {}
  ~Guard() { ++destroyed; }
};

@interface Cell : Root {
@public
  int value;
}
- (int)get;
- (int &)place;
- (void)set:(int)a plus:(int)b;
- (int)count:(int)first, ...;
- (Guard)guard;
- (void)fail;
+ (int)new;
- (int)delete;
@end

@interface Twice : Cell
@end

@implementation Cell
- (int)get { return value; }
- (int &)place { return value; }
- (void)set:(int)a plus:(int)b { value = a + b; }
- (int)count:(int)first, ... { return first; }
- (Guard)guard { return Guard(value); }
- (void)fail { Guard guard(0); throw value; }
+ (int)new { return 1; }
- (int)delete { return [Cell new] + 1; }
@end

@implementation Twice
- (int)get { return 2 * self->super::get(); }
@end

template <class T> T Read(id object, T) { return [object get]; }
inline int ReadInline(Cell *cell) { return [cell get]; }
static int Overloaded(Cell *) { return 1; }
static int Overloaded(double) { return 2; }

int main() {
  Cell *cell = new Twice;
  id any = cell;
  cell->set_plus(1, 2);
  CHECK(cell->value == 3 && cell->get() == 6 && (*cell).get() == 6);
  any->set_plus_(2.5, 2);
  CHECK(any->get() == 8 && cell->count_(4, 5, 6) == 4 && [cell delete] == 2);
  [cell place] = 5;
  CHECK(Read(any, 0.5) == 10 && ReadInline(cell) == 10 && Overloaded(any) == 1);

  CHECK([cell guard].value == 5);
  destroyed = 0;
  try {
    Guard outer(0);
    [cell fail];
    CHECK(0);
  } catch (int thrown) {
    CHECK(thrown == 5 && destroyed == 2);
  }

  delete cell;
  any = new Cell;
  delete any;
  CHECK(liveObjects == 0);
  return FAILURES;
}
