/* The classes that a program has to bring: a root, and those of protocols and constant strings. */
#include <objc.h>
#include <stdlib.h>
#include <string.h>

#pragma objective_c on

@interface Root {
  Class isa;
}
+ alloc;
- init;
- (void)dealloc;
- (const char *)className;
@end

@interface Protocol : Root {
@public
  const char *name;
  struct objc_protocol_list *protocols;
  struct objc_method_description_list *instanceMethods, *classMethods;
}
@end

@interface NSConstantString : Root {
  const char *text;
  long length;
}
- (long)length;
- (const char *)text;
@end

extern int liveObjects;

#ifdef IMPLEMENT_ROOT
int liveObjects;

@implementation Root
+ alloc {
  id object = (id)calloc(1, ((Class)self)->instance_size);
  object->isa = (Class)self;
  ++liveObjects;
  return object;
}
- init { return self; }
- (void)dealloc {
  --liveObjects;
  free(self);
}
- (const char *)className { return isa->name; }
@end

@implementation Protocol
@end

@implementation NSConstantString
- (long)length { return length; }
- (const char *)text { return text; }
@end
#endif
