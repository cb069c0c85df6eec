/*
 * Runs the window of one open project: builds its menus, column strip, file list and status line,
 * and turns commands, build messages and script requests into calls on the project view. Changes
 * are marked in the view; NoteChanges carries the marks into dirty_, and WriteProject clears that
 * only when SaveInto has replaced the file on disk. A request to close goes through QuitRequested,
 * which may unlock the window while the user is asked, and the destructor saves what is still
 * dirty. Several methods meant for callers outside the window take its lock themselves.
 */
#include "ide/app/windows/ProjectWindow.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ide/app/application/IDEApp.h"
#include "ide/app/commands/Commands.h"
#include "ide/app/commands/KeyFilters.h"
#include "ide/app/commands/KzKeyBindingManager.h"
#include "ide/app/commands/WindowList.h"
#include "ide/app/project/KzBlockFile.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/ProjectLines.h"
#include "ide/app/project/ProjectMessages.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/FindDefinition.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/PreferencesWindow.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/support/IdeStatus.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/app/widgets/KzAlert.h"
#include "ide/app/windows/CursorLock.h"
#include "ide/app/windows/ProjectStatusLine.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/interface/Controls.h"
#include "platform/interface/FilePanel.h"
#include "platform/interface/Font.h"
#include "platform/interface/Menu.h"
#include "platform/interface/Screen.h"
#include "platform/interface/ScrollBar.h"
#include "platform/storage/Directory.h"
#include "platform/storage/File.h"
#include "platform/storage/NodeInfo.h"
#include "platform/storage/Path.h"

namespace {

constexpr QoRect kDefaultFrame(80, 50, 350, 250);
constexpr rgb_color kStripColor = {235, 235, 235, 255};
constexpr rgb_color kStripText = {144, 144, 144, 255};
constexpr rgb_color kStatusColor = {216, 216, 216, 255};
constexpr float kStripHeight = 16;
constexpr float kScrollBarWidth = 14;
// Has to lie between kMinWidth and kMaxWidth: Zoom compares the window's frame with the zoomed
// one, and a width the limits refuse would never match.
constexpr float kZoomWidth = 325;
constexpr float kMinWidth = 270;
constexpr float kMaxWidth = 500;
constexpr float kMinHeight = 100;
constexpr float kMaxHeight = 2000;
// The value of saveMode_ while the panel asks where a copy goes; 0 means that no answer is
// awaited.
constexpr uint32_t kSaveCopyMode = 2;

// What text windows, the build and the application send the project window.
constexpr uint32_t kCompileFileMessage = FourCC("CMPo");
constexpr uint32_t kCheckSyntaxFileMessage = FourCC("ChSn");
constexpr uint32_t kDisassembleFileMessage = FourCC("DsOn");
constexpr uint32_t kPrecompileFileMessage = FourCC("PCMp");
constexpr uint32_t kPreprocessFileMessage = FourCC("PPss");
constexpr uint32_t kAddToProjectMessage = FourCC("AddP");  // "TextWindow", "TextRef"
constexpr uint32_t kFileSavedAsMessage = FourCC("SAFf");   // two entry_refs "TextRef"
constexpr uint32_t kTouchFileMessage = FourCC("Tuch");     // string "File"
constexpr uint32_t kProjectOpenedMessage = FourCC("NwPj");
constexpr uint32_t kCompilePhaseDone = FourCC("CoDn");
constexpr uint32_t kFileCompiledMessage = FourCC("OCDn");  // pointer "ProjLine"
constexpr uint32_t kColoursChanged = FourCC("ClCh");
constexpr uint32_t kSavePanelAnswer = FourCC("SAVE");

// What a status of 1 means to WriteProject's callers: there was nothing to write, or nothing may
// be written, and the file is as it was.
constexpr status_t kNothingWritten = 1;
constexpr size_t kMostNameBytes = 255;

// The name of the temporary file beside a project file: hidden, after the file, with a number
// after the first try, and short enough for the file system when the file's own name is at its
// limit.
std::string TemporaryName(std::string_view leaf, int attempt) {
  const std::string suffix = ".saving" + (attempt ? std::to_string(attempt) : std::string());
  // The dot and the suffix come off the 255 bytes first. On the first try ".saving" takes 7 and
  // leaves 247 for the leaf; ".saving12" takes 9 and leaves 245. A project called "app" gets
  // ".app.saving", then ".app.saving1".
  const size_t room = kMostNameBytes - 1 - suffix.size();
  return "." + std::string(leaf.substr(0, room)) + suffix;
}

std::string SaveErrorText(status_t status) {
  return "An error occurred while saving the project file.\n" + std::to_string(status);
}

// The project file's name: the title of its window.
std::string LeafOf(const entry_ref* ref) { return ref ? ref->name : std::string(); }

// The frame as stored: four floats, in the host's order or, for the old attribute, big-endian.
bool ReadFrame(QoNode* node, const char* attribute, bool bigEndian, QoRect* frame) {
  float values[4];
  // Fewer than the 16 bytes of four floats count as no frame at all, and the caller's rectangle is
  // left as it was.
  if (node->ReadAttr(attribute, FourCC("RECT"), 0, values, sizeof values) !=
      ssize_t(sizeof values)) {
    return false;
  }
  if (bigEndian) {
    // The bytes are swapped as an integer and copied with memcpy, since reading a float through a
    // pointer to another type is undefined. The swap is unconditional, which fits a little-endian
    // host.
    for (float& value : values) {
      uint32_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      bits = __builtin_bswap32(bits);
      std::memcpy(&value, &bits, sizeof bits);
    }
  }
  *frame = QoRect(values[0], values[1], values[2], values[3]);
  return true;
}

QoStringView* Caption(const char* name, const char* text, float left, float top, float bottom,
                      uint32_t resizing, const QoFont& font) {
  // Measured with the same font that is set below, so that the view is wide enough for its text,
  // with 5 to spare.
  const float width = font.StringWidth(text);
  auto* caption = new QoStringView(QoRect(left, top, left + width + 5, bottom), name, text,
                                   resizing, QO_WILL_DRAW);
  caption->SetFont(&font);
  caption->SetViewColor(kStripColor);
  caption->SetLowColor(kStripColor);
  caption->SetHighColor(kStripText);
  return caption;
}

// Asks with the window unlocked, so that no other thread waits for the user, and locks it again
// as often as the caller held it. The caller looks again at what it asked about.
template <class Question>
auto AskUnlocked(QoWindow* window, Question question) {
  // Window locks nest, so the count is taken before the first unlock. A caller that holds the lock
  // twice must give it up twice before another thread can get in, and must hold it twice again
  // afterwards for its own unlocks to balance.
  const int32_t held = window->CountLocks();
  for (int32_t i = 0; i < held; ++i) window->Unlock();
  const auto answer = question();
  for (int32_t i = 0; i < held; ++i) window->Lock();
  return answer;
}

}  // namespace

