// What the build area declares but does not do yet. Each fails loudly, through one helper.
#include <stdexcept>
#include <string>

#include "ide/addons/KzProject.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/PlugInKeeper.h"

namespace {

[[noreturn]] void NotYetBuilt(const char* operation) {
  throw std::logic_error(std::string(operation) + " is not built yet");
}

}  // namespace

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
