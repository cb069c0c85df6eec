// Vorrel's classes at work, for bench/ide.py: a project view that makes a project with the real
// tools, or text windows that open files and take keys, on the offscreen display. The script
// sends one request a line and reads back the processor time (user and system, of every thread)
// that the work took, in seconds: the median of as many repetitions as fill a tenth of a second.
//
//   idebench project IDE-FOLDER PROJECT-FOLDER [COMPILES]
//                                               then "make": a make, which must leave no error;
//                                               "rebuild": the same once every object is gone,
//                                               in wall time, since the compiles are processes
//   idebench editor                             then "open FILE", "key FILE start|middle|end"
//   idebench find FOLDER                        then "plain TEXT", "regex PATTERN": a batch
//                                               find in every file of the folder, with case
//   idebench projects                           then "open FOLDER": a project window of the
//                                               folder's C files, in a project file that is
//                                               written for it once
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ide/addons/KzProject.h"
#include "ide/app/commands/WindowList.h"
#include "ide/app/project/FileLines.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/SourceFile.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/Folders.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/PlugInKeeper.h"
#include "ide/app/services/Syntax.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/windows/ProjectWindow.h"
#include "ide/build/folders/IdeDirectories.h"
#include "ide/build/jobs/CompileGenerator.h"
#include "ide/editor/find/FindEngine.h"
#include "platform/app/Application.h"
#include "platform/interface/Window.h"
#include "platform/kernel/FourCC.h"
#include "platform/storage/Directory.h"
#include "platform/storage/Entry.h"
#include "tests/ide/app/project/ProjectFixtures.h"
#include "tests/platform/driver/Driver.h"

