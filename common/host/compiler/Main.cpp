// The main function of both compilers: read the command line, run each source through the compiler
// plug-in and hand out what it made, then give the process over to the linker.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/host/CLFileOps.h"
#include "common/host/CLIDEPort.h"
#include "common/host/CLMain.h"
#include "common/host/CLMessages.h"
#include "common/host/compiler/CLFileCache.h"
#include "common/host/compiler/CLIncludes.h"
#include "common/host/compiler/CLOptions.h"
#include "common/host/compiler/CLPlugin.h"
#include "common/host/compiler/CompilerSettings.h"
#include "common/host/compiler/CompilerTool.h"
#include "common/support/CLTime.h"
#include "common/support/MemHandle.h"
#include "platform/kernel/BootVolume.h"

namespace {

double SecondsSince(uint32_t ticks) { return double(CLTime_Ticks() - ticks) / kTicksPerSecond; }

// A null handle gives an empty span, so a result without output or browse data can be passed on
// like any other.
ByteSpan BytesOf(const OwnedHandle& handle) { return handle ? handle->Bytes() : ByteSpan(); }

// Before any static object takes memory.
[[gnu::constructor(101)]] void ReserveHeap() { CLMemory_ReserveHeap(); }

void CLMain_Setup(int argc, char** argv) {
  catch_interrupts();
  gTool.fileKindTest = kCompilerTool.fileKindTest;
  gTool.cleanUp = CLPlugin_Terminate;
  // Comes last, so that it runs with interrupts caught and both hooks in place.
  CLMain_Start(argc, argv);
}

// Hands out the preprocessed text or the dependencies, if the run is for those.
bool DeliverText(const FileRecord& file, const CompileResult& result) {
  if (gSettings.mode == RunMode::Dependencies) CLIncludes_PrintDependencies(file);
  if (gSettings.mode != RunMode::Preprocess) return true;
  // The only way to fail here: the IDE did not take the text. CompileFile then counts the whole
  // file as failed.
  if (gTool.ideMode) return CLIDEPort_SendAreaText(BytesOf(result.output)) == QO_OK;
  CLMain_WriteHandleToStdout(AsText(BytesOf(result.output)));
  return true;
}

void ReportToIde(const FileRecord& file, int32_t fileIndex, const CompileResult& result) {
  // Even no browse data is sent, or the IDE would take what an earlier compile left in its area.
  bool madeObject = result.succeeded && gSettings.mode == RunMode::Compile;
  // After a failure, or in a mode that makes no object, nothing is sent and the browse status
  // stays QO_OK.
  status_t browseStatus = madeObject ? CLIDEPort_SendObjectData(BytesOf(result.browseData)) : QO_OK;
  CLIDEPort_SendResult({result.succeeded ? QO_OK : QO_ERROR, browseStatus, result.codeSize,
                        result.dataSize, fileIndex,
                        std::string(CLFileOps_LeafName(file.argument))});
}

bool CompileFile(int32_t fileIndex) {
  const FileRecord& file = gProject.files[size_t(fileIndex)];
  if (!gSettings.workingDirectoryFirst) {
    // Set anew for each source, or the directory of the previous one would still be in force.
    gProject.currentDirectory = FileSpec(CLFileOps_DirectoryName(file.source.Path()));
  }
  uint32_t start = CLTime_Ticks();
  CLIncludes_ResetList();
  CompileResult result = CLPlugin_CompileFile(fileIndex);
  // Stands before any delivery, so an interrupted compile hands out neither text nor a result for
  // the IDE.
  CLMain_ExitOnUserBreak();
  if (gSettings.timing && !gTool.ideMode) {
    std::printf("Time to compile '%s': %.2f seconds\n", file.source.CPath(), SecondsSince(start));
    std::fflush(stdout);
  }

  // Text is delivered only after a successful compile. A failed delivery clears `succeeded`, so
  // this has to precede the report to the IDE.
  result.succeeded = result.succeeded && DeliverText(file, result);
  if (gTool.ideMode) ReportToIde(file, fileIndex, result);
  return result.succeeded;
}

ExitStatus CLMain_CompileFiles() {
  // A rejected argument doesn't stop the other files from being compiled, but the run still ends
  // with Errors, and main then doesn't link.
  bool failed = gSettings.skippedFile;
  for (int32_t index = 0; size_t(index) < gProject.files.size(); ++index) {
    if (CompileFile(index)) continue;
    failed = true;
    // If the second of three files fails, the third is compiled only with `keepGoing`; the status
    // is Errors either way, and the cache is freed after the loop.
    if (!gSettings.keepGoing) break;
  }
  CLFileCache_FreeAll();
  return failed ? ExitStatus::Errors : ExitStatus::Success;
}

// Returns only when the linker can't take over.
ExitStatus BecomeLinker() {
  CLMessages_Progress("Calling linker\n");
  // The clean-up has to come before execvp, which replaces the process without running destructors
  // or exit handlers.
  if (ExitStatus status = CLMain_CleanupOnce(ExitStatus::Success); status != ExitStatus::Success)
    return status;

  std::string name = kCompilerTool.linkerName;
  // The array only borrows the characters of `name` and of the settings' strings, which must stay
  // unchanged until execvp. The linker's name is argument zero, and a null pointer ends the list.
  std::vector<char*> arguments = {name.data()};
  for (std::string& argument : gSettings.linkerArguments) arguments.push_back(argument.data());
  arguments.push_back(nullptr);

  const char* tools = std::getenv("QOTOOLS");
  // With QOTOOLS set, the program is a path with a slash and is run as it stands. Without it the
  // name is bare, and execvp searches PATH.
  std::string program = tools ? native_path(tools) + "/" + name : name;
  // Output still in the buffer would be lost when the process is replaced.
  std::fflush(stdout);
  execvp(program.c_str(), arguments.data());
  // Reached only if execvp failed, since it doesn't return otherwise.
  CLMain_ReportNoSpace(false, {}, "error invoking the linker", status_from_errno(errno));
  return ExitStatus::SystemFailure;
}

}  // namespace

int main(int argc, char** argv) {
  CLMain_Setup(argc, argv);
  uint32_t start = CLTime_Ticks();
  CLOptions_ParseCommandLine(argc, argv);
  CLMessages_Progress("Time to process command line options: %.2f seconds\n", SecondsSince(start));

  ExitStatus status = CLMain_CompileFiles();
  // The other modes make no object files, so the link flag alone is not enough.
  bool link = gSettings.link && gSettings.mode == RunMode::Compile;
  CLMain_Exit(link && status == ExitStatus::Success ? BecomeLinker() : status);
}
