// The settings window: its contents, the panel list, switching panels and their saving, reverting
// and factory settings, and the add-on panels that follow the Target panel's linker.
#include "ide/app/services/PreferencesWindow.h"

#include <cstring>
#include <string>

#include "ide/app/application/IDEApp.h"
#include "ide/app/commands/KeyFilters.h"
#include "ide/app/commands/WindowList.h"
#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/services/PlugInKeeper.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/support/KzList.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/app/widgets/KzAlert.h"
#include "ide/app/widgets/KzFocusBox.h"
#include "ide/settings/KzPlugInShepard.h"
#include "ide/settings/KzPreferencesView.h"
#include "ide/settings/KzPrefsListView.h"
#include "ide/settings/KzPrefsTarget.h"
#include "ide/settings/panels/AccessPathsPanel.h"
#include "ide/settings/panels/EditorPanels.h"
#include "ide/settings/panels/KeyBindingsPanel.h"
#include "ide/settings/panels/StylePanels.h"
#include "ide/settings/panels/TargetPanel.h"
#include "platform/app/Application.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Menu.h"
#include "platform/interface/ScrollBar.h"
#include "platform/kernel/Image.h"

namespace {

// Atomic, so that Instance can be called from any thread without the window's lock.
std::atomic<KzPreferencesWindow*> settingsWindow{nullptr};

constexpr rgb_color kBackground = {235, 235, 235, 255};
constexpr const char* kOtherGroup = "Other";
// The binding context of the commands of all windows.
constexpr int32_t kAllWindowsContext = 1;
// An add-on is asked for no more views than this.
constexpr int32_t kLastPlugInViewIndex = 99;

}  // namespace

namespace {
// The window's fixed size, which a stored frame of another size can't change.
constexpr float kWindowWidth = 550;
constexpr float kWindowHeight = 350;
}  // namespace

KzPreferencesWindow::KzPreferencesWindow()
    : QoWindow(QoRect(100, 25, 100 + kWindowWidth, 25 + kWindowHeight), "Settings",
               QO_TITLED_WINDOW, QO_NOT_RESIZABLE | QO_NOT_ZOOMABLE | QO_NOT_MINIMIZABLE,
               QO_CURRENT_WORKSPACE),
      keeper(std::make_unique<KzPlugInKeeper>()) {
  CenterWindowOnScreen(this);
  settingsWindow = this;
  if (Frame().Width() != kWindowWidth || Frame().Height() != kWindowHeight)
    ResizeTo(kWindowWidth, kWindowHeight);
  // Posted before Run starts the window's loop, so the contents are built as a reply to a message
  // and not inside the constructor. Until BuildContents sets built, Show and WindowActivated leave
  // the panels alone.
  PostMessage(kBuildSettingsWindow);
  Run();
}

KzPreferencesWindow::~KzPreferencesWindow() {
  KzPreferencesWindow* self = this;
  // Clears the pointer only while it still names this window, so the entry of a window made later
  // would survive this destructor.
  settingsWindow.compare_exchange_strong(self, nullptr);
}

KzPreferencesWindow* KzPreferencesWindow::Instance() { return settingsWindow.load(); }

