// The "Syntax Styling" and "Editor Settings" panels: rows of styles or colours in a box that keeps
// one of them selected, a colour control that edits the selected row's colour, and the controls
// for the rest of each record. Colours can be dropped on the rows and on the colour control.
#pragma once

#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/support/KzThread.h"
#include "ide/settings/panels/EditorPanels.h"
#include "platform/app/MessageFilter.h"

class QoCheckBox;
class QoColorControl;
class QoFont;

constexpr uint32_t kRowClicked = FourCC("VwCk");
constexpr uint32_t kColorChosen = FourCC("CCCk");
constexpr uint32_t kColorType = FourCC("RGBC");

// A frame that shows the keyboard focus and moves the selection among its rows with the arrows.
class KzBoxControl : public QoView {
 public:
  explicit KzBoxControl(QoRect frame);

  void Draw(QoRect update) override;
  void MouseDown(QoPoint where) override;
  void MakeFocus(bool focus = true) override;
  void KeyDown(const char* bytes, int32_t numBytes) override;
};

// A selectable row of a box control; it sends its message when it becomes selected.
class KzBoxControlChild : public QoView, public KzTargeter {
 public:
  KzBoxControlChild(QoRect frame, const char* name);

  void SetSelected(bool selected);
  bool IsSelected() const { return selected; }
  void Select();
  void MouseDown(QoPoint where) override;
  void MakeFocus(bool focus = true) override;
  void MouseMoved(QoPoint where, uint32_t transit, const QoMessage* dragged) override;
  void MessageReceived(QoMessage* message) override;

  virtual void SetColor(rgb_color color) = 0;

 protected:
  void DrawSelection();
  // Strokes the frame in the navigation colour, or in the colour behind the row.
  void StrokeFrame(bool shown);
  // The label and ":", and the colour's swatch of that width.
  void DrawLabelAndSwatch(rgb_color color, float swatchWidth);

  bool selected = false;
};

class KzSyntaxStyleView : public KzBoxControlChild {
 public:
  KzSyntaxStyleView(QoRect frame, const char* label, SyntaxStyle* style);

  void Draw(QoRect update) override;
  void SetColor(rgb_color color) override;
  // Gives the row its entry, or the same entry with new contents; the font code follows it.
  void SetStyle(SyntaxStyle* style);
  void SetFamilyAndStyle(const char* family, const char* styleName);
  void SetFontCode(uint32_t code);
  void SetSize(float size);
  void GetFont(QoFont* font, rgb_color* color) const;
  const SyntaxStyle* Style() const { return style; }

 private:
  void InvalidateText();

  SyntaxStyle* style;
  uint32_t fontCode = 0;
};

class KzEditorColorView : public KzBoxControlChild {
 public:
  KzEditorColorView(QoRect frame, const char* label, rgb_color* color);

  void Draw(QoRect update) override;
  void SetColor(rgb_color color) override;
  // Draws the stored colour at once.
  void Refresh();

 private:
  rgb_color* color;
};

// Lets colours be dragged over and dropped on a colour control.
class ColorDropFilter : public QoMessageFilter {
 public:
  explicit ColorDropFilter(QoColorControl* control);
  filter_result Filter(QoMessage* message, QoHandler** target) override;

 private:
  QoColorControl* control;
};

class KzSyntaxStylePrefsView : public KzRecordPanel<SyntaxPrefs> {
 public:
  KzSyntaxStylePrefsView(KzPreferencesWindow* owner, QoRect frame);

  void AttachedToWindow() override;
  void MessageReceived(QoMessage* message) override;
  void SetData(QoMessage* message) override;
  void RevertPrefs() override;
  void FactorySettings() override;
  const char* GetTitle() override { return "Syntax Styling"; }
  int32_t GetTargets() override { return kTargetNewProjects | kTargetCurrentProject; }
  void UpdateValues() override;

 private:
  // Gives every row its entry again, which also brings its font code up to date.
  void RebindRows();
  void ShowSample();

  KzBoxControl* styleBox = nullptr;
  KzSyntaxStyleView* selectedRow = nullptr;
  KzSyntaxStyleView* rows[4] = {};
  QoTextView* sampleText = nullptr;
  QoMenu* fontMenu = nullptr;
  QoMenu* sizeMenu = nullptr;
  QoCheckBox* styleCheckBox = nullptr;
  QoColorControl* colorControl = nullptr;
};

class KzEditorColorsPrefsView : public KzRecordPanel<AppEditorPrefs> {
 public:
  KzEditorColorsPrefsView(KzPreferencesWindow* owner, QoRect frame);

  void AttachedToWindow() override;
  void MessageReceived(QoMessage* message) override;
  void RevertPrefs() override;
  void FactorySettings() override;
  const char* GetTitle() override { return "Editor Settings"; }
  int32_t GetTargets() override { return kTargetNewProjects; }
  void UpdateValues() override;

 private:
  KzBoxControl* colorBox = nullptr;
  QoCheckBox* balanceCheckBox = nullptr;
  QoCheckBox* relaxedParsingCheckBox = nullptr;
  QoCheckBox* sortPopupCheckBox = nullptr;
  QoCheckBox* rememberSelectionCheckBox = nullptr;
  KzTextControl* flashingDelayControl = nullptr;
  QoTextView* flashingDelayTextView = nullptr;
  KzEditorColorView* hiliteRow = nullptr;
  KzEditorColorView* backgroundRow = nullptr;
  KzEditorColorView* selectedRow = nullptr;
  QoColorControl* colorControl = nullptr;
};
