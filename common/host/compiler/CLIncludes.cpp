// A quoted include is sought in the current directory, the user paths and the system paths; one in
// angle brackets only in the last. A directory of the wanted name ends the search.
#include "common/host/compiler/CLIncludes.h"

#include <unordered_set>

#include "common/host/CLFileOps.h"
#include "common/host/CLIDEPort.h"
#include "common/host/CLMain.h"
#include "common/host/CLMessages.h"
#include "common/host/compiler/CompilerSettings.h"

namespace {

// Finds the file that an include names and remembers which files the current compile has read. A
// request is answered from the command line's prefix text, by the IDE, or by a search of the
// directories, and only files found by the search enter the record. The record tells whether a
// file was included before, and later gives CLIncludes_PrintDependencies its list.
// CLIncludes_ResetList must run between compiles, or files of the last one would count as already
// included.
struct IncludedFiles {
  std::unordered_set<std::string> paths;
  // Points into `paths`, whose elements stay where they are when the set grows. The set itself
  // keeps no order that the make rule could use.
  std::vector<const std::string*> inOrder;
};

IncludedFiles included;

struct Found {
  ResolvedPath path = {QO_ENTRY_NOT_FOUND};
  bool inCurrentDirectory = false;

  bool EndsSearch() const { return path.status == QO_OK; }
};

Found SearchDirectories(std::span<const FileSpec> directories, std::string_view name) {
  for (const FileSpec& directory : directories) {
    Found found = {CLFileOps_MakeFileSpec(std::string(directory.Path()).append("/").append(name))};
    if (found.EndsSearch()) return found;
  }
  return {};
}

Found CLIncludes_SearchAccessPaths(std::string_view name, bool quoted) {
  if (CLFileOps_HasLongComponent(name)) return {};
  if (CLFileOps_IsAbsolutePath(name)) return {CLFileOps_ResolvePath(name)};

  Found found;
  if (quoted || gSettings.noSystemPath) {
    // With -i- or -cwd explicit `found` keeps its default, not found, so the user paths are tried
    // next.
    if (!gSettings.explicitPathsOnly)
      found = SearchDirectories({&gProject.currentDirectory, 1}, name);
    if (found.EndsSearch()) return {found.path, true};
    found = SearchDirectories(gProject.userPaths, name);
  }
  return found.EndsSearch() ? found : SearchDirectories(gProject.systemPaths, name);
}

// A file from the current directory is shown by its name there, any other by its path.
const char* ShownName(const Found& found) {
  const FileSpec& file = found.path.spec;
  if (!found.inCurrentDirectory) return file.CPath();
  std::string prefix = std::string(gProject.currentDirectory.Path()) + "/";
  return file.Path().starts_with(prefix) ? file.CPath() + prefix.size() : file.Leaf().data();
}

status_t AskIde(std::string_view name, IncludeRequest& request) {
  IdeIncludeReply reply;
  if (status_t error = CLIDEPort_FindIncludeFile(name, !request.quoted, reply)) return error;
  IncludeFileResult& result = request.result;
  result.spec = CLFileOps_MakeFileSpec(reply.path).spec;
  result.alreadyIncluded = reply.alreadyGiven;
  result.browse = reply.browse;
  result.browseFileNumber = reply.browseFileNumber;
  return QO_OK;
}

std::string QuoteForMake(std::string_view name) {
  std::string quoted;
  for (char c : name) {
    if (c == ' ' || c == '#') quoted += '\\';
    // In a make rule two dollar signs stand for one, so a$b.h becomes a$$b.h, while a blank or #
    // takes a backslash.
    if (c == '$') quoted += '$';
    quoted += c;
  }
  return quoted;
}

}  // namespace

void CLIncludes_ResetList() { included = {}; }

status_t CLIncludes_FindIncludeFile(std::string_view name, const FileSpec& source,
                                    IncludeRequest& request) {
  if (CLMain_UserBreakPending()) return QO_ERROR;
  request.result = {};
  if (name == kCommandLineDefinesName) {
    request.result = {{gSettings.prefixText, TextKind::Text}, source};
    return QO_OK;
  }
  if (gTool.ideMode) return AskIde(name, request);

  Found found = CLIncludes_SearchAccessPaths(name, request.quoted);
  // A directory ends the search with QO_OK, so it has to be turned away here.
  if (!found.path.IsFile()) return QO_ENTRY_NOT_FOUND;
  // The first include of a path inserts it and makes isNew true; a second finds it there and
  // leaves inOrder unchanged.
  auto [path, isNew] = included.paths.emplace(found.path.spec.Path());
  if (isNew) included.inOrder.push_back(&*path);
  if (gTool.verbose) {
    CLMessages_Progress("%s: '%s'\n", isNew ? "Including" : "Already included", ShownName(found));
  }
  request.result.spec = found.path.spec;
  request.result.alreadyIncluded = !isNew;
  return QO_OK;
}

void CLIncludes_PrintDependencies(const FileRecord& file) {
  std::string rule = QuoteForMake(file.ruleTarget) + ": " + QuoteForMake(file.argument);
  for (const std::string* path : included.inOrder) rule += " \\\n\t" + QuoteForMake(*path);
  CLMain_WriteHandleToStdout(rule + "\n\n");
}
