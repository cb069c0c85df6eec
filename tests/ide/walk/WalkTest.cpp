// Vorrel as a whole over a project of some twenty C files, made with the real compilers and tools
// through KzccTools: a scripted session of a user's day, and seeded random walks of user actions.
// Either runs in a ThreadSanitizer build too (docs/ide-testing.md). A step that doesn't end within
// 40 seconds is a hang: the watchdog prints every thread's stack and ends the program.
//
// WALK_SEEDS (a list, "1 2 3") and WALK_ACTIONS choose the walks; WALK_SEEDS=7 WALK_ACTIONS=412
// replays a run up to a failure at its step 412.
#include <execinfo.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ide/app/application/IDEApp.h"
#include "ide/app/commands/Commands.h"
#include "ide/app/prefs/SettingsFile.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/FindWindow.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/PreferencesWindow.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/services/ToolJobs.h"
#include "ide/app/windows/ProjectWindow.h"
#include "ide/build/messages/MessageView.h"
#include "ide/editor/find/FindEngine.h"
#include "ide/settings/KzPreferencesView.h"
#include "ide/settings/KzPrefsListView.h"
#include "platform/app/AppDefs.h"
#include "platform/display/Keys.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Menu.h"
#include "platform/storage/EntryRef.h"
#include "tests/ide/walk/Walker.h"
#include "tests/platform/driver/Driver.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kSourceFiles = 20;
// Within the driver's patience, which throws after a minute.
constexpr auto kHangAfter = std::chrono::seconds(40);

// A crash prints its stack: its core would go to the project's folder, which the test removes.
[[maybe_unused]] const bool kCrashesTraced = [] {
  std::signal(SIGSEGV, [](int) {
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), 2);
    std::_Exit(139);
  });
  return true;
}();

class WalkedApp : public IDEApp {
 public:
  void ArgvReceived(int32_t /*count*/, char** /*arguments*/) override {}
};

// Prints every thread's stack and ends the program when a step takes too long.
class Watchdog {
 public:
  Watchdog() : thread_([this] { Watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard hold(lock_);
      done_ = true;
    }
    woken_.notify_all();
    thread_.join();
  }
  void Step(std::string what) {
    std::lock_guard hold(lock_);
    what_ = std::move(what);
    since_ = std::chrono::steady_clock::now();
  }

 private:
  void Watch() {
    std::unique_lock hold(lock_);
    while (!done_) {
      if (woken_.wait_for(hold, std::chrono::seconds(1), [this] { return done_; })) return;
      if (std::chrono::steady_clock::now() - since_ < kHangAfter) continue;
      std::fprintf(stderr, "hang in %s; the threads:\n", what_.c_str());
      prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
      const std::string gdb = "gdb -p " + std::to_string(getpid()) +
                              " -batch -nx -ex 'thread apply all bt' 1>&2 2>/dev/null";
      if (std::system(gdb.c_str()) != 0) std::fprintf(stderr, "(no debugger to show them)\n");
      std::abort();
    }
  }

  std::mutex lock_;
  std::condition_variable woken_;
  std::string what_;
  std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
  bool done_ = false;
  std::thread thread_;
};

class WalkTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::TempDir() + "walk-XXXXXX";
    ASSERT_TRUE(mkdtemp(root_.data()));
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    ASSERT_EQ(PrefsFileInit(kSettingsFileName), QO_OK);
    folder_ = root_ + "/Walk";
    fs::create_directories(folder_);
    fs::copy_file(STATIONERY "/x86 C/x86 C.proj", folder_ + "/Walk.proj");
    std::ofstream(folder_ + "/main.c") << "int shared(int);\n\nint main(void) {\n"
                                          "  return shared(1);\n}\n";
    std::ofstream header(folder_ + "/shared.h");
    header << "#ifndef SHARED_H\n#define SHARED_H\n";
    for (int32_t i = 0; i < kSourceFiles; i++) {
      header << "int part" << i << "(int);\n";
      std::ofstream(Source(i)) << "#include \"shared.h\"\n\nint part" << i
                               << "(int value) {\n  int total = 0;\n  int i;\n"
                                  "  for (i = 0; i < value; i++) total += i * "
                               << i + 1 << ";\n  return total;\n}\n";
    }
    header << "#endif\n";
    std::ofstream(folder_ + "/shared.c") << "#include \"shared.h\"\n\nint shared(int value) {\n"
                                            "  return part0(value) + part19(value);\n}\n";
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string Source(int32_t i) const { return folder_ + "/part" + std::to_string(i) + ".c"; }

  void Open(const std::string& path) {
    QoMessage open(QO_REFS_RECEIVED);
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), QO_OK);
    open.AddRef("refs", &ref);
    QoApplication::Messenger().SendMessage(&open);
  }

  // Vorrel with the project open, its files added by a drop on its window. The run-time libraries
  // come with the stationery.
  void Start() {
    driver_.Launch<WalkedApp>();
    driver_.AwaitWindow("Untitled 1");
    Open(folder_ + "/Walk.proj");
    driver_.AwaitWindow("Walk.proj");
    project_ = IDEApp::Instance()->ProjectWindow();
    view_ = project_->ProjectView();
    std::vector<std::string> files = {folder_ + "/shared.c"};
    for (int32_t i = 0; i < kSourceFiles; i++) files.push_back(Source(i));
    driver_.DropFiles(driver_.Locked(project_, [&] { return driver_.CenterOf(view_); }), files);
    driver_.WaitFor("the files in the project", [&] {
      return driver_.Locked(project_, [&] { return view_->SourceFiles().CountItems(); }) >=
             kSourceFiles + 4;
    });
    driver_.Settle();
  }

  void AwaitBuildEnd() {
    driver_.WaitFor("the build's end",
                    [&] { return driver_.Locked(project_, [&] { return view_->IsBuildIdle(); }); });
    KzMessageWindow::AwaitPostedMessages();
    driver_.Settle();
  }

  std::vector<std::string> Rows() {
    KzMessageWindow* messages = KzMessageWindow::Instance();
    KzMessageWindow::AwaitPostedMessages();
    return driver_.Locked(messages, [&] {
      std::vector<std::string> rows;
      auto* list = dynamic_cast<KzMessageView*>(messages->FindView("Message View"));
      for (int32_t i = 0; i < list->CountRows(); ++i) rows.push_back(list->ShownRow(i)->text.data);
      return rows;
    });
  }
  static std::string Joined(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) text += row + "\n";
    return text;
  }

  // Quits, not saving the texts that the walk left changed, and stopping a make that still runs.
  void Quit() {
    QoApplication::Messenger().SendMessage(QO_QUIT_REQUESTED);
    driver_.WaitFor("the program to end", [&] {
      if (QoWindow* alert = driver_.ShownAlert()) {
        // A question to save, one to stop the make, or a notice with its one button.
        const std::vector<std::string> buttons = driver_.ButtonLabels(alert);
        std::string answer = buttons.size() == 1 ? buttons[0] : "";
        for (const char* label : {"Don't Save", "Force Close"}) {
          if (std::ranges::count(buttons, label)) answer = label;
        }
        if (!answer.empty()) driver_.Click(alert, answer);
      }
      return driver_.Exited();
    });
  }

  std::string root_;
  std::string folder_;
  Driver driver_;
  KzProjectWindow* project_ = nullptr;
  KzProjectView* view_ = nullptr;
};

std::vector<uint64_t> Seeds() {
  std::vector<uint64_t> seeds;
  std::istringstream in(std::getenv("WALK_SEEDS") ? std::getenv("WALK_SEEDS") : "1");
  for (uint64_t seed; in >> seed;) seeds.push_back(seed);
  return seeds;
}

int32_t Actions() {
  const char* count = std::getenv("WALK_ACTIONS");
  return count ? std::atoi(count) : 1000;
}

// The settings window's Build Extras panel: four compiles at a time, saved.
void ChooseFourCompiles(Driver& driver) {
  KzPreferencesWindow* settings = KzPreferencesWindow::Instance();
  settings->ShowSettings();
  driver.AwaitWindow("Settings");
  const QoPoint row = driver.Locked(settings, [&] {
    KzPrefsListView* list = settings->ListView();
    int32_t found = -1;
    for (int32_t i = 0; i < list->CountRows(); ++i) {
      if (list->RowAt(i)->name == "Build Extras" && !list->RowAt(i)->isGroup) found = i;
    }
    list->ScrollToRow(found);
    return list->ConvertToScreen(list->RowFrame(found).LeftTop() + QoPoint(30, 4));
  });
  driver.Click(row);
  driver.Settle();
  driver.Click(settings, "Concurrent Compiles");
  driver.ClickMenuItem("4");
  driver.Settle();
  driver.Click(settings, "Save");
  driver.Settle();
  driver.ClickCloseBox(settings);
}

