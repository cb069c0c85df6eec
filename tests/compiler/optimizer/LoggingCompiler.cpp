// Stands in front of a compiler's main function and turns the optimizer's log on.

#include "common/host/compiler/CompilerSettings.h"

extern "C" int __real_main(int argc, char** argv);

extern "C" int __wrap_main(int argc, char** argv) {
  gSettings.optimizer.log = true;
  return __real_main(argc, argv);
}
