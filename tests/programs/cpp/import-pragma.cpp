// What a unit defines under the import pragma, or with a dllimport word, is its own: its data is
// read and written in place, and its inline functions are called directly where they are not
// expanded, also from code compiled before the definition. A function that code already calls by
// its name goes on being called so when the pragma declares it again.
#include "check.h"

int Plain();
int PlainFirst() { return Plain(); }

#pragma import on
int Plain();
int PlainAfter() { return Plain(); }
extern int declaredFirst;
inline int Later(int value);
int Early() { return Later(declaredFirst); }
int declaredFirst = 6;
int counter = 7;
int zeroed;
int table[3] = {1, 2, 3};
inline int Later(int value) { return value + 1; }
struct Box {
  int Get() const { return value * 2; }
  static int made;
  int value;
};
int Box::made = 5;
int Bump() {
  counter += Later(counter);
  table[zeroed] += Box::made;
  return ++zeroed;
}
#pragma import off
__declspec(dllimport) int given = 9;
int Plain() { return 3; }

int main() {
  int (*later)(int) = Later;
  int (Box::*get)() const = &Box::Get;
  const Box box = {4};
  CHECK(Early() == 7 && PlainFirst() == 3 && PlainAfter() == 3);
  CHECK(Bump() == 1 && counter == 15 && zeroed == 1 && table[0] == 6);
  CHECK(later(given) == 10 && (box.*get)() == 8 && box.Get() == 8);
  int *place = &counter;
  *place = 1;
  CHECK(counter == 1 && Bump() == 2 && counter == 3 && table[1] == 7);
  given += declaredFirst;
  CHECK(given == 15 && &given == &given + 0);
  return FAILURES;
}
