// What the settings window declares but does not do yet. Each fails loudly, through one helper.
#include <stdexcept>
#include <string>

#include "ide/app/services/PlugInKeeper.h"
#include "ide/app/services/PreferencesWindow.h"
#include "ide/settings/KzPrefsTarget.h"

namespace {

[[noreturn]] void NotYetBuilt(const char* operation) {
  throw std::logic_error(std::string(operation) + " is not built yet");
}

}  // namespace

KzPreferencesWindow::KzPreferencesWindow()
    : QoWindow(QoRect(100, 25, 650, 375), "Settings", QO_TITLED_WINDOW, 0) {
  NotYetBuilt("KzPreferencesWindow::KzPreferencesWindow");
}
KzPreferencesWindow::~KzPreferencesWindow() = default;
KzPreferencesWindow* KzPreferencesWindow::Instance() {
  NotYetBuilt("KzPreferencesWindow::Instance");
}
void KzPreferencesWindow::Show() { NotYetBuilt("KzPreferencesWindow::Show"); }
bool KzPreferencesWindow::QuitRequested() { NotYetBuilt("KzPreferencesWindow::QuitRequested"); }
void KzPreferencesWindow::MessageReceived(QoMessage*) {
  NotYetBuilt("KzPreferencesWindow::MessageReceived");
}
void KzPreferencesWindow::WindowActivated(bool) {
  NotYetBuilt("KzPreferencesWindow::WindowActivated");
}
void KzPreferencesWindow::ShowSettings() { NotYetBuilt("KzPreferencesWindow::ShowSettings"); }
bool KzPreferencesWindow::OkToQuit() { NotYetBuilt("KzPreferencesWindow::OkToQuit"); }
bool KzPreferencesWindow::OkToCloseProject() {
  NotYetBuilt("KzPreferencesWindow::OkToCloseProject");
}
bool KzPreferencesWindow::OkToCloseTextWindow(KzTextWindow*) {
  NotYetBuilt("KzPreferencesWindow::OkToCloseTextWindow");
}
void KzPreferencesWindow::UpdateTargetMenu() {
  NotYetBuilt("KzPreferencesWindow::UpdateTargetMenu");
}
void KzPreferencesWindow::CurrentProjectChanged() {
  NotYetBuilt("KzPreferencesWindow::CurrentProjectChanged");
}

AboutBox::AboutBox(uint32_t, int32_t)
    : QoWindow(QoRect(0, 0, 100, 100), "About Vorrel", QO_TITLED_WINDOW, 0) {
  NotYetBuilt("AboutBox::AboutBox");
}
