// Which build of a tool is running.
#pragma once

#include <cstdint>

// A number that differs between two builds of the running program: its linker's build id, folded to
// 64 bits. 0 when the program has none.
uint64_t CLBuild_Identity();