// The views come first, because everything after them works on projectView_. The view learns its
// folder and its file before the project is read or set up new. The debugger setting comes after
// that, since it is taken from the record that reading or setting up fills, and it also labels the
// menu items.
KzProjectWindow::KzProjectWindow(const entry_ref* projectFile, bool isNew)
    : QoWindow(kDefaultFrame, LeafOf(projectFile).c_str(), QO_DOCUMENT_WINDOW, 0,
               QO_CURRENT_WORKSPACE),
      ScriptHandler(NewScriptHandlerID(), LeafOf(projectFile).c_str(), this) {
  BuildWindow();
  projectFile_ = new KzBlockFile(projectFile);
  QoEntry file(projectFile);
  file.GetParent(&projectView_->ProjectFolder());
  SetTitle(LeafOf(projectFile).c_str());
  projectView_->SetProjectRef(projectFile);
  if (!isNew) {
    ReadProject();
    RestoreFrame();
  } else {
    projectView_->InitNewProject();
    projectView_->ResolveProjectPaths();
  }
  SetDebuggerEnabled(projectView_->PrivateRecord().debuggerEnabled != 0);
  KzTextWindow::SetDefaultDirectory(&file);
}

// Saves only what is still dirty. When the user chose to close in spite of a failed save,
// SaveBeforeClosing has cleared dirty_, so that nothing is tried again here; after a forced close,
// this is the call that writes the project. The frame is stored while projectFile_ still exists,
// because SaveFrame opens the file through it.
KzProjectWindow::~KzProjectWindow() {
  Lock();
  if (NoteChanges()) Save();
  delete savePanel_;
  savePanel_ = nullptr;
  SaveFrame();
  delete projectFile_;
  projectFile_ = nullptr;
  Unlock();
}

