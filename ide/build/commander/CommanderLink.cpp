// The commander's link, resource copy and launch, and its answers about the linker.
#include <sys/stat.h>

#include <string>

#include "common/formats/IdeMessages.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/PlugInKeeper.h"
#include "ide/app/services/ToolJobs.h"
#include "ide/app/support/KzList.h"
#include "ide/build/jobs/JobAlerts.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/app/Roster.h"
#include "platform/interface/Window.h"
#include "platform/kernel/FourCC.h"
#include "platform/storage/Entry.h"
#include "platform/storage/File.h"
#include "platform/storage/FolderCache.h"
#include "platform/storage/Resources.h"

namespace {

constexpr char kDebuggerSignature[] = "application/x-kz-debugger";
constexpr uint32_t kOpenRefs = FourCC("_RRC");
// These three statuses travel through the same result as the QO_ codes and are looked up in the
// same table, so each value must stay distinct from the others. With two equal values,
// ReportLaunchError would append both texts.
constexpr status_t kNoSymbolicsFile = 28;
constexpr status_t kNoDebugger = 29;
constexpr status_t kNotFromMenu = 30;

struct LaunchError {
  status_t status;
  const char* text;
};

constexpr LaunchError kLaunchErrors[] = {
    {QO_BAD_VALUE, "QO_BAD_VALUE"},
    {QO_ERROR, "Executable can't be found."},
    {QO_ALREADY_RUNNING, "This app is already running and can't be launched again."},
    {QO_LAUNCH_FAILED, "QO_LAUNCH_FAILED, generic launch failure."},
    {kNoSymbolicsFile,
     "There's no xSYM file.  Turn on Generate SYM file in the linker prefs panel."},
    {kNoDebugger, "Couldn't find the Orvane debugger."},
    {kNotFromMenu, "Attempt to launch not in response to menu action."},
};

// On failure the time is left unset, so a caller may read it only after a true result.
bool ModificationTime(const QoEntry& entry, struct timespec* time) {
  struct stat status;
  if (entry.GetStat(&status) != QO_OK) return false;
  *time = status.st_mtim;
  return true;
}

// The time of the file at an object's path, a link followed; false when there is none. The look
// may be the one that the builder's test made in this pass; only a link costs a second look.
bool ObjectTime(const char* path, struct timespec* time) {
  QoEntry object(path);
  struct stat status;
  if (object.GetKeptStat(&status) != QO_OK) return false;
  // The link's own time would only tell when the link was made, so the entry is set again with
  // following on. A link whose target is gone counts as no object.
  if (S_ISLNK(status.st_mode) &&
      (object.SetTo(path, true) != QO_OK || object.GetStat(&status) != QO_OK)) {
    return false;
  }
  *time = status.st_mtim;
  return true;
}

// Strict comparison: equal times are not later. 10 s 500 ns is later than 10 s 400 ns, and 11 s 0
// ns is later than both, since nanoseconds count only when the seconds match.
bool Later(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

void PostRow(std::string text, bool warning) {
  if (text.size() > 255) text.resize(255);
  IdeMsgText record;
  record.warning = warning;
  record.text = std::move(text);
  KzMessageWindow::PostErrorRecord(record, false);
}

}  // namespace

// The looks at the objects so far are taken again, unless no tool has started since they were last
// forgotten and none runs: a tool may have written an object after its look.
void KzBuildCommander::ForgetObjectLooks() {
  if (!objectLooks) return;
  objectLooks->Forget();
  looksJobs.reset();
  // The count is kept only while nothing runs. Otherwise looksJobs stays empty, which compares
  // unequal to any count, so the next NeedsLink forgets the looks again.
  if (KzCompile::RunningJobs() == 0) looksJobs = KzCompile::JobsStarted();
}

// Whether the project must be linked: it is owed, the output is missing, or an object is newer.
bool KzBuildCommander::NeedsLink() {
  if (needsLink) return true;
  if (!linker) return false;
  if (looksJobs != KzCompile::JobsStarted() || KzCompile::RunningJobs() > 0) ForgetObjectLooks();
  entry_ref outputAt;
  {
    // outputRef is shared, so it is filled and copied under the lock; the file is then looked at
    // through the copy, with the lock released.
    QoAutolock hold(prefsLock);
    linker->GetOutputRef(&outputRef);
    outputAt = outputRef;
  }
  QoEntry output(&outputAt);
  struct timespec outputTime;
  // A missing output is remembered as an owed link, so later calls return at the first test
  // without looking at files.
  if (!ModificationTime(output, &outputTime)) return needsLink = true;

  bool needed = false;
  QoAutolock hold(*linesLock);
  for (int32_t i = 0; i < allLines->CountItems() && !needed; i++) {
    KzSourceFileLine* line = LineAt(i);
    if (!line) continue;
    QoList paths;
    line->BuilderArguments(&paths);
    // There is no early exit here: the outer loop stops once needed is set, but this line's paths
    // must still reach FreeListItems.
    for (int32_t j = 0; j < paths.CountItems(); j++) {
      struct timespec objectTime;
      if (ObjectTime(static_cast<char*>(paths.ItemAt(j)), &objectTime) &&
          Later(objectTime, outputTime))
        needed = true;
    }
    FreeListItems(&paths);
  }
  return needsLink = needed;
}

void KzBuildCommander::Link() {
  // Without a linker nothing links, and a relink that is owed stays owed.
  if (!linker) return NextStep();
  // The count is taken before the test, so a request that arrives while files are being looked at
  // is not marked as seen.
  linkRequestsSeen = linkRequests.load();
  if (!NeedsLink()) {
    // Nothing to link counts as a link that succeeded.
    linked = true;
    return NextStep();
  }
  QoList args(allLines->CountItems() + 40);
  bool ideMode = linker->IsIDEAware() & KzIdeAware::SpeaksPort;
  linker->BuildArgv(&args);
  std::string tool = FindLinkerToolPath(linker, TargetStage::Link, ToolAction::Link);
  auto* job = new KzLinkObj(tool.c_str(), &args, ideMode, projectView);
  job->SetOutputParser(linker);
  // When the job can't start, this method must move on to the next step itself. After a successful
  // start it returns without calling NextStep.
  if (StartSingleJob(job) != QO_OK) {
    jobFailed = true;
    return NextStep();
  }
  ShowStatus();
}

void KzBuildCommander::CopyResources() {
  if (!linker) return NextStep();
  entry_ref outputAt;
  {
    QoAutolock hold(prefsLock);
    linker->GetOutputRef(&outputRef);
    outputAt = outputRef;
  }
  QoFile output(&outputAt, QO_READ_WRITE);
  QoResources target;
  if (output.InitCheck() != QO_OK || target.SetTo(&output) != QO_OK) return NextStep();

  // The lock is taken anew for each line and not held during the copying, so the count is checked
  // again every round.
  for (int32_t i = 0;; i++) {
    KzSourceFileLine* line;
    {
      QoAutolock hold(*linesLock);
      if (i >= allLines->CountItems()) break;
      line = LineAt(i);
    }
    if (!line || !line->HasResources()) continue;
    bool changed = line->ResourcesChanged();
    // Unchanged resources are copied again only when needsLink is set; otherwise just the files
    // whose resources changed are merged into the output.
    if (!changed && !needsLink) continue;
    line->compiling = true;
    line->PostUpdate();
    bool copied = false;
    entry_ref ref;
    bool located;
    {
      // The record is the project's, which other threads look at and rebind under "filelist".
      QoAutolock hold(*linesLock);
      located = line->file && line->file->GetRef(&ref) == QO_OK;
    }
    if (located) {
      QoFile file(&ref, QO_READ_ONLY);
      QoResources source;
      if (file.InitCheck() == QO_OK && source.SetTo(&file) == QO_OK)
        copied = CopyResourcesOfFile(source, target, line->Name(), changed);
    }
    // A file that can't be located or opened also ends up here as not copied. It marks the whole
    // job as failed, but the remaining lines are still handled.
    if (copied) {
      line->MarkBuilt();
    } else {
      PostRow(std::string("Couldn't copy the resources of “") + line->Name() + "”.", false);
      jobFailed = true;
    }
    line->compiling = false;
    line->PostUpdate();
  }
  if (target.Sync() != QO_OK) {
    PostRow("Couldn't copy the resources into the output.", false);
    jobFailed = true;
  }
  NextStep();
}

// The changed flag decides who wins when type and id are already in the target. If two unchanged
// files both hold id 128 of one type, the file earlier in the list keeps its resource and the
// later one gets a warning row. A changed file replaces what is there without a row. A skipped
// duplicate still counts as success; a failed add returns false and leaves the resources added
// before it in the target.
bool KzBuildCommander::CopyResourcesOfFile(const QoResources& source, QoResources& target,
                                           const char* fileName, bool changed) {
  for (int32_t index = 0;; index++) {
    const QoResource* resource = source.ResourceAt(index);
    if (!resource) return true;
    if (target.HasResource(resource->type, resource->id)) {
      if (!changed) {
        PostRow(std::string("Ignoring duplicate resource in “") + fileName + "”.\n" +
                    FourCC_Spell(resource->type).text + "/" + std::to_string(resource->id) + "/“" +
                    resource->name + "”",
                true);
        continue;
      }
      target.RemoveResource(resource->type, resource->id);
    }
    status_t added = target.AddResource(resource->type, resource->id, resource->bytes.data(),
                                        resource->bytes.size(), resource->name.c_str());
    if (added < 0) return false;
  }
}

bool KzBuildCommander::CanRun() { return linker && linker->CanRun(); }

const char* KzBuildCommander::GetLinkerName() { return linker ? linker->GetLinkerName() : ""; }

void KzBuildCommander::ForwardToLinker(int32_t what, int32_t value) {
  if (linker) linker->Request(what, value);
}

status_t KzBuildCommander::GetExecutableRef(entry_ref* ref) {
  if (!linker) return QO_FILE_NOT_FOUND;
  QoAutolock hold(prefsLock);
  linker->GetOutputRef(&outputRef);
  // The caller's ref is written only when the output exists. The lock is held through the check
  // and the copy because both read the shared outputRef.
  if (!QoEntry(&outputRef).Exists()) return QO_FILE_NOT_FOUND;
  *ref = outputRef;
  return QO_OK;
}

// Any command other than Run or Debug launches nothing and returns QO_OK. A failure is both shown
// to the user and returned.
status_t KzBuildCommander::Launch(entry_ref* ref) {
  status_t result = QO_OK;
  if (runCommand == BuildCommand::Run) {
    result = QoRoster::Launch(ref);
  } else if (runCommand == BuildCommand::Debug) {
    // For Debug, a ref without a device stands for a missing symbolics file, so it is reported
    // before anything is opened.
    if (ref->device == QO_NO_DEVICE) {
      result = kNoSymbolicsFile;
    } else {
      QoMessage open(kOpenRefs);
      open.AddRef("refs", ref);
      if (!QoRoster::IsRunning(kDebuggerSignature)) {
        result = QoRoster::Open(ref);
        // The roster fails alike for every reason; what can't be started here is the debugger.
        if (result != QO_OK)
          result = QoRoster::Launch(kDebuggerSignature, &open) == QO_OK ? QO_OK : kNoDebugger;
      } else {
        // A debugger that already runs is sent the ref directly, in the same message that would
        // otherwise accompany its launch.
        result = QoMessenger(kDebuggerSignature).SendMessage(&open);
      }
    }
  }
  if (result != QO_OK) ReportLaunchError(result);
  return result;
}

void KzBuildCommander::ReportLaunchError(status_t status) {
  std::string text = "Error Launching Application:\n";
  // Status 29 adds “Couldn't find the Orvane debugger.” below the heading; a status that is not in
  // the table shows the heading alone.
  for (const LaunchError& error : kLaunchErrors) {
    if (error.status == status) text += error.text;
  }
  JobAlerts_Show(text);
}
