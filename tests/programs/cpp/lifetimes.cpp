// Objects are destroyed once, in reverse order, on every way out of their scope.
#include "trace.h"

// Has no constructor, so it can be set up with braces and only its end shows in the log, as its id
// at that time.
struct OnlyEnded { ~OnlyEnded() { note('0' + id); } int id; };
struct Base { int value; };
struct Derived : virtual Base { Derived() { value = 3; note('d'); } ~Derived() { note('D'); } };

int use(const Traced &) { note('.'); return 1; }
int byValue(Traced) { note('.'); return 1; }
// The default is evaluated anew at each call that leaves b out. In the nested call below the log
// is empty both times, so the result is (1 * 10 + 0) * 10 + 0 = 100.
int withDefault(int a, const int &b = traceLength + 0) { return a * 10 + b; }
Traced make(char c) { return Traced(c); }
// use returns 1, so the result is named 'm'. It is built before the temporary 't' and the local
// 'a' are destroyed, which gives "at.mTAM".
Traced makeAfterTemporary() { Traced a('a'); return Traced('l' + use(Traced('t'))); }

// Covers break, continue, goto and return. The returned traceLength is read before the locals are
// destroyed, so it is 3 and not 6.
int leave(int how) {
  Traced a('a');
  for (int i = 0; i < 2; i++) {
    Traced b('b');
    if (how == 0) break;
    Traced c('c');
    if (how == 1) continue;
    if (how == 2) goto out;
    if (how == 3) return traceLength;
  }
out:
  note('.');
  return 0;
}

void again() {
  int rounds = 0;
top:
  Traced a('a');
  // Jumping back above the declaration destroys a before it is built again.
  if (++rounds < 2) goto top;
}

// An object declared in a condition is built and destroyed once per round of a while, and in an if
// it lives through the else branch too. Traced 'z' counts as false here, which ends the while and
// picks the else.
void conditions() {
  char c = 'y';
  while (Traced t = c++) note('.');
  CHECK(traced("y.YzZ"));
  // c is '{' by now, so left runs through 2, 1 and 0. The object i is made once and dies when the
  // loop ends.
  for (Traced i('i'); int left = '}' - c; c++) note('0' + left);
  CHECK(traced("i21I"));
  if (Traced t = 'z') note('+'); else note('-');
  switch (const int k = 2) { case 2: note('0' + k); }
  CHECK(traced("z-Z2"));
}

// Temporaries live to the end of the full expression, so both sides of a comma overlap. Those in
// an if condition are gone before its branch runs, and an operand that is skipped builds none.
void temporaries(int yes, int no) {
  use(Traced('a')), use(Traced('b'));
  CHECK(traced("a.b.BA"));
  no && use(Traced('a'));
  yes && use(make('b'));
  no ? use(Traced('c')) : use(Traced('d'));
  CHECK(traced("b.Bd.D"));
  if (use(Traced('a')) && use(Traced('b'))) note('!');
  CHECK(traced("a.b.BA!"));
  for (int i = 0; i < 2; i++) i && use(Traced('a'));
  Traced named('m');
  // The parameter is a copy, which bears the next letter, 'n'. named itself goes when the function
  // returns, and main checks its 'M'.
  byValue(named);
  CHECK(traced("a.Amn.N"));
  CHECK(withDefault(withDefault(1)) == 100);
}

// A temporary passed through here is not kept alive by the reference that receives the result, so
// it dies at the end of that declaration.
const Traced &pass(const Traced &t) { return t; }

void references() {
  { const Traced &r = Traced('a' + use(Traced('t'))); note('.'); }
  CHECK(traced("t.bT.B"));
  { const Traced &r = make('a'); const Traced &dangling = pass(Traced('b')); note('.'); }
  CHECK(traced("abB.A"));
  { const Base &b = Derived(); note('0' + b.value); }
  // Bound directly to the temporary, the reference keeps the whole Derived alive, and its
  // destructor runs although the reference names Base.
  CHECK(traced("d3D"));
  { const Traced &r = traceLength ? Traced('a') : Traced('b'); note('.'); }
  CHECK(traced("b.B"));
  { OnlyEnded one = {1}; const OnlyEnded &r = OnlyEnded(one); one.id = 2; note('.'); }
  // The copy keeps id 1 and was built after one, so it goes first.
  CHECK(traced(".12"));
}

void arrays() {
  { Traced few[2], given[3] = {'a', 'b'}; }
  CHECK(traced("xxabxXBAXX"));
  { Traced many[3][3]; note('.'); }
  CHECK(traced("xxxxxxxxx.XXXXXXXXX"));
  { OnlyEnded one = {1}; OnlyEnded copy = one; copy.id = 2; }
  CHECK(traced("21"));
}

struct Mixed { int fixed; int computed; unsigned low : 3, high : 5; };
int five() { return 5; }
// Mixes constants with results of calls, which must be filled in when the program starts without
// disturbing the bit-field beside them.
Mixed mixed = {1, five(), 2, five()};
const int &boundResult = five();
Traced first('f'), group[2];

// Adds to cells[1]: 0 + 2.5 is cut to 2 on storing, and scaled takes that stored value.
int cells[2], scaled = (cells[five() - 4] += 2.5);
int *allocated = new int(five());
const Base &boundBase = Derived();
static union { int whole; char bytes[4]; };
char *const secondByte = &bytes[1];

// The statics are set up on the first call alone: 5 + 5 gives 10, then 6 + 5 gives 11, and 'o' is
// logged once.
int localStatics() {
  static Traced once('o');
  static int counter = five(), table[2] = {five(), 1};
  return counter++ + table[0];
}

int main() {
  // The log shows that the objects at file level were built before main, in the order they are
  // defined.
  CHECK(traced("fxxd") && boundBase.value == 3);
  CHECK(scaled == 2 && *allocated == 5 && secondByte == (char *)&whole + 1);
  CHECK(mixed.computed == 5 && mixed.low == 2 && mixed.high == 5 && boundResult == 5);
  CHECK(localStatics() == 10 && localStatics() == 11 && traced("o"));
  CHECK(leave(0) == 0 && traced("abB.A"));
  CHECK(leave(1) == 0 && traced("abcCBbcCB.A"));
  CHECK(leave(2) == 0 && traced("abcCB.A"));
  CHECK(leave(3) == 3 && traced("abcCBA"));
  again();
  CHECK(traced("aAaA"));
  makeAfterTemporary();
  CHECK(traced("at.mTAM"));
  conditions();
  temporaries(1, 0);
  CHECK(traced("M"));
  references();
  arrays();
  return FAILURES;
}
