// This host has no table of applications. One is found by its signature among the programs beside
// the running one and in "/boot/apps", each of which may have it as a resource.
#include "platform/app/Roster.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "platform/kernel/BootVolume.h"
#include "platform/kernel/Image.h"
#include "platform/storage/Directory.h"
#include "platform/storage/File.h"
#include "platform/storage/HostFiles.h"
#include "platform/storage/NodeInfo.h"
#include "platform/storage/Resources.h"

namespace {

constexpr type_code kSignatureResourceType = FourCC("SIGN");
constexpr int32_t kSignatureResourceId = 1;
constexpr char kDesktopOpener[] = "xdg-open";
constexpr bigtime_t kStartUpLimit = 10'000'000;
constexpr bigtime_t kStartUpCheckInterval = 20'000;

// The desktop has no application for the suite's own kinds of file.
constexpr std::string_view kOwnTypePrefixes[] = {"application/x-qo-", "application/x-kz-"};
constexpr std::string_view kTargetImageMarks[] = {"Joy!", "MZ"};

// The strings are only borrowed, so the caller must keep them until this returns. Temporaries in
// the call itself last that long.
status_t Start(std::vector<const char*> arguments) {
  thread_id program = load_image(int32_t(arguments.size()), arguments.data(), environ);
  return program >= 0 && resume_thread(program) == QO_OK ? QO_OK : QO_LAUNCH_FAILED;
}

// Empty when there is no such program.
std::string SearchPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    std::string program = HostFiles_Join(folder, name);
    // Only absolute folders count, so an empty or relative entry in PATH doesn't lead to the
    // working directory.
    if (folder.starts_with('/') && access(program.c_str(), X_OK) == 0) return program;
  }
  return "";
}

bool StartsWithAny(std::string_view text, const auto& prefixes) {
  for (std::string_view prefix : prefixes) {
    if (text.starts_with(prefix)) return true;
  }
  return false;
}

bool IsProgram(const QoEntry& entry) {
  // Folders usually carry the execute permission too, so access alone would take them for
  // programs.
  return entry.IsFile() && access(entry.HostPath().c_str(), X_OK) == 0;
}

bool IsTargetImage(const QoEntry& entry) {
  // Zeros stand in for what a file shorter than a mark lacks, and they match no mark.
  char start[4] = {};
  QoFile(&entry, QO_READ_ONLY).Read(start, sizeof start);
  return StartsWithAny({start, sizeof start}, kTargetImageMarks);
}

bool HasSignature(const QoEntry& entry, std::string_view signature) {
  QoFile file(&entry, QO_READ_ONLY);
  QoResources resources;
  resources.SetTo(&file);
  const QoResource* resource = resources.Find(kSignatureResourceType, kSignatureResourceId);
  // c_str ends the comparison at the first zero byte, so a signature stored with a terminator
  // matches as well.
  return resource && resource->bytes.c_str() == signature;
}

status_t FindApplication(const char* signature, entry_ref* ref) {
  for (const char* place : {"/proc/self/exe", "/boot/apps"}) {
    QoEntry entry(place, true);
    // The running program gives way to its folder, while /boot/apps is searched as it is. The
    // first match wins, so a program beside the running one comes before one in /boot/apps.
    if (entry.IsFile()) entry.GetParent(&entry);
    for (QoDirectory folder(&entry); folder.GetNextEntry(&entry, true) == QO_OK;) {
      if (IsProgram(entry) && HasSignature(entry, signature)) return entry.GetRef(ref);
    }
  }
  return QO_LAUNCH_FAILED;
}

status_t AwaitStartUp(const char* signature) {
  // Checked before the first pause, then every 20 ms for 10 s, so about 500 times at most. A
  // snooze that fails ends the wait early.
  for (bigtime_t end = system_time() + kStartUpLimit; !QoRoster::IsRunning(signature);) {
    if (system_time() > end || snooze(kStartUpCheckInterval) != QO_OK) return QO_LAUNCH_FAILED;
  }
  return QO_OK;
}

}  // namespace

bool QoRoster::IsRunning(const char* signature) { return QoMessenger(signature).IsValid(); }

status_t QoRoster::Launch(const entry_ref* file) {
  QoEntry entry(file, true);
  if (!IsProgram(entry)) return Open(file);
  std::string path = entry.HostPath();
  if (!IsTargetImage(entry)) return Start({path.c_str()});
  std::string runner = HostFiles_Join(HostFiles_Folder(boot_volume_root()), "bin/qorun");
  return Start({runner.c_str(), path.c_str()});
}

status_t QoRoster::Open(const entry_ref* file) {
  QoNode node(file);
  if (status_t error = node.InitCheck()) return error;
  std::string type;
  QoNodeInfo(&node).GetType(&type);
  if (StartsWithAny(type, kOwnTypePrefixes)) return QO_LAUNCH_FAILED;
  return Start({SearchPath(kDesktopOpener).c_str(), node.HostPath().c_str()});
}

status_t QoRoster::Launch(const char* signature, const QoMessage* message) {
  // Asked before anything is started, since afterwards the answer could be true for a new program
  // too.
  bool wasRunning = IsRunning(signature);
  status_t error = QO_OK;
  if (!wasRunning) {
    entry_ref program;
    error = FindApplication(signature, &program);
    if (!error) error = Launch(&program);
    // A message needs a running application to go to. With no message, QO_OK says only that the
    // program was started.
    if (!error && message) error = AwaitStartUp(signature);
  }
  if (!error && message) error = QoMessenger(signature).SendMessage(message);
  // Only success turns into QO_ALREADY_RUNNING; a message that couldn't be sent keeps its own
  // error.
  return !error && wasRunning ? QO_ALREADY_RUNNING : error;
}
