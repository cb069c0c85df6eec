// Images: other programs to start, and add-ons to load into this one.
#pragma once

#include "platform/kernel/Thread.h"

using image_id = int32_t;

// Prepares the program `arguments[0]` to run in the present working directory; `environment` ends
// with a null pointer. Returns an error, or the id of the program's suspended main thread, which
// takes resume_thread, wait_for_thread, kill_thread and send_signal. Its exit value is the
// program's exit code, or QO_INTERRUPTED when a signal ended it.
thread_id load_image(int32_t count, const char* const* arguments, const char* const* environment);

// Sends a signal to a program from load_image and to every process of its group, which the
// program leads; the group hears it also after the program has ended, while any process of it
// runs. A program that hasn't started never will.
status_t send_signal(thread_id program, int signal);

// Loads an add-on: its id, or an error. It may use the symbols that the running program exports.
image_id load_add_on(const char* path);
status_t unload_add_on(image_id image);

// The address of a symbol of an add-on, by its plain name.
status_t get_image_symbol(image_id image, const char* name, void** address);