void KzProjectWindow::BuildWindow() {
  const QoRect b = Bounds();
  menuBar_ = MakeProjectMenuBar(QoRect(b.left, b.top, b.right, b.top + 16));
  AddChild(menuBar_);
  // The menu is found through one of its items, so its place in the bar may change. MenusBeginning
  // checks the pointer before it fills the menu.
  if (QoMenuItem* item = menuBar_->FindItem(kCommandMessageWindow)) windowMenu_ = item->Menu();
  const float barHeight = menuBar_->Frame().Height();

  const float stripTop = barHeight + 1;
  auto* strip = new KzMessageInfoView(QoRect(b.left, stripTop, b.right, stripTop + kStripHeight),
                                      QO_FOLLOW_LEFT_RIGHT | QO_FOLLOW_TOP);
  strip->SetViewColor(kStripColor);
  strip->SetLowColor(kStripColor);
  strip->SetHighColor(kStripText);
  QoFont bold = QoFont::Bold();
  bold.SetSize(10);
  strip->SetFont(&bold);
  AddChild(strip);
  const QoRect s = strip->Bounds();
  strip->AddChild(
      Caption("file", "File", 22, s.top, s.bottom - 1, QO_FOLLOW_LEFT | QO_FOLLOW_TOP, bold));
  const float code = bold.StringWidth("Code");
  // Both number captions are placed from the right: the text of "Code" ends 74 from the strip's
  // right edge and that of "Data" 34 from it, whatever the font makes of their widths. They follow
  // the right side when the window is resized.
  strip->AddChild(Caption("code", "Code", s.right - 14 - 60 - code, s.top, s.bottom - 1,
                          QO_FOLLOW_RIGHT | QO_FOLLOW_TOP, bold));
  const float data = bold.StringWidth("Data");
  strip->AddChild(Caption("data", "Data", s.right - 20 - 14 - data, s.top, s.bottom - 1,
                          QO_FOLLOW_RIGHT | QO_FOLLOW_TOP, bold));

  const float listTop = stripTop + kStripHeight;
  projectView_ = new KzProjectView(
      QoRect(b.left - 1, listTop, b.right - kScrollBarWidth, b.bottom - kScrollBarWidth),
      "Project List");
  projectView_->SetFlags(projectView_->Flags() | QO_PULSE_NEEDED);
  auto* scroller = new QoScrollView("scroller", projectView_, QO_FOLLOW_ALL, QO_WILL_DRAW, false,
                                    true, QO_NO_BORDER);
  AddChild(scroller);
  // Done once the scroll view has the list, so the list moves inside it: the top left corner goes
  // in by one, and the smaller size leaves the lower right corner where it was. Zoom counts this
  // inset through the list's frame.
  projectView_->MoveBy(1, 1);
  projectView_->ResizeBy(-1, -1);
  projectView_->SetFlags(projectView_->Flags() & ~QO_PULSE_NEEDED);

  statusLine_ = new KzProjectInfoView(
      this, QoRect(b.left, b.bottom - 13, b.right - kScrollBarWidth, b.bottom), "",
      QO_FOLLOW_LEFT_RIGHT | QO_FOLLOW_BOTTOM);
  statusLine_->SetViewColor(kStatusColor);
  statusLine_->SetLowColor(kStatusColor);
  QoFont statusFont = QoFont::Bold();
  statusLine_->SetFont(&statusFont);
  AddChild(statusLine_);

  SetMenuItemEnabled(menuBar_, kCommandSaveCopy, true);
  AddCommonFilter(new KzProjectKeyFilter(this, kGlobalContext));
  AddCommonFilter(new KzWindowMenuFilter);
  // The two group shortcuts name the list as their target, so they reach it without a case in
  // MessageReceived.
  AddShortcut(QO_RIGHT_ARROW, QO_COMMAND_KEY, new QoMessage(kExpandGroupMessage), projectView_);
  AddShortcut(QO_LEFT_ARROW, QO_COMMAND_KEY, new QoMessage(kCollapseGroupMessage), projectView_);
  projectView_->MakeFocus(true);
  // Zoom clamps its height to these same limits; change them together through the constants.
  SetSizeLimits(kMinWidth, kMaxWidth, kMinHeight, kMaxHeight);
  SetZoomLimits(kZoomWidth, kMaxHeight);
}

void KzProjectWindow::ReadProject() {
  // A file that can't be opened is read as empty and reported by the reader; the file is closed
  // once read, so the first save can open it for its attributes.
  projectFile_->CreateFile();
  projectFile_->OpenForRead(0);
  projectView_->ReadProjectFile(projectFile_);
  projectFile_->Close();
}

// Saving

bool KzProjectWindow::Save(const char* name) {
  // True only when a file was written. Having nothing to write gives false without an alert, and a
  // failure gives false after one, so callers can't tell the two apart from the result.
  const status_t status = WriteProject(name);
  if (status == kNothingWritten) return false;
  if (status != QO_OK) {
    ReportSaveError(status);
    return false;
  }
  return true;
}

status_t KzProjectWindow::WriteProject(const char* name) {
  if (!projectFile_) return kNothingWritten;
  // What could not be read whole is not written over until the user changes the project.
  if (projectView_->ReadWasDamaged()) return kNothingWritten;
  // What was marked up to now goes into this save, or stays dirty when it fails.
  NoteChanges();
  QoDirectory folder;
  status_t status = projectFile_->GetParent(&folder);
  if (status == QO_OK) {
    const std::string leaf = projectFile_->Name();
    // A name given by the caller is a leaf in the project's own folder, not a path; null stands
    // for the project's own name. The string above has to live until SaveInto returns, since only
    // its characters are passed.
    status = SaveInto(folder, name ? name : leaf.c_str());
  }
  // Cleared only on success, so a failed save is tried again later. Changes marked in the view
  // after NoteChanges are not lost by this either: they wait there and still count in IsDirty.
  if (status == QO_OK) dirty_ = false;
  return status;
}

