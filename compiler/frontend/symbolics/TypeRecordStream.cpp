// What the object writers see of the type records.

#include "compiler/frontend/symbolics/TypeRecordStream.h"

#include "compiler/frontend/symbolics/SYMObjTypes.h"

TypeRecordStream gTypeRecords;

void SYMObjTypes_Init() { gTypeRecords = {}; }

int32_t SYMObjTypes_RecordCount() { return gTypeRecords.recordCount; }

int32_t SYMObjTypes_UnnamedCount() { return gTypeRecords.unnamedCount; }

std::span<const uint8_t> SYMObjTypes_Records() { return gTypeRecords.bytes; }
