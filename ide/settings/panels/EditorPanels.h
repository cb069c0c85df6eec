// The "Editor", "Font" and "Build Extras" panels. Each edits one fixed-size record through the
// panel base's record copies, so that saving, reverting and the dirty test are the base's.
#pragma once

#include "ide/app/prefs/SettingsRecords.h"
#include "ide/settings/KzPreferencesView.h"

class KzTextControl;
class QoCheckBox;
class QoMenu;
class QoRadioButton;
class QoTextView;

// The panels' messages.
constexpr uint32_t kEditorRadioChanged = FourCC("RBCl");
constexpr uint32_t kFontChosen = FourCC("ChFn");
constexpr uint32_t kSizeChosen = FourCC("ChSz");
constexpr uint32_t kAutoIndentChanged = FourCC("CBCh");
constexpr uint32_t kConcurrentCompilesChosen = FourCC("CCCh");

// One record of type 'KZPr' named after it, held in the panel as saved and as edited.
template <class Record>
class KzRecordPanel : public KzPreferencesView {
 public:
  KzRecordPanel(KzPreferencesWindow* owner, QoRect frame, const char* name)
      : KzPreferencesView(owner, frame, name, QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW) {
    savedRecord = &saved;
    currentRecord = &current;
    recordSize = sizeof(Record);
  }

  // The whole edited record, whatever the flag.
  void GetData(QoMessage* message, bool) override;
  // A field of another size counts as missing.
  void SetData(QoMessage* message) override;

  const Record& Current() const { return current; }
  const Record& Saved() const { return saved; }

 protected:
  Record saved{};
  Record current{};
};

class KzEditorView : public KzRecordPanel<EditorPrefs> {
 public:
  KzEditorView(KzPreferencesWindow* owner, QoRect frame);

  void AttachedToWindow() override;
  void MessageReceived(QoMessage* message) override;
  void FactorySettings() override;
  const char* GetTitle() override { return "Editor"; }
  int32_t GetTargets() override { return kTargetNewProjects | kTargetCurrentProject; }
  void UpdateValues() override;

 private:
  QoRadioButton* buttons_[3] = {};
};

class KzFontView : public KzRecordPanel<FontPrefs> {
 public:
  KzFontView(KzPreferencesWindow* owner, QoRect frame);

  void AttachedToWindow() override;
  void MessageReceived(QoMessage* message) override;
  void FactorySettings() override;
  const char* GetTitle() override { return "Font"; }
  int32_t GetTargets() override {
    return kTargetNewProjects | kTargetCurrentProject | kTargetMessageWindow | kTargetTextWindow;
  }
  void UpdateValues() override;

 private:
  // The sample in the edited family, style and size.
  void ShowSample();

  QoMenu* fontMenu_ = nullptr;
  QoMenu* sizeMenu_ = nullptr;
  QoTextView* sample_ = nullptr;
  QoCheckBox* autoIndent_ = nullptr;
  KzTextControl* tabSize_ = nullptr;
};

class KzBuildExtras : public KzRecordPanel<BuildExtrasPrefs> {
 public:
  KzBuildExtras(KzPreferencesWindow* owner, QoRect frame);

  void AttachedToWindow() override;
  void MessageReceived(QoMessage* message) override;
  void FactorySettings() override;
  const char* GetTitle() override { return "Build Extras"; }
  int32_t GetTargets() override { return kTargetNewProjects | kTargetCurrentProject; }
  void UpdateValues() override;

 private:
  QoMenu* countMenu_ = nullptr;
};
