// The messages of a tool. Each has a header "### tool Category:" and lines that begin with "# ".
// Under the IDE they are sent through its port instead of being printed.
#pragma once

#include <cstdio>
#include <string>

#include "platform/kernel/Status.h"

// Print a whole message, or send it to the IDE as an error or as a warning.
[[gnu::format(printf, 2, 3)]] void CLMessages_PrintError(FILE* stream, const char* format, ...);
[[gnu::format(printf, 2, 3)]] void CLMessages_PrintWarning(FILE* stream, const char* format, ...);

// The next three supply the header, the first "# " and the last newline.

// A usage error, which ends the run.
[[noreturn, gnu::format(printf, 1, 2)]] void CLMessages_UsageError(const char* format, ...);
// A usage warning, unless those are off.
[[gnu::format(printf, 1, 2)]] void CLMessages_UsageWarning(const char* format, ...);
// An OS error. The caller ends the run.
[[gnu::format(printf, 1, 2)]] void CLMessages_OSError(const char* format, ...);

// Prints on standard output when the tool is verbose and not under the IDE.
[[gnu::format(printf, 1, 2)]] void CLMessages_Progress(const char* format, ...);

// The text of a status, followed by " (OS error N)".
std::string CLMessages_FormatOSError(status_t error);
