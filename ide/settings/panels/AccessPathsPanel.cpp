/*
 * Edits the project's and the system's access paths as two ordered lists whose rows own their
 * records. Buttons, keys, clicks and drops all arrive as messages in MessageReceived, which
 * changes the rows and then calls ValueChanged to compare them with the saved copies and set the
 * dirty flag. Folders are chosen asynchronously: AskForFolder posts a request to the application,
 * the answer reaches AddFolders, and panelMode, changeList and changeRow carry the purpose from
 * one to the other. SetData and GetData exchange the settings with a message, while SavePrefs,
 * RevertPrefs and FactorySettings work between the rows and the saved copies.
 */
#include "ide/settings/panels/AccessPathsPanel.h"

#include <cstring>
#include <string>
#include <string_view>

#include "ide/app/application/IDEApp.h"
#include "ide/app/commands/WindowList.h"
#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/services/Folders.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/app/widgets/KzAlert.h"
#include "ide/app/widgets/KzFocusBox.h"
#include "ide/app/windows/ProjectWindow.h"
#include "platform/app/Application.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Font.h"
#include "platform/interface/ScrollBar.h"
#include "platform/interface/Window.h"
#include "platform/storage/Directory.h"
#include "platform/storage/Entry.h"
#include "platform/storage/Path.h"

namespace {

constexpr rgb_color kBackground = {235, 235, 235, 255};
constexpr const char* kProjectVariable = "{project}";
constexpr const char* kIDEVariable = "{vorrel}";

// panelMode: which folder panel of the application is open, or a drop is being added.
enum : int32_t { kNoPanel = 0, kAddPanel = 1, kChangePanel = 2, kDropping = 4 };

// The record starts zeroed and at most size - 1 bytes are copied, so the path always ends in a
// null byte; longer text is cut.
AccessPathData* NewRecord(int32_t kind, bool recursive, std::string_view path) {
  auto* record = new AccessPathData{};
  record->kind = kind;
  record->recursive = recursive;
  std::memcpy(record->path, path.data(), std::min(path.size(), sizeof record->path - 1));
  return record;
}

// The comparison is bounded because a path may fill its field without a null byte. Bytes after the
// null byte do not count.
bool SameRecord(const AccessPathData& a, const AccessPathData& b) {
  return a.kind == b.kind && a.recursive == b.recursive &&
         std::strncmp(a.path, b.path, sizeof a.path) == 0;
}

void Alert(const std::string& text) { KzAlert(text.c_str(), "OK").Go(); }

}  // namespace

// The lists

KzAccessPathListView::KzAccessPathListView(QoRect frame, const char* name)
    : KzDLOGListView(frame, name, QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW | QO_NAVIGABLE) {
  // Selected, Remove and changeRow all deal with a single row.
  multipleSelection_ = false;
  draggableRows_ = true;
}

// Has to happen in this destructor: in a base destructor a virtual call would no longer reach this
// class's DeleteItem.
KzAccessPathListView::~KzAccessPathListView() { DeleteAllItems(); }

// The rows are untyped pointers, and delete needs the real type.
void KzAccessPathListView::DeleteItem(void* item) { delete static_cast<AccessPathData*>(item); }

int32_t KzAccessPathListView::Selected() const {
  int32_t row = -1;
  return FirstSelected(&row) ? row : -1;
}

// Compares the text alone. The same text with another kind or another recursive flag counts as
// already present.
bool KzAccessPathListView::HoldsText(const char* path) const {
  for (int32_t row = 0; row < CountRows(); ++row) {
    if (std::strncmp(PathAt(row)->path, path, sizeof PathAt(row)->path) == 0) return true;
  }
  return false;
}

void KzAccessPathListView::MouseMoved(QoPoint where, uint32_t transit, const QoMessage* dragged) {
  // Takes the focus as soon as a drag enters, because AddFolders puts dropped folders into the
  // focused list.
  if (transit == QO_ENTERED_VIEW && dragged &&
      (dragged->what == kAccessPathDragged || dragged->HasRef("refs")) && !IsFocus())
    MakeFocus(true);
  KzDLOGListView::MouseMoved(where, transit, dragged);
}

