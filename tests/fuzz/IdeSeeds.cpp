// Writes the first inputs of the fuzzer's IDE readers into the working folder: projects of every
// format as the project tests lay them out, and what the IDE itself writes of its settings, key
// bindings and file sets. The browse data and the tool's records are those of a real compile of
// hello.c by the compiler named, run as a project's job.
//
//   vorrelseeds COMPILER
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/formats/IdeMessages.h"
#include "ide/addons/KzPlugInBuilder.h"
#include "ide/app/application/AppSettings.h"
#include "ide/app/application/StoredKeyBindings.h"
#include "ide/app/commands/KzKeyBindingManager.h"
#include "ide/app/prefs/SettingsFile.h"
#include "ide/app/project/SourceFile.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/ToolJobs.h"
#include "ide/build/jobs/CompileGenerator.h"
#include "ide/editor/find/FileSets.h"
#include "platform/app/List.h"
#include "platform/storage/Node.h"
#include "platform/storage/Stream.h"
#include "tests/fuzz/SettingsImage.h"
#include "tests/ide/app/project/ProjectFixtures.h"
#include "tests/platform/driver/Driver.h"

using namespace project_fixtures;

namespace {

namespace fs = std::filesystem;

// A function, a static function, a variable and a constant, for Find Definition.
constexpr char kHello[] =
    "static int counter = 3;\n"
    "enum { limit = 10 };\n"
    "static int twice(int x) { return 2 * x; }\n"
    "int main(void) { return twice(counter) - limit; }\n";

[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "vorrelseeds: %s\n", why);
  std::exit(1);
}

