// The base of every job: it starts the tool, serves or awaits it, and ends the job once.
//
// A tool in IDE mode talks to the job's thread "CompileServe" over two ports. A second thread,
// "CompileWait", waits for the tool's process and then writes a last message of its own to the
// port, so the serving loop learns of a tool that ends without its done message, and it never
// stops reading before the tool has ended. A shell-run tool has "CompileWait" alone. Each program
// leads its own process group, so that a cancel reaches the tool under the shell too; a tool that
// does not end soon after the interrupt is killed.
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "common/formats/IdeMessages.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/Folders.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/ToolJobs.h"
#include "ide/build/filecache/FileCache.h"
#include "ide/build/jobs/CompileGenerator.h"
#include "ide/build/jobs/JobAlerts.h"
#include "platform/app/List.h"
#include "platform/kernel/Image.h"
#include "platform/storage/Entry.h"
#include "platform/storage/File.h"
#include "platform/storage/FindDirectory.h"
#include "platform/storage/Path.h"

extern char** environ;

namespace {

// Written by "CompileWait" to the serving loop's port once the tool has ended.
constexpr int32_t kToolEnded = -1;

// How long a cancelled tool has to end after the interrupt, and a tool that has sent its done
// message has to end by itself, in steps; then it is killed.
constexpr int32_t kKillSteps = 40;
constexpr int32_t kGraceSteps = 100;
constexpr bigtime_t kKillStep = 50000;

// Every job from construction to deletion, so that a cancel never reaches a deleted job.
struct JobRegistry {
  std::mutex mutex;
  std::set<KzCompile*> jobs;
  std::atomic<uint32_t> started{0};
};

JobRegistry& Registry() {
  static auto* registry = new JobRegistry;
  return *registry;
}

std::vector<std::string> TakeArguments(QoList* args) {
  std::vector<std::string> arguments;
  if (!args) return arguments;
  for (int32_t i = 0; i < args->CountItems(); i++) {
    auto* text = static_cast<char*>(args->ItemAt(i));
    if (text) arguments.emplace_back(text);
    free(text);
  }
  args->MakeEmpty();
  return arguments;
}

// A word that the shell takes byte for byte.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

bool ToolExists(const std::string& path) {
  if (path.empty()) return false;
  QoEntry entry(path.c_str(), true);
  return entry.InitCheck() == QO_OK && entry.Exists();
}

std::string ShellPath() {
  QoPath folder;
  if (find_directory(QO_BIN_DIRECTORY, &folder, true) != QO_OK) return "/boot/bin/sh";
  return std::string(folder.Path()) + "/sh";
}

int32_t RunServe(void* job);
int32_t RunWait(void* job);
int32_t RunKill(void* job);

}  // namespace

// The thread bodies reach the job's private steps through this.
struct KzCompileRunner {
  static void Serve(KzCompile* job) { job->Serve(); }
  static void Wait(KzCompile* job) { job->WaitForShell(); }
  static void Watch(KzCompile* job) { job->WatchTool(); }
  // A cancelled tool's group goes also when the tool has ended: what it started may not have.
  static void Escalate(KzCompile* job) {
    for (int32_t step = 0; step < job->killSteps && !job->toolEnded; step++) snooze(kKillStep);
    if (!job->toolEnded || job->cancelled) send_signal(job->toolThread, SIGKILL);
  }
};

namespace {

int32_t RunServe(void* job) {
  KzCompileRunner::Serve(static_cast<KzCompile*>(job));
  return 0;
}

int32_t RunWait(void* job) {
  auto* compile = static_cast<KzCompile*>(job);
  KzCompileRunner::Wait(compile);
  return 0;
}

int32_t RunWatch(void* job) {
  KzCompileRunner::Watch(static_cast<KzCompile*>(job));
  return 0;
}

int32_t RunKill(void* job) {
  KzCompileRunner::Escalate(static_cast<KzCompile*>(job));
  return 0;
}

}  // namespace

