// Vorrel: one application object, run until it quits.
#include <new>

#include "ide/app/application/IDEApp.h"
#include "ide/app/application/OutOfMemory.h"

int main() {
  std::set_new_handler(IDEOutOfMemoryHandler);
  auto* app = new IDEApp;
  app->Run();
  delete app;
  return 0;
}
