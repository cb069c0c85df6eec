// What the project document declares but does not do yet: the editing of the list, the build side,
// settings and the add-on interface, scripting, drawing and interaction. Each fails loudly, through
// one helper.
#include <stdexcept>
#include <string>

#include "ide/app/project/KzProjectView.h"

namespace {

// Each method below passes its own name here, so HandleDrop gives the text
// "KzProjectView::HandleDrop is not built yet". The [[noreturn]] lets the bool, status_t and
// int32_t methods end without a return statement: control can't reach their closing brace, so no
// result has to be made up. The helper must therefore throw on every path; if it came back to such
// a method, the behaviour would be undefined.
[[noreturn]] void NotYetBuilt(const char* operation) {
  // The left operand is made a std::string first, since two C strings can't be joined with +. The
  // exception keeps its own copy of the text. A handler for std::exception catches it, one for
  // std::runtime_error doesn't.
  throw std::logic_error(std::string(operation) + " is not built yet");
}

}  // namespace

// The literal is typed by hand at each call and the compiler doesn't compare it with the method's
// name, so a rename has to change both. The parameters stay unnamed because nothing reads them.
bool KzProjectView::HandleDrop(QoMessage*) { NotYetBuilt("KzProjectView::HandleDrop"); }

// Editing the list

bool KzProjectView::AddRefsAt(QoMessage*, QoPoint) { NotYetBuilt("KzProjectView::AddRefsAt"); }
bool KzProjectView::AddFileEntry(QoEntry*, QoPoint) { NotYetBuilt("KzProjectView::AddFileEntry"); }
bool KzProjectView::AddLinkEntry(QoEntry*, QoPoint) { NotYetBuilt("KzProjectView::AddLinkEntry"); }
bool KzProjectView::AddFolder(QoDirectory*, QoPoint) { NotYetBuilt("KzProjectView::AddFolder"); }
bool KzProjectView::AddEntryAtRow(QoEntry*, int32_t, ProjectTargetRec*) {
  NotYetBuilt("KzProjectView::AddEntryAtRow");
}
// The throw comes before either out-pointer is written, so the caller's line pointer and text keep
// the values they had. A caller that compares the result with QO_OK doesn't get as far as that
// test, because no status_t comes back.
status_t KzProjectView::MakeLineForEntry(QoEntry*, KzSectionLine*, KzProjectLine**, KzString*,
                                         ProjectTargetRec*) {
  NotYetBuilt("KzProjectView::MakeLineForEntry");
}
status_t KzProjectView::AccessPathForFile(QoEntry*, DirRec**) {
  NotYetBuilt("KzProjectView::AccessPathForFile");
}
void KzProjectView::ReportAddError(QoEntry*, status_t, KzString*) {
  NotYetBuilt("KzProjectView::ReportAddError");
}
status_t KzProjectView::ReportNameClash(QoEntry*, KzProjectLine*, KzString*) {
  NotYetBuilt("KzProjectView::ReportNameClash");
}
status_t KzProjectView::ReportAlreadyAdded(QoEntry*, KzString*) {
  NotYetBuilt("KzProjectView::ReportAlreadyAdded");
}
void KzProjectView::AddFiles(QoMessage*) { NotYetBuilt("KzProjectView::AddFiles"); }
void KzProjectView::AddFromTextWindow(QoMessage*) {
  NotYetBuilt("KzProjectView::AddFromTextWindow");
}
void KzProjectView::NotifyTextWindow(QoEntry*) { NotYetBuilt("KzProjectView::NotifyTextWindow"); }
// An exception, unlike false, can't be taken for an answer, so no caller goes on as though the
// list had been searched.
bool KzProjectView::HasFileNamed(QoEntry*) { NotYetBuilt("KzProjectView::HasFileNamed"); }
bool KzProjectView::HasFile(QoEntry*) { NotYetBuilt("KzProjectView::HasFile"); }
void KzProjectView::RemoveSelectedItems() { NotYetBuilt("KzProjectView::RemoveSelectedItems"); }
// CheckLineKind calls this last, with false, once the replacement stands at the old line's index
// and belongs to the group. Its walk over the list relies on the old line leaving: when B in A, B
// is replaced by N, the list reads A, N, B until B goes, and a walk that moves on to index 2 would
// otherwise meet B again.
void KzProjectView::RemoveFileLine(KzProjectLine*, bool) {
  NotYetBuilt("KzProjectView::RemoveFileLine");
}
void KzProjectView::RemoveGroup(KzSectionLine*, bool) { NotYetBuilt("KzProjectView::RemoveGroup"); }
void KzProjectView::RemoveGroupLine(KzSectionLine*) {
  NotYetBuilt("KzProjectView::RemoveGroupLine");
}
bool KzProjectView::NewGroup() { NotYetBuilt("KzProjectView::NewGroup"); }
bool KzProjectView::SplitGroupAt(int32_t) { NotYetBuilt("KzProjectView::SplitGroupAt"); }
void KzProjectView::RenameGroup(QoMessage*) { NotYetBuilt("KzProjectView::RenameGroup"); }
void KzProjectView::FileRenamed(QoMessage*) { NotYetBuilt("KzProjectView::FileRenamed"); }
void KzProjectView::TouchFile(QoMessage*) { NotYetBuilt("KzProjectView::TouchFile"); }
void KzProjectView::FillFilePopup(const char*, QoMenu*) {
  NotYetBuilt("KzProjectView::FillFilePopup");
}