namespace {

namespace fs = std::filesystem;

constexpr double kShortestSample = 0.1;
constexpr uint32_t kPulse = FourCC("bPul");

double ProcessSeconds() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Wall time, for work that runs in other processes at once.
double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The median time of `work`, repeated after `prepare` until the repetitions fill a sample.
using Work = std::function<void()>;
const Work kNothing = [] {};
double Measure(const Work& work, const Work& prepare = kNothing,
               double (*clock)() = ProcessSeconds) {
  std::vector<double> samples;
  double total = 0;
  while (total < kShortestSample) {
    prepare();
    const double start = clock();
    work();
    samples.push_back(clock() - start);
    total += samples.back();
  }
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

[[noreturn]] void Fail(const std::string& what) {
  std::cerr << "idebench: " << what << "\n";
  std::exit(1);
}

// Makes the message window, where a build's errors are counted.
class BenchApp : public QoApplication {
 public:
  BenchApp() : QoApplication("application/x-vnd.tarnwick-idebench") {}
  void ReadyToRun() override { new KzMessageWindow; }
};

// What the project window does for a build: it moves the build on.
class ProjectWindow : public QoWindow {
 public:
  ProjectWindow() : QoWindow(QoRect(50, 50, 350, 350), "Bench.vproj", QO_DOCUMENT_WINDOW, 0) {}
  void MessageReceived(QoMessage* message) override {
    switch (message->what) {
      case kCompileRunDone: view->RunBuildStep(); break;
      case FourCC("OCDn"): view->BuildCommander()->FileCompleted(); break;
      case kPulse: view->RunBuildStep(); break;
      default: QoWindow::MessageReceived(message);
    }
  }
  // The rows are not drawn, so a line's redraw asks nothing of the view.
  void DispatchMessage(QoMessage* message, QoHandler* handler) override {
    if (message->what == FourCC("UpLn")) return;
    QoWindow::DispatchMessage(message, handler);
  }
  KzProjectView* view = nullptr;
};

// A project of the C files of a folder for the x86, compiled and linked with the run-time
// libraries, as the stationery has it.
class Project {
 public:
  Project(Driver& driver, const std::string& ideFolder, const std::string& folder, int32_t compiles)
      : driver_(driver), folder_(folder) {
    fs::create_directories(ideFolder + "/plugins/Prefs_add_ons");
    fs::copy_file(std::string(ADD_ONS_FOLDER) + "/KzccTools",
                  ideFolder + "/plugins/Prefs_add_ons/KzccTools",
                  fs::copy_options::overwrite_existing);
    if (!fs::exists(ideFolder + "/tools"))
      fs::create_directory_symlink(TOOLS_FOLDER, ideFolder + "/tools");
    InitIDEDirectoriesAt(ideFolder.c_str(), (ideFolder + "/no-programs").c_str(),
                         ideFolder.c_str());
    static KzPlugInKeeper keeper;
    driver.Launch<BenchApp>();
    driver.WaitFor("the message window", [] { return KzMessageWindow::Instance() != nullptr; });

    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".c") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    const std::string libraries = TARGET_LIBRARIES;
    files.push_back(libraries + "/libqoruntime.a");
    files.push_back(libraries + "/libqocore.so.LIB");

    window_ = new ProjectWindow;
    window_->view = view_ = new KzProjectView(QoRect(0, 0, 300, 300), "Project List");
    commander_ = view_->BuildCommander();
    window_->Lock();
    window_->AddChild(view_);
    window_->Unlock();
    window_->Run();
    interface_ = std::make_unique<KzProjectInterface>(window_);
    driver.Locked(window_, [&] {
      view_->ProjectFolder().SetTo(folder.c_str());
      view_->ProjectFolders().AddItem(new DirRec{new QoDirectory(folder.c_str()), false});
      view_->SystemFolders().AddItem(new DirRec{new QoDirectory(TARGET_INCLUDES), false});
      entry_ref ref;
      get_ref_for_path((folder + "/Bench.vproj").c_str(), &ref);
      view_->SetProjectRef(&ref);
      commander_->linker = KzPlugInKeeper::FindLinker("kzldx86");
      KzPlugInKeeper::ProjectChanged(KzProjectEvent::Opened, interface_.get());
      TargetRec rows[3] = {};
      rows[0].stage = TargetStage::Compile;
      std::strcpy(rows[0].extension, "c");
      std::strcpy(rows[0].toolName, "kzccx86");
      for (TargetRec* row : {&rows[1], &rows[2]}) {
        row->stage = TargetStage::Link;
        std::strcpy(row->toolName, "kzldx86");
      }
      std::strcpy(rows[1].extension, "a");
      std::strcpy(rows[2].extension, "LIB");
      commander_->SetTargetRows(rows, 3);
      commander_->concurrency = compiles;
      for (const std::string& name : files) {
        QoEntry entry(name.c_str());
        ProjectTargetRec* record = commander_->FindTargetRecForEntry(&entry);
        if (!record) Fail("no target row for " + name);
        KzSourceFileLine* line =
            record->row.stage == TargetStage::Link
                ? new KzLibraryFileLine(&entry, false, nullptr, view_, record, nullptr)
                : new KzSourceFileLine(&entry, false, nullptr, view_, record, nullptr);
        view_->SourceFiles().AddFile(line->file);
        view_->FileLines().AddItem(line);
      }
    });
  }

  ~Project() {
    driver_.Locked(window_, [&] {
      KzPlugInKeeper::ProjectChanged(KzProjectEvent::Closing, interface_.get());
    });
    window_->Lock();
    window_->Quit();
  }

  void Make() {
    driver_.Locked(window_, [&] { view_->DoBuildCommand(BuildCommand::Make); });
    driver_.WaitFor("the make's end", [&] {
      if (commander_->State() == int32_t(BuildState::Cancelling)) window_->PostMessage(kPulse);
      return commander_->State() == 0;
    });
    KzMessageWindow::AwaitPostedMessages();
    KzMessageWindow* messages = KzMessageWindow::Instance();
    if (driver_.Locked(messages, [&] { return messages->ErrorCount(); }) != 0)
      Fail("the make reported errors");
  }

  // Takes away the objects of the last make, so that the next compiles every file again.
  void RemoveObjects() {
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      if (entry.path().extension() == ".o") fs::remove(entry.path());
    }
  }

