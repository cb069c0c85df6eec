// Editing the project list: adding files, links and folders (and the access path a new file
// needs), refusing what can't be added with the reason in the message window, removing files and
// groups, splitting and renaming groups, and following a file that was saved under a new name.
//
// A file goes into one group at one place of the file-line list, and, when the group is open, at
// one display row; an Insertion carries these three along while a drop adds many files, so that
// they all land in the group they were dropped on, in their given order.
#include <algorithm>
#include <cstring>
#include <string>

#include "ide/addons/KzProject.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/ProjectLines.h"
#include "ide/app/project/ProjectMessages.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/PlugInKeeper.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/support/FileKinds.h"
#include "ide/app/support/IdeStatus.h"
#include "ide/app/widgets/KzAlert.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/interface/Window.h"
#include "platform/storage/Entry.h"
#include "platform/storage/Path.h"

namespace {

constexpr const char* kCantHandleItem = "Don't know how to deal with this item.";
// The text of an information row holds this many bytes.
constexpr size_t kMostInfoText = 511;

constexpr const char* kQuoteOpen = "\xE2\x80\x9C";
constexpr const char* kQuoteClose = "\xE2\x80\x9D";

// The text stops at "because"; each caller adds the reason, with a space or a newline of its own
// in front.
KzString NotAddedBecause(const std::string& leaf) {
  KzString text("The file ");
  text += kQuoteOpen;
  text += leaf.c_str();
  text += kQuoteClose;
  text += " wasn't added to the project because";
  return text;
}

// One text row of the message window, shown with the window brought forward.
void PostInfoText(const KzString& text) {
  InfoStruct info;
  // A longer text is cut here, so a message that ends in a long path loses the end of that path.
  std::memcpy(info.text, text.data, std::min(size_t(text.length), kMostInfoText));
  info.textOnly = 1;
  // With no message window the text is dropped without a sign to the caller.
  KzMessageWindow* window = KzMessageWindow::Instance();
  if (!window) return;
  QoMessage message(kAddInfoMessages);
  message.AddData("InfoStruct", kInfoStructType, &info, sizeof info);
  window->PostMessage(&message);
  window->PostMessage(kShowAndActivate);
}

// The open text window that shows a file, or null. The window is not kept locked.
QoWindow* TextWindowShowing(const entry_ref& ref) {
  if (!qo_app) return nullptr;
  for (int32_t i = 0; i < qo_app->CountWindows(); ++i) {
    QoWindow* window = qo_app->WindowAt(i);
    auto* textWindow = dynamic_cast<KzTextWindow*>(window);
    // A window that can't be locked in time is passed over, so a busy window that does show the
    // file counts as not showing it.
    if (!textWindow || textWindow->LockWithTimeout(100000) != QO_OK) continue;
    const bool shows = textWindow->IsWindowForRef(ref);
    textWindow->Unlock();
    if (shows) return textWindow;
  }
  return nullptr;
}

// Tells a text window which project window it is dealing with; the message carries only the
// pointer, and the caller picks the message code.
void PostProject(QoWindow* textWindow, uint32_t what, QoWindow* projectWindow) {
  QoMessage message(what);
  message.AddPointer("Project", projectWindow);
  textWindow->PostMessage(&message);
}

}  // namespace

// Finds the place right below a row. A row outside the list stands for the last one: with 10 rows,
// -1 becomes 9 and the new line is shown as row 10. Below the header of an open group the new line
// becomes the group's first shown row.
KzProjectView::Insertion KzProjectView::InsertionBelowRow(int32_t row) {
  // A project read without a group gets one first.
  if (groups_.CountItems() == 0) {
    auto* group = new KzSectionLine(this, &fileLines_);
    InsertRows(0, group, 0);
    groups_.AddItem(group);
    RenderRowsFrom(0);
  }
  const int32_t rows = CountRows();
  if (row < 0 || row >= rows) row = rows - 1;
  KzSectionLine* group = GroupOfRow(row);
  // A row of -1 marks a closed group: InsertLine then files the line in the list and the group but
  // gives it no display row.
  return {group, FilePositionForRow(group, row + 1), group->expanded ? row + 1 : -1};
}

