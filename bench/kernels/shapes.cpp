// Small objects: inline operators, temporaries, a template and virtual calls.
struct Point {
  Point(int x, int y) : x(x), y(y) {}
  Point operator+(const Point& other) const { return Point(x + other.x, y + other.y); }
  int x, y;
};

template <class T>
inline T Larger(T a, T b) {
  return a > b ? a : b;
}

struct Shape {
  virtual Point Move(const Point& from) const = 0;
};
struct Wide : Shape {
  Point Move(const Point& from) const { return from + Point(3, 1); }
};
struct Tall : Shape {
  Point Move(const Point& from) const { return from + Point(1, 2); }
};

int main() {
  Wide wide;
  Tall tall;
  const Shape* shapes[2];
  shapes[0] = &wide;
  shapes[1] = &tall;
  Point place(0, 0);
  int reach = 0;
  for (int i = 0; i < 5000; i++) {
    place = shapes[i & 1]->Move(place);
    // A wide step adds 2 to x - y and a tall one takes 1 away, so each pair gains 1. The peak
    // follows the last wide step: 2499 pairs give 2499, plus 2 is 2501, and the final tall step
    // leaves 2500.
    reach = Larger(reach, place.x - place.y);
  }
  return reach != 2501;
}
