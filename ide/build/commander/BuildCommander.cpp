// The build commander's commands and its state machine. A build starts from state 0 only and
// always ends in BuildFinished, which returns to 0:
//   Make              13 -> 14 -> 15 -> 16 -> 17 -> 19 -> 18 -> (run or debug) -> 0
//   Bring Up to Date  13 -> 20 -> 21 -> 0
//   Link              16 -> 17 -> 19 -> 18 -> 0
//   selected files    3, 5, 7 or 12 -> 0; Disassemble 10 -> 9 -> 0
//   one file          2, 4, 6 or 11 -> 0; 8 -> 9 -> 0
//   Cancel            any state but 0 and 1 -> 1 -> 0
// Whichever thread finishes a step runs the next one: the project window's, the thread "builder",
// or the thread of a single job that has just ended.
#include "ide/app/services/BuildCommander.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "common/formats/IdeMessages.h"
#include "ide/addons/KzProject.h"
#include "ide/app/commands/WindowList.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/scripting/ScriptHandler.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/PlugInKeeper.h"
#include "ide/app/services/ToolJobs.h"
#include "ide/app/support/IdeStatus.h"
#include "ide/app/support/KzThread.h"
#include "ide/build/jobs/CompileGenerator.h"
#include "platform/app/Message.h"
#include "platform/interface/Window.h"
#include "platform/kernel/FourCC.h"
#include "platform/storage/Entry.h"
#include "platform/storage/FolderCache.h"

namespace {

constexpr uint32_t kStatusCaption = FourCC("SCap");
constexpr uint32_t kRefreshLines = FourCC("FLCt");
constexpr uint32_t kSaveProject = 5;
constexpr uint32_t kScriptMake = FourCC("KKak");

// The per-file commands of a text window.
constexpr uint32_t kCompileFile = FourCC("CMPo");
constexpr uint32_t kCheckSyntaxFile = FourCC("ChSn");
constexpr uint32_t kDisassembleFile = FourCC("DsOn");
constexpr uint32_t kPrecompileFile = FourCC("PCMp");
constexpr uint32_t kPreprocessFile = FourCC("PPss");

constexpr bigtime_t kJobPoll = 100000;

const char* Caption(int32_t state) {
  switch (BuildState(state)) {
    case BuildState::Cancelling: return "Cancelling";
    case BuildState::CompilingFile:
    case BuildState::CompilingSelection:
    case BuildState::MakeCompile:
    case BuildState::UpdateCompile: return "Compiling:  ";
    case BuildState::PrecompilingFile:
    case BuildState::PrecompilingSelection:
    case BuildState::MakePrecompile:
    case BuildState::UpdatePrecompile: return "Precompiling:  ";
    case BuildState::PreprocessingFile:
    case BuildState::PreprocessingSelection: return "Preprocessing:  ";
    case BuildState::CompilingFileToDisassemble:
    case BuildState::Disassembling:
    case BuildState::CompilingSelectionToDisassemble: return "Disassembling:  ";
    case BuildState::CheckingFile:
    case BuildState::CheckingSelection: return "Checking Syntax:  ";
    case BuildState::StartingBuild: return "Starting Build";
    case BuildState::Linking: return "Linking";
    case BuildState::PostLink:
    case BuildState::PostLinkStarting: return "Post Link:  ";
    default: return "";
  }
}

// An error row without position, cut to 255 bytes.
void PostErrorRow(std::string text, bool warning) {
  if (text.size() > 255) text.resize(255);
  IdeMsgText record;
  record.warning = warning;
  record.text = std::move(text);
  KzMessageWindow::PostErrorRecord(record, false);
}

}  // namespace

// The thread "builder": the walk that starts a make or bring-up-to-date.
class KzStartBuildThread : public KzThread {
 public:
  KzStartBuildThread(KzBuildCommander* commander, int32_t targetState)
      : KzThread("builder", QO_NORMAL_PRIORITY), commander(commander), targetState(targetState) {}

  int32_t Execute() override {
    commander->StartBuild(targetState);
    return 0;
  }
  // The commander joins the thread and deletes it.
  void LastCall() override {}
  ~KzStartBuildThread() override { Kill(); }

