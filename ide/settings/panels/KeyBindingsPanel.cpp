// The key-binding panel: its list of commands, the edited and the saved set, the prefix-key
// time-out, the Change Binding dialog that it opens and whose answers it checks for conflicts, and
// key-binding files.
//
// The panel edits two sets of its own; the list's rows mirror the edited one. Streams are compared
// byte for byte to tell whether the edited set differs from the saved one.
#include "ide/settings/panels/KeyBindingsPanel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "ide/app/commands/Commands.h"
#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/app/widgets/KzAlert.h"
#include "ide/app/widgets/KzFocusBox.h"
#include "ide/app/widgets/KzTextView.h"
#include "ide/editor/window/WindowState.h"
#include "ide/settings/panels/BindingWindow.h"
#include "ide/settings/panels/KeyGlyphs.h"
#include "platform/app/AppDefs.h"
#include "platform/interface/Controls.h"
#include "platform/interface/FilePanel.h"
#include "platform/interface/Font.h"
#include "platform/interface/ScrollBar.h"
#include "platform/kernel/Status.h"
#include "platform/storage/Directory.h"
#include "platform/storage/Entry.h"
#include "platform/storage/File.h"
#include "platform/storage/NodeInfo.h"
#include "platform/storage/Stream.h"

namespace {

constexpr rgb_color kBackground = {235, 235, 235, 255};
constexpr rgb_color kFocusBoxColour = {144, 144, 144, 255};
constexpr const char* kRecordName = kKeyBindingsRecordName;
// The placeholder that only names the record.
constexpr int32_t kPlaceholderSize = 4;
// Where a binding row draws its keys: two bands at the row's right end, so that the longest
// command names stay clear of them.
constexpr float kPrimaryBandWidth = 50;
constexpr float kAlternateBandWidth = 100;
constexpr float kKeysMargin = 6;
constexpr int32_t kTimeoutDigits = 3;
constexpr int32_t kEditorCommandsGroup = 6;

// The view borrows the stream's buffer, so it holds only while the stream lives and isn't written
// to.
std::string_view StreamBytes(const QoMallocIO& stream) {
  return {static_cast<const char*>(stream.Buffer()), stream.BufferLength()};
}

bool SameSets(const KzKeyBindingManager& a, const KzKeyBindingManager& b) {
  QoMallocIO first, second;
  a.WriteHost(&first);
  b.WriteHost(&second);
  return StreamBytes(first) == StreamBytes(second);
}

// Both keys are zeroed, but the command number stays, because IsRowOf later finds the row by it.
BindInfo Unbound(int32_t command) {
  BindInfo info{};
  info.command = command;
  return info;
}

// A new empty file in the folder, named after `name` and hidden.
status_t CreateFileBeside(const QoDirectory& folder, const std::string& name, QoEntry* out) {
  // For "Keys" the names tried are ".Keys.saving", then ".Keys.saving1", ".Keys.saving2" and so
  // on, until one is free.
  std::string tempName = "." + name + ".saving";
  for (int32_t number = 1; QoEntry(&folder, tempName.c_str()).Exists(); ++number) {
    tempName = "." + name + ".saving" + std::to_string(number);
  }
  out->SetTo(&folder, tempName.c_str());
  // If the name was taken after the loop looked, creation fails instead of opening that file.
  QoFile created(out, QO_READ_WRITE | QO_CREATE_FILE | QO_FAIL_IF_EXISTS);
  return created.InitCheck();
}

// A command that the table doesn't know gives an empty name.
std::string CommandName(int32_t command) {
  CommandInfo info;
  return FindCommandInfo(command, &info) ? info.name : "";
}

// For a row whose right edge is at 300, the alternate band runs from 194 to 294 and the primary
// band from 144 to 194.
QoRect AlternateBand(QoRect row) {
  const float right = row.right - kKeysMargin;
  return {right - kAlternateBandWidth, row.top, right, row.bottom};
}

QoRect PrimaryBand(QoRect row) {
  const QoRect alternate = AlternateBand(row);
  return {alternate.left - kPrimaryBandWidth, row.top, alternate.left, row.bottom};
}

// The view's font is put back afterwards, so a bold heading doesn't change how the next row is
// drawn.
void DrawName(QoView* view, const KzString& name, const QoFont& font) {
  const QoFont shown = view->Font();
  view->SetFont(&font);
  view->DrawString(name.data);
  view->SetFont(&shown);
}

}  // namespace

