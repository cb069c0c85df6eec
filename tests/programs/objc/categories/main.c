/* Classes, subclasses and categories in different files. TARGETS: ppc */
#include "check.h"
#include "counter.h"

@implementation Fast : Counter
- (int)next { return [super next] * 10; }
- (int)skip:(int)steps { return [super skip:steps] + 1; }
@end

int main(void) {
  Counter *plain = [Counter alloc], *fast = [Fast alloc];
  CHECK([plain skip:2] == 3 && [fast skip:2] == 31);
  CHECK([Fast version] == 3 && [fast answer] == 42 && [plain replaced] == 42);
  return FAILURES;
}
