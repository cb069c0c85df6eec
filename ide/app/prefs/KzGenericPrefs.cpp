// The generic settings container and its two stored forms. Both hold, for each field, its type code
// as held in memory, its size big-endian, its name with a NUL and its first item; the record pads
// each entry to a multiple of 4 and ends with two words 0xFFFFFFFF and a zero byte. Neither form
// is trusted: an entry or a block is taken only when it lies whole within what holds it.
#include "ide/app/prefs/KzGenericPrefs.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "ide/app/project/KzBlockFile.h"
#include "ide/app/services/PlugInKeeper.h"
#include "platform/app/Message.h"

namespace {

constexpr uint32_t kTerminatorWord = 0xFFFFFFFF;
constexpr size_t kEntryHeaderSize = 8;
// Names of 'GenB' blocks are read into 256 bytes.
constexpr size_t kLongestBlockName = 255;

uint32_t BigEndian(uint32_t value) {
  return std::endian::native == std::endian::little ? __builtin_bswap32(value) : value;
}

struct Item {
  const char* name;
  type_code type;
  int32_t count;
};

// Calls `visit` with each field of the message and its item count, in the message's order.
template <class Visit>
void ForEachField(const QoMessage* message, Visit visit) {
  for (int32_t index = 0; index < message->CountNames(QO_ANY_TYPE); ++index) {
    Item field{};
    if (message->GetInfo(QO_ANY_TYPE, index, &field.name, &field.type, &field.count) != QO_OK) {
      break;
    }
    visit(field);
  }
}

std::span<const std::byte> ItemData(const QoMessage* message, const Item& field, int32_t index) {
  const void* data = nullptr;
  ssize_t size = 0;
  if (message->FindData(field.name, field.type, index, &data, &size) != QO_OK) return {};
  return {static_cast<const std::byte*>(data), size_t(size)};
}

// Replaces item `index` of that name, or when that fails removes it and adds the item anew.
void PutItem(QoMessage* to, const Item& field, int32_t index, std::span<const std::byte> data,
             bool fixedSize) {
  if (to->ReplaceData(field.name, field.type, index, data.data(), data.size()) == QO_OK) return;
  type_code heldType = 0;
  int32_t count = 0;
  to->GetInfo(field.name, &heldType, &count);
  if (heldType != field.type || count <= 1) {
    to->RemoveData(field.name, index);
    to->AddData(field.name, field.type, data.data(), data.size(), fixedSize);
    return;
  }
  // A field of one size takes no item of another beside its others: it is made anew, of items of
  // any size, with this one in its place and the others in theirs.
  std::vector<std::vector<std::byte>> items;
  for (int32_t i = 0; i < count; ++i) {
    std::span<const std::byte> held = i == index ? data : ItemData(to, {field.name, heldType}, i);
    items.emplace_back(held.begin(), held.end());
  }
  to->RemoveName(field.name);
  for (const std::vector<std::byte>& item : items) {
    to->AddData(field.name, field.type, item.data(), item.size(), false);
  }
}

void AppendWord(std::string* out, uint32_t word) {
  out->append(reinterpret_cast<const char*>(&word), sizeof word);
}

uint32_t LoadWord(const std::byte* at) {
  uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

}  // namespace

KzGenericPrefs::KzGenericPrefs() : prefs_(std::make_unique<QoMessage>()) {}

KzGenericPrefs::~KzGenericPrefs() = default;

void KzGenericPrefs::SetPrefs(const QoMessage* message) { MergeFields(message, prefs_.get()); }

void KzGenericPrefs::GetPrefs(QoMessage* message) const {
  ForEachField(prefs_.get(), [&](const Item& field) {
    PutItem(message, field, 0, ItemData(prefs_.get(), field, 0), true);
  });
}

void KzGenericPrefs::MergeInto(QoMessage* message) const { MergeFields(prefs_.get(), message); }

void KzGenericPrefs::MergeFields(const QoMessage* from, QoMessage* to) {
  ForEachField(from, [&](const Item& field) {
    for (int32_t index = 0; index < field.count; ++index) {
      std::span<const std::byte> data = ItemData(from, field, index);
      int32_t present = 0;
      if (to->GetInfo(field.name, nullptr, &present) == QO_OK && index < present) {
        PutItem(to, field, index, data, false);
      } else {
        to->AddData(field.name, field.type, data.data(), data.size(), false);
      }
    }
  });
}

void KzGenericPrefs::RemoveName(const char* name) { prefs_->RemoveName(name); }

void KzGenericPrefs::CopyFieldsOfType(QoMessage* message, type_code type) const {
  ForEachField(prefs_.get(), [&](const Item& field) {
    if (field.type != type) return;
    for (int32_t index = 0; index < field.count; ++index) {
      std::span<const std::byte> data = ItemData(prefs_.get(), field, index);
      message->AddData(field.name, field.type, data.data(), data.size());
    }
  });
}

void KzGenericPrefs::CopyMessageFieldsOfType(const QoMessage* from, QoMessage* to, type_code type) {
  ForEachField(from, [&](const Item& field) {
    if (field.type != type) return;
    std::span<const std::byte> data = ItemData(from, field, 0);
    to->AddData(field.name, field.type, data.data(), data.size());
  });
}

std::string KzGenericPrefs::Flatten() const {
  std::string record;
  ForEachField(prefs_.get(), [&](const Item& field) {
    std::span<const std::byte> data = ItemData(prefs_.get(), field, 0);
    AppendWord(&record, field.type);
    AppendWord(&record, BigEndian(uint32_t(data.size())));
    record.append(field.name, std::strlen(field.name) + 1);
    record.append(reinterpret_cast<const char*>(data.data()), data.size());
    record.resize((record.size() + 3) & ~size_t(3), '\0');
  });
  AppendWord(&record, kTerminatorWord);
  AppendWord(&record, kTerminatorWord);
  record += '\0';
  return record;
}

void KzGenericPrefs::Unflatten(std::span<const std::byte> record) {
  prefs_->MakeEmpty();
  size_t at = 0;
  while (record.size() - at >= kEntryHeaderSize) {
    const type_code type = LoadWord(record.data() + at);
    const uint32_t sizeWord = LoadWord(record.data() + at + 4);
    if (type == kTerminatorWord && sizeWord == kTerminatorWord) break;
    const size_t size = BigEndian(sizeWord);
    const size_t nameAt = at + kEntryHeaderSize;
    const auto* name = reinterpret_cast<const char*>(record.data() + nameAt);
    const size_t nameLength = strnlen(name, record.size() - nameAt);
    // A name without its NUL, or data past the end, ends the record.
    if (nameAt + nameLength >= record.size() || size > record.size() - (nameAt + nameLength + 1)) {
      break;
    }
    const size_t dataAt = nameAt + nameLength + 1;
    prefs_->AddData(name, type, record.data() + dataAt, size);
    at = (dataAt + size + 3) & ~size_t(3);
    if (at > record.size()) break;
  }
}

status_t KzGenericPrefs::WriteToBlockFile(KzBlockFile* file) const {
  status_t status = file->BeginBlock(kGenericPrefsBlock);
  ForEachField(prefs_.get(), [&](const Item& field) {
    if (status != KzBlockFile::kOk) return;
    std::span<const std::byte> data = ItemData(prefs_.get(), field, 0);
    const uint32_t type = field.type;
    if ((status = file->BeginBlock(kGenericBlock)) ||
        (status = file->WriteBytes(sizeof type, &type)) ||
        (status = file->WriteInt32(int32_t(data.size()))) ||
        (status = file->WriteBytes(uint32_t(std::strlen(field.name) + 1), field.name)) ||
        (status = file->WriteBytes(uint32_t(data.size()), data.data()))) {
      return;
    }
    status = file->EndBlock(kGenericBlock);
  });
  return status != KzBlockFile::kOk ? status : file->EndBlock(kGenericPrefsBlock);
}

void KzGenericPrefs::ReadFromBlockFile(KzBlockFile* file) {
  std::vector<std::byte> data(1024);
  uint32_t tag;
  while (file->NextBlock(&tag) == KzBlockFile::kOk) {
    const uint32_t length = file->BytesLeft();
    uint32_t type;
    int32_t size;
    char name[kLongestBlockName + 1];
    if (tag == kGenericBlock && length >= kEntryHeaderSize &&
        file->ReadBytes(sizeof type, &type) == KzBlockFile::kOk &&
        file->ReadInt32(&size) == KzBlockFile::kOk && size >= 0 &&
        uint32_t(size) < length - kEntryHeaderSize) {
      const uint32_t nameLength = length - kEntryHeaderSize - uint32_t(size);
      if (nameLength <= sizeof name && file->ReadBytes(nameLength, name) == KzBlockFile::kOk &&
          name[nameLength - 1] == '\0') {
        if (data.size() < size_t(size)) data.resize(size_t(size));
        if (file->ReadBytes(uint32_t(size), data.data()) == KzBlockFile::kOk) {
          prefs_->AddData(name, type, data.data(), size_t(size));
        }
      }
    }
    file->ExitBlock(0);
  }
}

bool KzGenericPrefs::ValidatePlugInPrefs() { return KzPlugInKeeper::ValidatePrefs(prefs_.get()); }