// The rows

void ListRowData::Draw(QoView* view, QoRect, const KzKeyBindingManager*) {
  DrawName(view, name, QoFont::Plain());
}

void GroupRowData::Draw(QoView* view, QoRect, const KzKeyBindingManager*) {
  DrawName(view, name, QoFont::Bold());
}

void BindingRowData::Draw(QoView* view, QoRect frame, const KzKeyBindingManager* bindings) {
  ListRowData::Draw(view, frame, bindings);
  const QoFont shown = view->Font();
  const QoFont bold = QoFont::Bold();
  view->SetFont(&bold);
  // DrawKeyBinding moves the right edge of the rectangle it is given, so both bands are local
  // copies, worked out before either key is drawn.
  QoRect alternate = AlternateBand(frame);
  QoRect primary = PrimaryBand(frame);
  DrawKeyBinding(view, &primary, bindInfo.primary, bindings, kKeyAlignRight);
  DrawKeyBinding(view, &alternate, bindInfo.alternate, bindings, kKeyAlignRight);
  view->SetFont(&shown);
}

// Row and set take the same binding together, so the list needs no refresh from the set after an
// edit.
void BindingRowData::Apply(const BindInfo& info, KzKeyBindingManager* bindings) {
  bindInfo = info;
  bindings->SetBindInfo(context, &info);
}

// Command 0 marks the record as a prefix key's; IsRowOf and PrefixKeyConflicts both test for it.
PrefixRowData::PrefixRowData(const char* name, const KeyBinding& key, int32_t prefixSlot)
    : BindingRowData(name, BindInfo{0, key, {}}, kGlobalContext), prefixSlot(prefixSlot) {}

void PrefixRowData::Draw(QoView* view, QoRect frame, const KzKeyBindingManager* bindings) {
  ListRowData::Draw(view, frame, bindings);
  const QoFont shown = view->Font();
  const QoFont bold = QoFont::Bold();
  view->SetFont(&bold);
  // The key is drawn as a bare stroke, since a prefix key has neither a prefix before it nor an
  // alternate.
  DrawKeyStroke(view, PrimaryBand(frame), bindInfo.primary, kKeyAlignRight);
  view->SetFont(&shown);
}

void PrefixRowData::Apply(const BindInfo& info, KzKeyBindingManager* bindings) {
  bindInfo = info;
  // The dialog's answer carries the slot number in this field, where InvokeRow put it. It is
  // cleared so that the set and the row hold a plain stroke, and the slot is taken from the row
  // instead.
  bindInfo.primary.prefix = 0;
  bindings->SetPrefixKey(prefixSlot, &bindInfo.primary);
}

// The list

KzKeyBindingsListView::KzKeyBindingsListView(QoRect frame, const char* name, QoHandler* target)
    : KzTriangleListView(frame, name), target(target) {
  SetTarget(target);
}

// The vector owns the rows, while the list works with plain pointers to them. These stay valid as
// the vector grows, because only the unique_ptrs move, not the rows.
ListRowData* KzKeyBindingsListView::Adopt(std::unique_ptr<ListRowData> row) {
  rows.push_back(std::move(row));
  return rows.back().get();
}

