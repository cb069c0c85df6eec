// What pools and byte buffers do when memory runs out. They never return without it, so their
// callers check nothing.
#pragma once

// Abandons the work in hand by throwing; it does not return.
using OutOfMemoryHandler = void (*)();

// Installs the handler, or removes it when given null.
void OutOfMemory_SetHandler(OutOfMemoryHandler handler);

// Calls the handler. Without one the process ends with a message and status 1.
[[noreturn]] void OutOfMemory_Raise();