// An empty list has no row to ask for, so the point isn't used and -1 leads to the end of the
// list.
KzProjectView::Insertion KzProjectView::InsertionAtPoint(QoPoint where) {
  return InsertionBelowRow(CountRows() == 0 ? -1 : RowAt(where.y));
}

// Makes the line and puts it in, or posts the reason for the refusal. A refused file leaves the
// insertion as it was, so the next file takes the place that this one would have had.
bool KzProjectView::InsertEntry(QoEntry* file, Insertion* at, ProjectTargetRec* record) {
  KzProjectLine* line = nullptr;
  KzString text;
  const status_t status = MakeLineForEntry(file, at->group, &line, &text, record);
  if (status != QO_OK || !line) {
    delete line;
    ReportAddError(file, status, &text);
    return false;
  }
  InsertLine(line, at);
  return true;
}

// Puts a finished line into the file-line list, its group, the source files and the display, and
// moves the insertion past it. From position 4 and row 7 the next file goes to position 5 and row
// 8; in a closed group the position still advances while the row stays -1.
void KzProjectView::InsertLine(KzProjectLine* line, Insertion* at) {
  auto* fileLine = static_cast<KzSourceFileLine*>(line);
  {
    // One hold covers all these lists, so that whoever takes the lock next finds the line in each
    // of them or in none.
    QoAutolock held(fileListLock_);
    fileLines_.AddItem(line, at->position++);
    at->group->AddLine(line);
    sourceFiles_.AddFile(fileLine->file);
    NoteFileAdded(line);
  }
  if (at->row >= 0) {
    InsertRows(at->row, line, 0);
    // This measures the new row by its number and gives up if the row isn't in the list yet, so it
    // has to follow InsertRows.
    RenderInsertedRows(at->row, 1, true);
    ++at->row;
  }
  ShowFileCount();
}

// Holds the places of the project's files for the time that it lives, unless an outer one does.
class KzProjectView::AddingFiles {
 public:
  // Collects the refs of the files already in the project. InsertLine adds each new one through
  // NoteFileAdded, so HasFile can look in the set rather than call FindLine for every file of a
  // big drop.
  explicit AddingFiles(KzProjectView* view) {
    QoAutolock held(view->fileListLock_);
    // An inner object leaves view_ null, and its destructor then keeps its hands off the outer
    // one's set.
    if (view->filesBeingAddedTo_) return;
    view_ = view;
    // The set must exist before the loop, as NoteFileAdded does nothing without it.
    view->filesBeingAddedTo_.emplace();
    for (int32_t i = 0; i < view->fileLines_.CountItems(); ++i)
      view->NoteFileAdded(view->fileLines_.ItemAt(i));
  }
  ~AddingFiles() {
    if (!view_) return;
    QoAutolock held(view_->fileListLock_);
    view_->filesBeingAddedTo_.reset();
  }
  // Two copies would both reset the set, the first of them while it was still needed.
  AddingFiles(const AddingFiles&) = delete;
  AddingFiles& operator=(const AddingFiles&) = delete;

 private:
  KzProjectView* view_ = nullptr;
};

// Called with fileListLock_ held. It does nothing outside an AddingFiles, and a line whose file
// gives no ref isn't noted.
void KzProjectView::NoteFileAdded(KzProjectLine* line) {
  auto* fileLine = static_cast<KzSourceFileLine*>(line);
  entry_ref ref;
  if (filesBeingAddedTo_ && fileLine->file && fileLine->file->GetRef(&ref) == QO_OK) {
    filesBeingAddedTo_->emplace(ref.device, ref.directory, ref.name);
  }
}