// Letters and Backspace send the same codes as the buttons, so both take the same path through
// MessageReceived.
void KzAccessPathListView::KeyDown(const char* bytes, int32_t numBytes) {
  uint32_t what = 0;
  switch (bytes[0]) {
    case 8:  // Backspace
    case 'R':
    case 'r': what = kRemoveAccessPath; break;
    case 'A':
    case 'a': what = kAddAccessPath; break;
    case 'C':
    case 'c': what = kChangeAccessPath; break;
    case 'D':
    case 'd': what = kAddDefaultAccessPath; break;
  }
  // A multi-byte key is left to the base class even if its first byte matches.
  if (what == 0 || numBytes != 1) {
    KzDLOGListView::KeyDown(bytes, numBytes);
    return;
  }
  Notify(what);
}

void KzAccessPathListView::DrawItem(int32_t row, void* item, QoRect frame, QoRect update) {
  KzDLOGListView::DrawItem(row, item, frame, update);
  const auto& record = *static_cast<const AccessPathData*>(item);
  if (record.recursive) {
    // A small folder: its tab, then its body.
    SetHighColor({200, 150, 40, 255});
    FillRect(QoRect(frame.left + 1, frame.top + 2, frame.left + 5, frame.top + 3));
    FillRect(QoRect(frame.left + 1, frame.top + 3, frame.left + 10, frame.top + 10));
    SetHighColor({120, 80, 10, 255});
    StrokeRect(QoRect(frame.left + 1, frame.top + 3, frame.left + 10, frame.top + 10));
    // Back to black, or the text below would take the icon's colour.
    SetHighColor({0, 0, 0, 255});
  }
  std::string text;
  // A relative record stores only the part after its base, so "/src" is drawn as "{project}/src".
  // The default records hold the placeholder itself as their path and get no prefix.
  if (record.kind == kAccessPathProjectRelative) text = kProjectVariable;
  if (record.kind == kAccessPathIDERelative) text = kIDEVariable;
  text.append(record.path, strnlen(record.path, sizeof record.path));
  // The baseline lies above the row's bottom by the font's descent, and the 15 units on the left
  // clear the icon.
  DrawString(text.c_str(), QoPoint(frame.left + 15, frame.bottom - FontHeight().descent));
}

bool KzAccessPathListView::ClickItem(QoPoint where, int32_t row, int32_t, int32_t) {
  QoRect frame = RowFrame(row);
  // The icon's place reacts whether or not a folder is drawn there, so a click can turn recursion
  // on as well as off.
  QoRect icon(frame.left + 1, frame.top, frame.left + 11, frame.top + 10);
  if (AccessPathData* record = PathAt(row); record && icon.Contains(where)) {
    record->recursive = !record->recursive;
    Invalidate(icon);
    Notify(kAccessPathToggled);
  }
  return false;
}

// The message carries the list and the row number rather than the record. HandleDrop compares the
// pointer with its own two lists before it uses it.
void KzAccessPathListView::StartDrag(QoPoint, int32_t row) {
  QoMessage message(kAccessPathDragged);
  message.AddPointer("ListObject", this);
  message.AddInt32("LineNumber", row);
  DragMessage(&message, RowFrame(row));
}

// The panel

KzAccessPathsView::KzAccessPathsView(KzPreferencesWindow* owner, QoRect frame)
    : KzPreferencesView(owner, frame, "accesspaths", QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW) {
  SetViewAndLowColor(this, kBackground);
  // The lists exist before the view is attached, so SetData can fill them while the other controls
  // are still missing.
  projectList = new KzAccessPathListView(QoRect(0, 0, 355, 54), "project");
  systemList = new KzAccessPathListView(QoRect(0, 0, 355, 54), "system");
}

KzAccessPathsView::~KzAccessPathsView() {
  for (KzAccessPathListView* list : {projectList, systemList}) {
    // A list with a parent is deleted along with the view tree. One that was never attached has no
    // other owner.
    if (!list->Parent()) delete list;
  }
  Forget(&savedProjectPaths);
  Forget(&savedSystemPaths);
}

