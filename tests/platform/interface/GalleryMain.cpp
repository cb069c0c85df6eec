// Shows the gallery on the desktop, and prints what the user does in it.
#include <cstdio>

#include "platform/app/Application.h"
#include "tests/platform/interface/Gallery.h"

int main() {
  QoApplication application("application/x-kz-gallery");
  auto* gallery = new Gallery([](const std::string& line) {
    std::puts(line.c_str());
    std::fflush(stdout);
  });
  gallery->Show();
  application.Run();
}