// Adds what a message's refs name, in their order, and tells whether anything went in. A refused
// item is reported and the loop goes on with the next; saving and telling the plug-ins is left to
// the caller.
bool KzProjectView::AddRefsAt(QoMessage* message, QoPoint where) {
  AddingFiles adding(this);
  KzMessageWindow::ClearMessages(kMessageKindInfo, false);
  KzMessageWindow::HideMessages(kMessageKindErrorsAndWarnings, true);

  // Found once for the whole message: asking for the point again after each file would put the
  // later files above the earlier ones.
  Insertion at = InsertionAtPoint(where);
  bool added = false;
  entry_ref ref;
  for (int32_t i = 0; message->FindRef("refs", i, &ref) == QO_OK; ++i) {
    // The link isn't followed here, or IsSymLink would never be true and the target would be added
    // in place of the link.
    QoEntry entry(&ref, false);
    if (entry.IsSymLink()) {
      added |= AddLinkAt(&entry, &at);
    } else if (entry.IsFile()) {
      if (InsertEntry(&entry, &at, nullptr)) {
        NotifyTextWindow(&entry);
        added = true;
      }
    } else if (entry.IsDirectory()) {
      QoDirectory folder(&ref);
      added |= AddFolderAt(&folder, &at);
    } else {
      KzAlert(kCantHandleItem, "OK").Go();
    }
    if (QoWindow* window = Window()) window->UpdateIfNeeded();
  }
  if (added) RenderRowsFrom(0);
  return added;
}

bool KzProjectView::AddFileEntry(QoEntry* file, QoPoint where) {
  Insertion at = InsertionAtPoint(where);
  if (!InsertEntry(file, &at, nullptr)) return false;
  NotifyTextWindow(file);
  return true;
}

bool KzProjectView::AddLinkEntry(QoEntry* link, QoPoint where) {
  Insertion at = InsertionAtPoint(where);
  return AddLinkAt(link, &at);
}

// The link itself becomes the line's file; its target only supplies the target record and the ref
// for the text window. A link that leads to no file, being broken or pointing to a folder, is
// refused with the alert.
bool KzProjectView::AddLinkAt(QoEntry* link, Insertion* at) {
  entry_ref ref;
  link->GetRef(&ref);
  QoEntry target(&ref, true);
  if (!target.IsFile()) {
    KzAlert(kCantHandleItem, "OK").Go();
    return false;
  }
  // If no record is found for the target, null is passed and MakeLineForEntry looks for one by the
  // link itself.
  if (!InsertEntry(link, at, buildCommander_->FindTargetRecForEntry(&target))) return false;
  NotifyTextWindow(&target);
  return true;
}

bool KzProjectView::AddFolder(QoDirectory* folder, QoPoint where) {
  AddingFiles adding(this);
  Insertion at = InsertionAtPoint(where);
  return AddFolderAt(folder, &at);
}

// Adds the files and the links to files that lie directly in the folder. Subfolders are passed
// over, and so are links that lead to no file, here without an alert.
bool KzProjectView::AddFolderAt(QoDirectory* folder, Insertion* at) {
  bool added = false;
  // Reading starts at the first entry, wherever the caller left the directory.
  folder->Rewind();
  QoEntry entry;
  while (folder->GetNextEntry(&entry, false) == QO_OK) {
    // A name that the project has already is skipped quietly, which spares the user a message for
    // each file when a folder is dropped again.
    if (HasFileNamed(&entry)) continue;
    if (entry.IsFile()) {
      added |= InsertEntry(&entry, at, nullptr);
    } else if (entry.IsSymLink()) {
      entry_ref ref;
      entry.GetRef(&ref);
      QoEntry target(&ref, true);
      if (target.IsFile()) {
        added |= InsertEntry(&entry, at, buildCommander_->FindTargetRecForEntry(&target));
      }
    }
  }
  return added;
}

bool KzProjectView::AddEntryAtRow(QoEntry* file, int32_t row, ProjectTargetRec* record) {
  Insertion at = InsertionBelowRow(row);
  return InsertEntry(file, &at, record);
}