// The order matters: AddPanel needs topView and listView, LoadPanel does nothing without a target,
// and UpdateButtons needs the four buttons. The first panel is therefore selected at the very end,
// when all of these exist.
void KzPreferencesWindow::BuildContents() {
  topView = new QoView(Bounds(), "ourtopview", QO_FOLLOW_ALL, QO_WILL_DRAW);
  SetViewAndLowColor(topView, kBackground);
  AddChild(topView);

  applyToMenu = new QoPopUpMenu("applyto");
  for (const char* label : {"New Projects", "Current Project", "Message Window"})
    applyToMenu->AddItem(new QoMenuItem(label, new QoMessage(kApplyToItem)));
  applyToMenu->AddSeparatorItem();
  applyToMenu->SetTargetForItems(QoMessenger(this));
  applyToField = new QoMenuField(QoRect(10, 6, 300, 26), "applytobar", "Apply To", applyToMenu);
  QoFont bold = QoFont::Bold();
  applyToField->SetFont(&bold);
  applyToField->SetDivider(bold.StringWidth("Apply To") + 8);
  topView->AddChild(applyToField);

  auto* focusBox = new KzFocusBox(QoRect(4, 33, 131, 308), "focusbox");
  topView->AddChild(focusBox);
  listView = new KzPrefsListView(QoRect(7, 36, 114, 305));
  auto* frame = new QoScrollView("frame", listView, QO_FOLLOW_LEFT_TOP, 0, false, true);
  topView->AddChild(frame);
  QoFont plain;
  listView->SetFont(&plain);
  listView->SetRowHeight(plain.Height().Line() + 1);
  listView->SetFocusBox(focusBox);
  listView->SetTarget(this);
  SetViewAndLowColor(listView, kBackground);

  // Each entry carries the address of the member that receives its button, so one loop creates,
  // targets and attaches all four.
  struct ButtonSpec {
    QoButton** button;
    const char* label;
    const char* name;
    uint32_t what;
    float left, right;
  };
  for (const ButtonSpec& spec : {
           ButtonSpec{&factoryButton, "Factory Settings", "FactorySettings", kFactorySettingsButton,
                      135, 250},
           ButtonSpec{&revertButton, "Revert Panel", "Revert", kRevertPanelButton, 260, 360},
           ButtonSpec{&cancelButton, "Cancel", "Cancel", kCancelPanelButton, 380, 455},
           ButtonSpec{&saveButton, "Save", "Save", kSavePanelButton, 465, 540},
       }) {
    *spec.button = new QoButton(QoRect(spec.left, 316, spec.right, 340), spec.name, spec.label,
                                new QoMessage(spec.what));
    (*spec.button)->SetTarget(this);
    topView->AddChild(*spec.button);
  }
  SetDefaultButton(saveButton);

  AddCommonFilter(new KzTextKeyFilter(this, kAllWindowsContext));
  SetKeyMenuBar(nullptr);

  AddPanels();

  target = std::make_unique<KzAppTarget>();
  applyToIndex = -1;
  MarkTarget(0);

  built = true;
  listView->MakeFocus(true);
  // Row 0 is the "Editor" heading, so row 1 is the row of firstPanel, which the next line selects.
  listView->SelectRow(1, false, true);
  SelectPanel(firstPanel);
  LoadTargetPanel();
}

// Appends a heading. Later calls of AddPanel append behind it, so a heading collects the panels
// added until the next one.
void KzPreferencesWindow::AddGroup(const char* name) {
  auto row = std::make_unique<PrefsRowData>();
  row->isGroup = true;
  row->name = name;
  PrefsRowData* kept = listView->Adopt(std::move(row));
  listView->AddItem(listView->CountRows(), kept, 0);
  rows.AddItem(kept);
}

void KzPreferencesWindow::AddPanel(KzPreferencesView* panel, KzPlugInLinker* linker) {
  topView->AddChild(panel);
  // Panels stay hidden until SelectPanel shows one, since they all share the same frame in
  // topView.
  panel->Hide();
  auto row = std::make_unique<PrefsRowData>();
  row->panel = panel;
  row->linker = linker;
  row->name = panel->GetTitle();
  PrefsRowData* kept = listView->Adopt(std::move(row));
  listView->AddChild(listView->CountAll(), kept, 0);
  // rows keeps every row, also those that LinkerChanged takes out of the list view, and so is the
  // place to look for rows that may have to come back.
  rows.AddItem(kept);
}