// Building

void KzProjectView::DoBuildCommand(int32_t) { NotYetBuilt("KzProjectView::DoBuildCommand"); }
void KzProjectView::DoFileCommand(QoMessage*) { NotYetBuilt("KzProjectView::DoFileCommand"); }
// A void method has no result that could carry a failure, so the exception is the caller's only
// sign that nothing was done.
void KzProjectView::StopOperation() { NotYetBuilt("KzProjectView::StopOperation"); }
void KzProjectView::RemoveObjects(int32_t) { NotYetBuilt("KzProjectView::RemoveObjects"); }
void KzProjectView::CollectSelectedLines(QoList*, bool*) {
  NotYetBuilt("KzProjectView::CollectSelectedLines");
}
status_t KzProjectView::CollectPrecompileArgs(BuilderRec*, QoList*, ProjectFileRecord*) {
  NotYetBuilt("KzProjectView::CollectPrecompileArgs");
}
status_t KzProjectView::CollectCompileArgs(int32_t, BuilderRec*, QoList*, ProjectFileRecord*) {
  NotYetBuilt("KzProjectView::CollectCompileArgs");
}
status_t KzProjectView::CollectPostLinkArgs(BuilderRec*, QoList*, ProjectFileRecord*) {
  NotYetBuilt("KzProjectView::CollectPostLinkArgs");
}
void KzProjectView::RunBuildStep() { NotYetBuilt("KzProjectView::RunBuildStep"); }
void KzProjectView::StopBuildStep() { NotYetBuilt("KzProjectView::StopBuildStep"); }
void KzProjectView::NotifyPostLink(KzPlugInLinker*) {
  NotYetBuilt("KzProjectView::NotifyPostLink");
}
void KzProjectView::ClearLineMarks() { NotYetBuilt("KzProjectView::ClearLineMarks"); }
void KzProjectView::DebuggerSettingChanged() {
  NotYetBuilt("KzProjectView::DebuggerSettingChanged");
}
bool KzProjectView::CanRun() { NotYetBuilt("KzProjectView::CanRun"); }
void KzProjectView::UpdateLine(QoMessage*) { NotYetBuilt("KzProjectView::UpdateLine"); }
void KzProjectView::FileCompiled(QoMessage*) { NotYetBuilt("KzProjectView::FileCompiled"); }
// The first argument is a row, or -1 for the whole list. RemoveObjects passes -1 and false after
// going through all the file lines; FileCompiled passes the row it found, and true. FileCompiled
// calls only for a row of 0 or more, so a line without a row doesn't turn into a request for the
// whole list.
void KzProjectView::InvalidateSizes(int32_t, bool) {
  NotYetBuilt("KzProjectView::InvalidateSizes");
}
void KzProjectView::Pulse() { NotYetBuilt("KzProjectView::Pulse"); }

