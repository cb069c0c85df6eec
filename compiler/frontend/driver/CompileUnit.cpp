// One translation unit from start to end. Whatever goes wrong beyond repair throws UnitAbandoned,
// which only this file catches; all that the unit allocated is then freed as on the normal path.
#include <sys/resource.h>

#include <algorithm>
#include <new>

#include "common/host/plugin/PluginHost.h"
#include "common/support/ByteBuffer.h"
#include "common/support/MemPool.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/precompiled/CPrec.h"
#include "compiler/frontend/preprocessor/CPrepDirectives.h"
#include "compiler/frontend/preprocessor/CPrepFiles.h"
#include "compiler/frontend/preprocessor/CPrepMacros.h"
#include "compiler/frontend/preprocessor/CPrepPositions.h"
#include "compiler/frontend/preprocessor/CPrepTokenizer.h"
#include "compiler/frontend/preprocessor/CPreprocess.h"
#include "compiler/frontend/preprocessor/Keywords.h"
#include "compiler/frontend/preprocessor/Reader.h"
#include "compiler/frontend/symbolics/CBrowse.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/target/TargetTraits.h"

namespace {

// The kernel leaves room for a stack of this size, whatever limit the process started with.
constexpr rlim_t kWantedStackSize = 96 << 20;

// The checked recursions get a part of the stack. The rest is for the passes that walk the trees
// which those have built.
constexpr rlim_t kCheckedShareOfStack = 4;

void SetStackLimit() {
  rlimit limit = {kWantedStackSize, kWantedStackSize};
  getrlimit(RLIMIT_STACK, &limit);
  const rlimit wanted = {std::min(kWantedStackSize, limit.rlim_max), limit.rlim_max};
  if (limit.rlim_cur < wanted.rlim_cur && setrlimit(RLIMIT_STACK, &wanted) == 0) limit = wanted;
  gStackLimit =
      CError_StackPosition() - std::min(limit.rlim_cur, kWantedStackSize) / kCheckedShareOfStack;
}

bool HostWantsToStop() {
  return PluginHost_ReportProgress(*gContext.host, gReader.lineCount) != PluginStatus::Ok;
}

void InitPreprocessor() {
  gTokenizerMode = {};
  CPrep_InitTokenBuffer();
  CPrep_InitConditionals();
  CPrep_InitPositions();
  CPrep_InitKeywords();
  CPrep_TakeTimeStamp();
  CPrep_InitPredefinedMacros();
}

bool WantsBrowseData() { return gContext.fileFlags != 0; }

void SetUp() {
  MemPool_InitAll(CError_OutOfMemory);
  NameTable_Init(kTarget.nameHashBits);
  InitPreprocessor();
  CParser_Init();
  CPrec_Init();
  BackEnd_InitUnit();
  BackEnd_BeginObject();
  if (WantsBrowseData()) CBrowse_Setup();
}

// The prefix lies on top of the main file, so it is read first.
void OpenSource() {
  CPrep_OpenMainFile();
  if (!gContext.precompiling && *gOptions.prefixFileName) {
    CPrep_OpenFile(gOptions.prefixFileName, true, false);
  }
  CPrep_InitPragmas();
}

void ReadSource() {
  if (gContext.preprocessOnly) {
    ByteBuffer text;
    CPreprocess_Run(text);
    gContext.results.objectData = ByteBuffer_Detach(text);
  } else {
    CParser_ParseTranslationUnit();
  }
  if (HostWantsToStop()) gErrors.errorsOccurred = true;
  if (gReader.expansionDepth > 0 || CPrep_InConditional())
    CError_ErrorTerm(ErrorCode::UnterminatedIfOrMacro);
}

void FinishOutput() {
  if (gErrors.errorsOccurred || gContext.preprocessOnly) return;
  if (gContext.precompiling) {
    if (WantsBrowseData()) CBrowse_Finish();
    CPrec_WritePrecompiledHeader();
  } else {
    BackEnd_FinishObject();
    if (WantsBrowseData()) CBrowse_Finish();
  }
}

void CleanUp() {
  CParser_Cleanup();
  CPrec_Cleanup();
  BackEnd_TermUnit();
  BackEnd_FreeObject();
  BackEnd_Cleanup();
  while (gReader.fileCount > 0) CPrep_PopFile();
  MemPool_FreeAll();
  if (WantsBrowseData()) CBrowse_Cleanup();
}

bool Translate() {
  try {
    SetUp();
    OpenSource();
    ReadSource();
    FinishOutput();
    return !gErrors.errorsOccurred;
  } catch (const std::bad_alloc&) {
    gErrors.outOfMemory = true;
  } catch (const UnitAbandoned&) {
    HostWantsToStop();
  }
  return false;
}

}  // namespace

bool CPrep_CompileUnit() {
  gReader = {};
  CError_Init();
  if (HostWantsToStop()) return false;
  SetStackLimit();
  const bool succeeded = Translate();
  CleanUp();
  gContext.results.lineCount = gReader.lineCount;
  if (gErrors.outOfMemory) CError_ReportGeneral(GeneralMessage::kOutOfMemory);
  return succeeded;
}
