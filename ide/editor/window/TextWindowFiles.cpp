// What a text window does with its file: reading it with its line ends, the safe save through a
// temporary file, Save As and Save A Copy As, Revert, the question before changes are lost, and
// the window state kept in an attribute of the file.
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/services/Folders.h"
#include "ide/app/services/PreferencesWindow.h"
#include "ide/app/services/Syntax.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/support/FileKinds.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/app/windows/ProjectWindow.h"
#include "ide/editor/text/TextStorage.h"
#include "ide/editor/window/WindowState.h"
#include "platform/app/Application.h"
#include "platform/app/Locker.h"
#include "platform/interface/Alert.h"
#include "platform/interface/FilePanel.h"
#include "platform/storage/Directory.h"
#include "platform/storage/Entry.h"
#include "platform/storage/File.h"
#include "platform/storage/Node.h"
#include "platform/storage/NodeInfo.h"
#include "platform/storage/Path.h"

namespace {

constexpr const char* kStateAttribute = "NFontPrefs";
constexpr const char* kOldStateAttribute = "FontPrefs";
constexpr uint32_t kFileSaved = FourCC("FSav");
constexpr uint32_t kSavedAs = FourCC("SAFf");

// The save panels' folder and frame, under "savelock".
struct PanelState {
  // Guards folder and frame, which all text windows share through Panels().
  QoLocker lock{"savelock"};
  bool folderKnown = false;
  entry_ref folder;
  // Right below left marks a frame that was never recorded; ShowSavePanel then leaves the panel
  // where it opens by default.
  QoRect frame{0, 0, -1, -1};
};

// Created on first use and never deleted, so the lock inside stays valid for a window that closes
// late, while the program is exiting.
PanelState& Panels() {
  static PanelState* state = new PanelState;
  return *state;
}

void ErrorAlert(const char* doing, const std::string& title, status_t status) {
  const std::string text = std::string("An error ocurred while ") + doing + " the file \u201C" +
                           title + "\u201D." + std::to_string(status);
  (new QoAlert(nullptr, text.c_str(), "OK"))->Go();
}

}  // namespace

// Resolves a link to the file it points at. The save code works on that target, because renaming a
// temporary file over the link itself would replace the link and leave the real file unchanged.
QoEntry FollowLinks(const QoEntry* entry) {
  QoPath path;
  entry->GetPath(&path);
  return QoEntry(path.Path(), true);
}

// The window state record

namespace {

// The record is stored big-endian; the swap is its own inverse, so it serves both ways.
void SwapStoredOrder(WindowStateRecord& record) {
  if constexpr (std::endian::native == std::endian::little) {
    // The bits travel through a uint32_t because a float edge cannot be byte-swapped directly, and
    // a swapped pattern must not be handled as a number. A font size of 12, 0x0000000C, is stored
    // as the bytes 00 00 00 0C. Flags and names are not swapped; a new multi-byte field needs its
    // own line below.
    auto swap32 = [](auto& field) {
      uint32_t word;
      memcpy(&word, &field, 4);
      word = __builtin_bswap32(word);
      memcpy(&field, &word, 4);
    };
    for (float& edge : record.frame) swap32(edge);
    swap32(record.selStart);
    swap32(record.selEnd);
    swap32(record.tabSize);
    swap32(record.fontSize);
  }
}

}  // namespace

// Needs sizeof(WindowStateRecord) readable bytes, with no alignment. The bytes come from a file
// attribute, so both names are terminated here whatever they hold; the other values are left for
// IsUsable to judge.
WindowStateRecord WindowStateRecord::FromBytes(const void* bytes) {
  WindowStateRecord record;
  memcpy(&record, bytes, sizeof record);
  SwapStoredOrder(record);
  record.family[sizeof record.family - 1] = '\0';
  record.style[sizeof record.style - 1] = '\0';
  return record;
}

void WindowStateRecord::ToBytes(void* bytes) const {
  WindowStateRecord big = *this;
  SwapStoredOrder(big);
  memcpy(bytes, &big, sizeof big);
}

