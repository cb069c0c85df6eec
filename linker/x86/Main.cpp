// kzldx86 links COFF objects and archives into PE applications and shared libraries, or packs
// objects into an archive. These are the options that only it has.
#include "common/host/CLMain.h"
#include "common/host/CLMessages.h"
#include "linker/common/LinkCommandLine.h"
#include "linker/x86/LinkDriver.h"

namespace {

constexpr LinkerTraits kTraits = {.name = "kzldx86",
                                  .banner = "Orvane linker for QoOS on x86.",
                                  .fileKindTest = FileKind_ForX86,
                                  .hasExportOptions = false,
                                  .knowsTdb = true};

constexpr uint32_t kKilobyte = 1024;

// Makes one handler for each header field, which is named by a pointer to member. The unit scales
// the number: "-heapreserve 64" stores 65536, while "-imagebase" stores its number unchanged.
template <auto kField, uint32_t kUnit = 1>
void SetHeaderField(LinkCommandLine& line, X86LinkOptions& options) {
  options.header.*kField = line.Number() * kUnit;
}

void SetCommandFile(LinkCommandLine& line, X86LinkOptions& options) {
  // Serves just the message below, and is empty when nothing follows the option.
  const std::string_view value = line.Arguments().HasNext() ? line.Arguments().Next() : "";
  const std::optional<ResolvedPath> file = line.TextFile();
  // This report must not return, because the next line reads `file` without another test.
  if (!file) CLOptions_ReportBadParameter(line.Option(), value, "a TEXT file");
  options.commandFile = file->spec;
}

void SetSubsystem(LinkCommandLine& line, X86LinkOptions& options) {
  options.header.subsystem = LinkX86_SubsystemNamed(line.Value());
  // Unknown also stands for a subsystem that nobody has chosen, which LinkX86_Resolve may replace
  // by a guess, so a name that isn't recognized has to be refused here.
  if (options.header.subsystem == PESubsystem::Unknown) {
    line.RefuseValue("'native', 'windows' or 'console'");
  }
}

// Heap and stack sizes are given in kilobytes, the other numbers as they are. An entry can have a
// second name that shares its handler, as "-sortcode" does. No name here may begin with "-l",
// since ParseOwnOption would take it for a library.
constexpr LinkOption<X86LinkOptions> kOptions[] = {
    {"-commandfile", {}, SetCommandFile},
    {"-heapcommit", {}, SetHeaderField<&PEOptionalHeader::heapCommit, kKilobyte>},
    {"-heapreserve", {}, SetHeaderField<&PEOptionalHeader::heapReserve, kKilobyte>},
    {"-imagebase", {}, SetHeaderField<&PEOptionalHeader::imageBase>},
    {"-multidefs", "-sortcode",
     [](auto& line, auto&) { CLOptions_WarnUnsupported(line.Option()); }},
    {"-noentry", {}, [](auto&, auto& options) { options.noEntry = true; }},
    {"-stackcommit", {}, SetHeaderField<&PEOptionalHeader::stackCommit, kKilobyte>},
    {"-stackreserve", {}, SetHeaderField<&PEOptionalHeader::stackReserve, kKilobyte>},
    {"-subsysmajor", {}, SetHeaderField<&PEOptionalHeader::subsystemMajor>},
    {"-subsysminor", {}, SetHeaderField<&PEOptionalHeader::subsystemMinor>},
    {"-subsystem", {}, SetSubsystem},
    {"-usermajor", {}, SetHeaderField<&PEOptionalHeader::userMajor>},
    {"-userminor", {}, SetHeaderField<&PEOptionalHeader::userMinor>},
};

// A shared library is linked through its import library, never by itself.
void LinkX86_AddLibraryOption(X86LinkOptions& options, std::string_view name) {
  // For "-lfoo" the shared library is "libfoo.so", and its import library has the same name with
  // the suffix added.
  const std::string shared = "lib" + std::string(name) + ".so";
  const std::string imports = shared + kImportLibrarySuffix;
  if (const std::optional<FileSpec> found = LinkPPC_FindLibraryFile(options, imports)) {
    LinkPPC_AddLinkFile(options, imports, *found);
  } else if (LinkPPC_FindLibraryFile(options, shared)) {
    CLMessages_UsageError("shared library file '%s' was found\n# instead of export library '%s'",
                          shared.c_str(), imports.c_str());
  } else {
    LinkPPC_AddNamedLibrary(options, name);
  }
}

bool ParseOwnOption(LinkCommandLine& line, X86LinkOptions& options) {
  // A bare "-l" goes to the table with the rest. Anything longer carries the name in the same
  // word, so "-lfoo" asks for "foo".
  if (line.Option() == "-l" || !line.Option().starts_with("-l")) {
    return line.Dispatch(kOptions, options);
  }
  LinkX86_AddLibraryOption(options, line.Option().substr(2));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  X86LinkOptions options;
  LinkCommandLine line(argc, argv, kTraits, options);
  // `data()` drops the length of the leaf, which therefore has to run up to the end of the path.
  gTool.name = CLFileOps_LeafName(gTool.name).data();  // its messages leave the folder out
  line.Parse([&] { return ParseOwnOption(line, options); });
  CLMain_Exit(LinkX86_DoLink(options) ? ExitStatus::Success : ExitStatus::Errors);
}
