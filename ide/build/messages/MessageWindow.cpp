// The message window: the list of rows, the strip of filters above it, and the operations through
// which the rest of the IDE reaches it.
#include "ide/app/services/MessageWindow.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/formats/IdeMessages.h"
#include "ide/addons/ToolMessage.h"
#include "ide/app/commands/Commands.h"
#include "ide/app/commands/KeyFilters.h"
#include "ide/app/commands/KzKeyBindingManager.h"
#include "ide/app/commands/WindowList.h"
#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/prefs/SettingsFile.h"
#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/app/widgets/KzAlert.h"
#include "ide/app/windows/CursorLock.h"
#include "ide/build/messages/MessageView.h"
#include "platform/app/Application.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/Clipboard.h"
#include "platform/interface/Controls.h"
#include "platform/interface/FilePanel.h"
#include "platform/interface/Menu.h"
#include "platform/interface/Screen.h"
#include "platform/interface/ScrollBar.h"
#include "platform/storage/Directory.h"
#include "platform/storage/File.h"
#include "platform/storage/NodeInfo.h"

namespace {

// Set at the end of the constructor and cleared at the start of the destructor, both under the
// lock of Posted(). It is atomic because other threads read it without that lock, as in
// SendToWindow and Instance.
std::atomic<KzMessageWindow*> theWindow = nullptr;

constexpr uint32_t kBuildViews = FourCC("BWin");
constexpr uint32_t kCheckBoxChanged = FourCC("CBCh");
constexpr uint32_t kPictureButtonChanged = FourCC("PBCh");
constexpr uint32_t kSaveCopy = FourCC("SAVE");
constexpr uint32_t kColorsChanged = FourCC("ClCh");
constexpr uint32_t kAwaitMessages = FourCC("MsSy");
constexpr uint32_t kRefresh = FourCC("MsRf");

// How often the scroll bar and the counts follow a stream of rows.
constexpr std::chrono::milliseconds kRefreshInterval{40};

constexpr QoRect kDefaultFrame(80, 50, 280, 350);
constexpr float kStripHeight = 25;
constexpr rgb_color kStripColor = {235, 235, 235, 255};
constexpr rgb_color kStripLineColor = {144, 144, 144, 255};

// The groups of the strip, left to right.
constexpr int32_t kGroupKinds[] = {kMessageKindErrors, kMessageKindWarnings, kMessageKindInfo};
// Indexes for boxes, buttons, labels and shownCounts. The order must match kGroupKinds and the
// names in BuildViews.
enum { kErrors, kWarnings, kInfo, kGroups };

// Records the icon as a picture, the form in which QoPictureButton takes its on and off images.
// The drawing mode is put back before the recording ends.
QoPicture IconPicture(QoView* view, const QoBitmap* icon) {
  QoPicture picture;
  view->BeginPicture(&picture);
  view->SetDrawingMode(QO_OP_OVER);
  view->DrawBitmap(icon, QoPoint(0, 0));
  view->SetDrawingMode(QO_OP_COPY);
  view->EndPicture();
  return picture;
}

// Does nothing when there is no window. A synchronous send waits for a reply that the window's own
// thread gives in MessageReceived, so that thread must not make one.
void SendToWindow(const QoMessage& message, bool synchronous) {
  KzMessageWindow* window = theWindow;
  if (!window) return;
  QoMessenger messenger(window);
  if (synchronous) {
    QoMessage reply;
    messenger.SendMessage(&message, &reply);
  } else {
    messenger.SendMessage(&message);
  }
}

// The messages that may leave the scroll bar and counts stale. MessageReceived brings both up to
// date before it handles any other.
bool AddsRows(uint32_t what) {
  return what == kAddErrorMessage || what == kAddToolMessages || what == kAddInfoMessages ||
         what == kAddDefinitionMessages;
}

// Posts kRefresh to the window once the time that it was armed for has come, from a thread of its
// own.
class RefreshTimer {
 public:
  explicit RefreshTimer(QoWindow* window)
      : thread_([this, target = QoMessenger(window)](std::stop_token stop) { Run(stop, target); }) {
  }

