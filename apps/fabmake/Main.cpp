// fabmake: writes "makefile" in the working folder for the project that is open in Vorrel. It
// ends with status 1 when it left the old makefile as it was.
#include "apps/fabmake/MakeApp.h"

int main() {
  MakeApp application;
  application.ShowProgress("Creating makefile");
  application.Run();
  return application.Succeeded() ? 0 : 1;
}
