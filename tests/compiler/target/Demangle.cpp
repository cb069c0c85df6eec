// demangle: copies lines of PowerPC linkage names, and writes each one's C++ notation after it.
#include <iostream>
#include <string>

#include "common/support/CDemangle.h"

int main() {
  for (std::string name; std::getline(std::cin, name);) {
    char text[1024];
    CDemangle_Name(name, text, sizeof text);
    std::cout << name << ' ' << text << '\n';
  }
}