// The stream is a temporary, so the file is flushed and closed when the statement ends, and a
// later step can read it back at once. An existing file is replaced.
void Write(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

void WriteProjects(const fs::path& here) {
  FixtureProject project;
  project.projectPaths = {here.string()};
  // A list of file sets with no set in it: the third word is the length of the whole stream, which
  // here is the header alone. The header must have room for these three words, 12 bytes.
  std::string fileSets(KzFileSetList::kHeaderSize, '\0');
  const int32_t header[3] = {0, 1, int32_t(fileSets.size())};
  std::memcpy(fileSets.data(), header, sizeof header);
  project.fileSets = fileSets;
  FixtureGroup sources;
  FixtureFile hello;
  hello.name = "hello.c";
  hello.dependencies = {{"hello.h", false}};
  sources.files = {hello};
  project.groups = {sources, FixtureGroup{.name = "Closed", .expanded = false}};
  Write(here / "project-3.proj", ProjectV3(project));

  // Dropping the empty group and the file sets leaves a project of just hello.c, so that FileAt(0)
  // in CompileForBrowseData is the line of that file.
  project.groups.resize(1);
  project.fileSets.clear();
  Write(here / "tool-port.proj", ProjectV3(project));

  // Versions 0 and 1 share the "Fil1" tag, the short header and uncounted names; version 2 changes
  // all three. The library's entry has to follow the same layout as the file's, so it copies both
  // flags.
  for (int32_t version : {0, 1, 2}) {
    OldFile old{.tag = version == 2 ? "File" : "Fil1", .name = "hello.c"};
    old.longHeader = version == 2;
    old.countedNames = version == 2;
    old.dependencies = {"hello.h", "stdio.h"};
    OldFile library{.tag = "Libr", .name = "libqocompat.so"};
    library.longHeader = old.longHeader;
    library.countedNames = old.countedNames;
    Write(here / ("project-" + std::to_string(version) + ".proj"),
          OldProject(version, here.string(), {old, library}));
  }
}

// The settings file that the IDE writes of its factory settings, with a global file set.
void WriteSettings(const fs::path& here) {
  const fs::path scratch = here / "scratch";
  // Both variables are set before PrefsFileInit, so that the settings file is made under the
  // scratch folder, where the node below opens it.
  setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
  if (PrefsFileInit(kSettingsFileName) != QO_OK) Fail("no settings file");
  AppSettings settings;
  settings.Load();
  settings.Save();
  LoadStoredKeyBindings(false);
  KzSourceFileList files(10, true);
  for (const char* name : {"hello.c", "hello.h"}) {
    // The files are allocated here and stay this function's to delete, which it does once both
    // file sets have been built and written from them.
    files.AddFile(new KzSourceFile((here / name).c_str(), false, true, name, nullptr));
  }
  KzFileSetList fileSets;
  // The flag tells a project's set from a global one. Only the second set is meant for the stream
  // that WriteProjectSets returns.
  fileSets.AddFileSet("Hello", false, &files);
  fileSets.AddFileSet("Hello in the project", true, &files);
  const std::vector<uint8_t> stream = fileSets.WriteProjectSets();
  Write(here / "file-sets.fset", std::string(stream.begin(), stream.end()));
  for (int32_t i = 0; i < files.CountItems(); ++i) delete files.ItemAt(i);

  // The settings are attributes of the file and not its contents, so copying the file's bytes
  // would miss them. Each attribute becomes one record of the image, with its type and name, which
  // is what InstallSettings needs to write it again.
  QoNode node((scratch / "config/qoos/Orvane" / kSettingsFileName).c_str());
  std::string image;
  for (std::string name; node.GetNextAttrName(&name) == QO_OK;) {
    attr_info info;
    if (node.GetAttrInfo(name.c_str(), &info) != QO_OK) continue;
    std::string bytes(size_t(info.size), '\0');
    // A failed or short read skips the attribute, so the image holds whole records only.
    if (node.ReadAttr(name.c_str(), info.type, 0, bytes.data(), bytes.size()) != info.size)
      continue;
    SettingsImage_Append(&image, {info.type, name, bytes});
  }
  Write(here / "settings.prefs", image);
  fs::remove_all(scratch);
}

// Takes the default bindings through a manager and out again in big-endian form, the form that
// ReadKeyBindings imports.
void WriteKeyBindings(const fs::path& here) {
  QoMallocIO defaults;
  KzKeyBindingManager::WriteDefaults(&defaults);
  KzKeyBindingManager bindings(&defaults, true, false);
  QoMallocIO exported;
  bindings.WriteBigEndian(&exported);
  Write(here / "key-bindings.kbind",
        std::string(static_cast<const char*>(exported.Buffer()), exported.BufferLength()));
}

// Compiles hello.c as the project's job, so that its line keeps the browse data.
std::string CompileForBrowseData(const fs::path& here, const char* compiler) {
  // Declared before the view, so the folder outlives it: locals are destroyed in reverse order.
  const TempFolder scratch;
  auto view = OpenProject(scratch, ReadBytes(here / "tool-port.proj"));
  auto* line = static_cast<KzSourceFileLine*>(view->FileAt(0));
  // As a compile of the project starts it, so that the line takes the browse data.
  line->jobKind = ToolAction::Compile;
  QoList args;
  for (const std::string& word :
       std::vector<std::string>{"-nostdinc", "-c", "-o", (here / "hello.o").string()}) {
    // The list holds bare pointers, so each word is copied to the heap; the loop's vector, with
    // its strings, is gone before the job starts.
    args.AddItem(strdup(word.c_str()));
  }
  args.AddItem(strdup((here / "hello.c").c_str()));
  void* address;
  const area_id area = create_area("compilearea", &address, kCompileAreaSize, AreaAccess::Read);
  // The job deletes itself once the tool has ended, so nothing may touch this pointer after a
  // successful Start.
  auto* job =
      new KzCompilerObj(line, compiler, nullptr, &args, true, view.get(), ToolAction::Compile);
  job->SetArea(area);
  if (job->Status() != QO_OK || job->Start() != QO_OK) Fail("the compile could not start");
  while (KzCompile::RunningJobs() > 0) usleep(1000);
  // The area is shared with the job, so it goes only after the count of running jobs has fallen to
  // zero.
  delete_area(area);
  fs::remove(here / "hello.o");
  // The lock is held while the line's data is checked and copied. The returned string is built
  // before the lock is released, and the lock is released before the view is destroyed.
  const QoAutolock held(view->FileListLock());
  if (!line->browseData) Fail("the compile gave no browse data");
  return std::string(static_cast<const char*>(line->browseData), size_t(line->browseSize));
}

// The records of a compile as a tool sends them (ReplayTool.cpp).
class Records {
 public:
  // Encodes a message and stores it under the code of its own type. The view needs to last only
  // until the other overload has copied the bytes.
  template <class Message>
  Records& Add(const Message& message) {
    ByteBuffer bytes = IdeMessage_Encode(message);
    return Add(int32_t(Message::kCode),
               std::string_view(reinterpret_cast<const char*>(bytes.data), bytes.size));
  }
  // A record is the code, the length and then the bytes, with no padding. Add(0, "abc") appends 11
  // bytes: four zeros, 03 00 00 00, and the three letters.
  Records& Add(int32_t code, std::string_view bytes) {
    Word(code);
    Word(int32_t(bytes.size()));
    out_.append(bytes);
    return *this;
  }
  const std::string& str() const { return out_; }

 private:
  void Word(int32_t word) {
    // The lowest byte goes first, whatever the host's order: 120 becomes 78 00 00 00.
    for (int i = 0; i < 4; ++i) out_.push_back(char(uint32_t(word) >> (8 * i)));
  }
  std::string out_;
};

void WriteToolRecords(const fs::path& here, const std::string& browse) {
  // A record with this code carries raw bytes for the shared area instead of an encoded message.
  constexpr int32_t kAreaContent = 0;
  IdeMsgText warning;
  warning.hasPosition = true;
  warning.warning = true;
  warning.position = {.path = (here / "hello.c").string(), .line = 3, .offset = 96, .length = 4};
  warning.position.token = "main";
  warning.position.tokenLength = 4;
  warning.text = "unused variable 'x'";
  // The copy keeps the warning's position fields; the cleared flag alone says that the error has
  // none.
  IdeMsgText error = warning;
  error.warning = false;
  error.hasPosition = false;
  error.text = "undefined identifier 'y'";
  std::string content(kBrowseLengthSize, '\0');
  // The browse data follows its own length, lowest byte first: for 300 bytes the prefix starts 2C
  // 01 and the rest is zero. The shift stays defined as long as the prefix is no wider than
  // size_t.
  for (size_t i = 0; i < kBrowseLengthSize; ++i) content[i] = char(browse.size() >> (8 * i));
  content += browse;
  const std::string listing = "hello.c\n  00000000: 7C0802A6  mflr r0\n";

  Records records;
  records.Add(IdeMsgSourceInfo{.name = "hello.c"});
  records.Add(IdeMsgIncludeLookup{.name = "hello.h", .system = false});
  records.Add(IdeMsgIncludeLookup{.name = "stdio.h", .system = true});
  records.Add(warning).Add(error);
  records.Add(IdeMsgObjectData{}).Add(kAreaContent, content);
  records.Add(IdeMsgResult{.codeSize = 120, .dataSize = 8, .fileName = "hello.c"});
  // The listing goes into the area before the message that announces it, and that message's length
  // must be the listing's size.
  records.Add(kAreaContent, listing);
  records.Add(IdeMsgAreaData{.area = 0, .length = int32_t(listing.size())});
  // Closes the sequence, after every message and area content of the compile.
  records.Add(IdeMsgDone{.status = QO_OK, .succeeded = true});
  Write(here / "hello.port", records.str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vorrelseeds COMPILER\n");
    return 2;
  }
  // Lives until main returns, so it is there for all the IDE objects that the steps below create.
  Driver driver;
  const fs::path here = fs::current_path();
  Write(here / "hello.c", kHello);
  Write(here / "hello.h", "int main(void);\n");
  // Has to come before the compile, which opens tool-port.proj and reads the hello.c written
  // above.
  WriteProjects(here);
  WriteSettings(here);
  WriteKeyBindings(here);
  const std::string browse = CompileForBrowseData(here, argv[1]);
  // The same browse data serves two readers: bare in this file, and behind its length among the
  // tool's records.
  Write(here / "hello.brws", browse);
  WriteToolRecords(here, browse);
  return 0;
}
