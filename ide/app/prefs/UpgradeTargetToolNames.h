// Target tables stored before version 7 name the PowerPC tools by their old names.
#pragma once

#include <span>

#include "ide/app/prefs/SettingsRecords.h"

// "kzcc" becomes "kzccppc" and "kzld" "kzldppc", in the rows and the linker name; the version
// becomes 7.
void UpgradeTargetToolNames(Target* target, std::span<TargetRec> rows);
