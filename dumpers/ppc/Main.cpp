// kzdisppc lists a PowerPC object or library, or the object that a PEF or XCOFF file is imported
// as.
#include <algorithm>

#include "common/host/CLFileOps.h"
#include "common/host/CLMessages.h"
#include "common/support/Text.h"
#include "dumpers/ppc/DisPPC.h"
#include "linker/ppc/objects/Importers.h"
#include "linker/ppc/objects/LinkMessages.h"

namespace {

constexpr DumperTraits kTraits = {
    .banner = "Orvane disassembler for QoOS on PowerPC.",
    .helpHead =
        "\nkzdis          # Orvane disassembler for QoOS on PowerPC\n"
        "kzdis [options...] objectFile [> dump] [2> progressfile]\n",
    .helpOptions = R"(    -d                      # don't dump object code
    -fmt fmtparams          # same as -format
    -format [no]x           # [don't] show extended mnemonics; default is 'x'
    -h                      # don't display offsets or hex for code modules
    -help                   # display help file
    -m name                 # dump only module or entry point 'name'; use a leading
                            #   '.' for code hunks
    -mix                    # interleave source and assembly
    -n                      # display names only
    -noheader               # suppress the source file name
    -p                      # progress information
    -sym off                # disable display of symbol information; default
    -sym on|full            # enable display of symbol information
    -version                # display tool's version information
    -xtables on|off         # enable/disable showing exception tables; default 'on'
)",
    .fileKindTest = FileKind_ForPowerPC,
};

DisPPCOptions options;

bool IsAnyOf(std::string_view word, std::initializer_list<std::string_view> choices) {
  return std::ranges::any_of(choices, [&](auto each) { return Text_EqualNoCase(word, each); });
}

void ParseFormat(std::string_view option, std::string_view value) {
  if (!IsAnyOf(value, {"x", "nox"})) CLOptions_ReportBadParameter(option, value, "'x' or 'nox'");
  options.extendedMnemonics = Text_EqualNoCase(value, "x");
}

void ParseModule(std::string_view option, std::string_view name) {
  constexpr size_t kNameLimit = 256;
  if (name.empty()) {
    CLMessages_PrintWarning(
        stderr,
        "### %s Disassembler Warning: %s expected a module name but didn't find "
        "one;\n### option '%s \"\"' ignored\n",
        gTool.name, option.data(), option.data());
  } else if (name.size() >= kNameLimit) {
    CLMessages_PrintWarning(stderr,
                            "### %s Disassembler Warning: module name used with %s must be shorter "
                            "than %zu;\n### option '%s %s' ignored\n",
                            gTool.name, option.data(), kNameLimit, option.data(), name.data());
  } else {
    options.showNames = false;
    options.showCode = true;
    options.moduleList.push_back({std::string(name)});
  }
}

void ParseSym(std::string_view option, std::string_view list) {
  constexpr std::string_view kExpected = "'on', 'off' or 'full'";
  constexpr size_t kLongestWord = 39;
  const std::vector<std::string_view> words = CLOptions_SplitList(list, ',');
  if (words.empty()) CLOptions_ReportBadParameter(option, list, kExpected);
  for (std::string_view whole : words) {
    const std::string word(whole.substr(0, kLongestWord));
    if (IsAnyOf(word, {"nolabels", "nolines", "notypes", "novars"})) {
      if (options.showSymbols) {
        CLMessages_UsageWarning("%s doesn't support the modifier '%s'; modifier ignored",
                                option.data(), word.c_str());
      } else {
        CLOptions_WarnSubstitutedWithValue("-sym on", option, word);
      }
    } else if (!IsAnyOf(word, {"on", "off", "full", "fullpath"})) {
      CLOptions_ReportBadParameter(option, word, kExpected);
    }
    options.showSymbols = !Text_EqualNoCase(word, "off");
  }
}

void ParseTables(std::string_view option, std::string_view value) {
  options.showExceptionTables = CLOptions_ParseOnOff(option, value);
  options.showData = true;
}

void ShowNamesOnly() {
  options.showNames = true;
  options.showCode = options.showSymbols = options.showData = false;
  options.moduleList.clear();
}

struct Option {
  std::string_view name;
  void (*set)();
  void (*parse)(std::string_view option, std::string_view parameter) = nullptr;
};

constexpr Option kOptions[] = {
    {"-d", [] { options.showCode = false; }},
    {"-fmt", nullptr, ParseFormat},
    {"-format", nullptr, ParseFormat},
    {"-h", [] { options.noOffsets = options.showCode = true; }},
    {"-m", nullptr, ParseModule},
    {"-mix", [] { options.mixSource = options.showCode = true; }},
    {"-n", ShowNamesOnly},
    {"-nodata", [] { options.showData = false; }},
    {"-noheader", [] { options.noHeader = true; }},
    {"-nonames", [] { options.showNames = false; }},
    {"-sym", nullptr, ParseSym},
    {"-xtables", nullptr, ParseTables},
};

bool ParseOption(ArgumentCursor& arguments) {
  const std::string_view name = arguments.Current();
  for (const Option& option : kOptions) {
    if (!Text_EqualNoCase(name, option.name)) continue;
    option.set ? option.set() : option.parse(name, CLOptions_RequireParameter(arguments));
    return true;
  }
  return false;
}

std::optional<ByteBuffer> DisPPC_ReadObjectFile(const FileSpec& file) {
  return LinkMsg_Import(file, LinkMessage::CantReadLibrary, LinkMessage::InvalidLibrary,
                        [](ByteReader input) {
                          ByteBuffer copy;
                          ByteBuffer_Append(copy, input.All().data(), input.Size());
                          return copy;
                        });
}

std::optional<ByteBuffer> ReadInput(const DumperInput& input) {
  Dumper_ShowReading(input);
  switch (input.kind) {
    case kFileKindContainer: return DisPPC_ReadObjectFile(input.spec);
    case kFileKindPef: return PEFImport_ReadContainer(input.spec);
    case kFileKindXcoff: return XCOFFImport_ReadLibrary(input.spec, {.convertStabs = true});
    default: break;
  }
  Dumper_Error("Unknown file type: '%s'", input.spec.CPath());
  return std::nullopt;
}

ExitStatus DisPPC_DumpFile(const DumperInput& input) {
  const std::optional<ByteBuffer> contents = ReadInput(input);
  if (!contents) return ExitStatus::Errors;
  Listing out;
  try {
    DisPPC_DumpContents(out, options, contents->Bytes(), input.spec.Path());
  } catch (const MalformedInput&) {
    LinkMsg_Error(LinkMessage::InvalidLibrary, input.spec.Path());
    return ExitStatus::Errors;
  } catch (const std::bad_alloc&) {
    Dumper_OutOfMemory();
  }
  if (options.mixSource) DisPPC_ConvertLineEnds(out.text);
  if (!out.text.ends_with('\n')) out.Add("\n");
  return Dumper_Deliver(std::move(out.text));
}

[[noreturn]] void DisPPC_Exit(ExitStatus status) {
  for (const WantedModule& module : options.moduleList) {
    if (module.found) continue;
    Dumper_Error("module or entry point '%s' was not found", module.name.c_str());
    status = ExitStatus::Errors;
  }
  CLMain_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  DisPPC_Exit(DisPPC_DumpFile(Dumper_Start(argc, argv, kTraits, ParseOption)));
}
