// The settings window's operations that need no window.
#include "ide/app/services/PreferencesWindow.h"
#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/support/KzList.h"

void KzPreferencesWindow::RemoveStoredPrefs() {}

void ClearAccessPathList(KzList<AccessPathData*>* paths) {
  for (int32_t index = 0; index < paths->CountItems(); ++index) delete paths->ItemAt(index);
  paths->MakeEmpty();
}
