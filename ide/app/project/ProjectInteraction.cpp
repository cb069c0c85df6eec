// The project list's keyboard, mouse and drag-and-drop handling: moving the selection, selecting
// a row by typing the start of its name, clicks that a row handles itself, opening rows and
// groups, dragging rows to reorder files and groups, and dropping files from elsewhere.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ide/addons/KzProject.h"
#include "ide/app/project/ChooseNameWindow.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/ProjectLines.h"
#include "ide/app/project/ProjectMessages.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/PlugInKeeper.h"
#include "ide/app/windows/CursorLock.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/display/Keys.h"
#include "platform/interface/Screen.h"
#include "platform/interface/Window.h"
#include "platform/kernel/Thread.h"
#include "platform/storage/Entry.h"

namespace {

// A pause this long starts a new type-ahead text.
constexpr bigtime_t kTypeAheadPause = 500000;

// StartDrag stores one of these as "DragType". Readers ask for it with a default of 0, which
// matches none of them, so a drag without the field moves nothing.
enum : int32_t { kDragFiles = 1, kDragGroups = 2, kDragBoth = 3 };

constexpr const char* kFileManagerSignature = "application/x-vnd.Qo-CARN";
// To the application: open the header or the source of a file.
constexpr uint32_t kOpenCounterpartCommand = 4000;

}  // namespace

// Keys

void KzProjectView::KeyDown(const char* bytes, int32_t numBytes) {
  // The keys handled here return before the type-ahead code, so they neither change its text nor
  // extend its deadline.
  switch (bytes[0]) {
    case QO_TAB:
    case QO_ENTER:
    case QO_RETURN:
    case QO_UP_ARROW:
    case QO_DOWN_ARROW: KzListView::KeyDown(bytes, numBytes); return;
    case QO_HOME:
      SelectRow(0, false, true);
      ScrollToRow(0);
      return;
    case QO_END:
      SelectRow(CountRows() - 1, false, true);
      ScrollToRow(CountRows() - 1);
      return;
    case QO_PAGE_UP:
    case QO_PAGE_DOWN: {
      const bool up = bytes[0] == QO_PAGE_UP;
      const int32_t edge = up ? 0 : CountRows() - 1;
      int32_t first = -1;
      // If the one selected row is already the edge row in the paging direction, the loop below is
      // skipped. Otherwise the old rows are brought up to date on screen before the view scrolls.
      const bool onlyEdge = FirstSelected(&first) == 1 && first == edge;
      if (!onlyEdge) {
        for (int32_t row = -1; NextSelected(&row);) {
          SelectRow(row, true, false);
          CopyRowToScreen(row);
        }
      }
      up ? PageUp() : PageDown();
      // Read after the scroll, so the row chosen is the first or last one of the page now showing.
      const QoRect now = Bounds();
      const int32_t row = RowAt(up ? now.top : now.bottom);
      SelectRow(row, false, true);
      ScrollToRow(row);
      return;
    }
    default: break;
  }

  // Type-ahead.
  const bigtime_t now = system_time();
  const std::string typed(bytes, size_t(std::max<int32_t>(numBytes, 0)));
  // With a pause of 500000, a key at time 1000000 sets the deadline to 1500000. A key at 1500000
  // still extends the text, while one at 1500001 starts a new one. A control character that comes
  // too late starts an empty text.
  if (now > typeAheadDeadline_) {
    typeAheadText_ = KzString(uint8_t(bytes[0]) < 0x20 ? "" : typed.c_str());
  } else if (bytes[0] == QO_BACKSPACE) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the scan steps back over them. For
    // the bytes 61 C3 A9, start goes from 2 to 1 and stops at C3, leaving the single byte 61.
    if (typeAheadText_.length > 0) {
      // Back to the start of the last character.
      int32_t start = typeAheadText_.length - 1;
      while (start > 0 && (uint8_t(typeAheadText_.data[start]) & 0xC0) == 0x80) --start;
      typeAheadText_ = KzString(typeAheadText_.data, start);
    }
  } else if (uint8_t(bytes[0]) >= 0x20) {
    typeAheadText_ += typed.c_str();
  }
  // Without a match the selection stays where it was, but the typed text is kept and shown, so
  // Backspace can bring it back to a name that exists.
  if (const int32_t row = FindRowByPrefix(typeAheadText_.data); row >= 0) {
    SelectRow(row, false, true);
    ScrollToRow(row);
  }
  QoMessage caption(kStatusCaptionMessage);
  caption.AddString("Text", typeAheadText_.data);
  PostToWindow(&caption);
  // Every key that reaches this point moves the deadline, even one that left the text unchanged.
  typeAheadDeadline_ = now + kTypeAheadPause;
  typeAheadPending_ = true;
  SetFlags(Flags() | QO_PULSE_NEEDED);
}

