#define IMPLEMENT_ROOT
#include "counter.h"

@implementation Counter
- (int)next { return ++count; }
- (int)replaced { return 0; }
@end
