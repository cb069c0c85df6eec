/*
 * Edits the linker of a project and its table of file kinds, and tracks whether either differs
 * from what was last saved. The list view holds the working rows and `current` the rest of the
 * record, while `savedRows` and `saved` are the baseline for comparison. Selecting a row copies it
 * into `editRow` and the controls; RowFromControls reads them back, and the table takes the result
 * only on Add or Change. Edits to the table or a menu choice end in ValueChanged, which compares
 * with the baseline and refreshes the buttons, while typing only refreshes the buttons. The list
 * exists from construction but the controls only after AttachedToWindow, so data may be set before
 * the panel is shown.
 */
#include "ide/settings/panels/TargetPanel.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ide/addons/KzPlugInLinker.h"
#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/services/PlugInKeeper.h"
#include "ide/app/services/PreferencesWindow.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/app/widgets/KzFocusBox.h"
#include "ide/app/widgets/KzPathMenu.h"
#include "ide/app/widgets/KzTextView.h"
#include "platform/app/List.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Font.h"
#include "platform/interface/Menu.h"
#include "platform/interface/ScrollBar.h"

namespace {

constexpr rgb_color kBackground = {235, 235, 235, 255};
// The flags menu: the five stages, a separator, then "Has Resources".
constexpr int32_t kStageItems = 5;
// Index 5 is the separator, which is why this is not kStageItems.
constexpr int32_t kResourcesItem = 6;
// A label's position is the stage number stored in a row: "Link Stage" at index 3 is saved as
// stage 3. Reordering the labels would change the meaning of rows already saved.
const char* const kFlagLabels[] = {"Ignored by Make", "Precompile Stage", "Compile Stage",
                                   "Link Stage", "PostLink Stage"};

// strnlen stops at the end of the field, so a text that fills it with no terminator is still read
// within bounds. The view points into the record and must not outlive it.
template <size_t N>
std::string_view Text(const char (&field)[N]) {
  return std::string_view(field, strnlen(field, N));
}

// Clearing the field first leaves nothing of a longer old text, and copying at most N - 1 bytes
// keeps a terminator. With N = 8, a ten-byte text is cut to its first 7 bytes.
template <size_t N>
void CopyText(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// A null item clears every mark. LoadSelectedRow uses that for a tool the menu lacks, and
// RowFromControls then finds nothing marked.
void MarkOnly(QoMenu* menu, QoMenuItem* item) {
  for (int32_t i = 0; i < menu->CountItems(); ++i) {
    QoMenuItem* other = menu->ItemAt(i);
    if (other != item && other->IsMarked()) other->SetMarked(false);
  }
  if (item && !item->IsMarked()) item->SetMarked(true);
}

QoMenuItem* Source(QoMessage* message) {
  QoMenuItem* item = nullptr;
  if (message->FindPointer("source", reinterpret_cast<void**>(&item)) != QO_OK) return nullptr;
  return item;
}

// Draws a small page, a framed white sheet with text lines at y = 4, 7 and 10, as the face of the
// flags menu.
QoPicture FlagsPicture() {
  QoView canvas(QoRect(0, 0, 15, 15), "picture", 0, 0);
  QoPicture picture;
  canvas.BeginPicture(&picture);
  canvas.SetHighColor({255, 255, 255, 255});
  canvas.FillRect(QoRect(2, 1, 13, 14));
  canvas.SetHighColor({80, 80, 80, 255});
  canvas.StrokeRect(QoRect(2, 1, 13, 14));
  for (float y = 4; y <= 11; y += 3) canvas.StrokeLine(QoPoint(5, y), QoPoint(10, y));
  canvas.EndPicture();
  return picture;
}

}  // namespace

bool RowsEqual(const TargetRec& a, const TargetRec& b) {
  // Texts are compared only up to their terminators, so leftover bytes after them do not make two
  // rows differ.
  return a.stage == b.stage && a.flags == b.flags && RowsShareKey(a, b) &&
         Text(a.toolName) == Text(b.toolName);
}

bool RowsShareKey(const TargetRec& a, const TargetRec& b) {
  return Text(a.fileType) == Text(b.fileType) && Text(a.extension) == Text(b.extension);
}

// Equal keys give false both ways, which InsertInOrder relies on. A row with type "text/plain"
// comes before one with only the extension "a", since having a type decides before any text is
// compared.
bool RowSortsBefore(const TargetRec& a, const TargetRec& b) {
  bool aTyped = a.fileType[0] != '\0', bTyped = b.fileType[0] != '\0';
  if (aTyped != bTyped) return aTyped;
  if (aTyped && Text(a.fileType) != Text(b.fileType)) return Text(a.fileType) < Text(b.fileType);
  return Text(a.extension) < Text(b.extension);
}

// The table

KzTargetListView::KzTargetListView(QoRect frame)
    : KzDLOGListView(frame, "listview", QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW | QO_NAVIGABLE) {
  multipleSelection_ = false;
}

// The rows must be freed here: once this destructor has finished, a virtual call from the base
// class no longer reaches the DeleteItem below, which knows the items are TargetRec.
KzTargetListView::~KzTargetListView() { DeleteAllItems(); }

void KzTargetListView::DeleteItem(void* item) { delete static_cast<TargetRec*>(item); }

void KzTargetListView::DrawItem(int32_t row, void* item, QoRect frame, QoRect update) {
  KzDLOGListView::DrawItem(row, item, frame, update);
  const auto& rec = *static_cast<const TargetRec*>(item);
  float baseline = frame.bottom - FontHeight().descent;
  // A text ends before the next column, cut with an ellipsis where it would reach it.
  auto draw = [&](float x, float next, const std::string& text) {
    if (text.empty()) return;
    const std::string shown = Font().Truncated(text, next - x - 4);
    DrawString(shown.c_str(), QoPoint(frame.left + x, baseline));
  };
  // The x positions are those of the headings made in AttachedToWindow, so both lists must change
  // together. The file type, for example, has 165 - 5 - 4 = 156 units before it is cut.
  draw(5, 165, std::string(Text(rec.fileType)));
  if (rec.extension[0]) draw(165, 215, "." + std::string(Text(rec.extension)));
  draw(215, 275, rec.stage == 0 ? "-" : std::to_string(rec.stage));
  if (rec.flags & TargetRec::kHasResources) draw(275, 310, "+");
  draw(310, frame.Width(), std::string(Text(rec.toolName)));
}

int32_t KzTargetListView::Selected() const {
  int32_t row = -1;
  return FirstSelected(&row) ? row : -1;
}

// Stops at the first row that the new one sorts before, so a row with an equal key goes after
// those already there. Inserting b into a, b, c passes a and b and lands at index 2.
void KzTargetListView::InsertInOrder(const TargetRec& row) {
  int32_t at = 0;
  while (at < CountRows() && !RowSortsBefore(row, *RowAt(at))) ++at;
  InsertRows(at, new TargetRec(row), DefaultRowHeight());
}

void KzTargetListView::DeleteAll() {
  if (CountRows() > 0) DeleteRows(0, CountRows(), true);
}

// The panel

KzTargetView::KzTargetView(KzPreferencesWindow* owner, QoRect frame)
    : KzPreferencesView(owner, frame, "targetview", QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW) {
  SetViewAndLowColor(this, kBackground);
  // Made here rather than in AttachedToWindow because SetData and GetData work on the rows even
  // when the panel has not been attached.
  listView = new KzTargetListView(QoRect(0, 0, 372, 110));
}

KzTargetView::~KzTargetView() {
  // Not yet given to the window's views when the panel was never attached.
  if (!listView->Parent()) delete listView;
}

void KzTargetView::AttachedToWindow() {
  QoFont bold = QoFont::Bold();
  QoFont plain = QoFont::Plain();
  auto* box = new QoBox(Bounds(), "targetbox");
  box->SetLabel("Targets");
  box->SetFont(&bold);
  SetViewAndLowColor(box, kBackground);
  AddChild(box);

  linkerMenu = new QoPopUpMenu("tools", true, true);
  KzPlugInKeeper::BuildLinkerMenu(linkerMenu);
  linkerMenu->SetTargetForItems(QoMessenger(this));
  auto* linkerField = new QoMenuField(QoRect(10, 18, 300, 38), "targetsbar", "Target:", linkerMenu);
  linkerField->SetFont(&bold);
  linkerField->SetDivider(bold.StringWidth("Target:") + 8);
  box->AddChild(linkerField);

  // Each heading ends 2 units before the next one starts, and the last is given 70 units.
  // "Filetype" thus runs from 12 + 5 = 17 to 12 + 163 = 175.
  const std::pair<const char*, float> headings[] = {{"Filetype", 5},
                                                    {"Extension", 165},
                                                    {"Make Stage", 215},
                                                    {"Resources", 275},
                                                    {"Tool Name", 310}};
  QoFont small = plain;
  small.SetSize(10);
  for (size_t i = 0; i < std::size(headings); ++i) {
    auto [label, x] = headings[i];
    float right = i + 1 < std::size(headings) ? headings[i + 1].second - 2 : x + 70;
    auto* heading = new QoStringView(QoRect(12 + x, 42, 12 + right, 56), label, label);
    heading->SetFont(&small);
    SetViewAndLowColor(heading, kBackground);
    box->AddChild(heading);
  }

  auto* focusBox = new KzFocusBox(QoRect(8, 57, 392, 173), "focusbox");
  box->AddChild(focusBox);
  listView->SetFont(&plain);
  auto* frame = new QoScrollView("frame", listView, QO_FOLLOW_LEFT_TOP, 0, false, true);
  frame->MoveTo(10, 59);
  box->AddChild(frame);
  listView->SetFocusBox(focusBox);
  listView->SetTarget(this);

  fileTypeText = new KzTextControl(QoRect(10, 180, 250, 198), "ft", "File Type:", "",
                                   new QoMessage(kTextChangedMessage));
  extensionText = new KzTextControl(QoRect(10, 202, 170, 220), "ext", "Extension:", "",
                                    new QoMessage(kTextChangedMessage));
  // Both dividers are measured from "Tool Name:", the label of the menu below, so that the three
  // fields line up.
  for (auto [control, length] : {std::pair{fileTypeText, 63}, std::pair{extensionText, 7}}) {
    control->SetFont(&bold);
    control->SetDivider(bold.StringWidth("Tool Name:") + 8);
    control->SetTarget(this);
    control->TextView()->SetMaxBytes(length);
    control->TextView()->SetTabWidth(plain.StringWidth("M"));
    DisallowControlChars(control->TextView());
    box->AddChild(control);
  }

  toolMenu = new QoPopUpMenu("tools", true, true);
  toolMenu->AddItem(new QoMenuItem("<none>", new QoMessage(kTargetToolChosen)));
  toolMenu->AddSeparatorItem();
  toolMenu->SetTargetForItems(QoMessenger(this));
  auto* toolField = new QoMenuField(QoRect(10, 224, 300, 244), "toolsbar", "Tool Name:", toolMenu);
  toolField->SetFont(&bold);
  toolField->SetDivider(bold.StringWidth("Tool Name:") + 8);
  box->AddChild(toolField);

  auto* flags = new QoPopUpMenu("flags", false, false);
  for (const char* label : kFlagLabels)
    flags->AddItem(new QoMenuItem(label, new QoMessage(kTargetFlagChosen)));
  flags->AddSeparatorItem();
  flags->AddItem(new QoMenuItem("Has Resources", new QoMessage(kTargetFlagChosen)));
  flags->SetTargetForItems(QoMessenger(this));
  flagsMenu = flags;
  auto* flagsField = new KzPictureMenuField(QoRect(260, 180, 330, 198), "flags",
                                            "Flags:", new QoPicture(FlagsPicture()), flags);
  flagsField->SetFont(&bold);
  SetViewAndLowColor(flagsField, kBackground);
  flagsField->SetDivider(bold.StringWidth("Flags:") + 6);
  flagsField->SetMenuFrame(QoRect(0, 0, 15, 15));
  box->AddChild(flagsField);

  const std::tuple<QoButton**, const char*, uint32_t, float> buttons[] = {
      {&addButton, "Add", kAddTargetRow, 200},
      {&changeButton, "Change", kChangeTargetRow, 265},
      {&removeButton, "Remove", kRemoveTargetRow, 330}};
  for (auto [button, label, what, x] : buttons) {
    *button = new QoButton(QoRect(x, 249, x + 60, 270), "add", label, new QoMessage(what));
    (*button)->SetTarget(this);
    (*button)->SetEnabled(false);
    box->AddChild(*button);
  }

  // SetData may have run before the controls existed, so the linker menu is brought in line with
  // `current` now. UpdateButtons comes after ClearControls because it reads the menus' marks.
  ClearControls();
  SyncLinkerMenu();
  UpdateButtons();
  listView->MakeFocus(true);
}

// Does nothing before the panel is attached, so names passed earlier are not kept. Each call
// appends without looking for repeats, and the target is set again to cover the new items.
void KzTargetView::SetToolNames(const QoList* names) {
  if (!toolMenu) return;
  for (int32_t i = 0; i < names->CountItems(); ++i) {
    toolMenu->AddItem(new QoMenuItem(static_cast<const char*>(names->ItemAt(i)),
                                     new QoMessage(kTargetToolChosen)));
  }
  toolMenu->SetTargetForItems(QoMessenger(this));
}

void KzTargetView::ClearControls() {
  if (!fileTypeText) return;
  fileTypeText->SetText("");
  extensionText->SetText("");
  // MarkOnly also clears "Has Resources" in the flags menu, since that item is not the one it is
  // given.
  MarkOnly(toolMenu, toolMenu->ItemAt(0));
  MarkOnly(flagsMenu, flagsMenu->ItemAt(0));
}

// Starts from the loaded row so that whatever the controls cannot express is carried over. The
// flags are the exception: they are rebuilt from the one menu item. Needs the controls to exist,
// which UpdateButtons checks before calling.
TargetRec KzTargetView::RowFromControls() const {
  TargetRec row = editRow;
  row.reserved0 = 0;
  CopyText(row.fileType, fileTypeText->Text());
  CopyText(row.extension, extensionText->Text());
  // With no tool marked (the loaded row's tool is not in the menu) the row keeps its own.
  if (QoMenuItem* tool = toolMenu->FindMarked()) {
    if (toolMenu->IndexOf(tool) == 0)
      CopyText(row.toolName, "");
    else
      CopyText(row.toolName, tool->Label());
  }
  // A loaded stage of 5 or more has no menu item, so nothing is marked, the loop finds nothing and
  // the row keeps its stage.
  for (int32_t stage = 0; stage < kStageItems; ++stage) {
    if (flagsMenu->ItemAt(stage)->IsMarked()) {
      row.stage = static_cast<uint8_t>(stage);
      break;
    }
  }
  row.flags = flagsMenu->ItemAt(kResourcesItem)->IsMarked() ? TargetRec::kHasResources : 0;
  return row;
}

void KzTargetView::LoadSelectedRow() {
  int32_t selected = listView->Selected();
  if (selected < 0) {
    ClearControls();
  } else {
    // A copy, not a pointer: the table's row stays untouched while the controls are edited, and
    // UpdateButtons can tell what has changed since loading.
    editRow = *listView->RowAt(selected);
    if (fileTypeText) {
      fileTypeText->SetText(std::string(Text(editRow.fileType)).c_str());
      extensionText->SetText(std::string(Text(editRow.extension)).c_str());
      QoMenuItem* tool = editRow.toolName[0]
                             ? toolMenu->FindItem(std::string(Text(editRow.toolName)).c_str())
                             : toolMenu->ItemAt(0);
      MarkOnly(toolMenu, tool);
      for (int32_t stage = 0; stage < kStageItems; ++stage)
        flagsMenu->ItemAt(stage)->SetMarked(stage == editRow.stage);
      flagsMenu->ItemAt(kResourcesItem)->SetMarked(editRow.flags & TargetRec::kHasResources);
    }
  }
  UpdateButtons();
}

// Add needs a key that no row has yet, while Change needs a selection and some difference from the
// loaded row. If the selected row is "text/plain" with "txt" and only its stage is altered,
// `exists` and `differs` are both true, so Change is enabled and Add is not.
void KzTargetView::UpdateButtons() {
  if (!addButton) return;
  TargetRec candidate = RowFromControls();
  bool hasText = candidate.fileType[0] || candidate.extension[0];
  bool differs = !RowsEqual(candidate, editRow);
  bool exists = false;
  for (int32_t row = 0; row < listView->CountRows() && !exists; ++row)
    exists = RowsShareKey(*listView->RowAt(row), candidate);
  bool selected = listView->Selected() >= 0;
  addButton->SetEnabled(hasText && differs && !exists);
  changeButton->SetEnabled(selected && hasText && differs);
  removeButton->SetEnabled(selected);
}

// "Has Resources" toggles on its own, while the stages exclude one another. Choosing the stage
// already marked falls back to stage 0: with "Compile Stage" marked, choosing it again marks
// "Ignored by Make".
void KzTargetView::ChooseFlag(QoMenuItem* item) {
  int32_t index = flagsMenu->IndexOf(item);
  if (index == kResourcesItem) {
    item->SetMarked(!item->IsMarked());
  } else if (index >= 0 && index < kStageItems) {
    if (item->IsMarked()) index = 0;
    for (int32_t stage = 0; stage < kStageItems; ++stage)
      flagsMenu->ItemAt(stage)->SetMarked(stage == index);
  }
}

// The item's index is also the linker's index in the keeper, so the linker menu must keep the
// order BuildLinkerMenu gave it. If no linker is found, the current name stays.
void KzTargetView::ChooseLinker(QoMenuItem* item) {
  KzPlugInLinker* linker = nullptr;
  if (item && KzPlugInKeeper::GetLinker(&linker, linkerMenu->IndexOf(item)) && linker)
    CopyText(current.linkerName, linker->GetLinkerName());
}

// The record stores the linker's name but the menu shows its target name, so the linker has to be
// looked up to get from one to the other. An unknown linker marks the first item and leaves
// `current` as it is.
void KzTargetView::SyncLinkerMenu() {
  if (!linkerMenu || linkerMenu->CountItems() == 0) return;
  std::string name(Text(current.linkerName));
  QoMenuItem* item = nullptr;
  if (KzPlugInLinker* linker = KzPlugInKeeper::FindLinker(name.c_str()))
    item = linkerMenu->FindItem(linker->GetTargetName());
  MarkOnly(linkerMenu, item ? item : linkerMenu->ItemAt(0));
}

void KzTargetView::MessageReceived(QoMessage* message) {
  switch (message->what) {
    case kListSelectionMessage: LoadSelectedRow(); return;
    case kAddTargetRow: {
      TargetRec row = RowFromControls();
      // With the new row as the loaded one, the controls no longer differ from it, so Add goes off
      // when ValueChanged refreshes the buttons.
      editRow = row;
      listView->InsertInOrder(row);
      ValueChanged();
      return;
    }
    case kChangeTargetRow: {
      int32_t selected = listView->Selected();
      if (selected < 0) return;
      *listView->RowAt(selected) = RowFromControls();
      editRow = *listView->RowAt(selected);
      listView->InvalidateRow(selected);
      ValueChanged();
      return;
    }
    case kRemoveTargetRow: {
      int32_t selected = listView->Selected();
      if (selected >= 0) listView->DeleteRows(selected, 1, true);
      ValueChanged();
      return;
    }
    case kTargetFlagChosen:
      if (QoMenuItem* item = Source(message)) ChooseFlag(item);
      ValueChanged();
      return;
    // No field is updated here, because the tool is read from the menu's mark when a row is built.
    case kTargetToolChosen: ValueChanged(); return;
    case kTextChangedMessage: UpdateButtons(); return;
    case kTargetLinkerChosen:
      ChooseLinker(Source(message));
      ValueChanged();
      return;
    // Dropped data is swallowed here instead of going on to the base class.
    case QO_SIMPLE_DATA: return;
    default: KzPreferencesView::MessageReceived(message);
  }
}

std::vector<TargetRec> KzTargetView::TableRows() const {
  std::vector<TargetRec> rows;
  for (int32_t row = 0; row < listView->CountRows(); ++row) rows.push_back(*listView->RowAt(row));
  return rows;
}

void KzTargetView::ReplaceRows(const std::vector<TargetRec>& rows) {
  listView->DeleteAll();
  for (const TargetRec& row : rows) listView->InsertInOrder(row);
}

// The table decides the row count, so it is put into the record before the record is added. With
// no rows the rows entry is left alone, and SetData does not look at it when the count is 0.
void KzTargetView::GetData(QoMessage* message, bool placeholderOnly) {
  current.rowCount = listView->CountRows();
  message->RemoveName(Target::kName);
  message->AddData(Target::kName, kSettingsType, &current, sizeof current);
  if (placeholderOnly || current.rowCount == 0) return;
  std::vector<TargetRec> rows = TableRows();
  message->RemoveName(Target::kRowsName);
  message->AddData(Target::kRowsName, kSettingsType, rows.data(), rows.size() * sizeof(TargetRec));
}

void KzTargetView::SetData(QoMessage* message) {
  const void* bytes = nullptr;
  ssize_t size = 0;
  // A missing record or one of another size leaves the panel as it was.
  if (message->FindData(Target::kName, kSettingsType, &bytes, &size) != QO_OK ||
      size != static_cast<ssize_t>(sizeof(Target)))
    return;
  std::memcpy(static_cast<void*>(&current), bytes, sizeof current);
  SettingsRecord_EndTexts(current);
  saved = current;
  std::vector<TargetRec> rows;
  if (current.rowCount > 0 &&
      message->FindData(Target::kRowsName, kSettingsType, &bytes, &size) == QO_OK && size > 0) {
    // Takes the smaller of the stated count and the whole records present, so the copy cannot run
    // past the data. A count of 5 with bytes for 3 rows loads 3, and a partial record at the end
    // is dropped.
    size_t count = std::min<size_t>(current.rowCount, size / sizeof(TargetRec));
    rows.resize(count);
    std::memcpy(static_cast<void*>(rows.data()), bytes, count * sizeof(TargetRec));
    for (TargetRec& row : rows) SettingsRecord_EndTexts(row);
  }
  ReplaceRows(rows);
  savedRows = TableRows();
  // Cleared before UpdateButtons, which would otherwise compare the emptied controls with a row of
  // the previous data.
  editRow = {};
  ClearControls();
  UpdateButtons();
  SyncLinkerMenu();
}

// Makes the present state the new baseline for ValueChanged and RevertPrefs. The linker's name is
// posted on every save, changed or not, provided the panel is in a window.
void KzTargetView::SavePrefs() {
  savedRows = TableRows();
  editRow = {};
  saved = current;
  SetDirty(false);
  if (Window()) {
    QoMessage message(kLinkerChanged);
    message.AddString("NewLinkerName", std::string(Text(current.linkerName)).c_str());
    Window()->PostMessage(&message);
  }
}

// Rows and record are both restored before ValueChanged, which then finds no difference and clears
// the dirty state.
void KzTargetView::RevertPrefs() {
  ReplaceRows(savedRows);
  editRow = {};
  current = saved;
  SyncLinkerMenu();
  UpdateValues();
  ValueChanged();
}

// The baseline is left alone, so the panel counts as changed only if the defaults differ from what
// was last saved, and a revert can still undo this.
void KzTargetView::FactorySettings() {
  Target factory{};
  TargetBlock rows;
  TargetDefaults(&factory, &rows);
  current = factory;
  // Keeps no more rows than the record states; a negative count is taken as 0, which would
  // otherwise become a huge size_t.
  rows.resize(std::min<size_t>(rows.size(), std::max(factory.rowCount, 0)));
  ReplaceRows(std::vector<TargetRec>(rows.begin(), rows.end()));
  SyncLinkerMenu();
  editRow = {};
  UpdateValues();
  ValueChanged();
}

void KzTargetView::ValueChanged() {
  std::vector<TargetRec> table = TableRows();
  bool dirty =
      table.size() != savedRows.size() || Text(current.linkerName) != Text(saved.linkerName);
  // Each table row stands for at most one saved row.
  std::vector<bool> used(table.size(), false);
  // Compares the rows regardless of order. With A, A saved and A, B in the table, the first A
  // claims the table's A, the second finds it used and B unequal, and the panel is dirty. Since
  // the sizes match, finding every saved row proves the tables equal.
  for (size_t s = 0; s < savedRows.size() && !dirty; ++s) {
    bool found = false;
    for (size_t t = 0; t < table.size() && !found; ++t) {
      if (!used[t] && RowsEqual(savedRows[s], table[t])) used[t] = found = true;
    }
    dirty = !found;
  }
  // The change is announced only when the state flips, not on each edit.
  if (dirty != IsDirty()) {
    SetDirty(dirty);
    PostModified();
  }
  UpdateButtons();
}