// Rejects records that would give a broken window. The finite test comes first because infinite
// edges could pass the comparisons. A record of all zero bytes has a valid empty frame but fails
// on its font size of 0.
bool WindowStateRecord::IsUsable() const {
  const float left = frame[0], top = frame[1], right = frame[2], bottom = frame[3];
  for (float edge : frame) {
    if (!std::isfinite(edge)) return false;
  }
  return fontSize >= 1 && left <= right && top <= bottom;
}

// Reading

void KzTextWindow::ReadFile() {
  if (!entry) return;
  std::string text;
  status_t status = QO_OK;
  // ReadText has already shown its own alert when memory ran out, so that status is not reported
  // twice. On any failure fileRead stays as it was, and SaveIfDirty refuses to write over a file
  // whose text never reached the window.
  if (!ReadText(entry, &text, &status)) {
    if (status != QO_NO_MEMORY) ErrorAlert("reading", Title(), status);
    return;
  }
  SetTextFromFile(text);
  fileRead = true;
}

// Fills text with the whole file, or returns false with the reason in status. A file of 10 bytes
// gets a buffer of 11, the last for a terminator, and is trimmed to 10 at the end. A read that
// delivers fewer bytes than the size counts as a failure, so a truncated text is never shown as
// the complete file.
bool KzTextWindow::ReadText(QoEntry* file, std::string* text, status_t* status) {
  QoEntry target = FollowLinks(file);
  off_t size = 0;
  target.GetSize(&size);
  size = std::max<off_t>(size, 0);
  try {
    text->resize(size + 1);
  } catch (const std::bad_alloc&) {
    (new QoAlert("Too large!", "The file you want to open is larger than available memory.",
                 "Oops!", nullptr, nullptr, QO_INFO_ALERT))
        ->Go();
    *status = QO_NO_MEMORY;
    return false;
  }
  QoFile in(&target, QO_READ_ONLY);
  if ((*status = in.InitCheck()) != QO_OK) return false;
  const ssize_t read = in.ReadAt(0, text->data(), size);
  if (read != ssize_t(size)) {
    *status = read < 0 ? status_t(read) : -1;
    return false;
  }
  (*text)[size] = '\0';
  text->resize(size);
  return true;
}

// Changes the caller's string in place: a terminator is appended and line ends may be converted.
// The length is taken before the terminator is added, so the view does not receive it as text.
void KzTextWindow::SetTextFromFile(std::string& text) {
  int64_t length = text.size();
  text.push_back('\0');
  eolKind = DetectLineEndings(text.c_str());
  // Breaks of another kind keep their bytes, so that only what is edited changes in the file.
  std::vector<StrayLineEnd> strays;
  // The strays are the breaks that differ from the file's main kind. The view holds them until
  // WriteFile passes them back to ConvertFromNewlines, which is how they survive a save.
  if (eolKind != kNewlineEnds) ConvertToNewlines(text.data(), &length, eolKind, &strays);
  textView->SetText(text.data(), int32_t(length));
  textView->SetStrayLineEnds(std::move(strays));
  textView->RestyleAll();
}

// Saving

