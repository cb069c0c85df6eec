// The start and the end of a tool's run.
#include "common/host/CLMain.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common/host/CLFileOps.h"
#include "common/host/CLIDEPort.h"
#include "common/host/CLMessages.h"
#include "common/support/Text.h"

ToolSettings gTool;

namespace {

bool cleanedUp = false;

ExitStatus CLMain_ReportExitStatus(ExitStatus status) {
  if (CLMain_UserBreakPending()) {
    std::fprintf(stderr, "\n### %s: User Canceled Aborting...\n", gTool.name);
    status = ExitStatus::Interrupted;
  }
  if (gTool.ideMode) {
    CLIDEPort_SendDone(status == ExitStatus::Success);
  } else if (status == ExitStatus::Errors || status == ExitStatus::SystemFailure) {
    std::fputs("# errors caused tool to abort\n", stderr);
  }
  return status;
}

}  // namespace

void CLMain_Start(int argc, char** argv) {
  if (argc > 0) gTool.name = argv[0];
  // A file that outgrows its limit is a failed write to report, like a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  CLFileOps_InitWorkingDir();
}

void CLMain_ExitOnUserBreak() {
  if (CLMain_UserBreakPending()) CLMain_Exit(ExitStatus::Interrupted);
}

ExitStatus CLMain_CleanupOnce(ExitStatus status) {
  if (std::exchange(cleanedUp, true)) return status;
  // A progress line that can't be written doesn't stop the run, which may be writing a file just
  // then; the run fails here instead.
  if (status == ExitStatus::Success && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
    CLMessages_OSError("Write error on stdout");
    status = ExitStatus::SystemFailure;
  }
  status = CLMain_ReportExitStatus(status);
  if (gTool.cleanUp) gTool.cleanUp();
  return status;
}

void CLMain_Exit(ExitStatus status) {
  std::exit(CLMain_CleanupOnce(status) == ExitStatus::Success ? EXIT_SUCCESS : EXIT_FAILURE);
}

void CLMain_WriteHandleToStdout(std::string_view text) {
  // Short enough that an interrupt is noticed soon behind a slow reader.
  constexpr size_t kPieceSize = 4096;
  if (text.ends_with('\0')) text.remove_suffix(1);
  for (size_t offset = 0; offset < text.size(); offset += kPieceSize) {
    std::string_view piece = text.substr(offset, kPieceSize);
    bool written = std::fwrite(piece.data(), piece.size(), 1, stdout) && std::fflush(stdout) == 0;
    CLMain_ExitOnUserBreak();
    if (!written) {
      CLMessages_OSError("Write error on stdout");
      CLMain_Exit(ExitStatus::SystemFailure);
    }
  }
}

void CLMain_ShowFunctionName(const char* name) { CLMessages_Progress("  Function: '%s'\n", name); }

void CLMain_ReportFileOSError(std::string_view what, std::string_view fileName, status_t error) {
  CLMessages_OSError("%s '%s' %s", CLString_Abbreviate(what).c_str(),
                     CLString_Abbreviate(fileName).c_str(),
                     CLMessages_FormatOSError(error).c_str());
}

void CLMain_ReportNoSpace(bool resize, std::string_view what, std::string_view text,
                          status_t error) {
  std::string number = error ? Text_Format(" (OS error %d)", error) : "";
  if (what.empty()) {
    CLMessages_OSError("%s%s", CLString_Abbreviate(text).c_str(), number.c_str());
  } else {
    CLMessages_OSError("can't %s space for %s%s", resize ? "resize" : "allocate",
                       CLString_Abbreviate(what).c_str(), number.c_str());
  }
}