 private:
  KzBuildCommander* commander;
  int32_t targetState;
};

KzBuildCommander::KzBuildCommander(KzProjectView* project, KzList<KzProjectLine*>* fileLines,
                                   QoLocker* fileListLock)
    : projectView(project), linesLock(fileListLock), allLines(fileLines) {}

KzBuildCommander::~KzBuildCommander() {
  Cancel();
  while (JobsRunning()) snooze(kJobPoll);
  KzStartBuildThread* last;
  {
    QoAutolock hold(prefsLock);
    last = std::exchange(startThread, nullptr);
  }
  delete last;
  delete pendingScript;
  for (int32_t i = 0; i < targetRecs.CountItems(); i++) delete targetRecs.ItemAt(i);
  targetRecs.MakeEmpty();
}

// Until the threads of the build's jobs and runs are gone too, a cancelled build has not ended.
bool KzBuildCommander::JobsRunning() {
  if (walking || stepping > 0 || KzCompile::RunningJobs() > 0 || !KzCompileGenerator::Idle())
    return true;
  for (const char* thread : {"CompileServe", "CompileWait", "CompileKill", "Compile Thread"}) {
    if (find_thread(thread) >= 0) return true;
  }
  return false;
}

// Steps move the state on only from the state they expect, so that a cancel, which may come from
// another thread at any moment, is never overwritten.
bool KzBuildCommander::Advance(int32_t from, int32_t to) {
  return state.compare_exchange_strong(from, to);
}

KzSourceFileLine* KzBuildCommander::LineAt(int32_t index) {
  return dynamic_cast<KzSourceFileLine*>(allLines->ItemAt(index));
}

void KzBuildCommander::RefreshWindow() {
  if (projectView) projectWindow = projectView->Window();
}

// Commands

void KzBuildCommander::DoCommand(int32_t command) {
  if (command != BuildCommand::Run && command != BuildCommand::Debug) {
    if (command >= BuildCommand::CheckSyntax && command <= BuildCommand::Make)
      runCommand = 0;
    else if (command == BuildCommand::Link)
      runCommand = 0;
  }
  switch (command) {
    case BuildCommand::Compile:
      return StartSelectedLines(int32_t(BuildState::CompilingSelection), ToolAction::Compile,
                                concurrency);
    case BuildCommand::Precompile:
      return StartSelectedLines(int32_t(BuildState::PrecompilingSelection), ToolAction::Precompile,
                                1);
    case BuildCommand::Preprocess:
      return StartSelectedLines(int32_t(BuildState::PreprocessingSelection), ToolAction::Preprocess,
                                concurrency);
    case BuildCommand::CheckSyntax:
      return StartSelectedLines(int32_t(BuildState::CheckingSelection), ToolAction::CheckSyntax,
                                concurrency);
    case BuildCommand::Disassemble: return StartDisassemble();
    case BuildCommand::BringUpToDate:
      return StartBuildThread(int32_t(BuildState::UpdatePrecompile));
    case BuildCommand::Make: return StartBuildThread(int32_t(BuildState::MakePrecompile));
    case BuildCommand::Run:
    case BuildCommand::Debug:
      // A make that runs already ends with the launch.
      runCommand = command;
      return StartBuildThread(int32_t(BuildState::MakePrecompile));
    case BuildCommand::Link: {
      if (!BeginWork(int32_t(BuildState::Linking))) return;
      if (QoWindow* window = projectWindow) window->Activate();
      needsLink = true;
      Link();
      return;
    }
    default: return;
  }
}

// Takes the idle state for a command in one step, so that no second command slips in, and
// prepares the message window for the command's rows.
// Takes the commander for a build when it is idle.
bool KzBuildCommander::TakeIdle(int32_t newState) {
  int32_t idle = 0;
  if (!state.compare_exchange_strong(idle, newState)) return false;
  builds++;
  folderCache = std::make_unique<QoFolderCache>();
  if (!objectLooks) objectLooks = std::make_unique<QoFileLooks>();
  ForgetObjectLooks();
  return true;
}

