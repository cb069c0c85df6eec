#include "ide/editor/regex/LiteralSearch.h"

#include <array>
#include <cstring>

namespace {

// How often a byte turns up in source text and prose, roughly: the higher, the more often. Only
// the order counts.
constexpr std::array<uint8_t, 256> kCommonness = [] {
  std::array<uint8_t, 256> rank{};
  for (int c = 0; c < 256; c++) rank[c] = c < 0x80 ? 20 : 10;
  auto set = [&rank](const char* bytes, uint8_t value) {
    for (; *bytes; bytes++) rank[uint8_t(*bytes)] = value;
  };
  set("!\"#$%&'+-/:<>?@[\\]^`|~", 60);
  set("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 80);
  set("0123456789", 90);
  set("(),;=*{}", 110);
  set(".", 120);
  set("_", 130);
  set("jqxz", 100);
  set("bgkvwy", 140);
  set("cdfhlmpu", 180);
  set("\t\n", 170);
  set("aeinorst", 210);
  set(" ", 255);
  return rank;
}();

// The index of the literal's byte that is likely to stand in the fewest places.
int32_t RarestByte(const char* literal, int32_t length) {
  int32_t rarest = 0;
  for (int32_t i = 1; i < length; i++) {
    if (kCommonness[uint8_t(literal[i])] < kCommonness[uint8_t(literal[rarest])]) rarest = i;
  }
  return rarest;
}

}  // namespace

int32_t FindLiteralForward(const char* text, int32_t from, int32_t limit, const char* literal,
                           int32_t length) {
  if (length <= 0 || from < 0 || limit - from < length) return -1;
  const int32_t rare = RarestByte(literal, length);
  // The rare byte of a match at `at` stands at at + rare, for every `at` in [from, limit - length].
  const char* scan = text + from + rare;
  const char* const end = text + (limit - length) + rare + 1;
  while (scan < end) {
    const auto* hit = static_cast<const char*>(memchr(scan, literal[rare], size_t(end - scan)));
    if (!hit) return -1;
    const char* at = hit - rare;
    if (memcmp(at, literal, size_t(length)) == 0) return int32_t(at - text);
    scan = hit + 1;
  }
  return -1;
}
