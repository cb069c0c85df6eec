// The name and place of each object file: x.c gives x.o, or x.c.ppc.o with -fatext, in the working
// directory or the directory of -o, unless -o names the file itself.
#include <algorithm>

#include "common/host/CLFileOps.h"
#include "common/host/CLMain.h"
#include "common/host/CLMessages.h"
#include "common/host/compiler/CLOptions.h"
#include "common/host/compiler/CompilerSettings.h"
#include "common/host/compiler/CompilerTool.h"
#include "common/support/Text.h"

namespace {

// The object's name for a source, cut to `room` characters if its base name allows.
std::string DeriveName(std::string_view sourceName, size_t room) {
  // Without a dot rfind gives npos and the whole name is the base. For a.b.c the base is a.b, so
  // the object is a.b.o, or with -fatext a.b.c followed by the target's extension.
  std::string_view base = sourceName.substr(0, sourceName.rfind('.'));
  std::string suffix = gSettings.fatExtension ? std::string(sourceName.substr(base.size())) +
                                                    kCompilerTool.fatExtension
                                              : ".o";
  // The second test keeps room - suffix.size() from wrapping. With a room of 10, longername.c
  // would need 12 characters for its object, so the base is cut to 8 and gives longerna.o.
  if (base.size() + suffix.size() > room && suffix.size() < room) {
    CLMessages_UsageWarning(
        "file name '%s' will be truncated to\n# accommodate object file extension",
        std::string(sourceName).c_str());
    base = base.substr(0, room - suffix.size());
  }
  return std::string(base) + suffix;
}

FileSpec RequireUsable(const ResolvedPath& path, std::string_view shownName) {
  // A path that doesn't exist yet is fine, since the object file is still to be written.
  if (path.status != QO_OK && path.status != QO_ENTRY_NOT_FOUND) {
    CLOptions_ReportPathError("-o", shownName, path.status);
    CLMain_Exit(ExitStatus::Errors);
  }
  return path.spec;
}

void CheckOutputIsNoDirectory(std::string_view output, const ResolvedPath& path, bool shared) {
  std::string shown = CLString_Abbreviate(output);
  // The caller comes here only when the path is no directory. A trailing slash then means that a
  // file or nothing was found; the file is ruled out first, as the next test takes whatever is
  // left.
  if (output.ends_with('/') && path.IsFile()) {
    CLMessages_UsageError("file found instead of directory;\n# option '-o %s' not accepted",
                          shown.c_str());
  }
  if (output.ends_with('/')) {
    CLMessages_UsageError("directory '%s' not found;\n# option '-o %s' not accepted", shown.c_str(),
                          shown.c_str());
  }
  // One file name can't serve several sources, as each object would overwrite the last.
  if (shared) {
    CLMessages_UsageError(
        "directory must be used with -o when\n# more than one source file is compiled at a time;\n"
        "# option '-o %s' not accepted",
        shown.c_str());
  }
}

FileSpec PlaceInDirectory(const FileSpec& source, const FileSpec& directory) {
  if (directory.Path().size() >= kMaxPathLength) {
    CLMessages_UsageError(
        "directory '%s' must be smaller than\n"
        "# %zu to accomodate creation of object file's full path",
        directory.CPath(), kMaxPathLength - 1);
  }
  std::string path = std::string(directory.Path()) + "/";
  // The subtraction relies on the check above, which leaves room for the added slash.
  path +=
      DeriveName(source.Leaf(), std::min(kMaxPathLength - path.size(), kMaxPathComponentLength));
  return RequireUsable(CLFileOps_MakeFileSpec(path), path);
}

}  // namespace

void CLOptions_MakeObjectFileSpec(FileRecord& file, std::optional<std::string_view> output,
                                  bool outputIsShared) {
  if (!output) {
    file.ruleTarget = file.objectName = DeriveName(file.source.Leaf(), kMaxPathComponentLength);
    file.object = RequireUsable(CLFileOps_ResolvePath(file.objectName), file.objectName);
    return;
  }
  ResolvedPath path = CLFileOps_ResolvePath(*output);
  file.object = RequireUsable(path, *output);
  if (path.isDirectory) {
    file.object = PlaceInDirectory(file.source, path.spec);
  } else {
    CheckOutputIsNoDirectory(*output, path, outputIsShared);
  }
  file.objectName = file.object.Path();
  // make compares targets as text, so -o out.o gives the target out.o as typed, although
  // objectName holds the path from the file spec.
  file.ruleTarget = path.isDirectory ? file.object.Path() : *output;
}
