// What the build area declares but does not do yet. Each fails loudly, through one helper.
#include <stdexcept>
#include <string>

#include "ide/addons/KzProject.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/FindDefinition.h"
#include "ide/app/services/Folders.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/PlugInKeeper.h"

namespace {

[[noreturn]] void NotYetBuilt(const char* operation) {
  throw std::logic_error(std::string(operation) + " is not built yet");
}

}  // namespace

struct KzMessageWindow::Impl {};

KzMessageWindow::KzMessageWindow()
    : QoWindow(QoRect(80, 50, 280, 350), "Message Window", QO_DOCUMENT_WINDOW, 0) {
  NotYetBuilt("KzMessageWindow::KzMessageWindow");
}
KzMessageWindow::~KzMessageWindow() = default;
KzMessageWindow* KzMessageWindow::Instance() { NotYetBuilt("KzMessageWindow::Instance"); }
void KzMessageWindow::ClearMessages(int32_t, bool) {
  NotYetBuilt("KzMessageWindow::ClearMessages");
}
void KzMessageWindow::HideMessages(int32_t, bool) { NotYetBuilt("KzMessageWindow::HideMessages"); }
void KzMessageWindow::PostErrorRecord(const IdeMsgText&, bool) {
  NotYetBuilt("KzMessageWindow::PostErrorRecord");
}
void KzMessageWindow::AwaitPostedMessages() { NotYetBuilt("KzMessageWindow::AwaitPostedMessages"); }
void KzMessageWindow::RemoveStoredPrefs() { NotYetBuilt("KzMessageWindow::RemoveStoredPrefs"); }
int32_t KzMessageWindow::ErrorCount() { NotYetBuilt("KzMessageWindow::ErrorCount"); }
int32_t KzMessageWindow::WarningCount() { NotYetBuilt("KzMessageWindow::WarningCount"); }
void KzMessageWindow::GetPrefs(QoMessage*) { NotYetBuilt("KzMessageWindow::GetPrefs"); }
void KzMessageWindow::SetPrefs(QoMessage*) { NotYetBuilt("KzMessageWindow::SetPrefs"); }
void KzMessageWindow::MessageReceived(QoMessage*) {
  NotYetBuilt("KzMessageWindow::MessageReceived");
}
bool KzMessageWindow::QuitRequested() { NotYetBuilt("KzMessageWindow::QuitRequested"); }
void KzMessageWindow::MenusBeginning() { NotYetBuilt("KzMessageWindow::MenusBeginning"); }
void KzMessageWindow::WindowActivated(bool) { NotYetBuilt("KzMessageWindow::WindowActivated"); }
void KzMessageWindow::Zoom(QoPoint, float, float) { NotYetBuilt("KzMessageWindow::Zoom"); }

KzMessageInfoView::KzMessageInfoView(QoRect frame, uint32_t resizingMode)
    : QoView(frame, "infoview", resizingMode, 0) {
  NotYetBuilt("KzMessageInfoView::KzMessageInfoView");
}
void KzMessageInfoView::Draw(QoRect) { NotYetBuilt("KzMessageInfoView::Draw"); }

KzFindDefinitionWindow::KzFindDefinitionWindow(QoLooper* owner)
    : QoWindow(QoRect(0, 0, 280, 90), "Find Definition", QO_TITLED_WINDOW, 0), owner_(owner) {
  NotYetBuilt("KzFindDefinitionWindow::KzFindDefinitionWindow");
}
void KzFindDefinitionWindow::MessageReceived(QoMessage*) {
  NotYetBuilt("KzFindDefinitionWindow::MessageReceived");
}
bool KzFindDefinitionWindow::QuitRequested() {
  NotYetBuilt("KzFindDefinitionWindow::QuitRequested");
}
bool FindDefinitionInBrowseData(const void*, size_t, const char*, bool, int32_t*, bool*) {
  NotYetBuilt("FindDefinitionInBrowseData");
}

