// The add-on settings that a project stores: a container of settings fields, each held under the
// lock "buildcommanderprefslock".
#include "ide/app/project/KzProjectView.h"
#include "ide/app/services/BuildCommander.h"
#include "platform/app/Message.h"

namespace {

// What the project keeps elsewhere and so never takes from a stored container.
constexpr const char* kRecordsOfTheProject[] = {"Target", "FontPrefs", "SyntaxPrefs",
                                                "ProjectPrefs"};

}  // namespace

// The lock is held until RefreshWindow returns, so no other holder of prefsLock can change the
// settings between the two steps.
void KzBuildCommander::SetPrefs(QoMessage* settings) {
  QoAutolock hold(prefsLock);
  plugInPrefs.SetPrefs(settings);
  RefreshWindow();
}

// Replaces only the fields that the message names.
void KzBuildCommander::GetPrefs(QoMessage* settings) {
  QoAutolock hold(prefsLock);
  const QoMessage& held = plugInPrefs.Prefs();
  QoMessage found;
  // The held values are gathered in a message of their own first, because removing and adding
  // fields in `settings` here would disturb the indexes this loop walks by. A field that the
  // container doesn't hold stays as the caller sent it.
  for (int32_t i = 0; i < settings->CountNames(QO_ANY_TYPE); i++) {
    const char* name;
    type_code type;
    int32_t count;
    if (settings->GetInfo(QO_ANY_TYPE, i, &name, &type, &count) != QO_OK) continue;
    type_code heldType;
    int32_t heldCount;
    if (held.GetInfo(name, &heldType, &heldCount) != QO_OK) continue;
    for (int32_t item = 0; item < heldCount; item++) {
      const void* data;
      ssize_t size;
      if (held.FindData(name, heldType, item, &data, &size) == QO_OK)
        found.AddData(name, heldType, data, size_t(size), false);
    }
  }
  for (int32_t i = 0; i < found.CountNames(QO_ANY_TYPE); i++) {
    const char* name;
    type_code type;
    int32_t count;
    if (found.GetInfo(QO_ANY_TYPE, i, &name, &type, &count) != QO_OK) continue;
    // The field goes by name, whatever its type, so the held items replace the caller's and aren't
    // appended to them: one int32 sent under a name that holds two strings comes back as the two
    // strings.
    settings->RemoveName(name);
    for (int32_t item = 0; item < count; item++) {
      const void* data;
      ssize_t size;
      if (found.FindData(name, type, item, &data, &size) == QO_OK)
        settings->AddData(name, type, data, size_t(size), false);
    }
  }
}

void KzBuildCommander::GetPrefsOfType(QoMessage* settings, uint32_t type) {
  QoAutolock hold(prefsLock);
  plugInPrefs.CopyFieldsOfType(settings, type);
}

void KzBuildCommander::SetPrefsAndUpdate(QoMessage* settings) {
  QoAutolock hold(prefsLock);
  plugInPrefs.SetPrefs(settings);
  // Runs in the same hold of the lock as the change, so the refresh and the next holder of
  // prefsLock find settings that have been through validation.
  plugInPrefs.ValidatePlugInPrefs();
  RefreshWindow();
}

void KzBuildCommander::ReadPrefs(KzBlockFile* file) {
  QoAutolock hold(prefsLock);
  plugInPrefs.ReadFromBlockFile(file);
  // Must come after the read, which may bring these names in, and before the refresh.
  for (const char* name : kRecordsOfTheProject) plugInPrefs.RemoveName(name);
  RefreshWindow();
}

status_t KzBuildCommander::WritePrefs(KzBlockFile* file) {
  QoAutolock hold(prefsLock);
  return plugInPrefs.WriteToBlockFile(file);
}
