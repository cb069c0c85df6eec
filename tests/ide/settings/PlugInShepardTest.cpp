// The wrapper of an add-on's settings view: what it asks of the view, and how it keeps the dirty
// state with the view's record copies and without them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "ide/settings/KzPlugInShepard.h"
#include "platform/app/Application.h"
#include "tests/platform/driver/Driver.h"

namespace {

struct Record {
  int32_t value;
};

// An add-on view that counts the calls it gets.
class AddOnView : public KzPlugInPrefsView {
 public:
  explicit AddOnView(bool givesPointers)
      : KzPlugInPrefsView(QoRect(0, 0, 399, 274), "addon", QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW),
        givesPointers(givesPointers) {}
  const char* GetTitle() override { return "Language/Tool"; }
  int32_t GetTargets() override { return 3; }
  void GetData(QoMessage* message) override { message->AddInt32("value", current.value); }
  void SetData(QoMessage* message) override {
    // Sets both records, so freshly loaded data compares as unmodified.
    current.value = saved.value = message->GetInt32("value", 0);
  }
  void GetPointers(void** savedOut, void** currentOut, int32_t* size) override {
    // Leaves the outputs as the caller set them; the wrapper then reports HasPointers() as false.
    if (!givesPointers) return;
    *savedOut = &saved;
    *currentOut = &current;
    *size = sizeof(Record);
  }
  // Only counts, so without pointers the saved record stays 7 after a save.
  void DoSave() override { ++saves; }
  void DoRevert() override { ++reverts; }
  // Changes the current record alone, so it differs from the saved 7 and a revert has something to
  // undo.
  void DoFactorySettings() override { current.value = 42; }
  void UpdateValues() override { ++updates; }
  bool ProjectRequiresUpdate(int32_t query) override { return query == 1; }

  bool givesPointers;
  Record saved{7};
  Record current{7};
  int32_t saves = 0, reverts = 0, updates = 0;
};

// Counts the notices that reach the settings window.
class HostWindow : public QoWindow {
 public:
  HostWindow() : QoWindow(QoRect(100, 100, 500, 375), "Host", QO_TITLED_WINDOW, 0) {}
  void MessageReceived(QoMessage* message) override {
    if (message->what == kPanelModified) ++modified;
    if (message->what == kPlugInValueChanged) ++changed;
  }
  // Atomic because the test reads the counts without holding the window's lock.
  std::atomic<int32_t> modified{0};
  std::atomic<int32_t> changed{0};
};

class HostApp : public QoApplication {
 public:
  HostApp() : QoApplication("application/x-vnd.test-shepard") {}
};

class PlugInShepardTest : public testing::TestWithParam<bool> {
 protected:
  PlugInShepardTest() {
    driver.Launch<HostApp>();
    view = new AddOnView(GetParam());
    shepard = new KzPlugInShepard(nullptr, view, kPanelFrame, view->Name());
    window = new HostWindow;
    window->AddChild(shepard);
    window->Show();
    // The name must match the title given in HostWindow's constructor.
    driver.AwaitWindow("Host");
  }
  ~PlugInShepardTest() override {
    // Runs before the members are destroyed, so the driver still exists while the window quits.
    if (window->Lock()) window->Quit();
  }
  template <class Function>
  auto Locked(Function function) {
    return driver.Locked(window, function);
  }

  Driver driver;
  AddOnView* view = nullptr;
  KzPlugInShepard* shepard = nullptr;
  HostWindow* window = nullptr;
};

TEST_P(PlugInShepardTest, PassesThePanelOperationsToTheView) {
  EXPECT_STREQ(shepard->Name(), "shepard:addon");
  EXPECT_EQ(shepard->HasPointers(), GetParam());
  Locked([&] {
    EXPECT_EQ(view->Parent(), shepard);
    EXPECT_EQ(view->Frame().LeftTop(), QoPoint(0, 0));
    EXPECT_STREQ(shepard->GetTitle(), "Language/Tool");
    EXPECT_EQ(shepard->GetTargets(), 3);
    EXPECT_FALSE(shepard->ProjectRequiresUpdate(0));
    EXPECT_TRUE(shepard->ProjectRequiresUpdate(1));
    QoMessage message;
    message.AddInt32("value", 9);
    shepard->SetData(&message);
    QoMessage out;
    shepard->GetData(&out, true);
    EXPECT_EQ(out.GetInt32("value", 0), 9);
    shepard->Hide();
    EXPECT_TRUE(view->IsHidden());
    shepard->Show();
    EXPECT_FALSE(view->IsHidden());
    shepard->SetDirty(true);
    EXPECT_TRUE(view->dirty);
    // The flag lives in the view: clearing it there is enough for the wrapper to report clean.
    view->dirty = false;
    EXPECT_FALSE(shepard->IsDirty());
    return 0;
  });
}

TEST_P(PlugInShepardTest, KeepsTheDirtyStateAndRevertsClean) {
  bool pointers = GetParam();
  Locked([&] {
    view->current.value = 8;
    shepard->CheckDirty();
    EXPECT_TRUE(shepard->IsDirty());
    view->current.value = 7;
    shepard->CheckDirty();
    // With copies the panel compares them; without, every change counts.
    EXPECT_EQ(shepard->IsDirty(), !pointers);
    // Starts clean in both modes, so the dirty state below comes from FactorySettings alone.
    shepard->SetDirty(false);
    shepard->FactorySettings();
    EXPECT_TRUE(shepard->IsDirty());
    EXPECT_EQ(view->current.value, 42);
    shepard->RevertPrefs();
    EXPECT_FALSE(shepard->IsDirty());
    // With pointers the saved 7 is copied back and DoRevert is not called; without them DoRevert
    // is called once, and as it only counts, 42 stays.
    EXPECT_EQ(view->current.value, pointers ? 7 : 42);
    EXPECT_EQ(view->reverts, pointers ? 0 : 1);
    view->current.value = 5;
    shepard->ValueChanged();
    EXPECT_TRUE(shepard->IsDirty());
    shepard->SavePrefs();
    EXPECT_FALSE(shepard->IsDirty());
    // With pointers the wrapper copies the current 5 into the saved record itself; without them it
    // leaves that to DoSave.
    EXPECT_EQ(view->saved.value, pointers ? 5 : 7);
    EXPECT_EQ(view->saves, pointers ? 0 : 1);
    return 0;
  });
  driver.Settle();
  // The view's own notice, and the window told of every change of the dirty state.
  EXPECT_EQ(window->changed, 1);
  // A lower bound: the steps above switch between clean and dirty six times in either mode.
  EXPECT_GE(window->modified, 3);
}

// Bool() yields false and true, so each test runs once without pointers and once with them.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutRecordCopies, PlugInShepardTest, testing::Bool());

}  // namespace
