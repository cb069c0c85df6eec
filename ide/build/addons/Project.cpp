// The project interface that add-ons see. Its one field is the project window; each operation
// ends in the window's project view and its build commander.
#include "ide/addons/KzProject.h"

#include "ide/app/project/KzProjectView.h"
#include "ide/app/services/BuildCommander.h"
#include "platform/interface/Window.h"

namespace {

// The project window holds its list inside a scroll view.
KzProjectView* ViewOf(QoWindow* window) {
  if (!window) return nullptr;
  // The cast gives null both when the view is not found and when it is of another type, so each
  // operation below has an answer for a missing view.
  return dynamic_cast<KzProjectView*>(window->FindView("Project List"));
}

KzBuildCommander* CommanderOf(QoWindow* window) {
  KzProjectView* view = ViewOf(window);
  return view ? view->BuildCommander() : nullptr;
}

}  // namespace

// The window is borrowed: the destructor leaves it alone, and it must outlive this object. The
// view and commander are looked up anew at each call and not kept.
KzProject::KzProject(QoWindow* window) : projectWindow(window) {}

KzProject::~KzProject() = default;

status_t KzProject::GetProjectRef(entry_ref* ref) {
  KzBuildCommander* commander = CommanderOf(projectWindow);
  // A commander whose reference has no device has no project file yet, and `ref` is then left as
  // it was.
  if (!commander || commander->projectRef.device == QO_NO_DEVICE) return QO_ERROR;
  *ref = commander->projectRef;
  return QO_OK;
}

status_t KzProject::GetExecutableRef(entry_ref* ref) {
  KzBuildCommander* commander = CommanderOf(projectWindow);
  return commander ? commander->GetExecutableRef(ref) : QO_FILE_NOT_FOUND;
}

void KzProject::LinkerRequest(int32_t what, int32_t value) {
  if (KzBuildCommander* commander = CommanderOf(projectWindow))
    commander->ForwardToLinker(what, value);
}

// The lock is released on return, so the number may be out of date at once. A caller that loops up
// to it must still check the result of GetFile for each index.
int32_t KzProject::CountFiles() {
  KzProjectView* view = ViewOf(projectWindow);
  if (!view) return 0;
  // Add-ons ask from any thread, while the window may add or remove lines.
  QoAutolock held(view->FileListLock());
  return view->FileLines().CountItems();
}

bool KzProject::GetFile(ProjectFileRecord* file, int32_t index) {
  KzProjectView* view = ViewOf(projectWindow);
  return view && view->GetFileAt(file, index);
}

bool KzProject::GetFileAndObjects(ProjectFileRecord* file, QoList* objectFiles, int32_t index) {
  KzProjectView* view = ViewOf(projectWindow);
  return view && view->GetFileAndObjectAt(file, objectFiles, index);
}

// Without a commander the name is empty, never null, which lets KzPlugInKeeper::ProjectChanged
// build a string from it directly.
const char* KzProject::GetLinkerName() {
  KzBuildCommander* commander = CommanderOf(projectWindow);
  return commander ? commander->GetLinkerName() : "";
}

void KzProject::GetPrefs(uint32_t type, QoMessage* settings) {
  if (KzBuildCommander* commander = CommanderOf(projectWindow))
    commander->GetPrefsOfType(settings, type);
}

void KzProject::SetPrefs(QoMessage* settings, uint32_t flags) {
  if (KzProjectView* view = ViewOf(projectWindow)) view->SetPlugInPrefs(settings, flags);
}

bool KzProject::IsDebuggerEnabled() {
  KzProjectView* view = ViewOf(projectWindow);
  return view && view->PrivateRecord().debuggerEnabled != 0;
}

status_t KzProject::Launch(entry_ref* file) {
  KzBuildCommander* commander = CommanderOf(projectWindow);
  return commander ? commander->Launch(file) : QO_ERROR;
}