void KzAccessPathsView::AttachedToWindow() {
  QoFont bold = QoFont::Bold();
  auto* box = new QoBox(Bounds().InsetByCopy(4, 4), "AccessPaths");
  box->SetLabel("Access Paths");
  box->SetFont(&bold);
  SetViewAndLowColor(box, kBackground);
  AddChild(box);

  includer = new QoCheckBox(QoRect(10, 16, 380, 32), "includer",
                            "Treat #include <...> as #include \"...\".",
                            new QoMessage(kIncludesOptionChanged));
  includer->SetTarget(this);
  box->AddChild(includer);

  // Each group takes 92 units: the titles stand at 36 and 128, and the second group ends at 220,
  // where the radio buttons begin.
  float top = 36;
  for (auto [list, label, name] :
       {std::tuple{projectList, "Project:", "st1"}, std::tuple{systemList, "System:", "st2"}}) {
    auto* title = new QoStringView(QoRect(10, top, 200, top + 14), name, label);
    title->SetFont(&bold);
    SetViewAndLowColor(title, kBackground);
    box->AddChild(title);
    auto* focusBox = new KzFocusBox(QoRect(8, top + 16, 382, top + 89), "focusbox");
    box->AddChild(focusBox);
    auto* frame =
        new QoScrollView("frame", list, QO_FOLLOW_LEFT_TOP, 0, true, true, QO_PLAIN_BORDER);
    frame->MoveTo(10, top + 18);
    box->AddChild(frame);
    list->SetFocusBox(focusBox);
    // Routes the list's notifications, such as keys and toggles, to this panel.
    list->SetTarget(this);
    top += 92;
  }

  const char* kinds[] = {"Absolute path", "Project relative", "IDE relative"};
  const char* names[] = {"rb1", "rb2", "rb3"};
  // The index is also the kind: MessageReceived stores it in newKind, and MakePathForKind compares
  // that with the kind constants. The order of the labels must therefore match their values.
  for (int i = 0; i < 3; ++i) {
    kindButtons[i] = new QoRadioButton(QoRect(10 + 125 * i, 220, 130 + 125 * i, 236), names[i],
                                       kinds[i], new QoMessage(kPathKindChosen));
    kindButtons[i]->SetTarget(this);
    box->AddChild(kindButtons[i]);
  }
  kindButtons[newKind]->SetValue(QO_CONTROL_ON);

  // Holds the addresses of the button members, so that the loop below can fill them in.
  const std::tuple<QoButton**, const char*, const char*, uint32_t, float> buttons[] = {
      {&addDefaultButton, "adddefault", "Add Default", kAddDefaultAccessPath, 10},
      {&addButton, "add", "Add", kAddAccessPath, 110},
      {&changeButton, "change", "Change", kChangeAccessPath, 180},
      {&removeButton, "remove", "Remove", kRemoveAccessPath, 250}};
  for (auto [button, name, label, what, x] : buttons) {
    // At least 60 wide: a label of 50 gets 70, one of 30 gets 60.
    float width = std::max(60.f, bold.StringWidth(label) + 20);
    *button = new QoButton(QoRect(x, 240, x + width, 260), name, label, new QoMessage(what));
    (*button)->SetTarget(this);
    box->AddChild(*button);
  }

  systemList->MakeFocus(true);
  // The second call decides: the project list ends up with the focus, so the buttons have a list
  // to act on.
  projectList->MakeFocus(true);
  UpdateValues();
  UpdateButtons();
}

// Returns null without a window or when another view has the focus, so callers must check the
// result.
KzAccessPathListView* KzAccessPathsView::FocusedList() const {
  QoWindow* window = Window();
  QoView* focus = window ? window->CurrentFocus() : nullptr;
  if (focus == projectList) return projectList;
  if (focus == systemList) return systemList;
  return nullptr;
}