// Rows are appended and nothing is cleared first, so this is to be called once for a list.
void KzKeyBindingsListView::BuildRows() {
  CommandGroup group;
  for (int32_t index = 0; GetCommandGroup(index, &group); ++index) {
    ListRowData* heading = Adopt(std::make_unique<GroupRowData>(group.name));
    // Two ways of counting meet here: CountRows gives the position among the rows shown, CountAll
    // the index among all records, those in collapsed groups included. The heading is added and
    // collapsed by row, its children are added by index.
    const int32_t headingRow = CountRows();
    AddItem(headingRow, heading, 0);
    // The heading is already in the list, so this is the index that the group's first command is
    // about to take. If the heading is record 40, slot 1 is at 41 and slot 4 at 44.
    if (index == kPrefixKeysGroup) firstPrefixItem = CountAll();
    for (int32_t position = 0; position < group.count; ++position) {
      const CommandInfo& command = group.rows[position];
      AddChild(CountAll(), MakeRow(command.command, command.name, index, position), 0);
    }
    // A group is collapsed only after its children are in, and before the next heading asks for
    // its row number.
    Collapse(headingRow);
  }
}

ListRowData* KzKeyBindingsListView::MakeRow(int32_t command, const char* name, int32_t group,
                                            int32_t position) {
  // Prefix slots count from 1 and positions from 0, so the group's first command gets slot 1.
  if (group == kPrefixKeysGroup) {
    KeyBinding key{};
    if (gKeyBindings) gKeyBindings->GetPrefixKey(position + 1, &key);
    return Adopt(std::make_unique<PrefixRowData>(name, key, position + 1));
  }
  // One group of the table is bound in the editor's context; commands of the others are looked up
  // in the global one.
  const int32_t context = group == kEditorCommandsGroup ? kEditorContext : kGlobalContext;
  // Starting from an unbound record gives the row its command number even when there is no
  // application set to ask.
  BindInfo info = Unbound(command);
  if (gKeyBindings) gKeyBindings->GetBindInfo(context, command, &info);
  return Adopt(std::make_unique<BindingRowData>(name, info, context));
}

void KzKeyBindingsListView::RefreshFromBindings(KzKeyBindingManager* set) {
  // Record 0 is skipped because BuildRows puts the first group's heading there.
  for (int32_t index = 1; index < CountAll(); ++index) {
    auto* row = dynamic_cast<BindingRowData*>(RowData(index));
    // Prefix rows are binding rows too, but their command is 0, which no lookup by command could
    // tell apart. The second loop refreshes them by slot.
    if (!row || dynamic_cast<PrefixRowData*>(row)) continue;
    const int32_t command = row->bindInfo.command;
    // A command that the set doesn't bind is reset, or the row would go on showing the keys of the
    // previous set.
    if (!set->GetBindInfo(row->context, command, &row->bindInfo)) row->bindInfo = Unbound(command);
  }
  // The prefix rows lie one after another from firstPrefixItem, in slot order. The index is still
  // -1 when no prefix group was built, and then the loop doesn't run.
  for (int32_t slot = 1; slot <= kPrefixSlots && firstPrefixItem >= 0; ++slot) {
    auto* row = dynamic_cast<PrefixRowData*>(RowData(firstPrefixItem + slot - 1));
    if (!row) continue;
    set->GetPrefixKey(slot, &row->bindInfo.primary);
    row->bindInfo.alternate = {};
  }
  Invalidate();
}

bool KzKeyBindingsListView::IsRowOf(int32_t index, int32_t context, const BindInfo& info) const {
  // A heading fails this cast, and so does a null row, so both count as no match.
  auto* row = dynamic_cast<BindingRowData*>(RowData(index));
  if (!row) return false;
  if (auto* prefix = dynamic_cast<PrefixRowData*>(row)) {
    // All prefix rows share command 0, so the slot sent along in the primary key's prefix field
    // decides between them.
    return info.command == 0 && info.primary.prefix == prefix->prefixSlot;
  }
  return row->bindInfo.command == info.command && row->context == context;
}

