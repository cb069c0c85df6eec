// Every change builds the new value in a block of its own size and frees the old one, so a value
// can be built from parts of itself.
#include "ide/app/support/KzString.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// The longest "%ld" text of an int32, with its NUL.
constexpr int kNumberTextSize = 12;

struct NumberText {
  char text[kNumberTextSize];
  int32_t length;

  explicit NumberText(int32_t number)
      : length(std::snprintf(text, sizeof text, "%ld", long(number))) {}
};

int32_t TextLength(const char* text) { return text ? int32_t(std::strlen(text)) : 0; }

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : value > high ? high : value;
}

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length that a UTF-8 lead byte announces, or 0 for a byte that leads nothing.
int32_t SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead < 0xE0) return 2;
  if (lead >= 0xE0 && lead < 0xF0) return 3;
  if (lead >= 0xF0 && lead < 0xF5) return 4;
  return 0;
}

}  // namespace

KzString::KzString() : data(new char[1]{}), length(0) {}

KzString::KzString(const char* text) : KzString() { *this = text; }

KzString::KzString(const KzString& other) : KzString() { SetBytes(other.data, other.length); }

KzString::KzString(int32_t number) : KzString() { *this = number; }

KzString::KzString(const void* bytes, int32_t count) : KzString() { SetBytes(bytes, count); }

KzString::~KzString() { delete[] data; }

KzString& KzString::operator=(const KzString& other) { return SetBytes(other.data, other.length); }

KzString& KzString::operator=(const char* text) { return Set(text, TextLength(text)); }

KzString& KzString::operator=(int32_t number) {
  NumberText numberText(number);
  return Set(numberText.text, numberText.length);
}

KzString& KzString::Set(const char* text, int32_t count) {
  Rebuild(text, text && count > 0 ? count : 0);
  return *this;
}

KzString& KzString::SetBytes(const void* bytes, int32_t count) {
  return Set(static_cast<const char*>(bytes), count);
}

KzString& KzString::operator+=(const KzString& other) {
  Rebuild(data, length, other.data, other.length);
  return *this;
}

KzString& KzString::operator+=(const char* text) {
  Rebuild(data, length, text, TextLength(text));
  return *this;
}

KzString& KzString::operator+=(int32_t number) {
  NumberText numberText(number);
  Rebuild(data, length, numberText.text, numberText.length);
  return *this;
}

KzString& KzString::operator+=(char byte) {
  Rebuild(data, length, &byte, 1);
  return *this;
}

bool KzString::operator==(const KzString& other) const { return *this == other.data; }

bool KzString::operator==(const char* text) const {
  return std::strcmp(data, text ? text : "") == 0;
}

KzString& KzString::Insert(const char* text, int32_t offset) { return Replace(text, offset, 0); }

KzString& KzString::Replace(const char* text, int32_t offset, int32_t count) {
  offset = Clamp(offset, 0, length);
  count = Clamp(count, 0, length - offset);
  Rebuild(data, offset, text, TextLength(text), data + offset + count, length - offset - count);
  return *this;
}

void KzString::ReplaceChar(char from, char to) {
  for (int32_t i = 0; i < length; ++i) {
    if (data[i] == from) data[i] = to;
  }
}

void KzString::ToUpper() {
  for (int32_t i = 0; i < length; ++i) {
    auto byte = uint8_t(data[i]);
    if (byte != 0xFF) data[i] = char(std::toupper(byte));
  }
}

int32_t KzString::FindLast(char byte) const {
  if (byte == '\0') return -1;
  const char* found = std::strrchr(data, byte);
  return found ? int32_t(found - data) : -1;
}

int32_t KzString::CharByteCount(int32_t offset) const {
  if (offset < 0 || offset >= length) return 1;
  auto byte = [this](int32_t at) { return uint8_t(data[at]); };
  // The character's lead byte lies at most three bytes back.
  int32_t start = offset;
  while (start > 0 && offset - start < 3 && IsContinuation(byte(start))) --start;
  int32_t count = SequenceLength(byte(start));
  if (count == 0 || start + count <= offset || start + count > length) return 1;
  for (int32_t i = start + 1; i < start + count; ++i) {
    if (!IsContinuation(byte(i))) return 1;
  }
  return count;
}

void KzString::Rebuild(const char* first, int32_t firstLength, const char* second,
                       int32_t secondLength, const char* third, int32_t thirdLength) {
  int32_t newLength = firstLength + secondLength + thirdLength;
  char* block = new char[newLength + 1];
  char* end = block;
  struct Run {
    const char* bytes;
    int32_t count;
  };
  const Run runs[] = {{first, firstLength}, {second, secondLength}, {third, thirdLength}};
  for (Run run : runs) {
    if (run.count > 0) std::memcpy(end, run.bytes, run.count);
    end += run.count;
  }
  *end = '\0';
  delete[] data;
  data = block;
  length = newLength;
}

int32_t CopyPascalString(char* destination, const void* source, int32_t size) {
  if (size <= 0) return 0;
  auto* bytes = static_cast<const uint8_t*>(source);
  int32_t count = bytes[0] < size - 1 ? bytes[0] : size - 1;
  std::memmove(destination, bytes + 1, count);
  destination[count] = '\0';
  return count;
}