void KzAccessPathsView::UpdateButtons() {
  // The buttons are made in AttachedToWindow, but SetData can call this earlier.
  if (!addButton) return;
  KzAccessPathListView* list = FocusedList();
  bool selected = list && list->Selected() >= 0;
  bool hasDefault = false;
  if (list) {
    // Each list has its own default kind and is offered it only while no row has that kind.
    int32_t kind = list == projectList ? kAccessPathProject : kAccessPathIDE;
    for (int32_t row = 0; row < list->CountRows(); ++row)
      hasDefault |= list->PathAt(row)->kind == kind;
  }
  addButton->SetEnabled(list != nullptr);
  changeButton->SetEnabled(selected);
  removeButton->SetEnabled(selected);
  addDefaultButton->SetEnabled(list && !hasDefault);
}

// Resetting the mode also disarms an answer still on its way: with kNoPanel, AddFolders adds and
// replaces nothing.
void KzAccessPathsView::ClosePanel() {
  if (panelMode != kNoPanel && qo_app) qo_app->PostMessage(kAccessPathPanelDone);
  panelMode = kNoPanel;
}

void KzAccessPathsView::AddDefault() {
  if (KzAccessPathListView* list = FocusedList()) {
    AccessPathData* record = list == projectList
                                 ? NewRecord(kAccessPathProject, true, kProjectVariable)
                                 : NewRecord(kAccessPathIDE, true, kIDEVariable);
    // The default goes to the top, ahead of the other paths in the search order.
    list->InsertRows(0, record, list->DefaultRowHeight());
  }
  ValueChanged();
  UpdateButtons();
  // The insertion has shifted the rows, so a changeRow noted for an open panel would now name
  // another row.
  ClosePanel();
}

void KzAccessPathsView::AskForFolder(bool change) {
  bool otherOpen;
  if (change) {
    KzAccessPathListView* list = FocusedList();
    int32_t row = list ? list->Selected() : -1;
    if (row < 0) return;
    // Noted now because the focus and the selection may move while the folder panel is open.
    changeList = list;
    changeRow = row;
    otherOpen = panelMode == kAddPanel || panelMode == kDropping;
  } else {
    otherOpen = panelMode == kChangePanel || panelMode == kDropping;
  }
  QoMessage request(kAccessPathRequest);
  request.AddPointer("source", this);
  request.AddString("ButtonLabel", change ? "Change" : "Add");
  request.AddString("WindowLabel", change ? "Change an Access Path" : "Add an Access Path");
  // Asks for a panel opened for the other purpose to be closed first. Asking again for the same
  // purpose sends no such request.
  if (otherOpen) request.AddBool("ClosePanel", true);
  if (qo_app) qo_app->PostMessage(&request);
  panelMode = change ? kChangePanel : kAddPanel;
}

void KzAccessPathsView::Remove() {
  if (KzAccessPathListView* list = FocusedList()) {
    int32_t row = list->Selected();
    // True lets the list free the record. HandleDrop passes false when it moves a row, since the
    // record lives on there.
    if (row >= 0) list->DeleteRows(row, 1, true);
    UpdateButtons();
    ValueChanged();
  }
  ClosePanel();
}

// Fills out with a record for the folder, relative to the project or the IDE if newKind asks for
// it and that works, otherwise absolute. Returns false if the entry is no directory, has no path
// or has one that is too long; out is then left unchanged.
bool KzAccessPathsView::MakePathForKind(const entry_ref* folder, AccessPathData* out) {
  QoEntry entry(folder);
  QoPath path;
  if (!entry.IsDirectory() || entry.GetPath(&path) != QO_OK) return false;
  QoDirectory target(&entry);
  char relative[kAccessPathSize] = {};
  bool made = false;
  if (newKind == kAccessPathProjectRelative) {
    auto* window = dynamic_cast<KzProjectWindow*>(WindowListCurrentProject());
    KzProjectView* project = window ? window->ProjectView() : nullptr;
    // Without a current project window or a valid project folder, made stays false and the
    // absolute path is used.
    made = project && project->ProjectFolder().InitCheck() == QO_OK &&
           MakeRelativePath(&project->ProjectFolder(), &target, relative);
  } else if (newKind == kAccessPathIDERelative) {
    made = IDEDirectory() && MakeRelativePath(IDEDirectory(), &target, relative);
  }
  std::string text = made ? relative : path.Path();
  if (newKind != kAccessPathAbsolute && !made)
    Alert("Couldn't import as a relative path.  Importing as an absolute path.");
  // A path that does not fit the record would name another folder.
  if (text.size() >= sizeof out->path) {
    Alert("This path is too long for an access path.\n" + text);
    return false;
  }
  *out = {};
  // The kind follows the path actually made, not the one asked for, or an absolute path would be
  // drawn and saved as a relative one.
  out->kind = made ? newKind : kAccessPathAbsolute;
  out->recursive = true;
  // The record was zeroed above and the text is shorter than the field, so the null byte is
  // already in place.
  std::memcpy(out->path, text.data(), text.size());
  return true;
}