status_t KzTextWindow::WriteFile(bool sync) {
  const std::string title = Title();
  status_t status = QO_OK;
  if (!entry) return -1;
  QoEntry target = FollowLinks(entry);
  QoEntry temp;
  if (CreateTempFile(&temp, &target, true) < 0) {
    ErrorAlert("saving", title, -1);
    return -1;
  }
  try {
    int64_t length = textView->TextLength();
    const char* text = textView->Text();
    // Stays null when the text already has newline ends; the view's own buffer is then written and
    // the free below does nothing.
    char* converted = nullptr;
    if (eolKind != kNewlineEnds) {
      converted = ConvertFromNewlines(text, &length, eolKind, textView->StrayLineEnds());
      if (!converted) status = QO_NO_MEMORY;
    }
    if (status == QO_OK) {
      QoFile out(&temp, QO_READ_WRITE | QO_ERASE_FILE);
      status = out.InitCheck();
      if (status == QO_OK) {
        const ssize_t written = out.WriteAt(0, converted ? converted : text, length);
        if (written != ssize_t(length)) status = written < 0 ? status_t(written) : -1;
      }
      // The data must reach the disk before the rename, or a crash could leave the file's name on
      // incomplete contents.
      if (status == QO_OK && sync) status = out.Sync();
    }
    free(converted);
    // Done before the rename, so the file never appears under its name without its attributes and
    // permissions. A target that does not exist yet has nothing to copy, and the new file keeps
    // what the temporary one was given.
    if (status == QO_OK && target.Exists()) {
      time_t created;
      if (target.GetCreationTime(&created) == QO_OK) temp.SetCreationTime(created);
      mode_t permissions;
      if (target.GetPermissions(&permissions) == QO_OK) temp.SetPermissions(permissions);
      QoNode from(&target), to(&temp);
      CopyAttributes(&from, &to);
    }
    if (status == QO_OK) {
      QoDirectory parent;
      status = target.GetParent(&parent);
      // The true lets the move replace an existing file. Target is the resolved entry, so a link
      // goes on pointing at the new contents.
      if (status == QO_OK) status = temp.MoveTo(&parent, target.Name().c_str(), true);
    }
  } catch (...) {
    temp.Remove();
    throw;
  }
  if (status != QO_OK) {
    temp.Remove();
    ErrorAlert("saving", title, status);
    return status;
  }
  if (sync) ::sync();
  textView->SetModified(false);
  fileRead = true;
  if (!project && qo_app) {
    QoMessage saved(kFileSaved);
    saved.AddPointer("TextWindow", this);
    qo_app->PostMessage(&saved);
  }
  return QO_OK;
}

// True means nothing is left unsaved. Without an entry it only opens the save panel and returns
// false, since the user has yet to choose a name; a close that asked for the save is thereby held
// back.
bool KzTextWindow::SaveIfDirty(bool sync) {
  if (!textView->IsModified()) return true;
  if (!entry) {
    DoSaveAs();
    return false;
  }
  if (!fileRead || WriteFile(sync) != QO_OK) return false;
  WriteWindowState();
  return true;
}

// Gives a tool the text with the line ends it would have on disk. The window lock keeps text and
// length consistent during the copy. On entry size is the buffer's capacity, on success the bytes
// used with the terminator: 3 bytes of text give 4. On failure it returns -1 and leaves buffer and
// size alone.
int32_t KzTextWindow::CopyTextForTool(char* buffer, int64_t* size) {
  const QoAutolock guard(this);
  int64_t length = textView->TextLength();
  const char* text = textView->Text();
  char* converted = nullptr;
  if (eolKind != kNewlineEnds) {
    converted = ConvertFromNewlines(text, &length, eolKind, textView->StrayLineEnds());
    if (!converted) return -1;
  }
  int32_t result = -1;
  if (length + 1 < *size) {
    memcpy(buffer, converted ? converted : text, length);
    buffer[length] = '\0';
    *size = length + 1;
    result = 0;
  }
  free(converted);
  return result;
}

// Save panels

void KzTextWindow::SetDefaultDirectory(QoEntry* file) {
  if (!file) return;
  PanelState& panels = Panels();
  const QoAutolock guard(panels.lock);
  // Only the first known folder is taken from a file. After that the folder changes only when a
  // panel closes, so the user's last choice is not overridden by opening another file.
  if (panels.folderKnown) return;
  QoEntry parent;
  if (file->GetParent(&parent) == QO_OK && parent.GetRef(&panels.folder) == QO_OK) {
    panels.folderKnown = true;
  }
}

void KzTextWindow::ShowSavePanel(const char* title, const char* name) {
  // Closing a previous panel first also records its folder and frame, which the new panel then
  // picks up.
  CloseSavePanel();
  PanelState& panels = Panels();
  const QoAutolock guard(panels.lock);
  savePanel = new QoFilePanel(QO_SAVE_PANEL, QoMessenger(this),
                              panels.folderKnown ? &panels.folder : nullptr, QO_FILE_NODE, false,
                              nullptr, true);
  savePanel->SetTitle(title);
  savePanel->SetSaveText(name);
  if (panels.frame.left <= panels.frame.right && panels.frame.top <= panels.frame.bottom) {
    savePanel->SetFrame(panels.frame);
  }
  savePanel->Show();
}