// Runs the checks in order and makes the line only when all have passed. For kStatusNoTargetRow
// and kStatusAlreadyInProject the text holds the reason; with other failures it is left for
// ReportAddError to write.
status_t KzProjectView::MakeLineForEntry(QoEntry* file, KzSectionLine* group, KzProjectLine** line,
                                         KzString* text, ProjectTargetRec* record) {
  *line = nullptr;
  const std::string leaf = file->Name();

  // 1. The target row; an untyped file is typed from the rows, or else by its name's kind. The
  // project's finder may be typing the same file meanwhile, so a file that has a type by now is
  // looked up again, whoever gave it the type.
  if (!record) record = buildCommander_->FindTargetRecForEntry(file);
  if (!record) {
    if (MimeKindOfEntry(file) == 0)
      SetFileTypeFromTargets(file, targetRows_.data(), int32_t(targetRows_.size()));
    record = buildCommander_->FindTargetRecForEntry(file);
  }
  if (!record) {
    *text = NotAddedBecause(leaf);
    *text += "\nthere is no matching target record in the Targets preferences panel.";
    return kStatusNoTargetRow;
  }

  // 2. The access path that holds the file; a new one is only added once the file is accepted.
  DirRec* folder = nullptr;
  // Filled only when no access path holds the file. The folder is then still null, which further
  // down means both that the name is the plain leaf, as a new path is recursive, and that this
  // path has to be added.
  AccessPathData newPath{};
  if (!FindAccessPathForEntry(&projectFolders_, file, &folder) &&
      !FindAccessPathForEntry(&systemFolders_, file, &folder)) {
    if (status_t status = NewAccessPath(file, &newPath); status != QO_OK) return status;
  }

  // 3. The name: the leaf in a recursive folder, else the path below the folder.
  std::string name = leaf;
  if (folder && !folder->recursive) {
    QoPath filePath;
    QoEntry folderEntry;
    QoPath folderPath;
    if (status_t status = file->GetPath(&filePath); status != QO_OK) return status;
    if (status_t status = folder->folder->GetEntry(&folderEntry); status != QO_OK) return status;
    if (status_t status = folderEntry.GetPath(&folderPath); status != QO_OK) return status;
    const std::string full = filePath.Path();
    std::string prefix = folderPath.Path();
    // The closing slash keeps "/a/src" from matching "/a/src2/x.cpp". The root folder ends in one
    // already.
    if (!prefix.ends_with('/')) prefix += '/';
    if (!full.starts_with(prefix)) return QO_ENTRY_NOT_FOUND;
    // With the prefix "/a/src/" of 7 characters, "/a/src/ui/x.cpp" gives the name "ui/x.cpp".
    name = full.substr(prefix.size());
  }

  // 4. A line of that name, and 5. the file itself, already in the project.
  KzProjectLine* existing = nullptr;
  {
    // Held for the search only; ReportNameClash takes the lock itself.
    QoAutolock held(fileListLock_);
    FindLineByName(name.c_str(), &existing);
  }
  if (existing) return ReportNameClash(file, existing, text);
  entry_ref ref;
  file->GetRef(&ref);
  // A link is looked up by its target, so that a file already in the project isn't added a second
  // time through a link of another name.
  QoEntry resolved(&ref, true);
  if (HasFile(file->IsSymLink() ? &resolved : file)) return ReportAlreadyAdded(file, text);

  // 6. The line of the row's stage.
  *line = NewLineForStage(file, group, record, name.c_str());
  if (!*line) return QO_ERROR;
  if (!folder) AddAccessPath(file, newPath);
  return QO_OK;
}