  // A timer that is armed already keeps its earlier time.
  void Arm(std::chrono::steady_clock::time_point due) {
    {
      // The lock ends before the notification, so the woken thread need not wait for it.
      std::lock_guard held(mutex_);
      if (due_ && *due_ <= due) return;
      due_ = due;
    }
    changed_.notify_one();
  }

 private:
  // Sleeps until a time is set, then until that time comes, posts once and starts over. A stop
  // request ends either wait.
  void Run(std::stop_token stop, QoMessenger target) {
    std::unique_lock held(mutex_);
    while (changed_.wait(held, stop, [this] { return due_.has_value(); })) {
      // The predicate is false throughout, so a notification alone does not end this wait; the
      // time or a stop does. As the call then returns false in both cases, stop_requested tells
      // them apart.
      if (changed_.wait_until(held, stop, *due_, [] { return false; }) || stop.stop_requested()) {
        return;
      }
      due_.reset();
      // Released while sending, so that the window's thread can't be held up in Arm by a send that
      // is itself waiting for the window.
      held.unlock();
      target.SendMessage(kRefresh);
      held.lock();
    }
  }

  // Members are destroyed in reverse order: thread_ goes first, and its destructor requests the
  // stop and joins while the mutex and the condition still exist.
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::optional<std::chrono::steady_clock::time_point> due_;
  std::jthread thread_;  // the last member: it starts once the others are made
};

// The error and warning rows posted to the window since their kind was last cleared. They are
// counted as they are posted, each count with its post under one lock, so that they change in the
// order in which the window takes the messages: a reader has the counts that the window shows once
// it has caught up, and never waits for its thread, which a menu held open keeps busy.
struct PostedRows {
  std::mutex mutex;
  int32_t errors = 0;
  int32_t warnings = 0;
};

// Allocated once and not deleted, so threads still running while the program exits can go on using
// it.
PostedRows& Posted() {
  static auto* rows = new PostedRows;
  return *rows;
}

// Posts rows, or a clear with `clears` true, and counts them once the window has them.
void PostCounted(const QoMessage& message, int32_t errors, int32_t warnings, bool clears = false) {
  PostedRows& posted = Posted();
  std::lock_guard hold(posted.mutex);
  // Read under the lock that the destructor takes to clear it, so a window found here lasts until
  // the post is done.
  KzMessageWindow* window = theWindow;
  // With no window, or a failed post, the counts stay as they are, since no row will appear.
  if (!window || QoMessenger(window).SendMessage(&message) != QO_OK) return;
  if (clears) posted.errors = posted.warnings = 0;
  posted.errors += errors;
  posted.warnings += warnings;
}

}  // namespace

struct KzMessageWindow::Impl {
  KzMessageView* list = nullptr;
  QoMenuBar* menuBar = nullptr;
  QoMenu* windowMenu = nullptr;
  QoCheckBox* boxes[kGroups] = {};
  QoPictureButton* buttons[kGroups] = {};
  QoStringView* labels[kGroups] = {};
  // The numbers now in the labels, against which UpdateCounts finds what changed.
  int32_t shownCounts[kGroups] = {};
  std::unique_ptr<QoFilePanel> savePanel;
  bool viewsBuilt = false;
  FontPrefs fontPrefs{};
  // The frame to go back to from the zoomed one; it has a meaning only while `zoomed` is true.
  QoRect userFrame;
  bool zoomed = false;
  // Rows came in since the scroll bar and the counts were last brought up to date.
  bool stale = false;
  // Starts at the clock's epoch, so in practice the first row to arrive is shown with its count at
  // once.
  std::chrono::steady_clock::time_point lastRefresh;
  std::unique_ptr<RefreshTimer> refreshTimer;
};

KzMessageWindow::KzMessageWindow()
    : QoWindow(kDefaultFrame, "Message Window", QO_DOCUMENT_WINDOW, 0),
      impl_(std::make_unique<Impl>()) {
  // Only sets the frame and fontPrefs, as there is no list yet; BuildViews applies the font.
  ReadStoredPrefs();
  impl_->refreshTimer = std::make_unique<RefreshTimer>(this);
  Run();
  // The views are built before any message that others post can arrive.
  PostMessage(kBuildViews);
  PostedRows& posted = Posted();
  std::lock_guard hold(posted.mutex);
  posted.errors = posted.warnings = 0;
  // Published last. Other threads find the window only through this pointer, so what they send
  // lines up behind kBuildViews. The counts are zeroed under the same lock, so no post falls
  // between the two steps.
  theWindow = this;
}

