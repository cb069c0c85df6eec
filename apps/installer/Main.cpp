// Installer: shows the licence that lies beside it, and then runs the scripts of its "scripts"
// folder.
#include "apps/installer/InstallApp.h"

int main() {
  InstallApp application;
  application.Run();
  return 0;
}
