/*
 * Builds the default settings record and moves records in and out of a message. Only the stored
 * copy has its version swapped; callers see host order.
 */
#include "plugins/shelltool/ShellData.h"

#include <bit>
#include <cstring>

#include "platform/app/Message.h"

namespace {

// The version word between host order and the order in which this build stores it; the same
// swap goes both ways.
int32_t StoredOrder(int32_t version) {
  if (!kShellToolBuild.versionBigEndian || std::endian::native == std::endian::big) return version;
  // On a little-endian host, version 1 becomes 0x01000000, whose bytes in memory are 00 00 00 01.
  return int32_t(__builtin_bswap32(uint32_t(version)));
}

}  // namespace

ShellData ShellData_Factory() {
  ShellData record = {kShellDataVersion, {}};
  std::strcpy(record.options, "-noprofile");
  return record;
}

std::optional<ShellData> ShellData_Find(const QoMessage& message) {
  const void* data = nullptr;
  ssize_t size = 0;
  // The exact size keeps the copy below within the field's data.
  if (message.FindData(kShellDataName, kShellToolBuild.settingsType, &data, &size) != QO_OK ||
      size != ssize_t(sizeof(ShellData)))
    return std::nullopt;
  ShellData record;
  std::memcpy(&record, data, sizeof record);
  record.version = StoredOrder(record.version);
  // Stored bytes may fill all 256 places without a NUL.
  record.options[sizeof record.options - 1] = '\0';
  return record;
}

void ShellData_Put(QoMessage* message, const ShellData& record) {
  ShellData stored = record;
  stored.version = StoredOrder(record.version);
  message->RemoveName(kShellDataName);
  message->AddData(kShellDataName, kShellToolBuild.settingsType, &stored, sizeof stored, true);
}