TEST_F(WalkTest, AScriptedSessionOfMakesFindsSettingsAndEdits) {
  Watchdog watchdog;
  watchdog.Step("the start");
  Start();
  watchdog.Step("the settings");
  ChooseFourCompiles(driver_);
  EXPECT_EQ(driver_.Locked(project_, [&] { return int32_t(view_->BuildCommander()->concurrency); }),
            4);

  watchdog.Step("the first make");
  project_->PostMessage(kCommandMake);
  driver_.WaitFor("four compiles", [] { return KzCompile::RunningJobs() == 4; });
  AwaitBuildEnd();
  EXPECT_EQ(driver_.Locked(KzMessageWindow::Instance(),
                           [] { return KzMessageWindow::Instance()->ErrorCount(); }),
            0)
      << Joined(Rows());
  EXPECT_TRUE(fs::exists(folder_ + "/Walk"));

  watchdog.Step("a make that is stopped");
  for (int32_t i = 0; i < kSourceFiles; i++)
    fs::last_write_time(Source(i), fs::file_time_type::clock::now());
  project_->PostMessage(kCommandMake);
  // The stop comes while the compiles run: only the project window moves a make past its
  // compiles, and its lock is held from the look at the state to the stop. A stop posted after
  // the compiles could come when the make has ended by itself.
  bool stopped = false;
  driver_.WaitFor("the compiles", [&] {
    return driver_.Locked(project_, [&] {
      if (view_->BuildState() == int32_t(BuildState::MakeCompile) &&
          KzCompile::RunningJobs() >= 2) {
        view_->StopOperation();
        stopped = true;
      }
      return stopped;
    });
  });
  AwaitBuildEnd();
  EXPECT_EQ(KzCompile::RunningJobs(), 0);

  watchdog.Step("a find in the project's files");
  KzFindWindow* find = KzFindWindow::WaitForInstance();
  driver_.Locked(find, [&] {
    find->Show();
    find->SetSearchText("total", 5, true);
  });
  driver_.AwaitWindow("Find");
  for (const char* control : {"multibutt", "triangle", "sources", "Batch"}) {
    driver_.Click(find, control);
    driver_.Settle();
  }
  driver_.Click(find, "Find");
  find->Engine()->AwaitIdle();
  KzMessageWindow::AwaitPostedMessages();
  driver_.Settle();
  EXPECT_GE(Rows().size(), size_t(kSourceFiles)) << Joined(Rows());

  watchdog.Step("edits in two texts");
  Open(Source(3));
  Open(Source(4));
  auto* three = dynamic_cast<KzTextWindow*>(driver_.AwaitWindow("part3.c"));
  auto* four = dynamic_cast<KzTextWindow*>(driver_.AwaitWindow("part4.c"));
  ASSERT_TRUE(three && four);
  for (int round = 0; round < 3; round++) {
    for (KzTextWindow* window : {three, four}) {
      driver_.Activate(window);
      driver_.PressKey(QO_END, QO_COMMAND_KEY);
      driver_.Type("/* round " + std::to_string(round) + " */");
    }
  }
  // A make while both are saved.
  project_->PostMessage(kCommandMake);
  for (KzTextWindow* window : {three, four}) {
    driver_.Activate(window);
    driver_.PressKey('s', QO_COMMAND_KEY);
  }
  AwaitBuildEnd();
  std::ifstream in(Source(4));
  const std::string saved((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(saved.find("/* round 0 *//* round 1 *//* round 2 */"), std::string::npos) << saved;

  watchdog.Step("a quit during a make");
  for (int32_t i = 0; i < kSourceFiles; i++)
    fs::last_write_time(Source(i), fs::file_time_type::clock::now());
  project_->PostMessage(kCommandMake);
  driver_.WaitFor("the compiles", [] { return KzCompile::RunningJobs() >= 1; });
  Quit();
  EXPECT_EQ(KzCompile::RunningJobs(), 0);
}

TEST_F(WalkTest, SeededWalksEndWithWhatTheyTyped) {
  for (const uint64_t seed : Seeds()) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Watchdog watchdog;
    watchdog.Step("the start");
    Start();
    Open(Source(1));
    Open(folder_ + "/shared.h");
    driver_.AwaitWindow("shared.h");
    Walker walker(driver_, folder_);
    const std::vector<WalkAction> actions = WalkActions(seed, Actions());
    std::string failure;
    for (size_t step = 0; step < actions.size() && failure.empty(); step++) {
      watchdog.Step("step " + std::to_string(step + 1) + ", " + Describe(actions[step]));
      failure = walker.Run({actions[step]});
    }
    std::printf("seed %llu: %d steps, %d typings predicted, %d saves compared\n",
                static_cast<unsigned long long>(seed), walker.StepsDone(), walker.Predicted(),
                walker.Compared());
    EXPECT_EQ(failure, "") << "WALK_SEEDS=" << seed << " WALK_ACTIONS=" << walker.StepsDone();
    watchdog.Step("the quit");
    Quit();
    TearDown();
    SetUp();
  }
}

}  // namespace
