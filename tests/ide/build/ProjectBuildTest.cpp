// Builds of a real project folder through a project view, its build commander and KzccTools, with
// the suite's own compilers and linkers in IDE mode or through the shell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ide/addons/KzProject.h"
#include "ide/app/project/FileLines.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/FindDefinition.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/PlugInKeeper.h"
#include "ide/app/services/PositionToken.h"
#include "ide/app/services/Syntax.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/services/ToolJobs.h"
#include "ide/app/support/IdeStatus.h"
#include "ide/build/folders/IdeDirectories.h"
#include "ide/build/jobs/CompileGenerator.h"
#include "ide/build/messages/MessageItems.h"
#include "ide/build/messages/MessageView.h"
#include "platform/app/Application.h"
#include "platform/app/List.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/interface/Window.h"
#include "platform/kernel/Area.h"
#include "platform/kernel/FourCC.h"
#include "platform/kernel/Port.h"
#include "platform/storage/Directory.h"
#include "platform/storage/Entry.h"
#include "platform/storage/File.h"
#include "platform/storage/Path.h"
#include "platform/storage/Resources.h"
#include "tests/ide/build/ScratchFolder.h"
#include "tests/platform/driver/Driver.h"

namespace {

constexpr uint32_t kPulse = FourCC("tPul");

// Makes the message window and keeps the texts that tools hand the application.
class BuildApp : public QoApplication {
 public:
  BuildApp() : QoApplication("application/x-vnd.test-builds") {}
  void ReadyToRun() override { new KzMessageWindow; }
  void MessageReceived(QoMessage* message) override {
    if (message->what == FourCC("OpFi")) {
      std::lock_guard hold(mutex);
      opened.push_back(*message);
      return;
    }
    if (message->what != FourCC("Raww")) return QoApplication::MessageReceived(message);
    auto* text = static_cast<const char*>(message->GetPointer("Address"));
    std::lock_guard hold(mutex);
    texts.push_back({message->GetString("File"), std::string(text, message->GetInt32("Size"))});
    message->SendReply(FourCC("done"));
  }
  static inline std::mutex mutex;
  static inline std::vector<std::pair<std::string, std::string>> texts;
  static inline std::vector<QoMessage> opened;
};

// What the project window does for a build: it moves the state machine on and shows captions.
class ProjectWindow : public QoWindow {
 public:
  ProjectWindow() : QoWindow(QoRect(50, 50, 350, 350), "Hello.vproj", QO_DOCUMENT_WINDOW, 0) {}
  void MessageReceived(QoMessage* message) override {
    switch (message->what) {
      case kCompileRunDone: view->RunBuildStep(); break;
      case FourCC("OCDn"): view->BuildCommander()->FileCompleted(); break;
      case FourCC("SCap"): captions.push_back(message->GetString("Text")); break;
      case kPulse: view->RunBuildStep(); break;
      case FourCC("KKak"): {
        // As the scripting dispatcher does: a reply that is not deferred goes out at once.
        QoMessage* reply = nullptr;
        bool deferred = false;
        view->BuildCommander()->HandleScriptMake(message, &reply, &deferred);
        if (!deferred && reply) message->SendReply(reply);
        delete reply;
        break;
      }
      default: QoWindow::MessageReceived(message);
    }
  }
  // The rows are not drawn here, so a line's redraw asks nothing of the view.
  void DispatchMessage(QoMessage* message, QoHandler* handler) override {
    if (message->what == FourCC("UpLn")) return;
    QoWindow::DispatchMessage(message, handler);
  }
  KzProjectView* view = nullptr;
  std::vector<std::string> captions;
};

struct Processor {
  const char* name;
  const char* compiler;
  const char* linker;
};
constexpr Processor kX86 = {"x86", "kzccx86", "kzldx86"};
constexpr Processor kPPC = {"ppc", "kzccppc", "kzldppc"};

void SetModifiedLater(const std::string& path, int seconds) {
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  struct utimbuf times = {status.st_atime, time(nullptr) + seconds};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
}

class ProjectBuildTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The IDE's folder and its add-ons last for the whole program, through repeated runs too.
    if (!ideFolder.empty()) return UseTools(ideFolder);
    static ScratchFolder ide;
    ide.MakeFolder("plugins/Prefs_add_ons");
    for (const char* image : {"KzccTools", "KzccToolsppc"}) {
      std::filesystem::copy_file(std::string(ADD_ONS_FOLDER) + "/" + image,
                                 ide.Path("plugins/Prefs_add_ons/") + image);
    }
    std::filesystem::copy_file(POST_LINK_ADD_ON, ide.Path("plugins/Prefs_add_ons/PostLink"));
    ide.Link("tools", TOOLS_FOLDER);
    ideFolder = ide.Path();
    UseTools(ideFolder);
    static KzPlugInKeeper keeper;
  }

  // The IDE's folder, whose "tools" the builds use; the keeper has loaded its add-ons already.
  static void UseTools(const std::string& folder) {
    InitIDEDirectoriesAt(folder.c_str(), (folder + "/no-programs").c_str(), folder.c_str());
  }

  // An IDE folder whose tool of that name is a shell script, run in IDE mode as the real one is.
  void UseFakeTool(const char* name, const std::string& script) {
    fakeIde.MakeFolder("tools");
    fakeIde.Write(std::string("tools/") + name, "#!/bin/sh\n" + script + "\n");
    chmod(fakeIde.Path(std::string("tools/") + name).c_str(), 0755);
    UseTools(fakeIde.Path());
  }

  void SetUp() override {
    BuildApp::texts.clear();
    BuildApp::opened.clear();
    driver.Launch<BuildApp>();
    driver.WaitFor("the message window", [] { return KzMessageWindow::Instance() != nullptr; });
  }

  void TearDown() override {
    UseTools(ideFolder);
    if (!window) return;
    // The add-ons hear of the closing while the project stands.
    driver.Locked(window,
                  [&] { KzPlugInKeeper::ProjectChanged(KzProjectEvent::Closing, project_.get()); });
    window->Lock();
    window->Quit();
    window = nullptr;
    project_.reset();
  }

  // A project of the files in the scratch folder, for one processor.
  void OpenProject(const Processor& processor, std::vector<std::string> files,
                   int32_t concurrency = 1, const std::string& options = "") {
    // qorun finds the program's shared libraries here.
    std::string libraries = std::string(TARGET_LIBRARIES) + "/" + processor.name;
    setenv("QOLIBRARIES", libraries.c_str(), true);
    window = new ProjectWindow;
    // Named as the project window names its list, where the add-ons' project finds it.
    view = new KzProjectView(QoRect(0, 0, 300, 300), "Project List");
    window->view = view;
    commander = view->BuildCommander();
    window->Lock();
    window->AddChild(view);
    window->Unlock();
    // Hidden, so that nothing draws the rows.
    window->Run();
    project_ = std::make_unique<KzProjectInterface>(window);
    driver.Locked(window, [&] {
      view->ProjectFolder().SetTo(project.Path().c_str());
      view->ProjectFolders().AddItem(new DirRec{new QoDirectory(project.Path().c_str()), false});
      view->SystemFolders().AddItem(new DirRec{new QoDirectory(TARGET_INCLUDES), false});
      entry_ref ref;
      get_ref_for_path(project.Path("Hello.vproj").c_str(), &ref);
      view->SetProjectRef(&ref);
      commander->linker = KzPlugInKeeper::FindLinker(processor.linker);
      KzPlugInKeeper::ProjectChanged(KzProjectEvent::Opened, project_.get());
      if (!options.empty()) SetSetting(std::string("KzccTools ") + processor.compiler, options);

      // Sources compile; the run-time libraries are linked, as the stationery has them.
      // Shell scripts run after the link, and resource files are copied into the output.
      TargetRec rows[5] = {};
      rows[0].stage = TargetStage::Compile;
      std::strcpy(rows[0].extension, "c");
      std::strcpy(rows[0].toolName, processor.compiler);
      for (TargetRec* row : {&rows[1], &rows[2]}) {
        row->stage = TargetStage::Link;
        std::strcpy(row->toolName, processor.linker);
      }
      std::strcpy(rows[1].extension, "a");
      std::strcpy(rows[2].extension, processor.name == std::string("x86") ? "LIB" : "so");
      rows[3].stage = TargetStage::PostLink;
      std::strcpy(rows[3].extension, "sh");
      std::strcpy(rows[3].toolName, "sh");
      rows[4].flags = TargetRec::kHasResources;
      std::strcpy(rows[4].extension, "rsrc");
      commander->SetTargetRows(rows, 5);
      commander->concurrency = concurrency;
      std::string libraries = std::string(TARGET_LIBRARIES) + "/" + processor.name + "/";
      files.push_back(libraries + "libqoruntime.a");
      files.push_back(libraries +
                      (processor.name == std::string("x86") ? "libqocore.so.LIB" : "libqocore.so"));
      for (const std::string& name : files) {
        QoEntry entry((name[0] == '/' ? name : project.Path(name)).c_str());
        ProjectTargetRec* record = commander->FindTargetRecForEntry(&entry);
        int32_t stage = record ? record->row.stage : TargetStage::Ignored;
        KzSourceFileLine* line =
            stage == TargetStage::Link
                ? new KzLibraryFileLine(&entry, false, nullptr, view, record, nullptr)
            : stage == TargetStage::PostLink
                ? new KzPostLinkFileLine(&entry, false, nullptr, view, record, nullptr)
                : new KzSourceFileLine(&entry, false, nullptr, view, record, nullptr);
        view->SourceFiles().AddFile(line->file);
        view->FileLines().AddItem(line);
      }
    });
  }

  void SetSetting(const std::string& name, const std::string& text) {
    QoMessage settings;
    settings.AddData(name.c_str(), FourCC("KzTo"), text.c_str(), text.size() + 1, false);
    commander->SetPrefs(&settings);
  }

  // Runs a command on the window's thread, as the project window does, and waits for its end.
  void Build(int32_t command) {
    driver.Locked(window, [&] { view->DoBuildCommand(command); });
    AwaitEnd();
  }

  // A text window's command on one file, as the project window forwards it.
  void FileCommand(uint32_t what, const std::string& name) {
    QoMessage command(what);
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path(project.Path(name).c_str(), &ref), QO_OK);
    command.AddRef("TextRef", &ref);
    command.AddString("File", name);
    driver.Locked(window, [&] { view->DoFileCommand(&command); });
    AwaitEnd();
  }

  // Find Definition of a name defined once: the file opens at the line that begins with `text`.
  void FindDefinition(const char* name, const std::string& file, const std::string& text) {
    SCOPED_TRACE(name);
    {
      std::lock_guard hold(BuildApp::mutex);
      BuildApp::opened.clear();
    }
    // The view takes one search at a time, and the last one ends only after its results went out.
    driver.WaitFor("the last search's end",
                   [] { return find_thread("finddefinition") == QO_NAME_NOT_FOUND; });
    QoMessage find(kFindDefinition);
    find.AddString("Text", name);
    driver.Locked(window, [&] { view->StartFindDefinition(&find); });
    driver.WaitFor("the definition", [] {
      std::lock_guard hold(BuildApp::mutex);
      return !BuildApp::opened.empty();
    });
    std::lock_guard hold(BuildApp::mutex);
    entry_ref ref;
    ASSERT_EQ(BuildApp::opened[0].FindRef("refs", &ref), QO_OK);
    EXPECT_EQ(QoPath(&ref).Path(), project.Path(file));
    const void* data;
    ssize_t size;
    ASSERT_EQ(BuildApp::opened[0].FindData("Token", kPositionTokenType, &data, &size), QO_OK);
    int32_t line = static_cast<const PositionToken*>(data)->line;
    std::ifstream in(project.Path(file));
    std::string found;
    for (int32_t i = 0; i <= line && std::getline(in, found); i++) {
    }
    EXPECT_EQ(found.rfind(text, 0), 0u) << "line " << line << ": " << found;
  }

  bool ObjectExists(const Processor& processor, const std::string& name) {
    return std::filesystem::exists(
        project.Path(std::string("(Objects.") + processor.name + ")/" + name));
  }

  void AwaitEnd() {
    driver.WaitFor("the build's end", [&] {
      if (commander->State() == int32_t(BuildState::Cancelling)) window->PostMessage(kPulse);
      return commander->State() == 0;
    });
    KzMessageWindow::AwaitPostedMessages();
  }

  std::vector<std::string> Rows() {
    KzMessageWindow* messages = KzMessageWindow::Instance();
    return driver.Locked(messages, [&] {
      std::vector<std::string> texts;
      auto* list = dynamic_cast<KzMessageView*>(messages->FindView("Message View"));
      for (int32_t i = 0; list && i < list->CountRows(); ++i)
        texts.push_back(list->ShownRow(i)->text.data);
      return texts;
    });
  }

  int32_t Errors() {
    return driver.Locked(KzMessageWindow::Instance(),
                         [] { return KzMessageWindow::Instance()->ErrorCount(); });
  }

  // The files whose objects were written by the last build, by the objects' times.
  std::vector<std::string> Compiled(const Processor& processor,
                                    const std::vector<std::string>& files,
                                    const std::map<std::string, timespec>& before) {
    std::vector<std::string> compiled;
    for (const std::string& name : files) {
      struct stat status;
      std::string object =
          project.Path(std::string("(Objects.") + processor.name + ")/" + name + ".o");
      if (stat(object.c_str(), &status) != 0) continue;
      auto old = before.find(name);
      if (old == before.end() || status.st_mtim.tv_sec != old->second.tv_sec ||
          status.st_mtim.tv_nsec != old->second.tv_nsec)
        compiled.push_back(name);
    }
    return compiled;
  }

  std::map<std::string, timespec> ObjectTimes(const Processor& processor,
                                              const std::vector<std::string>& files) {
    std::map<std::string, timespec> times;
    for (const std::string& name : files) {
      struct stat status;
      std::string object =
          project.Path(std::string("(Objects.") + processor.name + ")/" + name + ".o");
      if (stat(object.c_str(), &status) == 0) times[name] = status.st_mtim;
    }
    return times;
  }

  // A source saved now, and then a moment passes: a file saved in the moment its compile starts
  // is compiled again at the next make.
  void Touch(const std::string& name) {
    project.Write(name, project.Read(name));
    snooze(50000);
  }

  // Sources written a while ago, so that no compile starts in the moment they were saved.
  void WriteHello() {
    project.Write("util.h", "int Twice(int value);\n");
    project.Write("util.c", "#include \"util.h\"\nint Twice(int value) { return 2 * value; }\n");
    project.Write("other.h", "#define OTHER 1\n");
    project.Write("other.c", "#include \"other.h\"\nint Other(void) { return OTHER; }\n");
    project.Write("main.c",
                  "#include <stdio.h>\n#include \"util.h\"\n"
                  "int main(void) {\n"
                  "  FILE* out = fopen(OUT, \"w\");\n"
                  "  if (!out) return 1;\n"
                  "  fprintf(out, \"%d\\n\", Twice(21));\n"
                  "  return fclose(out);\n"
                  "}\n");
    for (const char* name : {"util.h", "util.c", "other.h", "other.c", "main.c"})
      SetModifiedLater(project.Path(name), -10);
  }

  static inline std::string ideFolder;
  ScratchFolder project;
  ScratchFolder fakeIde;
  Driver driver;
  ProjectWindow* window = nullptr;
  KzProjectView* view = nullptr;
  KzBuildCommander* commander = nullptr;
  std::unique_ptr<KzProjectInterface> project_;
};