KzCompile::KzCompile(const char* path, QoList* args, bool ideMode) : toolPath(path ? path : "") {
  {
    JobRegistry& registry = Registry();
    std::lock_guard hold(registry.mutex);
    registry.jobs.insert(this);
  }
  std::vector<std::string> arguments = TakeArguments(args);
  // A job that can't start explains itself in a row as a failed one does; where the user must
  // act, an alert says so too.
  if (!ToolExists(toolPath)) {
    status = QO_FILE_NOT_FOUND;
    done = true;
    ReportFailure(status);
    JobAlerts_Show("Couldn't find tool:\n" + toolPath);
    return;
  }
  status_t prepared = ideMode ? PrepareIdeMode(arguments) : PrepareShellMode(arguments);
  if (prepared != QO_OK) {
    status = prepared;
    done = true;
    ReportFailure(prepared);
    return;
  }

  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  toolThread = load_image(int32_t(argv.size()), argv.data(), environ);
  if (toolThread < 0) {
    status = toolThread;
    done = true;
    ReportFailure(status);
    JobAlerts_Show("Couldn't start tool:\n" + toolPath + "\nError = " + std::to_string(toolThread) +
                   ".");
    RemoveTempFile();
    return;
  }

  if (ideMode) serveThread = spawn_thread(RunServe, "CompileServe", QO_NORMAL_PRIORITY, this);
  thread_id waiter =
      spawn_thread(ideMode ? RunWatch : RunWait, "CompileWait", QO_NORMAL_PRIORITY, this);
  (ideMode ? watchThread : waitThread) = waiter;
  if ((ideMode && serveThread < 0) || waiter < 0) {
    status = waiter < 0 ? waiter : serveThread;
    done = true;
    ReportFailure(status);
    // A program that was never resumed never starts; the threads never ran.
    send_signal(toolThread, SIGKILL);
    if (serveThread >= 0) kill_thread(serveThread);
    if (waiter >= 0) kill_thread(waiter);
    serveThread = waitThread = watchThread = -1;
    RemoveTempFile();
  }
}

status_t KzCompile::PrepareIdeMode(std::vector<std::string>& arguments) {
  toPort = create_port(1, "To Compiler");
  if (toPort < 0) return toPort;
  fromPort = create_port(4, "From Compiler");
  if (fromPort < 0) {
    delete_port(toPort);
    toPort = -1;
    return fromPort;
  }
  std::string ports = std::to_string(fromPort) + "," + std::to_string(toPort);
  arguments.insert(arguments.begin(), {toolPath, "-vorrel", ports});
  return QO_OK;
}

status_t KzCompile::PrepareShellMode(std::vector<std::string>& arguments) {
  QoEntry file;
  tempNumber = CreateTempFile(&file, nullptr, true);
  if (tempNumber < 0) return tempNumber;
  QoPath path;
  if (status_t error = file.GetPath(&path)) return error;
  tempPath = path.Path();

  // Every word is quoted, so no byte of a name or an option means anything to the shell. The
  // shell becomes the tool, which then leads the job's process group for as long as it runs: a
  // shell that ended on an interrupt before its tool would leave the tool's group unkillable.
  std::string command = "exec " + ShellQuote(toolPath);
  for (const std::string& argument : arguments) command += " " + ShellQuote(argument);
  command += " &> " + ShellQuote(tempPath);
  arguments = {ShellPath(), "-noprofile", "-c", command};
  return QO_OK;
}

KzCompile::~KzCompile() {
  {
    JobRegistry& registry = Registry();
    std::lock_guard hold(registry.mutex);
    registry.jobs.erase(this);
  }
  QoAutolock hold(lock);
  if (fileCache) fileCache->Release(&cacheEntry);
  if (started && !done) Finish(false, QO_ERROR);
  if (killThread >= 0) wait_for_thread(killThread, nullptr);
  if (fromPort >= 0) delete_port(fromPort);
  if (toPort >= 0) delete_port(toPort);
  RemoveTempFile();
}

status_t KzCompile::Start() {
  thread_id worker = serveThread >= 0 ? serveThread : waitThread;
  if (worker < 0 || status != QO_OK) return status != QO_OK ? status.load() : QO_ERROR;
  // A shell's waiter may end and delete the job as soon as it runs, so nothing of the job is read
  // after it is resumed. It starts the program itself when it waits for it.
  thread_id watcher = watchThread;
  started = true;
  Registry().started++;
  if (status_t error = resume_thread(worker)) {
    started = false;
    return error;
  }
  return watcher >= 0 ? resume_thread(watcher) : QO_OK;
}

bool KzCompile::IsDone(status_t* result) {
  if (result) *result = status;
  return done;
}

status_t KzCompile::Kill() {
  cancelled = true;
  if (!started) return QO_OK;
  SendInterrupt(toolThread);
  KillLater(kKillSteps);
  return QO_OK;
}

