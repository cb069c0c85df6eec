// The plain search of Find: a bad-character skip search, forwards and backwards, with case folding
// by a 256-entry upper-case table, and the word test of Entire Word. Forwards with case, the
// literal search of the regular expressions finds the same match faster.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "ide/editor/find/FindEngine.h"
#include "ide/editor/regex/LiteralSearch.h"
#include "ide/editor/text/TextStorage.h"

namespace {

using FoldTable = std::array<uint8_t, 256>;

// Lower to upper case of the accented letters of the 8-bit character set that older source files
// were written in.
constexpr uint8_t kAccentedPairs[][2] = {
    {0x87, 0xE7}, {0x88, 0xCB}, {0x89, 0xE5}, {0x8A, 0x80}, {0x8B, 0xCC}, {0x8C, 0x81},
    {0x8D, 0x82}, {0x8E, 0x83}, {0x8F, 0xE9}, {0x90, 0xE6}, {0x91, 0xE8}, {0x92, 0xEA},
    {0x93, 0xED}, {0x94, 0xEB}, {0x95, 0xEC}, {0x96, 0x84}, {0x97, 0xEE}, {0x98, 0xF1},
    {0x99, 0xEF}, {0x9A, 0x85}, {0x9C, 0xF2}, {0x9D, 0xF4}, {0x9E, 0xF3}, {0x9F, 0x86},
    {0xBE, 0xAE}, {0xBF, 0xAF}, {0xCF, 0xCE}, {0xD8, 0xD9},
};

constexpr FoldTable MakeFoldTable(bool accented) {
  FoldTable table{};
  for (int c = 0; c < 256; c++) table[c] = uint8_t(c);
  for (int c = 'a'; c <= 'z'; c++) table[c] = uint8_t(c - 'a' + 'A');
  if (accented) {
    for (const auto& pair : kAccentedPairs) table[pair[0]] = pair[1];
  }
  return table;
}

constexpr FoldTable kIdentity = [] {
  FoldTable table{};
  for (int c = 0; c < 256; c++) table[c] = uint8_t(c);
  return table;
}();
constexpr FoldTable kAsciiFold = MakeFoldTable(false);
constexpr FoldTable kAccentedFold = MakeFoldTable(true);

bool IsWellFormedUtf8(const char* text, int32_t length) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  for (int32_t i = 0; i < length;) {
    auto at = [&](int32_t k) { return i + k < length ? p[i + k] : uint8_t(0); };
    const int32_t step = Utf8SequenceLength(p[i], at(1), at(2), at(3), length - i);
    if (step == 0) return false;
    i += step;
  }
  return true;
}

// Folding the accented letters of the old table into UTF-8 text would take one letter's bytes for
// another's, so a pattern in UTF-8 folds ASCII letters alone.
const FoldTable& FoldFor(const char* pattern, int32_t length, bool caseSensitive) {
  if (caseSensitive) return kIdentity;
  return IsWellFormedUtf8(pattern, length) ? kAsciiFold : kAccentedFold;
}

uint8_t At(const char* text, int32_t offset) { return uint8_t(text[offset]); }

// The LFs in [from, to), eight bytes at a time: each byte of a word that equals LF leaves a 1 in
// its lowest bit, and the bytes of the words' sum are added up before any of them can overflow.
int32_t CountNewlines(const char* from, const char* to) {
  constexpr uint64_t kOnes = 0x0101010101010101, kLows = 0x7F7F7F7F7F7F7F7F;
  constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FF, kOnesOfPairs = 0x0001000100010001;
  constexpr int32_t kMostWordsPerSum = 255;
  int32_t count = 0;
  while (to - from >= 8) {
    uint64_t sums = 0;
    for (int32_t words = 0; words < kMostWordsPerSum && to - from >= 8; words++, from += 8) {
      uint64_t word;
      memcpy(&word, from, sizeof word);
      word ^= kOnes * '\n';
      // A byte's top bit ends up set exactly when the byte is 0.
      sums += ~(((word & kLows) + kLows) | word | kLows) >> 7;
    }
    // Eight sums of up to 255 each, added in pairs so that none overflows.
    const uint64_t pairs = (sums & kEvenBytes) + ((sums >> 8) & kEvenBytes);
    count += int32_t((pairs * kOnesOfPairs) >> 48);
  }
  for (; from < to; from++) count += *from == '\n';
  return count;
}

}  // namespace

