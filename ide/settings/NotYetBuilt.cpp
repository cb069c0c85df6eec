// What the settings window declares but does not do yet. Each fails loudly, through one helper.
#include <stdexcept>
#include <string>

#include "ide/app/services/PreferencesWindow.h"

namespace {

[[noreturn]] void NotYetBuilt(const char* operation) {
  throw std::logic_error(std::string(operation) + " is not built yet");
}

}  // namespace

void KzPreferencesWindow::LoadToolNames() { NotYetBuilt("KzPreferencesWindow::LoadToolNames"); }
