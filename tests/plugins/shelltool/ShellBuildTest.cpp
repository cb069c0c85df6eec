// Shell scripts built as a project's files through Conchpanelx86 as the IDE installs it: the IDE
// runs each with the options that the add-on's panel wrote into the project's settings, through
// the system's shell, and the add-on turns what it printed into the message window's rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ide/addons/KzPlugInPrefsView.h"
#include "ide/addons/KzProject.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/PlugInKeeper.h"
#include "ide/app/services/ToolJobs.h"
#include "ide/build/folders/IdeDirectories.h"
#include "ide/build/jobs/CompileGenerator.h"
#include "ide/build/messages/MessageItems.h"
#include "ide/build/messages/MessageView.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/interface/Window.h"
#include "platform/kernel/FourCC.h"
#include "platform/kernel/Image.h"
#include "platform/storage/Directory.h"
#include "platform/storage/Entry.h"
#include "platform/storage/FindDirectory.h"
#include "platform/storage/Path.h"
#include "tests/platform/driver/Driver.h"

namespace {

namespace fs = std::filesystem;

// Tests reach the message window through KzMessageWindow::Instance(), so the pointer from new is
// not kept here. SetUp waits for that instance before a test goes on.
class BuildApp : public QoApplication {
 public:
  BuildApp() : QoApplication("application/x-vnd.test-shell-builds") {}
  void ReadyToRun() override { new KzMessageWindow; }
};

// What the project window does for a build: it moves the build's steps on.
class ProjectWindow : public QoWindow {
 public:
  ProjectWindow() : QoWindow(QoRect(50, 50, 350, 350), "Scripts.proj", QO_DOCUMENT_WINDOW, 0) {}
  // Both build messages are passed on through view without a null check, so view must be set
  // before the window runs. All other messages go to the base class.
  void MessageReceived(QoMessage* message) override {
    if (message->what == kCompileRunDone) return view->RunBuildStep();
    if (message->what == FourCC("OCDn")) return view->BuildCommander()->FileCompleted();
    QoWindow::MessageReceived(message);
  }
  // The rows are not drawn here.
  void DispatchMessage(QoMessage* message, QoHandler* handler) override {
    // Returning here drops the message before it reaches any handler.
    if (message->what == FourCC("UpLn")) return;
    QoWindow::DispatchMessage(message, handler);
  }
  KzProjectView* view = nullptr;
};

// The defaulted equality lets a whole vector of rows be compared in one expectation, by kind and
// then by text.
struct Row {
  int32_t kind;
  std::string text;
  bool operator==(const Row&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print rows when a comparison
// fails.
void PrintTo(const Row& row, std::ostream* out) { *out << row.kind << ":" << row.text; }

// A test calls Write, OpenProject, SaveOptions, Make and Rows in that order: the scripts must
// exist before the project lists them, and SaveOptions needs the view that OpenProject makes.
class ShellBuildTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The IDE's folder as installed, and the system's programs, among them its shell "sh".
    QoPath programs, temporary;
    ASSERT_EQ(find_directory(QO_BIN_DIRECTORY, &programs, true), QO_OK);
    ASSERT_EQ(find_directory(QO_TEMP_DIRECTORY, &temporary, true), QO_OK);
    InitIDEDirectoriesAt(IDE_FOLDER, programs.Path(), temporary.Path());
    // Made only after the folders are set, and static so that it outlives this function and serves
    // the whole suite.
    static KzPlugInKeeper keeper;
  }

  void SetUp() override {
    fs::create_directories(folder);
    driver.Launch<BuildApp>();
    driver.WaitFor("the message window", [] { return KzMessageWindow::Instance() != nullptr; });
  }

  void TearDown() override {
    // window stays null when a test ends before OpenProject, and then there is nothing to close.
    // Otherwise the add-ons hear of the closing while window and project still exist.
    if (window) {
      driver.Locked(
          window, [&] { KzPlugInKeeper::ProjectChanged(KzProjectEvent::Closing, project.get()); });
      window->Lock();
      window->Quit();
    }
    fs::remove_all(folder);
  }

  std::string Write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the path is returned.
    std::ofstream(folder / name) << text;
    return (folder / name).string();
  }

  // A project whose files with the extension "sh" are compiled by the tool "sh".
  void OpenProject(const std::vector<std::string>& scripts) {
    window = new ProjectWindow;
    view = new KzProjectView(QoRect(0, 0, 300, 300), "Project List");
    // Set before Run, because MessageReceived uses view as soon as messages arrive.
    window->view = view;
    window->Lock();
    window->AddChild(view);
    window->Unlock();
    window->Run();
    project = std::make_unique<KzProjectInterface>(window);
    driver.Locked(window, [&] {
      view->ProjectFolder().SetTo(folder.c_str());
      entry_ref ref;
      // The project file itself is never written; a reference can name a place where no file
      // exists, provided that its folder does.
      get_ref_for_path((folder / "Scripts.proj").c_str(), &ref);
      view->SetProjectRef(&ref);
      KzBuildCommander* commander = view->BuildCommander();
      TargetRec row = {};
      row.stage = TargetStage::Compile;
      std::strcpy(row.extension, "sh");
      std::strcpy(row.toolName, "sh");
      // This row must be in place before the loop below looks up a record for each script.
      commander->SetTargetRows(&row, 1);
      KzPlugInKeeper::ProjectChanged(KzProjectEvent::Opened, project.get());
      for (const std::string& script : scripts) {
        QoEntry entry((folder / script).c_str());
        ProjectTargetRec* record = commander->FindTargetRecForEntry(&entry);
        ASSERT_NE(record, nullptr) << script;
        auto* line = new KzSourceFileLine(&entry, false, nullptr, view, record, nullptr);
        view->SourceFiles().AddFile(line->file);
        view->FileLines().AddItem(line);
      }
    });
  }

