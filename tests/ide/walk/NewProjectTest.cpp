// A new project from each piece of the installed stationery, made as a user makes it: "New
// Project" from the menu, the stationery's row, "Create", a name in the save panel. Then Make with
// the real compilers and linkers in IDE mode, and Run, which starts the program with qorun: the
// project must build and run as it comes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ide/app/application/IDEApp.h"
#include "ide/app/application/NewProjectWindow.h"
#include "ide/app/prefs/SettingsFile.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/windows/ProjectWindow.h"
#include "ide/build/messages/MessageView.h"
#include "platform/interface/Controls.h"
#include "platform/interface/ListView.h"
#include "platform/kernel/Thread.h"
#include "tests/platform/driver/Driver.h"

namespace {

namespace fs = std::filesystem;

class NewProjectApp : public IDEApp {
 public:
  void ArgvReceived(int32_t /*count*/, char** /*arguments*/) override {}
};

struct Stationery {
  const char* row;       // the stationery folder's name, as the window lists it
  const char* greeting;  // what its program prints
};

constexpr Stationery kStationery[] = {
    {"x86 C", "Hello, world!\n"},
    {"x86 C++", "Hello, world!\n"},
    {"PowerPC C", "Hello, world!\n"},
    {"PowerPC C++", "Hello, world!\n"},
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// While it lives, what this process and the programs it starts write to standard output goes to
// a file.
class CapturedOutput {
 public:
  explicit CapturedOutput(const std::string& path) : path_(path) {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDOUT_FILENO);
    close(file);
  }
  ~CapturedOutput() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }
  std::string Text() const { return Read(path_); }

 private:
  std::string path_;
  int saved_;
};

class NewProjectTest : public testing::TestWithParam<Stationery> {
 protected:
  void SetUp() override {
    root_ = testing::TempDir() + "newproject-XXXXXX";
    ASSERT_TRUE(mkdtemp(root_.data()));
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    ASSERT_EQ(PrefsFileInit(kSettingsFileName), QO_OK);
    driver_.Launch<NewProjectApp>();
  }
  void TearDown() override { fs::remove_all(root_); }

  // The project window of a project made from the row's stationery as "Hello.proj", in a new
  // folder "Hello" of the scratch folder.
  KzProjectWindow* CreateProject(const char* row) {
    QoWindow* untitled = driver_.AwaitWindow("Untitled 1");
    driver_.ChooseFromMenuBar(untitled, {"File", "New Project"});
    auto* window = static_cast<KzNewProjectWindow*>(driver_.AwaitWindow("New Project"));
    auto* list = driver_.Find<QoOutlineListView>(window, "listview");
    const QoPoint where = driver_.Locked(window, [&] {
      for (int32_t i = 0; i < list->CountItems(); ++i) {
        auto* item = static_cast<StationeryRow*>(list->ItemAt(i));
        if (item->hasProject && item->ref.name == row)
          return list->ConvertToScreen(list->ItemFrame(i).LeftTop() + QoPoint(20, 4));
      }
      return QoPoint(-1, -1);
    });
    EXPECT_GE(where.x, 0) << "no stationery " << row;
    if (where.x < 0) return nullptr;
    driver_.Click(where);
    driver_.Settle();
    auto* create = driver_.Find<QoButton>(window, "OK");
    EXPECT_TRUE(driver_.Locked(window, [&] { return create->IsEnabled(); }));
    driver_.Click(create);
    EXPECT_EQ(driver_.AwaitFilePanel().title, "Save New Project");
    driver_.AnswerFilePanel({root_ + "/Hello.proj"});
    driver_.AwaitWindow("Hello.proj");
    return IDEApp::Instance()->ProjectWindow();
  }

  // Chooses a command of the project window's "Project" menu and waits for its build to end.
  void Choose(KzProjectWindow* window, const char* command) {
    KzProjectView* view = window->ProjectView();
    driver_.ChooseFromMenuBar(window, {"Project", command});
    // The window has taken the command, and its build has begun, once it has settled.
    driver_.Settle();
    driver_.WaitFor(std::string("the end of ") + command,
                    [&] { return driver_.Locked(window, [&] { return view->IsBuildIdle(); }); });
    KzMessageWindow::AwaitPostedMessages();
  }

  std::string MessageRows() {
    KzMessageWindow* messages = KzMessageWindow::Instance();
    return driver_.Locked(messages, [&] {
      std::string rows;
      auto* list = dynamic_cast<KzMessageView*>(messages->FindView("Message View"));
      for (int32_t i = 0; list && i < list->CountRows(); ++i)
        rows += std::string(list->ShownRow(i)->text.data) + "\n";
      return rows;
    });
  }

  int32_t Errors() {
    KzMessageWindow* messages = KzMessageWindow::Instance();
    return driver_.Locked(messages, [&] { return messages->ErrorCount(); });
  }

  std::string root_;
  Driver driver_;
};

TEST_P(NewProjectTest, MakesAndRunsAsItComes) {
  const Stationery& stationery = GetParam();
  KzProjectWindow* window = CreateProject(stationery.row);
  ASSERT_TRUE(window);

  Choose(window, "Make");
  EXPECT_EQ(Errors(), 0) << MessageRows();
  const std::string program = root_ + "/Hello/Hello";
  ASSERT_TRUE(fs::exists(program)) << MessageRows();

  // Run launches the program made; its greeting reaches the output that it was started with.
  CapturedOutput output(root_ + "/output");
  Choose(window, "Run");
  driver_.WaitFor("the program's greeting or an alert",
                  [&] { return !output.Text().empty() || driver_.ShownAlert() != nullptr; });
  ASSERT_EQ(driver_.ShownAlert(), nullptr) << driver_.AwaitAlert();
  driver_.WaitFor("the program's end", [] { return find_thread("qorun") == QO_NAME_NOT_FOUND; });
  EXPECT_EQ(output.Text(), stationery.greeting) << MessageRows();
}

INSTANTIATE_TEST_SUITE_P(Stationery, NewProjectTest, testing::ValuesIn(kStationery),
                         [](const testing::TestParamInfo<Stationery>& info) {
                           std::string name;
                           for (const char* c = info.param.row; *c; ++c)
                             name += std::isalnum(*c) ? *c : *c == '+' ? 'p' : '_';
                           return name;
                         });

}  // namespace