status_t KzProjectWindow::SaveInto(const QoDirectory& folder, const char* name) {
  // The new file is written beside the old one, so that moving it over the old one replaces the
  // file at once, on the same volume.
  QoEntry target(&folder, name);
  std::string tempName = TemporaryName(name, 0);
  // A temporary file that already exists is stepped over, not written over: it may be left from a
  // save that was cut short, or belong to one still running.
  for (int i = 1; QoEntry(&folder, tempName.c_str()).Exists(); ++i) {
    tempName = TemporaryName(name, i);
  }
  QoEntry temp(&folder, tempName.c_str());
  {
    QoFile created(&temp, QO_READ_WRITE | QO_CREATE_FILE | QO_FAIL_IF_EXISTS);
    // Returns without removing anything: if the name was taken between the check above and this
    // call, the file there is not this save's. The block closes the new file before it is opened
    // again for writing.
    if (status_t status = created.InitCheck(); status != QO_OK) return status;
  }
  // The old file's permissions hold from the start, so that no one reads the project while it is
  // being written whom the old file kept out.
  QoFile old(&target, QO_READ_ONLY);
  mode_t permissions;
  // The permissions are read only when the old file opened, and the variable holds a value only
  // when this flag is true. With no old file, the new one keeps what it was created with.
  const bool hasPermissions = old.InitCheck() == QO_OK && old.GetPermissions(&permissions) == QO_OK;
  if (hasPermissions) temp.SetPermissions(permissions);
  entry_ref tempRef;
  temp.GetRef(&tempRef);

  // From here on every failure before the move goes through this, which removes the half-made
  // file. The project file has not been touched by then, so a failed save leaves the last good one
  // in place.
  const auto fail = [&](status_t status) {
    temp.Remove();
    return status;
  };
  KzBlockFile file(&tempRef);
  if (status_t status = file.CreateFile(); status != KzBlockFile::kOk) return fail(status);
  if (status_t status = file.OpenForWrite(0, 0); status != KzBlockFile::kOk) return fail(status);
  status_t written;
  {
    // Held for the whole write, so that no other thread that takes this lock changes the list of
    // files halfway through, and let go before the slow flush to the disk.
    QoAutolock held(projectView_->FileListLock());
    written = projectView_->WriteProjectFile(&file);
  }
  if (written != KzBlockFile::kOk) return fail(written);

  // The old file's attributes and creation time go to the new one; a file that is gone only has
  // none to give.
  if (old.InitCheck() == QO_OK) {
    if (status_t status = CopyAttributes(&old, file.File()); status != QO_OK) return fail(status);
  }
  // A write that the disk refuses later is told here, not lost in the system's write-back.
  if (status_t status = file.Flush(); status != KzBlockFile::kOk) return fail(status);
  if (status_t status = file.File()->Sync(); status != QO_OK) return fail(status);
  // Closing can fail too, and it has to succeed before the file takes the project's name.
  if (status_t status = file.Close(); status != KzBlockFile::kOk) return fail(status);
  if (old.InitCheck() == QO_OK) {
    if (hasPermissions) temp.SetPermissions(permissions);
    time_t created;
    if (old.GetCreationTime(&created) == QO_OK) temp.SetCreationTime(created);
  } else {
    // A first save has no old attributes to copy, so the file type is set here; otherwise it comes
    // over with the attributes.
    QoNode node(&temp);
    QoNodeInfo(&node).SetType(kProjectFileType);
  }
  old.Unset();
  // The contents must reach the disk before the name moves. The other way round, a power loss
  // could leave the project's name on a file whose data was never written, with the old file
  // already gone.
  sync();
  // The last argument lets the move replace an existing file. This is the last step that can fail
  // with the old project still intact, and the last that cleans up with fail: afterwards the new
  // file is the project and must not be removed.
  if (status_t status = temp.MoveTo(&folder, name, true); status != QO_OK) return fail(status);
  // The new name, too, must outlast a power loss; the file under it stays either way.
  return folder.Sync();
}

// Looks at both places where a change can be noted, and takes nothing from the view, so asking
// doesn't alter what the next save sees.
bool KzProjectWindow::IsDirty() const { return dirty_ || projectView_->HasChanges(); }

bool KzProjectWindow::NoteChanges() {
  // Taking the marks empties them in the view, so HasChanges afterwards tells only of newer
  // changes; SaveBeforeClosing relies on that. dirty_ is only ever raised here, never lowered.
  if (projectView_->TakeChanges()) dirty_ = true;
  return dirty_;
}

void KzProjectWindow::ReportSaveError(status_t status) {
  KzAlert(SaveErrorText(status).c_str(), "OK").Go();
}

bool KzProjectWindow::SaveBeforeClosing() {
  for (;;) {
    // Each round saves everything marked so far. If that fails and the user picks "Close" while a
    // new change has come in, the loop saves again and asks again, now with that change included.
    const status_t status = WriteProject(nullptr);
    if (status == QO_OK || status == kNothingWritten) return true;
    KzAlert alert(SaveErrorText(status).c_str(), "Don't Close", "Close");
    // The alert numbers its buttons from 1, so 2 is "Close"; every other answer keeps the window
    // open, with dirty_ still set.
    if (AskUnlocked(this, [&] { return alert.Go(); }) != 2) return false;
    // A change made while the alert was up is not among those the user let go.
    if (!projectView_->HasChanges()) break;
  }
  // The user lets the changes go; the destructor doesn't try again.
  dirty_ = false;
  return true;
}

void KzProjectWindow::SaveLocked() {
  // For callers that don't hold the window's lock. When the lock can't be had, nothing is saved
  // and nothing is reported.
  if (!Lock()) return;
  Save();
  Unlock();
}

void KzProjectWindow::ShowSavePanel() {
  // A panel left from an earlier request is replaced, so at most one exists. Its answer comes back
  // to this window as kSavePanelAnswer, and saveMode_ tells SaveToFolder that it belongs to a
  // request for a copy.
  delete savePanel_;
  savePanel_ = new QoFilePanel(QO_SAVE_PANEL, QoMessenger(this), nullptr, QO_FILE_NODE, false,
                               nullptr, true);
  savePanel_->SetSaveText((Title() + ".copy").c_str());
  saveMode_ = kSaveCopyMode;
  savePanel_->Show();
}

