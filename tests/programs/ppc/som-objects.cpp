// The code for SOM objects, run against a model of a run time that is just enough for it: it fills
// in the slots and the data resolvers, and notes what it is asked.
// TARGETS: ppc
// OPTIONS: -som
#include <stdlib.h>
#include <string.h>

#include "check.h"

// Declares three classes, supplies the run-time functions that their compiled code calls, and
// checks both results and the order of those calls. Events append characters to trace through
// Note; Traced compares the trace and clears it for the next check. Members are reached through
// the resolvers, which main sets before it creates an object. Overridden replaces slots for all
// objects, whatever their class, and so has to run last.
struct Environment { long major; };
struct Pair { long a, b; };
class SOMObject;

extern "C" {
void *somNewObjectInstance(void *classData, long major, long minor);
void *somReleaseObjectReference(void *object);
void *somParentNumResolve(void *classData, int parent, void *token);
}

class SOMObject {
 public:
#pragma SOMCallStyle OIDL
#pragma SOMReleaseOrder(somInit, somUninit, identity)
  SOMObject();
  ~SOMObject();
  virtual int identity();
};

// The release order below fixes the slots: deposit is slot 0, which Overridden relies on. retired
// names no member but still takes a place in the order.
class Account : public virtual SOMObject {
 public:
#pragma SOMReleaseOrder list deposit, retired, both, many, reference
  Account();
  ~Account();
  virtual long deposit(Environment *ev, long amount);
  virtual Pair both(Environment *ev, double rate);
  long many(Environment *ev, long a, long b, long c, long d, long e, long f, long g);
  long &reference(Environment *ev);
  long twice(Environment *) const { return 2 * balance; }
  long balance;
};
#pragma SOMClassVersion(Account, 3, 4)

class Savings : public virtual Account {
 public:
  long deposit(Environment *ev, long amount);
  int identity();
  char pad;
  double bonus;
};

static char trace[100];
static void Note(const char *event) { strcat(trace, event); }
static int Traced(const char *expected) {
  int same = strcmp(trace, expected) == 0;
  if (!same) printf("trace: %s\n", trace);
  trace[0] = 0;
  return same;
}

SOMObject::SOMObject() {}
SOMObject::~SOMObject() {}
int SOMObject::identity() { return 1; }

Account::Account() : balance(5) {}
Account::~Account() { Note("~"); }
long Account::deposit(Environment *ev, long amount) {
  ev->major = amount < 0;
  return balance += amount;
}
Pair Account::both(Environment *, double rate) {
  Pair pair = {balance, long(balance * rate)};
  return pair;
}
long Account::many(Environment *, long a, long b, long c, long d, long e, long f, long g) {
  return a + b + c + d + e + f + g;
}
long &Account::reference(Environment *) { return balance; }

long Savings::deposit(Environment *ev, long amount) {
  bonus += 1;
  Account::deposit(ev, amount);
  return 2 * balance;
}
int Savings::identity() { return 2; }

// The model. Every object has room for both classes, and no slot looks at the object's class.

struct ClassData {
  void *cls;
  void ***information;
  void *(*resolver)(void *);
  void *reserved[3];
  void *slots[5];
};
extern "C" ClassData SOMObjectClassData, AccountClassData, SavingsClassData;

static void *AccountData(void *object) { return (char *)object + 8; }
static void *SavingsData(void *object) { return (char *)object + 16; }
static void *accountDeposit;

void *somNewObjectInstance(void *classData, long major, long minor) {
  // An A needs the version 3, 4 as well as the class; an Account with a wrong version is noted as
  // S and fails the trace.
  Note(classData == &AccountClassData && major == 3 && minor == 4 ? "A" : "S");
  void *object = calloc(1, 32);
  ((void (*)(void *))AccountClassData.information[2][1])(object);
  return object;
}
void *somReleaseObjectReference(void *) { Note("r"); return 0; }
void *somParentNumResolve(void *classData, int parent, void *) {
  CHECK(classData == &SavingsClassData && parent == 1);
  return accountDeposit;
}

