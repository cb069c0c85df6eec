// The build commander: one per project, owned by its project view. It turns the build commands
// into phases and jobs (precompile, compile, link, the copy of resources into the output,
// post-link, then run or debug), keeps the project's target records and add-on settings, and ends
// every build the same way. It compiles nothing itself: every command line comes from an add-on.
// Defined in ide/build.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "ide/addons/KzPlugInLinker.h"
#include "ide/app/prefs/KzGenericPrefs.h"
#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/support/KzList.h"
#include "platform/app/Locker.h"
#include "platform/storage/EntryRef.h"

class KzBlockFile;
class KzCompile;
class KzDeferredScriptHandler;
class KzProjectLine;
class KzProjectView;
class KzSourceFileLine;
class KzStartBuildThread;
class QoEntry;
class QoFileLooks;
class QoFolderCache;
class QoResources;
class QoWindow;
struct BuilderRec;

// One target row of the project with the chain of add-ons that drive its tool; chain is none when
// no add-on offers the row's tool.
struct ProjectTargetRec {
  BuilderRec* chain;
  TargetRec row;
};

// The build states; the project window shows each as a caption.
enum class BuildState : int32_t {
  Idle = 0,
  Cancelling = 1,
  CompilingFile = 2,
  CompilingSelection = 3,
  PrecompilingFile = 4,
  PrecompilingSelection = 5,
  PreprocessingFile = 6,
  PreprocessingSelection = 7,
  CompilingFileToDisassemble = 8,
  Disassembling = 9,
  CompilingSelectionToDisassemble = 10,
  CheckingFile = 11,
  CheckingSelection = 12,
  StartingBuild = 13,
  MakePrecompile = 14,
  MakeCompile = 15,
  Linking = 16,
  CopyingResources = 17,
  PostLink = 18,
  PostLinkStarting = 19,
  UpdatePrecompile = 20,
  UpdateCompile = 21,
};

// The build commands of the project window's menus.
namespace BuildCommand {
constexpr int32_t CheckSyntax = 1400;
constexpr int32_t Preprocess = 1401;
constexpr int32_t Precompile = 1402;
constexpr int32_t Compile = 1403;
constexpr int32_t Disassemble = 1404;
constexpr int32_t BringUpToDate = 1405;
constexpr int32_t Make = 1406;
constexpr int32_t Run = 1412;
constexpr int32_t Debug = 1413;
constexpr int32_t Link = 5005;
}  // namespace BuildCommand

class KzBuildCommander {
 public:
  KzBuildCommander(KzProjectView* project, KzList<KzProjectLine*>* fileLines,
                   QoLocker* fileListLock);
  // Cancels a running build and waits until no job of it runs.
  ~KzBuildCommander();
  KzBuildCommander(const KzBuildCommander&) = delete;
  KzBuildCommander& operator=(const KzBuildCommander&) = delete;

  // A BuildCommand; other numbers do nothing.
  void DoCommand(int32_t command);
  // A text window's command on one file: 'CMPo', 'ChSn', 'DsOn', 'PCMp' or 'PPss'.
  void DoFileCommand(QoMessage* message);
  // The scripting verb 'KKak': starts a make and answers when it ends.
  status_t HandleScriptMake(QoMessage* message, QoMessage** reply, bool* deferred);
  // Stop operation.
  void Cancel();

  // Advances the state machine when a phase or a single job has ended.
  void NextStep();
  // One file line of the phase finished.
  void FileCompleted();
  // Posts the caption of the state to the project window.
  void ShowStatus();
  // The next make links even when no object changed.
  void SetNeedsLink();
  // Tells the linker that "Enable Debugger" was toggled.
  void DebuggerSettingChanged(KzProject* project);

  // Rebuilds the target records from the project's rows; records handed out before are freed.
  void SetTargetRows(const TargetRec* rows, int32_t count);
  // The first record whose row matches the file's MIME type and extension; none when none does.
  ProjectTargetRec* FindTargetRec(const char* mimeType, const char* extension);
  ProjectTargetRec* FindTargetRecForEntry(const QoEntry* file);

  // Fill a job's arguments through the builders of a chain, in order; the first error stops.
  status_t CollectPrecompileArgs(BuilderRec* chain, QoList* args, const ProjectFileRecord* file);
  status_t CollectCompileArgs(int32_t action, BuilderRec* chain, QoList* args,
                              const ProjectFileRecord* file);
  status_t CollectPostLinkArgs(BuilderRec* chain, QoList* args, const ProjectFileRecord* file);

  // Whether the link output can be run; false without a linker.
  bool CanRun();
  // The linker's linker name; empty without a linker.
  const char* GetLinkerName();
  void ForwardToLinker(int32_t what, int32_t value);
  // The link output when it exists; QO_FILE_NOT_FOUND otherwise.
  status_t GetExecutableRef(entry_ref* ref);
  // Starts a file for the Run or Debug that started the make.
  status_t Launch(entry_ref* ref);