void KzProjectWindow::SaveToFolder(QoMessage* message) {
  entry_ref folderRef;
  const char* name = nullptr;
  // An answer without a folder or with an empty name writes nothing, but the panel and the mode
  // are still cleared away below.
  if (saveMode_ == kSaveCopyMode && message->FindRef("directory", &folderRef) == QO_OK &&
      message->FindString("name", &name) == QO_OK && name && *name) {
    QoDirectory folder(&folderRef);
    // The copy is only written; what the project file lacks stays to be saved there.
    const bool wasDirty = NoteChanges();
    status_t status = folder.InitCheck();
    // A copy goes to a file of its own, so even a project that was not read whole may be copied,
    // but not over the project file itself.
    entry_ref target;
    // Compares entries, not just names, so a copy called like the project but put in another
    // folder doesn't count as the project. A target with no ref doesn't either.
    const bool overProject = QoEntry(&folder, name).GetRef(&target) == QO_OK && RefersTo(&target);
    if (status == QO_OK && !(overProject && projectView_->ReadWasDamaged())) {
      status = SaveInto(folder, name);
    }
    if (status != QO_OK) ReportSaveError(status);
    // Puts back the state from before the copy: a project that was dirty stays dirty, because the
    // changes went into another file.
    dirty_ = wasDirty;
    projectView_->ProjectSavedAs();
  }
  saveMode_ = 0;
  delete savePanel_;
  savePanel_ = nullptr;
}

// The frame

void KzProjectWindow::RestoreFrame() {
  if (!projectFile_ || !projectFile_->Exists()) return;
  QoNode node(projectFile_);
  QoRect frame;
  // The old attribute is tried first and removed once read, so it is converted a single time;
  // SaveFrame writes only the new one, which is read from then on.
  bool read = ReadFrame(&node, kOldFrameAttribute, true, &frame);
  if (read) {
    node.RemoveAttr(kOldFrameAttribute);
  } else {
    read = ReadFrame(&node, kFrameAttribute, false, &frame);
  }
  // A frame turned inside out would give a negative size, so it is ignored and the window keeps
  // its default frame.
  if (!read || frame.right < frame.left || frame.bottom < frame.top) return;
  MoveTo(frame.left, frame.top);
  ResizeTo(frame.right - frame.left, frame.bottom - frame.top);
  // The stored place may lie off the present screen, for instance after a change to a smaller
  // resolution.
  ConstrainFrameToScreen(Frame(), this);
}

void KzProjectWindow::SaveFrame() {
  if (!projectFile_ || !projectFile_->Exists()) return;
  QoNode node(projectFile_);
  const QoRect frame = Frame();
  const float values[4] = {frame.left, frame.top, frame.right, frame.bottom};
  node.WriteAttr(kFrameAttribute, FourCC("RECT"), 0, values, sizeof values);
}

// Switches between a frame fitted to the list, at the right of the screen, and the frame the user
// had. The suggested position and size are not used.
void KzProjectWindow::Zoom(QoPoint /*where*/, float /*width*/, float /*height*/) {
  const QoRect screen = screen_frame();
  // The list's top inset is its place in its scroll view.
  const float wanted = menuBar_->Frame().Height() + projectView_->TotalHeight() +
                       projectView_->Frame().top + 14 + 16;
  QoRect zoomed(screen.right - kZoomWidth - 5, 25, screen.right - 5, 0);
  // The height as the size limits let the window take it, so that a second zoom finds the window
  // at the zoomed frame.
  const float height = wanted < screen.Height() ? wanted : screen.Height() - 5 - 25;
  zoomed.bottom = zoomed.top + std::clamp(height, kMinHeight, kMaxHeight);
  const QoRect frame = Frame();
  // A window that was moved or resized since the last zoom no longer has the zoomed frame, so it
  // is zoomed again and its present frame becomes the one to go back to. Only a window still at
  // the zoomed frame returns to userFrame_.
  if (atUserSize_ || frame != zoomed) {
    userFrame_ = frame;
    MoveTo(zoomed.left, zoomed.top);
    ResizeTo(zoomed.Width(), zoomed.Height());
    atUserSize_ = false;
  } else {
    MoveTo(userFrame_.left, userFrame_.top);
    ResizeTo(userFrame_.Width(), userFrame_.Height());
    atUserSize_ = true;
  }
}

// Menus

bool KzProjectWindow::DebuggerEnabled() { return projectView_->PrivateRecord().debuggerEnabled; }

void KzProjectWindow::SetDebuggerEnabled(bool enabled) {
  // Positions 17 and 18 of the second menu are fixed here and in MenusBeginning; an item put in
  // before them in the menu bar has to move these numbers as well.
  if (QoMenu* project = menuBar_->SubmenuAt(1)) {
    SetMenuItemCommand(project, 17, kCommandEnableDebugger,
                       enabled ? "Disable Debugger" : "Enable Debugger");
    SetMenuItemCommand(project, 18, enabled ? kCommandDebug : kCommandRun,
                       enabled ? "Debug" : "Run");
  }
  projectView_->SetDebuggerEnabled(enabled);
}

