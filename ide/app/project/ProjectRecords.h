// How the project file holds the settings records: each in its stored, big-endian form, in a
// block of its own that may be shorter or longer than the record.
#pragma once

#include <algorithm>
#include <cstdint>

#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/project/KzBlockFile.h"

// Turns a record between the host's byte order and its stored order; done twice, it changes
// nothing.
template <class Record>
void ProjectRecord_ToggleByteOrder(Record& record) {
  record.Fields(settings_record::Swap());
}

// Reads as much of a record's stored form as the block holds over the record, which keeps what it
// held for the rest; the record comes back in the host's order with its texts ended.
template <class Record>
void ProjectRecord_ReadOver(KzBlockFile* file, uint32_t length, Record* record) {
  ProjectRecord_ToggleByteOrder(*record);
  file->ReadBytes(std::min<uint32_t>(length, sizeof(Record)), record);
  ProjectRecord_ToggleByteOrder(*record);
  SettingsRecord_EndTexts(*record);
}
