// The frame that every command-line tool shares: the settings of the run, the interrupt, and the
// one way out. A linker or dumper begins with CLMain_Start and ends with CLMain_Exit.
#pragma once

#include <string_view>

#include "common/formats/FileKinds.h"
#include "platform/kernel/Interrupt.h"
#include "platform/kernel/Port.h"

// How a run ended. The process exits with 0 for Success and with 1 for the others.
enum class ExitStatus : int32_t {
  Success = 0,
  Errors = 1,         // in the input or on the command line
  SystemFailure = 3,  // no memory, a failed write, a program that can't be started
  Interrupted = -9,
};

struct ToolSettings {
  const char* name = "";  // follows "###" in every message
  bool verbose = false;
  bool usageWarningsOff = false;

  // Started by the IDE: messages and results go through these ports instead of being printed.
  bool ideMode = false;
  port_id toIde = -1;
  port_id fromIde = -1;

  FileKindTest fileKindTest = nullptr;  // what CLFileOps_GetFileKind applies
  void (*cleanUp)() = nullptr;          // runs once, after the end of the run was reported
};

extern ToolSettings gTool;

// Takes the tool's name from its arguments and reads the working directory.
void CLMain_Start(int argc, char** argv);

// Whether the user has interrupted the run. Only a tool that calls catch_interrupts lives to ask.
inline bool CLMain_UserBreakPending() { return interrupt_received(); }

// Ends the run if the user has interrupted it.
void CLMain_ExitOnUserBreak();

// Reports the end of the run, to the user or the IDE, and cleans up, unless that has happened
// already. Returns the status, which an interrupt turns into Interrupted.
ExitStatus CLMain_CleanupOnce(ExitStatus status);

// CLMain_CleanupOnce, then the end of the process.
[[noreturn]] void CLMain_Exit(ExitStatus status);

// Writes a text, less a final NUL, to standard output. A failed write or an interrupt ends the run.
void CLMain_WriteHandleToStdout(std::string_view text);

// Names the function being compiled, when verbose.
void CLMain_ShowFunctionName(const char* name);

// Prints "`what` 'fileName'" and the text of the error as an OS error. The caller ends the run.
void CLMain_ReportFileOSError(std::string_view what, std::string_view fileName, status_t error);

// Prints "can't allocate (or resize) space for `what`" as an OS error, or `text` when `what` is
// empty; the error number follows unless it is 0. The caller ends the run.
void CLMain_ReportNoSpace(bool resize, std::string_view what, std::string_view text,
                          status_t error);