// The order of calls is the order of the list. "Language", "Code Generation" and "Linker" start
// without panels; add-on panels join them by title, which is why all headings must exist before
// AddPlugInPanels runs.
void KzPreferencesWindow::AddPanels() {
  AddGroup("Editor");
  firstPanel = new KzEditorView(this, kPanelFrame);
  AddPanel(firstPanel, nullptr);
  AddPanel(new KzFontView(this, kPanelFrame), nullptr);
  AddPanel(new KzSyntaxStylePrefsView(this, kPanelFrame), nullptr);
  AddGroup("General");
  AddPanel(new KzBuildExtras(this, kPanelFrame), nullptr);
  AddPanel(new KzKeyBindingView(this, kPanelFrame), nullptr);
  AddPanel(new KzEditorColorsPrefsView(this, kPanelFrame), nullptr);
  AddGroup("Project");
  AddPanel(new KzAccessPathsView(this, kPanelFrame), nullptr);
  targetPanel = new KzTargetView(this, kPanelFrame);
  AddPanel(targetPanel, nullptr);
  AddGroup("Language");
  AddGroup("Code Generation");
  AddGroup("Linker");
  AddPlugInPanels();
  SetKeyMenuBar(nullptr);
  // The builders' tool names go to the Target panel's tool menu.
  if (targetPanel) LoadToolNames();
}

void KzPreferencesWindow::LoadToolNames() {
  QoList names;
  KzPlugInKeeper::GetToolNames(&names);
  names.SortItems([](const void* a, const void* b) {
    return std::strcmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
  });
  static_cast<KzTargetView*>(targetPanel)->SetToolNames(&names);
  for (int32_t i = 0; i < names.CountItems(); ++i) std::free(names.ItemAt(i));
}

// Walks the add-ons until GetAddOn reports no more and asks each one that exports the factory
// function for its views. Add-ons without that symbol are passed over.
void KzPreferencesWindow::AddPlugInPanels() {
  image_id image;
  KzPlugInLinker* linker = nullptr;
  for (int32_t addOn = 0; KzPlugInKeeper::GetAddOn(&image, addOn, &linker); ++addOn) {
    void* symbol = nullptr;
    if (get_image_symbol(image, kMakePlugInViewName, &symbol) != QO_OK || !symbol) continue;
    auto make = reinterpret_cast<MakePlugInViewFunc>(symbol);
    status_t status = 0;
    // An add-on gets at most 100 calls, with indexes 0 to 99, and ends the series earlier with a
    // non-zero status. A null view with status 0 is skipped without ending it, and a view that
    // comes with a non-zero status is still added.
    for (int32_t index = 0; status == 0 && index <= kLastPlugInViewIndex; ++index) {
      KzPlugInPrefsView* view = nullptr;
      QoRect frame = kPanelFrame;
      status = make(index, &frame, &view);
      if (!view) continue;
      auto* panel = new KzPlugInShepard(this, view, kPanelFrame, view->Name());
      AddPlugInPanel(panel, linker);
    }
  }
}

// Finds the place behind the last panel of the group named before the title's slash. With the
// built-in rows alone, "Language/X" gives length 8, matches the heading at index 11 and returns
// 12, the index of "Code Generation". The last group has no heading after it, so the list's end is
// returned. A title without a slash, or with an unknown group, gives -1.
int32_t KzPreferencesWindow::InsertionIndex(const char* title) {
  const char* slash = std::strchr(title, '/');
  if (!slash) return -1;
  size_t length = slash - title;
  for (int32_t index = 0; index < listView->CountAll(); ++index) {
    auto* row = static_cast<PrefsRowData*>(listView->ItemAt(index));
    if (!row->isGroup || std::strncmp(row->name.data, title, length) != 0) continue;
    for (int32_t next = index + 1; next < listView->CountAll(); ++next) {
      if (static_cast<PrefsRowData*>(listView->ItemAt(next))->isGroup) return next;
    }
    return listView->CountAll();
  }
  return -1;
}