KzMessageWindow::~KzMessageWindow() {
  {
    std::lock_guard hold(Posted().mutex);
    KzMessageWindow* self = this;
    // Clears the pointer only if it still names this window; a newer one stays published.
    theWindow.compare_exchange_strong(self, nullptr);
  }
  // Joins the timer's thread, so no refresh is posted from it while the rest is taken down.
  impl_->refreshTimer.reset();
  impl_->savePanel.reset();
  WriteStoredPrefs();
}

KzMessageWindow* KzMessageWindow::Instance() { return theWindow; }

void KzMessageWindow::ClearMessages(int32_t kind, bool synchronous) {
  QoMessage message(kClearMessages);
  message.AddInt32("MessKind", kind);
  // Only these two kinds reset the posted counts: information rows are not counted there, and the
  // list deletes nothing for errors or warnings alone.
  PostCounted(message, 0, 0, kind == kMessageKindAll || kind == kMessageKindErrorsAndWarnings);
  // The clear was posted first, so the reply to the second message means that it has been carried
  // out. The window's own thread must pass false.
  if (synchronous) AwaitPostedMessages();
}

// Leaves the posted counts alone, since hidden rows are kept. If synchronous, it returns after the
// window has replied that the rows are out of the list.
void KzMessageWindow::HideMessages(int32_t kind, bool synchronous) {
  QoMessage message(kHideMessages);
  message.AddInt32("MessKind", kind);
  SendToWindow(message, synchronous);
}

void KzMessageWindow::PostErrorRecord(const IdeMsgText& record, bool activate) {
  ByteBuffer bytes = IdeMessage_Encode(record);
  QoMessage message(kAddErrorMessage);
  message.AddData("Error", kErrorRecordType, bytes.data, bytes.size);
  PostCounted(message, record.warning ? 0 : 1, record.warning ? 1 : 0);
  // Sent after the record, so the row is in the list by the time the window comes forward.
  if (activate) SendToWindow(QoMessage(kShowAndActivate), false);
}

// The size test must stay the same as the one in KzMessageView::AddToolMessages, or these counts
// drift from the window's. Of three records, one too short, one a warning and one not, it counts
// one error and one warning.
void KzMessageWindow::PostToolMessages(const QoMessage& message) {
  // Counted as the list takes them: whole records only.
  int32_t errors = 0, warnings = 0;
  const void* data;
  ssize_t size;
  for (int32_t i = 0; message.FindData("PlugInError", kErrorRecordType, i, &data, &size) == QO_OK;
       ++i) {
    if (size_t(size) < sizeof(ToolMessage)) continue;
    // Reads the single byte in place, which needs neither a copy nor an aligned record.
    bool warning = static_cast<const uint8_t*>(data)[offsetof(ToolMessage, isWarning)] != 0;
    ++(warning ? warnings : errors);
  }
  PostCounted(message, errors, warnings);
}

// Returns once the window has handled what was queued before this message. Not for the window's
// own thread, which would wait for itself.
void KzMessageWindow::AwaitPostedMessages() { SendToWindow(QoMessage(kAwaitMessages), true); }

// Counts the rows posted, which can be ahead of the labels while messages are still queued.
int32_t KzMessageWindow::ErrorCount() {
  PostedRows& posted = Posted();
  std::lock_guard hold(posted.mutex);
  return posted.errors;
}

int32_t KzMessageWindow::WarningCount() {
  PostedRows& posted = Posted();
  std::lock_guard hold(posted.mutex);
  return posted.warnings;
}

// Fills in the font record only if the caller's message already has a place for it. The lock keeps
// the window's thread from changing the prefs meanwhile.
void KzMessageWindow::GetPrefs(QoMessage* settings) {
  QoAutolock hold(this);
  if (!settings->HasData(FontPrefs::kName, kSettingsType)) return;
  settings->ReplaceData(FontPrefs::kName, kSettingsType, 0, &impl_->fontPrefs, sizeof(FontPrefs));
}