// Compares upper-cased copies in row order and returns the first match, so the caller's text keeps
// its case. Group names count as well, but files of a collapsed group have no row and are not
// found. An empty text gives row 0, or -1 in an empty list.
int32_t KzProjectView::FindRowByPrefix(const char* text) const {
  KzString wanted(text);
  wanted.ToUpper();
  if (wanted.length == 0) return CountRows() > 0 ? 0 : -1;
  for (int32_t row = 0; row < CountRows(); ++row) {
    KzString name(static_cast<KzProjectLine*>(ItemAtRow(row))->Name());
    name.ToUpper();
    // The length test comes first so that memcmp does not read past the end of a shorter name.
    if (name.length >= wanted.length && std::memcmp(name.data, wanted.data, wanted.length) == 0) {
      return row;
    }
  }
  return -1;
}

// Clicks

bool KzProjectView::ClickItem(QoPoint where, int32_t row, int32_t modifiers, int32_t buttons) {
  auto* line = static_cast<KzProjectLine*>(ItemAtRow(row));
  if (!line) return false;
  const bool selected = IsRowSelected(row);
  const int32_t before = CountRows();
  QoRect frame = RowFrame(row);
  frame.left = 0;
  frame.right = Bounds().right;
  // A line that claims the click gets its row selected first, yet MouseDown is still told the
  // state before the click, because selected is not read again.
  if (!selected && line->ClaimsClick(frame, where, selected, modifiers, buttons)) {
    SelectRow(row, false, true);
  }
  const bool handled = line->MouseDown(frame, where, selected, modifiers, buttons);
  if (handled) RenderRow(row);
  const int32_t changed = CountRows() - before;
  if (changed > 0) RenderInsertedRows(row + 1, changed, true);
  // A group opened or closed by its triangle is stored as it is now.
  if (changed != 0) MarkDirtyAndSave();
  return handled;
}

void KzProjectView::InvokeRow(int32_t row) {
  if (auto* line = static_cast<KzProjectLine*>(ItemAtRow(row))) line->Open();
}

// Acts when exactly one row is selected and that row is a group. Everything from it downwards is
// redrawn, since the rows below shift.
void KzProjectView::ExpandOrCollapseGroup(uint32_t code) {
  int32_t row;
  if (FirstSelected(&row) != 1) return;
  KzSectionLine* group = GroupLineAtRow(row);
  if (!group) return;
  QoRect frame = RowFrame(row);
  frame.left = 0;
  frame.right = Bounds().right;
  if (group->HandleKeyCommand(frame, code, IsRowSelected(row))) {
    RenderRowsFrom(row);
    MarkDirtyAndSave();
  }
}

// Dragging

void KzProjectView::StartDrag(QoPoint /*where*/, int32_t /*row*/) {
  if (!IsBuildIdle()) return;
  QoMessage drag(kRowDragMessage);
  bool files = false;
  bool groups = false;
  KzSectionLine* coveringGroup = nullptr;
  for (int32_t row = -1; NextSelected(&row);) {
    auto* line = static_cast<KzProjectLine*>(ItemAtRow(row));
    if (line->group == line) {
      coveringGroup = static_cast<KzSectionLine*>(line);
      groups = true;
    } else if (line->group == coveringGroup) {
      continue;  // the group stands for its files
    } else {
      files = true;
    }
    drag.AddPointer("ProjLine", line);
  }
  if (!files && !groups) return;
  drag.AddInt32("DragType", files && groups ? kDragBoth : groups ? kDragGroups : kDragFiles);
  DragMessage(&drag, QoRect(0, 0, -1, -1));
}

