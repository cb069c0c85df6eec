// kzldppc links PowerPC objects into PEF applications and shared libraries, or packs them into
// libraries. These are the options that only it has.
#include <algorithm>

#include "common/host/CLMain.h"
#include "common/host/CLMessages.h"
#include "linker/common/LinkCommandLine.h"
#include "linker/ppc/LinkDriver.h"

namespace {

constexpr LinkerTraits kTraits = {.name = "kzldppc",
                                  .banner = "Orvane linker for QoOS.",
                                  .fileKindTest = FileKind_ForPowerPC,
                                  .hasExportOptions = true,
                                  .knowsTdb = false};

constexpr char kIgnored[] = "; option ignored";

struct ExportKeyword {
  std::string_view name;
  ExportMode mode;
  bool pragmaFlag;
};

constexpr ExportKeyword kExportKeywords[] = {
    {"none", ExportMode::None, false},
    {"all", ExportMode::All, true},
    {"nopragma", ExportMode::Pragma, false},
    {"pragma", ExportMode::Pragma, true},
};

// A list of names is read as if it were an export file.
void LinkPPC_WriteExportListFile(LinkSettings& settings, std::string list) {
  // Nothing is written to disk: the text travels with the link file, and the name just identifies
  // it. The list "a,b" becomes two lines, one name on each.
  constexpr char kName[] = "Linker_Generated_Exp_File.exp";
  std::ranges::replace(list, ',', '\n');
  settings.files.push_back({.spec = FileSpec(kName), .path = kName, .inMemoryText = list});
}

void LinkPPC_ParseExportOption(LinkCommandLine& line, LinkSettings& settings) {
  const std::string_view value = line.Value();
  for (const ExportKeyword& keyword : kExportKeywords) {
    if (!Text_EqualNoCase(value, keyword.name)) continue;
    settings.exportMode = keyword.mode;
    settings.exportPragmaFlag = keyword.pragmaFlag;
    return;
  }
  LinkPPC_WriteExportListFile(settings, std::string(value));
  settings.exportMode = ExportMode::List;
}

// A file that exists is read; one that doesn't will be written.
void SetExportFile(LinkCommandLine& line, LinkSettings& settings) {
  // The argument is kept as it was typed, because the test for '.exp', the message and the link
  // file's path all need that spelling and not the resolved one.
  const std::string_view value = line.Arguments().HasNext() ? line.Arguments().Next() : "";
  const std::optional<ResolvedPath> file = line.TextFile();
  if (!file || !IsExportFileName(value)) {
    CLOptions_ReportBadParameter(line.Option(), value, "a TEXT file or pathname ending in '.exp'");
  }
  settings.exportFile = file->spec;
  settings.exportMode = ExportMode::List;
  // An existing file becomes an input of the link as well, which is how its names get read.
  // `exportFile` is set either way.
  if (file->IsFile()) LinkPPC_AddLinkFile(settings, value, file->spec);
}

void ParseDeadOption(LinkCommandLine& line, LinkSettings& settings) {
  constexpr char kExpected[] = "'on', 'off' or 'initcode'";
  const std::string_view value = line.Value();
  if (Text_EqualNoCase(value, "on") || Text_EqualNoCase(value, "initcode")) {
    settings.keepAllCode = false;
  } else if (Text_EqualNoCase(value, "off")) {
    settings.keepAllCode = true;
  } else if (Text_EqualNoCase(value, "code")) {
    // "code" is tolerated with a warning and leaves `keepAllCode` alone, whereas an unknown word
    // is refused.
    CLOptions_ReportBadParameter(line.Option(), value, kExpected, kWarningOnly, kIgnored);
  } else {
    line.RefuseValue(kExpected);
  }
}

// Every output is put together in memory, so the speeds that are supported are all one.
void ParseLinkSpeed(LinkCommandLine& line, LinkSettings&) {
  const std::string_view value = line.Value();
  const auto is = [&](std::string_view keyword) { return Text_EqualNoCase(value, keyword); };
  if (is("slow") || is("slower")) {
    CLOptions_WarnUnsupported(line.Option(), value);
  } else if (!is("normal") && !is("fast") && !is("faster")) {
    line.RefuseValue("'normal' or 'fast[er]'");
  }
}

// Appends to the list, so names from repeated options add up. A name of 255 characters is the
// longest accepted; a longer one is reported and skipped, and the names after it are still taken.
void ParseFragmentNames(LinkCommandLine& line, std::vector<std::string>& list) {
  constexpr size_t kNameLimit = 256;
  const char* option = line.Option().data();
  const std::string_view value = line.Value();
  const std::vector<std::string_view> names = CLOptions_SplitList(value, ',');
  if (names.empty() && !gTool.usageWarningsOff) {
    CLOptions_ReportBadParameter(option, value, "a fragment name", kWarningOnly, kIgnored);
  }
  for (const std::string_view name : names) {
    if (name.size() < kNameLimit) {
      list.emplace_back(name);
      continue;
    }
    // The name is a view into the whole list with no terminator of its own, so the precision
    // bounds what is printed, here to the first 255 characters.
    CLMessages_PrintError(stderr,
                          "### %s Usage Error:\n# fragment name used with %s must be shorter than "
                          "%zu;\n# option '%s %.*s' ignored\n",
                          gTool.name, option, kNameLimit, option, int(kNameLimit - 1), name.data());
  }
}

void LinkPPC_ParseWeakLibOption(LinkCommandLine& line, LinkSettings& settings) {
  ParseFragmentNames(line, settings.weakLibraries);
}

void LinkPPC_ParseInitBeforeOption(LinkCommandLine& line, LinkSettings& settings) {
  // The test must come before ParseFragmentNames, which would take a value. With none to take, the
  // option falls back to its old meaning and sets the same flag as -ib.
  if (CLOptions_HasNextValue(line.Arguments())) {
    return ParseFragmentNames(line, settings.initBeforeLibraries);
  }
  line.nextInitsBefore = true;
  CLMessages_UsageWarning(
      "obsolete version of -initbefore accepted _this_ time\n"
      "# To set the initbefore flag in the next shared library, use -ib instead;\n"
      "# please see docs for explanation of how -initbefore and -ib differ");
}

// A name is cleared only if it is still the default one. After "-init foo -nodefaults" the
// initialization routine is still foo, and an -init that follows -nodefaults sets its name as
// usual.
void DropDefaults(LinkCommandLine&, LinkSettings& settings) {
  settings.useDefaults = false;
  if (settings.initName == kDefaultRoutineName) settings.initName.clear();
  if (settings.termName == kDefaultRoutineName) settings.termName.clear();
}

void SetInitName(LinkCommandLine& line, LinkSettings& settings) {
  settings.initName = line.Name("initialization routine name");
}

void SetTermName(LinkCommandLine& line, LinkSettings& settings) {
  settings.termName = line.Name("termination routine name");
}

// The member is a template argument, so each flag gets a plain function that fits the option table
// without captured state.
template <bool LinkSettings::*kFlag>
void SetFlag(LinkCommandLine&, LinkSettings& settings) {
  settings.*kFlag = true;
}

// Handlers that set `nextInitsBefore` or `nextIsWeak` leave their mark on the command line and not
// in the settings, since it concerns the library named next and not the link as a whole.
constexpr LinkOption<LinkSettings> kOptions[] = {
    {"-b", {}, SetFlag<&LinkSettings::unpackedData>},
    {"-cv", {}, [](auto& line, auto& settings) { settings.currentVersion = line.Number(); }},
    {"-dead", {}, ParseDeadOption},
    {"-export", {}, LinkPPC_ParseExportOption},
    {"-f", "-@export", SetExportFile},
    {"-ib", {}, [](auto& line, auto&) { line.nextInitsBefore = true; }},
    {"-init", "-i", SetInitName},
    {"-initbefore", {}, LinkPPC_ParseInitBeforeOption},
    {"-link", {}, ParseLinkSpeed},
    {"-multidefs", {}, SetFlag<&LinkSettings::allowMultipleDefinitions>},
    {"-nodefaults", {}, DropDefaults},
    {"-sharedata", {}, SetFlag<&LinkSettings::shareData>},
    {"-sortcode", {}, SetFlag<&LinkSettings::sortCode>},
    {"-term", {}, SetTermName},
    {"-weakimport", "-wi", [](auto& line, auto&) { line.nextIsWeak = true; }},
    {"-weaklib", {}, LinkPPC_ParseWeakLibOption},
};

}  // namespace

int main(int argc, char** argv) {
  LinkSettings settings;
  // The line works on the same settings object that the handlers fill, so all options must be
  // parsed before the link starts.
  LinkCommandLine line(argc, argv, kTraits, settings);
  line.Parse([&] { return line.Dispatch(kOptions, settings); });
  CLMain_Exit(LinkPPC_DoLink(settings) ? ExitStatus::Success : ExitStatus::Errors);
}