void KzMessageWindow::SetPrefs(QoMessage* settings) {
  QoAutolock hold(this);
  const void* bytes;
  ssize_t length;
  if (settings->FindData(FontPrefs::kName, kSettingsType, &bytes, &length) != QO_OK) return;
  // A record that is refused is neither stored nor applied.
  if (!SettingsRecord_Take(std::span(static_cast<const std::byte*>(bytes), size_t(length)),
                           &impl_->fontPrefs)) {
    return;
  }
  WriteStoredPrefs();
  ApplyFont();
}

void KzMessageWindow::ApplyFont() {
  // There is no list until BuildViews has run, which calls this again itself.
  if (!impl_->list) return;
  QoFont font;
  font.SetFamilyAndStyle(impl_->fontPrefs.family, impl_->fontPrefs.style);
  font.SetSize(impl_->fontPrefs.size);
  impl_->list->SetFont(&font);
  // Row heights follow from the font, so they are worked out after it is set.
  impl_->list->RecomputeRowHeights();
}

// Runs in the window's thread as the first message it handles. Views are stacked downwards, with
// `top` as the next free pixel row.
void KzMessageWindow::BuildViews() {
  Impl& impl = *impl_;
  QoRect bounds = Bounds();
  impl.menuBar = MakeMessageWindowMenuBar(QoRect(0, 0, bounds.right, 18));
  impl.windowMenu = impl.menuBar->FindItem(kCommandMessageWindow)->Menu();
  // The list's text can only be copied.
  for (uint32_t command :
       {kCommandUndo, kCommandCut, kCommandPaste, kCommandClear, kCommandSelectAll}) {
    SetMenuItemEnabled(impl.menuBar, command, false);
  }
  AddChild(impl.menuBar);
  AddCommonFilter(new KzTextKeyFilter(this, kGlobalContext));
  AddCommonFilter(new KzWindowMenuFilter);
  // Taken from the bar's actual frame rather than from the 18 asked for above.
  float top = impl.menuBar->Frame().bottom + 1;

  // Both edges belong to a rectangle, hence the - 1: with the menu bar's bottom at 18, the strip
  // covers 19 to 43 and the list begins at 44.
  auto* strip = new KzMessageInfoView(QoRect(0, top, bounds.right, top + kStripHeight - 1),
                                      QO_FOLLOW_LEFT_RIGHT | QO_FOLLOW_TOP);
  AddChild(strip);
  static const char* const kNames[] = {"Errors", "Warnings", "Info"};
  for (int group = 0; group < kGroups; ++group) {
    // Groups are 64 apart. The first has its box at 4 to 19, its icon at 21 to 36 and its count at
    // 40 to 66; the next begins at 68.
    float left = 4 + float(group) * 64;
    auto* box = new QoCheckBox(QoRect(left, 5, left + 15, 20), kNames[group], "",
                               new QoMessage(kCheckBoxChanged));
    QoPicture icon = IconPicture(strip, MessageIcon(kGroupKinds[group]));
    auto* button = new QoPictureButton(QoRect(left + 17, 4, left + 32, 19),
                                       (std::string(kNames[group]) + " icon").c_str(), &icon, &icon,
                                       new QoMessage(kPictureButtonChanged));
    auto* label = new QoStringView(QoRect(left + 36, 5, left + 62, 20),
                                   (std::string(kNames[group]) + " count").c_str(), "0");
    strip->AddChild(box);
    strip->AddChild(button);
    strip->AddChild(label);
    box->SetTarget(this);
    button->SetTarget(this);
    impl.boxes[group] = box;
    impl.buttons[group] = button;
    impl.labels[group] = label;
  }
  impl.boxes[kErrors]->SetValue(QO_CONTROL_ON);
  impl.boxes[kWarnings]->SetValue(QO_CONTROL_ON);

  top += kStripHeight;
  // Leaves room at the right and the bottom for the scroll bars that the scroller puts around the
  // list.
  QoRect listFrame(0, top, bounds.right - QO_V_SCROLL_BAR_WIDTH,
                   bounds.bottom - QO_H_SCROLL_BAR_HEIGHT);
  impl.list = new KzMessageView(listFrame, "Message View", QO_FOLLOW_ALL,
                                QO_WILL_DRAW | QO_FRAME_EVENTS | QO_NAVIGABLE);
  auto* scroller =
      new QoScrollView("scroller", impl.list, QO_FOLLOW_ALL, 0, true, true, QO_NO_BORDER);
  AddChild(scroller);
  if (QoScrollBar* horizontal = scroller->ScrollBar(QO_HORIZONTAL)) horizontal->SetSteps(10, 50);
  // Needs impl.list, so it can't move above the list's creation.
  ApplyFont();
  impl.list->MakeFocus();
  SetSizeLimits(100, 1000, 100, 2000);
  SetZoomLimits(640, 1000);
  impl.viewsBuilt = true;
}

