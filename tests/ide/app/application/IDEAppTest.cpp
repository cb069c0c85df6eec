// The application object as it runs: a first start, the factory settings that Option held at the
// start brings back, the one open panel and its purposes, the new project's save panel beside the
// other panels, the windows it takes away when they close, and the quit: asked, refused, and the
// quit that follows when nothing is left to show.
#include "ide/app/application/IDEApp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "ide/app/commands/Commands.h"
#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/prefs/SettingsFile.h"
#include "platform/app/AppDefs.h"
#include "platform/display/Keys.h"
#include "platform/storage/EntryRef.h"
#include "tests/platform/driver/Driver.h"

namespace {

namespace fs = std::filesystem;

constexpr float kStoredFontSize = 20;

// Vorrel as the test runs it: the test program's own arguments name no documents.
class TestedApp : public IDEApp {
 public:
  void ArgvReceived(int32_t /*count*/, char** /*arguments*/) override {}
};

// A folder of the test's own, which outlives the program.
struct Scratch {
  Scratch() { mkdtemp(path.data()); }
  ~Scratch() { fs::remove_all(path); }
  std::string path = testing::TempDir() + "ideapp-XXXXXX";
};

class IDEAppTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    ASSERT_EQ(PrefsFileInit(kSettingsFileName), QO_OK);
  }

  // Vorrel, up to its untitled text.
  IDEApp* Start() {
    driver_.Launch<TestedApp>();
    driver_.AwaitWindow("Untitled 1");
    return IDEApp::Instance();
  }

  // Settings of the user's own, in the settings file before the start.
  static void StoreSettings() {
    FontPrefs font{};
    FontPrefsDefaults(&font);
    font.size = kStoredFontSize;
    ASSERT_EQ(PrefsFileWriteRecord(font), QO_OK);
    OpenSelectionPrefs selection{};
    OpenSelectionPrefsDefaults(&selection);
    ASSERT_EQ(PrefsFileWriteRecord(selection, kWindowRecordType), QO_OK);
  }

  static float FontSize() {
    AppSettings& settings = IDEApp::Instance()->Settings();
    QoAutolock hold(settings.lock);
    return settings.font.size;
  }

  std::string File(const std::string& name, const std::string& text) {
    const std::string path = root_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  Scratch scratch_;
  const std::string& root_ = scratch_.path;
  Driver driver_;
};

TEST_F(IDEAppTest, AFirstStartShowsAnUntitledTextWithTheStoredSettings) {
  StoreSettings();
  Start();
  // The three long-lived windows are there, hidden, besides the text.
  EXPECT_EQ(driver_.Locked(IDEApp::Instance(), [] { return qo_app->CountWindows(); }), 4);
  EXPECT_EQ(FontSize(), kStoredFontSize);
  EXPECT_TRUE(PrefsFileHas("OpenSelection", kWindowRecordType));
}

TEST_F(IDEAppTest, OptionHeldAtTheStartRestoresTheFactorySettings) {
  StoreSettings();
  driver_.HoldModifiers(QO_OPTION_KEY);
  Start();
  driver_.HoldModifiers(0);
  FontPrefs factory{};
  FontPrefsDefaults(&factory);
  EXPECT_EQ(FontSize(), factory.size);
  // The windows' records went too.
  EXPECT_FALSE(PrefsFileHas("OpenSelection", kWindowRecordType));
}

TEST_F(IDEAppTest, TheOpenPanelServesOnePurposeAtATime) {
  IDEApp* app = Start();
  app->PostMessage(kCommandOpen);
  FileDialogRequest panel = driver_.AwaitFilePanel();
  EXPECT_EQ(panel.title, "Open:");
  EXPECT_TRUE(panel.multiple);
  EXPECT_FALSE(panel.folders);

  // Another purpose takes the place of the open one, with its own labels.
  app->PostMessage(kAddFilesRequest);
  driver_.Settle();
  panel = driver_.AwaitFilePanel();
  EXPECT_EQ(panel.title, "Add Files");
  EXPECT_EQ(panel.acceptLabel, "Add");
  EXPECT_EQ(panel.cancelLabel, "Done");
  app->PostMessage(kSearchFileRequest);
  driver_.Settle();
  EXPECT_EQ(driver_.AwaitFilePanel().title, "Select a File to Search");

  // The files chosen in the "Open" panel open, and the panel goes.
  app->PostMessage(kCommandOpen);
  driver_.Settle();
  EXPECT_EQ(driver_.AwaitFilePanel().title, "Open:");
  driver_.AnswerFilePanel({File("notes.c", "int notes;\n")});
  driver_.AwaitWindow("notes.c");
  EXPECT_FALSE(driver_.Locked(app, [&] { return app->HasOpenPanel(); }));
}