// Settings and the add-on interface

void KzProjectView::GetPrefs(QoMessage*) { NotYetBuilt("KzProjectView::GetPrefs"); }
void KzProjectView::SetPrefs(QoMessage*) { NotYetBuilt("KzProjectView::SetPrefs"); }
void KzProjectView::SetPlugInPrefs(QoMessage*, uint32_t) {
  NotYetBuilt("KzProjectView::SetPlugInPrefs");
}
// The index counts file lines, not rows. Rows also hold the group lines, so one expanded group of
// two files takes three rows but has only the file indices 0 and 1.
bool KzProjectView::GetFileAt(ProjectFileRecord*, int32_t) {
  NotYetBuilt("KzProjectView::GetFileAt");
}
bool KzProjectView::GetFileAndObjectAt(ProjectFileRecord*, QoList*, int32_t) {
  NotYetBuilt("KzProjectView::GetFileAndObjectAt");
}
// SetPrefs comes here when "UpdateProj" is 0; a 1 leads to SetNeedsLink instead, and other values
// to neither.
void KzProjectView::TouchAllFiles() { NotYetBuilt("KzProjectView::TouchAllFiles"); }

// Scripting

status_t KzProjectView::PerformScriptAction(QoMessage*, QoMessage**, bool*) {
  NotYetBuilt("KzProjectView::PerformScriptAction");
}
status_t KzProjectView::HandleScriptVerb(QoMessage*, QoMessage**, bool*) {
  NotYetBuilt("KzProjectView::HandleScriptVerb");
}
status_t KzProjectView::CreateFileByScript(QoMessage*, QoMessage*, int32_t) {
  NotYetBuilt("KzProjectView::CreateFileByScript");
}
status_t KzProjectView::RemoveFileByScript(QoMessage*, QoMessage*, KzProjectLine*) {
  NotYetBuilt("KzProjectView::RemoveFileByScript");
}
status_t KzProjectView::FindLineFromData(QoMessage*, KzProjectLine**) {
  NotYetBuilt("KzProjectView::FindLineFromData");
}
status_t KzProjectView::AddEntryAtIndex(QoEntry*, int32_t) {
  NotYetBuilt("KzProjectView::AddEntryAtIndex");
}
void KzProjectView::CollectFileRefs(QoList*, int32_t) {
  NotYetBuilt("KzProjectView::CollectFileRefs");
}

// Drawing