// Rewrites only the labels whose number changed.
void KzMessageWindow::UpdateCounts() {
  Impl& impl = *impl_;
  if (!impl.list) return;
  const int32_t counts[] = {impl.list->errorCount, impl.list->warningCount, impl.list->infoCount};
  for (int group = 0; group < kGroups; ++group) {
    if (counts[group] == impl.shownCounts[group]) continue;
    impl.labels[group]->SetText(std::to_string(counts[group]).c_str());
    // AddRow shows new rows whatever the filter, so the box is ticked to match when the first of a
    // group arrives. From 0 to 3 ticks it; from 3 to 5 leaves it as the user set it.
    if (impl.shownCounts[group] == 0 && counts[group] > 0) {
      impl.boxes[group]->SetValue(QO_CONTROL_ON);
    }
    impl.shownCounts[group] = counts[group];
  }
}

// Limits refreshes to one per interval during a stream. With the last refresh at 0 ms, a row at 10
// ms marks the window stale and arms the timer for 40 ms, while a row at 50 ms refreshes directly.
// The timer makes sure that the last rows of a stream are accounted for even if nothing follows
// them.
void KzMessageWindow::RowsAdded() {
  Impl& impl = *impl_;
  const auto now = std::chrono::steady_clock::now();
  if (now - impl.lastRefresh >= kRefreshInterval) {
    Refresh();
    return;
  }
  impl.stale = true;
  impl.refreshTimer->Arm(impl.lastRefresh + kRefreshInterval);
}

void KzMessageWindow::Refresh() {
  Impl& impl = *impl_;
  impl.list->UpdateStaleScrollBar();
  // UpdateCounts reads the list's own counts, which are already right; only the labels lag.
  UpdateCounts();
  impl.stale = false;
  impl.lastRefresh = std::chrono::steady_clock::now();
}

// Information rows are not shown together with the others by the boxes: ticking Info unticks
// Errors and Warnings, and ticking either of those unticks Info. If Info is on and the user ticks
// Errors, the kind becomes kMessageKindErrors.
void KzMessageWindow::FilterChanged(QoControl* source) {
  Impl& impl = *impl_;
  if (source == impl.boxes[kInfo] && source->Value() == QO_CONTROL_ON) {
    impl.boxes[kErrors]->SetValue(QO_CONTROL_OFF);
    impl.boxes[kWarnings]->SetValue(QO_CONTROL_OFF);
  } else if (source != impl.boxes[kInfo] && source->Value() == QO_CONTROL_ON) {
    impl.boxes[kInfo]->SetValue(QO_CONTROL_OFF);
  }
  bool errors = impl.boxes[kErrors]->Value(), warnings = impl.boxes[kWarnings]->Value();
  int32_t kind = impl.boxes[kInfo]->Value() ? kMessageKindInfo
                 : errors && warnings       ? kMessageKindErrorsAndWarnings
                 : errors                   ? kMessageKindErrors
                                            : kMessageKindWarnings;
  impl.list->ShowKind(kind);
}

