/*
 * Keeps text in a gap buffer, with line starts, style runs and shared, reference-counted styles in
 * tables beside it, all tied together by byte offsets. The tables do not update one another, so a
 * change to the bytes needs matching calls that shift the lines and the runs. Lines and runs are
 * looked up by the same binary search. Character widths are measured once per font and size and
 * kept in hash tables that all texts share under a lock.
 */
#include "ide/editor/text/TextStorage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

// Styles and run arrays

void TextStyle::Adopt(const TextStyle& from, uint32_t mode) {
  if (mode & STYLE_FAMILY_AND_STYLE) font.SetFamilyAndStyle(from.font.FamilyAndStyle());
  if (mode & STYLE_SIZE) {
    font.SetSize((mode & STYLE_ADD_SIZE) ? font.Size() + from.font.Size() : from.font.Size());
  }
  if (mode & STYLE_SHEAR) font.SetShear(from.font.Shear());
  if (mode & STYLE_COLOR) color = from.color;
  if (mode & STYLE_KIND) kind = from.kind;
}

StyleRunArray* StyleRunArray::Allocate(int32_t count) {
  auto* array = static_cast<StyleRunArray*>(calloc(1, SizeFor(count)));
  if (!array) throw std::bad_alloc();
  array->count = count;
  for (int32_t i = 0; i < count; i++) new (&array->Runs()[i]) StyleRunEntry{0, {}, {}, 0};
  return array;
}

StyleRunArray* StyleRunArray::FromBytes(const void* bytes, size_t size, int32_t textLength) {
  if (size < 4) return nullptr;
  int32_t count;
  memcpy(&count, bytes, 4);
  // The size has to match the count exactly, so the copy holds whole entries. After that, offsets
  // may repeat but not fall, and must lie inside the text: for 10 bytes, 0, 4, 4, 9 pass, while 0,
  // 4, 2 gives null.
  if (count < 0 || size != SizeFor(count)) return nullptr;
  auto* array = static_cast<StyleRunArray*>(malloc(size));
  if (!array) throw std::bad_alloc();
  memcpy(static_cast<void*>(array), bytes, size);
  int32_t previous = 0;
  for (int32_t i = 0; i < count; i++) {
    const int32_t offset = array->Runs()[i].offset;
    if (offset < previous || offset >= textLength) {
      free(array);
      return nullptr;
    }
    previous = offset;
  }
  return array;
}

// The gap buffer

TextGapBuffer::TextGapBuffer()
    : buffer_(static_cast<char*>(malloc(kBlockSize))),
      bufferSize_(kBlockSize),
      gapLength_(kBlockSize),
      scratch_(static_cast<char*>(malloc(1))) {
  if (!buffer_ || !scratch_) throw std::bad_alloc();
}

TextGapBuffer::~TextGapBuffer() {
  free(buffer_);
  free(scratch_);
}

void TextGapBuffer::InsertText(const char* bytes, int32_t length, int32_t offset) {
  if (length <= 0) return;
  offset = std::clamp(offset, 0, textLength_);
  MoveGapTo(offset);
  // The test is <= so that at least one byte of gap remains after the copy. Text writes its
  // closing null into that byte.
  if (gapLength_ <= length) SizeGapTo(length + kBlockSize);
  memcpy(buffer_ + gapStart_, bytes, length);
  gapStart_ += length;
  textLength_ += length;
  gapLength_ -= length;
}

void TextGapBuffer::RemoveText(int32_t from, int32_t to) {
  from = std::clamp(from, 0, textLength_);
  const int32_t count = std::min(to - from, textLength_ - from);
  if (count <= 0) return;
  MoveGapTo(from);
  // The removed bytes lie right behind the moved gap, so it takes them in by counting alone. An
  // overgrown gap is then cut down to give memory back.
  gapLength_ += count;
  textLength_ -= count;
  if (gapLength_ > kBlockSize) SizeGapTo(kBlockSize / 2);
}

void TextGapBuffer::MoveGapTo(int32_t offset) {
  if (offset == gapStart_) return;
  if (offset < gapStart_) {
    // The bytes offset..gapStart move to the end of the gap.
    memmove(buffer_ + offset + gapLength_, buffer_ + offset, gapStart_ - offset);
  } else {
    memmove(buffer_ + gapStart_, buffer_ + gapStart_ + gapLength_, offset - gapStart_);
  }
  gapStart_ = offset;
}