void InitIDEDirectories() { NotYetBuilt("InitIDEDirectories"); }
const QoDirectory* IDEDirectory() { NotYetBuilt("IDEDirectory"); }
const QoDirectory* ToolsDirectory() { NotYetBuilt("ToolsDirectory"); }
const QoDirectory* CommandLineDirectory() { NotYetBuilt("CommandLineDirectory"); }
int32_t BootDevice() { NotYetBuilt("BootDevice"); }
const std::string& TempDirectoryPath() { NotYetBuilt("TempDirectoryPath"); }
bool LocateTool(const char*, char*, size_t) { NotYetBuilt("LocateTool"); }
void ResolveAccessPaths(const KzList<AccessPathData*>*, KzList<DirRec*>*, const QoDirectory*) {
  NotYetBuilt("ResolveAccessPaths");
}
QoDirectory* ResolveRelativeDirectory(const char*, const QoDirectory*) {
  NotYetBuilt("ResolveRelativeDirectory");
}
void EmptyDirectoryList(KzList<DirRec*>*, const QoDirectory*) { NotYetBuilt("EmptyDirectoryList"); }
bool FindFileInDirectories(const char*, const KzList<DirRec*>*, entry_ref*) {
  NotYetBuilt("FindFileInDirectories");
}
bool FindFileInDirectoryTree(const char*, QoDirectory*, QoEntry*) {
  NotYetBuilt("FindFileInDirectoryTree");
}
bool FindAccessPathForEntry(const KzList<DirRec*>*, const QoEntry*, DirRec**) {
  NotYetBuilt("FindAccessPathForEntry");
}
bool MakeRelativePath(const QoDirectory*, const QoDirectory*, char*) {
  NotYetBuilt("MakeRelativePath");
}
void AccessPathsToMessage(QoMessage*, const KzList<AccessPathData*>*,
                          const KzList<AccessPathData*>*) {
  NotYetBuilt("AccessPathsToMessage");
}
void AccessPathsFromMessage(const QoMessage*, KzList<AccessPathData*>*, KzList<AccessPathData*>*,
                            int32_t, int32_t) {
  NotYetBuilt("AccessPathsFromMessage");
}
void UpgradeAccessPaths(AccessPathsPrefs*, KzList<AccessPathData*>*) {
  NotYetBuilt("UpgradeAccessPaths");
}
bool IsParenthesizedName(const char*) { NotYetBuilt("IsParenthesizedName"); }
bool IsParenthesizedEntry(const QoEntry*) { NotYetBuilt("IsParenthesizedEntry"); }
bool CheckVisitedNode(const QoStatable*, const VisitedNodes&) { NotYetBuilt("CheckVisitedNode"); }
int32_t CreateTempFile(QoEntry*, const QoEntry*, bool) { NotYetBuilt("CreateTempFile"); }
status_t CopyAttributes(QoNode*, QoNode*) { NotYetBuilt("CopyAttributes"); }
status_t CopyFileData(QoFile*, QoFile*) { NotYetBuilt("CopyFileData"); }
status_t CopyDirectoryTree(QoDirectory*, QoDirectory*) { NotYetBuilt("CopyDirectoryTree"); }
status_t IterateDirectory(QoDirectory*, KzDirIteratorFunc*, uint32_t, bool) {
  NotYetBuilt("IterateDirectory");
}
status_t OpenSubdirectory(QoDirectory*, const char*, QoDirectory*) {
  NotYetBuilt("OpenSubdirectory");
}
status_t FindFileEntry(QoDirectory*, const char*, QoEntry*) { NotYetBuilt("FindFileEntry"); }
int32_t GetFileLockState(const QoStatable*) { NotYetBuilt("GetFileLockState"); }

// The build commander's add-on settings, which wait for the generic settings container.
void KzBuildCommander::MakePlugInPrefs() {}
void KzBuildCommander::FreePlugInPrefs() {}
void KzBuildCommander::SetPrefs(QoMessage*) { NotYetBuilt("KzBuildCommander::SetPrefs"); }
void KzBuildCommander::GetPrefs(QoMessage*) { NotYetBuilt("KzBuildCommander::GetPrefs"); }
void KzBuildCommander::GetPrefsOfType(QoMessage*, uint32_t) {
  NotYetBuilt("KzBuildCommander::GetPrefsOfType");
}
void KzBuildCommander::SetPrefsAndUpdate(QoMessage*) {
  NotYetBuilt("KzBuildCommander::SetPrefsAndUpdate");
}
void KzBuildCommander::ReadPrefs(KzBlockFile*) { NotYetBuilt("KzBuildCommander::ReadPrefs"); }
status_t KzBuildCommander::WritePrefs(KzBlockFile*) { NotYetBuilt("KzBuildCommander::WritePrefs"); }
