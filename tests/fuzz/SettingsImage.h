// The records of a settings file as one file, so that the fuzzer can change them: for each
// attribute its big-endian type code, its name and a NUL, its big-endian length and its bytes.
// A record cut short ends the image.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SettingsImageRecord {
  uint32_t type;
  std::string name;
  std::string bytes;
};

inline void SettingsImage_Append(std::string* image, const SettingsImageRecord& record) {
  auto appendWord = [image](uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) image->push_back(char(word >> shift));
  };
  appendWord(record.type);
  image->append(record.name).push_back('\0');
  appendWord(uint32_t(record.bytes.size()));
  image->append(record.bytes);
}

inline std::vector<SettingsImageRecord> SettingsImage_Read(std::string_view image) {
  std::vector<SettingsImageRecord> records;
  auto takeWord = [&image](uint32_t* word) {
    if (image.size() < 4) return false;
    *word = 0;
    for (int i = 0; i < 4; ++i) *word = *word << 8 | uint8_t(image[i]);
    image.remove_prefix(4);
    return true;
  };
  for (SettingsImageRecord record; takeWord(&record.type);) {
    const size_t end = image.find('\0');
    if (end == std::string_view::npos) break;
    record.name = image.substr(0, end);
    image.remove_prefix(end + 1);
    uint32_t length;
    if (!takeWord(&length) || length > image.size()) break;
    record.bytes = image.substr(0, length);
    image.remove_prefix(length);
    records.push_back(record);
  }
  return records;
}