void KzProjectView::MouseMoved(QoPoint where, uint32_t transit, const QoMessage* dragged) {
  if (!IsBuildIdle() || !dragged) return;
  if (dragged->what != kRowDragMessage && !dragged->HasRef("refs")) return;
  int32_t row = CountRows() == 0 ? -1 : RowAt(where.y);
  // Groups land between groups, so the drop line jumps to the boundary that MoveGroups will
  // compute from the same row.
  if (dragged->GetInt32("DragType", 0) == kDragGroups) row = GroupDropRow(row);
  {
    QoAutolock held(CursorLock());
    if (transit == QO_EXITED_VIEW) {
      HideDropLine();
      if (is_cursor_hidden()) show_cursor();
    } else if (transit == QO_ENTERED_VIEW || transit == QO_INSIDE_VIEW) {
      // Testing first keeps hide and show paired: the many moves inside the view hide the cursor
      // once, and one show brings it back.
      if (!is_cursor_hidden()) hide_cursor();
      ShowDropLine(row);
    }
  }
  Sync();
}

// The drop line and the hidden cursor are cleared before anything can refuse the drop, so a
// rejected one leaves neither behind. The build is checked again because it may have started
// during the drag.
bool KzProjectView::HandleDrop(QoMessage* message) {
  QoPoint point = ConvertFromScreen(message->DropPoint());
  {
    QoAutolock held(CursorLock());
    if (is_cursor_hidden()) {
      HideDropLine();
      if (QoWindow* window = Window()) window->UpdateIfNeeded();
      show_cursor();
    }
  }
  // A drop line left without a hidden cursor goes too.
  HideDropLine();
  if (!IsBuildIdle()) {
    beep();
    return false;
  }
  bool accepted = false;
  if (message->what == kFileDropMessage) {
    if (AddRefsAt(message, point)) {
      if (QoWindow* window = Window()) window->UpdateIfNeeded();
      MarkDirtyAndSave();
      KzPlugInKeeper::ProjectChanged(KzProjectEvent::FilesAdded, projectInterface_);
      buildCommander_->SetNeedsLink();
      accepted = true;
    } else {
      ShowFileCount();
    }
  } else if (message->what == kRowDragMessage) {
    // DropRows reports nothing back, so a row drag counts as accepted even when it moves no line.
    DropRows(message, CountRows() == 0 ? -1 : RowAt(point.y));
    accepted = true;
  }
  if (!accepted) beep();
  return accepted;
}

// Fills lines in message order and returns false if the drag must not be carried out; lines may
// then be partly filled. The pointers are merely compared with this project's lists in the first
// loop, and are followed in the second, once all are known to belong here.
bool KzProjectView::DraggedLines(QoMessage* message, std::vector<KzProjectLine*>* lines) const {
  void* pointer;
  for (int32_t i = 0; message->FindPointer("ProjLine", i, &pointer) == QO_OK; ++i) {
    auto* line = static_cast<KzProjectLine*>(pointer);
    // Only lines of this project, each once: a drag may come from another project's window.
    const bool ours = fileLines_.IndexOf(line) >= 0 ||
                      groups_.IndexOf(reinterpret_cast<KzSectionLine*>(line)) >= 0;
    if (!ours || std::find(lines->begin(), lines->end(), line) != lines->end()) return false;
    lines->push_back(line);
  }
  // A file travels alone or in its group, never both.
  for (KzProjectLine* line : *lines) {
    if (line->group != line &&
        std::find(lines->begin(), lines->end(), line->group) != lines->end()) {
      return false;
    }
  }
  return !lines->empty();
}