BindingRowData* KzKeyBindingsListView::EditedRow(int32_t context, const BindInfo& info) const {
  // The row sent last is tried first, and the whole list is searched only if the answer isn't for
  // it. IsRowOf is true only for binding rows, which is what permits the static_cast.
  if (IsRowOf(editedItem, context, info)) return static_cast<BindingRowData*>(RowData(editedItem));
  // The dialog answered for its command before it heard of the row sent to it since.
  for (int32_t index = 0; index < CountAll(); ++index) {
    if (IsRowOf(index, context, info)) return static_cast<BindingRowData*>(RowData(index));
  }
  return nullptr;
}

void KzKeyBindingsListView::UpdateEditedRow(int32_t context, const BindInfo& bindInfo,
                                            KzKeyBindingManager* set) {
  BindingRowData* row = EditedRow(context, bindInfo);
  if (!row) return;
  row->Apply(bindInfo, set);
  // A row inside a collapsed group has no position on screen, and then there is nothing to redraw.
  if (const int32_t shown = IndexToRow(IndexOf(row)); shown >= 0) InvalidateRow(shown);
}

void KzKeyBindingsListView::InvokeRow(int32_t row) {
  const int32_t index = RowToIndex(row);
  auto* binding = dynamic_cast<BindingRowData*>(RowData(index));
  // A group heading has no binding to edit, so invoking one does nothing.
  if (!binding) return;
  // The slot number is written into a copy, so the row's own key stays a plain stroke.
  BindInfo sent = binding->bindInfo;
  auto* prefix = dynamic_cast<PrefixRowData*>(binding);
  if (prefix) sent.primary.prefix = int16_t(prefix->prefixSlot);
  QoMessage message(kSetBindingMessage);
  // The record travels as raw bytes; AssignBinding accepts an answer only if it has exactly this
  // size.
  message.AddData("BindInfo", kBindInfoType, &sent, sizeof sent);
  message.AddString("Name", binding->name.data);
  message.AddInt32("BindContext", binding->context);
  if (prefix) message.AddBool("Prefix", true);
  QoMessenger(target).SendMessage(&message);
  // EditedRow tries this row first when the dialog answers.
  editedItem = index;
}

void KzKeyBindingsListView::DrawItem(int32_t row, void* item, QoRect frame, QoRect update) {
  KzTriangleListView::DrawItem(row, item, frame, update);
  // The cast from void* fits because items are handed to the list as ListRowData pointers,
  // whatever their derived type. Until SetBindings is called the set is null, and keys are drawn
  // without their prefix.
  static_cast<ListRowData*>(item)->Draw(this, frame, bindings);
}

// The panel

KzKeyBindingView::KzKeyBindingView(KzPreferencesWindow* owner, QoRect frame)
    : KzPreferencesView(owner, frame, "keybindingview", QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW) {
  SetViewAndLowColor(this, kBackground);
}

// The dialog was given a pointer to the edited set, so it is closed here, before the members are
// destroyed.
KzKeyBindingView::~KzKeyBindingView() { CloseBindingWindow(); }