// Handles each folder by itself: one that cannot be used or is already listed is skipped, and the
// rest still go in.
void KzAccessPathsView::AddFolders(QoMessage* message) {
  entry_ref ref;
  for (int32_t index = 0; message->FindRef("refs", index, &ref) == QO_OK; ++index) {
    // A change goes to the list noted in AskForFolder, wherever the focus is now.
    KzAccessPathListView* list = panelMode == kChangePanel ? changeList : FocusedList();
    if (!list) continue;
    AccessPathData record;
    if (!MakePathForKind(&ref, &record)) continue;
    if (list->HoldsText(record.path)) {
      Alert(std::string("This path is already in the list.\n") + record.path);
      continue;
    }
    if (panelMode == kAddPanel || panelMode == kDropping) {
      // The list owns its records, so it gets a heap copy of the local one.
      list->InsertRows(list->CountRows(), new AccessPathData(record), list->DefaultRowHeight());
    } else if (panelMode == kChangePanel && changeRow >= 0 && changeRow < list->CountRows()) {
      // Replaces the row at its old index, which keeps its place in the search order. The range
      // check above covers rows removed since the request.
      list->DeleteRows(changeRow, 1, true);
      list->InsertRows(changeRow, new AccessPathData(record), list->DefaultRowHeight());
      list->SelectRow(changeRow, false, true);
    }
  }
  ValueChanged();
}

// Returns true for dropped folders on a list and for a row that comes from one of the two lists,
// even if it then stays where it was.
bool KzAccessPathsView::HandleDrop(QoMessage* message) {
  bool handled = false;
  bool isRow = message->what == kAccessPathDragged;
  QoWindow* window = Window();
  if ((isRow || message->HasRef("refs")) && window && message->WasDropped()) {
    // The drop point is in screen coordinates, and FindView needs them relative to the window.
    QoView* under = window->FindView(message->DropPoint() - window->Frame().LeftTop());
    auto* target = under == projectList ? projectList : under == systemList ? systemList : nullptr;
    if (target && !isRow) {
      // The mode is put back afterwards, so an open folder panel keeps its purpose through the
      // drop.
      int32_t mode = panelMode;
      panelMode = kDropping;
      AddFolders(message);
      panelMode = mode;
      handled = true;
    } else if (target) {
      KzAccessPathListView* source = nullptr;
      int32_t sourceRow = -1;
      message->FindPointer("ListObject", reinterpret_cast<void**>(&source));
      message->FindInt32("LineNumber", &sourceRow);
      // Only a row of one of this panel's lists moves.
      if ((source == projectList || source == systemList) && sourceRow >= 0 &&
          sourceRow < source->CountRows()) {
        handled = true;
        AccessPathData* record = source->PathAt(sourceRow);
        QoPoint where = target->ConvertFromScreen(message->DropPoint());
        int32_t row = target->KzListView::RowAt(where.y);
        // A drop on the last row or below it appends; otherwise no row could be moved to the end.
        if (row < 0 || row >= target->CountRows() - 1) row = target->CountRows();
        // Within one list the text is of course present already, so the check applies only between
        // lists.
        if (target != source && target->HoldsText(record->path)) {
          Alert(std::string("This path is already in the list.\n") + record->path);
        } else if (target != source || row != sourceRow) {
          target->InsertRows(row, record, target->DefaultRowHeight());
          // The new row pushes the old one down. Moving C to the top of A B C D gives C A B C D,
          // and the old C is now at 3, not 2. Moving a row down leaves its old index valid.
          if (target == source && row <= sourceRow) ++sourceRow;
          // Both rows point to the same record at this moment, so the old row must go without
          // freeing it.
          source->DeleteRows(sourceRow, 1, false);
          ValueChanged();
        }
      }
    }
  }
  // A drag can move the focus to the other list even if the drop itself changes nothing.
  UpdateButtons();
  return handled;
}

