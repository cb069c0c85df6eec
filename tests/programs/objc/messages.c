/* Classes, messages of every shape, and the records that describe them. TARGETS: ppc */
#define IMPLEMENT_ROOT
#include <stdarg.h>

#include "check.h"
#include "root.h"

#define SAME(a, b) (strcmp((const char *)(a), b) == 0)

typedef struct Point { long x, y; } Point;
union Either { char c; double d; };

@protocol Named
- (const char *)name;
@end

@protocol Measured <Named>
- (double)area;
+ (int)corners;
@end

@class Square, Unused;

@interface Shape : Root <Measured> {
@public
  Point origin;
@protected
  short scale;
@private
  char tag[3];
}
typedef int DeclaredInside;
+ (int)both;
- (double)both;
- (Point)origin;
+ (Point)unit;
- (void)moveX:(long)x y:(long)y;
- (int)pair:(int)a :(int)b;
- (long)sum:(int)count, ...;
- (double)a:(int)a b:(double)b c:(long long)c d:(float)d e:(Point)e f:(char)f g:(int)g h:(int)h;
- (long long)wide;
- (oneway void)fill:(out int *)place from:(in const char[])text;
- (int)in:(int)a break:(int)b;
- (SEL)ownSelector;
- (Square *)asSquare;
@end

@interface Square : Shape {
  double side;
}
- initWithSide:(double)length;
@end

@implementation Shape
static int helper(int n) { return n + 1; }
+ (int)corners { return 0; }
+ (int)both { return 7; }
- (double)both { return 2.5; }
- (double)area { return 0; }
- (const char *)name { return "shape"; }
- (Point)origin { return origin; }
+ (Point)unit { Point unit = {1, 1}; return unit; }
- (void)moveX:(long)dx y:(long)dy { origin.x += dx; self->origin.y += dy; scale = 3; }
- (int)pair:(int)a :(int)b { return helper(a * 10 + b); }
- (long)sum:(int)count, ... {
  va_list rest;
  long sum = 0;
  va_start(rest, count);
  while (count-- > 0) sum += (long)va_arg(rest, double);
  va_end(rest);
  return sum;
}
- (double)a:(int)a b:(double)b c:(long long)c d:(float)d e:(Point)e f:(char)f g:(int)g h:(int)h {
  return a + b + c + d + e.x + e.y + f + g + h;
}
- (long long)wide { return 0x123456789LL; }
- (oneway void)fill:(out int *)place from:(in const char[])text { *place = text[1]; }
- (int)in:(int)a break:(int)b { return a - b; }
- (SEL)ownSelector { return _cmd; }
- (Square *)asSquare { return (Square *)self; }
@end

@implementation Square
+ (int)corners { return [super corners] + 4; }
+ (Point)unit { Point unit = [super unit]; unit.y = [self both]; return unit; }
- initWithSide:(double)length {
  self = [super init];
  side = length;
  return self;
}
- (double)area { return [super area] + side * side; }
- (Point)origin { Point p = [super origin]; p.x += scale; return p; }
@end

/* Without an interface. A message to super starts above the method's class, not the object's. */
@implementation Tile : Square {
  int first, second;
}
- (double)area { first = 1; second = 2; return [super area] + first * 100 + second * 10; }
@end

struct Opened { @defs(Square) };

static void Messages(void) {
  Square *square = [[Square alloc] initWithSide:3];
  Shape *shape = square;
  id any = shape;
  id<Measured> measured = square;
  Point point = {10, 20};
  int place = 0;

  CHECK([shape area] == 9 && [any area] == 9 && [measured area] == 9);
  CHECK(SAME([measured name], "shape") && SAME([any className], "Square"));
  CHECK([Shape corners] == 0 && [Square corners] == 4 && [Tile corners] == 4);
  CHECK([Square both] == 7 && [square both] == 2.5);
  CHECK([[[Tile alloc] initWithSide:2] area] == 124);
  [square moveX:1.9 y:'\2'];
  CHECK([shape origin].x == 4 && [any origin].y == 2 && square->origin.x == 1);
  CHECK([Square unit].x == 1 && [Square unit].y == 7);
  CHECK([any pair:1 :[any pair:0 :1]] == 13 && [any in:5 break:2] == 3);
  CHECK([shape sum:0] == 0 && ([shape sum:5, 1.0f, 2.0, 3.0, 4.0, 5.0]) == 15);
  CHECK([shape a:1 b:2 c:4 d:.5 e:point f:8 g:100 h:1000] == 1145.5);
  CHECK([shape wide] == 0x123456789LL);
  [shape fill:&place from:"ab"];
  CHECK(place == 'b');
  CHECK([shape ownSelector] == @selector(ownSelector) && SAME(@selector(pair::), "pair::"));
  CHECK((place ? any : shape) == square && [[shape asSquare] area] == 9);
  CHECK(((struct Opened *)square)->side == 3 && ((struct Opened *)square)->scale == 3);
  CHECK(objc_msgSend(any, @selector(init)) == any);
  CHECK([(id)((struct Opened *)square)->isa init] == (id)any->isa);

  shape = nil;
  CHECK([shape init] == nil && [shape wide] == 0 && [shape a:1 b:2 c:3 d:4 e:point f:5 g:6 h:7] == 0);
  [shape origin];
}

static void Records(void) {
  Class shape = ((id)[Shape alloc])->isa;
  struct objc_ivar *ivars = shape->ivars->ivars;
  Protocol *measured = @protocol(Measured);
  static id greeting = @"hello";

  CHECK(shape->info == CLS_CLASS && shape->isa->info == CLS_META && shape->isa->isa == shape->isa);
  CHECK(SAME(shape->super_class->name, "Root") && shape->instance_size == sizeof(Shape));
  CHECK(shape->ivars->count == 3 && SAME(ivars[0].type, "{Point=ll}") && ivars[1].offset == 12);
  CHECK(SAME(ivars[2].name, "tag") && SAME(ivars[2].type, "[3c]"));
  CHECK(shape->isa->methods->count == 3 && shape->protocols == shape->isa->protocols);
  CHECK(shape->protocols->count == 1 && (void *)shape->protocols->protocols[0] == measured);
  CHECK(SAME(measured->name, "Measured") && SAME([measured className], "Protocol"));
  CHECK(measured->instanceMethods->count == 2 && measured->classMethods->count == 1);
  CHECK((void *)measured->protocols->protocols[0] == @protocol(Named));
  CHECK([greeting length] == 5 && SAME([@"a" "b" text], "ab") && @"x" != @"x");

  CHECK(SAME(@encode(Point *), "^{Point}") && SAME(@encode(int[4]), "[4i]"));
  CHECK(SAME(@encode(union Either), "(Either=cd)") && sizeof @encode(char *) == 2);
  CHECK(SAME(@encode(struct { id a; Class b; Shape *c; SEL d; char *e; unsigned f : 3; }), "{=@@@:*b3}"));
  CHECK(SAME(@encode(struct { unsigned long long a; long double b; void (*c)(void); }), "{=QD^?}"));
}

int main(void) {
  Messages();
  Records();
  return FAILURES;
}