void KzKeyBindingView::AttachedToWindow() {
  QoFont bold = QoFont::Bold();
  auto* box = new QoBox(Bounds(), "bindingsbox");
  box->SetLabel("Key Bindings");
  box->SetFont(&bold);
  SetViewAndLowColor(box, kBackground);
  AddChild(box);

  const QoRect focusFrame(8, 20, Bounds().Width() - 8, Bounds().Height() - 44);
  auto* focusBox = new KzFocusBox(focusFrame, "focusbox");
  SetViewAndLowColor(focusBox, kBackground);
  focusBox->SetHighColor(kFocusBoxColour);
  box->AddChild(focusBox);
  const QoRect listFrame(0, 0, focusFrame.Width() - 6 - QO_V_SCROLL_BAR_WIDTH,
                         focusFrame.Height() - 6);
  listView = new KzKeyBindingsListView(listFrame, "listview", this);
  auto* frame =
      new QoScrollView("frame", listView, QO_FOLLOW_LEFT_TOP, 0, false, true, QO_PLAIN_BORDER);
  frame->MoveTo(focusFrame.left + 2, focusFrame.top + 2);
  box->AddChild(frame);
  QoFont plain;
  listView->SetFont(&plain);
  const font_height height = plain.Height();
  // Each part is rounded up by itself, so no part loses a fraction of a pixel. With an ascent of
  // 9.3, a descent of 2.4 and a leading of 0.2, the height is 10 + 3 + 1 + 1 = 15.
  listView->SetRowHeight(std::ceil(height.ascent) + std::ceil(height.descent) +
                         std::ceil(height.leading) + 1);
  listView->SetFocusBox(focusBox);
  SetViewAndLowColor(listView, {255, 255, 255, 255});

  const float bottom = Bounds().Height();
  timeoutControl = new KzTextControl(QoRect(10, bottom - 34, 200, bottom - 14), "tc1",
                                     "Prefix Key Timeout:", "", new QoMessage(kTextChangedMessage));
  timeoutControl->SetFont(&bold);
  // The label column is at least 120 wide and grows with the bold label: a label of 130 makes it
  // 138.
  timeoutControl->SetDivider(std::max(120.f, bold.StringWidth("Prefix Key Timeout:") + 8));
  timeoutControl->SetTarget(this);
  timeoutTextView = timeoutControl->TextView();
  // With three characters and digits only, the box can't hold more than 999 ticks.
  timeoutTextView->SetMaxBytes(kTimeoutDigits);
  DisallowControlChars(timeoutTextView);
  DisallowNonDigits(timeoutTextView);
  timeoutTextView->SetTabWidth(plain.StringWidth("M"));
  box->AddChild(timeoutControl);

  // In a panel 500 wide, Import spans 320 to 400 and Export 410 to 490, which leaves a gap of 10
  // between them.
  const float right = Bounds().Width() - 10;
  for (auto [label, name, what, left] :
       {std::tuple{"Import...", "import", kImportBindingsButton, right - 170},
        std::tuple{"Export...", "export", kExportBindingsButton, right - 80}}) {
    auto* button = new QoButton(QoRect(left, bottom - 37, left + 80, bottom - 12), name, label,
                                new QoMessage(what));
    button->SetTarget(this);
    box->AddChild(button);
  }

  // The rows start with the application's keys. If SetData came before the list existed, its set
  // is connected now, and UpdateValues replaces those keys with the edited ones. That call needs
  // both the list and the time-out box, so it comes last.
  listView->BuildRows();
  if (editedBindings) listView->SetBindings(editedBindings.get());
  UpdateValues();
}

void KzKeyBindingView::GetData(QoMessage* message, bool placeholderOnly) {
  // The old record is dropped first, so the message ends up with one record under this name.
  message->RemoveName(kRecordName);
  // Before SetData has delivered a set there is nothing to write, so the placeholder is sent even
  // when the full data were asked for.
  if (placeholderOnly || !editedBindings) {
    const char placeholder[kPlaceholderSize] = {};
    message->AddData(kRecordName, kSettingsType, placeholder, sizeof placeholder);
    return;
  }
  QoMallocIO stream;
  editedBindings->WriteHost(&stream);
  message->AddData(kRecordName, kSettingsType, stream.Buffer(), stream.BufferLength());
}

void KzKeyBindingView::SetData(QoMessage* message) {
  const void* bytes = nullptr;
  ssize_t size = 0;
  if (message->FindData(kRecordName, kSettingsType, &bytes, &size) != QO_OK) return;
  QoMemoryIO stream(bytes, size_t(size));
  if (!editedBindings) {
    editedBindings = std::make_unique<KzKeyBindingManager>(&stream, true, false);
    savedBindings = std::make_unique<KzKeyBindingManager>(&stream, true, false);
  } else {
    // An existing set is read into again and not replaced, because the list and an open dialog
    // hold pointers to the edited one.
    editedBindings->ReadHost(&stream);
    savedBindings->ReadHost(&stream);
  }
  // The record may arrive before the panel is attached; AttachedToWindow then makes this
  // connection.
  if (listView) listView->SetBindings(editedBindings.get());
  UpdateValues();
}