void TextGapBuffer::SizeGapTo(int32_t newGapLength) {
  const int32_t after = textLength_ - gapStart_;
  const int32_t newSize = newGapLength + textLength_;
  // A shrinking gap pulls the text behind it forward before realloc cuts off the end of the block;
  // a growing one pushes it back once realloc has made room. The other order would lose bytes or
  // write past the block.
  if (newGapLength < gapLength_) {
    memmove(buffer_ + gapStart_ + newGapLength, buffer_ + gapStart_ + gapLength_, after);
  }
  char* grown = static_cast<char*>(realloc(buffer_, newSize));
  if (!grown) throw std::bad_alloc();
  buffer_ = grown;
  if (newGapLength > gapLength_) {
    memmove(buffer_ + gapStart_ + newGapLength, buffer_ + gapStart_ + gapLength_, after);
  }
  gapLength_ = newGapLength;
  bufferSize_ = newSize;
}

const char* TextGapBuffer::GetRange(int32_t offset, int32_t length) {
  static const char kEmpty[1] = "";
  if (length <= 0) return kEmpty;
  offset = std::clamp(offset, 0, textLength_);
  length = std::min(length, textLength_ - offset);
  if (length <= 0) return kEmpty;
  if (offset + length <= gapStart_) return buffer_ + offset;
  if (offset >= gapStart_) return buffer_ + offset + gapLength_;
  if (scratchSize_ < length) {
    char* grown = static_cast<char*>(realloc(scratch_, length));
    if (!grown) throw std::bad_alloc();
    scratch_ = grown;
    scratchSize_ = length;
  }
  const int32_t before = gapStart_ - offset;
  memcpy(scratch_, buffer_ + offset, before);
  memcpy(scratch_ + before, buffer_ + gapStart_ + gapLength_, length - before);
  return scratch_;
}

const char* TextGapBuffer::Text() {
  MoveGapTo(textLength_);
  buffer_[textLength_] = '\0';
  return buffer_;
}

bool TextGapBuffer::FindChar(char byte, int32_t from, int32_t* count) const {
  from = std::max(from, 0);
  const int32_t end = std::min(from + *count, textLength_);
  for (int32_t i = from; i < end; i++) {
    if (char(CharAt(i)) == byte) {
      *count = i - from;
      return true;
    }
  }
  return false;
}

