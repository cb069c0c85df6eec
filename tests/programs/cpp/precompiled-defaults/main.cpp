// The header's default argument brings the unit its only temporary, which must still be destroyed
// once the call is done. PRECOMPILE: defaults.hpp
#include "defaults.hpp"

#include "check.h"

int main() {
  const int first = Twice();
  CHECK(first == 14 && destroyed == 1);
  const int second = Twice();
  CHECK(second == 14 && destroyed == 2);
  return FAILURES;
}
