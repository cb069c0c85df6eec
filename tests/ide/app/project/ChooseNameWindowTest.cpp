// The group rename window, driven as the user drives it: OK hands the field's name and the group
// back to the project window; Cancel and the close box hand back nothing.
#include "ide/app/project/ChooseNameWindow.h"

#include <gtest/gtest.h>

#include <string>

#include "ide/app/project/ProjectMessages.h"
#include "ide/app/widgets/KzTextView.h"
#include "platform/app/Message.h"
#include "tests/ide/app/widgets/WidgetFixture.h"

namespace {

// The project window's side: what reaches it.
class TargetWindow : public QoWindow {
 public:
  explicit TargetWindow(Journal* journal)
      : QoWindow(QoRect(50, 50, 249, 149), "Project", QO_TITLED_WINDOW, 0), journal_(journal) {}

  void MessageReceived(QoMessage* message) override {
    if (message->what != kRenameGroupMessage) return QoWindow::MessageReceived(message);
    void* group = nullptr;
    message->FindPointer("Section", &group);
    journal_->Add(std::string("SNam ") + message->GetString("Name", "(none)") +
                  (group == kGroup ? " for the group" : " for another group"));
  }

  static inline KzSectionLine* const kGroup = reinterpret_cast<KzSectionLine*>(0x5eed);

 private:
  Journal* journal_;
};

class ChooseNameWindowTest : public WidgetFixture {
 protected:
  ChooseNameWindowTest() {
    target_ = new TargetWindow(&journal_);
    target_->Show();
    driver_.Settle();
  }

  QoWindow* OpenRename(const char* name) {
    auto* window = new KzChooseNameWindow(target_, TargetWindow::kGroup, name);
    window->Show();
    driver_.Settle();
    return driver_.AwaitWindow("ChooseNameWindow");
  }

  // The label and the field are both named "Name".
  std::string FieldText(QoWindow* window) {
    return driver_.TextOf(driver_.Find<KzTextView>(window, "Name"));
  }

  // Waits until the window has gone and the target has handled what it was sent.
  std::string Posted() {
    driver_.WaitFor("the rename window to close",
                    [&] { return driver_.FindWindow("ChooseNameWindow") == nullptr; });
    driver_.Settle();
    return journal_.Take();
  }

  Journal journal_;
  TargetWindow* target_;
};

TEST_F(ChooseNameWindowTest, OkHandsTheTypedNameAndTheGroupToTheProject) {
  QoWindow* window = OpenRename("Sources");
  EXPECT_EQ(FieldText(window), "Sources");
  // The name is selected as the window opens, so typing replaces it.
  driver_.Type("Headers");
  driver_.Click(window, "OK");
  EXPECT_EQ(Posted(), "SNam Headers for the group");
}

TEST_F(ChooseNameWindowTest, TheFieldHoldsAtMost32Bytes) {
  QoWindow* window = OpenRename("");
  driver_.Type(std::string(40, 'n'));
  EXPECT_EQ(FieldText(window), std::string(32, 'n'));
  driver_.PressKey(QO_ENTER);  // OK is the default button
  EXPECT_EQ(Posted(), "SNam " + std::string(32, 'n') + " for the group");
}

TEST_F(ChooseNameWindowTest, AnEmptiedNameIsStillHandedBack) {
  QoWindow* window = OpenRename("Old");
  driver_.PressKey(QO_BACKSPACE);
  EXPECT_EQ(FieldText(window), "");
  driver_.Click(window, "OK");
  EXPECT_EQ(Posted(), "SNam  for the group");
}

TEST_F(ChooseNameWindowTest, CancelAndTheCloseBoxHandBackNothing) {
  QoWindow* window = OpenRename("Kept");
  driver_.Type("Changed");
  driver_.Click(window, "Cancel");
  EXPECT_EQ(Posted(), "");

  window = OpenRename("Kept");
  driver_.Type("Changed");
  driver_.ClickCloseBox(window);
  EXPECT_EQ(Posted(), "");
}

}  // namespace