void KzProjectWindow::MenusBeginning() {
  MenuShowAlternateKeys(menuBar_);
  // While a build runs, what would change the project or start another build is turned off. The
  // view is asked whether it can run, and what is selected, only when idle.
  const bool idle = projectView_->IsBuildIdle();
  const bool canRun = idle && projectView_->CanRun();
  for (int32_t command : {kCommandBringUpToDate, kCommandMake, kCommandLink, kCommandRemoveObjects,
                          kCommandResetFilePaths, kCommandAddFiles}) {
    SetMenuItemEnabled(menuBar_, command, idle);
  }
  for (int32_t command : {kCommandDebug, kCommandRun, kCommandEnableDebugger}) {
    SetMenuItemEnabled(menuBar_, command, canRun);
  }
  if (QoMenu* project = menuBar_->SubmenuAt(1)) {
    if (QoMenuItem* run = project->ItemAt(18)) {
      const bool debugger = DebuggerEnabled();
      // The label follows the swap that MessageReceived makes with the debugger on. An item that
      // carries kCommandRun then starts kCommandDebug, so it reads "Debug"; one that carries
      // kCommandDebug starts kCommandRun, so it reads "Run". With the debugger off, each reads as
      // its own command.
      if (run->Command() == kCommandRun) {
        run->SetLabel(debugger ? "Debug" : "Run");
      } else if (run->Command() == kCommandDebug) {
        if (debugger)
          SetMenuItemCommand(project, 18, kCommandDebug, "Run");
        else
          run->SetLabel("Debug");
      }
    }
  }
  int32_t first = -1;
  const bool anySelected = idle && projectView_->FirstSelected(&first) > 0;
  for (int32_t command : {kCommandRemoveSelectedItems, kCommandCompile, kCommandPrecompile,
                          kCommandPreprocess, kCommandCheckSyntax, kCommandDisassemble}) {
    SetMenuItemEnabled(menuBar_, command, anySelected);
  }
  // A new group needs a selection that starts at index 2 or later. During a build first stays -1,
  // but anySelected is false already.
  SetMenuItemEnabled(menuBar_, kCommandNewGroup, anySelected && first >= 2);
  if (windowMenu_) BuildWindowMenu(windowMenu_);
}

void KzProjectWindow::WindowActivated(bool active) {
  QoWindow::WindowActivated(active);
  if (!active) return;
  // The check and the call that shows the cursor stay under one lock, so that another window's
  // thread using it can't hide the cursor between the two.
  QoAutolock held(CursorLock());
  if (is_cursor_hidden()) show_cursor();
  set_cursor(QO_HAND_CURSOR);
}

// Commands

void KzProjectWindow::MessageReceived(QoMessage* message) {
  const uint32_t what = message->what;
  switch (what) {
    // Posted and not carried out here, so that closing takes the same way through QuitRequested as
    // any other request to quit.
    case kCommandClose: PostMessage(QO_QUIT_REQUESTED); return;
    case kCommandSave:
      // Nothing is written for a project without changes, so its file keeps its modification time.
      if (NoteChanges()) Save();
      return;
    case kCommandSaveCopy: ShowSavePanel(); return;
    case kCommandCheckSyntax:
    case kCommandPreprocess:
    case kCommandPrecompile:
    case kCommandCompile:
    case kCommandDisassemble:
    case kCommandBringUpToDate:
    case kCommandMake: projectView_->DoBuildCommand(int32_t(what)); return;
    case kCommandLink:
      Activate();
      KzMessageWindow::ClearMessages(kMessageKindErrorsAndWarnings, false);
      KzMessageWindow::HideMessages(kMessageKindInfo, false);
      projectView_->DoBuildCommand(int32_t(what));
      return;
    case kCommandRun:
    case kCommandDebug: {
      // The item's label names what it does; the commands trade places with the debugger on.
      int32_t command = int32_t(what);
      if (DebuggerEnabled()) command = command == kCommandRun ? kCommandDebug : kCommandRun;
      projectView_->DoBuildCommand(command);
      return;
    }
    case kCommandRemoveObjects:
    case kCommandRemoveObjectsAndCompact: projectView_->RemoveObjects(int32_t(what)); return;
    case kCommandResetFilePaths:
      if (projectFile_) projectView_->ResetFilePaths();
      return;
    case kCommandEnableDebugger:
      SetDebuggerEnabled(!DebuggerEnabled());
      projectView_->DebuggerSettingChanged();
      dirty_ = true;
      return;
    case kCommandAddFiles:
      // The application handles the request for files to add; files come back as a message of
      // their own, kAddFilesMessage.
      if (qo_app) qo_app->PostMessage(kAddFilesRequest);
      return;
    case kCommandNewGroup:
    case kShowInFileManagerCommand:
    case kFindDefinitionClosed: projectView_->MessageReceived(message); return;
    case kCommandRemoveSelectedItems: projectView_->RemoveSelectedItems(); return;
    case kCommandGoToCounterpart: projectView_->OpenCounterparts(); return;
    case kCommandStack:
    case kCommandTile:
    case kCommandTileVertical:
    case kCommandMessageWindow:
    case kCommandProjectWindow:
    case kRecentProjectItem:
    case kWindowMenuItem:
    case kOpenFileMessage:
      if (qo_app) qo_app->PostMessage(message);
      return;
    case kCompileFileMessage:
    case kCheckSyntaxFileMessage:
    case kDisassembleFileMessage:
    case kPrecompileFileMessage:
    case kPreprocessFileMessage: projectView_->DoFileCommand(message); return;
    case kAddToProjectMessage: projectView_->AddFromTextWindow(message); return;
    case kAddFilesMessage: projectView_->AddFiles(message); return;
    case kFileSavedAsMessage: projectView_->FileRenamed(message); return;
    case kRenameGroupMessage: projectView_->RenameGroup(message); return;
    case kFindDefinition: projectView_->StartFindDefinition(message); return;
    case kTouchFileMessage: projectView_->TouchFile(message); return;
    case kProjectOpenedMessage: projectView_->ProjectOpened(); return;
    case kCompilePhaseDone: projectView_->RunBuildStep(); return;
    case kFileCompiledMessage:
      projectView_->FileCompiled(message);
      // Set here because a finished compile changes what the project file has to store, even when
      // the user edited nothing.
      dirty_ = true;
      return;
    case kStatusCaptionMessage: SetStatusText(message); return;
    case kFilesLocatedMessage: {
      QoMessage project(kProjectOpened);
      project.AddPointer("Project", this);
      WindowListBroadcast(&project);
      return;
    }
    case kProjectDirtyMessage: dirty_ = true; return;
    case kKeyBindingsChanged: MenuBarUpdateShortcutsProject(menuBar_); return;
    case kColoursChanged: projectView_->DrawSelection(); return;
    case kSavePanelAnswer: SaveToFolder(message); return;
    default: break;
  }
  // What the switch doesn't know is offered in turn to the shared window commands, to scripting
  // for the verbs listed, and last to the base window. Each step returns when it has taken the
  // message, so nothing is handled twice.
  if (HandleWindowCommand(message, this)) return;
  static constexpr uint32_t kVerbs[] = {FourCC("ssm!"), FourCC("sav!"), FourCC("bye!"),
                                        FourCC("set!"), FourCC("get?"), FourCC("cre+"),
                                        FourCC("del-"), FourCC("num?"), FourCC("KKak")};
  if (ScriptHandler::Dispatch(message, this, kVerbs, int32_t(std::size(kVerbs)))) return;
  QoWindow::MessageReceived(message);
}

