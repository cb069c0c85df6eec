// The "New Project" window and its rows, and the application's side of making a project: the
// save panel that names it and the making itself.
#include "ide/app/application/NewProjectWindow.h"

#include "ide/app/application/IDEApp.h"
#include "ide/app/commands/KeyFilters.h"
#include "ide/app/commands/WindowList.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/app/widgets/KzListView.h"
#include "ide/app/windows/CursorLock.h"
#include "platform/app/AppDefs.h"
#include "platform/interface/Controls.h"
#include "platform/interface/FilePanel.h"
#include "platform/interface/Font.h"
#include "platform/interface/Screen.h"
#include "platform/interface/ScrollBar.h"

namespace {

// Offers the project stationery for choice and carries the choice through to a new project. The
// window reads the stationery tree once, while it is being built, into rows that hold what they
// need from it. A chosen row becomes a kCreateProject message to the application. The save panel's
// answer starts as a copy of the request it is given, and the making reads its fields from that
// answer. Rows that are mere folders can be selected but start no project.
constexpr QoRect kWindowFrame(0, 0, 290, 260);
constexpr rgb_color kBackground = {235, 235, 235, 255};
constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr uint32_t kCreate = FourCC("OKOk");
constexpr uint32_t kCancel = FourCC("CANc");
constexpr uint32_t kCreateFolderChanged = FourCC("CBCh");
constexpr int32_t kKeyContextGlobal = 1;

void Paint(QoView* view) {
  view->SetViewColor(kBackground);
  view->SetLowColor(kBackground);
}

}  // namespace

StationeryRow::StationeryRow(const StationeryFolderItem& item, int32_t level)
    : QoListItem(level, false),
      ref(item.ref),
      name(item.name),
      emptyProject(item.emptyProject),
      hasProject(item.hasProject),
      hasSubfolders(item.hasSubfolders) {}

// The font tells the rows apart: plain for a project, bold for a folder of others, italic for the
// rest. The project test comes first, so a row with both flags is plain.
void StationeryRow::ApplyFont(QoView* owner) {
  if (hasProject) {
    QoFont plain = QoFont::Plain();
    owner->SetFont(&plain);
  } else if (hasSubfolders) {
    QoFont bold = QoFont::Bold();
    owner->SetFont(&bold);
  } else {
    QoFont italic = QoFont::Plain();
    // Zero means that the italic font has not been looked up yet. The first drawing finds it by
    // style name and keeps its code; later drawings of this row set the font from the code.
    if (fontCode_ == 0) {
      italic.SetFamilyAndStyle(italic.Family(), "Italic");
      fontCode_ = italic.FamilyAndStyle();
    } else {
      italic.SetFamilyAndStyle(fontCode_);
    }
    owner->SetFont(&italic);
  }
}

void StationeryRow::DrawItem(QoView* owner, QoRect frame) {
  // A selected row is marked across its whole width, but where a parent's triangle stands.
  QoRect background = frame;
  if (IsSelected() && !hasSubfolders) background.left = 0;
  owner->SetHighColor(IsSelected() ? HiliteColor() : owner->ViewColor());
  owner->FillRect(background);
  // The low color follows the fill, so that it matches what is really behind the text.
  owner->SetLowColor(IsSelected() ? HiliteColor() : owner->ViewColor());
  ApplyFont(owner);
  owner->SetHighColor(kBlack);
  owner->DrawString(emptyProject ? "Empty Project" : name.data,
                    QoPoint(frame.left + 2, frame.bottom - 2));
}

KzNewProjectWindow::KzNewProjectWindow()
    : QoWindow(kWindowFrame, "New Project", QO_TITLED_WINDOW, QO_NOT_RESIZABLE | QO_NOT_ZOOMABLE) {
  // BuildViews has to come first, since FillStationeryList adds rows to the list_ it makes. Show
  // comes last, so the window appears with its rows in place.
  BuildViews();
  CenterWindowOnScreen(this);
  AddCommonFilter(new KzTextKeyFilter(this, kKeyContextGlobal));
  FillStationeryList();
  Show();
}

// The rows are made with new by this window and freed here. The walk goes over the full list, so
// that rows under a collapsed parent are included.
KzNewProjectWindow::~KzNewProjectWindow() {
  for (int32_t i = 0; i < list_->FullListCountItems(); ++i) delete list_->FullListItemAt(i);
}

void KzNewProjectWindow::BuildViews() {
  auto* background = new QoView(Bounds(), "ourtopview", QO_FOLLOW_ALL, QO_WILL_DRAW);
  Paint(background);
  AddChild(background);

  auto* label = new QoStringView(QoRect(10, 8, 280, 24), "label", "Select project stationery:");
  Paint(label);
  background->AddChild(label);

  list_ = new QoOutlineListView(QoRect(0, 0, 253, 170), "listview", QO_FOLLOW_ALL);
  list_->SetSelectionMessage(new QoMessage(kStationerySelected));
  list_->SetInvocationMessage(new QoMessage(kStationeryInvoked));
  list_->SetTarget(QoMessenger(this));
  auto* frame = new QoScrollView("frame", list_, QO_FOLLOW_ALL, 0, false, true, QO_FANCY_BORDER);
  frame->MoveTo(10, 30);
  background->AddChild(frame);

  createFolder_ = new QoCheckBox(QoRect(10, 212, 150, 228), "folder", "Create Folder",
                                 new QoMessage(kCreateFolderChanged));
  createFolder_->SetValue(1);
  createFolder_->SetTarget(QoMessenger(this));
  Paint(createFolder_);
  background->AddChild(createFolder_);

  auto* cancel =
      new QoButton(QoRect(110, 232, 190, 252), "Cancel", "Cancel", new QoMessage(kCancel));
  cancel->SetTarget(QoMessenger(this));
  Paint(cancel);
  background->AddChild(cancel);

  create_ = new QoButton(QoRect(200, 232, 280, 252), "OK", "Create", new QoMessage(kCreate));
  create_->SetTarget(QoMessenger(this));
  Paint(create_);
  background->AddChild(create_);
  SetDefaultButton(create_);

  list_->MakeFocus(true);
}