void KzTextWindow::CloseSavePanel() {
  if (!savePanel) return;
  {
    PanelState& panels = Panels();
    const QoAutolock guard(panels.lock);
    // Read into a local so that a failed call cannot damage the shared folder.
    entry_ref folder;
    if (savePanel->GetPanelDirectory(&folder) == QO_OK) {
      panels.folder = folder;
      panels.folderKnown = true;
    }
    panels.frame = savePanel->Frame();
  }
  delete savePanel;
  savePanel = nullptr;
}

void KzTextWindow::DoSaveAs() {
  const std::string title = Title();
  const std::string name = entry ? entry->Name() : title;
  // Both kinds of save use the same panel, and SaveAsRef looks at this flag to tell them apart, so
  // it has to be set each time before the panel opens.
  copyMode = false;
  ShowSavePanel(("Save \u201C" + title + "\u201D").c_str(), name.c_str());
}

void KzTextWindow::DoSaveCopyAs() {
  copyMode = true;
  ShowSavePanel("Save a Copy As", Title().c_str());
}

void KzTextWindow::SaveAsRef(const entry_ref& folderRef, const char* name) {
  if (copyMode) {
    SaveCopyToRef(folderRef, name);
    return;
  }
  QoDirectory folder(&folderRef);
  // The file takes its name only from the safe save, whole: a file already there is never
  // emptied first, and a new name is never given to an empty file that a crash could leave.
  if (folder.InitCheck() != QO_OK) {
    ErrorAlert("saving", name, -1);
    return;
  }
  QoEntry* saved = new QoEntry(&folder, name);
  // The window keeps its old file, title and mark unless the new one is written.
  QoEntry* old = entry;
  const std::string oldTitle = Title();
  // Taken now because the old entry is deleted after a successful save, while the project still
  // has to be told which file was replaced.
  entry_ref oldRef;
  const bool hadRef = old && old->GetRef(&oldRef) == QO_OK;
  // WriteFile works on the entry and title of the window, so both are switched before the call and
  // put back if it fails. Exactly one of the two entries is deleted on either path.
  entry = saved;
  SetTitle(name);
  if (WriteFile(true) != QO_OK) {
    entry = old;
    SetTitle(oldTitle.c_str());
    delete saved;
  } else {
    delete old;
    {
      QoNode node(entry);
      QoNodeInfo(&node).SetType("text/x-source-code");
    }
    const QoEntry file = FollowLinks(entry);
    // The new file may have a different lock state from the old one. It must be known before
    // WriteWindowState, which does nothing while writable is false.
    lockState = GetFileLockState(&file);
    writable = lockState == 0;
    UpdateEditability();
    WriteWindowState();
    if (project) {
      QoMessage moved(kSavedAs);
      // The order matters: the old reference goes first and the new one second under the same
      // name. A window that had no file sends only the new one.
      if (hadRef) moved.AddRef("TextRef", &oldRef);
      entry_ref newRef;
      if (entry->GetRef(&newRef) == QO_OK) moved.AddRef("TextRef", &newRef);
      project->PostMessage(&moved);
    }
  }
  // Runs after failure too, where the title is the old one again and the syntax kind therefore
  // stays with it.
  textView->SetSyntaxKind(FileKindOfName(Title().c_str()));
}

