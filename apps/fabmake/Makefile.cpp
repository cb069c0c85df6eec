// The makefile's text: a header of variables, the objects, include folders and link rule of the
// project's files, a compile rule for each source, and a tail of the prefix, folder and clean
// rules.
#include "apps/fabmake/Makefile.h"

namespace {

// Characters that make or the shell would take for a variable, a command, a rule or a comment,
// and quotes and backslashes, which a backslash disarms for the shell but not for make.
constexpr std::string_view kUnsafe = "`$;&|<>()#:=%\"'\\";
// Characters that a backslash makes plain for both.
constexpr std::string_view kQuoted = " *?[";

bool IsControl(char c) { return uint8_t(c) < 0x20 || c == 0x7f; }

constexpr std::string_view kHeader =
    "#\tMakefile automatically created from project file\n"
    "#\tDon't forget to update if you change your header dependencies\n"
    "\n#\tChange this to set what compiler options you need\n"
    "PREFIX = /boot/develop/headers/qo/QoHeaders\n"
    "CC = kzcc \n"
    "DEBUG = # -sym full\n"
    "DEFINES = \n"
    "COPTS = $(DEFINES) -c -O5 -prefix $(PREFIX) $(DEBUG)\n"
    "PCOPTS = $(DEFINES)\n"
    "LOPTS = -map $(TARGET).xMAP $(DEBUG)\n"
    "RESCOPY = kzrescp\n"
    "\n#\tThis is the file to generate\n";

constexpr std::string_view kAfterTarget =
    "\n#\tThis is the objects folder\n"
    "OBJFOLDER = obj\n"
    "\n#\tmain target\n"
    "all:\t$(OBJFOLDER) $(TARGET)\n\n";

constexpr std::string_view kTail =
    "\n#\tPrefix rule\n"
    "$(PREFIX):\t$(PREFIX).pch++\n"
    "\t$(CC) $(PCOPTS) -precompile $(PREFIX) $(PREFIX).pch++\n"
    "\n#\tCreate the folder\n"
    "$(OBJFOLDER):\n\tmkdir $(OBJFOLDER)\n"
    "\nclean:\n\t-rm -rf $(OBJFOLDER) $(TARGET) $(TARGET).xMAP $(TARGET).xSYM\n";

void WriteFiles(const MakeProject& project, std::string& out) {
  out += "OBJ = ";
  for (const MakeRecord& record : project.records) {
    if (!record.object.empty()) out += "\\\n\t$(OBJFOLDER)/" + record.object + " ";
  }
  out += "\n\n#\tInclude paths used\nINC = -i- ";
  for (const std::string& folder : project.includeFolders) out += "\\\n\t-I" + folder + " ";
  out += "\n\n$(TARGET):\t$(OBJ)";
  for (const MakeRecord& record : project.records) {
    if (!record.resource.empty()) out += " " + record.resource;
  }
  out += "\n\t$(CC) $(LOPTS) -o $(TARGET) $(OBJ)";
  for (const MakeRecord& record : project.records) {
    if (!record.linker.empty()) out += " " + record.linker;
  }
  for (const MakeRecord& record : project.records) {
    if (!record.resource.empty()) out += "\n\t$(RESCOPY) " + record.resource + " $(TARGET)";
  }
  out += "\n\n";
  for (const MakeRecord& record : project.records) {
    if (record.object.empty()) continue;
    out += "$(OBJFOLDER)/" + record.object + ":\t" + record.source + " ";
    for (const std::string& dependency : record.dependencies) out += "\\\n\t" + dependency + " ";
    out += "\\\n\t$(PREFIX)\n\t$(CC) $(COPTS) -o $(OBJFOLDER)/" + record.object + " $(INC) " +
           record.source + "\n\n";
  }
}

}  // namespace

std::optional<std::string> Makefile_Quote(std::string_view path) {
  std::string quoted;
  for (char c : path) {
    if (IsControl(c) || kUnsafe.find(c) != kUnsafe.npos) return std::nullopt;
    if (kQuoted.find(c) != kQuoted.npos) quoted += '\\';
    quoted += c;
  }
  return quoted;
}

std::string Makefile_Text(const MakeProject& project) {
  std::string out(kHeader);
  out += "TARGET = " + project.target + "\n";
  out += kAfterTarget;
  // A project that kept no file has no file part at all.
  if (!project.records.empty()) WriteFiles(project, out);
  out += kTail;
  return out;
}