// Describes the file's parent folder as a recursive access path without adding it: relative to the
// project folder where that can be done, absolute otherwise.
status_t KzProjectView::NewAccessPath(QoEntry* file, AccessPathData* record) {
  QoDirectory parent;
  if (status_t status = file->GetParent(&parent); status != QO_OK) return status;
  *record = {};
  record->recursive = 1;
  if (MakeRelativePath(&projectFolder_, &parent, record->path)) {
    record->kind = kAccessPathProjectRelative;
    return QO_OK;
  }
  record->kind = kAccessPathAbsolute;
  QoEntry parentEntry;
  QoPath path;
  if (status_t status = file->GetParent(&parentEntry); status != QO_OK) return status;
  if (status_t status = parentEntry.GetPath(&path); status != QO_OK) return status;
  const std::string full = path.Path();
  // The closing zero needs a byte too: a path exactly as long as the field is refused, one byte
  // shorter fits.
  if (full.size() >= sizeof record->path) return QO_NAME_TOO_LONG;
  std::memcpy(record->path, full.c_str(), full.size() + 1);
  return QO_OK;
}

// Adds the path in its two forms, the saved record and the opened folder, under one hold so that
// the lists stay in step; the count in the preferences follows them. The project is only marked as
// changed here, not saved.
void KzProjectView::AddAccessPath(QoEntry* file, const AccessPathData& record) {
  auto* folder = new QoDirectory;
  file->GetParent(folder);
  {
    QoAutolock held(fileListLock_);
    projectPaths_.AddItem(new AccessPathData(record));
    projectFolders_.AddItem(new DirRec{folder, true});
    accessPathsPrefs_.projectPathCount = projectPaths_.CountItems();
  }
  KzMessageWindow::ClearMessages(kMessageKindAll, false);
  KzString text("The following access path has been added to the project:\n");
  if (record.kind == kAccessPathProjectRelative) text += "{project}";
  text += record.path;
  PostInfoText(text);
  MarkDirty();
}

// Finds the access path that holds the file, or adds one. The folder handed back belongs to the
// list, not to the caller; a new one is the last item, where AddAccessPath has just put it.
status_t KzProjectView::AccessPathForFile(QoEntry* file, DirRec** folder) {
  if (FindAccessPathForEntry(&projectFolders_, file, folder) ||
      FindAccessPathForEntry(&systemFolders_, file, folder)) {
    return QO_OK;
  }
  AccessPathData record;
  if (status_t status = NewAccessPath(file, &record); status != QO_OK) return status;
  AddAccessPath(file, record);
  *folder = projectFolders_.LastItem();
  return QO_OK;
}

void KzProjectView::ReportAddError(QoEntry* file, status_t status, KzString* text) {
  // These two come with their text written. Anything else gets a general text with the status
  // number, also when a line is missing without an error.
  if (status != kStatusAlreadyInProject && status != kStatusNoTargetRow) {
    *text = NotAddedBecause(file->Name());
    *text += " an unexpected error occurred.\n";
    *text += KzString(int32_t(status));
  }
  KzMessageWindow::HideMessages(kMessageKindErrorsAndWarnings, false);
  PostInfoText(*text);
}

status_t KzProjectView::ReportNameClash(QoEntry* file, KzProjectLine* existing, KzString* text) {
  auto* line = static_cast<KzSourceFileLine*>(existing);
  *text = NotAddedBecause(file->Name());
  *text += "\n";
  // The finder may be binding the line's file meanwhile.
  QoAutolock held(fileListLock_);
  entry_ref ref;
  entry_ref existingRef;
  // Unless both refs can be had and are equal, the files count as different ones and both paths
  // are shown, as far as they are known.
  if (file->GetRef(&ref) == QO_OK && line->file && line->file->GetRef(&existingRef) == QO_OK &&
      ref == existingRef) {
    *text += "it's already in the project.";
    return kStatusAlreadyInProject;
  }
  *text += "another file with the same name is already in the project.\n";
  QoPath path;
  if (file->GetPath(&path) == QO_OK) *text += path.Path();
  *text += "\n";
  char existingPath[kSourcePathSize];
  if (line->file && line->file->GetPath(existingPath) == QO_OK) *text += existingPath;
  return kStatusAlreadyInProject;
}

