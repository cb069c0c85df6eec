// Fontconfig, and the D-Bus connection that Qt opens on a desktop, keep some blocks until the
// process ends, out of reach of anything that could free them. LeakSanitizer reads this list from
// the program itself, so each program of the kit is built with it
// (platform/interface/CMakeLists.txt). An add-on that links object libraries of the kit's users
// gets a copy of its own, so the definition is weak: any one of them will do.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n";
}
