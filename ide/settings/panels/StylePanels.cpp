/*
 * Builds two preference panels, one for syntax styles and one for editor colours, each editing its
 * record, current, in place. The rows hold pointers into that record, so a change made through a
 * row is already in it when the panel calls ValueChanged. Clicking a row, moving to it with keys
 * or dragging a colour over it sends the panel a message; the panel makes that row the selected
 * one and UpdateValues loads its values into the shared controls. Those controls then write back
 * through selectedRow. When the record is replaced as a whole, UpdateValues must run again, and
 * the syntax rows must first look up their fonts afresh.
 */
#include "ide/settings/panels/StylePanels.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/app/widgets/KzFocusBox.h"
#include "ide/app/widgets/KzTextView.h"
#include "ide/settings/panels/FontMenus.h"
#include "platform/app/AppDefs.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Font.h"
#include "platform/interface/Menu.h"
#include "platform/interface/Screen.h"
#include "platform/interface/ScrollBar.h"
#include "platform/interface/TextView.h"
#include "platform/interface/Window.h"

namespace {

// Rows, box controls and panels share this as view and low colour. The two must match, because
// KzBoxControl hides its focus frame by stroking it in the low colour.
constexpr rgb_color kBackground = {235, 235, 235, 255};
constexpr uint32_t kCheckBoxChanged = FourCC("CBCh");

template <size_t N>
void CopyName(char (&field)[N], const char* name) {
  // strncpy adds no terminator when the name has N - 1 characters or more, so the last byte has to
  // be zero beforehand. A longer name is cut to N - 1 characters.
  std::memset(field, 0, N);
  std::strncpy(field, name, N - 1);
}

template <size_t N>
std::string FieldText(const char (&field)[N]) {
  // The length is bounded by the field, so a field filled to its last byte without a terminator
  // still reads no further than N characters.
  return std::string(field, strnlen(field, N));
}

// Alpha counts too: two colours that differ in nothing but alpha are taken as a change.
bool SameColor(rgb_color a, rgb_color b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// The colour that a message carries as "RGBColor"; false without one of the right size.
bool FindColor(const QoMessage* message, rgb_color* color) {
  // The bytes belong to the message, so they are copied out once type and size match. On failure
  // the caller's colour is left unset. A null message is accepted because mouse-moved handlers
  // pass on whatever is dragged, which may be nothing.
  const void* bytes = nullptr;
  ssize_t size = 0;
  if (!message || message->FindData("RGBColor", kColorType, &bytes, &size) != QO_OK ||
      size != static_cast<ssize_t>(sizeof(rgb_color)))
    return false;
  std::memcpy(color, bytes, sizeof *color);
  return true;
}

QoBox* MakeBox(QoView* panel, const char* name, const char* label) {
  auto* box = new QoBox(panel->Bounds().InsetByCopy(4, 4), name);
  box->SetLabel(label);
  QoFont bold = QoFont::Bold();
  box->SetFont(&bold);
  SetViewAndLowColor(box, kBackground);
  panel->AddChild(box);
  return box;
}

// Takes null, so that a menu lookup that finds nothing can be passed straight in; the menu then
// keeps its mark.
void MarkItem(QoMenuItem* item) {
  if (item && !item->IsMarked()) item->SetMarked(true);
}

// The kit's mouse-moved message does not carry what is dragged, so the control itself takes the
// focus when a colour is dragged over it; the drop goes through its ColorDropFilter.
class DropColorControl : public QoColorControl {
 public:
  using QoColorControl::QoColorControl;
  void MouseMoved(QoPoint where, uint32_t transit, const QoMessage* dragged) override {
    rgb_color color;
    if (FindColor(dragged, &color) && !IsFocus()) MakeFocus(true);
    QoColorControl::MouseMoved(where, transit, dragged);
  }
};

QoColorControl* MakeColorControl(QoPoint corner) {
  auto* control = new DropColorControl(corner, 8, "color", new QoMessage(kColorChosen));
  control->AddFilter(new ColorDropFilter(control));
  return control;
}

// Selects the row that sent 'VwCk' and deselects the others; the row, or null.
template <class Row, size_t N>
Row* SelectSource(QoMessage* message, Row* (&rows)[N]) {
  // The pointer is compared and never followed, so a source that isn't one of these rows is
  // harmless. It was stored as a KzBoxControlChild address, so a row class must keep that base at
  // its start for the comparison to hold.
  void* source = nullptr;
  if (message->FindPointer("source", &source) != QO_OK) return nullptr;
  Row* chosen = nullptr;
  for (Row* row : rows) {
    if (row == source) chosen = row;
  }
  // Finding the row comes before any deselecting, so an unknown source leaves the present
  // selection as it was.
  if (!chosen) return nullptr;
  for (Row* row : rows) {
    if (row != chosen) row->SetSelected(false);
  }
  chosen->SetSelected(true);
  return chosen;
}

}  // namespace

// The box control

KzBoxControl::KzBoxControl(QoRect frame)
    : QoView(frame, "", QO_FOLLOW_ALL, QO_WILL_DRAW | QO_NAVIGABLE) {}

void KzBoxControl::Draw(QoRect) {
  // Without the focus the frame is painted over in the low colour instead of being skipped, which
  // wipes out an earlier focus frame.
  SetHighColor(IsFocus() ? keyboard_navigation_color() : LowColor());
  StrokeRect(Bounds());
}

void KzBoxControl::MouseDown(QoPoint) { MakeFocus(true); }

// The redraw is needed because the frame in Draw depends on the focus.
void KzBoxControl::MakeFocus(bool focus) {
  QoView::MakeFocus(focus);
  Invalidate();
}

// Moves the selection among the rows, wrapping at both ends; codes 28 and 30 go back, 29 and 31
// forward. Children that aren't rows are left out of the count. The key is passed to the base
// class in every case, even after a row has been selected.
void KzBoxControl::KeyDown(const char* bytes, int32_t numBytes) {
  char key = numBytes > 0 ? bytes[0] : 0;
  if (IsFocus() && key >= 28 && key <= 31) {
    std::vector<KzBoxControlChild*> children;
    int32_t selected = -1;
    for (int32_t i = 0; i < CountChildren(); ++i) {
      if (auto* child = dynamic_cast<KzBoxControlChild*>(ChildAt(i))) {
        if (child->IsSelected()) selected = int32_t(children.size());
        children.push_back(child);
      }
    }
    if (!children.empty()) {
      int32_t count = int32_t(children.size());
      bool back = key == 28 || key == 30;
      // Going back adds count - 1 instead of subtracting 1, which keeps the left side of % from
      // being negative. With four rows, back from row 0 gives (0 + 3) % 4 = 3, and forward from
      // row 3 gives (3 + 1) % 4 = 0. With nothing selected, back starts at the last row and
      // forward at the first.
      int32_t next =
          selected < 0 ? (back ? count - 1 : 0) : (selected + (back ? count - 1 : 1)) % count;
      // The old row is cleared here at once; the panel's SelectSource clears it again on the
      // message, which does nothing the second time.
      if (selected >= 0) children[selected]->SetSelected(false);
      children[next]->Select();
    }
  }
  QoView::KeyDown(bytes, numBytes);
}

// The rows

KzBoxControlChild::KzBoxControlChild(QoRect frame, const char* name)
    : QoView(frame, name, QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW), KzTargeter(0) {
  // Small enough that the longest label ends before the swatch.
  QoFont font = QoFont::Plain();
  font.SetSize(10);
  SetFont(&font);
  auto* message = new QoMessage(kRowClicked);
  // SelectSource finds the sender by this pointer, so the message must carry it under this name.
  message->AddPointer("source", this);
  SetMessage(message);
}

// Hiding the frame means stroking it in the parent's view colour. The high colour goes back to
// black afterwards, so drawing that follows doesn't inherit the frame's colour.
void KzBoxControlChild::StrokeFrame(bool shown) {
  if (!Window()) return;
  SetHighColor(shown ? keyboard_navigation_color()
                     : (Parent() ? Parent()->ViewColor() : rgb_color{255, 255, 255, 255}));
  StrokeRect(Bounds());
  SetHighColor({0, 0, 0, 255});
}

// Changes the state and the look but sends nothing, so a panel can call it while handling a row's
// message without setting off another.
void KzBoxControlChild::SetSelected(bool flag) {
  if (flag == selected) return;
  selected = flag;
  StrokeFrame(selected);
  Invalidate();
}

// Selects the row and tells its target, which is what makes the panel deselect the other rows and
// load this one's values.
void KzBoxControlChild::Select() {
  SetSelected(true);
  // A row without a target falls back to the view that holds its box control. The panels here set
  // themselves as target, since they sit one level above that view.
  if (Looper() && !target) KzTargeter::SetTarget(Parent() ? Parent()->Parent() : nullptr);
  Invoke();
}

void KzBoxControlChild::MouseDown(QoPoint) {
  if (!selected) Select();
}

// A row never keeps the focus itself: it hands it to the box control, which handles the arrow
// keys, and takes the selection instead. Losing the focus leaves the selection alone.
void KzBoxControlChild::MakeFocus(bool focus) {
  if (!focus) return;
  if (Parent() && !Parent()->IsFocus()) Parent()->MakeFocus(true);
  if (!selected) Select();
}

void KzBoxControlChild::MouseMoved(QoPoint, uint32_t transit, const QoMessage* dragged) {
  rgb_color color;
  // Acting on entry alone keeps a drag from repeating this at every move inside the row.
  if (transit == QO_ENTERED_VIEW && FindColor(dragged, &color)) MakeFocus(true);
}

void KzBoxControlChild::MessageReceived(QoMessage* message) {
  rgb_color color;
  if (message->WasDropped() && FindColor(message, &color)) {
    SetColor(color);
    if (!selected) Select();
    return;
  }
  QoView::MessageReceived(message);
}

void KzBoxControlChild::DrawSelection() {
  if (selected) StrokeFrame(true);
}

// Draws the name and a colour swatch that starts 65 from the left edge. The rows' partial redraws
// count on that offset, so they have to change together.
void KzBoxControlChild::DrawLabelAndSwatch(rgb_color color, float swatchWidth) {
  QoRect bounds = Bounds();
  float baseline = bounds.bottom - 2;
  SetHighColor({0, 0, 0, 255});
  DrawString((std::string(Name()) + ":").c_str(), QoPoint(bounds.left + 2, baseline));
  QoRect swatch(bounds.left + 65, baseline - 12, bounds.left + 65 + swatchWidth, baseline);
  StrokeRect(swatch);
  SetHighColor(color);
  // The fill is inset by one to leave the black outline visible.
  FillRect(swatch.InsetByCopy(1, 1));
  SetHighColor({0, 0, 0, 255});
}

KzSyntaxStyleView::KzSyntaxStyleView(QoRect frame, const char* label, SyntaxStyle* style)
    : KzBoxControlChild(frame, label), style(style) {
  SetStyle(style);
}

void KzSyntaxStyleView::InvalidateText() {
  QoRect bounds = Bounds();
  // The text starts after the swatch, which spans 65 to 65 + 20 = 85, so the label and the swatch
  // needn't be redrawn.
  bounds.left += 85;
  Invalidate(bounds);
}

// Points the row at a record entry, which it doesn't own, and works out the font code from the
// names there. Call it again whenever those names change without going through the row, or GetFont
// will go on using the old code.
void KzSyntaxStyleView::SetStyle(SyntaxStyle* entry) {
  style = entry;
  QoFont font;
  font.SetFamilyAndStyle(FieldText(style->family).c_str(), FieldText(style->style).c_str());
  fontCode = font.FamilyAndStyle();
  Invalidate();
}

void KzSyntaxStyleView::SetFamilyAndStyle(const char* family, const char* styleName) {
  QoFont font;
  font.SetFamilyAndStyle(family, styleName);
  fontCode = font.FamilyAndStyle();
  CopyName(style->family, family);
  CopyName(style->style, styleName);
  InvalidateText();
}

// The reverse of SetStyle: the menu supplies a code, and the record gets the family and style
// names that belong to it.
void KzSyntaxStyleView::SetFontCode(uint32_t code) {
  if (code == fontCode) return;
  QoFont font;
  font.SetFamilyAndStyle(code);
  CopyName(style->family, font.Family());
  CopyName(style->style, font.Style());
  fontCode = code;
  InvalidateText();
}

void KzSyntaxStyleView::SetSize(float size) {
  if (size == style->size) return;
  style->size = size;
  InvalidateText();
}

// Takes the family and style from the cached code, not from the names, but size and colour
// straight from the record.
void KzSyntaxStyleView::GetFont(QoFont* font, rgb_color* color) const {
  font->SetFamilyAndStyle(fontCode);
  font->SetSize(style->size);
  *color = style->color;
}

void KzSyntaxStyleView::SetColor(rgb_color color) {
  if (SameColor(color, style->color)) return;
  style->color = color;
  QoRect bounds = Bounds();
  // Starts at the swatch's left edge; the label before it doesn't depend on the colour.
  bounds.left += 65;
  Invalidate(bounds);
}

void KzSyntaxStyleView::Draw(QoRect) {
  DrawLabelAndSwatch(style->color, 20);
  std::string text = FieldText(style->family) + " " + FieldText(style->style) + "/" +
                     std::to_string(static_cast<int>(style->size));
  DrawString(text.c_str(), QoPoint(Bounds().left + 91, Bounds().bottom - 2));
  DrawSelection();
}

KzEditorColorView::KzEditorColorView(QoRect frame, const char* label, rgb_color* color)
    : KzBoxControlChild(frame, label), color(color) {}

void KzEditorColorView::SetColor(rgb_color newColor) {
  if (SameColor(newColor, *color)) return;
  *color = newColor;
  Refresh();
}

// Also called by the panel when the record has changed behind the row, since Draw reads the colour
// through the pointer.
void KzEditorColorView::Refresh() {
  QoRect bounds = Bounds();
  bounds.left += 65;
  Invalidate(bounds);
}

void KzEditorColorView::Draw(QoRect) {
  DrawLabelAndSwatch(*color, 40);
  DrawSelection();
}

// Colours dropped on the colour control

ColorDropFilter::ColorDropFilter(QoColorControl* control)
    : QoMessageFilter(QO_ANY_DELIVERY, QO_ANY_SOURCE), control(control) {}

filter_result ColorDropFilter::Filter(QoMessage* message, QoHandler**) {
  rgb_color color;
  if (message->WasDropped() && control->IsEnabled() && FindColor(message, &color)) {
    // A dropped colour may carry any alpha; it is made opaque before it reaches the control and,
    // from there, the record.
    color.alpha = 255;
    control->SetColor(color);
    // The control must hold the new colour before this, because the panel answers the message by
    // reading the colour back from the control. A drop thus takes the same path as a choice made
    // in the control.
    control->Invoke();
    return QO_SKIP_MESSAGE;
  }
  return QO_DISPATCH_MESSAGE;
}

// The syntax styling panel

KzSyntaxStylePrefsView::KzSyntaxStylePrefsView(KzPreferencesWindow* owner, QoRect frame)
    : KzRecordPanel(owner, frame, "syntaxview") {
  SetViewAndLowColor(this, kBackground);
}

void KzSyntaxStylePrefsView::AttachedToWindow() {
  QoBox* box = MakeBox(this, "SyntaxStyling", "Syntax Styling");

  styleCheckBox = new QoCheckBox(QoRect(10, 16, 250, 32), "usestyles", "Use Syntax Styling",
                                 new QoMessage(kCheckBoxChanged));
  styleCheckBox->SetTarget(this);
  box->AddChild(styleCheckBox);

  styleBox = new KzBoxControl(QoRect(10, 36, 296, 122));
  SetViewAndLowColor(styleBox, kBackground);
  box->AddChild(styleBox);
  const char* labels[] = {"Text", "Comments", "Keywords", "Strings"};
  for (int i = 0; i < 4; ++i) {
    // Each row is 19 high with a step of 21: row 0 runs from 2 to 21 and row 3 from 65 to 84,
    // inside the box control's height of 86.
    rows[i] = new KzSyntaxStyleView(QoRect(2, 2 + 21 * i, 284, 21 + 21 * i), labels[i],
                                    &current.styles[i]);
    SetViewAndLowColor(rows[i], kBackground);
    styleBox->AddChild(rows[i]);
    rows[i]->KzTargeter::SetTarget(this);
  }

  fontMenu = MakeFontMenu(this);
  AddMenuField(box, QoRect(10, 128, 382, 148), "Font", fontMenu, 40);
  sizeMenu = MakeSizeMenu("fontmenu", this);
  AddMenuField(box, QoRect(10, 152, 160, 172), "Size", sizeMenu, 40);

  colorControl = MakeColorControl(QoPoint(10, 180));
  colorControl->SetTarget(this);
  box->AddChild(colorControl);

  sampleText = new QoTextView(QoRect(0, 0, 78, 82), "sampletext", QoRect(2, 2, 76, 80),
                              QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW);
  sampleText->SetText("The quick brown fox");
  sampleText->MakeSelectable(false);
  sampleText->MakeEditable(false);
  auto* frame = new QoScrollView("frame", sampleText, QO_FOLLOW_LEFT_TOP, 0, false, false);
  frame->MoveTo(302, 38);
  box->AddChild(frame);

  // Set once the menus, colour control and sample exist, because UpdateValues uses them without
  // checks of its own and relies on selectedRow being null until then.
  selectedRow = rows[0];
  rows[0]->SetSelected(true);
  UpdateValues();
}

// The entries stay at the same addresses; what changes is their names, from which SetStyle derives
// the font codes afresh. Rows not yet made are skipped.
void KzSyntaxStylePrefsView::RebindRows() {
  for (int i = 0; i < 4; ++i) {
    if (rows[i]) rows[i]->SetStyle(&current.styles[i]);
  }
}

void KzSyntaxStylePrefsView::ShowSample() {
  if (!sampleText || !selectedRow) return;
  QoFont font;
  rgb_color color;
  selectedRow->GetFont(&font, &color);
  sampleText->SetFontAndColor(&font, &color);
  sampleText->Invalidate();
}

void KzSyntaxStylePrefsView::SetData(QoMessage* message) {
  KzRecordPanel::SetData(message);
  // Must come between the two calls: the font codes depend on the data just set, and the sample
  // drawn by UpdateValues depends on the codes.
  RebindRows();
  UpdateValues();
}

void KzSyntaxStylePrefsView::RevertPrefs() {
  KzRecordPanel::RevertPrefs();
  // The restored names give the rows their font codes again.
  RebindRows();
  UpdateValues();
}

void KzSyntaxStylePrefsView::FactorySettings() {
  // Clearing first means a field that the defaults leave alone ends up zero instead of keeping its
  // old value.
  current = {};
  SyntaxPrefsDefaults(&current);
  RebindRows();
  UpdateValues();
  ValueChanged();
}

void KzSyntaxStylePrefsView::UpdateValues() {
  if (!selectedRow) return;
  styleCheckBox->SetValue(current.useSyntaxStyling ? QO_CONTROL_ON : QO_CONTROL_OFF);
  const SyntaxStyle& style = *selectedRow->Style();
  std::string label = FieldText(style.family) + " " + FieldText(style.style);
  // Font items are looked up by "family style". If the stored font isn't in the menu, the fixed
  // font's item is marked instead.
  QoMenuItem* item = fontMenu->FindItem(label.c_str());
  if (!item) {
    QoFont fixed = QoFont::Fixed();
    item = fontMenu->FindItem((std::string(fixed.Family()) + " " + fixed.Style()).c_str());
  }
  MarkItem(item);
  // Sizes outside 6 to 24 mark the item for 12: a stored 30 shows as 12 in the menu, yet the row
  // and the sample still use 30.
  float size = style.size >= 6 && style.size <= 24 ? style.size : 12;
  MarkItem(sizeMenu->FindItem(std::to_string(static_cast<int>(size)).c_str()));
  colorControl->SetColor(style.color);
  ShowSample();
}

void KzSyntaxStylePrefsView::MessageReceived(QoMessage* message) {
  switch (message->what) {
    case kCheckBoxChanged:
      current.useSyntaxStyling = styleCheckBox->Value() == QO_CONTROL_ON;
      ValueChanged();
      return;
    case kRowClicked:
      if (KzSyntaxStyleView* row = SelectSource(message, rows)) {
        if (!styleBox->IsFocus()) styleBox->MakeFocus(true);
        // Has to be set before UpdateValues, which loads the controls from whichever row this
        // names.
        selectedRow = row;
        UpdateValues();
        ValueChanged();
      }
      return;
    case kFontChosen: {
      int32_t code = 0;
      if (!selectedRow || message->FindInt32("FontFamStyle", &code) != QO_OK) return;
      // The code travels as a signed 32-bit value and is turned back into the unsigned form that
      // the font calls take.
      selectedRow->SetFontCode(static_cast<uint32_t>(code));
      ShowSample();
      ValueChanged();
      return;
    }
    case kSizeChosen: {
      // The size comes from the label of the chosen menu item, so those labels must begin with a
      // number; otherwise nothing changes.
      QoMenuItem* item = nullptr;
      float size;
      if (!selectedRow ||
          message->FindPointer("source", reinterpret_cast<void**>(&item)) != QO_OK || !item ||
          std::sscanf(item->Label(), "%f", &size) != 1)
        return;
      selectedRow->SetSize(size);
      ShowSample();
      ValueChanged();
      return;
    }
    case kColorChosen:
      if (!selectedRow) return;
      selectedRow->SetColor(colorControl->ValueAsColor());
      ShowSample();
      ValueChanged();
      return;
    default: KzRecordPanel::MessageReceived(message);
  }
}

// The editor settings panel

KzEditorColorsPrefsView::KzEditorColorsPrefsView(KzPreferencesWindow* owner, QoRect frame)
    : KzRecordPanel(owner, frame, "colorsview") {
  SetViewAndLowColor(this, kBackground);
}

void KzEditorColorsPrefsView::AttachedToWindow() {
  QoBox* box = MakeBox(this, "colors", "Editor Settings");
  QoFont bold = QoFont::Bold();
  const std::pair<QoCheckBox**, const char*> checks[] = {
      {&balanceCheckBox, "Balance while typing"},
      {&relaxedParsingCheckBox, "Relaxed C popup parsing"},
      {&sortPopupCheckBox, "Sort function popup"}};
  // Running top edge of the layout. The three check boxes take it from 16 to 76, the delay field
  // then to 100, the next check box to 124 and the title to 142, where the colour rows start; the
  // colour control lands at 194.
  float top = 16;
  for (auto [check, label] : checks) {
    *check = new QoCheckBox(QoRect(10, top, 300, top + 16), "balance", label,
                            new QoMessage(kCheckBoxChanged));
    (*check)->SetTarget(this);
    box->AddChild(*check);
    top += 20;
  }
  flashingDelayControl =
      new KzTextControl(QoRect(10, top, 180, top + 18), "tc1", "Flashing Delay:", "",
                        new QoMessage(kTextChangedMessage));
  flashingDelayControl->SetFont(&bold);
  // The divider grows with the bold font, so the label keeps 8 units of room before the field even
  // where it is wider than 82.
  flashingDelayControl->SetDivider(std::max(90.f, bold.StringWidth("Flashing Delay:") + 8));
  flashingDelayControl->SetTarget(this);
  flashingDelayTextView = flashingDelayControl->TextView();
  // Two bytes, with non-digits refused below, limit typed delays to 0 to 99.
  flashingDelayTextView->SetMaxBytes(2);
  DisallowControlChars(flashingDelayTextView);
  DisallowNonDigits(flashingDelayTextView);
  flashingDelayTextView->SetTabWidth(QoFont::Plain().StringWidth("M"));
  box->AddChild(flashingDelayControl);
  top += 24;
  rememberSelectionCheckBox =
      new QoCheckBox(QoRect(10, top, 300, top + 16), "selection", "Remember Selection Position",
                     new QoMessage(kCheckBoxChanged));
  rememberSelectionCheckBox->SetTarget(this);
  box->AddChild(rememberSelectionCheckBox);
  top += 24;
  auto* title = new QoStringView(QoRect(10, top, 200, top + 14), "st1", "Color Settings:");
  title->SetFont(&bold);
  SetViewAndLowColor(title, kBackground);
  box->AddChild(title);
  top += 18;

  colorBox = new KzBoxControl(QoRect(10, top, 130, top + 46));
  SetViewAndLowColor(colorBox, kBackground);
  box->AddChild(colorBox);
  // Both rows write straight into the record through these pointers, so choosing a colour needs no
  // copying back.
  hiliteRow = new KzEditorColorView(QoRect(2, 2, 118, 21), "Hilite", &current.hiliteColor);
  backgroundRow =
      new KzEditorColorView(QoRect(2, 23, 118, 42), "Background", &current.backgroundColor);
  for (KzEditorColorView* row : {hiliteRow, backgroundRow}) {
    SetViewAndLowColor(row, kBackground);
    colorBox->AddChild(row);
    row->KzTargeter::SetTarget(this);
  }
  colorControl = MakeColorControl(QoPoint(10, top + 52));
  colorControl->SetTarget(this);
  box->AddChild(colorControl);

  selectedRow = hiliteRow;
  hiliteRow->SetSelected(true);
  UpdateValues();
}

void KzEditorColorsPrefsView::RevertPrefs() {
  KzRecordPanel::RevertPrefs();
  // No rebinding is needed here, unlike in the syntax panel: these rows keep nothing derived from
  // the record and read their colour at each draw.
  UpdateValues();
}

void KzEditorColorsPrefsView::FactorySettings() {
  current = {};
  AppEditorPrefsDefaults(&current);
  UpdateValues();
  ValueChanged();
}

void KzEditorColorsPrefsView::UpdateValues() {
  if (!selectedRow) return;
  auto show = [](QoCheckBox* box, uint8_t on) {
    box->SetValue(on ? QO_CONTROL_ON : QO_CONTROL_OFF);
  };
  show(balanceCheckBox, current.balanceWhileTyping);
  show(relaxedParsingCheckBox, current.relaxedPopupParsing);
  show(sortPopupCheckBox, current.sortFunctionPopup);
  show(rememberSelectionCheckBox, current.rememberSelection);
  flashingDelayControl->SetText(std::to_string(current.flashDelay).c_str());
  // The colours may have been replaced without SetColor, so the rows have to be told to redraw.
  hiliteRow->Refresh();
  backgroundRow->Refresh();
  colorControl->SetColor(selectedRow == hiliteRow ? current.hiliteColor : current.backgroundColor);
}

void KzEditorColorsPrefsView::MessageReceived(QoMessage* message) {
  switch (message->what) {
    case kRowClicked: {
      // SelectSource takes an array, while this panel keeps its two rows as separate members.
      KzEditorColorView* rows[] = {hiliteRow, backgroundRow};
      if (KzEditorColorView* row = SelectSource(message, rows)) {
        if (!colorBox->IsFocus()) colorBox->MakeFocus(true);
        selectedRow = row;
        UpdateValues();
        ValueChanged();
      }
      return;
    }
    case kColorChosen:
      if (selectedRow) selectedRow->SetColor(colorControl->ValueAsColor());
      ValueChanged();
      return;
    case kCheckBoxChanged:
    case kTextChangedMessage: {
      // The check boxes share one message, so instead of working out the sender, the handler reads
      // back every check box and the delay. Those that weren't touched still show the record's
      // values and write them unchanged.
      auto on = [](QoCheckBox* box) -> uint8_t { return box->Value() == QO_CONTROL_ON; };
      current.balanceWhileTyping = on(balanceCheckBox);
      current.relaxedPopupParsing = on(relaxedParsingCheckBox);
      current.sortFunctionPopup = on(sortPopupCheckBox);
      current.rememberSelection = on(rememberSelectionCheckBox);
      current.flashDelay = flashingDelayControl->IntValue();
      ValueChanged();
      return;
    }
    default: KzRecordPanel::MessageReceived(message);
  }
}
