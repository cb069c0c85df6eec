// The "Open Selection" and "New Project" windows driven as a user drives them, against an
// application of the test's own that keeps what they send it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "ide/app/application/IDEApp.h"
#include "ide/app/application/NewProjectWindow.h"
#include "ide/app/application/OpenSelectionWindow.h"
#include "ide/app/prefs/SettingsFile.h"
#include "ide/app/services/TextWindow.h"
#include "platform/app/AppDefs.h"
#include "platform/display/Keys.h"
#include "platform/interface/Controls.h"
#include "platform/interface/ListView.h"
#include "platform/interface/TextView.h"
#include "tests/platform/driver/Driver.h"

namespace {

namespace fs = std::filesystem;

// Keeps every message that reaches it.
class Recorder : public QoApplication {
 public:
  Recorder() : QoApplication("application/x-kz-apptest") {}
  // Keeps a copy and doesn't pass the message on, so requests such as taking a closed window away
  // have no effect here. The lock is needed because messages can arrive while the test reads the
  // list.
  void MessageReceived(QoMessage* message) override {
    std::lock_guard hold(lock);
    received.push_back(*message);
  }
  // Returns copies, in order of arrival, so the caller can use them after the lock is released.
  std::vector<QoMessage> Received(uint32_t what) {
    std::lock_guard hold(lock);
    std::vector<QoMessage> found;
    for (const QoMessage& message : received) {
      if (message.what == what) found.push_back(message);
    }
    return found;
  }

  std::mutex lock;
  std::vector<QoMessage> received;
};

class AppWindowsTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::TempDir() + "appwindows-XXXXXX";
    ASSERT_TRUE(mkdtemp(root_.data()));
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    ASSERT_EQ(PrefsFileInit(kSettingsFileName), QO_OK);
    // The application is handed over to the driver; recorder_ only borrows it and is usable as
    // long as the driver keeps it alive.
    driver_.Launch([this] {
      auto app = std::make_unique<Recorder>();
      recorder_ = app.get();
      return app;
    });
  }
  void TearDown() override { fs::remove_all(root_); }

  // Received messages are never removed, so the count covers everything since the launch. A test
  // that waits for a second message of the same code must pass 2, or it gets the first one at
  // once.
  std::vector<QoMessage> Await(uint32_t what, size_t count = 1) {
    driver_.WaitFor("a message", [&] { return recorder_->Received(what).size() >= count; });
    return recorder_->Received(what);
  }

  Driver driver_;
  std::string root_;
  Recorder* recorder_ = nullptr;
};

TEST_F(AppWindowsTest, CounterpartsAreTriedInOrder) {
  bool isSource = false;
  const char* const* headers = CounterpartExtensions("main.cpp", &isSource);
  ASSERT_TRUE(headers);
  EXPECT_TRUE(isSource);
  // Copies entries 0 to 6; entry 7 is the null that ends the array, checked on its own below.
  std::vector<std::string> tried(headers, headers + 7);
  EXPECT_EQ(tried, (std::vector<std::string>{"h", "hpp", "h++", "H", "HH", "hxx", "hh"}));
  EXPECT_EQ(headers[7], nullptr);
  const char* const* sources = CounterpartExtensions("main.h", &isSource);
  ASSERT_TRUE(sources);
  // isSource describes the name passed in, not the extensions returned: "main.h" is no source, so
  // it gets source extensions. A name that is neither gives null.
  EXPECT_FALSE(isSource);
  EXPECT_STREQ(sources[0], "c");
  EXPECT_STREQ(sources[6], "cxx");
  EXPECT_EQ(CounterpartExtensions("notes.txt", &isSource), nullptr);
  EXPECT_EQ(CounterpartExtensions("lib.a", &isSource), nullptr);
}

