// Classes, a template and an exception.
#include <stdio.h>

class Shape {
 public:
  // Owner<Shape> deletes a Square through a Shape pointer, so this destructor must stay virtual.
  virtual ~Shape() {}
  virtual const char *Name() const = 0;
  virtual double Area() const = 0;
};

class Square : public Shape {
 public:
  Square(double side) : side_(side) {
    if (side < 0) throw "a side can't be negative";
  }
  const char *Name() const { return "square"; }
  double Area() const { return side_ * side_; }

 private:
  double side_;
};

template <class T>
class Owner {
 public:
  Owner(T *object) : object_(object) {}
  ~Owner() { delete object_; }
  T *operator->() const { return object_; }

 private:
  T *object_;
};

int main() {
  try {
    // The sides are 2, 0.5 and -1: the areas 4 and 0.25 are printed, then the third Square throws
    // before its Owner exists.
    for (double side = 2; side > -2; side -= 1.5) {
      Owner<Shape> shape(new Square(side));
      printf("A %s with the area %g\n", shape->Name(), shape->Area());
    }
  } catch (const char *complaint) {
    printf("Caught: %s\n", complaint);
  }
  return 0;
}