void KzPreferencesWindow::AddPlugInPanel(KzPreferencesView* panel, KzPlugInLinker* linker) {
  const char* title = panel->GetTitle();
  // Searches rows and not the list view, so that the answer does not depend on what is listed at
  // the moment.
  auto hasOther = [this] {
    for (int32_t index = 0; index < rows.CountItems(); ++index) {
      PrefsRowData* row = rows.ItemAt(index);
      if (row->isGroup && row->name == kOtherGroup) return true;
    }
    return false;
  };
  // The heading has to exist before InsertionIndex looks for it, or "Other/X" would be taken for a
  // title with an unknown group. The 5 is the length of "Other".
  if (!hasOther() && std::strncmp(title, kOtherGroup, 5) == 0) AddGroup(kOtherGroup);
  int32_t index = InsertionIndex(title);
  // Titles without a known group go to the end of the list and keep their full text: "Foo/Bar" is
  // listed as "Foo/Bar", while "Language/Bar" becomes "Bar" under its heading.
  if (index < 0) {
    if (!hasOther()) AddGroup(kOtherGroup);
    AddPanel(panel, linker);
    return;
  }
  topView->AddChild(panel);
  panel->Hide();
  auto row = std::make_unique<PrefsRowData>();
  row->panel = panel;
  row->linker = linker;
  // A slash is certain here, because InsertionIndex returns -1 for a title without one.
  row->name = std::strchr(title, '/') + 1;
  PrefsRowData* kept = listView->Adopt(std::move(row));
  listView->AddChild(index, kept, 0);
  // While the contents are being built, no row has been taken out yet, so rows and the list view
  // hold the same rows in the same order and one index fits both.
  rows.AddItem(kept, index);
}

void KzPreferencesWindow::ShowSettings() {
  QoAutolock lock(this);
  SetWorkspaces(QO_CURRENT_WORKSPACE);
  if (IsHidden()) Show();
  Activate();
  KeepWindowOnScreen(this);
}

// Loads the current panel again before the window appears, because the target's settings may have
// changed, or the target may have gone, while the window was hidden.
void KzPreferencesWindow::Show() {
  QoAutolock lock(this);
  if (built && currentPanel) {
    if (IsTargetValid()) {
      BuildTargetMenu();
    } else {
      ChooseTarget();
    }
    LoadPanel();
    UpdateButtons();
  }
  QoWindow::Show();
}

// A close hides the window and returns false, so the panels live on for the next ShowSettings. The
// answer is true only for a call from the application's thread. Unsaved changes are offered first
// in both cases, and Cancel there refuses either.
bool KzPreferencesWindow::QuitRequested() {
  if (!OkToLeavePanel()) return false;
  // The application asks from its own thread when it quits; a close asks from this window's.
  if (qo_app && find_thread(nullptr) == qo_app->Thread()) return true;
  if (currentPanel) currentPanel->WillHide();
  if (!IsHidden()) Hide();
  return false;
}

void KzPreferencesWindow::WindowActivated(bool active) {
  QoWindow::WindowActivated(active);
  if (!active || !built) return;
  // The target may have gone while another window was active. A new target needs its own values in
  // the panel; with the old one just the menu is rebuilt, so that edits in progress are kept.
  if (!IsTargetValid()) {
    ChooseTarget();
    LoadPanel();
    UpdateButtons();
  } else {
    BuildTargetMenu();
  }
  set_cursor(QO_HAND_CURSOR);
}

void KzPreferencesWindow::MessageReceived(QoMessage* message) {
  switch (message->what) {
    case kBuildSettingsWindow: BuildContents(); return;
    case kFactorySettingsButton:
      if (currentPanel) currentPanel->FactorySettings();
      return;
    case kRevertPanelButton:
      if (currentPanel) currentPanel->RevertPrefs();
      return;
    case kCancelPanelButton:
      // Reverting comes before the quit request, so that QuitRequested finds no changes to ask
      // about.
      if (currentPanel) currentPanel->RevertPrefs();
      PostMessage(QO_QUIT_REQUESTED);
      return;
    case kSavePanelButton: SavePanel(); return;
    case kPanelModified: UpdateButtons(); return;
    case kPlugInValueChanged:
      // The cast gives null for a built-in panel, and also when there is no current panel, so a
      // late message from an add-on's view is ignored.
      if (auto* shepard = dynamic_cast<KzPlugInShepard*>(currentPanel)) {
        shepard->CheckDirty();
        UpdateButtons();
      }
      return;
    case kApplyToItem: ApplyToChosen(message); return;
    case kListSelectionMessage: RowSelected(); return;
    case kEditorColorsChanged:
      if (listView) {
        for (int32_t row = -1; listView->NextSelected(&row);) listView->InvalidateRow(row);
      }
      if (currentPanel) currentPanel->Invalidate();
      return;
    case kLinkerChanged:
      if (const char* name; message->FindString("NewLinkerName", &name) == QO_OK)
        LinkerChanged(name);
      return;
    case kProjectOpened: {
      void* project = nullptr;
      if (message->FindPointer("Project", &project) == QO_OK)
        SetCurrentProject(static_cast<KzProjectWindow*>(project));
      return;
    }
    default:
      if (HandleWindowCommand(message, this)) return;
      QoWindow::MessageReceived(message);
  }
}

