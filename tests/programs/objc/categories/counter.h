#include "../root.h"

@interface Counter : Root {
  int count;
}
- (int)next;
- (int)replaced;
@end

@interface Counter (Extras)
- (int)skip:(int)steps;
+ (int)version;
@end

@interface Root (Everyone)
- (int)answer;
@end