void KzMessageWindow::ClearKind(int32_t kind) {
  Impl& impl = *impl_;
  impl.list->ClearKind(kind);
  UpdateCounts();
  // Turns the boxes to the kind just cleared. This sets the boxes alone and does not run the
  // filter over the remaining rows.
  if (kind == kMessageKindErrorsAndWarnings || kind == kMessageKindInfo) {
    bool info = kind == kMessageKindInfo;
    impl.boxes[kErrors]->SetValue(!info);
    impl.boxes[kWarnings]->SetValue(!info);
    impl.boxes[kInfo]->SetValue(info);
  }
}

void KzMessageWindow::ShowAndActivate() {
  // Moved to the current workspace before it is shown, so that it comes up where the user is
  // working.
  SetWorkspaces(QO_CURRENT_WORKSPACE);
  if (IsHidden()) Show();
  Activate();
  KeepWindowOnScreen(this);
}

void KzMessageWindow::OpenNeighbour(bool next) {
  KzMessageView* list = impl_->list;
  if (next) {
    list->SelectNext(false);
  } else {
    list->SelectPrevious(false);
  }
  int32_t row;
  // FirstSelected gives the number of selected rows. The list allows one at most, so `row` is the
  // neighbour just selected; with none selected nothing opens.
  if (list->FirstSelected(&row) > 0) list->InvokeRow(row);
}

void KzMessageWindow::CopyToClipboard() {
  KzString text;
  // The text is gathered before the lock is taken, to hold the clipboard only briefly.
  impl_->list->CopyText(&text);
  if (!qo_clipboard->Lock()) return;
  qo_clipboard->Clear();
  qo_clipboard->Data()->AddData("text/plain", QO_MIME_TYPE, text.data, size_t(text.length));
  qo_clipboard->Commit();
  qo_clipboard->Unlock();
}

void KzMessageWindow::OpenSavePanel() {
  Impl& impl = *impl_;
  // Made on first use and kept if the user cancels. SaveCopy drops it, so the next save starts
  // with a new panel.
  if (!impl.savePanel) {
    QoMessage message(kSaveCopy);
    impl.savePanel = std::make_unique<QoFilePanel>(QO_SAVE_PANEL, QoMessenger(this), nullptr,
                                                   QO_FILE_NODE, false, &message);
    impl.savePanel->SetTitle("Save A Copy As");
    impl.savePanel->SetSaveText("Message Window");
  }
  impl.savePanel->Show();
}

void KzMessageWindow::SaveCopy(QoMessage* message) {
  entry_ref folderRef;
  const char* name;
  if (message->FindRef("directory", &folderRef) != QO_OK ||
      message->FindString("name", &name) != QO_OK) {
    return;
  }
  KzString text;
  // Taken when the save is confirmed, so rows shown or hidden while the panel was open count.
  impl_->list->CopyText(&text);
  QoDirectory folder(&folderRef);
  QoFile file;
  status_t status = folder.InitCheck();
  if (!status) status = folder.CreateFile(name, &file);
  if (!status) {
    ssize_t written = file.WriteAt(0, text.data, size_t(text.length));
    // A short write is a failure too: 100 bytes written of 120 give QO_ERROR, while a negative
    // result is passed on as the status.
    status = written < 0 ? status_t(written) : written != text.length ? QO_ERROR : QO_OK;
  }
  if (!status) QoNodeInfo(&file).SetType("text/x-source-code");
  impl_->savePanel.reset();
  if (status) {
    // The name belongs to the message, which doesn't outlive this call for certain; the alert's
    // text holds a copy, and the detached thread a copy of that.
    std::string alert = std::string("An error ocurred while saving the file “") + name + "”.\n" +
                        std::to_string(status);
    // The alert waits on a thread of its own, so that the window goes on taking rows meanwhile.
    std::thread([alert] { KzAlert(alert.c_str()).Go(); }).detach();
  }
}

