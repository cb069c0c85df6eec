// Where the system's folders lie on this host.
#include "platform/storage/FindDirectory.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/kernel/BootVolume.h"
#include "platform/storage/Directory.h"
#include "platform/storage/HostFiles.h"

namespace {

// The system shell takes "-noprofile" and "&>".
constexpr char kHostShell[] = "/bin/bash";

// A variable that is set but empty counts as missing, so an empty TMPDIR gives "/tmp".
std::string Variable(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

status_t FindPrograms(QoPath* path, bool create) {
  path->SetTo(native_path("/boot/bin").c_str());
  if (!create) return QO_OK;
  if (status_t error = create_directory(path->Path())) return error;
  status_t error = QoDirectory(path->Path()).CreateSymLink("sh", kHostShell);
  // A "sh" that is already there, as on each call after the first, counts as success and is left
  // as it stands.
  return error == QO_FILE_EXISTS ? QO_OK : error;
}

// Programs give their temporary files names that can be guessed, so nobody else may enter.
status_t FindTemporary(QoPath* path, bool create) {
  // User 1000 gets /tmp/qoos-1000, so users who share /tmp don't meet in one folder.
  std::string name = "qoos-" + std::to_string(geteuid());
  if (status_t error = path->SetTo(Variable("TMPDIR", "/tmp").c_str(), name.c_str())) return error;
  // When the folder exists already, mkdir fails, but that error is returned only if lstat then
  // finds nothing. Without `create`, a missing folder is QO_OK and the path is still set.
  status_t error = create ? HostFiles_Status(mkdir(path->Path(), S_IRWXU)) : QO_OK;
  struct stat status;
  if (lstat(path->Path(), &status) != 0) return error;
  // lstat doesn't follow links, so a link under this name is refused even when it leads to the
  // user's own folder.
  return S_ISDIR(status.st_mode) && status.st_uid == geteuid() ? QO_OK : QO_PERMISSION_DENIED;
}

status_t FindSettings(QoPath* path, bool create) {
  std::string home = Variable("HOME", native_path("/boot/home"));
  status_t error = path->SetTo(Variable("XDG_CONFIG_HOME", home + "/.config").c_str(), "qoos");
  return error || !create ? error : create_directory(path->Path());
}

}  // namespace

status_t find_directory(directory_which which, QoPath* path, bool create) {
  switch (which) {
    case QO_BIN_DIRECTORY: return FindPrograms(path, create);
    case QO_TEMP_DIRECTORY: return FindTemporary(path, create);
    case QO_USER_SETTINGS_DIRECTORY: return FindSettings(path, create);
  }
  return QO_BAD_VALUE;
}
