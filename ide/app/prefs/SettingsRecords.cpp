// The conversions of the target table, whose rows lie beside its record and are counted by it.
#include "ide/app/prefs/SettingsRecords.h"

#include <algorithm>

namespace {

void SwapRows(std::span<TargetRec> rows, int32_t count) {
  for (TargetRec& row : rows.first(std::clamp<size_t>(count, 0, rows.size()))) {
    row.SwapHostToBig();
  }
}

}  // namespace

void Target::SwapBigToHost(std::span<TargetRec> rowsBeside) {
  Fields(settings_record::Swap());
  SwapRows(rowsBeside, rowCount);
}

void Target::SwapHostToBig(std::span<TargetRec> rowsBeside) {
  SwapRows(rowsBeside, rowCount);
  Fields(settings_record::Swap());
}