// Follows the list's selection. Headings and the panel already shown are ignored, which also ends
// the matter when SelectCurrentRow selects the old row again.
void KzPreferencesWindow::RowSelected() {
  int32_t row;
  if (listView->FirstSelected(&row) == 0) return;
  PrefsRowData* data = listView->RowAt(row);
  if (!data || data->isGroup || data->panel == currentPanel) return;
  SelectPanel(data->panel);
  // SelectPanel does not report a refusal, so currentPanel is compared instead. If the user chose
  // to stay, the highlight goes back to the panel that is still shown.
  if (currentPanel == data->panel) {
    selectedRow = row;
  } else if (selectedRow >= 0) {
    SelectCurrentRow();
  }
}

void KzPreferencesWindow::SelectCurrentRow() {
  // Looked up by panel and not taken from selectedRow, since positions shift when LinkerChanged
  // adds or removes rows above.
  int32_t row = listView->RowOfPanel(currentPanel);
  if (row >= 0) {
    selectedRow = row;
    listView->SelectRow(row, false, true);
  }
}

// Asks about unsaved changes before anything is touched, because SavePanel works on currentPanel
// and target as they stand. The new panel is loaded while still hidden, so it appears with its
// values in place. The panel must not be null.
void KzPreferencesWindow::SelectPanel(KzPreferencesView* panel) {
  if (panel == currentPanel || !OkToLeavePanel()) return;
  if (currentPanel) currentPanel->Hide();
  currentPanel = panel;
  if (IsTargetValid()) {
    BuildTargetMenu();
  } else {
    ChooseTarget();
  }
  LoadPanel();
  currentPanel->Show();
  UpdateButtons();
}

bool KzPreferencesWindow::OkToLeavePanel() {
  if (!currentPanel || !currentPanel->IsDirty()) return true;
  KzAlert alert("Save changes to this preferences panel?", "Save", "Cancel", "Don't Save");
  alert.SetShortcut(3, 'd');
  switch (alert.Go()) {
    // Choosing Save is not enough to leave: SavePanel returns false when its own warning is
    // declined, and the panel then stays with its changes.
    case 1: return SavePanel();
    case 3: currentPanel->RevertPrefs(); return true;
    default: return false;
  }
}

// A round trip through one message: the panel puts in its records, the target overwrites them with
// its values, and the panel takes them back. SavePrefs comes last so that it works on the loaded
// values, as it does after a save.
void KzPreferencesWindow::LoadPanel() {
  if (!currentPanel || !target) return;
  QoMessage message;
  currentPanel->GetData(&message, true);
  target->GetPrefs(&message);
  currentPanel->SetData(&message);
  currentPanel->SavePrefs();
}

// Fills the Target panel even while it is hidden, because its linker decides which add-on panels
// LinkerChanged lists.
void KzPreferencesWindow::LoadTargetPanel() {
  if (!targetPanel || !target) return;
  QoMessage message;
  targetPanel->GetData(&message, true);
  target->GetPrefs(&message);
  targetPanel->SetData(&message);
  // The linker that the Target panel now holds is the one that the message gave it.
  const void* bytes = nullptr;
  ssize_t size = 0;
  // A record shorter than Target is refused, since the copy below reads sizeof(Target) bytes.
  // Extra bytes of a longer one are ignored.
  if (message.FindData(Target::kName, kSettingsType, &bytes, &size) != QO_OK ||
      size < static_cast<ssize_t>(sizeof(Target)))
    return;
  Target record;
  std::memcpy(static_cast<void*>(&record), bytes, sizeof record);
  // The name may fill its array without a terminating zero, so its length is bounded by strnlen
  // and the string adds the zero. The temporary lives until LinkerChanged returns.
  LinkerChanged(
      std::string(record.linkerName, strnlen(record.linkerName, sizeof record.linkerName)).c_str());
}

