// The recorded data lives as long as its unit.

#include "compiler/frontend/precompiled/RecordedData.h"

#include "compiler/frontend/precompiled/CPrec.h"

RecordedData* gRecordedData;

void CPrec_Init() { gRecordedData = nullptr; }

void CPrec_Cleanup() { gRecordedData = nullptr; }
