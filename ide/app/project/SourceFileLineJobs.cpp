// The file line's side of a build: whether it must be built, the making of its tool job, and the
// booking of the job's result. The build commander asks the tests and starts the jobs; the jobs
// book their results from their own threads, so what the window thread also reads, the
// dependencies and the browse data, changes under "filelist".
//
// A file counts as changed when its modification time is not earlier than the start of its last
// compile: a file saved in the moment its compile started is compiled again.
#include <cstdlib>
#include <cstring>
#include <string>

#include "ide/addons/KzPlugInBuilder.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/PlugInKeeper.h"
#include "ide/app/services/ToolJobs.h"
#include "platform/app/Message.h"
#include "platform/interface/Window.h"
#include "platform/kernel/FourCC.h"
#include "platform/storage/Entry.h"

namespace {

constexpr uint32_t kUpdateLine = FourCC("UpLn");
constexpr uint32_t kFileCompiled = FourCC("OCDn");
constexpr uint32_t kProjectDirty = FourCC("Drty");

// The growth steps of the lists handed to builders.
constexpr int32_t kArgumentBlock = 50;
constexpr int32_t kObjectPathBlock = 20;

}  // namespace

// The update message names projectView as its handler, while the other messages name none.
// kProjectDirty carries no line pointer. With no window the message is dropped, so no state may
// depend on its arrival.
void KzSourceFileLine::PostToWindow(uint32_t what) {
  QoWindow* window = projectView->Window();
  if (window == nullptr) return;
  QoMessage message(what);
  if (what != kProjectDirty) message.AddPointer("ProjLine", this);
  window->PostMessage(&message, what == kUpdateLine ? projectView : nullptr);
}

void KzSourceFileLine::PostUpdate() { PostToWindow(kUpdateLine); }

KzCompile* KzSourceFileLine::StartCompile(int32_t kind) {
  jobKind = kind;
  // The time is taken before the arguments are collected, so a save during that work is not
  // earlier than jobStart and still counts as a change. jobKind must be set as well, since
  // CompileDone and SetBrowseData judge the result by it.
  jobStart = FileTime_Now();
  KzCompile* job = MakeJob(kind);
  compiling = true;
  PostUpdate();
  return job;
}

KzCompile* KzSourceFileLine::MakeJob(int32_t kind) {
  switch (kind) {
    case ToolAction::Compile:
    case ToolAction::Preprocess:
    case ToolAction::CheckSyntax:
    case ToolAction::Disassemble:
    // The stage passed here is Compile, so a Precompile job made this way gets its arguments from
    // CollectCompileArgs, not from CollectPrecompileArgs.
    case ToolAction::Precompile: return MakeToolJob(kind, TargetStage::Compile, kind);
    default: return nullptr;
  }
}

KzCompile* KzSourceFileLine::MakeToolJob(int32_t kind, int32_t stage, int32_t action) {
  KzPlugInBuilder* builder = Builder();
  if (builder == nullptr) return nullptr;
  {
    QoAutolock guard(projectView->FileListLock());
    // CompileDone compares this copy with the running count. If touches is 4 here and Touch makes
    // it 5 during the job, the two differ and the touched mark survives the compile.
    touchesAtJob = touches;
  }
  ProjectFileRecord record;
  GetFileRecord(&record);
  QoList args(kArgumentBlock);
  status_t status;
  switch (action) {
    case ToolAction::PostLink:
      status = projectView->CollectPostLinkArgs(targetRecord->chain, &args, &record);
      break;
    case ToolAction::Precompile:
      status = stage == TargetStage::Precompile
                   ? projectView->CollectPrecompileArgs(targetRecord->chain, &args, &record)
                   : projectView->CollectCompileArgs(kind, targetRecord->chain, &args, &record);
      break;
    default: status = projectView->CollectCompileArgs(kind, targetRecord->chain, &args, &record);
  }
  if (status != 0) {
    // Collecting may have added strings before it failed, and no job will take them over, so they
    // are freed here.
    FreeListItems(&args);
    return nullptr;
  }
  const bool ideAware = (builder->IsIDEAware() & KzIdeAware::SpeaksPort) != 0;
  const std::string toolPath = FindToolPath(targetRecord, stage, action);
  // The job takes the argument strings.
  if (action == ToolAction::Precompile) {
    return new KzPreCompileObj(toolPath.c_str(), nullptr, &args, ideAware, projectView, this);
  }
  return new KzCompilerObj(this, toolPath.c_str(), nullptr, &args, ideAware, projectView, action);
}

void KzSourceFileLine::CompileDone(status_t status, int32_t code, int32_t data,
                                   KzSourceFileList* newDependencies) {
  // A failed compile, or a job of another kind such as a syntax check, books nothing: the old
  // time, sizes, dependencies and touched mark stay.
  const bool booked = jobKind == ToolAction::Compile && status == 0;
  if (booked) {
    QoAutolock guard(projectView->FileListLock());
    // The start of the job is booked, not its end. With a start at 100, a save at 105 and the end
    // at 110, the later test finds 105 >= 100 and the file is compiled again.
    lastCompile = jobStart;
    if (touches == touchesAtJob) touched = false;
    codeSize = code;
    dataSize = data;
    if (newDependencies) ReplaceDependencies(newDependencies);
  }
  if (booked) PostToWindow(kProjectDirty);
  // The flag falls before the message is posted, so whoever handles kFileCompiled finds this job
  // no longer marked as running.
  compiling = false;
  PostToWindow(kFileCompiled);
}