extern "C" {
void *__som_new(void *data, long major, long minor) {
  Note("n");
  return somNewObjectInstance(data, major, minor);
}
void __som_check_new(void *) { Note("0"); }
void __som_check_ev(Environment *ev) { Note(ev->major ? "!" : "."); }

// r12 points to a descriptor whose first word is the code address. The jump goes through the count
// register, so the link register still holds the caller's return address.
#define JUMP_TO_R12 smclass GL; lwz r0, 0(r12); mtctr r0; bctr
asm void _som_ptrgl4() { JUMP_TO_R12 }
asm void _som_ptrgl5() { JUMP_TO_R12 }
asm void _som_ptrgl_() { JUMP_TO_R12 }
}

static Environment environment;
static Environment *Next() { Note("e"); return &environment; }

static void Unchecked(Environment *ev) {
  Account *account = new Account;
  CHECK(account->deposit(ev, 2) == 7 && account->balance == 7 && account->twice(ev) == 14);
  CHECK(account->both(ev, 1.5).b == 10 && account->many(ev, 1, 2, 3, 4, 5, 6, 7) == 28);
  CHECK(account->identity() == 1 && &account->reference(ev) == AccountData(account));
  delete account;
  CHECK(Traced("Ar"));
  try {
    Account local;
    local.balance = 1;
    CHECK(local.deposit(ev, 1) == 2);
    // Unwinding must release local before the handler builds other, hence A, r, A, r.
    throw 0;
  } catch (int) {
    Account other;
  }
  CHECK(Traced("ArAr"));
}

#pragma SOMCheckEnvironment on
static void Checked(Environment *ev) {
  Account *account = new Account();
  // __som_new notes n before the A. Next must run just once, and its environment is checked after
  // the call; identity takes no environment and leaves no mark.
  CHECK(account->deposit(Next(), 1) == 6 && account->identity() == 1 && Traced("nAe."));
  account->reference(ev) = 3;
  // The negative deposit sets major to 1 and both doesn't reset it, so two calls are marked with
  // an exclamation mark.
  CHECK(account->deposit(ev, -1) == 2 && account->both(&environment, 2).b == 4 && Traced(".!!"));
}

#pragma SOMCallOptimization off
static void CheckedInLine(Environment *ev) {
  Account *account = new Account;
  // The test of major is now in line and __som_check_ev is called only if it isn't 0, so success
  // leaves no dot. This deposit also clears the 1 left by Checked.
  CHECK(account->deposit(Next(), 1) == 6 && account->both(ev, 2).a == 6 && Traced("Ae"));
  CHECK(account->deposit(Next(), -1) == 5 && Traced("e!"));
}
#pragma SOMCheckEnvironment off

static void Overridden(Environment *ev) {
  // Must be saved before slot 0 is replaced: somParentNumResolve returns it for Account::deposit,
  // and with the new slot Savings::deposit would call itself without end.
  accountDeposit = AccountClassData.slots[0];
  AccountClassData.slots[0] = SavingsClassData.information[2][0];
  SOMObjectClassData.slots[1] = AccountClassData.information[2][0];
  Savings *savings = new Savings;
  Account *account = savings;
  // From a balance of 5, the calls return 2 * 6 and 2 * 7; the qualified call below bypasses the
  // slot and returns 8.
  CHECK(account->deposit(ev, 1) == 12 && savings->deposit(ev, 1) == 14 && savings->bonus == 2);
  CHECK(savings->Account::deposit(ev, 1) == 8 && (void *)account == savings);
  account->~Account();
  CHECK(Traced("S~"));
}

int main() {
  AccountClassData.resolver = AccountData;
  SavingsClassData.resolver = SavingsData;
  Unchecked(&environment);
  Checked(&environment);
  CheckedInLine(&environment);
  Overridden(&environment);
  return FAILURES;
}