void KzMessageWindow::MessageReceived(QoMessage* message) {
  Impl& impl = *impl_;
  // Any message other than new rows first sees the pending refresh done. A caller released by
  // kAwaitMessages therefore finds the labels and the scroll bar up to date.
  if (impl.stale && !AddsRows(message->what)) Refresh();
  switch (message->what) {
    case kBuildViews: BuildViews(); return;
    case kAddErrorMessage:
      impl.list->AddErrorRecord(message);
      RowsAdded();
      return;
    case kAddToolMessages:
      impl.list->AddToolMessages(message);
      RowsAdded();
      return;
    case kAddInfoMessages:
    case kAddDefinitionMessages:
      impl.list->AddInfoRecords(message);
      RowsAdded();
      return;
    // Nothing is left to do: the test above has refreshed if that was still needed. Removing that
    // test would leave the timer without effect.
    case kRefresh: return;
    case kClearMessages:
      // A message without the field gives -1, for which no rows are deleted and no boxes set.
      ClearKind(message->GetInt32("MessKind", -1));
      message->SendReply(message->what);
      return;
    case kHideMessages:
      impl.list->HideKind(message->GetInt32("MessKind", -1));
      message->SendReply(message->what);
      return;
    case kAwaitMessages: message->SendReply(message->what); return;
    case kShowAndActivate:
    case kCommandMessageWindow: ShowAndActivate(); return;
    case kCheckBoxChanged:
    case kPictureButtonChanged: {
      void* source = nullptr;
      message->FindPointer("source", &source);
      // The sender's address is only compared, not followed. A click on an icon has to flip its
      // box here, whereas a clicked box has already changed its own value; both then go through
      // FilterChanged.
      for (int group = 0; group < kGroups; ++group) {
        QoControl* box = impl.boxes[group];
        if (source == impl.buttons[group]) box->SetValue(!box->Value());
        if (source == impl.buttons[group] || source == box) FilterChanged(box);
      }
      return;
    }
    case kSaveCopy: SaveCopy(message); return;
    case kColorsChanged: impl.list->DrawSelection(); return;
    case kKeyBindingsChanged: MenuBarUpdateShortcutsMessage(impl.menuBar); return;
    case kCommandPreviousError: OpenNeighbour(false); return;
    case kCommandNextError: OpenNeighbour(true); return;
    // Closing only hides the window, and its rows remain.
    case kCommandClose: Hide(); return;
    case kCommandCopy: CopyToClipboard(); return;
    case kCommandSaveCopy: OpenSavePanel(); return;
    case kCommandStack:
    case kCommandTile:
    case kCommandTileVertical:
    case kRecentProjectItem:
    // These concern all windows, so the application handles them.
    case kWindowMenuItem: QoApplication::Messenger().SendMessage(message); return;
    default:
      if (!HandleWindowCommand(message, this)) QoWindow::MessageReceived(message);
  }
}

bool KzMessageWindow::QuitRequested() {
  // The application asks from its own thread when it quits; a close asks from this window's.
  if (qo_app && find_thread(nullptr) == qo_app->Thread()) return true;
  // The close is refused and the window hidden instead, keeping its rows. AddRow shows it again
  // when the next row arrives.
  Hide();
  return false;
}

void KzMessageWindow::MenusBeginning() {
  MenuShowAlternateKeys(impl_->menuBar);
  // Rebuilt each time the menus open, so that it lists the windows of that moment.
  BuildWindowMenu(impl_->windowMenu);
  // Counts shown rows, as copying and saving take only those; with all rows filtered out both
  // items are disabled.
  bool rows = impl_->list && impl_->list->CountRows() > 0;
  if (QoMenuItem* copy = impl_->menuBar->FindItem(kCommandCopy)) copy->SetEnabled(rows);
  if (QoMenuItem* save = impl_->menuBar->FindItem(kCommandSaveCopy)) save->SetEnabled(rows);
}

void KzMessageWindow::WindowActivated(bool active) {
  if (!active) return;
  // The windows that hide the cursor while typing or dragging share this lock around it.
  QoAutolock held(CursorLock());
  // Another window may have hidden the cursor before losing focus.
  if (is_cursor_hidden()) show_cursor();
  set_cursor(QO_HAND_CURSOR);
}