const std::vector<std::string> kHelloFiles = {"main.c", "util.c", "other.c"};

// A command line that no other process has, so that runs of these tests side by side don't see
// each other's tools: the fraction is this process's id.
std::string Sleep(int seconds) {
  return "sleep " + std::to_string(seconds) + "." + std::to_string(getpid());
}

// Whether a process of this user runs that command line, words split by blanks.
bool ProcessRuns(const std::string& command) {
  std::string wanted = command;
  std::replace(wanted.begin(), wanted.end(), ' ', '\0');
  for (const auto& process : std::filesystem::directory_iterator("/proc")) {
    // A process may end between the listing and the read, which then fails: it runs no longer.
    int fd = open((process.path() / "cmdline").c_str(), O_RDONLY);
    if (fd < 0) continue;
    std::string line;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) line.append(buffer, got);
    close(fd);
    if (got == 0 && line == wanted + '\0') return true;
  }
  return false;
}

bool Contains(const std::vector<std::string>& rows, const std::string& text) {
  for (const std::string& row : rows) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST_F(ProjectBuildTest, MakesAndRunsWithOneToFourCompilesAtATime) {
  struct Case {
    Processor processor;
    int32_t concurrency;
  };
  for (const Case& test : {Case{kX86, 1}, Case{kX86, 4}, Case{kPPC, 2}, Case{kPPC, 3}}) {
    SCOPED_TRACE(std::string(test.processor.name) + " x" + std::to_string(test.concurrency));
    std::filesystem::remove_all(project.Path());
    std::filesystem::create_directories(project.Path());
    WriteHello();
    std::string ran = project.Path("ran.txt");
    OpenProject(test.processor, kHelloFiles, test.concurrency, "-DOUT=\"" + ran + "\"");

    Build(BuildCommand::Run);
    EXPECT_EQ(Errors(), 0);
    EXPECT_EQ(Compiled(test.processor, kHelloFiles, {}), kHelloFiles);
    EXPECT_TRUE(std::filesystem::exists(project.Path("Hello")));
    driver.WaitFor("the program's output", [&] { return std::filesystem::exists(ran); });
    driver.WaitFor("the program's end", [&] {
      std::ifstream in(ran);
      std::string line;
      return std::getline(in, line) && line == "42";
    });
    // Each job of the build goes, none is left behind. A tool's done message ends its job's part
    // of the build, once its object or output is written; the job is deleted only after its tool
    // has exited and its serving thread is back from the steps that it ran on, the link's up to
    // the launch. So the program may run before the last jobs are gone.
    driver.WaitFor("the jobs' end", [] { return KzCompile::RunningJobs() == 0; });
    // The compiles handed their browse data back through the slots' areas.
    driver.Locked(window, [&] {
      for (int32_t i = 0; i < int32_t(kHelloFiles.size()); i++) {
        auto* line = static_cast<KzSourceFileLine*>(view->FileLines().ItemAt(i));
        EXPECT_GT(line->browseSize, 0) << line->Name();
      }
    });
    TearDown();
  }
}

// Preprocess and Disassemble of a project file hand their texts to the application, titled after
// the file; disassembly compiles first.
TEST_F(ProjectBuildTest, ToolTextsOpenAsTitledTexts) {
  WriteHello();
  OpenProject(kPPC, {"util.c"});
  // The commands act on the selected rows.
  driver.Locked(window, [&] {
    view->InsertRows(0, view->FileLines().ItemAt(0), 0);
    view->SelectRow(0, false, true);
  });
  for (int32_t command : {BuildCommand::Preprocess, BuildCommand::Disassemble}) Build(command);
  std::lock_guard hold(BuildApp::mutex);
  ASSERT_EQ(BuildApp::texts.size(), 2u);
  EXPECT_EQ(BuildApp::texts[0].first, "#util.c");
  EXPECT_NE(BuildApp::texts[0].second.find("Twice"), std::string::npos);
  EXPECT_NE(BuildApp::texts[0].second.back(), '\0');
  EXPECT_EQ(BuildApp::texts[1].first, "util.c.dump");
  EXPECT_NE(BuildApp::texts[1].second.find("Twice"), std::string::npos);
}
// Rows match a file by MIME type, by extension or by both; a type ending in '*' is a prefix. Rows
// whose tool no add-on offers get no record.
TEST_F(ProjectBuildTest, TargetRecordsMatchByTypeAndExtension) {
  OpenProject(kX86, {});
  struct Row {
    const char* extension;
    const char* type;
    const char* tool;
  };
  const Row rows[] = {
      {"java", "", "javac"},                   // no add-on: no record
      {"c", "text/x-source-code", "kzccx86"},  // record 0
      {"", "text/*", "kzccppc"},               // record 1
      {"o", "", "kzldx86"},                    // record 2
  };
  std::vector<TargetRec> table;
  for (const Row& row : rows) {
    TargetRec record = {};
    record.stage = TargetStage::Compile;
    std::strcpy(record.extension, row.extension);
    std::strcpy(record.fileType, row.type);
    std::strcpy(record.toolName, row.tool);
    table.push_back(record);
  }
  struct Case {
    const char* type;
    const char* extension;
    const char* tool;  // of the record found; none for no record
  };
  const Case cases[] = {
      {"text/x-source-code", "c", "kzccx86"},     {"text/plain", "c", "kzccppc"},
      {"text/x-source-code", "h", "kzccppc"},     {"application/octet-stream", "o", "kzldx86"},
      {"application/octet-stream", "c", nullptr}, {"", "java", nullptr},
  };
  driver.Locked(window, [&] {
    commander->SetTargetRows(table.data(), int32_t(table.size()));
    for (const Case& test : cases) {
      SCOPED_TRACE(std::string(test.type) + " ." + test.extension);
      ProjectTargetRec* record = commander->FindTargetRec(test.type, test.extension);
      if (!test.tool) {
        EXPECT_EQ(record, nullptr);
        continue;
      }
      ASSERT_NE(record, nullptr);
      EXPECT_STREQ(record->row.toolName, test.tool);
      ASSERT_NE(record->chain, nullptr);
      char name[64] = {};
      record->chain->plugIn->GetToolName(name, sizeof name, TargetStage::Link, ToolAction::Link);
      EXPECT_STREQ(name, test.tool);
    }
  });
}

// A scripted make is answered when it ends, with what it found; one during a build is refused at
// once, and a cancelled one is answered as failed.
TEST_F(ProjectBuildTest, ScriptedMakesHearHowTheirBuildEnded) {
  auto make = [&](QoMessage* reply) {
    QoMessage request(FourCC("KKak"));
    return QoMessenger(window).SendMessage(&request, reply);
  };
  WriteHello();
  OpenProject(kX86, kHelloFiles, 2, "-DOUT=\"" + project.Path("ran.txt") + "\"");
  QoMessage reply;
  ASSERT_EQ(make(&reply), QO_OK);
  EXPECT_EQ(reply.GetInt32("error", 0), 0);

  project.Write("util.c", "int Twice(int value) { return undeclared; }\n");
  ASSERT_EQ(make(&reply), QO_OK);
  EXPECT_EQ(reply.GetInt32("error", 0), kStatusBuildErrors);
  TearDown();

  UseFakeTool("kzccx86", Sleep(6017));
  OpenProject(kX86, {"util.c"});
  std::atomic<status_t> first = 1;
  std::thread waiting([&] {
    QoMessage answer;
    if (make(&answer) == QO_OK) first = answer.GetInt32("error", 0);
  });
  // Whatever fails from here on, the build is stopped, so that the waiting make is answered and
  // its thread joined.
  auto stop = [&] {
    driver.Locked(window, [&] { view->StopOperation(); });
    AwaitEnd();
    waiting.join();
  };
  try {
    driver.WaitFor("the tool", [] { return ProcessRuns(Sleep(6017)); });
  } catch (...) {
    stop();
    throw;
  }
  EXPECT_EQ(make(&reply), QO_OK);
  EXPECT_EQ(reply.GetInt32("error", 0), kStatusBuildRunning);
  stop();
  EXPECT_EQ(first, kStatusBuildErrors);
}

// A make with nothing to do starts no tool; a touched header rebuilds exactly its includers.
TEST_F(ProjectBuildTest, RebuildsWhatChangedAndNothingElse) {
  WriteHello();
  OpenProject(kX86, kHelloFiles, 2, "-DOUT=\"" + project.Path("ran.txt") + "\"");
  Build(BuildCommand::Make);
  ASSERT_EQ(Errors(), 0);
  auto objects = ObjectTimes(kX86, kHelloFiles);
  ASSERT_EQ(objects.size(), kHelloFiles.size());
  struct stat program;
  ASSERT_EQ(stat(project.Path("Hello").c_str(), &program), 0);

  // No tool starts: each would leave its mark.
  for (const char* tool : {"kzccx86", "kzldx86"})
    UseFakeTool(tool, "touch '" + project.Path("started") + "'");
  Build(BuildCommand::Make);
  UseTools(ideFolder);
  EXPECT_EQ(Errors(), 0);
  EXPECT_FALSE(std::filesystem::exists(project.Path("started")));
  EXPECT_EQ(Compiled(kX86, kHelloFiles, objects), std::vector<std::string>{});
  struct stat relinked;
  ASSERT_EQ(stat(project.Path("Hello").c_str(), &relinked), 0);
  EXPECT_EQ(relinked.st_mtim.tv_nsec, program.st_mtim.tv_nsec);
  EXPECT_EQ(relinked.st_mtim.tv_sec, program.st_mtim.tv_sec);

  SetModifiedLater(project.Path("util.h"), 5);
  Build(BuildCommand::Make);
  EXPECT_EQ(Errors(), 0);
  EXPECT_EQ(Compiled(kX86, kHelloFiles, objects), (std::vector<std::string>{"main.c", "util.c"}));
  ASSERT_EQ(stat(project.Path("Hello").c_str(), &relinked), 0);
  EXPECT_NE(relinked.st_mtim.tv_nsec + relinked.st_mtim.tv_sec * 1'000'000'000LL,
            program.st_mtim.tv_nsec + program.st_mtim.tv_sec * 1'000'000'000LL);
}

// Settings that ask for a recompile while a file compiles: the compile was made with the old ones,
// so the file is compiled again at the next make.
TEST_F(ProjectBuildTest, SettingsChangedDuringACompileLeaveItsFileToCompile) {
  const std::string go = project.Path("go");
  UseFakeTool("kzccx86", "while [ ! -e '" + go +
                             "' ]; do sleep 0.01; done; exec '" TOOLS_FOLDER "/kzccx86' \"$@\"");
  WriteHello();
  OpenProject(kX86, {"util.c"});
  driver.Locked(window, [&] { view->DoBuildCommand(BuildCommand::BringUpToDate); });
  driver.WaitFor("the compile", [&] {
    return commander->State() == int32_t(BuildState::UpdateCompile) &&
           KzCompile::RunningJobs() == 1;
  });
  QoMessage settings;
  settings.AddInt32("UpdateProj", 0);
  driver.Locked(window, [&] { view->SetPrefs(&settings); });
  project.Write("go", "");
  AwaitEnd();
  ASSERT_EQ(Errors(), 0) << testing::PrintToString(Rows());
  ASSERT_TRUE(ObjectExists(kX86, "util.c.o"));

  UseTools(ideFolder);
  auto objects = ObjectTimes(kX86, {"util.c"});
  Build(BuildCommand::BringUpToDate);
  EXPECT_EQ(Errors(), 0);
  EXPECT_EQ(Compiled(kX86, {"util.c"}, objects), std::vector<std::string>{"util.c"});
  // Once compiled with the settings that the touch asked for, the file is up to date.
  objects = ObjectTimes(kX86, {"util.c"});
  Build(BuildCommand::BringUpToDate);
  EXPECT_EQ(Compiled(kX86, {"util.c"}, objects), std::vector<std::string>{});
}

// Settings that ask for a relink while the link runs: the program was linked with the old ones,
// so the next make links it again.
TEST_F(ProjectBuildTest, SettingsChangedDuringTheLinkLeaveTheProgramToLink) {
  WriteHello();
  OpenProject(kX86, kHelloFiles, 2, "-DOUT=\"" + project.Path("ran.txt") + "\"");
  Build(BuildCommand::Make);
  ASSERT_EQ(Errors(), 0) << testing::PrintToString(Rows());
  const auto linkedAt = [&] {
    struct stat program;
    EXPECT_EQ(stat(project.Path("Hello").c_str(), &program), 0);
    return program.st_mtim.tv_sec * 1'000'000'000LL + program.st_mtim.tv_nsec;
  };
  QoMessage relink;
  relink.AddInt32("UpdateProj", 1);

  const std::string go = project.Path("go");
  UseFakeTool("kzldx86", "while [ ! -e '" + go +
                             "' ]; do sleep 0.01; done; exec '" TOOLS_FOLDER "/kzldx86' \"$@\"");
  driver.Locked(window, [&] {
    view->SetPrefs(&relink);
    view->DoBuildCommand(BuildCommand::Make);
  });
  driver.WaitFor("the link", [&] {
    return commander->State() == int32_t(BuildState::Linking) && KzCompile::RunningJobs() == 1;
  });
  driver.Locked(window, [&] { view->SetPrefs(&relink); });
  project.Write("go", "");
  AwaitEnd();
  ASSERT_EQ(Errors(), 0) << testing::PrintToString(Rows());

  UseTools(ideFolder);
  const int64_t linked = linkedAt();
  Build(BuildCommand::Make);
  EXPECT_EQ(Errors(), 0);
  const int64_t relinked = linkedAt();
  EXPECT_NE(relinked, linked);
  Build(BuildCommand::Make);
  EXPECT_EQ(linkedAt(), relinked) << "the relink that was owed is made once";
}

// A compile or link that takes its arguments while new settings arrive must find the add-ons'
// settings already replaced once the lines are touched or the link is owed: else it takes the old
// ones and is booked as made with the new. The add-ons' lock holds the settings half-stored.
TEST_F(ProjectBuildTest, SettingsTouchTheFilesOnlyOnceTheAddOnsHaveThem) {
  WriteHello();
  OpenProject(kX86, kHelloFiles, 1, "-DOUT=\"" + project.Path("ran.txt") + "\"");
  Build(BuildCommand::Make);
  ASSERT_EQ(Errors(), 0) << testing::PrintToString(Rows());
  const auto touched = [&] {
    QoAutolock held(view->FileListLock());
    int32_t count = 0;
    for (int32_t i = 0; i < view->FileLines().CountItems(); i++)
      count += static_cast<KzSourceFileLine*>(view->FileLines().ItemAt(i))->touched ? 1 : 0;
    return count;
  };
  ASSERT_EQ(touched(), 0);
  QoMessage settings;
  settings.AddInt32("UpdateProj", 0);
  commander->prefsLock.Lock();
  std::thread store([&] { driver.Locked(window, [&] { view->SetPrefs(&settings); }); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int32_t touchedWhileStoring = touched();
  commander->prefsLock.Unlock();
  store.join();
  EXPECT_EQ(touchedWhileStoring, 0);
  EXPECT_EQ(touched(), driver.Locked(window, [&] { return view->FileLines().CountItems(); }));
}

// Add-ons count the files from the build's threads while the window adds and removes lines.
TEST_F(ProjectBuildTest, AddOnsCountTheFilesUnderTheListsLock) {
  WriteHello();
  OpenProject(kX86, kHelloFiles);
  const int32_t count = driver.Locked(window, [&] { return view->FileLines().CountItems(); });
  std::atomic<bool> counting = true;
  std::thread addOn([&] {
    while (counting) {
      const int32_t counted = project_->CountFiles();
      EXPECT_TRUE(counted == count || counted == count - 1) << counted;
    }
  });
  for (int i = 0; i < 200; i++) {
    driver.Locked(window, [&] {
      QoAutolock held(view->FileListLock());
      KzProjectLine* line = view->FileLines().ItemAt(0);
      view->FileLines().RemoveItem(line);
      view->FileLines().AddItem(line);
    });
  }
  counting = false;
  addOn.join();
}

// The link's test takes the time of each object from the builder's look in the same pass, and so
// must see every object written since the output: by a compile just before, or by another process
// between two makes; an object removed between two makes is compiled again.
TEST_F(ProjectBuildTest, TheLinkSeesEveryObjectWrittenSinceItsOutput) {
  WriteHello();
  OpenProject(kX86, kHelloFiles, 2, "-DOUT=\"" + project.Path("ran.txt") + "\"");
  Build(BuildCommand::Make);
  ASSERT_EQ(Errors(), 0);
  auto outputTime = [&] {
    struct stat status;
    EXPECT_EQ(stat(project.Path("Hello").c_str(), &status), 0);
    return status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec;
  };
  // Each make compiles `rebuilt` and links or not; a tool that should not start leaves a mark.
  auto make = [&](const std::vector<std::string>& rebuilt, bool links,
                  int line = __builtin_LINE()) {
    SCOPED_TRACE(line);
    auto objects = ObjectTimes(kX86, kHelloFiles);
    const long long before = outputTime();
    std::filesystem::remove(project.Path("started"));
    if (rebuilt.empty() && !links) {
      for (const char* tool : {"kzccx86", "kzldx86"})
        UseFakeTool(tool, "touch '" + project.Path("started") + "'");
    }
    snooze(20000);
    Build(BuildCommand::Make);
    UseTools(ideFolder);
    EXPECT_EQ(Errors(), 0) << testing::PrintToString(Rows());
    EXPECT_FALSE(std::filesystem::exists(project.Path("started")));
    EXPECT_EQ(Compiled(kX86, kHelloFiles, objects), rebuilt);
    EXPECT_EQ(outputTime() != before, links);
  };
  make({}, false);

  // A compile without a link rewrites an object; the make after it only links.
  Touch("util.c");
  auto objects = ObjectTimes(kX86, kHelloFiles);
  Build(BuildCommand::BringUpToDate);
  ASSERT_EQ(Compiled(kX86, kHelloFiles, objects), std::vector<std::string>{"util.c"});
  make({}, true);
  make({}, false);

  // Another process touches an object, and then removes one.
  ASSERT_EQ(utime(project.Path("(Objects.x86)/other.c.o").c_str(), nullptr), 0);
  make({}, true);
  make({}, false);
  std::filesystem::remove(project.Path("(Objects.x86)/other.c.o"));
  make({"other.c"}, true);
  make({}, false);
}

// A make reads each file once a pass and resolves each folder once, and the next make looks again:
// a header changed while a make ran, a header moved earlier on the access paths, one added there
// and found after the file paths are reset, and one that became a folder.
TEST_F(ProjectBuildTest, EachMakeLooksAtTheFilesAnew) {
  WriteHello();
  project.MakeFolder("early");
  // A post-link step runs at every make; this one touches once.
  const std::string once = project.Path("touched");
  project.Write("touch.sh",
                "[ -f '" + once + "' ] || touch '" + once + "' '" + project.Path("util.h") + "'\n");
  std::vector<std::string> files = kHelloFiles;
  files.push_back("touch.sh");
  OpenProject(kX86, files, 2, "-DOUT=\"" + project.Path("ran.txt") + "\"");
  driver.Locked(window, [&] {
    view->ProjectFolders().AddItem(
        new DirRec{new QoDirectory(project.Path("early").c_str()), false}, 0);
    // Where a reset finds the libraries again.
    const std::string libraries = std::string(TARGET_LIBRARIES) + "/x86";
    view->SystemFolders().AddItem(new DirRec{new QoDirectory(libraries.c_str()), false});
  });
  auto foundAt = [&](const char* name) {
    return driver.Locked(window, [&] {
      KzSourceFile* file = view->FindSourceFile(name, false, false);
      char path[kSourcePathSize] = "";
      return file && file->GetPath(path) == QO_OK ? std::string(path) : std::string();
    });
  };
  auto make = [&](const std::vector<std::string>& rebuilt, int line = __builtin_LINE()) {
    SCOPED_TRACE(line);
    auto objects = ObjectTimes(kX86, kHelloFiles);
    Build(BuildCommand::Make);
    EXPECT_EQ(Errors(), 0) << testing::PrintToString(Rows());
    EXPECT_EQ(Compiled(kX86, kHelloFiles, objects), rebuilt);
  };

  // The post-link step touches util.h after its includers were compiled; the next make starts a
  // moment later, so that it is not in the moment of the touch.
  make(kHelloFiles);
  snooze(50000);
  make({"main.c", "util.c"});
  make({});

  std::filesystem::rename(project.Path("other.h"), project.Path("early/other.h"));
  make({"other.c"});
  EXPECT_EQ(foundAt("other.h"), project.Path("early/other.h"));

  // A found header stays where it was found until the paths are reset.
  project.Write("early/util.h", "int Twice(int value);\n");
  make({});
  driver.Locked(window, [&] { view->ResetFilePaths(); });
  make({"main.c", "util.c"});
  EXPECT_EQ(foundAt("util.h"), project.Path("early/util.h"));
  EXPECT_EQ(foundAt("other.h"), project.Path("early/other.h"));

  std::filesystem::remove(project.Path("early/util.h"));
  std::filesystem::create_directory(project.Path("early/util.h"));
  Build(BuildCommand::Make);
  EXPECT_GE(Errors(), 1);
  std::filesystem::remove(project.Path("early/util.h"));
  make({"main.c", "util.c"});
  EXPECT_EQ(foundAt("util.h"), project.Path("util.h"));
}

// Through the shell the compiler tells nothing of the headers it reads, so the builder lists them
// with the compile's own options; a touched header then rebuilds exactly the files that include
// it, also through another header, along an option's folder, or with a blank in its name.
TEST_F(ProjectBuildTest, ShellRunCompilesRebuildWhatIncludesATouchedHeader) {
  project.Write("two words.h", "#define TWO 2\n");
  project.Write("inc/deep.h", "#include \"two words.h\"\nint Deep(void);\n");
  project.Write("plain.h", "#define THREE 3\n");
  project.Write("a.c", "#include \"two words.h\"\nint A(void) { return TWO; }\n");
  project.Write("b.c", "#include \"deep.h\"\nint B(void) { return TWO; }\n");
  project.Write("c.c", "#include \"plain.h\"\nint C(void) { return THREE; }\n");
  const std::vector<std::string> sources = {"a.c", "b.c", "c.c"};
  for (const char* name : {"two words.h", "inc/deep.h", "plain.h", "a.c", "b.c", "c.c"})
    SetModifiedLater(project.Path(name), -10);
  // The folder is an access path of the project's too: the IDE knows headers by their names.
  OpenProject(kX86, sources, 2, "-i " + project.Path("inc"));
  driver.Locked(window, [&] {
    view->ProjectFolders().AddItem(new DirRec{new QoDirectory(project.Path("inc").c_str()), false});
  });
  SetSetting("KzccTools Shell", "1");
  Build(BuildCommand::BringUpToDate);
  ASSERT_EQ(Errors(), 0) << testing::PrintToString(Rows());
  ASSERT_EQ(ObjectTimes(kX86, sources).size(), sources.size());

  struct Case {
    const char* header;
    std::vector<std::string> rebuilt;
  };
  const Case cases[] = {
      {"inc/deep.h", {"b.c"}},
      {"two words.h", {"a.c", "b.c"}},
      {"plain.h", {"c.c"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.header);
    auto objects = ObjectTimes(kX86, sources);
    Touch(test.header);
    Build(BuildCommand::BringUpToDate);
    EXPECT_EQ(Errors(), 0) << testing::PrintToString(Rows());
    EXPECT_EQ(Compiled(kX86, sources, objects), test.rebuilt);
  }
  auto objects = ObjectTimes(kX86, sources);
  Build(BuildCommand::BringUpToDate);
  EXPECT_EQ(Compiled(kX86, sources, objects), std::vector<std::string>{});
}

// Stop ends every tool and what it started, and leaves no job, run, thread, port, area or
// temporary file of the build, for tools in IDE mode and through the shell, for tools that
// ignore the interrupt, and for children that ignore it and outlive their tool.
TEST_F(ProjectBuildTest, StopEndsEveryToolAndItsChildren) {
  struct Case {
    const char* what;
    bool shell;
    const char* before;
    const char* after;
  };
  for (const Case& test :
       {Case{"IDE mode", false, "", ""}, Case{"shell", true, "", ""},
        Case{"deaf", false, "trap '' INT; ", ""}, Case{"deaf child", false, "", " & wait"},
        Case{"deaf child, shell", true, "", " & wait"}}) {
    SCOPED_TRACE(test.what);
    bool shell = test.shell;
    // A child that the shell runs in the background ignores the interrupt.
    UseFakeTool("kzccx86", test.before + Sleep(6013) + test.after);
    WriteHello();
    OpenProject(kX86, kHelloFiles, 3);
    if (shell) SetSetting("KzccTools Shell", "1");
    int32_t ports = count_ports(), areas = count_areas();
    driver.Locked(window, [&] { view->DoBuildCommand(BuildCommand::Make); });
    driver.WaitFor("three tools", [] { return KzCompile::RunningJobs() == 3; });
    driver.WaitFor("their children", [] { return ProcessRuns(Sleep(6013)); });
    EXPECT_GT(count_ports() + count_areas(), ports + areas);
    driver.Locked(window, [&] { view->StopOperation(); });
    AwaitEnd();
    EXPECT_EQ(KzCompile::RunningJobs(), 0);
    EXPECT_TRUE(KzCompileGenerator::Idle());
    driver.WaitFor("the children's end", [] { return !ProcessRuns(Sleep(6013)); });
    for (const char* thread :
         {"CompileServe", "CompileWait", "CompileKill", "Compile Thread", "builder"})
      EXPECT_EQ(find_thread(thread), QO_NAME_NOT_FOUND) << thread;
    EXPECT_EQ(count_ports(), ports);
    EXPECT_EQ(count_areas(), areas);
    for (const auto& entry : std::filesystem::directory_iterator(fakeIde.Path()))
      EXPECT_NE(entry.path().filename().string().rfind("kztmp", 0), 0u) << entry.path();
    EXPECT_FALSE(Contains(Rows(), "Couldn't finish tool"));
    EXPECT_EQ(Compiled(kX86, kHelloFiles, {}), std::vector<std::string>{});
    TearDown();
  }
}

// The message window's thread may be busy for as long as the user holds its menu open: a make
// goes on all the same and ends, and an error row of its last job, which the window has not taken
// yet, still keeps it from linking.
TEST_F(ProjectBuildTest, AMakeNeverWaitsForTheMessageWindow) {
  struct Case {
    const char* what;
    bool lastJobErrs;
  };
  for (const Case& test : {Case{"clean", false}, Case{"the last job's error", true}}) {
    SCOPED_TRACE(test.what);
    WriteHello();
    if (test.lastJobErrs) {
      // The last file's tool posts an error and claims success; the others compile.
      UseFakeTool("kzccx86", std::string("case \"$*\" in *other.c*) FAKE_TOOL_MODE=error exec ") +
                                 DAMAGED_TOOL + " \"$@\";; esac\nexec " + TOOLS_FOLDER +
                                 "/kzccx86 \"$@\"");
      fakeIde.Link("tools/kzldx86", std::string(TOOLS_FOLDER) + "/kzldx86");
    }
    OpenProject(kX86, kHelloFiles, 1, "-DOUT=\"" + project.Path("ran.txt") + "\"");
    KzMessageWindow* messages = KzMessageWindow::Instance();
    {
      messages->Lock();
      struct Held {
        ~Held() { window->Unlock(); }
        KzMessageWindow* window;
      } held{messages};
      driver.Locked(window, [&] { view->DoBuildCommand(BuildCommand::Make); });
      driver.WaitFor("the build's end", [&] { return commander->State() == 0; });
      EXPECT_EQ(messages->ErrorCount(), test.lastJobErrs ? 1 : 0);
      EXPECT_EQ(std::filesystem::exists(project.Path("Hello")), !test.lastJobErrs);
      std::vector<std::string> compiled = kHelloFiles;
      if (test.lastJobErrs) compiled = {"main.c", "util.c"};
      EXPECT_EQ(Compiled(kX86, kHelloFiles, {}), compiled);
    }
    KzMessageWindow::AwaitPostedMessages();
    EXPECT_EQ(Errors(), test.lastJobErrs ? 1 : 0);
    EXPECT_EQ(Contains(Rows(), "claims success"), test.lastJobErrs);
    TearDown();
    UseTools(ideFolder);
    std::filesystem::remove_all(project.Path());
    std::filesystem::create_directories(project.Path());
  }
}

// A tool that crashes, that ends without its done message, that sends damaged records or the code
// of the IDE's own notice that it has ended, that isn't there or that isn't a program fails its
// job with a row, and the build ends.
TEST_F(ProjectBuildTest, AToolThatFailsEndsTheBuildWithARow) {
  struct Case {
    const char* what;
    const char* script;  // none: no such tool
    const char* row;
  };
  const Case cases[] = {
      {"crash", "kill -SEGV $$", "Couldn't finish tool:\n"},
      {"silent end", "exit 0", "Couldn't finish tool:\n"},
      {"damaged records", "exec " DAMAGED_TOOL " \"$@\"", "Couldn't finish tool:\n"},
      {"a forged end", "FAKE_TOOL_MODE=forged-end exec " DAMAGED_TOOL " \"$@\"",
       "Couldn't finish tool:\n"},
      {"a failed done", "FAKE_TOOL_MODE=padded-failure exec " DAMAGED_TOOL " \"$@\"",
       "Couldn't finish tool:\n"},
      {"missing", nullptr, "Couldn't finish tool:\n"},
      {"not a program", "exit 0", "Couldn't finish tool:\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    if (test.script)
      UseFakeTool("kzccx86", test.script);
    else
      UseTools(fakeIde.Path("nowhere"));
    if (std::string(test.what) == "not a program")
      chmod(fakeIde.Path("tools/kzccx86").c_str(), 0644);
    WriteHello();
    OpenProject(kX86, {"util.c"});
    Build(BuildCommand::Make);
    EXPECT_TRUE(Contains(Rows(), test.row)) << testing::PrintToString(Rows());
    EXPECT_FALSE(std::filesystem::exists(project.Path("Hello")));
    // The build ends with the job's failure; the job itself ends with its tool, which may still
    // be on its way out.
    driver.WaitFor("the job's end", [] { return KzCompile::RunningJobs() == 0; });
    if (!test.script || std::string(test.what) == "not a program") {
      // A tool that can't start is also told in an alert, which waits for the user.
      QoWindow* alert = driver.AwaitWindow("Alert");
      driver.Click(alert, "OK");
      driver.WaitFor("the alert's end", [&] { return !driver.FindWindow("Alert"); });
    }
    TearDown();
  }
}

// A result record needs only the four words that the IDE reads and a done record only its status
// and success byte; a record that ends within those fails the job. Each is judged alone: a whole
// result books the file even when the done record that follows is damaged.
TEST_F(ProjectBuildTest, ToolRecordsNeedOnlyTheFieldsThatAreRead) {
  struct Case {
    int resultSize;
    int doneSize;
    bool booked;
    bool failed;
  };
  const Case cases[] = {
      {16, 5, true, false}, {17, 6, true, false}, {276, 9, true, false},
      {15, 8, false, true}, {276, 4, true, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.resultSize << ", " << test.doneSize);
    UseFakeTool("kzccx86",
                "FAKE_TOOL_MODE=short FAKE_RESULT_SIZE=" + std::to_string(test.resultSize) +
                    " FAKE_DONE_SIZE=" + std::to_string(test.doneSize) +
                    " exec " DAMAGED_TOOL " \"$@\"");
    WriteHello();
    OpenProject(kX86, {"util.c"});
    Build(BuildCommand::BringUpToDate);
    EXPECT_EQ(Contains(Rows(), "Couldn't finish tool:\n"), test.failed)
        << testing::PrintToString(Rows());
    driver.Locked(window, [&] {
      auto* line = static_cast<KzSourceFileLine*>(view->FileLines().ItemAt(0));
      EXPECT_EQ(line->lastCompile != 0, test.booked);
      if (test.booked) {
        EXPECT_EQ(line->codeSize, 1200);
        EXPECT_EQ(line->dataSize, 64);
      }
    });
    driver.WaitFor("the job's end", [] { return KzCompile::RunningJobs() == 0; });
    TearDown();
  }
}

// A tool that says it is done and then doesn't end is ended, so that nothing of the build waits
// for it.
TEST_F(ProjectBuildTest, AToolThatLingersAfterItsDoneMessageIsEnded) {
  UseFakeTool("kzccx86", "FAKE_TOOL_MODE=done exec " DAMAGED_TOOL " \"$@\"");
  WriteHello();
  OpenProject(kX86, {"util.c"});
  Build(BuildCommand::BringUpToDate);
  EXPECT_EQ(Errors(), 0) << testing::PrintToString(Rows());
  driver.WaitFor("the tool's end", [] { return KzCompile::RunningJobs() == 0; });
  for (const char* thread : {"CompileServe", "CompileWait", "CompileKill"}) {
    driver.WaitFor(thread, [&] { return find_thread(thread) == QO_NAME_NOT_FOUND; });
  }
}

// The IDE's replies to a tool that it serves, as a log of the scripted tool holds them: its code,
// its size and its bytes in hex.
struct Reply {
  int32_t code = 0;
  std::string bytes;

  template <class Int>
  Int At(size_t offset) const {
    Int value;
    std::memcpy(&value, bytes.substr(offset, sizeof value).data(), sizeof value);
    return value;
  }
};

std::vector<Reply> ReadReplies(const std::string& log) {
  std::vector<Reply> replies;
  std::ifstream in(log);
  std::string hex;
  size_t size;
  Reply reply;
  while (in >> reply.code >> size >> hex) {
    reply.bytes.clear();
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      reply.bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    EXPECT_EQ(reply.bytes.size(), size);
    replies.push_back(reply);
  }
  return replies;
}

// Every request of the tool port gets its reply, zero where it says nothing: an include found,
// the same one again (already given, from the same cached text), one that is not found, the
// fixed file information, the job's area and the text shown.
TEST_F(ProjectBuildTest, TheIDEAnswersEachRequestOfTheToolPort) {
  WriteHello();
  std::string log = project.Path("replies.log");
  UseFakeTool("kzccx86",
              "FAKE_TOOL_MODE=replies FAKE_TOOL_LOG='" + log + "' exec " SCRIPTED_TOOL " \"$@\"");
  OpenProject(kX86, {"main.c"});
  // A run with the project's file cache, as a builder that reads headers through it has.
  QoList lines;
  driver.Locked(window, [&] { lines.AddItem(view->FileLines().ItemAt(0)); });
  ASSERT_EQ(KzCompileGenerator::Start(1, &lines, nullptr, ToolAction::Compile, view), QO_OK);
  KzCompileGenerator::Resume();
  driver.WaitFor("the run's end", [] { return KzCompileGenerator::Idle(); });
  driver.WaitFor("the job's end", [] { return KzCompile::RunningJobs() == 0; });

  std::vector<Reply> replies = ReadReplies(log);
  ASSERT_EQ(replies.size(), 6u);
  const std::string path = project.Path("util.h");
  for (int32_t i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    const Reply& include = replies[size_t(i)];
    ASSERT_EQ(include.code, 2);
    ASSERT_EQ(include.bytes.size(), 272u);
    const bool found = i < 2;
    EXPECT_EQ(include.At<int32_t>(0), found ? QO_OK : QO_FILE_NOT_FOUND);
    std::string named = found ? path : "";
    EXPECT_EQ(include.bytes.substr(4, 256), named + std::string(256 - named.size(), '\0'));
    EXPECT_EQ(include.At<uint8_t>(260), i == 1) << "already given";
    EXPECT_EQ(include.At<uint8_t>(261), 0);
    EXPECT_EQ(include.At<int16_t>(262), 2);
    EXPECT_EQ(include.At<int32_t>(264) >= 0, found) << "cached";
    if (!found) {
      EXPECT_EQ(include.bytes.substr(268), std::string(4, '\0'));
    }
  }
  EXPECT_EQ(replies[1].bytes.substr(264), replies[0].bytes.substr(264)) << "the same text";

  std::string sourceInfo(24, '\0');
  sourceInfo[20] = 1;
  sourceInfo[22] = 1;
  EXPECT_EQ(replies[3].code, 11);
  EXPECT_EQ(replies[3].bytes, sourceInfo);
  EXPECT_EQ(replies[4].code, 9);
  ASSERT_EQ(replies[4].bytes.size(), 4u);
  EXPECT_GE(replies[4].At<int32_t>(0), 0) << "the slot's area";
  EXPECT_EQ(replies[5].code, 6);
  EXPECT_EQ(replies[5].bytes, std::string("\1\0\0\0", 4));
  std::lock_guard hold(BuildApp::mutex);
  ASSERT_EQ(BuildApp::texts.size(), 1u);
  EXPECT_EQ(BuildApp::texts[0].first, "main.c");
  EXPECT_EQ(BuildApp::texts[0].second, "shown");
}

// A compile's browse data are those that its tool put into the area it was given: a tool that
// asked for the area and then sent none leaves its file without the data that the compile before
// it left in that area.
TEST_F(ProjectBuildTest, ACompileThatSendsNoBrowseDataTakesNoneFromItsArea) {
  WriteHello();
  UseFakeTool("kzccx86",
              "case \"$*\" in *util.c*) export FAKE_TOOL_MODE=browse ;; "
              "*) export FAKE_TOOL_MODE=stale ;; esac\nexec " SCRIPTED_TOOL " \"$@\"");
  OpenProject(kX86, {"util.c", "other.c"});
  Build(BuildCommand::BringUpToDate);
  EXPECT_EQ(Errors(), 0) << testing::PrintToString(Rows());
  driver.Locked(window, [&] {
    auto* filled = static_cast<KzSourceFileLine*>(view->FileLines().ItemAt(0));
    auto* stale = static_cast<KzSourceFileLine*>(view->FileLines().ItemAt(1));
    ASSERT_EQ(filled->browseSize, 6);
    EXPECT_EQ(std::string(static_cast<const char*>(filled->browseData), 6), "BROWSE");
    EXPECT_EQ(stale->browseSize, 0);
    EXPECT_NE(stale->lastCompile, 0) << "the compile itself succeeded";
  });
}

// A cancelled tool gets no further reply, and nothing that it still says counts: no row shows it,
// and its file is not booked as compiled though the tool reports success. Through the shell too.
TEST_F(ProjectBuildTest, WhatACancelledToolStillSaysIsIgnored) {
  struct Case {
    const char* what;
    bool shell;
    std::string script;
  };
  std::string log = project.Path("chatty.log");
  const Case cases[] = {
      {"IDE mode", false,
       "FAKE_TOOL_MODE=chatty FAKE_TOOL_LOG='" + log + "' exec " SCRIPTED_TOOL " \"$@\""},
      {"shell", true,
       "trap 'echo said after the cancel; exit 0' INT\necho waiting > '" + log +
           "'\nwhile :; do sleep 0.05; done"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    std::filesystem::remove(log);
    UseFakeTool("kzccx86", test.script);
    WriteHello();
    OpenProject(kX86, {"util.c"});
    if (test.shell) SetSetting("KzccTools Shell", "1");
    driver.Locked(window, [&] { view->DoBuildCommand(BuildCommand::Make); });
    driver.WaitFor("the tool", [&] {
      std::ifstream in(log);
      std::string line;
      return std::getline(in, line) && line == "waiting";
    });
    driver.Locked(window, [&] { view->StopOperation(); });
    AwaitEnd();
    driver.WaitFor("the job's end", [] { return KzCompile::RunningJobs() == 0; });
    KzMessageWindow::AwaitPostedMessages();
    EXPECT_FALSE(Contains(Rows(), "said after the cancel")) << testing::PrintToString(Rows());
    driver.Locked(window, [&] {
      auto* line = static_cast<KzSourceFileLine*>(view->FileLines().ItemAt(0));
      EXPECT_EQ(line->lastCompile, 0) << "booked as compiled";
    });
    if (!test.shell) {
      EXPECT_EQ(project.Read("chatty.log"), "waiting\nreplies 0\n");
    }
    TearDown();
  }
}

// Through the shell, every word reaches the tool as it stands, and the tool's "###" messages
// become rows.
TEST_F(ProjectBuildTest, ShellRunToolsSpeakThroughTheirMessages) {
  project.Write("bad $name 'q'.c", "int f(void) { return undeclared; }\n");
  OpenProject(kX86, {"bad $name 'q'.c"});
  SetSetting("KzccTools Shell", "1");
  Build(BuildCommand::Make);
  std::vector<std::string> rows = Rows();
  EXPECT_TRUE(Contains(rows, "undeclared")) << testing::PrintToString(rows);
  EXPECT_FALSE(Contains(rows, "Couldn't finish tool"));
  EXPECT_GE(Errors(), 1);
  EXPECT_FALSE(std::filesystem::exists(project.Path("Hello")));
}

}  // namespace

namespace {

void WriteResources(const std::string& path,
                    const std::vector<std::tuple<type_code, int32_t, std::string>>& resources) {
  QoFile file(path.c_str(), QO_READ_WRITE | QO_CREATE_FILE | QO_ERASE_FILE);
  QoResources writer;
  ASSERT_EQ(writer.SetTo(&file, true), QO_OK);
  for (const auto& [type, id, name] : resources)
    ASSERT_EQ(writer.AddResource(type, id, name.data(), name.size(), name.c_str()), QO_OK);
  ASSERT_EQ(writer.Sync(), QO_OK);
}

// After the link, each resource file's resources go into the program, the first of a type and id
// winning with a warning for the next; then the post-link scripts run, and the program with them.
TEST_F(ProjectBuildTest, ResourcesAndPostLinkStepsFollowTheLink) {
  WriteHello();
  WriteResources(project.Path("icons.rsrc"),
                 {{FourCC("ICON"), 1, "one"}, {FourCC("MICN"), 2, "two"}});
  WriteResources(project.Path("dup.rsrc"), {{FourCC("ICON"), 1, "again"}});
  std::string stamped = project.Path("stamped");
  project.Write("stamp.sh",
                "test -f '" + project.Path("Hello") + "' && echo linked > '" + stamped +
                    "'\nif [ -n \"$STAMP_ERROR\" ]; then echo \"error: $STAMP_ERROR\"; fi\n");
  std::string ran = project.Path("ran.txt");
  std::vector<std::string> files = kHelloFiles;
  for (const char* more : {"icons.rsrc", "dup.rsrc", "stamp.sh"}) files.push_back(more);
  OpenProject(kX86, files, 2, "-DOUT=\"" + ran + "\"");

  auto icon = [&] {
    QoFile program(project.Path("Hello").c_str(), QO_READ_ONLY);
    QoResources resources;
    EXPECT_EQ(resources.SetTo(&program), QO_OK);
    EXPECT_NE(resources.Find(FourCC("MICN"), 2), nullptr);
    const QoResource* found = resources.Find(FourCC("ICON"), 1);
    return found ? found->bytes : "none";
  };

  // Resources that changed replace what the program holds.
  Build(BuildCommand::Run);
  EXPECT_EQ(Errors(), 0) << testing::PrintToString(Rows());
  EXPECT_EQ(icon(), "again");
  EXPECT_EQ(project.Read("stamped"), "linked\n");
  driver.WaitFor("the program's output", [&] {
    std::ifstream in(ran);
    std::string line;
    return std::getline(in, line) && line == "42";
  });

  // After a link, unchanged ones are copied again, and the first of a type and id stays.
  Touch("main.c");
  Build(BuildCommand::Make);
  EXPECT_EQ(Errors(), 0) << testing::PrintToString(Rows());
  EXPECT_TRUE(Contains(Rows(), "Ignoring duplicate resource in “dup.rsrc”.\nICON/1/“again”"))
      << testing::PrintToString(Rows());
  EXPECT_EQ(icon(), "one");

  // A post-link step's error ends the build with its row; the link before it stands, and the
  // next make links no more.
  Touch("main.c");
  setenv("STAMP_ERROR", "stamp refused", true);
  Build(BuildCommand::Make);
  unsetenv("STAMP_ERROR");
  EXPECT_TRUE(Contains(Rows(), "stamp refused")) << testing::PrintToString(Rows());
  EXPECT_GE(Errors(), 1);
  struct stat linked, again;
  ASSERT_EQ(stat(project.Path("Hello").c_str(), &linked), 0);
  Build(BuildCommand::Make);
  EXPECT_EQ(Errors(), 0) << testing::PrintToString(Rows());
  ASSERT_EQ(stat(project.Path("Hello").c_str(), &again), 0);
  EXPECT_EQ(again.st_mtim.tv_sec, linked.st_mtim.tv_sec);
  EXPECT_EQ(again.st_mtim.tv_nsec, linked.st_mtim.tv_nsec);
}

// A resource file that can't be read is not taken as copied: its row ends the build, and the next
// make tries it again.
TEST_F(ProjectBuildTest, AResourceFileThatCantBeReadEndsTheMakeWithARow) {
  WriteHello();
  // Resources whose file has lost its end.
  WriteResources(project.Path("bad.rsrc"), {{FourCC("ICON"), 1, "one"}});
  std::filesystem::resize_file(project.Path("bad.rsrc"),
                               std::filesystem::file_size(project.Path("bad.rsrc")) - 1);
  OpenProject(kX86, {"main.c", "util.c", "bad.rsrc"}, 2,
              "-DOUT=\"" + project.Path("ran.txt") + "\"");
  for (int make = 0; make < 2; make++) {
    SCOPED_TRACE(make);
    Build(BuildCommand::Make);
    EXPECT_TRUE(Contains(Rows(), "Couldn't copy the resources of “bad.rsrc”."))
        << testing::PrintToString(Rows());
    EXPECT_GE(Errors(), 1);
  }
}

// A linker run through the shell speaks through its add-on: its messages become rows.
TEST_F(ProjectBuildTest, AShellRunLinkerSpeaksThroughItsMessages) {
  project.Write("lonely.c", "int Lonely(void) { return 1; }\n");
  OpenProject(kX86, {"lonely.c"});
  SetSetting("KzccTools Shell", "1");
  Build(BuildCommand::Make);
  std::vector<std::string> rows = Rows();
  EXPECT_GE(Errors(), 1);
  EXPECT_TRUE(Contains(rows, "Undefined symbol: _main")) << testing::PrintToString(rows);
  EXPECT_FALSE(Contains(rows, "Couldn't finish tool")) << testing::PrintToString(rows);
  EXPECT_FALSE(std::filesystem::exists(project.Path("Hello")));
}

// A project whose target names no installed linker compiles, links nothing, copies no resources
// and goes on to its post-link steps.
TEST_F(ProjectBuildTest, WithoutALinkerTheMakeGoesOnToItsPostLinkSteps) {
  WriteHello();
  WriteResources(project.Path("icons.rsrc"), {{FourCC("ICON"), 1, "one"}});
  project.Write("post.sh", "echo ran > '" + project.Path("posted") + "'\n");
  OpenProject(kX86, {"util.c", "icons.rsrc", "post.sh"});
  driver.Locked(window, [&] { commander->linker = nullptr; });
  Build(BuildCommand::Make);
  EXPECT_EQ(Errors(), 0) << testing::PrintToString(Rows());
  EXPECT_EQ(Compiled(kX86, {"util.c"}, {}), std::vector<std::string>{"util.c"});
  EXPECT_FALSE(std::filesystem::exists(project.Path("Hello")));
  EXPECT_EQ(project.Read("posted"), "ran\n");
}

// A relink that is owed survives a make whose link failed or that had no linker to link with.
TEST_F(ProjectBuildTest, ARelinkOwedSurvivesAMakeThatDidNotLink) {
  struct Case {
    const char* what;
    bool linker;  // the failing one, else none
  };
  for (const Case& test : {Case{"a failing linker", true}, Case{"no linker", false}}) {
    SCOPED_TRACE(test.what);
    WriteHello();
    OpenProject(kX86, kHelloFiles, 2, "-DOUT=\"" + project.Path("ran.txt") + "\"");
    Build(BuildCommand::Make);
    ASSERT_EQ(Errors(), 0) << testing::PrintToString(Rows());
    struct stat linked, again;
    ASSERT_EQ(stat(project.Path("Hello").c_str(), &linked), 0);
    KzPlugInLinker* linker = commander->linker;
    driver.Locked(window, [&] {
      commander->SetNeedsLink();
      if (!test.linker) commander->linker = nullptr;
    });
    if (test.linker) UseFakeTool("kzldx86", "exit 1");
    Build(BuildCommand::Make);
    UseTools(ideFolder);
    driver.Locked(window, [&] { commander->linker = linker; });
    Build(BuildCommand::Make);
    EXPECT_EQ(Errors(), 0) << testing::PrintToString(Rows());
    ASSERT_EQ(stat(project.Path("Hello").c_str(), &again), 0);
    EXPECT_NE(again.st_mtim.tv_nsec + again.st_mtim.tv_sec * 1'000'000'000LL,
              linked.st_mtim.tv_nsec + linked.st_mtim.tv_sec * 1'000'000'000LL);
    TearDown();
  }
}

// A Run that failed leaves nothing to launch for the next make, which a script asks for; a Link
// asked for while a make runs does nothing.
TEST_F(ProjectBuildTest, AFailedRunAndALinkDuringAMakeLeaveNoTrace) {
  WriteHello();
  const std::string ran = project.Path("ran.txt");
  const std::string source = project.Read("util.c");
  project.Write("util.c", "int Twice(int value) { return undeclared; }\n");
  OpenProject(kX86, kHelloFiles, 2, "-DOUT=\"" + ran + "\"");
  Build(BuildCommand::Run);
  ASSERT_GE(Errors(), 1);
  project.Write("util.c", source);
  QoMessage request(FourCC("KKak")), reply;
  ASSERT_EQ(QoMessenger(window).SendMessage(&request, &reply), QO_OK);
  EXPECT_EQ(reply.GetInt32("error", 0), 0);
  EXPECT_TRUE(std::filesystem::exists(project.Path("Hello")));
  snooze(200000);
  EXPECT_FALSE(std::filesystem::exists(ran)) << "launched";
  TearDown();

  const std::string linked = project.Path("linked");
  UseFakeTool("kzccx86", Sleep(6019));
  UseFakeTool("kzldx86", "touch '" + linked + "'");
  OpenProject(kX86, {"util.c"});
  driver.Locked(window, [&] { view->DoBuildCommand(BuildCommand::Make); });
  driver.WaitFor("the tool", [] { return ProcessRuns(Sleep(6019)); });
  driver.Locked(window, [&] { view->DoBuildCommand(BuildCommand::Link); });
  EXPECT_EQ(commander->State(), int32_t(BuildState::MakeCompile));
  driver.Locked(window, [&] { view->StopOperation(); });
  AwaitEnd();
  EXPECT_FALSE(std::filesystem::exists(linked));
}

// The commands that build save the text windows' edits first, so that the tools compile what the
// windows show; a check of syntax reads the files as they are.
TEST_F(ProjectBuildTest, BuildsSaveTheTextWindowsFirst) {
  WriteHello();
  OpenProject(kX86, kHelloFiles, 2, "-DOUT=\"" + project.Path("ran.txt") + "\"");
  const std::string original = project.Read("util.c");
  const std::string edited = "int Twice(int value) { return undeclared; }\n";
  struct Case {
    const char* what;
    std::function<void()> run;
    bool saves;
  };
  const Case cases[] = {
      {"Make", [&] { Build(BuildCommand::Make); }, true},
      {"Compile of one file", [&] { FileCommand(FourCC("CMPo"), "main.c"); }, true},
      {"Check Syntax of one file", [&] { FileCommand(FourCC("ChSn"), "main.c"); }, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    project.Write("util.c", original);
    auto* text = new KzTextWindow(new QoEntry(project.Path("util.c").c_str()), "util.c");
    text->Show();
    driver.Locked(text, [&] {
      text->TextView()->Select(0, text->TextView()->TextLength());
      text->TextView()->ReplaceSelection(edited.c_str());
    });
    test.run();
    EXPECT_EQ(project.Read("util.c"), test.saves ? edited : original);
    EXPECT_EQ(driver.Locked(text, [&] { return text->TextView()->IsModified(); }), !test.saves);
    if (std::string(test.what) == "Make") {
      EXPECT_TRUE(Contains(Rows(), "undeclared")) << testing::PrintToString(Rows());
    }
    text->Lock();
    text->Quit();
  }
}

// Debug starts the debugger, which this system doesn't have: the alert says so.
TEST_F(ProjectBuildTest, DebugTellsOfTheMissingDebugger) {
  WriteHello();
  OpenProject(kX86, kHelloFiles, 1, "-DOUT=\"" + project.Path("ran.txt") + "\"");
  Build(BuildCommand::Debug);
  EXPECT_EQ(Errors(), 0);
  EXPECT_EQ(driver.AnswerAlert("OK"),
            "Error Launching Application:\nCouldn't find the Orvane debugger.");
  EXPECT_FALSE(std::filesystem::exists(project.Path("ran.txt")));
}

// A text window's commands on one file: a project file compiles alone; a file outside the project
// is checked, preprocessed and precompiled by the builder of its kind, and never compiled.
TEST_F(ProjectBuildTest, FileCommandsWorkInAndOutsideTheProject) {
  WriteHello();
  project.Write("loose.c", "int Loose(void) { return LOOSE; }\n");
  // Declarations alone, as a precompiled header holds.
  project.Write("prefix.c", "#define LOOSE 1\nint Loose(void);\n");
  OpenProject(kX86, kHelloFiles);

  FileCommand(FourCC("CMPo"), "util.c");
  EXPECT_EQ(Errors(), 0);
  EXPECT_EQ(Compiled(kX86, kHelloFiles, {}), std::vector<std::string>{"util.c"});

  FileCommand(FourCC("CMPo"), "loose.c");
  FileCommand(FourCC("DsOn"), "loose.c");
  EXPECT_FALSE(ObjectExists(kX86, "loose.c.o"));
  {
    std::lock_guard hold(BuildApp::mutex);
    EXPECT_TRUE(BuildApp::texts.empty());
  }

  FileCommand(FourCC("ChSn"), "loose.c");
  EXPECT_TRUE(Contains(Rows(), "LOOSE")) << testing::PrintToString(Rows());
  EXPECT_GE(Errors(), 1);
  FileCommand(FourCC("PPss"), "loose.c");
  EXPECT_EQ(Errors(), 0) << "each command starts with no rows";
  {
    std::lock_guard hold(BuildApp::mutex);
    ASSERT_EQ(BuildApp::texts.size(), 1u);
    EXPECT_EQ(BuildApp::texts[0].first, "#loose.c");
    EXPECT_NE(BuildApp::texts[0].second.find("Loose"), std::string::npos);
  }
  FileCommand(FourCC("PCMp"), "prefix.c");
  EXPECT_EQ(Errors(), 0) << testing::PrintToString(Rows());
  EXPECT_TRUE(ObjectExists(kX86, "prefix.c.pch"));
  EXPECT_FALSE(ObjectExists(kX86, "loose.c.o"));
}

// The compilers' errors and warnings show their source line beneath; a double click opens the
// file at the place.
TEST_F(ProjectBuildTest, ToolMessagesShowTheirLineAndOpenIt) {
  for (const Processor& processor : {kX86, kPPC}) {
    SCOPED_TRACE(processor.name);
    project.Write("warn.c", "int Spare(void) {\n  int spare;\n  return 0;\n}\n");
    project.Write("util.c", "int Twice(int value) {\n  return value * twice;\n}\n");
    OpenProject(processor, {"util.c", "warn.c"}, 2, "-w unusedvar");
    Build(BuildCommand::Make);
    std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 2u) << testing::PrintToString(rows);
    // Both files compile; the rows come in the order the tools sent them.
    if (rows[0].starts_with("Warning")) std::swap(rows[0], rows[1]);
    EXPECT_EQ(rows[1].rfind("Warning : ", 0), 0u) << rows[1];
    EXPECT_NE(rows[1].find("'spare'"), std::string::npos) << rows[1];
    EXPECT_NE(rows[1].find("\nwarn.c line 2 "), std::string::npos) << rows[1];
    EXPECT_NE(rows[1].find("int spare;"), std::string::npos) << rows[1];
    EXPECT_EQ(rows[0].rfind("Error   : ", 0), 0u) << rows[0];
    EXPECT_NE(rows[0].find("twice"), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find("\nutil.c line 2 "), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find("return value * twice;"), std::string::npos) << rows[0];

    KzMessageWindow* messages = KzMessageWindow::Instance();
    auto* list = dynamic_cast<KzMessageView*>(messages->FindView("Message View"));
    ASSERT_NE(list, nullptr);
    int32_t errorRow = driver.Locked(
        messages, [&] { return list->ShownRow(0)->Kind() == kMessageKindErrors ? 0 : 1; });
    QoRect frame = driver.Locked(messages, [&] { return list->RowFrame(errorRow); });
    driver.DoubleClick(driver.PointIn(list, QoPoint(40, frame.top + 4)));
    driver.WaitFor("the opening", [] {
      std::lock_guard hold(BuildApp::mutex);
      return !BuildApp::opened.empty();
    });
    std::lock_guard hold(BuildApp::mutex);
    entry_ref ref;
    ASSERT_EQ(BuildApp::opened[0].FindRef("refs", &ref), QO_OK);
    EXPECT_EQ(QoPath(&ref).Path(), project.Path("util.c"));
    const void* data;
    ssize_t size;
    ASSERT_EQ(BuildApp::opened[0].FindData("Token", kPositionTokenType, &data, &size), QO_OK);
    const auto* token = static_cast<const PositionToken*>(data);
    EXPECT_EQ(token->line, 1);
    EXPECT_EQ(token->selectionStart,
              int32_t(std::string("int Twice(int value) {\n  return value * ").size()));
    BuildApp::opened.clear();
    TearDown();
  }
}

}  // namespace

namespace {

constexpr char kCompilerSources[] = "/usr/src/gcc-12/gcc-12.2.0-dfsg.tar.xz";

// zlib's library and its example program, as the compiler sources carry them.
const std::vector<std::string> kZlibFiles = {"adler32.c", "compress.c", "crc32.c",   "deflate.c",
                                             "gzclose.c", "gzlib.c",    "gzread.c",  "gzwrite.c",
                                             "infback.c", "inffast.c",  "inflate.c", "inftrees.c",
                                             "trees.c",   "uncompr.c",  "zutil.c",   "example.c"};

// Standard output and error of the programs that the IDE starts go to a file while it lives.
class CapturedOutput {
 public:
  explicit CapturedOutput(const std::string& path) {
    std::fflush(nullptr);
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int stream : {1, 2}) {
      saved[stream - 1] = dup(stream);
      dup2(file, stream);
    }
    close(file);
  }
  ~CapturedOutput() {
    std::fflush(nullptr);
    for (int stream : {1, 2}) {
      dup2(saved[stream - 1], stream);
      close(saved[stream - 1]);
    }
  }

 private:
  int saved[2];
};

// zlib made from the IDE for both processors, one to four compiles at a time, with the real
// compilers and linkers in IDE mode; Run starts its example, which compresses and inflates in
// every way. Find Definition finds its functions through the compiles' browse data.
TEST_F(ProjectBuildTest, MakesAndRunsZlib) {
  if (!std::filesystem::exists(kCompilerSources)) GTEST_SKIP() << "no compiler sources";
  ScratchFolder sources;
  ASSERT_EQ(std::system(("tar -xJf " + std::string(kCompilerSources) + " -C '" + sources.Path() +
                         "' gcc-12.2.0/zlib")
                            .c_str()),
            0);
  struct Case {
    Processor processor;
    int32_t concurrency;
  };
  for (const Case& test : {Case{kX86, 4}, Case{kPPC, 1}, Case{kX86, 2}, Case{kPPC, 3}}) {
    SCOPED_TRACE(std::string(test.processor.name) + " x" + std::to_string(test.concurrency));
    std::filesystem::remove_all(project.Path());
    std::filesystem::copy(sources.Path("gcc-12.2.0/zlib"), project.Path(),
                          std::filesystem::copy_options::recursive);
    for (const std::string& name : kZlibFiles) SetModifiedLater(project.Path(name), -10);
    OpenProject(test.processor, kZlibFiles, test.concurrency);

    // The example writes its file into the working folder.
    std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::current_path(project.Path());
    {
      CapturedOutput output(project.Path("example.out"));
      Build(BuildCommand::Run);
    }
    std::filesystem::current_path(working);
    EXPECT_EQ(Errors(), 0) << testing::PrintToString(Rows());
    EXPECT_EQ(Compiled(test.processor, kZlibFiles, {}), kZlibFiles);
    driver.WaitFor("the example's end", [&] {
      return project.Read("example.out").find("inflate with dictionary: hello, hello!") !=
             std::string::npos;
    });
    std::string output = project.Read("example.out");
    for (const char* line :
         {"uncompress(): hello, hello!", "gzread(): hello, hello!", "inflate(): hello, hello!",
          "large_inflate(): OK", "after inflateSync(): hello, hello!"})
      EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;

    // Functions of the library, found through their compiles' browse data.
    FindDefinition("deflateInit2_", "deflate.c", "int ZEXPORT deflateInit2_");
    FindDefinition("inflateBack", "infback.c", "int ZEXPORT inflateBack(");
    TearDown();
  }
}

// Browse data larger than a compile's area reach the IDE whole: Find Definition finds functions
// and data whose records lie past the area's first size, in a file of its own and in others.
TEST_F(ProjectBuildTest, FindsDefinitionsThroughLargeBrowseData) {
  std::string many;
  for (int i = 0; i < 1200; i++) {
    std::string number = std::to_string(i);
    many += "int function_with_a_rather_long_name_" + number + "(void) { return " + number +
            "; }\nint datum_with_a_rather_long_name_" + number + " = " + number + ";\n";
  }
  project.Write("many.c", many);
  project.Write("main.c", "int main(void) { return 0; }\n");
  for (const char* name : {"many.c", "main.c"}) SetModifiedLater(project.Path(name), -10);
  for (const Processor& processor : {kX86, kPPC}) {
    SCOPED_TRACE(processor.name);
    OpenProject(processor, {"main.c", "many.c"}, 2);
    Build(BuildCommand::BringUpToDate);
    ASSERT_EQ(Errors(), 0) << testing::PrintToString(Rows());
    int32_t size = driver.Locked(window, [&] {
      return static_cast<KzSourceFileLine*>(view->FileLines().ItemAt(1))->browseSize;
    });
    EXPECT_GT(size, int32_t(kCompileAreaSize));
    FindDefinition("function_with_a_rather_long_name_1199", "many.c",
                   "int function_with_a_rather_long_name_1199(void)");
    FindDefinition("datum_with_a_rather_long_name_1198", "many.c",
                   "int datum_with_a_rather_long_name_1198 =");
    FindDefinition("main", "main.c", "int main(void)");
    TearDown();
  }
}

}  // namespace