void KzProjectView::DropRows(QoMessage* message, int32_t row) {
  std::vector<KzProjectLine*> lines;
  if (row < 0 || !DraggedLines(message, &lines)) return;
  // Dropping the first dragged line on its own row changes nothing, so the project is not saved or
  // marked for linking.
  if (Items()->IndexOf(lines.front()) == row) return;
  const int32_t count = int32_t(lines.size());
  const int32_t type = message->GetInt32("DragType", 0);
  const auto isGroup = [](KzProjectLine* line) { return line->group == line; };
  // The type comes from the message, so it is checked against the lines themselves: MoveFiles
  // handles every line as a file and MoveGroups casts every line to a group.
  if ((type == kDragFiles && std::any_of(lines.begin(), lines.end(), isGroup)) ||
      (type == kDragGroups && !std::all_of(lines.begin(), lines.end(), isGroup))) {
    return;
  }
  switch (type) {
    case kDragFiles: MoveFiles(message, row, count); break;
    case kDragGroups: MoveGroups(message, row, count); break;
    case kDragBoth: MoveFilesAndGroups(message, row, count); break;
    default: return;
  }
  RenderRowsFrom(0);
  // The new order is the link order: the project file follows it at once.
  MarkDirtyAndSave();
  if (QoWindow* window = Window()) window->UpdateIfNeeded();
  KzPlugInKeeper::ProjectChanged(KzProjectEvent::LinesMoved, projectInterface_);
  buildCommander_->SetNeedsLink();
}

// Takes a file out of the rows and the file list but does not delete it; the caller must place it
// again. insert keeps naming the same gap: with insert 6, removing row 3 makes it 5, while
// removing row 6 leaves it. A file of a collapsed group has no row, so insert stays.
void KzProjectView::SetAside(KzProjectLine* line, int32_t* insert) {
  if (const int32_t row = Items()->IndexOf(line); row >= 0) {
    if (row < *insert) --*insert;
    DeleteRows(row, 1, false);
  }
  // The group finds its next first line in the list, so it hears of the line first. A group left
  // empty stays until the moved lines are in place.
  KzSectionLine* group = line->group;
  --group->fileCount;
  // A group's files are neighbours in fileLines_. If they sit at 4 to 6 and the one at 4 leaves,
  // the new first line is at 5, which can be looked up only while the old one is still listed.
  if (group->firstLine == line) {
    group->firstLine =
        group->fileCount > 0 ? fileLines_.ItemAt(fileLines_.IndexOf(line) + 1) : nullptr;
  }
  QoAutolock held(fileListLock_);
  fileLines_.RemoveItem(line);
}

void KzProjectView::PlaceFiles(const std::vector<KzProjectLine*>& lines, KzSectionLine* target,
                               int32_t insert) {
  // Worked out before AddLine adds to the target. In a collapsed group no row shows a place
  // between files, so the new ones go after its last file.
  int32_t position = FilePositionForRow(target, insert);
  if (!target->expanded) position += target->fileCount;
  const int32_t firstRow = insert;
  {
    QoAutolock held(fileListLock_);
    for (KzProjectLine* line : lines) {
      fileLines_.AddItem(line, position++);
      target->AddLine(line);
    }
  }
  // A collapsed target shows no rows for its files, so there is nothing to insert or select.
  if (target->expanded) {
    for (KzProjectLine* line : lines) InsertRows(insert++, line, 0);
    SelectRange(firstRow, firstRow + int32_t(lines.size()) - 1, false, true);
  }
}

void KzProjectView::RemoveEmptiedGroups(const std::vector<KzSectionLine*>& emptied,
                                        KzSectionLine* keep) {
  for (KzSectionLine* group : emptied) {
    // The target may have been noted as emptied when its own last file was picked up, hence keep.
    if (group != keep && group->fileCount == 0) RemoveGroupLine(group);
  }
}

