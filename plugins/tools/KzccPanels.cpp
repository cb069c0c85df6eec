// The settings panels of KzccTools: one for the options of each tool of the image's processor,
// the compiler's and the linker's, each a text field, and one that runs the tools through the
// shell. Each panel keeps its field as a saved and an edited record, through which the settings
// window saves, reverts and compares it.
#include <cstring>
#include <string>

#include "ide/addons/KzPlugInPrefsView.h"
#include "platform/app/Message.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Font.h"
#include "platform/interface/ScrollBar.h"
#include "platform/interface/TextView.h"
#include "plugins/tools/KzccSettings.h"

namespace {

constexpr rgb_color kBackground = {235, 235, 235, 255};
constexpr uint32_t kShellToggled = FourCC("KzSh");
// The text of the shell setting when it is on.
constexpr char kShellOn[] = "sh";

// One field's text, NUL-terminated and zero-filled after the NUL, so that two records of the
// same text compare equal.
struct TextRecord {
  char text[2048];
};

class KzccPanel;

// Tells its panel of every change to its text.
class OptionsTextView : public QoTextView {
 public:
  OptionsTextView(QoRect frame, KzccPanel* panel)
      : QoTextView(frame, "textview", frame.OffsetToCopy(0, 0).InsetByCopy(2, 2), QO_FOLLOW_ALL,
                   QO_WILL_DRAW | QO_PULSE_NEEDED),
        panel(panel) {}

  void KeyDown(const char* bytes, int32_t numBytes) override {
    QoTextView::KeyDown(bytes, numBytes);
    Notify();
  }
  void Cut(QoClipboard* clipboard) override {
    QoTextView::Cut(clipboard);
    Notify();
  }
  void Paste(QoClipboard* clipboard) override {
    QoTextView::Paste(clipboard);
    Notify();
  }
  void MessageReceived(QoMessage* message) override {
    QoTextView::MessageReceived(message);
    Notify();
  }

 private:
  void Notify();

  KzccPanel* panel;
};

class KzccPanel : public KzPlugInPrefsView {
 public:
  // The panel of one field; `tool` names the tool whose options it holds, none for the shell.
  KzccPanel(QoRect frame, const char* title, const char* field, const char* tool, int32_t update)
      : KzPlugInPrefsView(frame, field, 0, QO_WILL_DRAW),
        title(title),
        field(field),
        tool(tool),
        update(update) {
    DoFactorySettings();
    saved = current;
  }

  void AttachedToWindow() override {
    SetViewColor(kBackground);
    SetLowColor(kBackground);
    auto* box = new QoBox(Bounds().InsetByCopy(4, 4), "kzcctools");
    box->SetLabel(std::strchr(title, '/') + 1);
    QoFont bold = QoFont::Bold();
    box->SetFont(&bold);
    AddChild(box);
    QoRect inside = box->Bounds().InsetByCopy(10, 10);
    if (tool) {
      std::string prompt = std::string("Enter command line options for ") + tool + ":";
      box->AddChild(
          new QoStringView(QoRect(inside.left, 16, inside.right, 32), "st1", prompt.c_str()));
      textView = new OptionsTextView(QoRect(2, 2, inside.Width() - 2, 98), this);
      textView->SetMaxBytes(sizeof current.text - 1);
      textView->SetWordWrap(true);
      auto* frame = new QoScrollView("frame", textView, QO_FOLLOW_LEFT_TOP, 0, false, false);
      frame->MoveTo(inside.left, 40);
      box->AddChild(frame);
    } else {
      checkBox = new QoCheckBox(QoRect(inside.left, 16, inside.right, 34), "shell",
                                "Run the tools through the shell", new QoMessage(kShellToggled));
      checkBox->SetTarget(this);
      box->AddChild(checkBox);
      box->AddChild(new QoStringView(QoRect(inside.left, 40, inside.right, 56), "st1",
                                     "The builders then read the tools' \"###\" messages."));
    }
    UpdateValues();
  }

  void MessageReceived(QoMessage* message) override {
    if (message->what != kShellToggled) return KzPlugInPrefsView::MessageReceived(message);
    SetText(checkBox->Value() == QO_CONTROL_ON ? kShellOn : "");
    ValueChanged();
  }

  // The text view's text changed.
  void TextChanged() {
    if (std::strcmp(textView->Text(), current.text) == 0) return;
    SetText(textView->Text());
    ValueChanged();
  }

  const char* GetTitle() override { return title; }
  int32_t GetTargets() override { return 3; }

  void GetData(QoMessage* message) override {
    message->RemoveName(field);
    message->AddData(field, kKzccSettingsType, current.text, std::strlen(current.text) + 1);
  }

  // A field that the message lacks, or of another type, reads as empty.
  void SetData(QoMessage* message) override {
    const void* data = nullptr;
    ssize_t size = 0;
    std::string text;
    if (message->FindData(field, kKzccSettingsType, &data, &size) == QO_OK)
      text.assign(static_cast<const char*>(data), size_t(size));
    SetText(text.substr(0, text.find('\0')).c_str());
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
  void DoFactorySettings() override { SetText(""); }

  void UpdateValues() override {
    if (textView && std::strcmp(textView->Text(), current.text) != 0) {
      textView->SetText(current.text);
      textView->Invalidate();
    }
    if (checkBox) checkBox->SetValue(*current.text ? QO_CONTROL_ON : QO_CONTROL_OFF);
  }

  bool Reserved() override { return true; }
  // The compiler's options change the objects, the linker's the program, the shell neither.
  bool ProjectRequiresUpdate(int32_t query) override { return query == update; }

 private:
  // Longer texts than the record holds keep their start.
  void SetText(const char* text) {
    std::memset(current.text, 0, sizeof current.text);
    std::strncpy(current.text, text, sizeof current.text - 1);
  }

  const char* title;
  const char* field;
  const char* tool;
  int32_t update;
  OptionsTextView* textView = nullptr;
  QoCheckBox* checkBox = nullptr;
  TextRecord saved;
  TextRecord current;
};

void OptionsTextView::Notify() { panel->TextChanged(); }

struct PanelSpec {
  const char* title;
  const char* tool;  // none for the shell
  int32_t update;    // the ProjectRequiresUpdate query that it answers true, or -1
};

// The image's processor's tools: x86's in KzccTools, PowerPC's in KzccToolsppc, which the settings
// window lists with their image's linker.
#if KZCC_LINKER == 0
constexpr PanelSpec kPanels[] = {
    {"Code Generation/kzccx86", "kzccx86", 0},
    {"Linker/kzldx86", "kzldx86", 1},
    {"Code Generation/Tool Shell", nullptr, -1},
};
#else
constexpr PanelSpec kPanels[] = {
    {"Code Generation/kzccppc", "kzccppc", 0},
    {"Linker/kzldppc", "kzldppc", 1},
    {"Code Generation/Tool Shell", nullptr, -1},
};
#endif

// The fields' names live as long as the image.
const std::string kFields[] = {
    KzccSettingName(kPanels[0].tool),
    KzccSettingName(kPanels[1].tool),
    kKzccShellSetting,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t MakePlugInView(int32_t index,
                                                                         QoRect* frame,
                                                                         KzPlugInPrefsView** view) {
  if (index < 0 || index >= int32_t(std::size(kPanels))) return -1;
  const PanelSpec& panel = kPanels[index];
  *view = new KzccPanel(*frame, panel.title, kFields[index].c_str(), panel.tool, panel.update);
  return index + 1 < int32_t(std::size(kPanels)) ? 0 : 1;
}
