__declspec(thread) int shared = 42;

int *SharedAddress(void) { return &shared; }