bool KzProjectWindow::QuitRequested() {
  // The answer to an earlier request is still being asked for.
  if (askingToClose_) return false;
  // Raised before the question, because AskUnlocked opens the window to other threads while the
  // alert is up. It must come down on both outcomes, or a refused close would block every later
  // one.
  askingToClose_ = true;
  const bool agreed = AgreeToClose();
  askingToClose_ = false;
  if (!agreed) return false;
  WindowListProjectClosed();
  delete savePanel_;
  // Set to null so that the destructor, which deletes the panel too, finds nothing left to delete.
  savePanel_ = nullptr;
  return true;
}

bool KzProjectWindow::AgreeToClose() {
  if (!projectView_->IsBuildIdle()) {
    KzAlert alert("The project is compiling, force it to close?", "Don't Force", "Force Close");
    // Only 2, "Force Close", goes on. Agreeing skips the two questions below: neither a save with
    // its alert nor the settings window comes into it.
    if (AskUnlocked(this, [&] { return alert.Go(); }) != 2) return false;
    // Stops what still runs; the destructor saves the project.
    projectView_->StopOperation();
    return true;
  }
  // The changes are settled first; the settings window is asked only when they were saved or given
  // up, and it can still keep the project open.
  if (NoteChanges() && !SaveBeforeClosing()) return false;
  KzPreferencesWindow* settings = KzPreferencesWindow::Instance();
  if (!settings) return true;
  // The settings window locks itself and may ask.
  return AskUnlocked(this, [&] { return settings->OkToCloseProject(); });
}

void KzProjectWindow::SetStatusText(QoMessage* message) {
  const char* text = nullptr;
  // A message without text leaves the present caption standing.
  if (message->FindString("Text", &text) != QO_OK || !text) return;
  statusLine_->SetText(text);
  statusLine_->Invalidate();
  // Draws at once instead of waiting for the window's next turn, so a caption shows even when the
  // thread stays busy after it.
  UpdateIfNeeded();
}

// What others ask of the project

bool KzProjectWindow::FindProjectFile(const QoEntry* file) {
  return projectView_->HasFile(const_cast<QoEntry*>(file));
}

bool KzProjectWindow::RefersTo(const entry_ref* ref) {
  entry_ref own;
  // False when there is no project file or it has no ref, so callers needn't check for either
  // first.
  return projectFile_ && projectFile_->GetRef(&own) == QO_OK && own == *ref;
}

bool KzProjectWindow::FindFile(const char* name, bool system, entry_ref* ref, bool searchCache,
                               bool searchPaths) {
  return projectView_->FindFileRef(name, system, ref, searchCache, searchPaths);
}

void KzProjectWindow::FillFilePopup(const char* name, QoMenu* menu) {
  // Locking fails once the window is going away; the menu is then left as it came. The three
  // methods after this one work the same way.
  if (!Lock()) return;
  projectView_->FillFilePopup(name, menu);
  Unlock();
}