void KzNewProjectWindow::FillStationeryList() {
  // The "Empty Project" row goes in and is selected before the folder is looked for, so the window
  // offers a choice even when the stationery can't be found or read.
  StationeryFolderItem empty;
  empty.emptyProject = true;
  list_->AddItem(new StationeryRow(empty, 0));
  list_->Select(0);

  entry_ref folder;
  if (FindStationeryFolder(&folder) != QO_OK) return;
  StationeryFolderItem root;
  // The root itself gets no row: starting from -1, its children land on level 0 and theirs on
  // level 1.
  if (ReadStationeryTree(folder, &root) == QO_OK) AddStationeryRows(&root, -1);
}

// Goes depth first and adds a parent just before its children, because the outline list takes the
// nesting from row order and level.
void KzNewProjectWindow::AddStationeryRows(const StationeryFolderItem* parent, int32_t level) {
  for (int32_t i = 0; i < parent->children.CountItems(); ++i) {
    const StationeryFolderItem* item = parent->children.ItemAt(i);
    list_->AddItem(new StationeryRow(*item, level + 1));
    AddStationeryRows(item, level + 1);
  }
}

bool KzNewProjectWindow::CreateFromSelection(QoMessage* message) {
  int32_t index = message->GetInt32("index", list_->CurrentSelection());
  auto* row = static_cast<StationeryRow*>(list_->ItemAt(index));
  if (!row || !row->IsStationery()) return false;
  QoMessage request(kCreateProject);
  request.AddRef("Folder", &row->ref);
  request.AddBool("NewFolder", createFolder_->Value() != 0);
  request.AddBool("EmptyProject", row->emptyProject);
  // This is the stationery's name; the name of the project comes later, from the save panel.
  request.AddString("Name", row->name.data);
  IDEApp::Messenger().SendMessage(&request);
  return true;
}

void KzNewProjectWindow::MessageReceived(QoMessage* message) {
  switch (message->what) {
    case kStationeryInvoked:
      // Invoking a folder row sends no request, so the window stays open for another choice.
      if (CreateFromSelection(message)) PostMessage(QO_QUIT_REQUESTED);
      return;
    case kCreate:
      CreateFromSelection(message);
      PostMessage(QO_QUIT_REQUESTED);
      return;
    case kCancel: PostMessage(QO_QUIT_REQUESTED); return;
    case kStationerySelected: {
      auto* row = static_cast<StationeryRow*>(list_->ItemAt(list_->CurrentSelection()));
      create_->SetEnabled(row && row->IsStationery());
      return;
    }
    case kCreateFolderChanged: return;
    default:
      if (!HandleWindowCommand(message, this)) QoWindow::MessageReceived(message);
  }
}

// Returning false refuses the quit, so the window object outlives its closing: it is only hidden,
// and the application is told.
bool KzNewProjectWindow::QuitRequested() {
  IDEApp::Messenger().SendMessage(kNewProjectClosed);
  Hide();
  return false;
}

void KzNewProjectWindow::WindowActivated(bool active) {
  if (!active) return;
  QoAutolock hold(CursorLock());
  if (is_cursor_hidden()) show_cursor();
  set_cursor(QO_HAND_CURSOR);
}

QoFilePanel* IDEApp::ShowNewProjectSavePanel(QoMessage* message) {
  if (!message->HasRef("Folder")) return nullptr;
  // The answer starts as a copy of the request, so "Folder", "Name", "NewFolder" and
  // "EmptyProject" are still there when the panel reports what the user entered. Only the message
  // code changes.
  QoMessage answer(*message);
  answer.what = kSaveNewProject;
  auto* panel = new QoFilePanel(QO_SAVE_PANEL, QoMessenger(this), nullptr, QO_FILE_NODE, false,
                                &answer, true);
  panel->SetSaveText(".proj");
  panel->SetTitle("Save New Project");
  panel->Show();
  return panel;
}

void IDEApp::CreateProjectFromSavePanel(QoMessage* message) {
  entry_ref folder, directory;
  const char* stationeryName = nullptr;
  const char* name = nullptr;
  // Each finder returns a status that is zero on success, so one missing field ends the whole
  // request. "Name" and "name" are two different fields: the stationery's name and the file name
  // typed in the panel.
  if (message->FindRef("Folder", &folder) || message->FindRef("directory", &directory) ||
      message->FindString("Name", &stationeryName) || message->FindString("name", &name)) {
    return;
  }
  std::optional<QoMessage> open = CreateProjectFromStationery(
      name, stationeryName, directory, folder, message->GetBool("NewFolder", true),
      message->GetBool("EmptyProject", false));
  // Opened once the making has returned.
  if (open) PostMessage(&*open);
}