void KzProjectView::MoveFiles(QoMessage* message, int32_t row, int32_t /*count*/) {
  std::vector<KzProjectLine*> lines;
  if (!DraggedLines(message, &lines)) return;
  KzSectionLine* target = GroupOfRow(row);
  // Files go below the row they are dropped on; dropped on the group's own row, they become its
  // first files.
  int32_t insert = row + 1;
  std::vector<KzSectionLine*> emptied;
  for (KzProjectLine* line : lines) {
    // Tested before SetAside lowers the count. When both files of a group move, the first sees 2
    // and the second sees 1, so the group is noted once.
    if (line->group->fileCount == 1) emptied.push_back(line->group);
    SetAside(line, &insert);
  }
  PlaceFiles(lines, target, insert);
  RemoveEmptiedGroups(emptied, target);
}

// Returns the row below which a dragged group goes. For a group in rows 4 to 9 with the next at
// 10, the border is 10 - 3 = 7: rows 4 to 6 give 3, above the group, and rows 7 to 9 give 9, below
// it. The first and last groups give their last row throughout, so nothing lands above the first
// group.
int32_t KzProjectView::GroupDropRow(int32_t row) const {
  KzSectionLine* group = GroupOfRow(row);
  if (!group) return row;
  const int32_t index = groups_.IndexOf(group);
  const int32_t c = Items()->IndexOf(group);
  KzSectionLine* next = groups_.ItemAt(index + 1);
  const int32_t d = next ? Items()->IndexOf(next) : CountRows();
  if (c != 0 && next && row < d - (d - c) / 2) return c - 1;
  return d - 1;
}

void KzProjectView::MoveGroups(QoMessage* message, int32_t row, int32_t /*count*/) {
  std::vector<KzProjectLine*> lines;
  if (!DraggedLines(message, &lines)) return;
  int32_t insert = GroupDropRow(row) + 1;
  // A group dropped into its own rows stays where it is.
  for (KzProjectLine* line : lines) {
    // All lines are checked before the first one moves, so a refused drop leaves the lists
    // untouched.
    if (line->group != line || GroupOfRow(insert - 1) == line) return;
  }
  KzSectionLine* firstMoved = nullptr;
  int32_t moved = 0;
  for (KzProjectLine* line : lines) {
    auto* group = static_cast<KzSectionLine*>(line);
    // Looked up anew for each group, as insert has moved past the one just placed; the groups
    // therefore end up in drag order.
    KzSectionLine* before = GroupOfRow(insert - 1);
    if (before == group) continue;
    // Out of every list, the files in order.
    std::vector<KzProjectLine*> files;
    const int32_t first = fileLines_.IndexOf(group->firstLine);
    for (int32_t i = 0; first >= 0 && i < group->fileCount; ++i) {
      files.push_back(fileLines_.ItemAt(first + i));
    }
    const int32_t groupRow = Items()->IndexOf(group);
    const int32_t removed = 1 + (group->expanded ? int32_t(files.size()) : 0);
    DeleteRows(groupRow, removed, false);
    {
      QoAutolock held(fileListLock_);
      for (KzProjectLine* file : files) fileLines_.RemoveItem(file);
    }
    groups_.RemoveItem(group);
    // An expanded group of three files at row 2 takes 4 rows with it, so an insert of 10 becomes
    // 6.
    if (groupRow < insert) insert -= removed;

    // Computed after the group's own files have left the list, because their removal shifts the
    // later positions.
    int32_t position = FilePositionForRow(before, insert);
    if (!before->expanded) position += before->fileCount;
    if (!firstMoved) firstMoved = group;
    InsertRows(insert++, group, 0);
    groups_.AddItem(group, groups_.IndexOf(before) + 1);
    {
      QoAutolock held(fileListLock_);
      for (KzProjectLine* file : files) fileLines_.AddItem(file, position++);
    }
    if (group->expanded) {
      for (KzProjectLine* file : files) InsertRows(insert++, file, 0);
    }
    moved += removed;
  }
  // A later group taken from above the first one moves that one up.
  if (firstMoved) {
    const int32_t from = Items()->IndexOf(firstMoved);
    SelectRange(from, from + moved - 1, false, true);
  }
}