void KzProjectWindow::MultiFileSearchFiles(KzSourceFileList* files, int32_t kind) {
  if (!Lock()) return;
  projectView_->MultiFileSearchFiles(files, kind);
  Unlock();
}

void KzProjectWindow::GetPrefs(QoMessage* settings) {
  if (!Lock()) return;
  projectView_->GetPrefs(settings);
  Unlock();
}

void KzProjectWindow::SetPrefs(QoMessage* settings) {
  if (!Lock()) return;
  projectView_->SetPrefs(settings);
  Unlock();
}

status_t KzProjectWindow::GetRef(entry_ref* ref) {
  if (!Lock()) return QO_ERROR;
  // The result is taken before the unlock, as projectFile_ may only be looked at under the lock. A
  // window that can't be locked and one without a file both give QO_ERROR.
  const status_t status = projectFile_ ? projectFile_->GetRef(ref) : QO_ERROR;
  Unlock();
  return status;
}

// Scripting

ScriptHandler* KzProjectWindow::GetSubHandler(const char* property, int32_t form,
                                              const void* data) {
  // The order is part of the scripting interface: a name's place, counted from 1, is both its case
  // in the switch below and its number when properties are asked for by index.
  static constexpr const char* kProperties[] = {"messenger", "files", "file", "entry_ref"};
  int32_t which = 0;
  for (int32_t i = 0; i < 4; ++i) {
    if (std::strcmp(property, kProperties[i]) == 0) which = i + 1;
  }
  if (which == 0 && std::strcmp(property, "property") == 0 && form == kFormIndex) {
    int32_t index;
    // Copied out with memcpy, since the data need not be aligned for an integer.
    std::memcpy(&index, data, sizeof index);
    // The window's four properties come first and the base handler's follow. Index 6 is passed on
    // as 6 - 4 = 2, the second of the base's own. A fifth name in the table means changing each 4
    // here and in the loop.
    if (index > 4) {
      char rest[sizeof index];
      const int32_t base = index - 4;
      std::memcpy(rest, &base, sizeof base);
      return ScriptHandler::GetSubHandler(property, form, rest);
    }
    if (index < 1) return nullptr;
    which = index;
  }
  switch (which) {
    case 1: return new MessengerHandler("Vorrel", this);
    case 2: {
      if (form != kFormDirect) return nullptr;
      auto* refs = new QoList(50);
      projectView_->CollectFileRefs(refs, 3);
      return new KzEntryRefHandler(Title().c_str(), refs);
    }
    case 3: break;
    case 4: return nullptr;
    default: return ScriptHandler::GetSubHandler(property, form, data);
  }

  // "file": the line chosen by the form, counted among the lines that "files" lists.
  std::vector<int32_t> listed;
  {
    QoAutolock held(projectView_->FileListLock());
    for (int32_t i = 0; i < projectView_->FileLines().CountItems(); ++i) {
      auto* line = static_cast<KzSourceFileLine*>(projectView_->FileLines().ItemAt(i));
      entry_ref ref;
      if (line->file && line->file->GetRef(&ref) == QO_OK) listed.push_back(i);
    }
  }
  // Gives null for an index with no line, which also covers the -1 that IndexOf gives for a line
  // it can't find.
  const auto handlerFor = [&](int32_t index) -> ScriptHandler* {
    auto* line = static_cast<KzSourceFileLine*>(projectView_->FileAt(index));
    if (!line) return nullptr;
    return new KzProjectFileHandler(line, projectView_, index);
  };
  switch (form) {
    case kFormDirect:
      // No line is chosen yet, so the handler gets null and the position after the last line: a
      // file created through it is added at the end.
      return new KzProjectFileHandler(nullptr, projectView_,
                                      projectView_->FileLines().CountItems());
    case 1: return handlerFor(0);
    case 2: return handlerFor(projectView_->FileLines().CountItems() - 1);
    case kFormIndex: {
      int32_t index;
      std::memcpy(&index, data, sizeof index);
      if (index < 1 || index > int32_t(listed.size())) return nullptr;
      return handlerFor(listed[size_t(index - 1)]);
    }
    case kFormName: {
      const char* name = static_cast<const char*>(data);
      KzProjectLine* line = nullptr;
      // The name is tried as it stands first; only when that fails and it holds a slash is it
      // taken for a path. A path that can't be resolved leaves line null, and no handler is
      // returned.
      if (!projectView_->FindLineByName(name, &line) && std::strchr(name, '/')) {
        entry_ref ref;
        if (get_ref_for_path(name, &ref) == QO_OK) {
          QoAutolock held(projectView_->FileListLock());
          projectView_->FindLine(&ref, &line);
        }
      }
      if (!line) return nullptr;
      return handlerFor(projectView_->FileLines().IndexOf(line));
    }
    default: return nullptr;
  }
}

status_t KzProjectWindow::PerformScriptAction(QoMessage* message, QoMessage** reply,
                                              bool* deferred) {
  // Only these two verbs are passed to the view. For any other the status says that this handler
  // didn't take it.
  if (message->what == FourCC("KKak") || message->what == FourCC("cre+")) {
    return projectView_->HandleScriptVerb(message, reply, deferred);
  }
  return kStatusVerbNotHandled;
}