bool KzBuildCommander::BeginWork(int32_t newState) {
  if (!TakeIdle(newState)) return false;
  jobFailed = false;
  linked = false;
  RefreshWindow();
  ClearMessages();
  return true;
}

// Both are posted: the window takes them before any row of the build, and a build never waits
// for the window's thread.
void KzBuildCommander::ClearMessages() {
  KzMessageWindow::ClearMessages(kMessageKindErrorsAndWarnings, false);
  KzMessageWindow::HideMessages(kMessageKindInfo, false);
}

void KzBuildCommander::StartGenerator(QoList* lines, int32_t jobConcurrency, int32_t kind,
                                      bool withFileGetter) {
  status_t started;
  {
    QoAutolock hold(prefsLock);
    // A cancelled build starts nothing more; it ends once its last job has.
    if (state == int32_t(BuildState::Cancelling)) return;
    KzFileGetter* getter = withFileGetter ? projectView : nullptr;
    started = KzCompileGenerator::Start(jobConcurrency, lines, projectWindow, kind, getter);
    if (started == QO_OK) {
      phaseRan = true;
      KzCompileGenerator::Resume();
      // A cancel that stopped the generator just before it started stops it now.
      if (state == int32_t(BuildState::Cancelling)) KzCompileGenerator::Stop();
    }
  }
  if (started != QO_OK) {
    // No 'CoDn' will come: the build ends now, with the reason shown.
    PostErrorRow("Couldn't start the compiles.\nError = " + std::to_string(started) + ".", false);
    jobFailed = true;
    NextStep();
    return;
  }
  ShowStatus();
}

static bool AnyUsesFileCache(QoList* lines) {
  for (int32_t i = 0; i < lines->CountItems(); i++) {
    if (static_cast<KzSourceFileLine*>(lines->ItemAt(i))->UsesFileCache()) return true;
  }
  return false;
}

void KzBuildCommander::StartSelectedLines(int32_t newState, int32_t kind, int32_t jobConcurrency) {
  if (!BeginWork(newState)) return;
  WindowListSaveAll();
  jobLines.MakeEmpty();
  bool usesFileCache = false;
  projectView->CollectSelectedLines(&jobLines, &usesFileCache);
  completedCount = 0;
  totalCount = kind == ToolAction::Precompile ? 1 : jobLines.CountItems();
  StartGenerator(&jobLines, jobConcurrency, kind, usesFileCache);
}

void KzBuildCommander::StartDisassemble() {
  if (!BeginWork(int32_t(BuildState::CompilingSelectionToDisassemble))) return;
  WindowListSaveAll();
  disassemblyLines.MakeEmpty();
  jobLines.MakeEmpty();
  bool usesFileCache = false;
  projectView->CollectSelectedLines(&disassemblyLines, &usesFileCache);
  for (int32_t i = 0; i < disassemblyLines.CountItems(); i++) {
    auto* line = static_cast<KzSourceFileLine*>(disassemblyLines.ItemAt(i));
    if (line->NeedsCompile()) jobLines.AddItem(line);
  }
  completedCount = 0;
  totalCount = jobLines.CountItems();
  if (jobLines.IsEmpty()) return NextStep();
  StartGenerator(&jobLines, concurrency, ToolAction::Compile, AnyUsesFileCache(&jobLines));
}

