/*
 * Loading starts from a set built out of the defaults and reads the record over it, so a missing
 * record leaves the defaults in place. The record is written and read big-endian, while the
 * streams exchanged with the settings window use the host-order calls. Only loading writes the
 * defaults back when the read fails; preparing the window's stream stores nothing.
 */
#include "ide/app/application/StoredKeyBindings.h"

#include <vector>

#include "ide/app/commands/KzKeyBindingManager.h"
#include "ide/app/prefs/SettingsFile.h"
#include "platform/storage/Stream.h"

namespace {

// The stored "KBind", read into the set: false when it is missing or can't be read.
bool ReadStored(KzKeyBindingManager* set) {
  ssize_t size = 0;
  // The size is asked for first, to allocate the buffer; an empty record counts as missing.
  if (!PrefsFileHas(kKeyBindingsRecordName, kSettingsType, &size) || size <= 0) return false;
  std::vector<char> bytes(static_cast<size_t>(size));
  if (PrefsFileRead(kKeyBindingsRecordName, kSettingsType, bytes.data(), &size) != QO_OK) {
    return false;
  }
  QoMemoryIO stream(static_cast<const void*>(bytes.data()), size_t(size));
  return set->ReadBigEndian(&stream);
}

status_t Store(const KzKeyBindingManager& set) {
  QoMallocIO stream;
  set.WriteBigEndian(&stream);
  return PrefsFileWrite(kKeyBindingsRecordName, kSettingsType, stream.Buffer(),
                        ssize_t(stream.BufferLength()));
}

std::unique_ptr<KzKeyBindingManager> FactorySet(bool makeCurrent) {
  QoMallocIO defaults;
  KzKeyBindingManager::WriteDefaults(&defaults);
  return std::make_unique<KzKeyBindingManager>(&defaults, true, makeCurrent);
}

}  // namespace

std::unique_ptr<KzKeyBindingManager> LoadStoredKeyBindings(bool makeCurrent) {
  std::unique_ptr<KzKeyBindingManager> set = FactorySet(makeCurrent);
  if (!ReadStored(set.get())) Store(*set);
  return set;
}

std::string StoredKeyBindingsInHostOrder() {
  std::unique_ptr<KzKeyBindingManager> set = FactorySet(false);
  ReadStored(set.get());
  QoMallocIO stream;
  set->WriteHost(&stream);
  return std::string(static_cast<const char*>(stream.Buffer()), stream.BufferLength());
}

bool TakeKeyBindings(KzKeyBindingManager* set, const void* data, size_t size, status_t* stored) {
  QoMemoryIO stream(data, size);
  // Reading comes before storing, so a bad stream never reaches the record. *stored is then left
  // unset.
  if (!set->ReadHost(&stream)) return false;
  *stored = Store(*set);
  return true;
}
