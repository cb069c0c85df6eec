// The arguments are read once, from left to right, and each takes effect at once.
#include "linker/common/LinkCommandLine.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "common/host/CLMain.h"
#include "common/host/CLMessages.h"
#include "linker/common/LinkHelp.h"

namespace {

constexpr size_t kNameLimit = 64;
constexpr size_t kLongestKeyword = 39;

bool IsAnyOf(std::string_view keyword, std::initializer_list<std::string_view> choices) {
  return std::ranges::any_of(choices, [&](auto each) { return Text_EqualNoCase(keyword, each); });
}

std::string CheckedName(std::string_view option, std::string_view name, const char* description) {
  if (name.size() >= kNameLimit) {
    CLMessages_UsageError(
        "%s used with %s must have length less than %zu;\n# option '%s %s' not accepted",
        description, option.data(), kNameLimit, option.data(), CLString_Abbreviate(name).c_str());
  }
  return std::string(name);
}

// `parseKeyword` returns whether it knows the keyword.
void ParseKeywordList(LinkCommandLine& line, std::string_view expected, auto parseKeyword) {
  const std::vector<std::string_view> keywords = CLOptions_SplitList(line.Value(), ',');
  if (keywords.empty()) line.RefuseValue(expected);
  for (const std::string_view whole : keywords) {
    const std::string_view keyword = whole.substr(0, kLongestKeyword);
    if (!parseKeyword(keyword)) CLOptions_ReportBadParameter(line.Option(), keyword, expected);
  }
}

void SetWarnings(LinkOptions& options, bool on) {
  gTool.usageWarningsOff = options.suppressLinkWarnings = !on;
}

void LinkPPC_ParseMsgOption(LinkCommandLine& line, LinkOptions& options) {
  ParseKeywordList(line, "'[no]dup', '[no]params' or '[no]warn'", [&](std::string_view keyword) {
    const bool on = !Text_StartsWithNoCase(keyword, "no");
    const std::string_view subject = keyword.substr(on ? 0 : 2);
    if (Text_EqualNoCase(subject, "dup")) {
      options.duplicateMessagesOn = on;
    } else if (Text_EqualNoCase(subject, "params")) {
      gTool.usageWarningsOff = !on;
    } else if (Text_EqualNoCase(subject, "warn")) {
      SetWarnings(options, on);
    } else if (Text_EqualNoCase(subject, "multiple")) {
      CLOptions_WarnUnsupported("-msg", keyword);
    } else {
      return false;
    }
    return true;
  });
}

void LinkPPC_ParseSymOption(LinkCommandLine& line, LinkOptions& options) {
  ParseKeywordList(line, "'on', 'off', 'full', or 'fullpath'", [&](std::string_view keyword) {
    const bool isOff = Text_EqualNoCase(keyword, "off");
    const bool isModifier = IsAnyOf(keyword, {"nolabels", "nolines", "notypes", "novars"});
    if (isOff) {
      options.fullPathsInSymbolics = false;
    } else if (IsAnyOf(keyword, {"full", "fullpath"}) ||
               (line.Traits().knowsTdb && Text_EqualNoCase(keyword, "tdb"))) {
      options.fullPathsInSymbolics = true;
    } else if (isModifier && options.generateSymbolics) {
      CLMessages_UsageWarning("%s doesn't support the modifier '%s'; modifier ignored",
                              line.Option().data(), std::string(keyword).c_str());
    } else if (isModifier || IsAnyOf(keyword, {"tdb", "3.2", "3.4", "big", "nobig"})) {
      CLOptions_WarnSubstitutedWithValue("-sym on", line.Option(), keyword);
    } else if (!IsAnyOf(keyword, {"on", "3.3"})) {
      return false;
    }
    options.generateSymbolics = !isOff;
    return true;
  });
}

// In a folder, the output is named after the tool.
void LinkPPC_SetOutputFile(LinkCommandLine& line, LinkOptions& options) {
  const std::string_view value = CLOptions_RequireParameterValue(line.Arguments());
  const std::string shown = CLString_Abbreviate(value);
  const char* option = line.Option().data();
  if (!options.outputFile.Empty()) {
    CLMessages_UsageError("only one output filename allowed;\n# option '%s %s' unexpected", option,
                          shown.c_str());
  }
  ResolvedPath output = CLFileOps_ResolvePath(value);
  CLOptions_ReportBadPath(value, option, /*fatal=*/true, /*isDirectory=*/false, output.TooLong());
  if (value.ends_with('/') && !output.isDirectory) {
    const std::string reason =
        output.IsFile() ? "file found instead of directory" : "directory '" + shown + "' not found";
    CLMessages_UsageError("%s;\n# option '%s %s' not accepted", reason.c_str(), option,
                          shown.c_str());
  }
  if (output.isDirectory) {
    const std::string leaf = std::string(CLFileOps_LeafName(gTool.name)) + ".out";
    output = CLFileOps_MakeFileSpec(std::string(output.spec.Path()) + "/" + leaf);
  }
  if (output.TooLong()) {
    CLOptions_ReportPathError(option, value, output.status);
    CLMain_Exit(ExitStatus::Errors);
  }
  options.outputFile = output.spec;
}

void SetSymbolicsFile(LinkCommandLine& line, LinkOptions& options) {
  const std::string_view value = CLOptions_RequireParameterValue(line.Arguments());
  const ResolvedPath file = CLFileOps_ResolvePath(value);
  CLOptions_ReportBadPath(value, line.Option(), /*fatal=*/true, file.isDirectory, file.TooLong());
  options.symbolicsFile = file.spec;
}

void SetMapFile(LinkCommandLine& line, LinkOptions& options) {
  const std::optional<ResolvedPath> file = line.TextFile();
  if (!file) CLMessages_UsageError("%s requires a filename", line.Option().data());
  options.mapFile = file->spec;
}

void ParseProjectType(LinkCommandLine& line, LinkOptions& options) {
  const std::string_view value = line.Value();
  if (IsAnyOf(value, {"e", "executable", "a", "application"})) {
    options.projectType = ProjectType::Application;
  } else if (IsAnyOf(value, {"l", "library"})) {
    options.projectType = ProjectType::Library;
  } else if (IsAnyOf(value, {"s", "sharedlibrary"})) {
    options.projectType = ProjectType::SharedLibrary;
  } else {
    line.RefuseValue("'a', 'l' or 's'");
  }
}

template <ProjectType kType>
void SetProjectType(LinkCommandLine&, LinkOptions& options) {
  options.projectType = kType;
}

void EnterIdeMode(LinkCommandLine& line, LinkOptions& options) {
  CLOptions_ParseIdePorts(line.Option(), line.Value());
  options.useDefaults = false;
}

void ShowProgress(LinkCommandLine& line, LinkOptions& options) {
  gTool.verbose = true;
  if (!std::exchange(options.versionShown, true)) LinkPPC_PrintVersion(line.Traits());
}

void ShowVersion(LinkCommandLine& line, LinkOptions& options) {
  ShowProgress(line, options);
  gTool.verbose = false;
  if (line.Arguments().IsOnlyArgument()) CLMain_Exit(ExitStatus::Success);
}

void ShowHelp(LinkCommandLine& line, LinkOptions&) {
  LinkPPC_PrintHelp(line.Traits());
  if (line.Arguments().IsOnlyArgument()) CLMain_Exit(ExitStatus::Success);
}

void SetEntryName(LinkCommandLine& line, LinkOptions&) { line.SetEntryName(); }

constexpr LinkOption<LinkOptions> kCommonOptions[] = {
    {"-application", "-xma", SetProjectType<ProjectType::Application>},
    {"-e", {}, SetEntryName},
    {"-help", {}, ShowHelp},
    {"-l", {}, [](auto& line, auto& options) { LinkPPC_AddAccessPath(options, line.Value()); }},
    {"-main", "-m", SetEntryName},
    {"-map", {}, SetMapFile},
    {"-mapgm", "-mapide", SetMapFile},
    {"-maxerrors",
     {},
     [](auto& line, auto&) { CLOptions_WarnUnsupported(line.Option(), line.Value()); }},
    {"-msg", {}, LinkPPC_ParseMsgOption},
    {"-nodefaults", {}, [](auto&, auto& options) { options.useDefaults = false; }},
    {"-nodup", {}, [](auto&, auto& options) { options.duplicateMessagesOn = false; }},
    {"-o", {}, LinkPPC_SetOutputFile},
    {"-osym", {}, SetSymbolicsFile},
    {"-p", {}, ShowProgress},
    {"-sharedlibrary", "-shlib", SetProjectType<ProjectType::SharedLibrary>},
    {"-sym", {}, LinkPPC_ParseSymOption},
    {"-version", {}, ShowVersion},
    {"-vorrel", {}, EnterIdeMode},
    {"-warn", "-w", [](auto&, auto& options) { SetWarnings(options, false); }},
    {"-xm", {}, ParseProjectType},
    {"-xml", {}, SetProjectType<ProjectType::Library>},
    {"-xms", {}, SetProjectType<ProjectType::SharedLibrary>},
};

}  // namespace

