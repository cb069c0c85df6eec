// The walk over a compiler's command line, and what is settled once all of it is known: the prefix
// text, the panels, the system includes and the names of the outputs.
#include "common/host/compiler/CLOptions.h"

#include <algorithm>
#include <cstdlib>

#include "common/host/CLFileOps.h"
#include "common/host/CLMain.h"
#include "common/host/CLMessages.h"
#include "common/host/compiler/CLPlugin.h"
#include "common/host/compiler/CompilerSettings.h"
#include "common/host/compiler/CompilerTool.h"
#include "common/support/Text.h"

// Turns argv into gSettings and gProject, the shared state that the compile and link steps work
// from. One pass over the arguments applies options and sorts input files: those that only the
// linker reads become linker arguments, the rest become project files. Whatever depends on the
// whole line waits until that pass is over, since an option may follow the files it affects.
// Output names are then settled and compared with the inputs, so that no source is overwritten by
// its own result.
CompilerSettings gSettings;

namespace {

constexpr char kIncludesVariable[] = "QOINCLUDES";

// The files that the command line names, sources or not.
using Inputs = std::vector<FileSpec>;

void CLOptions_SetDefaults() {
  kCompilerTool.setCommandLineDefaults();
  CompilerPanel& compiler = gSettings.compiler;
  compiler.requirePrototypes = false;
  compiler.exceptions = compiler.enumsAlwaysInt = compiler.boolKeywords = compiler.rtti = true;
  CLOptions_AppendPrefixText("#pragma ignore_oldstyle on");
  gProject.currentDirectory = FileSpec(CLFileOps_GetWorkingDir());
}

// Returns false, after a message, for a file that can't be used.
bool CLOptions_AddSourceFile(std::string_view argument, Inputs& inputs) {
  ResolvedPath path = CLFileOps_ResolvePath(argument);
  CLOptions_ReportBadPath(argument, {}, !gSettings.keepGoing, path.isDirectory, path.TooLong());
  if (path.isDirectory) return false;

  type_code kind = 0;
  // A path that failed to resolve keeps its own status; its file kind is looked up only when that
  // status is zero.
  if (status_t error = path.status ? path.status : CLFileOps_GetFileKind(path.spec, kind)) {
    CLOptions_ReportPathError({}, argument, error);
    return false;
  }
  // Linker files are recorded here too, though they never reach gProject.files. A command line
  // with nothing but linker files therefore passes the check for a source file and can still link.
  inputs.push_back(path.spec);
  if (CLPlugin_EntryForFileType(kind) == CLPlugin_LinkerStub) {
    CLOptions_AddLinkerArg(argument);
  } else {
    gProject.files.push_back({argument, path.spec, kind});
  }
  return true;
}

Inputs ReadArguments(ArgumentCursor arguments) {
  Inputs inputs;
  // CLOptions_ParseOption leaves the cursor on the option's last parameter, so the Advance here
  // lands on the next unread argument. Empty arguments are passed over.
  for (; !arguments.AtEnd(); arguments.Advance()) {
    CLMain_ExitOnUserBreak();
    std::string_view argument = arguments.Current();
    if (argument.starts_with('-')) {
      CLOptions_ParseOption(arguments);
    } else if (argument.starts_with('*')) {
      CLOptions_ReportUnexpectedParameter(argument);
    } else if (!argument.empty() && !CLOptions_AddSourceFile(argument, inputs)) {
      if (!gSettings.keepGoing) CLMain_Exit(ExitStatus::Errors);
      gSettings.skippedFile = true;
    }
  }
  return inputs;
}

void FinishPrefixText() {
  CLMessages_Progress("Command option defines are:\n%sEnd command option defines\n",
                      gSettings.prefixText.c_str());
  // This comes after the progress message, which shows the text with '\n', and after all options,
  // because CLOptions_AppendPrefixText ends its lines with '\n' and a later line would miss the
  // conversion.
  std::ranges::replace(gSettings.prefixText, '\n', '\r');
  std::ranges::copy(kCommandLineDefinesName, gSettings.compiler.prefixFileName);
}

// CLPrefs_Set copies each record, so a change made to these settings afterwards doesn't reach the
// panels. The prefix file name has to be in the compiler panel by now.
void CLOptions_StorePrefPanels() {
  for (const PrefPanelRow& row : kCompilerTool.panels) CLPrefs_Set(row);
  CLPrefs_Set(gSettings.compiler);
  CLPrefs_Set(gSettings.warnings);
  CLPrefs_Set(gSettings.optimizer);
}

void CheckFileCounts(const Inputs& inputs) {
  size_t outputCount = gSettings.outputNames.size();
  if (inputs.empty()) CLMessages_UsageError("a source file is required");
  if (outputCount > 1 && gSettings.link) {
    CLMessages_UsageError("more than one linker output name specified with -o");
  }
  // Without linking, one -o serves any number of files, while three need exactly three project
  // files. Linker files don't count towards the match.
  if (outputCount > 1 && outputCount != gProject.files.size()) {
    CLMessages_UsageError(
        "-o expects either an output name\n# for each source file or a single directory for all");
  }
}

void AddSystemIncludes() {
  if (const char* directories = std::getenv(kIncludesVariable)) {
    CLOptions_AddIncludePaths(gProject.systemPaths, directories);
  } else {
    CLMessages_UsageWarning("the environment variable '%s' is not set", kIncludesVariable);
  }
}

void NameObjects() {
  const std::vector<std::string_view>& outputs = gSettings.outputNames;
  bool shared = outputs.size() == 1 && gProject.files.size() > 1;
  for (size_t i = 0; i < gProject.files.size(); ++i) {
    std::optional<std::string_view> output;
    // When linking, -o names the linked file, so objects get no output value. Otherwise a single
    // -o over several files is shared, and two files with two names use outputs[0] and outputs[1];
    // CheckFileCounts has compared the counts that keep this index in range.
    if (!gSettings.link && !outputs.empty()) output = outputs[shared ? 0 : i];
    CLOptions_MakeObjectFileSpec(gProject.files[i], output, shared);
  }
}

void ProtectInputs(const Inputs& inputs, std::string_view option, const FileSpec& output,
                   std::string_view shownName) {
  // An output that doesn't exist yet, or isn't a plain file, can't be one of the inputs.
  if (!CLFileOps_MakeFileSpec(output.Path()).IsFile()) return;
  for (const FileSpec& input : inputs) {
    if (!CLGlue_SameFileSpec(input, output)) continue;
    CLOptions_ReportPathError(option, shownName, QO_BAD_VALUE);
    CLMain_Exit(ExitStatus::Errors);
  }
}

// Two sources that would write one object would leave, and link, only the last of them.
void RequireDistinctObjects() {
  const std::vector<FileRecord>& files = gProject.files;
  for (auto file = files.begin(); file != files.end(); ++file) {
    // The search covers just the files before this one, and returns `file` itself when it finds no
    // clash. The same source named twice is let through, as both compiles write the same object.
    auto other = std::find_if(files.begin(), file, [&](const FileRecord& earlier) {
      return earlier.object == file->object && earlier.source != file->source;
    });
    if (other == file) continue;
    CLOptions_ReportPathError("-o", file->objectName, QO_BAD_VALUE);
    CLMain_Exit(ExitStatus::Errors);
  }
}

void FinishLinkerArguments(const Inputs& inputs) {
  std::string_view firstName = inputs.front().Leaf();
  // Without -o the output is the first input's name up to its last dot: "main.c" gives "main". A
  // name with no dot is kept whole, because rfind then returns npos, and ProtectInputs stops the
  // run if that is the input itself.
  std::string_view output = gSettings.outputNames.empty()
                                ? firstName.substr(0, firstName.rfind('.'))
                                : gSettings.outputNames.back();
  ProtectInputs(inputs, "-o", CLFileOps_MakeFileSpec(output).spec, output);
  // Linker files from the command line were added while it was read, so they precede the compiled
  // objects.
  for (const FileRecord& file : gProject.files) CLOptions_AddLinkerArg(file.object.Path());
  CLOptions_AddLinkerArg("-o");
  CLOptions_AddLinkerArg(output);
}

void SettleOutputs(const Inputs& inputs) {
  if (gProject.files.empty() && !gSettings.link) {
    CLMessages_PrintError(stderr, "### Meaningless to use -c with no source files\n");
    CLMain_Exit(ExitStatus::SystemFailure);
  }
  // The checks below read file.object and objectName, so the objects must be named first.
  NameObjects();
  if (gSettings.mode == RunMode::Precompile) {
    const FileSpec& target = gSettings.precompileTarget;
    ProtectInputs(inputs, "-precompile", target, target.Path());
  } else if (gSettings.mode == RunMode::Compile) {
    for (const FileRecord& file : gProject.files) {
      ProtectInputs(inputs, "-o", file.object, file.objectName);
    }
    RequireDistinctObjects();
    if (gSettings.link) FinishLinkerArguments(inputs);
  }
}

bool AddDirectory(CLAccessPaths& paths, std::string_view text) {
  ResolvedPath path = CLFileOps_ResolvePath(text);
  if (path.isDirectory) paths.push_back(path.spec);
  return path.isDirectory;
}

}  // namespace