// Kills the tool and its group unless it ends within that many steps; a shorter wait asked later
// holds.
void KzCompile::KillLater(int32_t steps) {
  std::lock_guard hold(killMutex);
  if (steps < killSteps) killSteps = steps;
  if (killThread < 0) {
    killThread = spawn_thread(RunKill, "CompileKill", QO_NORMAL_PRIORITY, this);
    if (killThread >= 0) resume_thread(killThread);
  }
}

void KzCompile::KillJob(KzCompile* job) {
  JobRegistry& registry = Registry();
  std::lock_guard hold(registry.mutex);
  if (registry.jobs.count(job)) job->Kill();
}

uint32_t KzCompile::JobsStarted() { return Registry().started; }

int32_t KzCompile::RunningJobs() {
  JobRegistry& registry = Registry();
  std::lock_guard hold(registry.mutex);
  return int32_t(registry.jobs.size());
}

status_t KzCompile::IncludeRequest(const IdeMsgIncludeLookup&, IdeIncludeReply&) {
  return QO_FILE_NOT_FOUND;
}

void KzCompile::Done(bool succeeded, status_t result) {
  // The run's cache may go as soon as the slot is free, before this job is deleted.
  if (fileCache) fileCache->Release(&cacheEntry);
  cacheEntry = FileCacheRef();
  fileCache = nullptr;
  status = succeeded ? QO_OK : (result != QO_OK ? result : QO_ERROR);
  done = true;
  KzCompileGenerator::ReleaseSlot(this);
}

void KzCompile::ObjectInfo(const IdeMsgResult&) {}
void KzCompile::TextResult(const IdeMsgAreaData&) {}
status_t KzCompile::ParseOutput(const char*) { return QO_ERROR; }

void KzCompile::GetSizes(int32_t* code, int32_t* data) {
  *code = -1;
  *data = -1;
}

void KzCompile::GetDependencies() {}
void KzCompile::AreaId(area_id* out) { *out = -1; }

void KzCompile::ReportFailure(status_t result) {
  if (cancelled || errorRows > 0) return;
  PostFailureRow("Couldn't finish tool:\n" + toolPath + "\nError = " + std::to_string(result) +
                 ".");
}

void KzCompile::PostFailureRow(std::string text) {
  IdeMsgText record;
  record.text = std::move(text);
  KzMessageWindow::PostErrorRecord(record, false);
  errorRows++;
}

// Ends the job once: a failure that nothing explains gets its row, and a tool that still runs
// after a failure is stopped, since it may be waiting for a reply that will never come.
void KzCompile::Finish(bool succeeded, status_t result) {
  if (done) return;
  if (!succeeded) {
    ReportFailure(result != QO_OK ? result : QO_ERROR);
    if (!toolEnded) Kill();
  }
  Done(succeeded, result);
}

void KzCompile::RemoveTempFile() {
  if (tempPath.empty()) return;
  QoEntry(tempPath.c_str()).Remove();
  tempPath.clear();
}

// "CompileServe": handles the tool's messages until the tool has ended, then deletes the job.
void KzCompile::Serve() {
  auto buffer = std::make_unique<uint8_t[]>(kMaxIdeMessageSize);
  while (true) {
    int32_t code = 0;
    int32_t size = read_port(fromPort, &code, buffer.get(), kMaxIdeMessageSize);
    if (size < 0) {
      QoAutolock hold(lock);
      Finish(false, size);
      break;
    }
    // The tool writes to this port too, and may write any code: only the watcher's message ends
    // the loop, or a tool could leave its request unanswered and wait for ever.
    if (code == kToolEnded && toolEnded) break;
    // A cancelled tool gets no further reply, and nothing it still sends counts.
    QoAutolock hold(lock);
    if (!done && !cancelled) HandlePortMessage(code, buffer.get(), size);
  }
  wait_for_thread(watchThread, nullptr);
  {
    QoAutolock hold(lock);
    if (!done) Finish(false, toolExit != QO_OK && !cancelled ? toolExit : QO_ERROR);
    serveThread = -1;
  }
  delete this;
}

// IDE mode's "CompileWait": waits for the tool, then wakes the serving loop.
void KzCompile::WatchTool() {
  status_t exitValue = QO_ERROR;
  status_t waited = wait_for_thread(toolThread, &exitValue);
  toolExit = waited != QO_OK ? waited : exitValue;
  toolEnded = true;
  write_port(fromPort, kToolEnded, nullptr, 0);
}