// Takes over the malloc buffer in either case: it is freed at once unless the job was a compile,
// otherwise it replaces the previous buffer, which is freed under the lock.
void KzSourceFileLine::SetBrowseData(void* data, int32_t size) {
  if (jobKind != ToolAction::Compile) {
    std::free(data);
    return;
  }
  QoAutolock guard(projectView->FileListLock());
  std::free(browseData);
  browseData = data;
  browseSize = size;
}

void KzSourceFileLine::Touch() {
  QoAutolock guard(projectView->FileListLock());
  touched = true;
  ++touches;
}

// Build tests

FileTime KzSourceFileLine::FileModificationTime() {
  // Callers such as ChangedSinceLastCompile already hold this lock, so it must be one that its
  // holder can take again.
  QoAutolock guard(projectView->FileListLock());
  return file ? file->PassModificationTime() : 0;
}

bool KzSourceFileLine::ChangedSince(FileTime time) {
  // The test of file matters: without it, the 0 that stands for no file would pass against a time
  // of 0, which is what RemoveObjects leaves in lastCompile.
  return touched || (file && FileModificationTime() >= time) || DependencyNotOlder(time);
}

bool KzSourceFileLine::ChangedSinceLastCompile() {
  // One lock spans the whole test, so CompileDone can't change the time, the mark or the
  // dependencies between its parts.
  QoAutolock guard(projectView->FileListLock());
  return ChangedSince(lastCompile);
}

// Uses Builder() without a null test; NeedsBuild checks HasBuilder before it calls this.
bool KzSourceFileLine::AskBuilder(int32_t kind, int32_t argument) {
  ProjectFileRecord record;
  GetFileRecord(&record);
  const time_t modified = time_t(FileTime_ToSeconds(FileModificationTime()));
  return Builder()->NeedsBuild(&record, kind, argument, modified);
}

bool KzSourceFileLine::NeedsBuild(int32_t kind, int32_t argument) {
  if (!HasBuilder() || ToolAction_Stage(kind) != targetRecord->row.stage) return false;
  // Only raised here: a touch that comes while the builder is asked stays.
  const bool needed = ChangedSinceLastCompile() || AskBuilder(kind, argument);
  // A yes from the builder is kept in the mark, so the next call gets its answer from
  // ChangedSinceLastCompile without asking the builder again.
  if (needed) touched = true;
  return needed;
}

bool KzSourceFileLine::NeedsCompile() {
  return NeedsBuild(ToolAction::Compile, ToolAction::Compile);
}

bool KzSourceFileLine::DependencyNotOlder(FileTime time) {
  QoAutolock guard(projectView->FileListLock());
  for (int32_t i = 0; i < dependencies.CountItems(); ++i) {
    if (!dependencies.ItemAt(i)->IsOlderThan(time)) return true;
  }
  return false;
}

bool KzSourceFileLine::ResourcesChanged() {
  if (!HasResources()) return false;
  QoAutolock guard(projectView->FileListLock());
  // Dependencies are left out here, unlike in ChangedSince.
  return touched || (file && FileModificationTime() >= lastCompile);
}

// Unlike CompileDone, this books the present moment and clears the mark without comparing touch
// counts; sizes and dependencies stay as they are.
void KzSourceFileLine::MarkBuilt() {
  QoAutolock guard(projectView->FileListLock());
  touched = false;
  lastCompile = FileTime_Now();
}

void KzSourceFileLine::RemoveObjects() {
  if (KzPlugInBuilder* builder = Builder()) {
    ProjectFileRecord record;
    GetFileRecord(&record);
    QoList paths(kObjectPathBlock);
    builder->GetObjectFileRef(&record, &paths);
    // The builder fills the list with path strings that belong to this method: each file is
    // removed first, then the strings are freed.
    for (int32_t i = 0; i < paths.CountItems(); ++i) {
      if (auto* path = static_cast<const char*>(paths.ItemAt(i))) QoEntry(path).Remove();
    }
    FreeListItems(&paths);
  }
  QoAutolock guard(projectView->FileListLock());
  codeSize = 0;
  dataSize = 0;
  // With a time of 0, a file whose modification time is 0 or later counts as changed, which brings
  // on the next compile.
  lastCompile = 0;
}

// Hands out the same object paths that RemoveObjects deletes, and the strings become the caller's
// to free. Without a builder the list stays as it was.
void KzSourceFileLine::BuilderArguments(QoList* paths) {
  if (KzPlugInBuilder* builder = Builder()) {
    ProjectFileRecord record;
    GetFileRecord(&record);
    builder->GetObjectFileRef(&record, paths);
  }
}

int32_t KzSourceFileLine::BuilderParseOutput(const char* text, QoList* messages) {
  KzPlugInBuilder* builder = Builder();
  // The -1 tells a missing builder apart from a count of 0.
  return builder ? builder->ParseMessages(text, messages) : -1;
}

status_t KzSourceFileLine::BuilderFileRequest(int32_t* code, int32_t* data) {
  KzPlugInBuilder* builder = Builder();
  char path[kSourcePathSize];
  // On this failure neither size is written, so the caller must look at the status first.
  if (builder == nullptr || !GetFilePath(path)) return -1;
  return builder->GetCodeDataSizes(path, code, data);
}