void KzBuildCommander::DoFileCommand(QoMessage* message) {
  entry_ref ref;
  if (message->FindRef("TextRef", &ref) != QO_OK) return;
  KzProjectLine* found = nullptr;
  KzSourceFileLine* line = nullptr;
  if (projectView->FindLine(&ref, &found)) line = dynamic_cast<KzSourceFileLine*>(found);

  struct FileCommand {
    uint32_t what;
    BuildState state;
    int32_t kind;
  };
  static constexpr FileCommand kFileCommands[] = {
      {kCompileFile, BuildState::CompilingFile, ToolAction::Compile},
      {kCheckSyntaxFile, BuildState::CheckingFile, ToolAction::CheckSyntax},
      {kPreprocessFile, BuildState::PreprocessingFile, ToolAction::Preprocess},
      {kPrecompileFile, BuildState::PrecompilingFile, ToolAction::Precompile},
      {kDisassembleFile, BuildState::CompilingFileToDisassemble, ToolAction::Compile},
  };
  const FileCommand* command = nullptr;
  for (const FileCommand& each : kFileCommands) {
    if (each.what == message->what) command = &each;
  }
  if (!command) return;
  // Compile and Disassemble are for project files only.
  bool projectOnly = command->what == kCompileFile || command->what == kDisassembleFile;
  if (!line && projectOnly) return;
  if (command->what == kPrecompileFile && !message->HasString("File")) return;

  if (!BeginWork(int32_t(command->state))) return;
  if (command->what == kPrecompileFile) projectView->ForgetFileLocation(message->GetString("File"));
  // A check of syntax and a precompile read the files as they are on disk.
  if (command->what != kCheckSyntaxFile && command->what != kPrecompileFile) WindowListSaveAll();
  completedCount = 0;
  totalCount = 1;
  jobLines.MakeEmpty();

  if (line) {
    if (command->what == kDisassembleFile) {
      disassemblyLines.MakeEmpty();
      disassemblyLines.AddItem(line);
      if (!line->NeedsCompile()) return NextStep();
    }
    jobLines.AddItem(line);
    int32_t jobConcurrency = command->what == kPreprocessFile ? concurrency.load() : 1;
    return StartGenerator(&jobLines, jobConcurrency, command->kind, line->UsesFileCache());
  }
  status_t started = command->what == kPrecompileFile ? StartLoosePrecompileJob(ref)
                                                      : StartLooseJob(ref, command->kind);
  if (started != QO_OK) {
    jobFailed = true;
    NextStep();
  }
}

// Jobs for a file outside the project

struct KzBuildCommander::LooseFile {
  ProjectFileRecord record = {};
  ProjectTargetRec* target = nullptr;
};

namespace {

// The record of a file outside the project. A path that does not fit the record is left empty, so
// that the file can't be found rather than another file be named.
void MakeLooseFileRecord(const QoEntry& entry, ProjectFileRecord* record) {
  *record = {};
  QoPath path;
  if (entry.GetPath(&path) == QO_OK && std::strlen(path.Path()) < sizeof record->path)
    std::strcpy(record->path, path.Path());
  const char* slash = std::strrchr(record->path, '/');
  record->name = slash ? slash + 1 : record->path;
  record->fileType = FourCC("TEXT");
  record->fileKind = ProjectFileKind::Source;
}

}  // namespace

status_t KzBuildCommander::StartLooseJob(const entry_ref& ref, int32_t kind) {
  QoEntry entry(&ref);
  ProjectTargetRec* target = FindTargetRecForEntry(&entry);
  if (!target || !target->chain || !target->chain->plugIn) return QO_ERROR;
  ProjectFileRecord record;
  MakeLooseFileRecord(entry, &record);
  QoList args;
  if (status_t error = CollectCompileArgs(kind, target->chain, &args, &record)) {
    FreeListItems(&args);
    return error;
  }
  KzPlugInBuilder* builder = target->chain->plugIn;
  bool ideMode = builder->IsIDEAware() & KzIdeAware::SpeaksPort;
  std::string tool = FindToolPath(target, TargetStage::Compile, kind);
  auto* job =
      new KzCompilerObj(nullptr, tool.c_str(), record.path, &args, ideMode, projectView, kind);
  job->SetOutputParser(builder);
  return StartSingleJob(job);
}

status_t KzBuildCommander::StartLoosePrecompileJob(const entry_ref& ref) {
  QoEntry entry(&ref);
  ProjectTargetRec* target = FindTargetRecForEntry(&entry);
  if (!target || !target->chain || !target->chain->plugIn) return QO_ERROR;
  ProjectFileRecord record;
  MakeLooseFileRecord(entry, &record);
  QoList args;
  if (status_t error = CollectPrecompileArgs(target->chain, &args, &record)) {
    FreeListItems(&args);
    return error;
  }
  KzPlugInBuilder* builder = target->chain->plugIn;
  bool ideMode = builder->IsIDEAware() & KzIdeAware::SpeaksPort;
  std::string tool = FindToolPath(target, TargetStage::Precompile, ToolAction::Precompile);
  auto* job = new KzPreCompileObj(tool.c_str(), record.path, &args, ideMode, projectView, nullptr);
  job->SetOutputParser(builder);
  return StartSingleJob(job);
}

