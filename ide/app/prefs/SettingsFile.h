// The settings file: one file of the user's settings folder whose attributes are the IDE's
// settings records, named after the records, typed by their type codes. Every operation holds the
// store's own lock for its whole duration, so any thread may use the store; a sequence of them is
// atomic only inside PrefsFileSaveTogether.
//
// Results: 0, -1 for a type that differs or a short transfer, or the file system's status.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "ide/app/prefs/SettingsRecords.h"
#include "platform/kernel/Status.h"

constexpr const char* kSettingsFileName = "Vorrel_Prefs";
constexpr const char* kSettingsFolderName = "Orvane";
constexpr status_t kPrefsMismatch = -1;

// Finds (or makes) the folder "Orvane" of the user's settings folder and the file of that name in
// it, which every later operation uses.
status_t PrefsFileInit(const char* fileName);
// Runs `writes` (any of the operations below) on a new copy of the settings file, which then
// replaces it in one step: a crash or a failure leaves the old set of records whole, and success
// the new set whole. The first failure is the result, and the file is then as it was; the writes
// decide whether one of theirs that fails ends them. Other threads wait meanwhile; inside another
// save, the writes join that one.
status_t PrefsFileSaveTogether(const std::function<status_t()>& writes);
// Whether an attribute of that name and type exists; its size, when it exists, whatever its type.
bool PrefsFileHas(const char* name, type_code type, ssize_t* size = nullptr);
// Reads the first *size bytes: a shorter attribute fails, a longer one is read in part. *size
// becomes the count read.
status_t PrefsFileRead(const char* name, type_code type, void* buffer, ssize_t* size);
// Replaces the attribute's whole value and type in one step.
status_t PrefsFileWrite(const char* name, type_code type, const void* data, ssize_t size);
// Removes the attribute if it has that type.
status_t PrefsFileRemove(const char* name, type_code type);

// Reads a fixed-size record stored big-endian: in the host's order, its texts ended. False, with
// the record left alone, when it is missing, of another type, short, or holds values that can't be
// used; the caller then takes the factory values.
template <class Record>
bool PrefsFileReadRecord(Record* record, type_code type = kSettingsType);
// Writes a record big-endian.
template <class Record>
status_t PrefsFileWriteRecord(const Record& record, type_code type = kSettingsType);

// The target table: "Target", then its rows in "TargetBlock". False when it can't be read, or is
// older than version 5; the caller takes the factory table.
bool PrefsFileReadTarget(Target* target, TargetBlock* rows);
// Writes "Target", and "TargetBlock" when there are rows (else removes it), together.
status_t PrefsFileWriteTarget(const Target& target, const TargetBlock& rows);

// "AccessPathsData" as it is held: the given numbers of system and project paths. False when
// the record can't give that many.
bool PrefsFileReadAccessPaths(int32_t systemCount, int32_t projectCount,
                              std::vector<AccessPathData>* paths);
// Writes the paths, or removes the record when there are none.
status_t PrefsFileWriteAccessPaths(std::span<const AccessPathData> paths);

// Whether a record read from outside holds values that the IDE can use.
bool SettingsRecord_IsUsable(const FontPrefs& prefs);
bool SettingsRecord_IsUsable(const SyntaxPrefs& prefs);
bool SettingsRecord_IsUsable(const AccessPathsPrefs& prefs);
bool SettingsRecord_IsUsable(const BuildExtrasPrefs& prefs);
template <class Record>
bool SettingsRecord_IsUsable(const Record&) {
  return true;
}

template <class Record>
bool PrefsFileReadRecord(Record* record, type_code type) {
  Record stored;
  ssize_t size = sizeof stored;
  if (PrefsFileRead(Record::kName, type, &stored, &size) != 0) return false;
  stored.SwapBigToHost();
  SettingsRecord_EndTexts(stored);
  if (!SettingsRecord_IsUsable(stored)) return false;
  *record = stored;
  return true;
}

template <class Record>
status_t PrefsFileWriteRecord(const Record& record, type_code type) {
  Record stored = record;
  stored.SwapHostToBig();
  return PrefsFileWrite(Record::kName, type, &stored, sizeof stored);
}