void KzAccessPathsView::MessageReceived(QoMessage* message) {
  switch (message->what) {
    case kAddDefaultAccessPath: AddDefault(); return;
    case kAddAccessPath: AskForFolder(false); return;
    case kChangeAccessPath: AskForFolder(true); return;
    case kRemoveAccessPath: Remove(); return;
    case kAccessPathChosen: AddFolders(message); return;
    case kIncludesOptionChanged:
      currentPrefs.treatIncludesAsQuoted = includer->Value() == QO_CONTROL_ON;
      ValueChanged();
      UpdateButtons();
      return;
    case kPathKindChosen:
      for (int i = 0; i < 3; ++i) {
        // Affects paths added or changed from now on; the rows already in the lists keep their
        // kind.
        if (kindButtons[i]->Value() == QO_CONTROL_ON) newKind = i;
      }
      return;
    case kListFocusMessage:
    // Focus and selection decide which buttons work but are not settings, so the dirty state needs
    // no check.
    case kListSelectionMessage: UpdateButtons(); return;
    case kAccessPathToggled: ValueChanged(); return;
    case QO_SIMPLE_DATA:
    case kAccessPathDragged: HandleDrop(message); return;
    default: KzPreferencesView::MessageReceived(message);
  }
}

void KzAccessPathsView::WillHide() { ClosePanel(); }

// The saved lists own their records but do not free them by themselves, so each one is deleted
// before the list is emptied.
void KzAccessPathsView::Forget(KzList<AccessPathData*>* saved) {
  for (int32_t i = 0; i < saved->CountItems(); ++i) delete saved->ItemAt(i);
  saved->MakeEmpty();
}

// Makes deep copies: later edits of the rows must not reach the saved state.
void KzAccessPathsView::Keep(KzList<AccessPathData*>* saved, const KzAccessPathListView* list) {
  Forget(saved);
  for (int32_t row = 0; row < list->CountRows(); ++row)
    saved->AddItem(new AccessPathData(*list->PathAt(row)));
}

// Frees the old rows and inserts copies, so the records in from stay with the caller and can be
// used again by a later revert.
void KzAccessPathsView::Refill(KzAccessPathListView* list, const KzList<AccessPathData*>& from) {
  if (list->CountRows() > 0) list->DeleteRows(0, list->CountRows(), true);
  for (int32_t i = 0; i < from.CountItems(); ++i)
    list->InsertRows(list->CountRows(), new AccessPathData(*from.ItemAt(i)),
                     list->DefaultRowHeight());
  // A change asked for before the lists were replaced has no row to replace any more.
  changeList = nullptr;
  changeRow = -1;
}

void KzAccessPathsView::GetData(QoMessage* message, bool placeholderOnly) {
  // The counts go into the message with the other options, and SetData uses them to split the
  // records between the two lists.
  currentPrefs.systemPathCount = systemList->CountRows();
  currentPrefs.projectPathCount = projectList->CountRows();
  // One name can hold several values, so the old one is removed before the new one is added.
  message->RemoveName(AccessPathsPrefs::kName);
  message->AddData(AccessPathsPrefs::kName, kSettingsType, &currentPrefs, sizeof currentPrefs);
  // With both lists empty, the two counts of 0 already say everything.
  if (placeholderOnly || systemList->CountRows() + projectList->CountRows() == 0) return;
  // These lists only borrow the rows' records and must not be passed to Forget.
  KzList<AccessPathData*> system, project;
  for (int32_t row = 0; row < systemList->CountRows(); ++row)
    system.AddItem(systemList->PathAt(row));
  for (int32_t row = 0; row < projectList->CountRows(); ++row)
    project.AddItem(projectList->PathAt(row));
  message->RemoveName(AccessPathData::kListName);
  AccessPathsToMessage(message, &system, &project);
}

