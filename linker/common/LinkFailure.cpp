#include "linker/common/LinkFailure.h"

#include <new>

#include "common/host/CLIDEPort.h"
#include "common/host/CLMain.h"
#include "common/host/CLMessages.h"
#include "common/support/OutOfMemory.h"

const char* gLinkReporter = "Linker";

namespace {

constexpr size_t kLongestIdeText = 1023;

void Print(std::string_view text, bool isWarning) {
  if (gTool.ideMode) {
    CLIDEPort_SendText(nullptr, text.substr(0, kLongestIdeText), isWarning);
    return;
  }
  std::fprintf(stderr, "### %s %s %s:\n# %.*s\n", gTool.name, gLinkReporter,
               isWarning ? "Warning" : "Error", int(text.size()), text.data());
}

}  // namespace

void LinkMsg_Abort() { throw LinkFailure(); }

void LinkMsg_CheckUserBreak() {
  if (CLMain_UserBreakPending()) LinkMsg_Abort();
}

void LinkMsg_ReportFailure(const LinkFailure& failure) {
  if (failure.code == kLinkAborted) return;
  if (failure.code == kLinkFailed) return LinkMsg_PrintError(failure.message);
  LinkMsg_PrintError(failure.message + "\n# " + CLMessages_FormatOSError(failure.code));
}

void LinkMsg_PrintError(std::string_view text) { Print(text, false); }

void LinkMsg_PrintWarning(std::string_view text) { Print(text, true); }

void LinkMem_ThrowWhenExhausted() {
  OutOfMemory_SetHandler([] { throw std::bad_alloc(); });
}