  // The project's add-on settings. Each holds prefsLock.
  void SetPrefs(QoMessage* settings);
  // Replaces each field of the message that the container also holds.
  void GetPrefs(QoMessage* settings);
  void GetPrefsOfType(QoMessage* settings, uint32_t type);
  void SetPrefsAndUpdate(QoMessage* settings);
  // The container as the project file's 'GPrf' block.
  void ReadPrefs(KzBlockFile* file);
  status_t WritePrefs(KzBlockFile* file);

  // Runs on the thread "builder": the walk that starts a make or bring-up-to-date.
  void StartBuild(int32_t targetState);
  // A job that the commander started itself has ended; called on the job's thread.
  void SingleJobEnded(KzCompile* job, bool succeeded);

  int32_t State() const { return state; }
  // The number of builds that have started.
  uint32_t BuildNumber() const { return builds; }

  // What the project side reads and sets.
  std::atomic<int32_t> state{0};
  std::atomic<int32_t> concurrency{1};
  KzPlugInLinker* linker = nullptr;
  // The project file, given by the project window before the project is read.
  entry_ref projectRef;
  std::atomic<bool> needsLink{false};
  QoLocker prefsLock{"buildcommanderprefslock"};
  // The add-on settings stored in the project.
  KzGenericPrefs plugInPrefs;

 private:
  struct LooseFile;

  bool TakeIdle(int32_t newState);
  void ForgetObjectLooks();
  bool BeginWork(int32_t newState);
  void StartGenerator(QoList* lines, int32_t jobConcurrency, int32_t kind, bool withFileGetter);
  void StartSelectedLines(int32_t newState, int32_t kind, int32_t jobConcurrency);
  void StartDisassemble();
  void StartFileCommand(QoMessage* message);
  status_t StartLooseJob(const entry_ref& ref, int32_t kind);
  status_t StartLoosePrecompileJob(const entry_ref& ref);
  status_t StartSingleJob(KzCompile* job);
  void StartBuildThread(int32_t targetState);
  void RunBuildThread(int32_t targetState);
  bool Advance(int32_t from, int32_t to);
  void CompilePhase();
  bool NeedsLink();
  void Link();
  void CopyResources();
  bool CopyResourcesOfFile(const QoResources& source, QoResources& target, const char* fileName,
                           bool changed);
  void PostLinkStep();
  void RunOrDebug();
  void DisassemblePhase();
  void BuildFinished();
  void ReportMissingFile(KzSourceFileLine* line);
  void ReportLaunchError(status_t status);
  void ClearMessages();
  void RefreshWindow();
  bool JobsRunning();
  KzSourceFileLine* LineAt(int32_t index);

  KzProjectView* projectView;
  std::atomic<QoWindow*> projectWindow{nullptr};
  QoList jobLines{20};
  QoList disassemblyLines{20};
  std::atomic<int32_t> completedCount{0};
  std::atomic<int32_t> totalCount{0};
  std::atomic<int32_t> runCommand{0};
  KzCompile* singleJob = nullptr;
  entry_ref outputRef;
  KzStartBuildThread* startThread = nullptr;
  KzDeferredScriptHandler* pendingScript = nullptr;
  QoLocker* linesLock;
  KzList<KzProjectLine*>* allLines;
  KzList<ProjectTargetRec*> targetRecs{20};
  // A job of the build failed, or a line of a phase gave no job: the build ends at the next step.
  std::atomic<bool> jobFailed{false};
  // Whether the build's link step succeeded, so that needsLink may be cleared.
  std::atomic<bool> linked{false};
  // The relinks asked for, and how many of them the link step had seen when it began: one asked
  // for during the link was not made by it.
  std::atomic<uint32_t> linkRequests{0};
  std::atomic<uint32_t> linkRequestsSeen{0};
  // The phase that ends started a run of the generator, whose failures are then the phase's.
  std::atomic<bool> phaseRan{false};
  // Guards singleJob between a cancel and the end of that job on its own thread.
  QoLocker singleJobLock{"singlejob"};
  // The thread "builder" is still walking the lines.
  std::atomic<bool> walking{false};
  // Steps that have taken their state and not yet started their jobs: a cancel that comes
  // meanwhile must not end the build before they have seen it.
  std::atomic<int32_t> stepping{0};
  // Keeps two threads from ending one build twice.
  std::mutex finishMutex;
  // Held from the start of a build to its end, so that each folder that it looks in is resolved
  // once and not for every file.
  std::unique_ptr<QoFolderCache> folderCache;
  // Held as long, so that the link's test of the objects takes each object's time from the look
  // that the builder's test made in the same pass; forgotten when a tool may have changed them.
  std::unique_ptr<QoFileLooks> objectLooks;
  // The count of started jobs when the looks were last forgotten; none while a job was running.
  std::optional<uint32_t> looksJobs;
  std::atomic<uint32_t> builds{0};
};
