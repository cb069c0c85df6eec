// The group rename window.
#include "ide/app/project/ChooseNameWindow.h"

#include "ide/app/support/WindowHelpers.h"
#include "ide/app/widgets/KzTextView.h"
#include "platform/app/Message.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Font.h"
#include "platform/interface/ScrollBar.h"
#include "platform/kernel/FourCC.h"

namespace {

constexpr uint32_t kOk = FourCC("OKOk");
constexpr uint32_t kCancel = FourCC("CANc");
constexpr uint32_t kSetName = FourCC("SNam");

constexpr rgb_color kBackground = {235, 235, 235, 255};
// A group's name fits its stored field with room to spare.
constexpr int32_t kMaxNameBytes = 32;

}  // namespace

KzChooseNameWindow::KzChooseNameWindow(QoWindow* target, KzSectionLine* group,
                                       const char* currentName)
    : QoWindow(QoRect(0, 0, 240, 90), "ChooseNameWindow", QO_MODAL_WINDOW, QO_NOT_RESIZABLE),
      target_(target),
      group_(group) {
  BuildViews(currentName);
  CenterWindowOnScreen(this);
}

void KzChooseNameWindow::BuildViews(const char* currentName) {
  auto* background = new QoView(Bounds(), "ourtopview", QO_FOLLOW_ALL, QO_WILL_DRAW);
  SetViewAndLowColor(background, kBackground);
  AddChild(background);

  const QoFont bold = QoFont::Bold();
  auto* label = new QoStringView(QoRect(20, 10, 190, 26), "Name", "Name for this Group:");
  label->SetFont(&bold);
  SetViewAndLowColor(label, kBackground);
  background->AddChild(label);

  nameField_ = new KzTextView(QoRect(20, 32, 220, 47), "Name", QO_FOLLOW_ALL,
                              QO_WILL_DRAW | QO_PULSE_NEEDED | QO_NAVIGABLE);
  nameField_->SetFont(&bold);
  SetViewAndLowColor(nameField_, kBackground);
  nameField_->SetMaxBytes(kMaxNameBytes);
  nameField_->SetText(currentName);
  nameField_->SelectAll();
  background->AddChild(
      new QoScrollView("box", nameField_, QO_FOLLOW_LEFT_TOP, 0, false, false, QO_FANCY_BORDER));

  auto* ok = new QoButton(QoRect(130, 60, 210, 80), "OK", "OK", new QoMessage(kOk),
                          QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW | QO_NAVIGABLE);
  auto* cancel = new QoButton(QoRect(20, 60, 100, 80), "Cancel", "Cancel", new QoMessage(kCancel),
                              QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW | QO_NAVIGABLE);
  for (QoButton* button : {ok, cancel}) {
    SetViewAndLowColor(button, kBackground);
    background->AddChild(button);
    button->SetTarget(QoMessenger(this));
  }
  SetDefaultButton(ok);
  nameField_->MakeFocus(true);
}

void KzChooseNameWindow::MessageReceived(QoMessage* message) {
  switch (message->what) {
    case kOk:
      PostName();
      PostMessage(QO_QUIT_REQUESTED);
      break;
    case kCancel: PostMessage(QO_QUIT_REQUESTED); break;
    default: QoWindow::MessageReceived(message);
  }
}

void KzChooseNameWindow::PostName() {
  QoMessage message(kSetName);
  message.AddString("Name", nameField_->Text());
  message.AddPointer("Section", group_);
  target_->PostMessage(&message);
}
