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
KzFindDefinitionTask::KzFindDefinitionTask(const char*, KzProjectView*, QoWindow*)
    : KzThread("finddefinition", QO_NORMAL_PRIORITY) {
  NotYetBuilt("KzFindDefinitionTask::KzFindDefinitionTask");
}
KzFindDefinitionTask::~KzFindDefinitionTask() = default;
int32_t KzFindDefinitionTask::Execute() { NotYetBuilt("KzFindDefinitionTask::Execute"); }
bool FindDefinitionInBrowseData(const void*, size_t, const char*, bool, int32_t*, bool*) {
  NotYetBuilt("FindDefinitionInBrowseData");
}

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
