/*
 * Builds three settings panels and keeps their controls in step with the records they edit.
 * SetData copies a record from a message into both the saved and the current copy, then
 * UpdateValues shows it in the controls. In the other direction, a control's message reaches
 * MessageReceived, which writes the current record and then calls ValueChanged. The controls exist
 * only once AttachedToWindow has run; UpdateValues does nothing before that, and AttachedToWindow
 * ends by calling it to show a record that came earlier. GetData hands out the current record,
 * edits included.
 */
#include "ide/settings/panels/EditorPanels.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/app/widgets/KzTextView.h"
#include "ide/settings/panels/FontMenus.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Font.h"
#include "platform/interface/Menu.h"
#include "platform/interface/ScrollBar.h"

namespace {

constexpr rgb_color kBackground = {235, 235, 235, 255};

QoBox* MakeBox(QoView* panel, const char* name, const char* label) {
  auto* box = new QoBox(panel->Bounds().InsetByCopy(4, 4), name);
  box->SetLabel(label);
  QoFont bold = QoFont::Bold();
  box->SetFont(&bold);
  panel->AddChild(box);
  return box;
}

// Copies a name into a record's text field, the rest of which it clears, so that choosing the
// same name again leaves the record as it was.
template <size_t N>
void CopyName(char (&field)[N], const char* name) {
  std::memset(field, 0, N);
  // The last byte is never written, so the text always ends: a field of 8 takes seven letters of a
  // longer name and a zero.
  std::strncpy(field, name, N - 1);
}

// A label that the menu lacks leaves its present mark where it is.
void MarkItem(QoMenu* menu, const char* label) {
  QoMenuItem* item = menu->FindItem(label);
  if (item && !item->IsMarked()) item->SetMarked(true);
}

}  // namespace

template <class Record>
void KzRecordPanel<Record>::GetData(QoMessage* message, bool) {
  // Removing the old field first keeps a reused message down to one record; otherwise a reader
  // could find the earlier one before this.
  message->RemoveName(Record::kName);
  message->AddData(Record::kName, kSettingsType, &current, sizeof current);
}

template <class Record>
void KzRecordPanel<Record>::SetData(QoMessage* message) {
  const void* bytes = nullptr;
  ssize_t size = 0;
  if (message->FindData(Record::kName, kSettingsType, &bytes, &size) != QO_OK ||
      size != static_cast<ssize_t>(sizeof(Record)))
    return;
  std::memcpy(static_cast<void*>(&current), bytes, sizeof current);
  // Must come before the copy to saved, so that both copies hold the same texts and the panel
  // starts out unedited, and before UpdateValues, which reads the names as strings.
  SettingsRecord_EndTexts(current);
  saved = current;
  UpdateValues();
}

// The editor panel

KzEditorView::KzEditorView(KzPreferencesWindow* owner, QoRect frame)
    : KzRecordPanel(owner, frame, "editorview") {
  SetViewAndLowColor(this, kBackground);
}

void KzEditorView::AttachedToWindow() {
  QoBox* box = MakeBox(this, "EditInfo", "Editor Options");
  box->AddChild(new QoStringView(QoRect(12, 24, 380, 40), "st1", "When opening a text document:"));
  const char* labels[] = {"Use document font settings", "Use project font settings",
                          "Use 'New Projects' font settings"};
  QoFont bold = QoFont::Bold();
  for (int i = 0; i < 3; ++i) {
    // Rows are 24 apart: the third button runs from 96 to 114. All three share one message, so the
    // handler reads the buttons themselves.
    buttons_[i] = new QoRadioButton(QoRect(24, 48 + 24 * i, 380, 66 + 24 * i), "rb1", labels[i],
                                    new QoMessage(kEditorRadioChanged));
    buttons_[i]->SetFont(&bold);
    buttons_[i]->SetTarget(this);
    box->AddChild(buttons_[i]);
  }
  UpdateValues();
}

void KzEditorView::MessageReceived(QoMessage* message) {
  if (message->what != kEditorRadioChanged) {
    KzPreferencesView::MessageReceived(message);
    return;
  }
  // The message doesn't say which button was chosen, so all three flags are read anew; the radio
  // buttons of one box switch each other off, which leaves a single flag set.
  current.useDocumentFont = buttons_[0]->Value() == QO_CONTROL_ON;
  current.useProjectFont = buttons_[1]->Value() == QO_CONTROL_ON;
  current.useNewProjectsFont = buttons_[2]->Value() == QO_CONTROL_ON;
  ValueChanged();
}

