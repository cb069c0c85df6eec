/* Nothing refers to this file, and still its methods are found. */
#include "counter.h"

@implementation Counter (Extras)
- (int)skip:(int)steps { count += steps; return [self next]; }
+ (int)version { return 3; }
- (int)replaced { return [super answer]; }
@end

@implementation Root (Everyone)
- (int)answer { return 42; }
@end
