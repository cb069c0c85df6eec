// The panel "Shell Tool": one text field of the options that the shell gets before each script.
// It keeps the record as saved and as edited, through which the settings window saves, reverts
// and compares it.
#include <cstring>
#include <string_view>

#include "ide/addons/KzPlugInPrefsView.h"
#include "platform/app/Message.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Font.h"
#include "platform/interface/ScrollBar.h"
#include "plugins/shelltool/ShellData.h"
#include "plugins/shelltool/ShellTextView.h"

namespace {

constexpr rgb_color kBackground = {235, 235, 235, 255};
constexpr char kPrompt[] = "Enter command line options for the shell tool:";
constexpr int32_t kTargets = 3;  // new projects and the current project

class KzConchpanelView : public KzPlugInPrefsView {
 public:
  explicit KzConchpanelView(QoRect frame) : KzPlugInPrefsView(frame, "shell", 0, 0) {}

  void MessageReceived(QoMessage* message) override {
    if (message->what != kTextChanged) return KzPlugInPrefsView::MessageReceived(message);
    SetOptions(textView->Text());
    ValueChanged();
  }

  void AttachedToWindow() override {
    SetViewColor(kBackground);
    SetLowColor(kBackground);
    auto* box = new QoBox(Bounds(), "shelltool", QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW, QO_FANCY_BORDER);
    box->SetLabel("Shell Tool");
    QoFont bold = QoFont::Bold();
    box->SetFont(&bold);
    AddChild(box);
    box->SetViewColor(kBackground);
    box->SetLowColor(kBackground);

    QoRect inside = box->Bounds().InsetByCopy(12, 12);
    auto* prompt = new QoStringView(QoRect(inside.left, 20, inside.right, 36), "st1", kPrompt);
    QoFont plain = QoFont::Plain();
    prompt->SetFont(&plain);
    box->AddChild(prompt);
    prompt->SetViewColor(kBackground);

    textView = new KzTextView(QoRect(0, 0, inside.Width() - 4, 80), "textview", QO_FOLLOW_ALL,
                              QO_WILL_DRAW | QO_PULSE_NEEDED);
    textView->SetMaxBytes(sizeof current.options - 1);
    textView->SetWordWrap(true);
    auto* frame =
        new QoScrollView("frame", textView, QO_FOLLOW_LEFT_TOP, 0, false, false, QO_FANCY_BORDER);
    frame->MoveTo(inside.left, 44);
    box->AddChild(frame);
    textView->SetTarget(this);
    UpdateValues();
  }

  const char* GetTitle() override { return "Shell Tool"; }
  int32_t GetTargets() override { return kTargets; }

  void GetData(QoMessage* message) override { ShellData_Put(message, current); }

  void SetData(QoMessage* message) override {
    std::optional<ShellData> record = ShellData_Find(*message);
    if (!record) return;
    current = *record;
    saved = current;
    UpdateValues();
  }

  void GetPointers(void** savedRecord, void** currentRecord, int32_t* size) override {
    *savedRecord = &saved;
    *currentRecord = &current;
    *size = sizeof current;
  }
  void DoSave() override {}
  void DoRevert() override {}
  // The options alone; the version stays what it was.
  void DoFactorySettings() override { SetOptions(ShellData_Factory().options); }

  void UpdateValues() override {
    if (!textView) return;
    textView->SetText(current.options);
    textView->Invalidate();
  }

  bool Reserved() override { return true; }
  // Scripts are run again on every make; new options owe no link.
  bool ProjectRequiresUpdate(int32_t query) override { return query == 0; }

 private:
  // Zero-filled after the text, so that two records of the same options compare equal.
  void SetOptions(std::string_view options) {
    std::memset(current.options, 0, sizeof current.options);
    options.substr(0, sizeof current.options - 1).copy(current.options, sizeof current.options - 1);
  }

  KzTextView* textView = nullptr;
  // Both start as the factory record, which is what a project without "ShellData" gets.
  ShellData saved = ShellData_Factory();
  ShellData current = ShellData_Factory();
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t MakePlugInView(int32_t index,
                                                                         QoRect* frame,
                                                                         KzPlugInPrefsView** view) {
  if (index != 0) return -1;
  *view = new KzConchpanelView(*frame);
  return 0;
}