  // The settings that the add-on's panel writes for these options, saved for the project as the
  // settings window saves them.
  void SaveOptions(const std::string& options) {
    image_id image = -1;
    KzPlugInLinker* linker = nullptr;
    void* symbol = nullptr;
    for (int32_t i = 0; KzPlugInKeeper::GetAddOn(&image, i, &linker); ++i) {
      // Both lookups write to the same symbol. The first only checks that the add-on has a
      // builder; the second leaves the function that is called below.
      if (get_image_symbol(image, kMakePlugInBuilderName, &symbol) == QO_OK &&
          get_image_symbol(image, kMakePlugInViewName, &symbol) == QO_OK) {
        QoRect frame(0, 0, 399, 274);
        KzPlugInPrefsView* panel = nullptr;
        ASSERT_EQ(reinterpret_cast<MakePlugInViewFunc>(symbol)(0, &frame, &panel), 0);
        // Several add-ons may offer a panel, so the title decides, and a panel that doesn't match
        // is deleted before the next is tried.
        if (std::strcmp(panel->GetTitle(), "Shell Tool") != 0) {
          delete panel;
          continue;
        }
        // The record as the panel keeps it, in host order, after the user typed the options.
        void *saved = nullptr, *current = nullptr;
        int32_t size = 0;
        panel->GetPointers(&saved, &current, &size);
        ASSERT_EQ(size, 260);
        // The record is 4 bytes, left as the panel set them, and 256 bytes of text. Since copy
        // adds no terminator, the text is cleared first and at most 255 characters are written:
        // "-noprofile   -u" fills bytes 4 to 18, and the rest stay zero.
        std::memset(static_cast<char*>(current) + 4, 0, 256);
        options.copy(static_cast<char*>(current) + 4, 255);
        QoMessage settings(FourCC("SetD"));
        // The message has to be filled before the panel is deleted.
        panel->GetData(&settings);
        delete panel;
        driver.Locked(window, [&] { view->SetPrefs(&settings); });
        return;
      }
    }
    FAIL() << "no shell panel among the add-ons";
  }

  void Make() {
    // Old rows go first, so that Rows shows this build alone.
    KzMessageWindow::ClearMessages(kMessageKindAll, true);
    driver.Locked(window, [&] { view->DoBuildCommand(BuildCommand::Make); });
    // The wait is made without holding the window's lock, because the build moves on through
    // messages that the window itself must handle.
    driver.WaitFor("the build's end", [&] { return view->BuildCommander()->State() == 0; });
    KzMessageWindow::AwaitPostedMessages();
  }

  std::vector<Row> Rows() {
    KzMessageWindow* messages = KzMessageWindow::Instance();
    return driver.Locked(messages, [&] {
      std::vector<Row> rows;
      // Without the view, list is null and the result is empty, so a comparison fails instead of
      // crashing.
      auto* list = dynamic_cast<KzMessageView*>(messages->FindView("Message View"));
      for (int32_t i = 0; list && i < list->CountRows(); ++i)
        rows.push_back({list->ShownRow(i)->Kind(), list->ShownRow(i)->text.data});
      return rows;
    });
  }

  // The space in the name puts every script's path to the test of quoting, and the process number
  // keeps runs at the same time apart.
  const fs::path folder =
      fs::path(testing::TempDir()) / ("shell build " + std::to_string(getpid()));
  Driver driver;
  ProjectWindow* window = nullptr;
  KzProjectView* view = nullptr;
  std::unique_ptr<KzProjectInterface> project;
};

TEST_F(ShellBuildTest, RunsEachScriptWithThePanelsOptionsAndShowsWhatItPrinted) {
  // The name holds spaces, a dollar sign and quotes, and the script prints its own name, so the
  // warning row shows whether it arrived unexpanded. Four lines are printed but three rows
  // expected: "x" gives none, and the leading ";;" makes a warning and is cut off.
  Write("check $name 'q'.sh",
        "case $- in *u*) echo 'options: -u';; *) echo 'options: none';; esac\n"
        "echo \";;careful: $(basename \"$0\")\"\n"
        "echo 'broken: an error'\n"
        "echo x\n");
  OpenProject({"check $name 'q'.sh"});
  // The run of spaces between the options must not keep the second from the shell; "$-" contains
  // "u" only if it arrived.
  SaveOptions("-noprofile   -u");
  Make();
  const int32_t error = kMessageKindErrors, warning = kMessageKindWarnings;
  EXPECT_EQ(Rows(), (std::vector<Row>{{error, "Error   : options: -u"},
                                      {warning, "Warning   : careful: check $name 'q'.sh"},
                                      {error, "Error   : broken: an error"}}));

  // A change of the settings reaches the next make, which runs the script again.
  SaveOptions("-noprofile");
  Make();
  // Only the first row differs, as "-u" is gone.
  EXPECT_EQ(Rows(), (std::vector<Row>{{error, "Error   : options: none"},
                                      {warning, "Warning   : careful: check $name 'q'.sh"},
                                      {error, "Error   : broken: an error"}}));
}

}  // namespace