status_t KzProjectView::ReportAlreadyAdded(QoEntry* file, KzString* text) {
  *text = NotAddedBecause(file->Name());
  *text += "\nit's already in the project.";
  return kStatusAlreadyInProject;
}

void KzProjectView::NotifyTextWindow(QoEntry* file) {
  entry_ref ref;
  if (file->GetRef(&ref) != QO_OK) return;
  if (QoWindow* textWindow = TextWindowShowing(ref)) {
    PostProject(textWindow, FourCC("PrOp"), Window());
  }
}

// Compares the leaf name only. That is enough to skip entries of a folder early; MakeLineForEntry
// still checks the full name and the file itself.
bool KzProjectView::HasFileNamed(QoEntry* file) {
  QoAutolock held(fileListLock_);
  return FindLineByName(file->Name().c_str(), nullptr);
}

// While files are being added the set answers, otherwise the lines do. A file that gives no ref
// counts as not in the project.
bool KzProjectView::HasFile(QoEntry* file) {
  entry_ref ref;
  if (file->GetRef(&ref) != QO_OK) return false;
  QoAutolock held(fileListLock_);
  if (filesBeingAddedTo_)
    return filesBeingAddedTo_->contains({ref.device, ref.directory, ref.name});
  return FindLine(&ref, nullptr);
}

void KzProjectView::AddFiles(QoMessage* message) {
  if (!IsBuildIdle()) {
    beep();
    return;
  }
  const int32_t last = LastSelected();
  const int32_t row = last >= 0 ? last : CountRows() - 1;
  const QoRect frame = RowFrame(row);
  // A point just inside the row's frame leads AddRefsAt back to this row, so the files land below
  // the last selected one, or at the end. In an empty list the point isn't used.
  if (AddRefsAt(message, QoPoint(frame.left + 1, frame.top))) {
    if (QoWindow* window = Window()) window->UpdateIfNeeded();
    MarkDirtyAndSave();
    KzPlugInKeeper::ProjectChanged(KzProjectEvent::FilesAdded, projectInterface_);
    buildCommander_->SetNeedsLink();
  } else {
    beep();
  }
}

void KzProjectView::AddFromTextWindow(QoMessage* message) {
  QoWindow* textWindow = nullptr;
  // The pointer may be stale, so it is only compared until TextWindowShowing has found that very
  // window open.
  if (message->FindPointer("TextWindow", reinterpret_cast<void**>(&textWindow)) != QO_OK) return;
  if (!IsBuildIdle()) {
    beep();
    return;
  }
  entry_ref ref;
  if (message->FindRef("TextRef", &ref) != QO_OK) return;
  int32_t row = -1;
  if (FirstSelected(&row) == 0 || row >= CountRows()) row = CountRows() - 1;
  QoEntry file(&ref, false);
  if (!AddEntryAtRow(&file, row, nullptr)) return;
  // The window may have closed since it asked.
  if (textWindow && TextWindowShowing(ref) == textWindow) {
    PostProject(textWindow, FourCC("PrOp"), Window());
  }
  // The row is -1 if the list was empty.
  RenderRowsFrom(std::max(row, 0));
  MarkDirtyAndSave();
  KzPlugInKeeper::ProjectChanged(KzProjectEvent::FilesAdded, projectInterface_);
  buildCommander_->SetNeedsLink();
}

// Removing

void KzProjectView::RemoveSelectedItems() {
  if (!IsBuildIdle()) {
    beep();
    return;
  }
  int32_t row;
  // The selection is asked for anew each time, since every removal moves the rows below it.
  while (FirstSelected(&row) > 0) {
    auto* line = static_cast<KzProjectLine*>(ItemAtRow(row));
    // A group's header line is its own group; that is how it is told from a file line.
    if (line->group != line) {
      // Without notice, so that drawing, saving and telling the plug-ins happen once after the
      // loop and not for each line.
      RemoveFileLine(line, false);
      continue;
    }
    // The only group stays, and so do the rows selected after it.
    if (groups_.CountItems() == 1) break;
    RemoveGroup(static_cast<KzSectionLine*>(line), false);
  }
  RenderRowsFrom(0);
  MarkDirtyAndSave();
  ShowFileCount();
  buildCommander_->SetNeedsLink();
  KzPlugInKeeper::ProjectChanged(KzProjectEvent::FilesRemoved, projectInterface_);
}