void KzTextWindow::SaveCopyToRef(const entry_ref& folderRef, const char* name) {
  // The copy is written whole to a temporary file that then takes the place of the chosen one (of
  // its target, for a link), so a file already there is kept when the copy cannot be written.
  QoDirectory folder(&folderRef);
  const QoEntry chosen(&folder, name);
  const QoEntry copied = FollowLinks(&chosen);
  QoEntry temp;
  bool renamed = false;
  status_t status = folder.InitCheck();
  if (status == QO_OK && CreateTempFile(&temp, &copied, true) < 0) status = -1;
  if (status == QO_OK) {
    QoFile copy(&temp, QO_WRITE_ONLY | QO_ERASE_FILE);
    status = copy.InitCheck();
    const int32_t length = textView->TextLength();
    if (status == QO_OK) {
      const ssize_t written = copy.WriteAt(0, textView->Text(), length);
      if (written != length) status = written < 0 ? status_t(written) : -1;
    }
    if (status == QO_OK) status = copy.Sync();
  }
  mode_t permissions;
  // An existing file passes its permissions on to the copy; for a new name the call fails and the
  // temporary file's own are kept.
  if (status == QO_OK && copied.GetPermissions(&permissions) == QO_OK) {
    temp.SetPermissions(permissions);
  }
  if (status == QO_OK && entry) {
    QoNode from(entry), to(&temp);
    CopyAttributes(&from, &to);
  }
  if (status == QO_OK) {
    // Written after CopyAttributes, so the window's present state replaces the one that came over
    // from the original file.
    WindowStateRecord record = WindowStateRecord::Of(this, docFont, textView);
    char bytes[sizeof record];
    record.ToBytes(bytes);
    QoNode(&temp).WriteAttr(kStateAttribute, kWindowRecordType, 0, bytes, sizeof bytes);
    QoDirectory parent;
    status = copied.GetParent(&parent);
    if (status == QO_OK) status = temp.MoveTo(&parent, copied.Name().c_str(), true);
    // The copy has its name now and stays, even when the name may not last.
    renamed = status == QO_OK;
    if (renamed) status = parent.Sync();
  }
  if (status != QO_OK) {
    // After the move, temp stands for the finished copy, and removing it would delete what was
    // just saved. The InitCheck skips the case where no temporary file was made.
    if (!renamed && temp.InitCheck() == QO_OK) temp.Remove();
    ErrorAlert("saving", name, status);
  }
}

// Revert and closing

void KzTextWindow::DoRevert() {
  if (!entry) return;
  const std::string question = "Revert to the last saved version of \u201C" + Title() + "\u201D?";
  if ((new QoAlert(nullptr, question.c_str(), "Cancel", "OK"))->Go() != 1) return;
  std::string text;
  status_t status = QO_OK;
  // A failed read changes nothing.
  if (!ReadText(entry, &text, &status)) {
    if (status != QO_NO_MEMORY) ErrorAlert("reading", Title(), status);
    return;
  }
  SetTextFromFile(text);
  fileRead = true;
  // The undo steps describe edits to the text that was just replaced and cannot be applied to the
  // new one.
  textView->ClearUndo();
  textView->SetModified(false);
}

// True means the caller may go on closing. Button indexes run from left to right: 0 is Don't Save,
// 1 Cancel, 2 Save. Cancel and any other result keep the window open.
bool KzTextWindow::AskSaveChanges() {
  if (!textView->IsModified()) return true;
  Activate();
  UpdateIfNeeded();
  const std::string question = "Save changes to the document \u201C" + Title() + "\u201D?";
  auto* alert =
      new QoAlert(nullptr, question.c_str(), "Don't Save", "Cancel", "Save", QO_WARNING_ALERT);
  alert->SetShortcut(0, 'd');
  switch (alert->Go()) {
    case 2: return SaveIfDirty(true);
    // The selection refers to text that is being thrown away, so WriteWindowState is kept from
    // storing its offsets with the unchanged file.
    case 0: mayWriteState = false; return true;
    default: return false;
  }
}

bool KzTextWindow::QuitRequested() {
  // A panel the user has dismissed still exists but is hidden, and is cleaned up here. One still
  // on screen means a save is unfinished, so it is brought forward and the close is refused.
  if (savePanel && !savePanel->IsShowing()) CloseSavePanel();
  if (savePanel) {
    Activate();
    savePanel->Show();
    return false;
  }
  if (!AskSaveChanges()) return false;
  KzPreferencesWindow* settings = KzPreferencesWindow::Instance();
  return !settings || settings->OkToCloseTextWindow(this);
}

// Window state

