#include "dumpers/common/Dumper.h"

#include <cstdarg>
#include <utility>

#include "common/host/CLFileOps.h"
#include "common/host/CLIDEPort.h"
#include "common/host/CLMessages.h"
#include "common/support/Text.h"
#include "linker/common/LinkCommandLine.h"
#include "linker/common/LinkFailure.h"
#include "linker/common/LinkHelp.h"
#include "platform/kernel/Interrupt.h"

namespace {

constexpr std::string_view kHelpRule =
    "============================================================================\n";

void PrintHelp(const DumperTraits& traits) {
  std::string text(traits.helpHead);
  text.append(kHelpRule).append("             *** Disassembler Options ***\n");
  text.append("All options are uncased.\n").append(kHelpRule).append("\n");
  text.append(traits.helpOptions);
  CLMain_WriteHandleToStdout(text);
}

void PrintBannerOnce(const DumperTraits& traits) {
  static bool shown = false;
  const bool wasVerbose = std::exchange(gTool.verbose, true);
  if (!std::exchange(shown, true)) LinkPPC_PrintVersion({.banner = traits.banner});
  gTool.verbose = wasVerbose;
}

bool ParseCommonOption(ArgumentCursor& arguments, const DumperTraits& traits) {
  const std::string_view option = arguments.Current();
  if (Text_EqualNoCase(option, "-p")) {
    gTool.verbose = true;
    PrintBannerOnce(traits);
  } else if (Text_EqualNoCase(option, "-vorrel")) {
    CLOptions_ParseIdePorts(option, CLOptions_RequireParameter(arguments));
  } else if (Text_EqualNoCase(option, "-help")) {
    PrintHelp(traits);
    if (arguments.IsOnlyArgument()) CLMain_Exit(ExitStatus::Success);
  } else if (Text_EqualNoCase(option, "-version")) {
    PrintBannerOnce(traits);
    if (arguments.IsOnlyArgument()) CLMain_Exit(ExitStatus::Success);
  } else {
    return false;
  }
  return true;
}

DumperInput FindInput(std::string_view path) {
  const ResolvedPath file = CLFileOps_ResolvePath(path);
  CLOptions_ReportBadPath(path, "", /*fatal=*/true, file.isDirectory, file.TooLong());
  DumperInput input{file.spec, kFileKindText};
  if (status_t error = file.status ? file.status : CLFileOps_GetFileKind(file.spec, input.kind)) {
    CLOptions_ReportPathError("", path, error);
    CLMain_Exit(ExitStatus::Errors);
  }
  return input;
}

}  // namespace

DumperInput Dumper_Start(int argc, char** argv, const DumperTraits& traits,
                         const std::function<bool(ArgumentCursor&)>& parseOption) {
  CLMain_Start(argc, argv);
  // The IDE cancels a run with the interrupt signal, which the run then answers in its own time.
  catch_interrupts();
  gTool.fileKindTest = traits.fileKindTest;
  gLinkReporter = "Disassembler";
  LinkMem_ThrowWhenExhausted();
  if (argc == 1) {
    PrintHelp(traits);
    CLMain_Exit(ExitStatus::Success);
  }

  std::string_view path;
  for (ArgumentCursor arguments(argc, argv); !arguments.AtEnd(); arguments.Advance()) {
    CLMain_ExitOnUserBreak();
    const std::string_view argument = arguments.Current();
    if (argument.starts_with('-')) {
      if (!ParseCommonOption(arguments, traits) && !parseOption(arguments)) {
        CLOptions_ReportUnexpectedParameter(argument);
      }
    } else if (path.empty()) {
      path = argument;
    } else if (!argument.empty()) {
      CLMessages_UsageError("only one object file allowed ('%s' unexpected)", argument.data());
    }
  }
  if (path.empty()) CLMessages_UsageError("an object file is required");
  return FindInput(path);
}

void Dumper_ShowReading(const DumperInput& input) {
  if (gTool.verbose && !gTool.ideMode) std::fprintf(stderr, "Reading '%s'\n", input.spec.CPath());
}

void Dumper_Error(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string text = Text_FormatV(format, arguments);
  va_end(arguments);
  CLMessages_PrintError(stderr, "### %s Disassembler Error:\n# %s\n", gTool.name, text.c_str());
}

void Dumper_OutOfMemory() {
  CLMessages_OSError("can't allocate memory for disassembler (%s)",
                     CLMessages_FormatOSError(QO_NO_MEMORY).c_str());
  CLMain_Exit(ExitStatus::Errors);
}

ExitStatus Dumper_Deliver(std::string text) {
  // A listing that was cancelled while it was made is not handed over.
  CLMain_ExitOnUserBreak();
  text += '\0';
  if (!gTool.ideMode) {
    CLMain_WriteHandleToStdout(text);
    return ExitStatus::Success;
  }
  return CLIDEPort_SendAreaText(AsBytes(text)) == QO_OK ? ExitStatus::Success : ExitStatus::Errors;
}

void Listing::Print(const char* format, ...) {
  CLMain_ExitOnUserBreak();
  va_list arguments;
  va_start(arguments, format);
  text += Text_FormatV(format, arguments);
  va_end(arguments);
}
