/*
 * Passes each settings message on to the object that holds the records. The application and the
 * message window are looked up again at every call, and the call does nothing when there is none.
 * The project and text window targets use the pointer from their construction without a check, so
 * that window must still exist when they are called.
 */
#include "ide/settings/KzPrefsTarget.h"

#include "ide/app/application/IDEApp.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/windows/ProjectWindow.h"

KzAppTarget::KzAppTarget() : KzPrefsTarget(IDEApp::Instance()) {}

void KzAppTarget::GetPrefs(QoMessage* message) {
  if (IDEApp* app = IDEApp::Instance()) app->GetPrefs(message);
}

void KzAppTarget::SetPrefs(QoMessage* message) {
  if (IDEApp* app = IDEApp::Instance()) app->SetPrefs(message);
}

KzProjectTarget::KzProjectTarget(KzProjectWindow* project) : KzPrefsTarget(project) {}

void KzProjectTarget::GetPrefs(QoMessage* message) { Project()->GetPrefs(message); }

void KzProjectTarget::SetPrefs(QoMessage* message) { Project()->SetPrefs(message); }

KzMessageWindowTarget::KzMessageWindowTarget() : KzPrefsTarget(KzMessageWindow::Instance()) {}

void KzMessageWindowTarget::GetPrefs(QoMessage* message) {
  if (KzMessageWindow* window = KzMessageWindow::Instance()) window->GetPrefs(message);
}

void KzMessageWindowTarget::SetPrefs(QoMessage* message) {
  if (KzMessageWindow* window = KzMessageWindow::Instance()) window->SetPrefs(message);
}

KzTextWindowTarget::KzTextWindowTarget(KzTextWindow* window) : KzPrefsTarget(window) {}

void KzTextWindowTarget::GetPrefs(QoMessage* message) { TextWindow()->GetPrefs(message); }

void KzTextWindowTarget::SetPrefs(QoMessage* message) { TextWindow()->SetPrefs(message, true); }

// The other targets here inherit the null answer.
QoWindow* KzTextWindowTarget::TargetWindow() const { return TextWindow(); }