 private:
  Driver& driver_;
  const std::string folder_;
  ProjectWindow* window_ = nullptr;
  KzProjectView* view_ = nullptr;
  KzBuildCommander* commander_ = nullptr;
  std::unique_ptr<KzProjectInterface> interface_;
};

void ServeProject(const std::string& ideFolder, const std::string& folder, int32_t compiles) {
  Driver driver;
  Project project(driver, ideFolder, folder, compiles);
  for (std::string request; std::getline(std::cin, request);) {
    if (request == "make") {
      std::cout << Measure([&] { project.Make(); }) << std::endl;
    } else if (request == "rebuild") {
      std::cout << Measure([&] { project.Make(); }, [&] { project.RemoveObjects(); }, WallSeconds)
                << std::endl;
    } else {
      Fail("unknown request: " + request);
    }
  }
}

// Text windows of files, shown and active, as the user sees them.
class Editor {
 public:
  Editor() {
    driver_.Launch(
        [] { return std::make_unique<QoApplication>("application/x-vnd.tarnwick-idebench"); });
    driver_.Locked(qo_app, [] {
      WindowListInit();
      InitIDEDirectories();
      return 0;
    });
  }
  ~Editor() {
    for (auto& [path, window] : windows_) Close(window);
  }

  KzTextWindow* Open(const std::string& path) {
    auto* window = new KzTextWindow(new QoEntry(path.c_str()), fs::path(path).filename().c_str());
    window->Show();
    driver_.Activate(window);
    return window;
  }

  void Close(KzTextWindow* window) {
    if (window->Lock()) window->Quit();
    driver_.Settle();
  }

  // The window of a file that stays open for keys.
  KzTextWindow* Window(const std::string& path) {
    auto [place, added] = windows_.try_emplace(path, nullptr);
    if (added) place->second = Open(path);
    return place->second;
  }

  // Puts the caret at the start of the text, at the start of its middle line or at its end.
  void Place(KzTextWindow* window, const std::string& where) {
    driver_.Locked(window, [&] {
      KzIDETextView* view = window->TextView();
      const int32_t length = view->TextLength();
      int32_t offset = where == "start" ? 0 : length;
      if (where == "middle") {
        offset = length / 2;
        while (offset > 0 && view->Text()[offset - 1] != '\n') offset--;
      } else if (where != "start" && where != "end") {
        Fail("no such place: " + where);
      }
      view->Select(offset, offset);
      return 0;
    });
    driver_.Activate(window);
  }

  Driver driver_;
  std::map<std::string, KzTextWindow*> windows_;
};

void ServeEditor() {
  Editor editor;
  for (std::string request; std::getline(std::cin, request);) {
    const auto blank = request.find(' ');
    const std::string verb = request.substr(0, blank);
    std::string path = blank == std::string::npos ? "" : request.substr(blank + 1);
    if (verb == "open") {
      KzTextWindow* window = nullptr;
      std::cout << Measure([&] { window = editor.Open(path); },
                           [&] {
                             if (window) editor.Close(window);
                           })
                << std::endl;
      editor.Close(window);
    } else if (verb == "key") {
      const auto last = path.rfind(' ');
      const std::string where = path.substr(last + 1);
      path.resize(last);
      KzTextWindow* window = editor.Window(path);
      // Each key but the first takes the one before it away, untimed, so that every key meets
      // the same text.
      editor.Place(window, where);
      bool typed = false;
      auto takeBack = [&] {
        if (typed) editor.driver_.PressKey(QO_BACKSPACE);
      };
      std::cout << Measure([&] { editor.driver_.Type("x"); },
                           [&] {
                             takeBack();
                             typed = true;
                           })
                << std::endl;
      takeBack();
    } else {
      Fail("unknown request: " + request);
    }
  }
}

