// Two hundred locals with destructors and three hundred statements in a try, whose clean-up lists
// are more than the x86's exception table reaches; a throw from any statement unwinds them all.
// TARGETS: ppc
#define MANY_HUNDREDS
#include "cpp/many-clean-ups.cpp"
