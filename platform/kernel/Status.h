// The status codes of QoOS. Errors are negative, so a call that returns an id returns them in its
// place. The values show in messages and travel through ports, and must not change.
#pragma once

#include <cstdint>

using status_t = int32_t;

constexpr status_t QO_OK = 0;
constexpr status_t QO_ERROR = -1;

// General
constexpr status_t QO_NO_MEMORY = status_t(0x80000000);
constexpr status_t QO_IO_ERROR = status_t(0x80000001);
constexpr status_t QO_PERMISSION_DENIED = status_t(0x80000002);
constexpr status_t QO_BAD_INDEX = status_t(0x80000003);
constexpr status_t QO_BAD_TYPE = status_t(0x80000004);
constexpr status_t QO_BAD_VALUE = status_t(0x80000005);
constexpr status_t QO_NAME_NOT_FOUND = status_t(0x80000007);
constexpr status_t QO_TIMED_OUT = status_t(0x80000009);
constexpr status_t QO_INTERRUPTED = status_t(0x8000000A);
constexpr status_t QO_WOULD_BLOCK = status_t(0x8000000B);
constexpr status_t QO_CANCELED = status_t(0x8000000C);
constexpr status_t QO_NO_INIT = status_t(0x8000000D);
constexpr status_t QO_BUSY = status_t(0x8000000E);
constexpr status_t QO_NOT_SUPPORTED = status_t(0x8000000F);

// Kernel
constexpr status_t QO_BAD_SEM_ID = status_t(0x80001000);
constexpr status_t QO_BAD_THREAD_ID = status_t(0x80001100);
constexpr status_t QO_NO_MORE_THREADS = status_t(0x80001101);
constexpr status_t QO_BAD_PORT_ID = status_t(0x80001200);
constexpr status_t QO_BAD_IMAGE_ID = status_t(0x80001300);
constexpr status_t QO_BAD_ADDRESS = status_t(0x80001301);
constexpr status_t QO_NOT_AN_EXECUTABLE = status_t(0x80001302);
constexpr status_t QO_MISSING_SYMBOL = status_t(0x80001304);

// Applications
constexpr status_t QO_ALREADY_RUNNING = status_t(0x80002004);
constexpr status_t QO_LAUNCH_FAILED = status_t(0x80002005);

// Storage
constexpr status_t QO_FILE_ERROR = status_t(0x80006000);
constexpr status_t QO_FILE_NOT_FOUND = status_t(0x80006001);
constexpr status_t QO_FILE_EXISTS = status_t(0x80006002);
constexpr status_t QO_ENTRY_NOT_FOUND = status_t(0x80006003);
constexpr status_t QO_NAME_TOO_LONG = status_t(0x80006004);
constexpr status_t QO_NOT_A_DIRECTORY = status_t(0x80006005);
constexpr status_t QO_DIRECTORY_NOT_EMPTY = status_t(0x80006006);
constexpr status_t QO_DEVICE_FULL = status_t(0x80006007);
constexpr status_t QO_READ_ONLY_DEVICE = status_t(0x80006008);
constexpr status_t QO_IS_A_DIRECTORY = status_t(0x80006009);
constexpr status_t QO_NO_MORE_FDS = status_t(0x8000600A);
constexpr status_t QO_CROSS_DEVICE_LINK = status_t(0x8000600B);
constexpr status_t QO_LINK_LIMIT = status_t(0x8000600C);

// The status that stands for an errno value of this host.
status_t status_from_errno(int error);
// The system's text for a status, as the user reads it.
const char* status_text(status_t status);
