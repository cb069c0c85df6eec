// The IDE's small owning string: titles, paths and message texts built from pieces. Each value
// lives in one heap block of exactly its length and a NUL, rebuilt on every change, so that `data`
// can go to any C-string interface. Callers read `data` and `length` directly and never write them.
#pragma once

#include <cstdint>

class KzString {
 public:
  // The empty string: a block that holds a NUL, never null.
  KzString();
  explicit KzString(const char* text);
  KzString(const KzString& other);
  // The decimal text of the number.
  explicit KzString(int32_t number);
  // Exactly `count` bytes, which may hold NULs, and a NUL after them.
  KzString(const void* bytes, int32_t count);
  ~KzString();

  // The constructors under the names that callers use for them.
  static KzString KzStringFromText(const char* text) { return KzString(text); }
  static KzString KzStringCopy(const KzString& other) { return KzString(other); }
  static KzString KzStringFromNumber(int32_t number) { return KzString(number); }
  static KzString KzStringFromBytes(const void* bytes, int32_t count) {
    return KzString(bytes, count);
  }

  KzString& operator=(const KzString& other);
  KzString& operator=(const char* text);
  KzString& operator=(int32_t number);
  // The value becomes the `count` bytes of `text` and a NUL.
  KzString& Set(const char* text, int32_t count);
  KzString& SetBytes(const void* bytes, int32_t count);

  KzString& operator+=(const KzString& other);
  KzString& operator+=(const char* text);
  KzString& operator+=(int32_t number);
  KzString& operator+=(char byte);

  // Byte-wise comparisons of the texts up to their first NUL.
  bool operator==(const KzString& other) const;
  bool operator==(const char* text) const;
  bool operator!=(const KzString& other) const { return !(*this == other); }
  bool operator!=(const char* text) const { return !(*this == text); }

  // An offset outside the string is taken to its nearer end.
  KzString& Insert(const char* text, int32_t offset);
  // Replaces up to `count` bytes from `offset`; a negative count replaces none.
  KzString& Replace(const char* text, int32_t offset, int32_t count);
  void ReplaceChar(char from, char to);
  // Upper-cases every byte by the C library's map, except 0xFF.
  void ToUpper();

  // The offset of the last such byte before the first NUL, or -1.
  int32_t FindLast(char byte) const;
  // The length, 1 to 4, of the UTF-8 character that holds the byte at `offset`; 1 for a byte that
  // belongs to no character.
  int32_t CharByteCount(int32_t offset) const;

  char* data;
  int32_t length;

 private:
  // Builds a new value from up to three runs of bytes and puts it in place of the old one.
  void Rebuild(const char* first, int32_t firstLength, const char* second = nullptr,
               int32_t secondLength = 0, const char* third = nullptr, int32_t thirdLength = 0);
};

// Copies a string whose first byte is its length into a C string of `size` bytes, as much of it as
// fits, and returns the number of bytes copied. The two may overlap.
int32_t CopyPascalString(char* destination, const void* source, int32_t size);
