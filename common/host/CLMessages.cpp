// Printing the "###" messages, or sending them to the IDE.
#include "common/host/CLMessages.h"

#include "common/host/CLIDEPort.h"
#include "common/host/CLMain.h"
#include "common/support/Text.h"

// The formatted arguments of the variadic function in which it stands.
#define FORMAT_ARGUMENTS(text, format)                \
  va_list arguments;                                  \
  va_start(arguments, format);                        \
  std::string text = Text_FormatV(format, arguments); \
  va_end(arguments)

namespace {

struct OSErrorText {
  status_t error;
  const char* text;
};

// Searched by CLMessages_FormatOSError. A status without an entry is still reported, as "Unknown
// error" with its number.
constexpr OSErrorText kOSErrorTexts[] = {
    {QO_NO_MEMORY, "No available memory"},
    {QO_IO_ERROR, "Input or output error"},
    {QO_PERMISSION_DENIED, "Permissions error (on file open)"},
    {QO_BAD_VALUE, "Error in user parameter list"},
    {QO_ENTRY_NOT_FOUND, "File or directory not found"},
    {QO_NAME_TOO_LONG, "Some component of filename is too long"},
    {QO_NO_MORE_FDS, "Too many files open"},
    // What the rest of the host's errors stand for.
    {QO_DEVICE_FULL, "Device full"},
    {QO_READ_ONLY_DEVICE, "Device is read-only"},
    {QO_NOT_A_DIRECTORY, "Some component of filename is not a directory"},
    {QO_IS_A_DIRECTORY, "Is a directory"},
    {QO_FILE_EXISTS, "File already exists"},
    {QO_DIRECTORY_NOT_EMPTY, "Directory not empty"},
    {QO_CROSS_DEVICE_LINK, "Cross-device link"},
    {QO_LINK_LIMIT, "Too many links"},
    {QO_FILE_ERROR, "Bad file reference"},
    {QO_BUSY, "File busy"},
    {QO_INTERRUPTED, "Interrupted"},
    {QO_WOULD_BLOCK, "Operation would block"},
    {QO_TIMED_OUT, "Timed out"},
    {QO_NOT_SUPPORTED, "Operation not supported"},
    {QO_CANCELED, "Canceled"},
    {QO_BAD_ADDRESS, "Bad address"},
    {QO_NOT_AN_EXECUTABLE, "Not an executable"},
};

// Under the IDE `stream` is ignored and the text goes out without a position. Otherwise fputs
// writes it as it is, so a '%' that came in with an argument isn't taken for a format.
void Deliver(FILE* stream, const std::string& text, bool warning) {
  if (gTool.ideMode) {
    CLIDEPort_SendText(nullptr, text, warning);
  } else {
    std::fputs(text.c_str(), stream);
  }
}

}  // namespace

void CLMessages_PrintError(FILE* stream, const char* format, ...) {
  FORMAT_ARGUMENTS(text, format);
  Deliver(stream, text, false);
}

void CLMessages_PrintWarning(FILE* stream, const char* format, ...) {
  FORMAT_ARGUMENTS(text, format);
  Deliver(stream, text, true);
}

// Formats twice: first the caller's arguments, then the result as a "%s" within the header. With
// the tool name "ld", the format "no file '%s'" and the argument "a%d" give "### ld Usage Error:",
// then "# no file 'a%d'".
void CLMessages_UsageError(const char* format, ...) {
  FORMAT_ARGUMENTS(text, format);
  CLMessages_PrintError(stderr, "### %s Usage Error:\n# %s\n", gTool.name, text.c_str());
  CLMain_Exit(ExitStatus::Errors);
}

void CLMessages_UsageWarning(const char* format, ...) {
  // Tested before the arguments are formatted, so a silenced warning costs nothing.
  if (gTool.usageWarningsOff) return;
  FORMAT_ARGUMENTS(text, format);
  CLMessages_PrintWarning(stderr, "### %s Usage Warning:\n# %s\n", gTool.name, text.c_str());
}

// Has to return: CLMain_CleanupOnce calls it halfway through ending the run and has yet to report
// the status and clean up.
void CLMessages_OSError(const char* format, ...) {
  FORMAT_ARGUMENTS(text, format);
  CLMessages_PrintError(stderr, "### %s OS Error:\n# %s\n", gTool.name, text.c_str());
}

void CLMessages_Progress(const char* format, ...) {
  // Under the IDE progress is dropped, not sent through the port.
  if (!gTool.verbose || gTool.ideMode) return;
  FORMAT_ARGUMENTS(text, format);
  std::fputs(text.c_str(), stdout);
  // Shows the line at once even when stdout is buffered. The result is ignored here; a failure
  // leaves the stream's error flag set, which CLMain_CleanupOnce tests at the end of a successful
  // run.
  std::fflush(stdout);
}

// The number is appended whether or not the status is known: QO_BUSY gives "File busy (OS error
// N)", with N its value.
std::string CLMessages_FormatOSError(status_t error) {
  const char* text = "Unknown error";
  for (const OSErrorText& known : kOSErrorTexts) {
    if (known.error == error) text = known.text;
  }
  return Text_Format("%s (OS error %d)", text, error);
}
