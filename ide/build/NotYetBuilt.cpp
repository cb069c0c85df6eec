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

// The build commander, the add-on keeper, the tool jobs and the add-on project interface.
KzBuildCommander::KzBuildCommander(KzProjectView*, KzList<KzProjectLine*>*, QoLocker*) {
  NotYetBuilt("KzBuildCommander::KzBuildCommander");
}
KzBuildCommander::~KzBuildCommander() { NotYetBuilt("KzBuildCommander::~KzBuildCommander"); }
void KzBuildCommander::DoCommand(int32_t) { NotYetBuilt("KzBuildCommander::DoCommand"); }
void KzBuildCommander::DoFileCommand(QoMessage*) { NotYetBuilt("KzBuildCommander::DoFileCommand"); }
status_t KzBuildCommander::HandleScriptMake(QoMessage*, QoMessage**, bool*) {
  NotYetBuilt("KzBuildCommander::HandleScriptMake");
}
void KzBuildCommander::Cancel() { NotYetBuilt("KzBuildCommander::Cancel"); }
void KzBuildCommander::NextStep() { NotYetBuilt("KzBuildCommander::NextStep"); }
void KzBuildCommander::FileCompleted() { NotYetBuilt("KzBuildCommander::FileCompleted"); }
void KzBuildCommander::ShowStatus() { NotYetBuilt("KzBuildCommander::ShowStatus"); }
void KzBuildCommander::SetNeedsLink() { NotYetBuilt("KzBuildCommander::SetNeedsLink"); }
void KzBuildCommander::DebuggerSettingChanged(KzProject*) {
  NotYetBuilt("KzBuildCommander::DebuggerSettingChanged");
}
void KzBuildCommander::SetTargetRows(const TargetRec*, int32_t) {
  NotYetBuilt("KzBuildCommander::SetTargetRows");
}
ProjectTargetRec* KzBuildCommander::FindTargetRec(const char*, const char*) {
  NotYetBuilt("KzBuildCommander::FindTargetRec");
}
ProjectTargetRec* KzBuildCommander::FindTargetRecForEntry(const QoEntry*) {
  NotYetBuilt("KzBuildCommander::FindTargetRecForEntry");
}
status_t KzBuildCommander::CollectPrecompileArgs(BuilderRec*, QoList*, const ProjectFileRecord*) {
  NotYetBuilt("KzBuildCommander::CollectPrecompileArgs");
}
status_t KzBuildCommander::CollectCompileArgs(int32_t, BuilderRec*, QoList*,
                                              const ProjectFileRecord*) {
  NotYetBuilt("KzBuildCommander::CollectCompileArgs");
}
status_t KzBuildCommander::CollectPostLinkArgs(BuilderRec*, QoList*, const ProjectFileRecord*) {
  NotYetBuilt("KzBuildCommander::CollectPostLinkArgs");
}
bool KzBuildCommander::CanRun() { NotYetBuilt("KzBuildCommander::CanRun"); }
const char* KzBuildCommander::GetLinkerName() { NotYetBuilt("KzBuildCommander::GetLinkerName"); }
void KzBuildCommander::ForwardToLinker(int32_t, int32_t) {
  NotYetBuilt("KzBuildCommander::ForwardToLinker");
}
status_t KzBuildCommander::GetExecutableRef(entry_ref*) {
  NotYetBuilt("KzBuildCommander::GetExecutableRef");
}
status_t KzBuildCommander::Launch(entry_ref*) { NotYetBuilt("KzBuildCommander::Launch"); }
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
void KzBuildCommander::StartBuild(int32_t) { NotYetBuilt("KzBuildCommander::StartBuild"); }
void KzBuildCommander::SingleJobEnded(KzCompile*, bool) {
  NotYetBuilt("KzBuildCommander::SingleJobEnded");
}
KzPlugInKeeper::KzPlugInKeeper() { NotYetBuilt("KzPlugInKeeper::KzPlugInKeeper"); }
KzPlugInKeeper::~KzPlugInKeeper() { NotYetBuilt("KzPlugInKeeper::~KzPlugInKeeper"); }
void KzPlugInKeeper::GetToolName(KzPlugInBuilder*, KzString*, int32_t, int32_t) {
  NotYetBuilt("KzPlugInKeeper::GetToolName");
}
KzPlugInLinker* KzPlugInKeeper::FindLinker(const char*) {
  NotYetBuilt("KzPlugInKeeper::FindLinker");
}
bool KzPlugInKeeper::GetLinker(KzPlugInLinker**, int32_t) {
  NotYetBuilt("KzPlugInKeeper::GetLinker");
}
bool KzPlugInKeeper::GetAddOn(image_id*, int32_t, KzPlugInLinker**) {
  NotYetBuilt("KzPlugInKeeper::GetAddOn");
}
void KzPlugInKeeper::GetToolNames(QoList*) { NotYetBuilt("KzPlugInKeeper::GetToolNames"); }
void KzPlugInKeeper::BuildLinkerMenu(QoMenu*) { NotYetBuilt("KzPlugInKeeper::BuildLinkerMenu"); }
void KzPlugInKeeper::MakeTargetRecs(const TargetRec*, int32_t, QoList*) {
  NotYetBuilt("KzPlugInKeeper::MakeTargetRecs");
}
bool KzPlugInKeeper::ValidatePrefs(QoMessage*) { NotYetBuilt("KzPlugInKeeper::ValidatePrefs"); }
void KzPlugInKeeper::ProjectChanged(int32_t, KzProject*) {
  NotYetBuilt("KzPlugInKeeper::ProjectChanged");
}
std::string FindToolPath(const ProjectTargetRec*, int32_t, int32_t) { NotYetBuilt("FindToolPath"); }
std::string FindLinkerToolPath(KzPlugInLinker*, int32_t, int32_t) {
  NotYetBuilt("FindLinkerToolPath");
}
KzProject::KzProject(QoWindow* window) : projectWindow(window) {
  NotYetBuilt("KzProject::KzProject");
}
KzProject::~KzProject() { NotYetBuilt("KzProject::~KzProject"); }
status_t KzProject::GetProjectRef(entry_ref*) { NotYetBuilt("KzProject::GetProjectRef"); }
status_t KzProject::GetExecutableRef(entry_ref*) { NotYetBuilt("KzProject::GetExecutableRef"); }
void KzProject::LinkerRequest(int32_t, int32_t) { NotYetBuilt("KzProject::LinkerRequest"); }
int32_t KzProject::CountFiles() { NotYetBuilt("KzProject::CountFiles"); }
bool KzProject::GetFile(ProjectFileRecord*, int32_t) { NotYetBuilt("KzProject::GetFile"); }
bool KzProject::GetFileAndObjects(ProjectFileRecord*, QoList*, int32_t) {
  NotYetBuilt("KzProject::GetFileAndObjects");
}
const char* KzProject::GetLinkerName() { NotYetBuilt("KzProject::GetLinkerName"); }
void KzProject::GetPrefs(uint32_t, QoMessage*) { NotYetBuilt("KzProject::GetPrefs"); }
void KzProject::SetPrefs(QoMessage*, uint32_t) { NotYetBuilt("KzProject::SetPrefs"); }
bool KzProject::IsDebuggerEnabled() { NotYetBuilt("KzProject::IsDebuggerEnabled"); }
status_t KzProject::Launch(entry_ref*) { NotYetBuilt("KzProject::Launch"); }