void KzKeyBindingView::SavePrefs() {
  // The saved set becomes the new measure for ValueChanged, so a later edit is compared with what
  // was stored here.
  if (editedBindings) savedBindings->CopyFrom(*editedBindings);
  SetDirty(false);
}

void KzKeyBindingView::RevertPrefs() {
  if (!editedBindings) return;
  // The contents are copied back and the object stays, as others point to it. ValueChanged then
  // finds both sets equal and clears the dirty mark.
  editedBindings->CopyFrom(*savedBindings);
  UpdateValues();
  ValueChanged();
}

void KzKeyBindingView::FactorySettings() {
  if (!editedBindings) return;
  QoMallocIO defaults;
  KzKeyBindingManager::WriteDefaults(&defaults);
  // Only the edited set takes the defaults. The saved one is left alone, so RevertPrefs can still
  // bring the former keys back.
  editedBindings->ReadHost(&defaults);
  UpdateValues();
  ValueChanged();
}

void KzKeyBindingView::ValueChanged() {
  const bool dirty = editedBindings && !SameSets(*editedBindings, *savedBindings);
  // The window hears only of a change between clean and dirty, not of each edit. Setting a key
  // back by hand makes the sets equal again and counts as clean.
  if (dirty == IsDirty()) return;
  SetDirty(dirty);
  PostModified();
}

void KzKeyBindingView::UpdateValues() {
  // Both are needed: the set may arrive before the controls exist, and the controls may be made
  // before the set arrives.
  if (!editedBindings || !listView) return;
  listView->RefreshFromBindings(editedBindings.get());
  const int32_t ticks = KzKeyBindingManager::TicksOf(editedBindings->PrefixTimeout());
  // The text is replaced only when its number differs. Someone who has typed "05" for 5 ticks
  // keeps that text and the cursor in it.
  if (ticks != timeoutControl->IntValue()) timeoutControl->SetText(std::to_string(ticks).c_str());
}

// Neither the dialog nor the file panels stay open once this panel is out of view; they are made
// again when next asked for.
void KzKeyBindingView::WillHide() {
  CloseBindingWindow();
  DeleteFilePanels();
}

// The list, the dialog, the panel's own controls and the two file panels all report here.
void KzKeyBindingView::MessageReceived(QoMessage* message) {
  switch (message->what) {
    case kSetBindingMessage: OpenBindingWindow(message); return;
    case kUpdateBindingMessage: AssignBinding(message); return;
    case kBindingWindowClosed: CloseBindingWindow(); return;
    case kTextChangedMessage: TimeoutChanged(); return;
    case kImportBindingsButton: ShowImportPanel(); return;
    case kExportBindingsButton: ShowExportPanel(); return;
    case QO_REFS_RECEIVED: Import(message); return;
    case QO_SAVE_REQUESTED: Export(message); return;
    default: KzPreferencesView::MessageReceived(message);
  }
}

void KzKeyBindingView::OpenBindingWindow(QoMessage* message) {
  if (!editedBindings) return;
  if (!bindingWindow) {
    bindingWindow = new KzBindingWindow(this, editedBindings.get());
    bindingWindow->Show();
  } else if (bindingWindow->Lock()) {
    if (bindingWindow->IsHidden()) bindingWindow->Show();
    bindingWindow->Activate();
    bindingWindow->Unlock();
  }
  // The message goes to a new dialog and to an open one alike, so invoking another row moves the
  // open dialog on to that row.
  bindingWindow->PostMessage(message);
}