TEST_F(IDEAppTest, OnlyTheNewProjectPanelsOwnCancelTakesItAway) {
  IDEApp* app = Start();
  QoMessage create(kCreateProject);
  entry_ref folder;
  ASSERT_EQ(get_ref_for_path(root_.c_str(), &folder), QO_OK);
  create.AddRef("Folder", &folder);
  create.AddString("Name", "Empty Project");
  create.AddBool("EmptyProject", true);
  create.AddBool("NewFolder", false);
  app->PostMessage(&create);
  EXPECT_EQ(driver_.AwaitFilePanel().title, "Save New Project");

  // The open panel, shown and cancelled, leaves the save panel alone.
  app->PostMessage(kCommandOpen);
  driver_.Settle();
  EXPECT_EQ(driver_.AwaitFilePanel().title, "Open:");
  driver_.AnswerFilePanel({});
  driver_.Settle();
  EXPECT_EQ(driver_.AwaitFilePanel().title, "Save New Project");
  driver_.AnswerFilePanel({root_ + "/Demo.proj"});
  driver_.AwaitWindow("Demo.proj");
  EXPECT_TRUE(fs::exists(root_ + "/Demo.proj"));
}

TEST_F(IDEAppTest, WindowsThatCloseAreTakenAwayOnce) {
  IDEApp* app = Start();
  app->PostMessage(kCommandNewProject);
  driver_.AwaitWindow("New Project");
  // A second notice, for a window already gone, does nothing.
  app->PostMessage(kNewProjectClosed);
  app->PostMessage(kNewProjectClosed);
  driver_.WaitFor("the window to go", [&] { return !driver_.FindWindow("New Project"); });
  app->PostMessage(kCommandNewProject);
  driver_.AwaitWindow("New Project");

  app->PostMessage(kOpenSelectionClosed);
  app->PostMessage(kOpenSelectionClosed);
  driver_.Settle();
  // What the application doesn't know goes to the kit, which lets it be.
  app->PostMessage(FourCC("zzzz"));
  driver_.Settle();
  EXPECT_TRUE(driver_.FindWindow("New Project"));
}

TEST_F(IDEAppTest, AQuitThatATextRefusesLeavesEverythingAndTheNextOneEnds) {
  IDEApp* app = Start();
  QoMessage create(kCreateEmptyProject);
  entry_ref project;
  std::ofstream(root_ + "/Demo.proj").flush();
  ASSERT_EQ(get_ref_for_path((root_ + "/Demo.proj").c_str(), &project), QO_OK);
  create.AddRef("EmptyProject", &project);
  app->PostMessage(&create);
  driver_.AwaitWindow("Demo.proj");
  driver_.Activate(driver_.FindWindow("Untitled 1"));
  driver_.Type("changed");
  // The text is asked first; its refusal keeps the project and the other windows open.
  app->PostMessage(QO_QUIT_REQUESTED);
  driver_.AnswerAlert("Cancel");
  driver_.Settle();
  EXPECT_TRUE(driver_.FindWindow("Untitled 1"));
  EXPECT_TRUE(driver_.FindWindow("Demo.proj"));
  EXPECT_TRUE(app->ProjectWindow());
  EXPECT_FALSE(driver_.Locked(app, [&] { return app->IsQuitting(); }));
  EXPECT_TRUE(app->FindWindow());

  app->PostMessage(QO_QUIT_REQUESTED);
  driver_.AnswerAlert("Don't Save");
  driver_.AwaitExit();
  // Quitting wrote the settings, and the project with its frame.
  EXPECT_TRUE(PrefsFileHas(FontPrefs::kName, kSettingsType));
  EXPECT_GT(fs::file_size(root_ + "/Demo.proj"), 0u);
}

// The settings window hands its settings over on its own thread while the quit closes the windows
// that are told of them; run under ThreadSanitizer, this is where the two meet.
TEST_F(IDEAppTest, SettingsHandedOverDuringAQuitReachOnlyWindowsThatAreLeft) {
  IDEApp* app = Start();
  // A task holds the application until the settings are handed over, as the settings window does.
  app->TaskStarted();
  std::atomic<int32_t> handedOver = 0;
  std::thread settingsWindow([&] {
    AppEditorPrefs prefs{};
    AppEditorPrefsDefaults(&prefs);
    for (int32_t round = 0; round < 200; ++round) {
      prefs.flashDelay = 100 + round;
      QoMessage settings(0);
      settings.AddData(AppEditorPrefs::kName, kSettingsType, &prefs, sizeof prefs);
      app->SetPrefs(&settings);
      ++handedOver;
    }
    app->TaskEnded();
  });
  driver_.WaitFor("the first settings", [&] { return handedOver > 0; });
  app->PostMessage(QO_QUIT_REQUESTED);
  settingsWindow.join();
  driver_.AwaitExit();
  AppEditorPrefs stored{};
  ASSERT_TRUE(PrefsFileReadRecord(&stored));
  EXPECT_EQ(stored.flashDelay, 299);
}

TEST_F(IDEAppTest, WithNothingLeftToShowTheApplicationQuits) {
  Start();
  driver_.ClickCloseBox(driver_.FindWindow("Untitled 1"));
  driver_.AwaitExit();
}

}  // namespace