namespace {

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

int32_t Utf8SequenceLength(uint8_t lead, uint8_t second, uint8_t third, uint8_t fourth,
                           int32_t available) {
  if (lead < 0x80) return 1;
  int32_t length;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (available < length || second < low || second > high) return 0;
  if (length > 2 && !IsContinuation(third)) return 0;
  if (length > 3 && !IsContinuation(fourth)) return 0;
  return length;
}

int32_t Utf8LengthAt(const TextGapBuffer& text, int32_t offset) {
  if (offset < 0 || offset >= text.Length()) return 1;
  // The sequence may start up to three bytes before the offset.
  for (int32_t start = offset; start >= std::max(0, offset - 3); start--) {
    const uint8_t lead = text.CharAt(start);
    if (start < offset && !IsContinuation(text.CharAt(start + 1))) break;
    if (IsContinuation(lead)) continue;
    const int32_t length = Utf8SequenceLength(lead, text.CharAt(start + 1), text.CharAt(start + 2),
                                              text.CharAt(start + 3), text.Length() - start);
    // The sequence counts if it covers offset. For C3 A9 asked at the second byte, the search
    // steps back to C3 and returns 2; a stray continuation byte after a plain letter returns 1.
    return start + length > offset ? length : 1;
  }
  return 1;
}

// Lines

void LineTable::InsertLines(const LineEntry* entries, int32_t n, int32_t index) {
  entries_.Insert(index, entries, n);
}

void LineTable::RemoveLines(int32_t index, int32_t n) {
  index = std::clamp(index, 0, Count() - 1);
  n = std::min(n, Count() - index);
  if (n <= 0) return;
  entries_.Remove(index, n);
}

namespace {

// The search of lines and runs: the last entry whose key is at or below the key, within 0..last.
template <class Key>
int32_t SearchEntries(int32_t count, bool lastMayMatch, Key keyAt, decltype(keyAt(0)) key) {
  // Without lastMayMatch the last entry is a closing bound and not an answer, as for lines; runs
  // have no such entry. For lines at 0, 10, 20 and a closing 30, offsets 25 and 40 both give 2,
  // and a key below the first gives 0.
  int32_t lo = 0, hi = lastMayMatch ? count : count - 1, mid = 0;
  while (lo < hi) {
    mid = (lo + hi) / 2;
    if (key < keyAt(mid)) {
      hi = mid;
    } else if ((lastMayMatch && mid == count - 1) || key < keyAt(mid + 1)) {
      break;
    } else {
      lo = mid + 1;
    }
  }
  return mid;
}

}  // namespace

int32_t LineTable::OffsetToLine(int32_t offset) const {
  return SearchEntries(
      Count(), false, [this](int32_t i) { return entries_[i].offset; }, offset);
}

int32_t LineTable::PixelToLine(float y) const {
  return SearchEntries(
      Count(), false, [this](int32_t i) { return entries_[i].top; }, y);
}

void LineTable::BumpOffsets(int32_t delta, int32_t fromIndex) {
  entries_.ShiftFrom(std::max(fromIndex, 0), {delta, 0});
}

void LineTable::BumpTops(float delta, int32_t fromIndex) {
  // A line laid out again at its old height moves nothing below it, however long the text.
  if (delta == 0) return;
  entries_.ShiftFrom(std::max(fromIndex, 0), {0, delta});
}

void LineTable::RemoveLineRange(int32_t from, int32_t to) {
  const int32_t a = OffsetToLine(from);
  const int32_t b = OffsetToLine(to);
  // Lines that start after from and up to to join line a. With starts 0, 10, 20 and 30, removing
  // 5..25 drops 10 and 20, and the shift by -20 moves 30 to 10.
  if (b > a) RemoveLines(a + 1, b - a);
  BumpOffsets(from - to, a + 1);
}

// Styles

int32_t StyleTable::FindStyle(const TextStyle& style) const {
  for (int32_t i = 0; i < Count(); i++) {
    if (records_[i].style == style) return i;
  }
  return -1;
}

int32_t StyleTable::AddStyle(const TextStyle& style) {
  // Unused records match too, so a style can return at its old index. No reference is counted
  // here; until a run takes one, the slot of an unused record may go to another new style.
  if (const int32_t found = FindStyle(style); found >= 0) return found;
  const font_height height = style.font.Height();
  StyleRecord record{0, std::ceil(height.ascent),
                     std::ceil(height.descent) + std::ceil(height.leading), style};
  for (int32_t i = 0; i < Count(); i++) {
    if (records_[i].refCount < 1) {
      records_[i] = record;
      return i;
    }
  }
  records_.push_back(record);
  return Count() - 1;
}

// Runs

int32_t StyleRuns::RunIndexAt(int32_t offset) const {
  if (Count() < 2) return 0;
  return SearchEntries(
      Count(), true, [this](int32_t i) { return runs_[i].offset; }, offset);
}

void StyleRuns::SyncNullStyle(int32_t offset) {
  if (Count() > 0 && !nullStyleValid_) {
    nullStyle_ = StyleOf(RunIndexAt(offset));
    nullStyleValid_ = true;
  }
}

void StyleRuns::SetNullStyle(uint32_t mode, const TextStyle& style, int32_t offset) {
  // The style comes from the character before the caret, which typing continues. A null style that
  // is already valid is built upon, so a new color followed by a new size gives both.
  if (Count() > 0 && !nullStyleValid_) nullStyle_ = StyleOf(RunIndexAt(offset - 1));
  nullStyle_.Adopt(style, mode);
  nullStyleValid_ = true;
}

void StyleRuns::InsertRun(int32_t index, StyleRun run) {
  runs_.Insert(index, &run, 1);
  styles_.Ref(run.styleIndex);
}

void StyleRuns::SetStyleOf(int32_t index, int32_t styleIndex) {
  runs_.Set(index, {runs_[index].offset, styleIndex});
}

void StyleRuns::SetStyleRange(int32_t start, int32_t end, int32_t textLength, uint32_t mode,
                              const TextStyle* given) {
  const TextStyle style = given ? *given : nullStyle_;
  if (start == end) {
    SetNullStyle(mode, style, start);
    return;
  }
  DropCache();
  if (Count() == 0) {
    InsertRun(0, {start, styles_.AddStyle(style)});
    return;
  }
  int32_t pos = start;
  int32_t i = RunIndexAt(start);
  int32_t runEnd;
  int32_t changed;
  // Walks the runs touched by the range; end must not pass textLength, or the walk leaves the
  // table. With one run A at 0 in 20 bytes, setting B on 5..8 inserts B at 5 and A again at 8.
  do {
    const int32_t runStart = runs_[i].offset;
    const int32_t old = runs_[i].styleIndex;
    runEnd = i + 1 < Count() ? runs_[i + 1].offset : textLength;
    TextStyle merged = styles_[old].style;
    merged.Adopt(style, mode);
    changed = styles_.AddStyle(merged);
    if (pos == runStart && i > 0 && runs_[i - 1].styleIndex == changed) {
      RemoveRuns(i, 1);
      i--;
    }
    if (changed != old) {
      if (runStart < pos) {
        InsertRun(++i, {pos, changed});
      } else {
        SetStyleOf(i, changed);
        styles_.Ref(changed);
      }
      if (end < runEnd) InsertRun(i + 1, {end, old});
    }
    pos = runEnd;
    i++;
  } while (runEnd < end);
  // A following run that already has the new style is merged into the range. With A at 0 and B at
  // 10, setting B on 4..10 leaves A at 0 and B at 4.
  if (end == runEnd && i < Count() && runs_[i].styleIndex == changed) RemoveRuns(i, 1);
}

StyleRunArray* StyleRuns::GetStyleRange(int32_t start, int32_t end) const {
  if (Count() == 0) return StyleRunArray::Allocate(0);
  const int32_t first = RunIndexAt(start);
  const int32_t last = std::max(RunIndexAt(end), first);
  StyleRunArray* array = StyleRunArray::Allocate(last - first + 1);
  for (int32_t i = first; i <= last; i++) {
    const TextStyle& style = StyleOf(i);
    array->Runs()[i - first] = {std::max(runs_[i].offset - start, 0), style.font, style.color,
                                style.kind};
  }
  return array;
}

void StyleRuns::RemoveStyleRange(int32_t from, int32_t to) {
  // Here b is the run before the one that holds to. With starts 0, 5 and 10, removing 3..12 drops
  // the run at 5 and puts the one at 10 at 3. Removing 6..8 stays within one run, so b is a - 1
  // and 10 just shifts to 8.
  int32_t a = RunIndexAt(from);
  int32_t b = RunIndexAt(to) - 1;
  if (b - a > 0) {
    RemoveRuns(a + 1, b - a);
    b = a;
  }
  BumpOffsets(from - to, a + 1);
  if (a == b && a + 1 < Count()) runs_.Set(a + 1, {from, runs_[a + 1].styleIndex});
  // If nothing of run a is left, the next run now starts at the same offset and a goes. It may
  // become -1, hence the test before the neighbors are compared.
  if (a + 1 < Count() && runs_[a + 1].offset == runs_[a].offset) {
    RemoveRuns(a, 1);
    a--;
  }
  if (a >= 0 && a + 1 < Count() && runs_[a].styleIndex == runs_[a + 1].styleIndex) {
    RemoveRuns(a + 1, 1);
  }
  DropCache();
}

void StyleRuns::TrimToLength(int32_t textLength) {
  int32_t keep = Count();
  while (keep > 1 && runs_[keep - 1].offset >= textLength) keep--;
  if (keep < Count()) RemoveRuns(keep, Count() - keep);
}

void StyleRuns::BumpOffsets(int32_t delta, int32_t fromRun) {
  runs_.ShiftFrom(std::max(fromRun, 0), {delta});
  DropCache();
}

int32_t StyleRuns::GetRun(int32_t offset, int32_t length, const QoFont** font, float* ascent,
                          float* descent) {
  if (length <= 0 || Count() == 0) return 0;
  int32_t index;
  // The cache spares the search for repeated questions about one run. The last run is not cached,
  // because it ends with the text, whose length is not known here.
  if (offset >= cacheStart_ && offset < cacheEnd_) {
    index = cacheIndex_;
  } else {
    index = RunIndexAt(offset);
    if (index + 1 < Count()) {
      cacheStart_ = runs_[index].offset;
      cacheEnd_ = runs_[index + 1].offset;
      cacheIndex_ = index;
    } else {
      DropCache();
    }
  }
  const StyleRecord& record = styles_[runs_[index].styleIndex];
  *font = &record.style.font;
  *ascent = record.ascent;
  *descent = record.descent;
  if (index + 1 == Count()) return length;
  return std::min(runs_[index + 1].offset - offset, length);
}

StyleRuns::RunStyle StyleRuns::RunAt(int32_t index) const {
  if (Count() == 0) return {0, &nullStyle_};
  return {runs_[index].offset, &StyleOf(index)};
}

void StyleRuns::RemoveRuns(int32_t index, int32_t n) {
  for (int32_t i = index; i < index + n; i++) styles_.Unref(runs_[i].styleIndex);
  runs_.Remove(index, n);
  DropCache();
}

// The width cache

namespace {

struct FontWidths {
  uint32_t familyAndStyle;
  float size;
  int32_t used = 0;
  struct Entry {
    int32_t key;
    float escapement;
  };
  std::vector<Entry> table = std::vector<Entry>(128, Entry{-1, 0});
};

std::mutex widthsLock;  // "widthslock"
std::vector<FontWidths>& Fonts() {
  static std::vector<FontWidths> fonts;
  return fonts;
}

uint32_t Slot(uint32_t key, size_t tableSize) {
  const uint32_t d = key >> 24;
  const uint32_t h = (key << 3) ^ (((key >> 15) + 3 * d) ^ ((key >> 6) - 22 * d));
  return h & (tableSize - 1);
}

FontWidths::Entry& Probe(std::vector<FontWidths::Entry>& table, int32_t key) {
  // Steps on from the hashed slot to the key or to a free entry, marked -1. It ends because
  // Escapement keeps part of the table free, and the mask works because sizes are powers of two.
  for (uint32_t i = Slot(key, table.size());; i = (i + 1) & (table.size() - 1)) {
    if (table[i].key == key || table[i].key == -1) return table[i];
  }
}

// Adding a font may move the records, so the reference is good until the next addition; Width uses
// it within one locked call.
FontWidths& FontRecord(const QoFont& font) {
  for (FontWidths& record : Fonts()) {
    if (record.familyAndStyle == font.FamilyAndStyle() && record.size == font.Size()) return record;
  }
  Fonts().push_back({font.FamilyAndStyle(), font.Size()});
  return Fonts().back();
}

float Escapement(FontWidths& record, const QoFont& font, int32_t key, const char* bytes,
                 int32_t length) {
  FontWidths::Entry& entry = Probe(record.table, key);
  if (entry.key == key) return entry.escapement;
  entry = {key, font.StringWidth({bytes, size_t(length)}) / font.Size()};
  // Copied because growing replaces the table that entry refers to. Growth comes at 70 percent:
  // with 128 slots, the 90th entry gives 900 against 896 and doubles the table.
  const float escapement = entry.escapement;
  if (++record.used * 10 >= int32_t(record.table.size()) * 7) {
    std::vector<FontWidths::Entry> grown(record.table.size() * 2, {-1, 0});
    for (const FontWidths::Entry& old : record.table) {
      if (old.key != -1) Probe(grown, old.key) = old;
    }
    record.table = std::move(grown);
  }
  return escapement;
}

}  // namespace

float WidthCache::Width(TextGapBuffer& text, int32_t from, int32_t length, const QoFont& font) {
  if (length < 1 || font.Size() <= 0) return 0;
  const char* bytes = text.GetRange(from, length);
  length = std::min(length, text.Length() - std::max(from, 0));
  const std::lock_guard guard(widthsLock);
  FontWidths& record = FontRecord(font);
  float width = 0;
  for (int32_t i = 0; i < length;) {
    int32_t n = 1;
    const auto lead = uint8_t(bytes[i]);
    if (lead >= 0x80) {
      auto at = [&](int32_t k) { return i + k < length ? uint8_t(bytes[i + k]) : uint8_t(0); };
      n = std::max(Utf8SequenceLength(lead, at(1), at(2), at(3), length - i), 1);
    }
    if (lead != '\t') {
      uint32_t key = 0;  // the first byte in the low-order byte
      // The bytes C3 A9 make the key A9C3 in hex. No key equals the free mark -1, since four-byte
      // keys come from valid sequences, whose lead is at most F4.
      for (int32_t k = 0; k < n; k++) key |= uint32_t(uint8_t(bytes[i + k])) << (8 * k);
      width += Escapement(record, font, key, bytes + i, n) * font.Size();
    }
    i += n;
  }
  return width;
}

// Gives 0 for a font and size not measured yet, and unlike FontRecord adds no record for it.
int32_t WidthCache::TableSizeOf(const QoFont& font) {
  const std::lock_guard guard(widthsLock);
  for (const FontWidths& record : Fonts()) {
    if (record.familyAndStyle == font.FamilyAndStyle() && record.size == font.Size()) {
      return record.table.size();
    }
  }
  return 0;
}