void KzEditorView::FactorySettings() {
  // Zeroes first, so that no byte of the old record outlives the defaults. The saved copy isn't
  // touched, and the change is reported only after the controls show it.
  current = {};
  EditorPrefsDefaults(&current);
  UpdateValues();
  ValueChanged();
}

void KzEditorView::UpdateValues() {
  if (!buttons_[0]) return;
  const uint8_t flags[] = {current.useDocumentFont, current.useProjectFont,
                           current.useNewProjectsFont};
  for (int i = 0; i < 3; ++i) {
    // The first flag set wins: a record with the second and third set shows the second button, and
    // keeps both flags until a button is clicked.
    if (flags[i]) {
      buttons_[i]->SetValue(QO_CONTROL_ON);
      return;
    }
  }
}

// The font panel

KzFontView::KzFontView(KzPreferencesWindow* owner, QoRect frame)
    : KzRecordPanel(owner, frame, "fontview") {
  SetViewAndLowColor(this, kBackground);
}

void KzFontView::AttachedToWindow() {
  QoBox* box = MakeBox(this, "FontInfo", "Font & Size Settings");

  fontMenu_ = MakeFontMenu(this);
  AddMenuField(box, QoRect(12, 24, 380, 44), "Font", fontMenu_, 60);
  sizeMenu_ = MakeSizeMenu("sizemenu", this);
  AddMenuField(box, QoRect(12, 52, 200, 72), "Size", sizeMenu_, 60);

  sample_ = new QoTextView(QoRect(0, 0, 350, 60), "sampletext", QoRect(2, 2, 348, 58),
                           QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW);
  sample_->SetText("The quick brown fox");
  sample_->MakeSelectable(false);
  sample_->MakeEditable(false);
  auto* frame = new QoScrollView("frame", sample_, QO_FOLLOW_LEFT_TOP, 0, false, false);
  frame->MoveTo(14, 84);
  box->AddChild(frame);

  autoIndent_ = new QoCheckBox(QoRect(12, 160, 200, 178), "autoindent", "Auto Indent",
                               new QoMessage(kAutoIndentChanged));
  autoIndent_->SetTarget(this);
  box->AddChild(autoIndent_);

  tabSize_ = new KzTextControl(QoRect(12, 188, 140, 208), "tc1", "Tab Size", "4",
                               new QoMessage(kTextChangedMessage));
  tabSize_->SetTarget(this);
  tabSize_->SetDivider(70);
  // Two digits at most, so the field can give tab sizes up to 99.
  tabSize_->TextView()->SetMaxBytes(2);
  DisallowControlChars(tabSize_->TextView());
  DisallowNonDigits(tabSize_->TextView());
  box->AddChild(tabSize_);
  tabSize_->MakeFocus(true);
  UpdateValues();
}

// Reads only the current record, so callers must store a new family, style or size before they
// call it.
void KzFontView::ShowSample() {
  if (!sample_) return;
  QoFont font;
  font.SetFamilyAndStyle(current.family, current.style);
  font.SetSize(current.size);
  sample_->SetFontAndColor(&font, nullptr);
  sample_->Invalidate();
}

void KzFontView::MessageReceived(QoMessage* message) {
  switch (message->what) {
    case kFontChosen: {
      int32_t code = 0;
      if (message->FindInt32("FontFamStyle", &code) != QO_OK) return;
      QoFont font;
      font.SetFamilyAndStyle(static_cast<uint32_t>(code));
      // The record keeps the names and not the code, since UpdateValues finds the menu item by
      // family and style.
      CopyName(current.family, font.Family());
      CopyName(current.style, font.Style());
      ShowSample();
      ValueChanged();
      return;
    }
    case kSizeChosen: {
      QoMenuItem* item = nullptr;
      if (message->FindPointer("source", reinterpret_cast<void**>(&item)) != QO_OK || !item) return;
      float size;
      char rest;
      // Accepts only a label that is a number and nothing else: "12" converts one value, "12 pt"
      // two and a word none.
      if (std::sscanf(item->Label(), "%f %c", &size, &rest) != 1) return;
      current.size = size;
      ShowSample();
      ValueChanged();
      return;
    }
    case kAutoIndentChanged: {
      current.autoIndent = autoIndent_->Value() == QO_CONTROL_ON;
      char* end = nullptr;
      long tabSize = std::strtol(tabSize_->Text(), &end, 10);
      // The tab field is read here as well. When its text doesn't start with a number, such as
      // when it is empty, strtol leaves end at the start and the old tab size stays.
      if (end != tabSize_->Text()) current.tabSize = static_cast<int32_t>(tabSize);
      ValueChanged();
      return;
    }
    case kTextChangedMessage:
      current.tabSize = tabSize_->IntValue();
      ValueChanged();
      return;
    default: KzPreferencesView::MessageReceived(message);
  }
}