// Takes a line out of the display, its group and the file-line list but doesn't delete it; that is
// the caller's part. In a closed group the line has no row to remove.
void KzProjectView::TakeOutLine(KzProjectLine* line) {
  if (const int32_t row = Items()->IndexOf(line); row >= 0) RemoveRows(row, 1);
  // The group finds its next first line in the list, so it hears of the line first; a group left
  // empty goes at once, unless it is the only one.
  line->group->RemoveLine(line);
  QoAutolock held(fileListLock_);
  fileLines_.RemoveItem(line);
}

void KzProjectView::RemoveFileLine(KzProjectLine* line, bool notify) {
  auto* fileLine = static_cast<KzSourceFileLine*>(line);
  TakeOutLine(line);
  fileLine->RemoveObjects();

  entry_ref ref;
  bool located;
  {
    // The ref is copied out before the line is deleted, as the text window is looked up by it.
    QoAutolock held(fileListLock_);
    located = fileLine->file && fileLine->file->GetRef(&ref) == QO_OK;
  }
  if (located) {
    if (QoWindow* textWindow = TextWindowShowing(ref)) {
      PostProject(textWindow, FourCC("PrGA"), Window());
      PostProject(textWindow, FourCC("PrOp"), Window());
    }
  }
  // The file stays in the cache, where tools may still be holding it.
  delete line;
  if (notify) FinishRemoval();
}

void KzProjectView::FinishRemoval() {
  RenderRowsFrom(0);
  ShowFileCount();
  MarkDirtyAndSave();
  buildCommander_->SetNeedsLink();
  KzPlugInKeeper::ProjectChanged(KzProjectEvent::FilesRemoved, projectInterface_);
}

void KzProjectView::RemoveGroup(KzSectionLine* group, bool notify) {
  // Read before the loop, because the group may be deleted along with its last line.
  const int32_t count = group->fileCount;
  if (count == 0) {
    RemoveGroupLine(group);
  } else {
    // The last line to leave takes the group with it.
    const int32_t first = fileLines_.IndexOf(group->firstLine);
    // The index stays the same, as each removal moves the next line into its place: a group of 3
    // files from index 5 is emptied by taking out item 5 three times.
    for (int32_t i = 0; i < count; ++i) {
      auto* line = static_cast<KzSourceFileLine*>(fileLines_.ItemAt(first));
      TakeOutLine(line);
      line->RemoveObjects();
      delete line;
    }
  }
  if (notify) FinishRemoval();
}

// Removes the header of an empty group. The project keeps at least one group, so the last one is
// merely deselected.
void KzProjectView::RemoveGroupLine(KzSectionLine* group) {
  const int32_t row = Items()->IndexOf(group);
  if (groups_.CountItems() > 1) {
    if (row >= 0) RemoveRows(row, 1);
    groups_.RemoveItem(group);
    delete group;
    return;
  }
  if (row >= 0) SelectRow(row, true, false);
}

// Groups

bool KzProjectView::NewGroup() {
  if (!IsBuildIdle()) return false;
  // Row 0 is one that SplitGroupAt refuses.
  int32_t row = 0;
  FirstSelected(&row);
  return SplitGroupAt(row);
}