// A batch find over the files of a folder, as the find window starts it, until every match has
// reached the message window.
void ServeFind(const std::string& folder) {
  Driver driver;
  driver.Launch<BenchApp>();
  driver.WaitFor("the message window", [] { return KzMessageWindow::Instance() != nullptr; });
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  KzSourceFileList files(50, false);
  for (const std::string& path : paths) {
    files.AddFileAt(
        new KzSourceFile(path.c_str(), false, false, fs::path(path).filename().c_str(), nullptr),
        files.CountItems());
  }
  KzFindThing engine;
  engine.SetFiles(&files);
  for (std::string request; std::getline(std::cin, request);) {
    const auto blank = request.find(' ');
    const std::string verb = request.substr(0, blank);
    const std::string pattern = blank == std::string::npos ? "" : request.substr(blank + 1);
    if ((verb != "plain" && verb != "regex") || pattern.empty() ||
        pattern.size() > size_t(kFindStringMax))
      Fail("unknown request: " + request);
    FindSettings& settings = engine.Settings();
    std::strcpy(settings.findString, pattern.c_str());
    settings.regexp = verb == "regex";
    settings.batch = true;
    settings.ignoreCase = false;
    settings.wrap = false;
    std::cout << Measure([&] {
      engine.ResetFileIndex();
      engine.StartMultiFind();
      engine.AwaitIdle();
      KzMessageWindow::AwaitPostedMessages();
    }) << std::endl;
  }
  engine.StopMultiFind();
  for (int32_t i = 0; i < files.CountItems(); i++) delete files.ItemAt(i);
}

// The folder's project file, written in the project format: its C files in groups of a hundred.
std::string WriteProjectOf(const std::string& folder) {
  const std::string path = folder + "/Bench.proj";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".c") names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  project_fixtures::FixtureProject project;
  project.projectPaths = {folder};
  project.systemPaths = {TARGET_INCLUDES};
  for (size_t i = 0; i < names.size(); i++) {
    if (i % 100 == 0) {
      project.groups.emplace_back();
      project.groups.back().name = "Group " + std::to_string(i / 100 + 1);
    }
    project_fixtures::FixtureFile file;
    file.name = names[i];
    project.groups.back().files.push_back(file);
  }
  std::ofstream(path, std::ios::binary) << project_fixtures::ProjectV3(project);
  return path;
}

// Project windows opened as the application opens them, shown and drawn, until every thread is
// idle; each is closed untimed before the next.
void ServeProjects() {
  Driver driver;
  driver.Launch(
      [] { return std::make_unique<QoApplication>("application/x-vnd.tarnwick-idebench"); });
  driver.Locked(qo_app, [] {
    WindowListInit();
    InitIDEDirectories();
    return 0;
  });
  std::map<std::string, std::string> projects;
  for (std::string request; std::getline(std::cin, request);) {
    if (request.rfind("open ", 0) != 0) Fail("unknown request: " + request);
    const std::string folder = request.substr(5);
    auto [place, added] = projects.try_emplace(folder);
    if (added) place->second = WriteProjectOf(folder);
    entry_ref ref;
    if (get_ref_for_path(place->second.c_str(), &ref) != QO_OK) Fail("no project in " + folder);
    KzProjectWindow* window = nullptr;
    auto close = [&] {
      if (!window) return;
      const std::string title = window->Title();
      window->Lock();
      window->Quit();
      driver.WaitFor("the project window to close",
                     [&] { return driver.FindWindow(title) == nullptr; });
      window = nullptr;
    };
    std::cout << Measure(
                     [&] {
                       window = new KzProjectWindow(&ref, false);
                       window->Show();
                       driver.Settle();
                     },
                     close)
              << std::endl;
    close();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if ((arguments.size() == 3 || arguments.size() == 4) && arguments[0] == "project") {
    ServeProject(arguments[1], arguments[2], arguments.size() == 4 ? std::stoi(arguments[3]) : 3);
  } else if (arguments.size() == 1 && arguments[0] == "editor") {
    ServeEditor();
  } else if (arguments.size() == 2 && arguments[0] == "find") {
    ServeFind(arguments[1]);
  } else if (arguments.size() == 1 && arguments[0] == "projects") {
    ServeProjects();
  } else {
    Fail(
        "usage: idebench project IDE-FOLDER PROJECT-FOLDER [COMPILES] | idebench editor | idebench "
        "find "
        "FOLDER | idebench projects");
  }
  return 0;
}