void KzKeyBindingView::CloseBindingWindow() {
  // The member is cleared before the window quits, so a second call, such as one for a late
  // kBindingWindowClosed, finds null and does nothing.
  KzBindingWindow* window = std::exchange(bindingWindow, nullptr);
  if (window && window->Lock()) window->Quit();
}

void KzKeyBindingView::AssignBinding(QoMessage* message) {
  const void* data = nullptr;
  ssize_t size = 0;
  int32_t context = 0;
  if (!editedBindings || message->FindData("BindInfo", kBindInfoType, &data, &size) != QO_OK ||
      size != ssize_t(sizeof(BindInfo)) || message->FindInt32("BindContext", &context) != QO_OK)
    return;
  BindInfo info;
  // The size was checked above, so the copy reads no byte beyond the message's data. Copying also
  // avoids relying on how that data is aligned.
  std::memcpy(&info, data, sizeof info);
  int32_t other = 0;
  // Nothing is stored until both checks pass, so a refused binding leaves row and set as they
  // were. Whichever check finds the conflict fills in the other command for the alert.
  if (!editedBindings->FindConflict(context, &info, &other) && !PrefixKeyConflicts(info, &other)) {
    listView->UpdateEditedRow(context, info, editedBindings.get());
    ValueChanged();
    return;
  }
  // A prefix row has no command of its own: the row gives the name.
  const BindingRowData* edited = listView->EditedRow(context, info);
  // The temporary string from CommandName lives until this whole expression is done, so its
  // c_str() can be used within it.
  const std::string text = std::string("Couldn't assign a binding to \u201C") +
                           (edited ? edited->name.data : CommandName(info.command).c_str()) +
                           "\u201D because the binding you entered is already assigned to the "
                           "command \u201C" +
                           CommandName(other) + "\u201D.";
  KzAlert(text.c_str(), "OK").Go();
}

bool KzKeyBindingView::PrefixKeyConflicts(const BindInfo& info, int32_t* other) const {
  // A prefix row's key comes back with its slot; typed, it is a plain stroke, which must not be a
  // command's key in any context, or that command could no longer be reached.
  if (info.command != 0 || info.primary.prefix < 1 || info.primary.prefix > kPrefixSlots)
    return false;
  // The prefix field holds the slot here, not a prefix typed before the key. Left at 2, say, it
  // would make the search look for the stroke as typed after prefix key 2.
  BindInfo typed{};
  typed.primary = info.primary;
  typed.primary.prefix = 0;
  return editedBindings->FindConflict(kGlobalContext, &typed, other);
}

void KzKeyBindingView::TimeoutChanged() {
  if (!editedBindings) return;
  // The box counts in ticks and the set in microseconds; UpdateValues converts the other way.
  editedBindings->SetPrefixTimeout(KzKeyBindingManager::MicrosecondsOf(timeoutControl->IntValue()));
  ValueChanged();
}

// Key-binding files

void KzKeyBindingView::ShowImportPanel() {
  // The panel is made on first use and kept until WillHide. Its choice comes back as
  // QO_REFS_RECEIVED.
  if (!importPanel) {
    importPanel = std::make_unique<QoFilePanel>(QO_OPEN_PANEL, QoMessenger(this), nullptr,
                                                QO_FILE_NODE, true, nullptr, true);
    importPanel->SetTitle("Import Key Bindings");
  }
  importPanel->Show();
}

void KzKeyBindingView::ShowExportPanel() {
  // The chosen folder and name come back as QO_SAVE_REQUESTED.
  if (!exportPanel) {
    exportPanel = std::make_unique<QoFilePanel>(QO_SAVE_PANEL, QoMessenger(this), nullptr,
                                                QO_FILE_NODE, false, nullptr, true);
    exportPanel->SetTitle("Export Key Bindings");
    exportPanel->SetSaveText("Vorrel Key Bindings");
  }
  exportPanel->Show();
}

void KzKeyBindingView::DeleteFilePanels() {
  importPanel.reset();
  exportPanel.reset();
}