// Switches between a strip along the bottom of the screen, five rows high, and the user's frame;
// the sizes passed in are ignored. With rows of 20 and a menu bar of 18, the height is 25 + 14 +
// 100 + 18 = 157.
void KzMessageWindow::Zoom(QoPoint, float, float) {
  Impl& impl = *impl_;
  QoRect screen = screen_frame();
  float rowHeight = impl.list && impl.list->CountRows() > 0 ? impl.list->RowHeight(0) : 20;
  float menuHeight = impl.menuBar ? impl.menuBar->Frame().Height() : 0;
  float height = 25 + 14 + 5 * rowHeight + menuHeight;
  QoRect standard(5, screen.bottom - 5 - height, 635, screen.bottom - 5);
  // A zoomed window that was since moved or resized no longer matches, so its present frame
  // becomes the one to return to and it is zoomed afresh.
  if (impl.zoomed && Frame() == standard) {
    MoveTo(impl.userFrame.LeftTop());
    ResizeTo(impl.userFrame.Width(), impl.userFrame.Height());
    impl.zoomed = false;
    return;
  }
  impl.userFrame = Frame();
  MoveTo(standard.LeftTop());
  ResizeTo(standard.Width(), standard.Height());
  impl.zoomed = true;
}

KzMessageInfoView::KzMessageInfoView(QoRect frame, uint32_t resizingMode)
    : QoView(frame, "infoview", resizingMode, QO_WILL_DRAW) {
  SetViewColor(kStripColor);
  SetLowColor(kStripColor);
  SetHighColor(kStripLineColor);
}

void KzMessageInfoView::Draw(QoRect update) {
  QoRect bounds = Bounds();
  // The line lies on the bottom edge, so updates that don't reach it need no drawing.
  if (update.bottom >= bounds.bottom) {
    StrokeLine(QoPoint(bounds.left, bounds.bottom), QoPoint(bounds.right, bounds.bottom));
  }
}

namespace {

constexpr const char* kStoredFontName = "MessageWindow";
constexpr const char* kStoredFrameName = "MessageFrame";

}  // namespace

// Font and frame are read separately, and either may be absent. Without a usable font record the
// defaults apply; without a valid frame the window keeps its default one.
void KzMessageWindow::ReadStoredPrefs() {
  FontPrefs& prefs = impl_->fontPrefs;
  FontPrefs stored{};
  ssize_t size = sizeof stored;
  // A record that isn't there leaves `size` as it was: only one that was read counts.
  const bool read = PrefsFileRead(kStoredFontName, kWindowRecordType, &stored, &size) == QO_OK;
  if (read) {
    // The file holds big-endian values, so they are swapped before they are checked, and the texts
    // are ended before anything reads them.
    stored.SwapBigToHost();
    SettingsRecord_EndTexts(stored);
  }
  if (read && SettingsRecord_IsUsable(stored)) {
    prefs = stored;
  } else {
    FontPrefsDefaults(&prefs);
    // The floor applies to the default only: a default of 9 becomes 12, while a usable stored size
    // is taken as it is.
    if (prefs.size < 12) prefs.size = 12;
  }
  QoRect rect;
  // Set again, since the read above may have changed it.
  size = sizeof rect;
  if (PrefsFileRead(kStoredFrameName, QO_RECT_TYPE, &rect, &size) != QO_OK) return;
  SwapRectBigToHost(&rect);
  if (!rect.IsValid()) return;
  MoveTo(rect.LeftTop());
  ResizeTo(rect.Width(), rect.Height());
  // The screen may be smaller than when the frame was stored.
  KeepWindowOnScreen(this);
}

void KzMessageWindow::WriteStoredPrefs() {
  // Swaps a copy, so that the prefs in use stay in host byte order.
  FontPrefs prefs = impl_->fontPrefs;
  prefs.SwapHostToBig();
  PrefsFileWrite(kStoredFontName, kWindowRecordType, &prefs, sizeof prefs);
  QoRect frame = Frame();
  SwapRectHostToBig(&frame);
  PrefsFileWrite(kStoredFrameName, QO_RECT_TYPE, &frame, sizeof frame);
}

// Names and types must match those written above. A window that still exists stores both records
// again when it is destroyed.
void KzMessageWindow::RemoveStoredPrefs() {
  PrefsFileRemove(kStoredFontName, kWindowRecordType);
  PrefsFileRemove(kStoredFrameName, QO_RECT_TYPE);
}
