#include "linker/common/LinkOptions.h"

#include <cstdlib>

#include "common/host/CLArguments.h"
#include "common/host/CLMain.h"
#include "common/host/CLMessages.h"
#include "common/support/Text.h"

namespace {

std::vector<std::string_view> EnvironmentList(const char* variable) {
  const char* list = std::getenv(variable);
  return CLOptions_SplitList(list ? list : "", ';');
}

// "/" stands for the working folder.
std::string CheckedFolder(std::string_view path) {
  if (path == "/") return CLFileOps_GetWorkingDir();
  if (path.ends_with('/')) path.remove_suffix(1);
  if (!CLFileOps_LocateDirectory(path)) {
    CLMessages_UsageError("can't locate include directory '%s'", CLString_Abbreviate(path).c_str());
  }
  return std::string(path);
}

void ReadSystemPaths(LinkOptions& options) {
  if (options.systemPaths || !options.useDefaults) return;
  options.systemPaths.emplace();
  for (const std::string_view folder : EnvironmentList("QOLIBRARIES")) {
    options.systemPaths->push_back(CheckedFolder(folder));
  }
}

std::optional<FileSpec> FindIn(const std::vector<std::string>& folders, std::string_view path) {
  for (const std::string& folder : folders) {
    const ResolvedPath resolved = CLFileOps_ResolvePath(folder + "/" + std::string(path));
    if (resolved.IsFile()) return resolved.spec;
  }
  return std::nullopt;
}

[[noreturn]] void FailPath(std::string_view path, status_t error) {
  CLOptions_ReportPathError({}, path, error);
  CLMain_Exit(ExitStatus::Errors);
}

}  // namespace

LinkFileEntry& LinkPPC_AddLinkFile(LinkOptions& options, std::string_view path,
                                   const FileSpec& spec) {
  type_code kind;
  if (const status_t error = CLFileOps_GetFileKind(spec, kind)) FailPath(path, error);
  return options.files.emplace_back(
      LinkFileEntry{spec, std::string(path), kind, CLFileOps_GetModificationTime(spec)});
}

void LinkPPC_AddAccessPath(LinkOptions& options, std::string_view path) {
  options.userPaths.push_back(CheckedFolder(path));
}

std::optional<FileSpec> LinkPPC_FindLibraryFile(LinkOptions& options, std::string_view path) {
  const ResolvedPath resolved = CLFileOps_ResolvePath(path);
  CLOptions_ReportBadPath(path, {}, /*fatal=*/true, resolved.isDirectory, resolved.TooLong());
  if (resolved.IsFile()) return resolved.spec;

  ReadSystemPaths(options);
  if (const std::optional<FileSpec> found = FindIn(options.userPaths, path)) return found;
  return options.systemPaths ? FindIn(*options.systemPaths, path) : std::nullopt;
}

LinkFileEntry& LinkPPC_AddInputFile(LinkOptions& options, std::string_view path) {
  const std::optional<FileSpec> found = LinkPPC_FindLibraryFile(options, path);
  if (!found) FailPath(path, QO_ENTRY_NOT_FOUND);
  return LinkPPC_AddLinkFile(options, path, *found);
}

void LinkPPC_AddNamedLibrary(LinkOptions& options, std::string_view name) {
  const std::string bare(name);
  for (const std::string& path : {"lib" + bare + ".so", "lib" + bare + ".a"}) {
    if (const std::optional<FileSpec> found = LinkPPC_FindLibraryFile(options, path)) {
      LinkPPC_AddLinkFile(options, path, *found);
      return;
    }
  }
  LinkPPC_AddInputFile(options, name);
  CLMessages_UsageWarning(
      "Use of '-l%s' deprecated;\n"
      "# library should be named libXXXX.{so,a} and specified as -lXXXX,\n"
      "# or simply specified as '%s'",
      bare.c_str(), bare.c_str());
}

void LinkPPC_AddDefaultLibraries(LinkOptions& options) {
  if (options.projectType != ProjectType::Application || !options.useDefaults) return;
  for (const std::string_view path : EnvironmentList("QOLIBFILES")) {
    if (const std::optional<FileSpec> found = LinkPPC_FindLibraryFile(options, path)) {
      LinkPPC_AddLinkFile(options, path, *found);
    } else {
      CLMessages_PrintWarning(stderr,
                              "### %s Usage Warning:\n# default library file '%s' was not found\n",
                              gTool.name, CLString_Abbreviate(path).c_str());
    }
  }
}

void LinkPPC_SetDefaultOutput(LinkOptions& options, size_t baseLimit, std::string_view extension) {
  if (!options.outputFile.Empty()) return;
  std::string name(CLFileOps_LeafName(gTool.name).substr(0, baseLimit));
  const ResolvedPath resolved = CLFileOps_MakeFileSpec(name.append(extension));
  if (resolved.TooLong()) {
    CLMessages_OSError("couldn't make default output file '%s' (OS error %d)", name.c_str(),
                       resolved.status);
    CLMain_Exit(ExitStatus::Errors);
  }
  options.outputFile = resolved.spec;
}

void LinkPPC_RequireInput(const LinkOptions& options) {
  if (!options.files.empty()) return;
  if (options.versionShown) CLMain_Exit(ExitStatus::Errors);
  CLOptions_ReportUnexpectedParameter("at least one object file is required");
}

std::optional<FileSpec> LinkFile_CompanionName(const FileSpec& file, size_t leafLimit,
                                               std::string_view suffix) {
  const size_t folderLength = file.Path().size() - file.Leaf().size();
  std::string path(file.Path().substr(0, folderLength + leafLimit));
  if (path.append(suffix).size() > kMaxPathLength) return std::nullopt;
  return FileSpec(path);
}