TEST_F(AppWindowsTest, TypingANameKeepsTheExtension) {
  auto* window = new KzOpenSelectionWindow;
  window->Show();
  driver_.Activate(window);
  // The name field starts out as ".h" with the caret before the dot, so typing "foo" gives
  // "foo.h".
  driver_.Type("foo");
  QoView* name = driver_.Find(window, "Name");
  EXPECT_EQ(driver_.TextOf(name), "foo.h");
  driver_.Click(driver_.Find<QoCheckBox>(window, "SysSearch"));
  driver_.Click(window, "Open");
  QoMessage request = Await(kOpenSelection).front();
  EXPECT_STREQ(request.GetString("File"), "foo.h");
  EXPECT_TRUE(request.GetBool("Tree"));

  // Closing asks the application to take the window away, and keeps the extension alone.
  driver_.Locked(window, [&] {
    static_cast<QoTextView*>(name)->SetText("main.cpp");
    return 0;
  });
  // Closing hides the window and sends a notice, but the window object lives on because Recorder
  // doesn't act on it. The test therefore ends it itself, under the window's lock.
  driver_.ClickCloseBox(window);
  Await(kOpenSelectionClosed);
  EXPECT_TRUE(driver_.Locked(window, [&] { return window->IsHidden(); }));
  if (window->Lock()) window->Quit();
  OpenSelectionPrefs stored;
  ASSERT_TRUE(PrefsFileReadRecord(&stored, kWindowRecordType));
  // Of "main.cpp" only ".cpp" is stored.
  EXPECT_STREQ(stored.lastExtension, ".cpp");
  EXPECT_EQ(stored.version, 7);
}

TEST_F(AppWindowsTest, AnEmptyNameCantBeOpened) {
  auto* window = new KzOpenSelectionWindow;
  window->Show();
  driver_.Activate(window);
  // The caret stands before ".h".
  driver_.PressKey(QO_DELETE);
  // Delete removes the character after the caret, so it takes two presses, one for the dot and one
  // for the "h", to empty the field.
  driver_.PressKey(QO_DELETE);
  driver_.Settle();
  auto* open = driver_.Find<QoButton>(window, "Open");
  EXPECT_FALSE(driver_.Locked(window, [&] { return open->IsEnabled(); }));
  driver_.Type("x");
  driver_.Settle();
  EXPECT_TRUE(driver_.Locked(window, [&] { return open->IsEnabled(); }));
  if (window->Lock()) window->Quit();
}

TEST_F(AppWindowsTest, NewProjectAsksForTheChosenStationery) {
  auto* window = new KzNewProjectWindow;
  driver_.AwaitWindow("New Project");
  auto* list = driver_.Find<QoOutlineListView>(window, "listview");
  auto* create = driver_.Find<QoButton>(window, "OK");
  // Empty Project first, then the installed stationery.
  int32_t rows = driver_.Locked(window, [&] { return list->CountItems(); });
  ASSERT_GE(rows, 1);
  // The cast relies on the list's rows being StationeryRow objects; the row is fetched under the
  // window's lock.
  auto* empty =
      driver_.Locked(window, [&] { return static_cast<StationeryRow*>(list->ItemAt(0)); });
  EXPECT_TRUE(empty->emptyProject);
  // Nothing has been clicked yet, so an enabled button means that the window opens with a row
  // already selected.
  EXPECT_TRUE(driver_.Locked(window, [&] { return create->IsEnabled(); }));

  // "Create Folder" off, and the selected row made.
  driver_.Click(window, "folder");
  driver_.Click(create);
  QoMessage request = Await(kCreateProject).front();
  EXPECT_TRUE(request.GetBool("EmptyProject"));
  // The default of true makes a missing "NewFolder" field fail the check, so the window has to
  // send an explicit false.
  EXPECT_FALSE(request.GetBool("NewFolder", true));
  EXPECT_TRUE(request.HasRef("Folder"));
  Await(kNewProjectClosed);
  if (window->Lock()) window->Quit();
}

}  // namespace