void KzFontView::FactorySettings() {
  current = {};
  FontPrefsDefaults(&current);
  UpdateValues();
  ValueChanged();
}

void KzFontView::UpdateValues() {
  // The sample stands for all the controls: the check box and the tab field are made after it, so
  // this must not be called from the middle of AttachedToWindow.
  if (!sample_) return;
  tabSize_->SetText(std::to_string(current.tabSize).c_str());
  autoIndent_->SetValue(current.autoIndent ? QO_CONTROL_ON : QO_CONTROL_OFF);

  // Has to match the labels of the font menu, the family and the style with one space between.
  std::string label = std::string(current.family) + " " + current.style;
  if (fontMenu_->FindItem(label.c_str())) {
    MarkItem(fontMenu_, label.c_str());
  } else {
    // For a font that the menu doesn't have, only the mark falls back to the fixed font; the
    // record keeps its own names.
    QoFont fixed = QoFont::Fixed();
    MarkItem(fontMenu_, (std::string(fixed.Family()) + " " + fixed.Style()).c_str());
  }
  ShowSample();
  // Written as a negated range so that a size that is not a number fails it too: both 30 and NaN
  // become 12.
  if (!(current.size >= 6 && current.size <= 24)) current.size = 12;
  // The fraction is cut off for the lookup alone: 10.5 looks for "10" while the record keeps 10.5.
  std::string size = std::to_string(static_cast<int>(current.size));
  QoMenuItem* item = sizeMenu_->FindItem(size.c_str());
  if (item && !item->IsMarked()) {
    item->SetMarked(true);
    ShowSample();
  }
  sample_->Invalidate();
}

// The build extras panel

KzBuildExtras::KzBuildExtras(KzPreferencesWindow* owner, QoRect frame)
    : KzRecordPanel(owner, frame, "buildextras") {
  SetViewAndLowColor(this, kBackground);
}

void KzBuildExtras::AttachedToWindow() {
  QoBox* box = MakeBox(this, "extras", "Build Extras");
  countMenu_ = new QoPopUpMenu("compilesmenu");
  for (const char* label : {"1", "2", "3", "4"})
    countMenu_->AddItem(new QoMenuItem(label, new QoMessage(kConcurrentCompilesChosen)));
  countMenu_->SetTargetForItems(QoMessenger(this));
  auto* field =
      new QoMenuField(QoRect(12, 24, 260, 44), "compilesbar", "Concurrent Compiles", countMenu_);
  QoFont bold = QoFont::Bold();
  field->SetFont(&bold);
  // Measured in the bold font that the field uses, so the label fits before the menu.
  field->SetDivider(bold.StringWidth("Concurrent Compiles") + 10);
  box->AddChild(field);
  UpdateValues();
}

void KzBuildExtras::MessageReceived(QoMessage* message) {
  if (message->what != kConcurrentCompilesChosen) {
    KzPreferencesView::MessageReceived(message);
    return;
  }
  QoMenuItem* marked = countMenu_->FindMarked();
  if (!marked) return;
  // The count comes from the item's place and not its label: the third item has index 2 and gives
  // 3. This holds only while the labels run from 1 without a gap.
  current.concurrentCompiles = countMenu_->IndexOf(marked) + 1;
  ValueChanged();
}

void KzBuildExtras::FactorySettings() {
  current = {};
  BuildExtrasPrefsDefaults(&current);
  UpdateValues();
  ValueChanged();
}

void KzBuildExtras::UpdateValues() {
  if (!countMenu_) return;
  // These limits must change together with the labels made in AttachedToWindow.
  if (current.concurrentCompiles < 1 || current.concurrentCompiles > 4) {
    // A count that the menu can't show marks nothing.
    if (QoMenuItem* marked = countMenu_->FindMarked()) marked->SetMarked(false);
    return;
  }
  MarkItem(countMenu_, std::to_string(current.concurrentCompiles).c_str());
}

// The styling panels keep their records in the same way.
template class KzRecordPanel<SyntaxPrefs>;
// GetData and SetData have their bodies in this source file and not in the header, so a record
// used by a panel elsewhere needs such a line here, or linking fails. The records of the three
// panels above need none, as their classes are built here.
template class KzRecordPanel<AppEditorPrefs>;