// The order matters: the prefix text is finished before the panels are copied, and the file counts
// are checked before SettleOutputs indexes the output names and takes the first input.
void CLOptions_ParseCommandLine(int argc, char** argv) {
  CLOptions_SetDefaults();
  if (argc <= 1) {
    gTool.verbose = true;
    CLMain_PrintVersion();
    CLMain_PrintHelp();
    CLMain_Exit(ExitStatus::Success);
  }
  Inputs inputs = ReadArguments({argc, argv});
  FinishPrefixText();
  CLOptions_StorePrefPanels();
  CheckFileCounts(inputs);
  if (gSettings.useSystemIncludes) AddSystemIncludes();
  SettleOutputs(inputs);
}

void CLOptions_AddLinkerArg(std::string_view argument) {
  gSettings.linkerArguments.emplace_back(argument);
}

void CLOptions_AppendPrefixText(std::string_view line) {
  gSettings.prefixText.append(line).append("\n");
}

void CLOptions_AddIncludePaths(CLAccessPaths& paths, std::string_view text) {
  // A directory may have a ';' in its name.
  if (!text.empty() && AddDirectory(paths, text)) return;

  std::vector<std::string_view> directories = CLOptions_SplitList(text, ';');
  if (directories.empty()) {
    CLMessages_UsageWarning(
        "include directory is NULL or meaningless;\n# option '-i \"%s\"' ignored",
        CLString_Abbreviate(text).c_str());
  }
  // A directory that can't be found costs only a warning; the others in the list are still added
  // in their order.
  for (std::string_view directory : directories) {
    CLOptions_ReportBadPath(directory, "-i", true, false, directory.size() > kMaxPathLength);
    if (AddDirectory(paths, directory)) continue;
    // This one shows even when usage warnings are off.
    CLMessages_PrintWarning(stderr,
                            "### %s Usage Warning:\n# can't locate include directory '%s'\n",
                            gTool.name, CLString_Abbreviate(directory).c_str());
  }
}