status_t KzBuildCommander::StartSingleJob(KzCompile* job) {
  job->SetOwner(this);
  QoAutolock hold(singleJobLock);
  // A cancel sets the state before it looks for the single job under this lock.
  if (state == int32_t(BuildState::Cancelling)) {
    delete job;
    return QO_ERROR;
  }
  singleJob = job;
  status_t started = job->Start();
  if (started != QO_OK) {
    singleJob = nullptr;
    delete job;
  }
  return started;
}

void KzBuildCommander::SingleJobEnded(KzCompile* job, bool succeeded) {
  QoAutolock hold(singleJobLock);
  if (singleJob == job) singleJob = nullptr;
  if (!succeeded)
    jobFailed = true;
  else if (state == int32_t(BuildState::Linking))
    linked = true;
}

// Make and Bring Up to Date

void KzBuildCommander::StartBuildThread(int32_t targetState) {
  // The state is taken here, with the test for idle, so that nothing slips in before the thread.
  if (!TakeIdle(int32_t(BuildState::StartingBuild))) return;
  RunBuildThread(targetState);
}

// Starts the walk of a build whose state has been taken.
void KzBuildCommander::RunBuildThread(int32_t targetState) {
  jobFailed = false;
  linked = false;
  RefreshWindow();
  // The walk of the last build has ended; its thread is joined without the lock it may take.
  KzStartBuildThread* last;
  {
    QoAutolock hold(prefsLock);
    last = std::exchange(startThread, nullptr);
  }
  delete last;
  QoAutolock hold(prefsLock);
  walking = true;
  startThread = new KzStartBuildThread(this, targetState);
  if (startThread->Run() != QO_OK) {
    delete std::exchange(startThread, nullptr);
    walking = false;
    // The build ends as failed, and a scripted make that waits hears so.
    jobFailed = true;
    BuildFinished();
  }
}

void KzBuildCommander::StartBuild(int32_t targetState) {
  ClearMessages();
  // Never waits for the window, whose thread may be waiting for this one.
  QoWindow* window = projectWindow;
  if (window && window->LockWithTimeout(0) == QO_OK) {
    window->Activate();
    window->Unlock();
  }
  ShowStatus();
  // The tools compile what the text windows show. This thread holds no window's lock.
  WindowListSaveAll();
  projectView->ClearLineMarks();
  jobLines.MakeEmpty();

  bool cancelled = false;
  for (int32_t i = 0; !cancelled; i++) {
    KzSourceFileLine* line;
    {
      QoAutolock hold(*linesLock);
      if (i >= allLines->CountItems()) break;
      line = LineAt(i);
      if (line) {
        if (!line->file || !line->file->Exists())
          ReportMissingFile(line);
        else if (line->NeedsPrecompile())
          jobLines.AddItem(line);
      }
    }
    QoAutolock hold(prefsLock);
    cancelled =
        state == int32_t(BuildState::Cancelling) || (startThread && startThread->Cancelled());
  }

  bool going = !cancelled && Advance(int32_t(BuildState::StartingBuild), targetState);
  completedCount = 0;
  totalCount = jobLines.CountItems();
  ++stepping;
  walking = false;
  if (going && !jobLines.IsEmpty()) {
    needsLink = true;
    StartGenerator(&jobLines, 1, ToolAction::Precompile, AnyUsesFileCache(&jobLines));
  } else {
    NextStep();
  }
  --stepping;
}

void KzBuildCommander::CompilePhase() {
  projectView->ClearLineMarks();
  jobLines.MakeEmpty();
  {
    QoAutolock hold(*linesLock);
    for (int32_t i = 0; i < allLines->CountItems(); i++) {
      KzSourceFileLine* line = LineAt(i);
      if (!line) continue;
      if (!line->file || !line->file->Exists())
        ReportMissingFile(line);
      else if (line->NeedsCompile())
        jobLines.AddItem(line);
    }
  }
  completedCount = 0;
  totalCount = jobLines.CountItems();
  if (jobLines.IsEmpty()) return NextStep();
  needsLink = true;
  StartGenerator(&jobLines, concurrency, ToolAction::Compile, AnyUsesFileCache(&jobLines));
}

