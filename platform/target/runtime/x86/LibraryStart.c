/* The entry point that the linker wants of a shared library. */
int __stdcall _DllMainCRTStartup(void *image, unsigned long reason, void *reserved) { return 1; }