void KzAccessPathsView::SetData(QoMessage* message) {
  const void* bytes = nullptr;
  ssize_t size = 0;
  // The data must have exactly the size of the struct. Otherwise the panel keeps the state it has.
  if (message->FindData(AccessPathsPrefs::kName, kSettingsType, &bytes, &size) != QO_OK ||
      size != static_cast<ssize_t>(sizeof(AccessPathsPrefs)))
    return;
  std::memcpy(static_cast<void*>(&currentPrefs), bytes, sizeof currentPrefs);
  savedPrefs = currentPrefs;
  Forget(&savedSystemPaths);
  Forget(&savedProjectPaths);
  // Takes no more records than the field holds; a negative count takes none.
  AccessPathsFromMessage(message, &savedSystemPaths, &savedProjectPaths,
                         std::max(currentPrefs.systemPathCount, 0),
                         std::max(currentPrefs.projectPathCount, 0));
  Refill(systemList, savedSystemPaths);
  Refill(projectList, savedProjectPaths);
  UpdateValues();
  UpdateButtons();
}

// Makes the present rows and options the new base for ValueChanged and RevertPrefs.
void KzAccessPathsView::SavePrefs() {
  savedPrefs = currentPrefs;
  Keep(&savedSystemPaths, systemList);
  Keep(&savedProjectPaths, projectList);
  SetDirty(false);
}

void KzAccessPathsView::RevertPrefs() {
  currentPrefs = savedPrefs;
  Refill(systemList, savedSystemPaths);
  Refill(projectList, savedProjectPaths);
  UpdateValues();
  // Rows and options now equal the saved ones, so this clears the dirty flag.
  ValueChanged();
}

// Changes the edited state alone. The saved copies stay, so RevertPrefs can still undo this.
void KzAccessPathsView::FactorySettings() {
  AccessPathsPrefsDefaults(&currentPrefs);
  KzList<AccessPathData*> system, project;
  for (const AccessPathData& entry : FactorySystemAccessPaths())
    system.AddItem(new AccessPathData(entry));
  project.AddItem(NewRecord(kAccessPathProject, true, kProjectVariable));
  Refill(systemList, system);
  Refill(projectList, project);
  // Refill made its own copies, so the temporary records are freed here.
  Forget(&system);
  Forget(&project);
  currentPrefs.systemPathCount = systemList->CountRows();
  currentPrefs.projectPathCount = projectList->CountRows();
  UpdateValues();
  ValueChanged();
}

void KzAccessPathsView::UpdateValues() {
  // The checkbox does not exist until the view is attached; AttachedToWindow calls this again.
  if (includer)
    includer->SetValue(currentPrefs.treatIncludesAsQuoted ? QO_CONTROL_ON : QO_CONTROL_OFF);
}

// Compares the whole state afresh instead of noting that an edit took place, so swapping two rows
// marks the panel dirty and swapping them back clears it.
void KzAccessPathsView::ValueChanged() {
  // The rows are compared in order: the order is the search order.
  auto differs = [](const KzAccessPathListView* list, const KzList<AccessPathData*>& saved) {
    // Equal counts are needed before the loop may use one index for both lists.
    if (list->CountRows() != saved.CountItems()) return true;
    for (int32_t row = 0; row < list->CountRows(); ++row) {
      if (!SameRecord(*list->PathAt(row), *saved.ItemAt(row))) return true;
    }
    return false;
  };
  // The stored counts can lag behind the rows, so copies get the real counts on both sides before
  // the bytes are compared.
  AccessPathsPrefs edited = currentPrefs, kept = savedPrefs;
  edited.systemPathCount = systemList->CountRows();
  edited.projectPathCount = projectList->CountRows();
  kept.systemPathCount = savedSystemPaths.CountItems();
  kept.projectPathCount = savedProjectPaths.CountItems();
  bool dirty = std::memcmp(&edited, &kept, sizeof edited) != 0 ||
               differs(systemList, savedSystemPaths) || differs(projectList, savedProjectPaths);
  // Acts when the state flips, so a series of edits to a dirty panel posts no further notice.
  if (dirty != IsDirty()) {
    SetDirty(dirty);
    PostModified();
    UpdateButtons();
  }
}