namespace {

template <class Record>
bool Decode(const uint8_t* data, int32_t size, Record& record) {
  return IdeMessage_Decode(ByteSpan(data, size_t(size)), record);
}

template <class Record>
status_t Reply(port_id port, const Record& record) {
  ByteBuffer bytes = IdeMessage_Encode(record);
  return write_port(port, int32_t(Record::kCode), bytes.data, bytes.size);
}

}  // namespace

void KzCompile::HandlePortMessage(int32_t code, const uint8_t* data, int32_t size) {
  // A record too short for its fields ends the job: the tool is not what it claims to be.
  auto damaged = [this] { Finish(false, QO_BAD_VALUE); };
  switch (IdeCode(code)) {
    case IdeCode::IncludeLookup: {
      IdeMsgIncludeLookup request;
      if (!Decode(data, size, request)) return damaged();
      IdeIncludeReply reply;
      reply.status = QO_OK;
      if (status_t result = IncludeRequest(request, reply)) reply.status = result;
      if (status_t error = Reply(toPort, reply); error < 0) Finish(false, error);
      return;
    }
    case IdeCode::Text: {
      IdeMsgText record;
      if (!Decode(data, size, record)) return damaged();
      if (!record.warning) errorRows++;
      if (status_t error = Message(record); error < 0) Finish(false, error);
      return;
    }
    case IdeCode::Done: {
      IdeMsgDone record;
      if (!Decode(data, size, record)) return damaged();
      Finish(record.succeeded, record.status);
      // Its serving thread waits for the tool, which must not keep the build from ending.
      if (!toolEnded) KillLater(kGraceSteps);
      return;
    }
    case IdeCode::AreaData: {
      IdeMsgAreaData record;
      if (!Decode(data, size, record)) return damaged();
      TextResult(record);
      if (status_t error = Reply(toPort, IdeAreaDataReply{1}); error < 0) Finish(false, error);
      return;
    }
    case IdeCode::Result: {
      IdeMsgResult record;
      if (!Decode(data, size, record)) return damaged();
      ObjectInfo(record);
      return;
    }
    case IdeCode::ObjectData: {
      IdeObjectDataReply reply;
      AreaId(&reply.area);
      objectDataAsked = true;
      if (status_t error = Reply(toPort, reply); error < 0) Finish(false, error);
      return;
    }
    case IdeCode::SourceInfo: {
      // The fixed answer: browse data wanted, for file number 1.
      IdeSourceInfoReply reply;
      reply.browse = true;
      reply.fileFlags = 1;
      if (status_t error = Reply(toPort, reply); error < 0) Finish(false, error);
      return;
    }
    default: return;
  }
}

// "CompileWait" of a shell-run tool: waits for the shell, hands its output to the builder, ends
// the job and deletes it.
void KzCompile::WaitForShell() {
  status_t exitValue = QO_ERROR;
  status_t waited = wait_for_thread(toolThread, &exitValue);
  toolEnded = true;
  status_t result = waited != QO_OK ? waited : exitValue;

  std::string output;
  if (!tempPath.empty()) {
    QoFile file(tempPath.c_str(), QO_READ_ONLY);
    off_t size = 0;
    if (file.InitCheck() == QO_OK && file.GetSize(&size) == QO_OK && size > 0) {
      output.resize(size_t(size));
      ssize_t read = file.Read(output.data(), output.size());
      output.resize(read > 0 ? size_t(read) : 0);
    }
    RemoveTempFile();
  }
  {
    QoAutolock hold(lock);
    // What a cancelled tool still wrote is not shown, and its job fails whatever its exit.
    if (cancelled) {
      result = QO_ERROR;
    } else if (!output.empty() && ParseOutput(output.c_str()) != QO_OK && result == QO_OK) {
      result = QO_ERROR;
    }

    IdeMsgResult record;
    record.status = result;
    record.browseStatus = QO_ERROR;
    int32_t code = -1, data = -1;
    if (result == QO_OK) {
      GetSizes(&code, &data);
      GetDependencies();
    }
    record.codeSize = uint32_t(code);
    record.dataSize = uint32_t(data);
    ObjectInfo(record);
    Finish(result == QO_OK, result);
    waitThread = -1;
  }
  delete this;
}

status_t SendInterrupt(thread_id thread) {
  if (thread < 0) return QO_OK;
  return send_signal(thread, SIGINT);
}