// Moves the lines from this row to the end of its group into a new group right behind it. With a
// header at row 0 and files at rows 1 to 4, a split at 3 leaves rows 1 and 2, puts the new header
// at 3 and shows the moved files at 4 and 5.
bool KzProjectView::SplitGroupAt(int32_t row) {
  if (row < 1 || row >= CountRows()) return false;
  auto* line = static_cast<KzProjectLine*>(ItemAtRow(row));
  auto* above = static_cast<KzProjectLine*>(ItemAtRow(row - 1));
  // Neither a header nor the first file below one can start the new group: the old group must keep
  // at least one line, or RemoveLine would take it away during the loop.
  if (line->group == line || above->group == above) return false;

  KzSectionLine* old = line->group;
  auto* group = new KzSectionLine(this, &fileLines_);
  InsertRows(row, group, 0);
  groups_.AddItem(group, groups_.IndexOf(old) + 1);
  {
    QoAutolock held(fileListLock_);
    const int32_t first = fileLines_.IndexOf(line);
    // Worked out before the loop, while the old group still counts all its lines. With 5 files
    // from index 10 the end is 15, and a split at index 12 moves items 12, 13 and 14. The lines
    // keep their places in the list; only their group changes.
    const int32_t end = fileLines_.IndexOf(old->firstLine) + old->fileCount;
    for (int32_t i = first; i < end; ++i) {
      KzProjectLine* moving = fileLines_.ItemAt(i);
      old->RemoveLine(moving);
      group->AddLine(moving);
    }
  }
  RenderInsertedRows(row, 1, true);
  // The line above moved the drawn rows down by one; this has the new header and all below it
  // drawn afresh.
  RenderRowsFrom(row);
  MarkDirtyAndSave();
  return true;
}

void KzProjectView::RenameGroup(QoMessage* message) {
  KzSectionLine* group = nullptr;
  const char* name = nullptr;
  if (message->FindPointer("Section", reinterpret_cast<void**>(&group)) != QO_OK || !group ||
      message->FindString("Name", &name) != QO_OK || !name) {
    return;
  }
  // The group may have gone while its rename window was open.
  if (groups_.IndexOf(group) < 0) return;
  group->SetName(name);
  InvalidateRow(Items()->IndexOf(group));
  if (QoWindow* window = Window()) window->UpdateIfNeeded();
  MarkDirtyAndSave();
}

// Following files

void KzProjectView::FileRenamed(QoMessage* message) {
  entry_ref oldRef;
  entry_ref newRef;
  int32_t count = 0;
  type_code type;
  // The message must hold exactly two refs under this name, the old one first and the new one
  // second.
  if (message->GetInfo("TextRef", &type, &count) != QO_OK || count != 2) return;
  if (message->FindRef("TextRef", 0, &oldRef) != QO_OK ||
      message->FindRef("TextRef", 1, &newRef) != QO_OK) {
    return;
  }
  KzSourceFileLine* line = nullptr;
  {
    QoAutolock held(fileListLock_);
    KzProjectLine* found;
    if (!FindLine(&oldRef, &found)) return;
    line = static_cast<KzSourceFileLine*>(found);
    // The file leaves the cache before its ref changes and goes back afterwards, so that its ref
    // doesn't change while the cache holds it.
    sourceFiles_.RemoveItem(line->file);
    line->file->SetRef(&newRef, true);
    sourceFiles_.AddFile(line->file);
  }
  line->RemoveObjects();
  line->UpdateFileKind();
  // In a closed group the line has no row to draw.
  if (const int32_t row = Items()->IndexOf(line); row >= 0) InvalidateRow(row);
  if (QoWindow* window = Window()) window->UpdateIfNeeded();
  MarkDirtyAndSave();
}

void KzProjectView::TouchFile(QoMessage* message) {
  const char* name = nullptr;
  KzProjectLine* line;
  if (message->FindString("File", &name) != QO_OK || !FindLineByName(name, &line)) return;
  static_cast<KzSourceFileLine*>(line)->Touch();
  // The project is marked as changed but not saved at once.
  MarkDirty();
}

void KzProjectView::FillFilePopup(const char* name, QoMenu* menu) {
  KzProjectLine* line;
  // For a name that isn't in the project the menu stays as it was.
  if (FindLineByName(name, &line)) line->FillPopupMenu(menu);
}
