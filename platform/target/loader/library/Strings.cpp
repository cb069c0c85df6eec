// <string.h> and <ctype.h>, and the multibyte functions of the "C" locale.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/target/loader/library/Service.h"

namespace {

// The size in bytes of a wide character in the program's memory, whatever the host's wchar_t is.
constexpr unsigned kWideCharSize = 2;

// Turns an index into the host's view of a string into an address of the program: index 3 in a
// text at 0x1000 gives 0x1003. Not found becomes the null pointer.
Address Found(Text text, size_t position) {
  return position == text.npos ? 0 : text.address + position;
}
// Takes the terminator into the view, so that Strchr and Strrchr can find it: searching "abc" for
// 0 gives index 3.
std::string_view WithNul(Text text) { return {text.data(), text.size() + 1}; }
// Reduces a comparison to -1, 0 or 1, so that the program's result does not depend on the host's
// library.
int32_t Sign(int order) { return (order > 0) - (order < 0); }

// Also serves memcpy, so overlapping ranges are copied correctly there too.
Address Memmove(GuestMemory& memory, Address to, Address from, uint32_t size) {
  std::memmove(memory.Write(to, size), memory.Read(from, size), size);
  return to;
}

Address Memset(GuestMemory& memory, Address to, int32_t value, uint32_t size) {
  std::memset(memory.Write(to, size), value, size);
  return to;
}

int32_t Memcmp(GuestMemory& memory, Address a, Address b, uint32_t size) {
  return Sign(std::memcmp(memory.Read(a, size), memory.Read(b, size), size));
}

// The size may reach past the object when the byte is known to come first.
Address Memchr(GuestMemory& memory, Address start, int32_t value, uint32_t size) {
  for (; size > 0; ++start, --size) {
    if (*memory.Read(start, 1) == static_cast<uint8_t>(value)) return start;
  }
  return 0;
}

Address Strcpy(GuestMemory& memory, Address to, Text from) {
  memory.StoreString(to, from);
  return to;
}

// The source is a plain address because it needs no NUL within the size, which a Text would
// demand. For "ab" and size 5, three zeros go to offset 2 and then the two letters to the start. A
// source of size or more characters leaves no NUL.
Address Strncpy(GuestMemory& memory, Address to, Address from, uint32_t size) {
  uint32_t length = memory.String(from, size).size();
  Memset(memory, to + length, 0, size - length);
  return Memmove(memory, to, from, length);
}

Address Strncat(GuestMemory& memory, Text to, Address from, uint32_t limit) {
  memory.StoreString(to.address + to.size(), memory.String(from, limit));
  return to.address;
}

Address Strcat(GuestMemory& memory, Text to, Address from) {
  return Strncat(memory, to, from, UINT32_MAX);
}

int32_t Strncmp(GuestMemory& memory, Address a, Address b, uint32_t limit) {
  // Each view ends at its NUL or at the limit, and a shorter view that is a prefix sorts first:
  // "ab" against "abc" gives 0 for limit 2 and -1 for limit 3.
  return Sign(memory.String(a, limit).compare(memory.String(b, limit)));
}

// In the "C" locale the transformed string is the string itself. It is stored only if it fits with
// its NUL, so size 0 just asks for the length and leaves the target alone.
uint32_t Strxfrm(GuestMemory& memory, Address to, Text from, uint32_t size) {
  if (from.size() < size) memory.StoreString(to, from);
  return from.size();
}

int32_t Strcmp(Text a, Text b) { return Sign(a.compare(b)); }
uint32_t Strlen(Text text) { return text.size(); }
Address Strchr(Text text, int32_t c) {
  return Found(text, WithNul(text).find(static_cast<char>(c)));
}
Address Strrchr(Text text, int32_t c) {
  return Found(text, WithNul(text).rfind(static_cast<char>(c)));
}
Address Strstr(Text text, Text part) { return Found(text, text.find(part)); }
Address Strpbrk(Text text, Text set) { return Found(text, text.find_first_of(set)); }
uint32_t Strspn(Text text, Text set) { return std::strspn(text.data(), set.data()); }
uint32_t Strcspn(Text text, Text set) { return std::strcspn(text.data(), set.data()); }
Address Strerror(Process& process, int32_t error) {
  return process.StaticString(std::strerror(error));
}

// The place to go on from is kept in the process between calls, and 0 means that nothing is left.
// For ",a,b" at 0x100 with "," the first call returns 0x101, puts a NUL at 0x102 and keeps 0x103.
// The second returns 0x103 and keeps 0, and the third returns 0.
Address Strtok(Process& process, Address start, Text separators) {
  Address& position = process.tokenPosition;
  if (start != 0) position = start;
  if (position == 0) return 0;
  const char* rest = process.Memory().String(position).data();
  size_t skipped = std::strspn(rest, separators.data());
  size_t length = std::strcspn(rest + skipped, separators.data());
  Address token = position + skipped;
  // This must be read before the NUL is stored, because rest points into the same memory.
  bool isLast = rest[skipped + length] == '\0';
  if (!isLast) process.Memory().Store(token + length, 0, 1);
  position = isLast ? 0 : token + length + 1;
  // The length is 0 only when nothing but separators remained; the position is then 0 already.
  return length == 0 ? 0 : token;
}

template <int (*kTest)(int)>
int32_t Is(int32_t c) {
  // The host's tests are defined only for unsigned char values and EOF, so other values never
  // reach them. EOF gives 0, and a true result is always 1.
  return c >= 0 && c <= UINT8_MAX && kTest(c);
}
int32_t Tolower(int32_t c) { return Is<isupper>(c) ? std::tolower(c) : c; }
int32_t Toupper(int32_t c) { return Is<islower>(c) ? std::toupper(c) : c; }

// Each character is one byte, so the result is 1, or 0 for the NUL. A null text asks whether the
// encoding has shift states, and 0 says that it has none.
int32_t Mbtowc(GuestMemory& memory, Address wide, Address text, uint32_t size) {
  if (text == 0) return 0;
  if (size == 0) return -1;
  uint32_t c = memory.Load(text, 1);
  if (wide != 0) memory.Store(wide, c, kWideCharSize);
  return c != 0;
}

int32_t Mblen(GuestMemory& memory, Address text, uint32_t size) {
  return Mbtowc(memory, 0, text, size);
}

int32_t Wctomb(GuestMemory& memory, Address text, uint16_t wide) {
  if (text == 0) return 0;
  if (wide > UINT8_MAX) return -1;
  memory.Store(text, wide, 1);
  return 1;
}

// Converts between one-byte and two-byte characters and returns the count without the NUL. "ab"
// with limit 5 stores three characters and returns 2; with limit 2 it returns 2 and stores no NUL.
template <unsigned kToSize, unsigned kFromSize>
int32_t ConvertString(GuestMemory& memory, Address to, Address from, uint32_t limit) {
  uint32_t count = 0;
  for (; count < limit; ++count) {
    uint32_t c = memory.Load(from + count * kFromSize, kFromSize);
    // This can only happen when reading wide characters. Those before it have been stored by then.
    if (c > UINT8_MAX) return -1;
    memory.Store(to + count * kToSize, c, kToSize);
    if (c == 0) break;
  }
  return count;
}

constexpr Service kServices[] = {
    Offer<Memmove>("memcpy"),
    Offer<Memmove>("memmove"),
    Offer<Memset>("memset"),
    Offer<Memcmp>("memcmp"),
    Offer<Memchr>("memchr"),
    Offer<Strcpy>("strcpy"),
    Offer<Strncpy>("strncpy"),
    Offer<Strcat>("strcat"),
    Offer<Strncat>("strncat"),
    Offer<Strcmp>("strcmp"),
    Offer<Strcmp>("strcoll"),
    Offer<Strncmp>("strncmp"),
    Offer<Strxfrm>("strxfrm"),
    Offer<Strlen>("strlen"),
    Offer<Strchr>("strchr"),
    Offer<Strrchr>("strrchr"),
    Offer<Strstr>("strstr"),
    Offer<Strpbrk>("strpbrk"),
    Offer<Strspn>("strspn"),
    Offer<Strcspn>("strcspn"),
    Offer<Strtok>("strtok"),
    Offer<Strerror>("strerror"),

    Offer<Is<isalnum>>("isalnum"),
    Offer<Is<isalpha>>("isalpha"),
    Offer<Is<iscntrl>>("iscntrl"),
    Offer<Is<isdigit>>("isdigit"),
    Offer<Is<isgraph>>("isgraph"),
    Offer<Is<islower>>("islower"),
    Offer<Is<isprint>>("isprint"),
    Offer<Is<ispunct>>("ispunct"),
    Offer<Is<isspace>>("isspace"),
    Offer<Is<isupper>>("isupper"),
    Offer<Is<isxdigit>>("isxdigit"),
    Offer<Tolower>("tolower"),
    Offer<Toupper>("toupper"),

    Offer<Mblen>("mblen"),
    Offer<Mbtowc>("mbtowc"),
    Offer<Wctomb>("wctomb"),
    Offer<ConvertString<kWideCharSize, 1>>("mbstowcs"),
    Offer<ConvertString<1, kWideCharSize>>("wcstombs"),
};

}  // namespace

std::span<const Service> StringServices() { return kServices; }