void KzBuildCommander::DisassemblePhase() {
  completedCount = 0;
  totalCount = disassemblyLines.CountItems();
  StartGenerator(&disassemblyLines, concurrency, ToolAction::Disassemble, false);
}

void KzBuildCommander::PostLinkStep() {
  if (linker) projectView->NotifyPostLink(linker);
  if (!Advance(int32_t(BuildState::PostLinkStarting), int32_t(BuildState::PostLink)))
    return NextStep();
  projectView->ClearLineMarks();
  jobLines.MakeEmpty();
  {
    QoAutolock hold(*linesLock);
    for (int32_t i = 0; i < allLines->CountItems(); i++) {
      KzSourceFileLine* line = LineAt(i);
      if (!line) continue;
      if (!line->file || !line->file->Exists())
        ReportMissingFile(line);
      else if (line->NeedsBuild(ToolAction::PostLink, ToolAction::Compile))
        jobLines.AddItem(line);
    }
  }
  completedCount = 0;
  totalCount = jobLines.CountItems();
  if (jobLines.IsEmpty()) return NextStep();
  StartGenerator(&jobLines, 1, ToolAction::PostLink, false);
}

void KzBuildCommander::RunOrDebug() {
  int32_t command = runCommand;
  if (linker) linker->Launch(command == BuildCommand::Debug);
  runCommand = 0;
  NextStep();
}

// The state machine

void KzBuildCommander::NextStep() {
  int32_t current = state;
  if (current == int32_t(BuildState::Idle)) return;
  if (current == int32_t(BuildState::Cancelling)) {
    // The pulse and a job's thread may both get here: one of them ends the build.
    std::lock_guard hold(finishMutex);
    if (state == int32_t(BuildState::Cancelling) && !JobsRunning()) BuildFinished();
    return;
  }
  if (current == int32_t(BuildState::StartingBuild)) return;

  // Every row that the phase's jobs posted counts, handled by the window yet or not, and so does
  // a job that failed without one. What the generator knows of failures is of the last run, which
  // this phase may not have had.
  if (phaseRan.exchange(false) && KzCompileGenerator::LastRunFailed()) jobFailed = true;
  bool failed = jobFailed || KzMessageWindow::ErrorCount() > 0;
  if (failed) {
    std::lock_guard hold(finishMutex);
    if (state == current) BuildFinished();
    return;
  }

  // The step that follows each state, and the state that it runs in.
  struct Step {
    BuildState from, to;
    void (KzBuildCommander::*run)();
  };
  static constexpr Step kSteps[] = {
      {BuildState::CompilingFileToDisassemble, BuildState::Disassembling,
       &KzBuildCommander::DisassemblePhase},
      {BuildState::CompilingSelectionToDisassemble, BuildState::Disassembling,
       &KzBuildCommander::DisassemblePhase},
      {BuildState::MakePrecompile, BuildState::MakeCompile, &KzBuildCommander::CompilePhase},
      {BuildState::UpdatePrecompile, BuildState::UpdateCompile, &KzBuildCommander::CompilePhase},
      {BuildState::MakeCompile, BuildState::Linking, &KzBuildCommander::Link},
      {BuildState::Linking, BuildState::CopyingResources, &KzBuildCommander::CopyResources},
      {BuildState::CopyingResources, BuildState::PostLinkStarting, &KzBuildCommander::PostLinkStep},
  };
  for (const Step& step : kSteps) {
    if (int32_t(step.from) != current) continue;
    ++stepping;
    if (Advance(current, int32_t(step.to))) {
      (this->*step.run)();
      --stepping;
    } else {
      --stepping;
      NextStep();
    }
    return;
  }
  if (current == int32_t(BuildState::PostLink) && runCommand != 0) return RunOrDebug();
  std::lock_guard hold(finishMutex);
  if (state == current) BuildFinished();
}

