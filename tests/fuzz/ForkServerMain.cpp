// Each program's start comes here (-Wl,--wrap=main), after every static constructor, so that the
// fork server's children begin at main. A file of its own, for the linker takes it only into a
// program whose main is wrapped and that has no wrapper of its own.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

bool ServeForks();

namespace {

bool isChild;

// A child's memory is thrown away as it ends, so it skips the last steps of exit, which would touch
// much of it: each module's finalizers, and the sanitizer's undoing of its marks around each
// global. The handler is registered before any static constructor, so it runs after all static
// destructors.
[[gnu::constructor(101)]] void EndChildrenSooner() {
  on_exit(
      [](int status, void*) {
        if (!isChild) return;
        fflush(nullptr);
        _exit(status);
      },
      nullptr);
}

}  // namespace

extern "C" int __real_main(int argc, char** argv, char** environment);

extern "C" int __wrap_main(int argc, char** argv, char** environment) {
  isChild = ServeForks();
  return __real_main(argc, argv, environment);
}