// Dissolves the dragged groups: their files join the single dragged files in the target, in drag
// order, and the group lines are deleted. Dragging group A with A1 and A2 plus file B3 onto C adds
// A1, A2, B3 to C.
void KzProjectView::MoveFilesAndGroups(QoMessage* message, int32_t row, int32_t /*count*/) {
  std::vector<KzProjectLine*> lines;
  if (!DraggedLines(message, &lines)) return;
  KzSectionLine* target = GroupOfRow(row);
  // A mixed drag dropped onto one of its own groups would dissolve its target.
  for (KzProjectLine* line : lines) {
    if (line == target) return;
  }
  int32_t insert = row + 1;
  std::vector<KzProjectLine*> files;
  std::vector<KzSectionLine*> emptied;
  for (KzProjectLine* line : lines) {
    if (line->group != line) {
      // Such a group is not itself in the drag, since DraggedLines refuses a file together with
      // its group, so the loop below does not delete a group noted here.
      if (line->group->fileCount == 1) emptied.push_back(line->group);
      SetAside(line, &insert);
      files.push_back(line);
      continue;
    }
    auto* group = static_cast<KzSectionLine*>(line);
    const int32_t first = fileLines_.IndexOf(group->firstLine);
    std::vector<KzProjectLine*> groupFiles;
    for (int32_t i = 0; first >= 0 && i < group->fileCount; ++i) {
      groupFiles.push_back(fileLines_.ItemAt(first + i));
    }
    const int32_t groupRow = Items()->IndexOf(group);
    const int32_t removed = 1 + (group->expanded ? int32_t(groupFiles.size()) : 0);
    DeleteRows(groupRow, removed, false);
    if (groupRow < insert) insert -= removed;
    {
      QoAutolock held(fileListLock_);
      for (KzProjectLine* file : groupFiles) fileLines_.RemoveItem(file);
    }
    groups_.RemoveItem(group);
    // The group is out of the rows and groups_ by now. Its files still point to it, so their group
    // field must not be followed until PlaceFiles has given them to the target.
    delete group;
    files.insert(files.end(), groupFiles.begin(), groupFiles.end());
  }
  PlaceFiles(files, target, insert);
  RemoveEmptiedGroups(emptied, target);
}

// The files' locations

void KzProjectView::OpenCounterparts() {
  QoAutolock held(fileListLock_);
  for (int32_t row = -1; NextSelected(&row);) {
    // The cast yields null for group lines, which are skipped, as are files whose location can't
    // be had; the remaining selection is still handled.
    auto* line = dynamic_cast<KzSourceFileLine*>(static_cast<KzProjectLine*>(ItemAtRow(row)));
    entry_ref ref;
    if (!line || !line->file || line->file->GetRef(&ref) != QO_OK) continue;
    QoMessage open(kOpenCounterpartCommand);
    open.AddRef("TextRef", &ref);
    open.AddString("File", line->Name());
    if (qo_app) qo_app->PostMessage(&open);
  }
}

void KzProjectView::ShowInFileManager() {
  QoAutolock held(fileListLock_);
  for (int32_t row = -1; NextSelected(&row);) {
    auto* line = dynamic_cast<KzSourceFileLine*>(static_cast<KzProjectLine*>(ItemAtRow(row)));
    entry_ref ref;
    if (!line || !line->file || line->file->GetRef(&ref) != QO_OK) continue;
    QoEntry file(&ref);
    QoEntry folder;
    entry_ref folderRef;
    // What is sent is the folder that holds the file, not the file itself; if it can't be found,
    // the loop goes on with the next row.
    if (file.GetParent(&folder) != QO_OK || folder.GetRef(&folderRef) != QO_OK) continue;
    QoMessage show(QO_REFS_RECEIVED);
    show.AddRef("refs", &folderRef);
    QoMessenger(kFileManagerSignature).SendMessage(&show);
  }
}
