/*
 * Turns error numbers and their arguments into text, and remembers that something went wrong.
 * Every report passes through one printer, which sets the flag and then sends the text to the IDE
 * or to the error output. The driver reads that flag to decide whether an image may be written and
 * what the link returns.
 */
#include "linker/x86/LinkMessages.h"

#include <optional>

#include "common/host/CLIDEPort.h"
#include "common/host/CLMain.h"
#include "common/support/Text.h"
#include "linker/common/LinkFailure.h"

namespace {

// Indexed by the value of a LinkError less one: InvalidObject is 4 and finds the text at index 3.
// The order must follow the enumeration, as the assertion below compares just the counts.
constexpr std::string_view kMessageList[] = {
    "Out of memory",
    "Error opening file: %s %d",
    "File read error",
    "Invalid object file: %s",
    "Invalid object library: %s",
    "Error creating output file: %s %d",
    "Error writing output file: %s",
    "Multiple definition of symbol: %s in files:",
    "Undefined symbol: %s in file:",
    "Invalid relocation type: %x",
    "Invalid object library",
    "Bad relocation symbol: %x",
    "No entry point found",
    "Invalid subsystem",
    "Duplicate COMDAT section: %s in files:",
    "COMDAT sections do not match in size: %s",
    "Memory used: Objects %d, Heap %d",
    "Cannot include more than 1 resource file",
    "User requested termination",
    "Internal error %s",
};
static_assert(std::size(kMessageList) == size_t(LinkError::Internal));

constexpr size_t kLongestMessage = 1023;
constexpr size_t kLongestDisplayedName = 512;

// Nothing sets it back, so one error marks the whole run as failed.
bool gErrorsOccurred = false;

// Fills the directives from left to right and ignores their letters, so numbers must arrive as
// text. With "a.txt" and "5", CantOpenFile gives "Error opening file: a.txt 5". Arguments must not
// outnumber the directives. A '%' inside an argument is left alone, since the search goes on
// behind the directive.
std::string Format(LinkError error, MessageArguments arguments) {
  std::string_view rest = kMessageList[size_t(error) - 1];
  std::string text;
  for (const std::string_view argument : arguments) {
    const size_t directive = rest.find('%');
    text.append(rest.substr(0, directive)).append(argument);
    rest = rest.substr(directive + 2);
  }
  return text.append(rest).substr(0, kLongestMessage);
}

void LinkX86_PrintLinkError(std::string message, std::optional<std::string_view> detail) {
  gErrorsOccurred = true;
  if (detail) message.append(gTool.ideMode ? "\n" : "\n# ").append(*detail);
  if (!gTool.ideMode) return LinkMsg_PrintError(message);
  const std::string text =
      Text_Format("### %s %s Error:\n%s\n", gTool.name, gLinkReporter, message.c_str());
  CLIDEPort_SendText(nullptr, text.substr(0, kLongestMessage), /*isWarning=*/false);
}

}  // namespace

void LinkX86_Error(LinkError error, MessageArguments arguments) {
  LinkX86_PrintLinkError(Format(error, arguments), std::nullopt);
}

void LinkX86_ErrorWithDetail(LinkError error, std::string_view detail, MessageArguments arguments) {
  LinkX86_PrintLinkError(Format(error, arguments), detail);
}

void LinkX86_ReportClash(LinkError error, std::string_view name, std::string_view firstFile,
                         std::string_view secondFile) {
  LinkX86_ErrorWithDetail(error, std::string(firstFile).append(", ").append(secondFile), {name});
}

void LinkX86_Fatal(LinkError error, MessageArguments arguments) {
  LinkX86_Error(error, arguments);
  LinkMsg_Abort();
}

bool LinkX86_HasErrors() { return gErrorsOccurred; }

void LinkX86_CheckUserBreak() {
  if (!CLMain_UserBreakPending()) return;
  // Set by hand because no message is printed, and without it the link would count as a success.
  gErrorsOccurred = true;
  LinkMsg_Abort();
}

// The brackets are the place of a demangled name, which this linker doesn't work out.
std::string LinkX86_DisplayName(std::string_view name) {
  // "?f@@YAXXZ" becomes "?f@@YAXXZ  ()", while "_main" stays as it is.
  const bool isMangled = name.starts_with('?') && name.size() <= kLongestDisplayedName;
  return std::string(name).append(isMangled ? "  ()" : "");
}