WindowStateRecord WindowStateRecord::Of(QoWindow* window, const FontPrefs& font,
                                        KzIDETextView* view) {
  // Zeroed first, so no stray memory ends up in the file's attribute.
  WindowStateRecord record{};
  const QoRect frame = window->Frame();
  record.frame[0] = frame.left;
  record.frame[1] = frame.top;
  record.frame[2] = frame.right;
  record.frame[3] = frame.bottom;
  view->GetSelection(&record.selStart, &record.selEnd);
  record.tabSize = font.tabSize;
  record.autoIndent = font.autoIndent ? 1 : 0;
  record.syntaxStyling = view->SyntaxStyling() ? 1 : 0;
  // The record holds whole sizes, so 12.7 is stored as 12 and comes back as 12.0.
  record.fontSize = int32_t(std::trunc(font.size));
  // Copies the record's full array length, so the arrays in FontPrefs must be at least as long as
  // those in the record.
  memcpy(record.family, font.family, sizeof record.family);
  memcpy(record.style, font.style, sizeof record.style);
  record.family[sizeof record.family - 1] = '\0';
  record.style[sizeof record.style - 1] = '\0';
  return record;
}

void KzTextWindow::ReadWindowState() {
  char bytes[sizeof(WindowStateRecord)] = {};
  // Found means some record was read, current that it came from the present attribute. Only a
  // current record may set the view's syntax styling.
  bool found = false, current = false;
  if (entry) {
    QoNode node(entry);
    ssize_t read = node.ReadAttr(kStateAttribute, kWindowRecordType, 0, bytes, sizeof bytes);
    current = read == ssize_t(sizeof bytes);
    found = current;
    // The older attribute is tried only when the present one cannot be read and the file may be
    // written, because it is converted on the spot: removed, given a styling flag of 1 and stored
    // under the present name.
    if (read < 0 && writable) {
      read = node.ReadAttr(kOldStateAttribute, kWindowRecordType, 0, bytes, sizeof bytes);
      if (read == ssize_t(sizeof bytes)) {
        found = true;
        node.RemoveAttr(kOldStateAttribute);
        bytes[offsetof(WindowStateRecord, syntaxStyling)] = 1;
        node.WriteAttr(kStateAttribute, kWindowRecordType, 0, bytes, sizeof bytes);
      }
    }
  }
  const WindowStateRecord record = WindowStateRecord::FromBytes(bytes);
  if (!found || !record.IsUsable()) {
    UseFactoryFont();
    return;
  }
  memcpy(docFont.family, record.family, sizeof record.family);
  memcpy(docFont.style, record.style, sizeof record.style);
  docFont.family[sizeof docFont.family - 1] = '\0';
  docFont.style[sizeof docFont.style - 1] = '\0';
  docFont.size = float(record.fontSize);
  docFont.tabSize = record.tabSize;
  docFont.autoIndent = record.autoIndent;
  savedSelStart = record.selStart;
  savedSelEnd = record.selEnd;
  if (current) textView->SetSyntaxStyling(record.syntaxStyling & 1);
  if (RememberSelection()) {
    textView->Select(record.selStart, record.selEnd);
    // Reads back what the view really selected, which can differ from the record if the text has
    // changed. WriteWindowState compares with these values and would otherwise see a change the
    // user never made.
    textView->GetSelection(&savedSelStart, &savedSelEnd);
    textView->ScrollToOffset(savedSelStart);
  }
  MoveTo(record.frame[0], record.frame[1]);
  // The record holds edges, not a size: left 100 and right 600 give a width of 500. The screen
  // check comes last because it needs the final frame, which may have been saved on a larger
  // screen.
  ResizeTo(record.frame[2] - record.frame[0], record.frame[3] - record.frame[1]);
  KeepWindowOnScreen(this);
}

void KzTextWindow::WriteWindowState() {
  if (!writable || !mayWriteState || !entry || !entry->Exists()) return;
  int32_t start, end;
  textView->GetSelection(&start, &end);
  // Avoids touching the file when neither font nor selection has changed. Moving or resizing the
  // window alone does not cause a write; the new frame is stored with the next one.
  if (!fontChanged && start == savedSelStart && end == savedSelEnd) return;
  const WindowStateRecord record = WindowStateRecord::Of(this, docFont, textView);
  char bytes[sizeof record];
  record.ToBytes(bytes);
  QoNode(entry).WriteAttr(kStateAttribute, kWindowRecordType, 0, bytes, sizeof bytes);
  savedSelStart = start;
  savedSelEnd = end;
}