// Returns true only when the target has been given the values; OkToLeavePanel relies on this.
// Recompiling is tested before relinking, so a panel that needs both gives one warning and sends
// kRequiresRecompile.
bool KzPreferencesWindow::SavePanel() {
  if (!currentPanel) return false;
  int32_t update = -1;
  // Index 1 is "Current Project" in the menu; the other targets are saved without a warning.
  if (applyToIndex == 1) {
    const char* warning = nullptr;
    if (currentPanel->ProjectRequiresUpdate(kRequiresRecompile)) {
      warning =
          "Changes in this preferences panel may require that sources be recompiled -- Proceed?";
      update = kRequiresRecompile;
    } else if (currentPanel->ProjectRequiresUpdate(kRequiresRelink)) {
      warning =
          "Changes in this preferences panel may require that sources be relinked -- Proceed?";
      update = kRequiresRelink;
    }
    // Declining returns before the message is made, so neither the project nor the panel's saved
    // state changes.
    if (warning && KzAlert(warning, "OK", "Cancel").Go() != 1) return false;
  }
  if (!target) return false;
  QoMessage message(kSettingsMessage);
  if (update >= 0) message.AddInt32("UpdateProj", update);
  currentPanel->GetData(&message, false);
  target->SetPrefs(&message);
  currentPanel->SavePrefs();
  UpdateButtons();
  return true;
}

void KzPreferencesWindow::UpdateButtons() {
  bool dirty = currentPanel && currentPanel->IsDirty();
  revertButton->SetEnabled(dirty);
  saveButton->SetEnabled(dirty);
  factoryButton->SetEnabled(true);
  cancelButton->SetEnabled(true);
}

// Brings the list in line with the linker: a row tied to another linker is taken out, and one that
// fits again is put back. Rows without a linker, or whose linker gives no name, stay listed
// whatever the name is.
void KzPreferencesWindow::LinkerChanged(const char* name) {
  if (linkerName == name) return;
  bool switchPanel = false;
  for (int32_t index = 0; index < rows.CountItems(); ++index) {
    PrefsRowData* row = rows.ItemAt(index);
    bool listed = true;
    if (row->linker) {
      const char* own = row->linker->GetLinkerName();
      listed = !own || !*own || std::strcmp(own, name) == 0;
    }
    bool shown = listView->IndexOf(row) >= 0;
    if (listed && !shown) {
      const char* title = row->panel ? row->panel->GetTitle() : row->name.data;
      int32_t at = InsertionIndex(title);
      // A returning row goes to the end of its group, or to the end of the list if its title names
      // no group.
      listView->AddChild(at < 0 ? listView->CountAll() : at, row, 0);
    } else if (!listed && shown) {
      // The list view just forgets the row; owned_ and rows still hold it for the next change of
      // linker.
      listView->RemoveItem(listView->IndexOf(row), 1);
      if (row->panel == currentPanel) switchPanel = true;
    }
  }
  // Waits until the loop is done, because SelectPanel may put up an alert and load a panel, and
  // the list should be complete by then.
  if (switchPanel && targetPanel) {
    SelectPanel(targetPanel);
    selectedRow = -1;
  }
  linkerName = name;
}

void KzPreferencesWindow::RemoveStoredPrefs() {}

// Deletes the entries and then empties the list, so no dangling pointers stay behind. The list
// object itself remains the caller's.
void ClearAccessPathList(KzList<AccessPathData*>* paths) {
  for (int32_t index = 0; index < paths->CountItems(); ++index) delete paths->ItemAt(index);
  paths->MakeEmpty();
}