bool IsNonWordChar(uint8_t c) { return !std::isalnum(c) && c != '_'; }

int32_t PlainSearchForward(const char* pattern, int32_t patternLength, const char* text,
                           int32_t limit, int32_t start, bool caseSensitive) {
  if (patternLength <= 0 || start < 0 || start >= limit) return -1;
  // With case the skip search would find the same match, only more slowly.
  if (caseSensitive) return FindLiteralForward(text, start, limit, pattern, patternLength);
  const FoldTable& fold = FoldFor(pattern, patternLength, caseSensitive);
  int32_t skip[256];
  std::fill(std::begin(skip), std::end(skip), patternLength);
  for (int32_t j = 0; j < patternLength; j++) skip[fold[At(pattern, j)]] = patternLength - 1 - j;

  int64_t pos = int64_t(start) + patternLength - 1;
  int32_t j = patternLength - 1;
  while (pos < limit) {
    const uint8_t c = fold[At(text, int32_t(pos))];
    if (c == fold[At(pattern, j)]) {
      if (j == 0) return int32_t(pos);
      pos--;
      j--;
    } else {
      pos += std::max(patternLength - j, skip[c]);
      j = patternLength - 1;
    }
  }
  return -1;
}

int32_t PlainSearchBackward(const char* pattern, int32_t patternLength, const char* text,
                            int32_t /*limit*/, int32_t start, bool caseSensitive) {
  if (patternLength <= 0) return -1;
  const FoldTable& fold = FoldFor(pattern, patternLength, caseSensitive);
  // skip[c] is where c first occurs in the pattern.
  int32_t skip[256];
  std::fill(std::begin(skip), std::end(skip), patternLength);
  for (int32_t j = patternLength - 1; j >= 0; j--) skip[fold[At(pattern, j)]] = j;

  int32_t pos = start - patternLength;
  int32_t i = 0;
  while (pos >= 0) {
    const uint8_t c = fold[At(text, pos)];
    if (c == fold[At(pattern, i)]) {
      pos++;
      if (++i == patternLength) return pos - patternLength;
    } else {
      pos -= std::max(i + 1, skip[c]);
      i = 0;
    }
  }
  return -1;
}

int32_t PlainFind(const char* pattern, int32_t patternLength, const char* text, int32_t limit,
                  int32_t start, bool forward, bool entireWord, bool caseSensitive) {
  if (patternLength <= 0) return -1;
  auto search = [&](int32_t from) {
    return forward ? PlainSearchForward(pattern, patternLength, text, limit, from, caseSensitive)
                   : PlainSearchBackward(pattern, patternLength, text, limit, from, caseSensitive);
  };
  if (!entireWord ||
      (IsNonWordChar(At(pattern, 0)) && IsNonWordChar(At(pattern, patternLength - 1)))) {
    return search(start);
  }
  auto standsAlone = [&](int32_t at) {
    const bool before = at == 0 || IsNonWordChar(At(text, at - 1));
    const int32_t after = at + patternLength;
    return before && (after >= limit || IsNonWordChar(At(text, after)));
  };
  // A rejected match may overlap the next one that stands alone, so the search goes on one byte
  // further (forward) or from just before its end (backward).
  for (int32_t at = search(start); at >= 0;) {
    if (standsAlone(at)) return at;
    at = search(forward ? at + 1 : at + patternLength - 1);
  }
  return -1;
}

bool TextMatchesPattern(const char* pattern, const char* text, bool ignoreCase) {
  const int32_t length = int32_t(std::char_traits<char>::length(pattern));
  const FoldTable& fold = FoldFor(pattern, length, !ignoreCase);
  for (int32_t i = 0; i < length; i++) {
    if (text[i] == '\0' || fold[At(pattern, i)] != fold[At(text, i)]) return false;
  }
  return true;
}

int32_t CountLinesBefore(const char* text, int32_t end, int32_t count, int32_t* lineStart) {
  if (end <= *lineStart) return count;
  const char* from = text + *lineStart;
  const auto* last = static_cast<const char*>(memrchr(from, '\n', size_t(end - *lineStart)));
  if (!last) return count;
  *lineStart = int32_t(last - text) + 1;
  return count + CountNewlines(from, last + 1);
}

int32_t LineEndOffset(const char* text, int32_t from, int32_t length) {
  int32_t at = from;
  while (at < length && text[at] != '\0' && text[at] != '\n' && text[at] != '\r') at++;
  return at;
}
