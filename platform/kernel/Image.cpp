// A program that is loaded but suspended is only a record of what to start: the process is made
// when it is resumed, and a thread then waits for its end. Add-ons are shared objects.
#include "platform/kernel/Image.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/kernel/BootVolume.h"
#include "platform/kernel/ThreadTable.h"

namespace {

struct Launch {
  std::string path;
  std::string directory;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
};

status_t CheckProgram(const std::string& path) {
  if (access(path.c_str(), X_OK) != 0) return status_from_errno(errno);
  char start[4] = {};
  std::ifstream(path).read(start, sizeof start);
  std::string_view magic(start, sizeof start);
  return magic == "\177ELF" || magic.starts_with("#!") ? QO_OK : QO_NOT_AN_EXECUTABLE;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

status_t Spawn(Launch& launch, pid_t& process) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, launch.directory.c_str());

  // Whatever this process does with signals, the program starts with the usual.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  // Each program leads a process group of its own, so that a signal reaches what it starts too.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  int error = posix_spawn(&process, launch.path.c_str(), &actions, &attributes,
                          Pointers(launch.arguments).data(), Pointers(launch.environment).data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return status_from_errno(error);
}

// The group outlives its leader while any process of it runs, and its id is no process's id
// then: the system gives out no process id that a group still holds. Once the leader is reaped,
// a process that has the id shows that the group has gone and the id serves another.
status_t SignalGroup(const ThreadRecord& thread, int signal) {
  if (thread.process) return kill(-thread.process, signal) == 0 ? QO_OK : status_from_errno(errno);
  bool idServesAnother = kill(thread.group, 0) == 0 || errno != ESRCH;
  if (idServesAnother || kill(-thread.group, signal) != 0) return QO_BAD_THREAD_ID;
  return QO_OK;
}

status_t AwaitProcess(ThreadRecord& thread) {
  // The process is reaped only under the lock, so no signal can go to a successor with its id.
  siginfo_t end = {};
  while (waitid(P_PID, id_t(thread.process), &end, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  ThreadLock lock(ThreadTable::Instance().mutex);
  waitpid(std::exchange(thread.process, 0), nullptr, WNOHANG);
  return end.si_code == CLD_EXITED ? end.si_status : QO_INTERRUPTED;
}

struct AddOns {
  std::mutex mutex;
  std::map<image_id, void*> libraries;
  image_id nextId = 1;
};

AddOns& AllAddOns() {
  static auto* addOns = new AddOns;
  return *addOns;
}

}  // namespace

thread_id load_image(int32_t count, const char* const* arguments, const char* const* environment) {
  if (count < 1) return QO_BAD_VALUE;
  std::error_code ignored;
  Launch launch = {native_path(arguments[0]),
                   std::filesystem::current_path(ignored),
                   {arguments, arguments + count}};
  for (; environment && *environment; ++environment) launch.environment.push_back(*environment);
  if (status_t error = CheckProgram(launch.path)) return error;

  ThreadTable& table = ThreadTable::Instance();
  ThreadLock lock(table.mutex);
  ThreadPointer thread = table.Add(std::filesystem::path(launch.path).filename());
  thread->prepare = [launch](pid_t& process) mutable { return Spawn(launch, process); };
  thread->run = AwaitProcess;
  return thread->id;
}

status_t send_signal(thread_id program, int signal) {
  ThreadTable& table = ThreadTable::Instance();
  ThreadLock lock(table.mutex);
  ThreadPointer thread = table.Find(program);
  if (!thread || (!thread->prepare && !thread->group)) return QO_BAD_THREAD_ID;
  if (thread->state == ThreadRecord::State::Suspended) {
    table.End(*thread, QO_INTERRUPTED);
    return QO_OK;
  }
  // The process that is being made hears it as soon as it exists.
  if (thread->state == ThreadRecord::State::Starting) {
    thread->pendingSignal = signal;
    return QO_OK;
  }
  // The group by its id, so that what the program started hears it also after the program ended.
  return SignalGroup(*thread, signal);
}

image_id load_add_on(const char* path) {
  // An absolute path keeps the host from searching its own library folders.
  std::error_code ignored;
  std::string file = std::filesystem::absolute(native_path(path), ignored);
  if (access(file.c_str(), R_OK) != 0) return status_from_errno(errno);
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return QO_NOT_AN_EXECUTABLE;

  AddOns& addOns = AllAddOns();
  std::lock_guard lock(addOns.mutex);
  addOns.libraries[addOns.nextId] = library;
  return addOns.nextId++;
}

status_t unload_add_on(image_id image) {
  AddOns& addOns = AllAddOns();
  std::unique_lock lock(addOns.mutex);
  auto entry = addOns.libraries.extract(image);
  lock.unlock();
  if (!entry) return QO_BAD_IMAGE_ID;
  return dlclose(entry.mapped()) == 0 ? QO_OK : QO_ERROR;
}

status_t get_image_symbol(image_id image, const char* name, void** address) {
  AddOns& addOns = AllAddOns();
  std::lock_guard lock(addOns.mutex);
  auto entry = addOns.libraries.find(image);
  if (entry == addOns.libraries.end()) return QO_BAD_IMAGE_ID;
  *address = dlsym(entry->second, name);
  return *address ? QO_OK : QO_MISSING_SYMBOL;
}