LinkCommandLine::LinkCommandLine(int argc, char** argv, const LinkerTraits& traits,
                                 LinkOptions& options)
    : arguments_(argc, argv), traits_(traits), options_(options) {
  CLMain_Start(argc, argv);
  // The IDE cancels a link with the interrupt signal, which the link then answers in its own time.
  catch_interrupts();
  gTool.fileKindTest = traits.fileKindTest;
}

void LinkCommandLine::Parse(const std::function<bool()>& parseOwnOption) {
  if (arguments_.AtEnd()) {
    ShowProgress(*this, options_);
    LinkPPC_PrintHelp(traits_);
    CLMain_Exit(ExitStatus::Success);
  }
  for (; !arguments_.AtEnd(); arguments_.Advance()) {
    CLMain_ExitOnUserBreak();
    option_ = arguments_.Current();
    if (option_.empty()) continue;
    if (!option_.starts_with('-')) {
      AddInput(option_);
    } else if (!parseOwnOption() && !Dispatch(kCommonOptions, options_) && !ParseCasedOption()) {
      CLOptions_ReportUnexpectedParameter(option_);
    }
  }
  options_.mainName = CheckedName(entryOption_, entryName_, "entry point name");
}

void LinkCommandLine::AddInput(std::string_view path) {
  LinkFileEntry& file = LinkPPC_AddInputFile(options_, path);
  file.weak = std::exchange(nextIsWeak, false);
  file.initBefore = std::exchange(nextInitsBefore, false);
}

