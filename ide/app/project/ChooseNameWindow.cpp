#include "ide/app/project/ChooseNameWindow.h"

#include "ide/app/project/ProjectMessages.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/app/widgets/KzTextView.h"
#include "platform/app/Message.h"
#include "platform/interface/Controls.h"
#include "platform/interface/ScrollBar.h"

namespace {

constexpr QoRect kWindowFrame(0, 0, 240, 90);
constexpr rgb_color kBackground = {235, 235, 235, 255};
// A group's name is stored in 64 bytes; the field keeps names well inside that.
constexpr int32_t kMostNameBytes = 32;

void Paint(QoView* view) {
  view->SetViewColor(kBackground);
  view->SetLowColor(kBackground);
}

}  // namespace

KzChooseNameWindow::KzChooseNameWindow(QoWindow* target, KzSectionLine* group,
                                       const char* currentName)
    : QoWindow(kWindowFrame, "ChooseNameWindow", QO_MODAL_WINDOW, QO_NOT_RESIZABLE),
      target_(target),
      group_(group) {
  BuildViews(currentName);
  CenterWindowOnScreen(this);
}

void KzChooseNameWindow::BuildViews(const char* currentName) {
  auto* background = new QoView(Bounds(), "ourtopview", QO_FOLLOW_ALL, QO_WILL_DRAW);
  Paint(background);
  AddChild(background);

  const QoFont bold = QoFont::Bold();
  auto* label = new QoStringView(QoRect(20, 10, 190, 26), "Name",
                                 "Name for this Group:", QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW);
  label->SetFont(&bold);
  Paint(label);
  background->AddChild(label);

  const QoRect fieldFrame(20, 32, 220, 47);
  nameField_ = new KzTextView(fieldFrame, "Name", QO_FOLLOW_ALL,
                              QO_WILL_DRAW | QO_PULSE_NEEDED | QO_NAVIGABLE);
  nameField_->SetFont(&bold);
  nameField_->SetMaxBytes(kMostNameBytes);
  nameField_->SetText(currentName ? currentName : "");
  nameField_->SelectAll();
  Paint(nameField_);
  auto* box =
      new QoScrollView("box", nameField_, QO_FOLLOW_LEFT_TOP, 0, false, false, QO_FANCY_BORDER);
  Paint(box);
  background->AddChild(box);

  auto* ok = new QoButton(QoRect(130, 60, 210, 80), "OK", "OK", new QoMessage(kChooseNameOK),
                          QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW | QO_NAVIGABLE);
  ok->SetTarget(QoMessenger(this));
  Paint(ok);
  background->AddChild(ok);
  SetDefaultButton(ok);

  auto* cancel =
      new QoButton(QoRect(20, 60, 100, 80), "Cancel", "Cancel", new QoMessage(kChooseNameCancel),
                   QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW | QO_NAVIGABLE);
  cancel->SetTarget(QoMessenger(this));
  Paint(cancel);
  background->AddChild(cancel);

  nameField_->MakeFocus(true);
}

void KzChooseNameWindow::MessageReceived(QoMessage* message) {
  switch (message->what) {
    case kChooseNameOK:
      PostName();
      PostMessage(QO_QUIT_REQUESTED);
      break;
    case kChooseNameCancel: PostMessage(QO_QUIT_REQUESTED); break;
    default: QoWindow::MessageReceived(message); break;
  }
}

void KzChooseNameWindow::PostName() {
  QoMessage rename(kRenameGroupMessage);
  rename.AddString("Name", nameField_->Text());
  rename.AddPointer("Section", group_);
  target_->PostMessage(&rename);
}