void KzProjectView::ResizeOffscreen(float, int32_t, float) {
  NotYetBuilt("KzProjectView::ResizeOffscreen");
}
// CheckLineKind passes the replacement's row, after InsertRows and only when the group is expanded
// and the view has a window. Inserting shifts the rows after it, so drawing that single row anew
// would not be enough. InvalidateSizes passes 0 to cover the whole list.
void KzProjectView::RenderRowsFrom(int32_t) { NotYetBuilt("KzProjectView::RenderRowsFrom"); }
// InvalidateSizes tests the row against 0 and CountRows() first: with 10 rows, row 9 comes here,
// while 10 and -1 go to RenderRowsFrom(0).
void KzProjectView::RenderRow(int32_t) { NotYetBuilt("KzProjectView::RenderRow"); }
void KzProjectView::RenderRowState(int32_t, bool) { NotYetBuilt("KzProjectView::RenderRowState"); }
void KzProjectView::RenderInsertedRows(int32_t, int32_t, bool) {
  NotYetBuilt("KzProjectView::RenderInsertedRows");
}
void KzProjectView::CopyRowToScreen(int32_t) { NotYetBuilt("KzProjectView::CopyRowToScreen"); }
void KzProjectView::Draw(QoRect) { NotYetBuilt("KzProjectView::Draw"); }
void KzProjectView::FrameResized(float, float) { NotYetBuilt("KzProjectView::FrameResized"); }
void KzProjectView::DrawSelectedRow(int32_t, QoRect) {
  NotYetBuilt("KzProjectView::DrawSelectedRow");
}
void KzProjectView::DrawUnselectedRow(int32_t, QoRect) {
  NotYetBuilt("KzProjectView::DrawUnselectedRow");
}
void KzProjectView::DrawSelection() { NotYetBuilt("KzProjectView::DrawSelection"); }
// CheckNextLineKind and UpdateLine look the row up with IndexOf and skip this call when it is
// negative, since a line of a collapsed group has no row. CheckNextLineKind calls with
// fileListLock_ held.
void KzProjectView::InvalidateRow(int32_t) { NotYetBuilt("KzProjectView::InvalidateRow"); }
void KzProjectView::SelectRow(int32_t, bool, bool) { NotYetBuilt("KzProjectView::SelectRow"); }
void KzProjectView::SelectRange(int32_t, int32_t, bool, bool) {
  NotYetBuilt("KzProjectView::SelectRange");
}
void KzProjectView::RemoveRows(int32_t, int32_t) { NotYetBuilt("KzProjectView::RemoveRows"); }
void KzProjectView::DrawItem(int32_t, void*, QoRect, QoRect) {
  NotYetBuilt("KzProjectView::DrawItem");
}
void KzProjectView::ShowDropLine(int32_t) { NotYetBuilt("KzProjectView::ShowDropLine"); }
void KzProjectView::HideDropLine() { NotYetBuilt("KzProjectView::HideDropLine"); }

// Keyboard, mouse and drag and drop

void KzProjectView::KeyDown(const char*, int32_t) { NotYetBuilt("KzProjectView::KeyDown"); }
// A returned -1 would look like a search that found no row; the exception can't be mistaken for
// one.
int32_t KzProjectView::FindRowByPrefix(const char*) const {
  NotYetBuilt("KzProjectView::FindRowByPrefix");
}
bool KzProjectView::ClickItem(QoPoint, int32_t, int32_t, int32_t) {
  NotYetBuilt("KzProjectView::ClickItem");
}
void KzProjectView::InvokeRow(int32_t) { NotYetBuilt("KzProjectView::InvokeRow"); }
void KzProjectView::ExpandOrCollapseGroup(uint32_t) {
  NotYetBuilt("KzProjectView::ExpandOrCollapseGroup");
}
void KzProjectView::StartDrag(QoPoint, int32_t) { NotYetBuilt("KzProjectView::StartDrag"); }
void KzProjectView::MouseMoved(QoPoint, uint32_t, const QoMessage*) {
  NotYetBuilt("KzProjectView::MouseMoved");
}
// Neither argument is looked at, so a null message or a row out of range gives the same exception
// as good ones.
void KzProjectView::DropRows(QoMessage*, int32_t) { NotYetBuilt("KzProjectView::DropRows"); }
void KzProjectView::MoveFiles(QoMessage*, int32_t, int32_t) {
  NotYetBuilt("KzProjectView::MoveFiles");
}
void KzProjectView::MoveGroups(QoMessage*, int32_t, int32_t) {
  NotYetBuilt("KzProjectView::MoveGroups");
}
void KzProjectView::MoveFilesAndGroups(QoMessage*, int32_t, int32_t) {
  NotYetBuilt("KzProjectView::MoveFilesAndGroups");
}
// The caller is left without a row, so no made-up index can go on into a move.
int32_t KzProjectView::GroupDropRow(int32_t) const { NotYetBuilt("KzProjectView::GroupDropRow"); }
void KzProjectView::OpenCounterparts() { NotYetBuilt("KzProjectView::OpenCounterparts"); }
void KzProjectView::ShowInFileManager() { NotYetBuilt("KzProjectView::ShowInFileManager"); }
