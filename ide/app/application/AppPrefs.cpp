// The application's side of its settings: what loading and taking new settings change beyond the
// records (the list colour, the function popup, the windows that show them, the key bindings).
#include <memory>
#include <string>

#include "ide/app/application/IDEApp.h"
#include "ide/app/application/OpenSelectionWindow.h"
#include "ide/app/application/StoredKeyBindings.h"
#include "ide/app/commands/Commands.h"
#include "ide/app/commands/KzKeyBindingManager.h"
#include "ide/app/commands/WindowList.h"
#include "ide/app/prefs/SettingsFile.h"
#include "ide/app/services/FindWindow.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/PreferencesWindow.h"
#include "ide/app/services/Syntax.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/widgets/KzAlert.h"
#include "ide/app/widgets/KzListView.h"
#include "ide/app/windows/ProjectWindow.h"
#include "platform/app/Message.h"

namespace {

// Takes the record as an argument, so that SetPrefs can pass a copy made under the lock. The
// values go into settings shared by all lists and popups.
void ApplyAppEditorPrefs(const AppEditorPrefs& prefs) {
  SetHiliteColor(prefs.hiliteColor);
  KzFunctionPopup::SetSortByName(prefs.sortFunctionPopup);
  FunctionList::SetRelaxedParsing(prefs.relaxedPopupParsing);
}

}  // namespace

void IDEApp::LoadKeyBindings() { keyBindings_ = LoadStoredKeyBindings(true); }

void IDEApp::GetKeyBindings(QoMessage* settings) {
  std::string stream = StoredKeyBindingsInHostOrder();
  // The field in a request only marks that the bindings are wanted; it is removed so that the
  // answer holds one record, not two.
  settings->RemoveName(kKeyBindingsRecordName);
  settings->AddData(kKeyBindingsRecordName, kSettingsType, stream.data(), stream.size());
}

// A message without the record changes nothing and counts as success. A non-OK result comes from
// TakeKeyBindings.
status_t IDEApp::SetKeyBindings(QoMessage* settings) {
  const void* data = nullptr;
  ssize_t size = 0;
  status_t stored = QO_OK;
  if (settings->FindData(kKeyBindingsRecordName, kSettingsType, &data, &size) != QO_OK) {
    return stored;
  }
  // The set keeps its own lock.
  if (keyBindings_) TakeKeyBindings(keyBindings_.get(), data, size_t(size), &stored);
  return stored;
}

void IDEApp::LoadPrefs() {
  // The records must be loaded first, as the next call reads them.
  settings_.Load();
  ApplyAppEditorPrefs(settings_.appEditor);
  LoadKeyBindings();
}

void IDEApp::SavePrefs() { ReportPrefsError(settings_.Save()); }

void IDEApp::ReportPrefsError(status_t status) {
  if (status == QO_OK) return;
  const std::string text =
      "An error occurred while saving the settings file.\n" + std::to_string(status);
  KzAlert(text.c_str(), "OK").Go();
}

void IDEApp::GetPrefs(QoMessage* settings) {
  settings_.Get(settings);
  if (settings->HasData(kKeyBindingsRecordName, kSettingsType)) GetKeyBindings(settings);
}

void IDEApp::SetPrefs(QoMessage* settings) {
  // Remembered now because the record is removed below, while the windows are told of new bindings
  // only at the end.
  bool keyBindings = settings->HasData(kKeyBindingsRecordName, kSettingsType);
  const status_t bindingsStored = keyBindings ? SetKeyBindings(settings) : QO_OK;
  settings->RemoveName(kKeyBindingsRecordName);
  AppSettings::Changes changes = settings_.Set(settings);
  const status_t saved = settings_.Save();
  // At most one alert is shown: a failure to store the bindings hides one from saving the other
  // records.
  ReportPrefsError(bindingsStored != QO_OK ? bindingsStored : saved);
  if (changes.appEditor) {
    AppEditorPrefs prefs;
    {
      // The copy is made under the lock, which is released before anything is applied or posted.
      QoAutolock hold(settings_.lock);
      prefs = settings_.appEditor;
    }
    ApplyAppEditorPrefs(prefs);
    QoMessage colors(kEditorColorsChanged);
    // The whole record travels as raw bytes, so receivers must use the same struct layout.
    colors.AddData(AppEditorPrefs::kName, kSettingsType, &prefs, sizeof prefs);
    PostToListedWindows(colors);
    // This runs on the settings window's thread, while a quit may be clearing these.
    QoWindow* windows[3] = {nullptr, nullptr, ProjectWindow()};
    {
      std::lock_guard hold(windowsLock_);
      windows[0] = messageWindow_;
      windows[1] = settingsWindow_;
    }
    for (QoWindow* window : windows) {
      // A window that doesn't exist is null here and is skipped.
      if (window) window->PostMessage(&colors);
    }
    QoMessage balance(kBalanceWhileTyping);
    // The message is sent either way; a missing "Flash" field is how windows learn that balancing
    // is off.
    if (prefs.balanceWhileTyping) balance.AddInt32("Flash", prefs.flashDelay);
    PostToListedWindows(balance);
  }
  if (keyBindings) PostToAllWindows(QoMessage(kKeyBindingsChanged));
}

void IDEApp::PostToListedWindows(const QoMessage& message) {
  // The broadcast takes a non-const pointer, hence the cast.
  WindowListBroadcast(const_cast<QoMessage*>(&message));
}

void IDEApp::PostToAllWindows(const QoMessage& message) {
  // The first null from WindowAt ends the loop.
  for (int32_t i = 0; QoWindow* window = WindowAt(i); ++i) window->PostMessage(&message);
}

void IDEApp::ConvertOldProjectPrefs() {
  QoAutolock hold(settings_.lock);
  settings_.ConvertOldProjectPrefs();
}

void IDEApp::WriteDefaultAccessPaths() {
  QoAutolock hold(settings_.lock);
  settings_.WriteDefaultAccessPaths();
}

void IDEApp::RemoveAppPrefs() { AppSettings::RemoveAppPrefs(); }

// Each window class removes its own stored records, so a new class that stores some needs a call
// here.
void IDEApp::RemoveAllPrefs() {
  RemoveAppPrefs();
  KzMessageWindow::RemoveStoredPrefs();
  KzFindWindow::RemoveStoredPrefs();
  KzPreferencesWindow::RemoveStoredPrefs();
  KzOpenSelectionWindow::RemoveStoredPrefs();
}