void KzBuildCommander::BuildFinished() {
  KzMessageWindow* messages = KzMessageWindow::Instance();
  int32_t errors = KzMessageWindow::ErrorCount();
  int32_t warnings = KzMessageWindow::WarningCount();
  bool cancelled = state == int32_t(BuildState::Cancelling);
  if (phaseRan.exchange(false) && KzCompileGenerator::LastRunFailed()) jobFailed = true;
  bool failed = cancelled || jobFailed || errors > 0;
  if ((errors || warnings) && messages) messages->PostMessage(kShowAndActivate);
  // A relink that is owed survives any build that did not link, and so does one asked for while
  // the link ran; a later step's failure leaves the link as good as it was.
  if (linked) needsLink = linkRequests != linkRequestsSeen;
  runCommand = 0;
  // The request of this build is taken before the state is idle, when the next make may keep its
  // own; it is answered after, so that its sender may start the next make at once.
  std::unique_ptr<KzDeferredScriptHandler> script;
  {
    QoAutolock hold(prefsLock);
    script.reset(std::exchange(pendingScript, nullptr));
  }
  folderCache.reset();
  objectLooks.reset();
  state = 0;
  if (QoWindow* window = projectWindow) {
    window->PostMessage(kSaveProject);
    window->PostMessage(kRefreshLines, projectView);
  }
  if (script)
    script->SendReply(failed     ? kStatusBuildErrors
                      : warnings ? kStatusBuildWarnings
                                 : QO_OK,
                      nullptr);
}

status_t KzBuildCommander::HandleScriptMake(QoMessage* message, QoMessage** reply, bool* deferred) {
  if (message->what != kScriptMake) return kStatusVerbNotHandled;
  // The build is taken before the request is kept, so that the request of a build that runs is
  // never replaced: each one kept is answered by its own build.
  if (!TakeIdle(int32_t(BuildState::StartingBuild))) {
    AddReplyError(reply, kStatusBuildRunning, nullptr);
    return QO_OK;
  }
  RefreshWindow();
  status_t result;
  {
    QoAutolock hold(prefsLock);
    delete pendingScript;
    pendingScript = new KzDeferredScriptHandler(NewScriptHandlerID(), "builder", projectWindow);
    result = pendingScript->PerformScriptAction(message, reply, deferred);
  }
  runCommand = 0;
  RunBuildThread(int32_t(BuildState::MakePrecompile));
  return result;
}

void KzBuildCommander::Cancel() {
  int32_t current = state;
  do {
    if (current == 0 || current == int32_t(BuildState::Cancelling)) return;
  } while (!state.compare_exchange_weak(current, int32_t(BuildState::Cancelling)));

  // The walk of "builder" stops after its line; it takes only the lines lock, never this thread's.
  KzStartBuildThread* walker;
  {
    QoAutolock hold(prefsLock);
    walker = startThread;
    if (walker) walker->Cancel();
  }
  {
    QoAutolock hold(singleJobLock);
    if (singleJob) KzCompile::KillJob(singleJob);
  }
  KzCompileGenerator::Stop();
  ShowStatus();
}

void KzBuildCommander::FileCompleted() {
  completedCount++;
  ShowStatus();
}

void KzBuildCommander::ShowStatus() {
  int32_t current = state;
  if (current == 0) return;
  std::string text = Caption(current);
  if (current != int32_t(BuildState::Cancelling) && current != int32_t(BuildState::StartingBuild) &&
      current != int32_t(BuildState::Linking)) {
    int32_t completed = completedCount;
    text += std::to_string(completed);
    text += completed == 1 ? " file completed of " : " files completed of ";
    text += std::to_string(totalCount.load());
  }
  QoMessage caption(kStatusCaption);
  caption.AddString("Text", text);
  if (QoWindow* window = projectWindow) window->PostMessage(&caption);
}

void KzBuildCommander::SetNeedsLink() {
  ++linkRequests;
  needsLink = true;
}

void KzBuildCommander::DebuggerSettingChanged(KzProject* project) {
  if (linker) linker->ProjectChanged(KzProjectEvent::DebuggerToggled, project);
}

void KzBuildCommander::ReportMissingFile(KzSourceFileLine* line) {
  PostErrorRow(std::string("File not found: “") + line->Name() + "”.", false);
}
