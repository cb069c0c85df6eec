/*
 * Shows a file dialog of the display and turns its outcome into a message for the target. The
 * setters only change a request under the mutex, and Show hands the display a copy of it, so a
 * change made later waits for the next Show. Events come back through a listener registered under
 * the panel's id, which leads to Answer. Answer writes the folder and frame back into the request,
 * so the next Show starts from where the user left off.
 */
#include "platform/interface/FilePanel.h"

#include "platform/app/Application.h"
#include "platform/interface/Desktop.h"
#include "platform/storage/Entry.h"
#include "platform/storage/Path.h"

namespace {

// Raised before it is read, so ids begin at 1. It is atomic because panels may be made in several
// threads at once.
std::atomic<DialogId> gLastDialogId;

// A path that gives no ref is left out, so a message may carry fewer refs than there were paths.
void AddRef(QoMessage& message, const char* name, const char* path) {
  entry_ref ref;
  if (get_ref_for_path(path, &ref) == QO_OK) message.AddRef(name, &ref);
}

}  // namespace

QoFilePanel::QoFilePanel(file_panel_mode mode, QoMessenger target, const entry_ref* folder,
                         node_flavor flavor, bool multiple, const QoMessage* message,
                         bool hideWhenDone)
    : id_(++gLastDialogId),
      target_(target == QoMessenger() ? QoApplication::Messenger() : target),
      message_(message ? *message
                       : QoMessage(mode == QO_SAVE_PANEL ? QO_SAVE_REQUESTED : QO_REFS_RECEIVED)),
      request_{.save = mode == QO_SAVE_PANEL,
               .folders = flavor == QO_DIRECTORY_NODE,
               .multiple = multiple,
               .hideWhenDone = hideWhenDone,
               .title = mode == QO_SAVE_PANEL ? "Save" : "Open"} {
  if (folder) SetPanelDirectory(folder);
  // The listener holds a bare pointer to this panel, so the destructor has to remove it before the
  // members go.
  Desktop_ListenToDialog(id_, [this](const DisplayEvent& event) { Answer(event); });
}

QoFilePanel::~QoFilePanel() {
  Desktop_ListenToDialog(id_, nullptr);
  Hide();
}

void QoFilePanel::Show() {
  std::unique_lock lock(mutex_);
  showing_ = true;
  // The copy lets the mutex go before the display is called. Answer locks the same mutex, which
  // isn't recursive, so an event delivered during the call would otherwise deadlock.
  const FileDialogRequest request = request_;
  lock.unlock();
  Display_Get().ShowFileDialog(id_, request);
}

void QoFilePanel::Hide() {
  Display_Get().CloseFileDialog(id_);
  std::lock_guard lock(mutex_);
  showing_ = false;
}

bool QoFilePanel::IsShowing() const {
  std::lock_guard lock(mutex_);
  return showing_;
}

void QoFilePanel::SetTitle(const char* title) {
  std::lock_guard lock(mutex_);
  request_.title = title;
}

void QoFilePanel::SetButtonLabel(file_panel_button button, const char* label) {
  std::lock_guard lock(mutex_);
  (button == QO_DEFAULT_BUTTON ? request_.acceptLabel : request_.cancelLabel) = label;
}

void QoFilePanel::SetSaveText(const char* name) {
  std::lock_guard lock(mutex_);
  request_.name = name;
}

void QoFilePanel::SetPanelDirectory(const entry_ref* folder) {
  std::lock_guard lock(mutex_);
  request_.folder = QoEntry(folder).HostPath();
}

status_t QoFilePanel::GetPanelDirectory(entry_ref* folder) const {
  std::lock_guard lock(mutex_);
  // Until a folder has been set or reported by an event, the current directory stands in.
  return QoEntry(request_.folder.empty() ? "." : request_.folder.c_str()).GetRef(folder);
}

QoRect QoFilePanel::Frame() const {
  std::lock_guard lock(mutex_);
  return request_.frame;
}

void QoFilePanel::SetFrame(QoRect frame) {
  std::lock_guard lock(mutex_);
  request_.frame = frame;
}

void QoFilePanel::Answer(const DisplayEvent& event) {
  std::lock_guard lock(mutex_);
  // Taken from events of every kind, not just from a choice.
  request_.folder = event.text;
  request_.frame = event.frame;
  if (event.kind != DisplayEvent::Kind::FilesChosen) return;
  // No paths means the user cancelled, which always ends the showing; a choice ends it only with
  // hideWhenDone.
  showing_ = !event.paths.empty() && !request_.hideWhenDone;

  QoMessage answer = message_;
  answer.AddPointer("source", this);
  if (event.paths.empty()) {
    answer.AddInt32("old_what", answer.what);
    answer.what = QO_CANCEL;
  } else if (request_.save) {
    // A save uses the first path alone: "/a/b.txt" gives a ref to "/a" and the name "b.txt". The
    // file goes as a name because it may not exist yet.
    const QoPath file(event.paths[0].c_str());
    QoPath folder;
    file.GetParent(&folder);
    AddRef(answer, "directory", folder.Path());
    answer.AddString("name", file.Leaf());
  } else {
    for (const std::string& path : event.paths) AddRef(answer, "refs", path.c_str());
  }
  target_.SendMessage(&answer);
}
