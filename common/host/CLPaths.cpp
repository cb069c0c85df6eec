// From the text of a path to a FileSpec.
#include <sys/stat.h>
#include <unistd.h>

#include "common/host/CLArguments.h"
#include "common/host/CLFileOps.h"
#include "common/host/CLMain.h"
#include "common/host/CLMessages.h"
#include "platform/kernel/BootVolume.h"

namespace {

// One more than kMaxPathComponentLength, so a leaf that passes CLFileOps_HasLongComponent is never
// cut.
constexpr size_t kLongestLeafName = 64;

// Set by CLFileOps_InitWorkingDir, which must run before a relative path is resolved; while this
// is empty, such a path would be taken from the root.
std::string workingDirectory;

// stat follows symbolic links, so the status is that of the target. Every failure, not just a
// missing file, gives false.
bool GetStatus(const FileSpec& spec, struct stat& status) {
  return stat(native_path(spec.Path()).c_str(), &status) == 0;
}

}  // namespace

void CLFileOps_InitWorkingDir() {
  char path[kMaxPathLength + 1];
  // The buffer holds 255 characters and the NUL; getcwd fails on a longer path instead of cutting
  // it.
  if (!getcwd(path, sizeof path)) {
    CLMessages_OSError("current working directory is too large");
    CLMain_Exit(ExitStatus::Errors);
  }
  workingDirectory = path;
}

const std::string& CLFileOps_GetWorkingDir() { return workingDirectory; }

bool CLFileOps_HasLongComponent(std::string_view path) {
  size_t length = 0;
  for (char c : path) {
    // The count starts again at each '/', so 63 characters in a row pass and the 64th fails.
    length = c == '/' ? 0 : length + 1;
    if (length > kMaxPathComponentLength) return true;
  }
  return false;
}

// Works on the text alone, without looking at links. "a/b/../c" grows as "/a", "/a/b", "/a",
// "/a/c". Each component is stored with its '/' in front, so rfind finds one whenever `normal`
// isn't empty; a ".." at the root is ignored.
std::string CLFileOps_NormalizePath(std::string_view path) {
  std::string normal;
  for (std::string_view component : CLOptions_SplitList(path, '/')) {
    if (component == "..") {
      if (!normal.empty()) normal.resize(normal.rfind('/'));
    } else if (component != ".") {
      normal.append("/").append(component);
    }
  }
  return normal.empty() ? "/" : normal;
}

std::string_view CLFileOps_LeafName(std::string_view path) {
  // Without a '/', rfind gives npos, and adding 1 wraps to 0: the whole path is the leaf.
  return path.substr(path.rfind('/') + 1, kLongestLeafName);
}

std::string_view CLFileOps_DirectoryName(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  // The root keeps its slash: "/x" gives "/", while "a/b" gives "a".
  return path.substr(0, slash == 0 ? 1 : slash);
}

ResolvedPath CLFileOps_MakeFileSpec(std::string_view path) {
  std::string full = CLFileOps_IsAbsolutePath(path) ? "" : workingDirectory + "/";
  full = CLFileOps_NormalizePath(full.append(path));
  // Checked before the FileSpec is made, since its constructor would silently cut the path and
  // name another file.
  if (full.size() > kMaxPathLength) return {QO_NAME_TOO_LONG};

  FileSpec spec(full);
  struct stat status;
  // The spec is filled in even when the file isn't found, so a caller can still use the path.
  if (!GetStatus(spec, status)) return {QO_ENTRY_NOT_FOUND, spec};
  return {QO_OK, spec, S_ISDIR(status.st_mode)};
}

// Limits the path as given, before ".." can shorten it; CLFileOps_MakeFileSpec limits only the
// normalised result.
ResolvedPath CLFileOps_ResolvePath(std::string_view path) {
  if (path.size() > kMaxPathLength || CLFileOps_HasLongComponent(path)) return {QO_NAME_TOO_LONG};
  return CLFileOps_MakeFileSpec(path);
}

bool CLFileOps_LocateDirectory(std::string_view path) {
  return CLFileOps_ResolvePath(path).isDirectory;
}

void CLGlue_ResolveRelativeSpec(FileSpec& spec, std::string_view path) {
  ResolvedPath resolved = CLFileOps_MakeFileSpec(path);
  spec = resolved.status == QO_OK ? resolved.spec : FileSpec(path);
}

// Device and inode identify a file, so two links to it match although their paths differ. If
// either status can't be read, the paths decide. Anything but a regular file is unequal, even a
// directory compared with itself.
bool CLGlue_SameFileSpec(const FileSpec& a, const FileSpec& b) {
  struct stat first, second;
  if (!GetStatus(a, first) || !GetStatus(b, second)) return a == b;
  return S_ISREG(first.st_mode) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// A result of 0 means that the status couldn't be read.
uint32_t CLFileOps_GetModificationTime(const FileSpec& spec) {
  struct stat status;
  return GetStatus(spec, status) ? uint32_t(status.st_mtime) : 0;
}