bool LinkCommandLine::ParseCasedOption() {
  if (option_ == "-G") {
    options_.projectType = ProjectType::SharedLibrary;
  } else if (option_ == "-g") {
    options_.generateSymbolics = options_.fullPathsInSymbolics = true;
  } else if (option_.starts_with("-L")) {
    LinkPPC_AddAccessPath(options_, option_.substr(2));
  } else if (option_.starts_with("-l")) {
    LinkPPC_AddNamedLibrary(options_, option_.substr(2));
  } else {
    return false;
  }
  return true;
}

// number: '$' hex-digit+ | '0x' hex-digit+ | digit+
uint32_t LinkCommandLine::Number() {
  const std::string_view value = Value();
  const size_t prefix = value.starts_with('$') ? 1 : Text_StartsWithNoCase(value, "0x") ? 2 : 0;
  uint32_t number = 0;
  const char* const last = value.data() + value.size();
  const auto [end, error] = std::from_chars(value.data() + prefix, last, number, prefix ? 16 : 10);
  if (error != std::errc() || end != last) RefuseValue("a number");
  return number;
}

std::string LinkCommandLine::Name(const char* description) {
  return CheckedName(option_, Value(), description);
}

std::optional<ResolvedPath> LinkCommandLine::TextFile() {
  if (!CLOptions_HasNextValue(arguments_) || arguments_.Next().empty()) return std::nullopt;
  const ResolvedPath file = CLFileOps_ResolvePath(arguments_.Next());
  if (file.isDirectory || file.TooLong()) return std::nullopt;
  type_code kind = kFileKindText;
  if (const status_t error = file.IsFile() ? CLFileOps_GetFileKind(file.spec, kind) : QO_OK) {
    CLOptions_ReportPathError(option_, arguments_.Next(), error);
    CLMain_Exit(ExitStatus::Errors);
  }
  if (kind != kFileKindText) return std::nullopt;
  arguments_.Advance();
  return file;
}

void LinkCommandLine::RefuseValue(std::string_view expected) const {
  CLOptions_ReportBadParameter(option_, arguments_.Current(), expected);
}