void KzKeyBindingView::Import(QoMessage* message) {
  entry_ref ref;
  // Only the first file of the message is taken.
  if (!editedBindings || message->FindRef("refs", &ref) != QO_OK) return;
  QoFile file(&ref, QO_READ_ONLY);
  std::string type;
  off_t size = 0;
  if (file.InitCheck() != QO_OK || QoNodeInfo(&file).GetType(&type) != QO_OK ||
      type != kKeyBindingsFileType || file.GetSize(&size) != QO_OK || size <= 0)
    return;
  std::string bytes(size_t(size), '\0');
  // A short read counts as a failure, so a partly read file is never parsed.
  if (file.ReadAt(0, bytes.data(), bytes.size()) != ssize_t(bytes.size())) return;
  // A stream that can't be read whole, or that lacks a context the IDE's commands are bound in,
  // leaves the edited set as it was.
  QoMemoryIO stream(static_cast<const void*>(bytes.data()), bytes.size());
  KzKeyBindingManager imported(&stream, false, false);
  if (!imported.ReadBigEndian(&stream) || imported.CountContexts() < kEditorContext) return;
  // The saved set isn't touched, so an import is an edit like others and can be reverted.
  editedBindings->CopyFrom(imported);
  UpdateValues();
  ValueChanged();
}

void KzKeyBindingView::Export(QoMessage* message) {
  entry_ref folderRef;
  const char* name = nullptr;
  if (!editedBindings || message->FindRef("directory", &folderRef) != QO_OK ||
      message->FindString("name", &name) != QO_OK)
    return;
  QoMallocIO stream;
  // Files are written big-endian, the order in which Import reads them, while the settings record
  // uses the host's order.
  editedBindings->WriteBigEndian(&stream);

  // The set is written whole to a temporary file beside the chosen one (its target, for a link),
  // which it then replaces, so that a file already there is kept when the write fails.
  QoDirectory folder(&folderRef);
  const QoEntry chosen(&folder, name);
  const QoEntry exported = FollowLinks(&chosen);
  QoDirectory parent;
  status_t status = exported.GetParent(&parent);
  QoEntry temp;
  if (status == QO_OK) status = CreateFileBeside(parent, exported.Name(), &temp);
  if (status == QO_OK) {
    QoFile file(&temp, QO_WRITE_ONLY);
    status = file.InitCheck();
    if (status == QO_OK) {
      const ssize_t written = file.WriteAt(0, stream.Buffer(), stream.BufferLength());
      // A negative count is itself the error code. A short one, say 900 of 1200 bytes, is reported
      // as a full disk.
      if (written != ssize_t(stream.BufferLength()))
        status = written < 0 ? status_t(written) : QO_DEVICE_FULL;
    }
    // The contents are flushed before the rename, so that the final name doesn't come to stand for
    // data not yet on disk.
    if (status == QO_OK) status = file.Sync();
    // Import refuses a file without this type, so failing to set it fails the export.
    if (status == QO_OK) status = QoNodeInfo(&file).SetType(kKeyBindingsFileType);
  }
  mode_t permissions;
  // A file that is being replaced hands its permissions on to the new one. If there is none, or
  // they can't be read, the export goes on without them.
  if (status == QO_OK && exported.GetPermissions(&permissions) == QO_OK) {
    temp.SetPermissions(permissions);
  }
  if (status == QO_OK) status = temp.MoveTo(&parent, exported.Name().c_str(), true);
  // The export has its name now and stays, even when the name may not last.
  const bool renamed = status == QO_OK;
  // The rename is a change to the folder, so the folder is flushed too. A failure here is still
  // reported, although the export is in place.
  if (renamed) status = parent.Sync();
  if (status == QO_OK) return;
  if (!renamed && temp.InitCheck() == QO_OK) temp.Remove();
  const std::string text = std::string("Couldn't export the key bindings to \u201C") + name +
                           "\u201D.\n" + status_text(status);
  KzAlert(text.c_str(), "OK").Go();
}
