// Fontconfig, and the D-Bus connection that Qt opens on a desktop, keep some blocks until the
// process ends, out of reach of anything that could free them. LeakSanitizer reads this list from
// the program itself, so each program of the kit is built with it
// (platform/interface/CMakeLists.txt).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n";
}
