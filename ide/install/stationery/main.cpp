/*
 * Prints a greeting through a temporary object that borrows its text.
 */
#include <stdio.h>

class Greeter {
 public:
  explicit Greeter(const char* whom) : fWhom(whom) {}
  void Greet() const { printf("Hello, %s!\n", fWhom); }

 private:
  const char* fWhom;
};

int main() {
  Greeter("world").Greet();
  return 0;
}
