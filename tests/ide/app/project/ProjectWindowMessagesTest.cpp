// What the project document tells its window: the file count for the status line, and that the
// project must be written, and saved at once.
#include <gtest/gtest.h>

#include <string>

#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/ProjectMessages.h"
#include "platform/app/Message.h"
#include "tests/ide/app/widgets/WidgetFixture.h"

namespace {

// The project window's side, which never shows: what reaches it, in order.
class RecordingWindow : public QoWindow {
 public:
  explicit RecordingWindow(Journal* journal)
      : QoWindow(QoRect(50, 50, 349, 349), "Project", QO_DOCUMENT_WINDOW, 0), journal_(journal) {}

  void MessageReceived(QoMessage* message) override {
    switch (message->what) {
      case kStatusCaptionMessage: journal_->Add(message->GetString("Text", "(none)")); break;
      case kProjectDirtyMessage: journal_->Add("dirty"); break;
      case kCommandSave: journal_->Add("save"); break;
      default: QoWindow::MessageReceived(message); break;
    }
  }

 private:
  Journal* journal_;
};

class ProjectWindowMessagesTest : public WidgetFixture {
 protected:
  ProjectWindowMessagesTest() {
    window_ = new RecordingWindow(&journal_);
    window_->Run();
  }
  ~ProjectWindowMessagesTest() override {
    window_->Lock();
    window_->Quit();
  }

  std::string Heard() {
    driver_.Settle();
    return journal_.Take();
  }

  Journal journal_;
  RecordingWindow* window_;
};

TEST_F(ProjectWindowMessagesTest, TheViewReportsItsCountAndItsChanges) {
  auto* view = new KzProjectView(QoRect(0, 0, 299, 299), "Project List");
  driver_.Locked(window_, [&] { window_->AddChild(view); });
  // Attaching shows the count; no file is "0 files".
  EXPECT_EQ(Heard(), "0 files");
  driver_.Locked(window_, [&] { view->MarkDirty(); });
  EXPECT_EQ(Heard(), "dirty");
  driver_.Locked(window_, [&] { view->MarkDirtyAndSave(); });
  EXPECT_EQ(Heard(), "dirty; save");
  driver_.Locked(window_, [&] { view->ShowFileCount(); });
  EXPECT_EQ(Heard(), "0 files");
}

}  // namespace
