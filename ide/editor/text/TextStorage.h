// What a styled text view stores: the text in a gap buffer, the laid-out lines, the shared styles
// with their reference counts, the runs that give text ranges their styles, and the width cache
// that all views share.
#pragma once

#include <cstdint>
#include <vector>

#include "ide/app/services/TextEngine.h"
#include "ide/editor/text/GapArray.h"

// The text, with a gap at the place of the last edit so that edits there move nothing.
class TextGapBuffer {
 public:
  static constexpr int32_t kBlockSize = 2048;

  TextGapBuffer();
  ~TextGapBuffer();
  TextGapBuffer(const TextGapBuffer&) = delete;
  TextGapBuffer& operator=(const TextGapBuffer&) = delete;

  // The offset is clamped to the text.
  void InsertText(const char* bytes, int32_t length, int32_t offset);
  void RemoveText(int32_t from, int32_t to);
  void MoveGapTo(int32_t offset);
  void SizeGapTo(int32_t newGapLength);
  // Contiguous bytes: in place when they lie on one side of the gap, else a copy in the scratch
  // block. Valid until the next call.
  const char* GetRange(int32_t offset, int32_t length);
  // The whole text, NUL-terminated; moves the gap to the end.
  const char* Text();
  // 0 outside the text.
  uint8_t CharAt(int32_t offset) const {
    if (offset < 0 || offset >= textLength_) return 0;
    return buffer_[offset < gapStart_ ? offset : offset + gapLength_];
  }
  // Looks at count bytes from `from`; on a hit sets count to its index relative to `from`.
  bool FindChar(char byte, int32_t from, int32_t* count) const;

  int32_t Length() const { return textLength_; }
  int32_t GapStart() const { return gapStart_; }
  int32_t GapLength() const { return gapLength_; }

 private:
  int32_t textLength_ = 0;
  char* buffer_;
  int32_t bufferSize_;
  int32_t gapStart_ = 0;
  int32_t gapLength_;
  char* scratch_;
  int32_t scratchSize_ = 0;
};

struct LineEntry {
  int32_t offset;  // where the line starts
  float top;       // relative to the top of the text rectangle
  float ascent;
};

// What an edit moves of the lines after it.
struct LineShift {
  int32_t offset;
  float top;
};
inline LineEntry operator+(LineEntry entry, LineShift by) {
  return {entry.offset + by.offset, entry.top + by.top, entry.ascent};
}
inline LineEntry operator-(LineEntry entry, LineShift by) {
  return {entry.offset - by.offset, entry.top - by.top, entry.ascent};
}
inline LineShift operator+(LineShift a, LineShift b) {
  return {a.offset + b.offset, a.top + b.top};
}

// The laid-out lines, ending in a sentinel whose offset is the text's length and whose top is the
// height of all lines. A key shifts the lines after it in one step, however long the text.
class LineTable {
 public:
  static constexpr int32_t kBlockSize = 20;

  // An entry as it reads, written back when assigned whole: `lines[i] = {offset, top, ascent}`.
  class Slot {
   public:
    Slot(LineTable& table, int32_t index, LineEntry entry)
        : offset(entry.offset),
          top(entry.top),
          ascent(entry.ascent),
          table_(table),
          index_(index) {}
    Slot& operator=(const LineEntry& entry) {
      table_.Set(index_, entry);
      return *this;
    }
    operator LineEntry() const { return {offset, top, ascent}; }

    const int32_t offset;
    const float top;
    const float ascent;

   private:
    LineTable& table_;
    int32_t index_;
  };

  LineTable() : entries_(2, kBlockSize) {}

  int32_t Count() const { return entries_.Count(); }
  LineEntry operator[](int32_t index) const { return entries_[index]; }
  Slot operator[](int32_t index) { return {*this, index, entries_[index]}; }
  void Set(int32_t index, const LineEntry& entry) { entries_.Set(index, entry); }
  void SetAscent(int32_t index, float ascent) {
    LineEntry entry = entries_[index];
    entry.ascent = ascent;
    entries_.Set(index, entry);
  }

  void InsertLines(const LineEntry* entries, int32_t n, int32_t index);
  void RemoveLines(int32_t index, int32_t n);
  // Both lie in 0..count-2.
  int32_t OffsetToLine(int32_t offset) const;
  int32_t PixelToLine(float y) const;
  void BumpOffsets(int32_t delta, int32_t fromIndex);
  void BumpTops(float delta, int32_t fromIndex);
  void RemoveLineRange(int32_t from, int32_t to);

 private:
  GapArray<LineEntry, LineShift> entries_;
};

struct StyleRecord {
  int32_t refCount = 0;  // below 1: free for reuse
  float ascent = 0;
  float descent = 0;  // with the leading
  TextStyle style;
};

class StyleTable {
 public:
  int32_t Count() const { return records_.size(); }
  const StyleRecord& operator[](int32_t index) const { return records_[index]; }
  // The first equal style, or -1.
  int32_t FindStyle(const TextStyle& style) const;
  // Finds or adds the style; a new one takes the first free record. Its count is left alone.
  int32_t AddStyle(const TextStyle& style);
  void Ref(int32_t index) { records_[index].refCount++; }
  void Unref(int32_t index) { records_[index].refCount--; }

 private:
  std::vector<StyleRecord> records_;
};

struct StyleRun {
  int32_t offset;
  int32_t styleIndex;
};

// What an edit moves of the runs after it.
struct RunShift {
  int32_t offset;
};
inline StyleRun operator+(StyleRun run, RunShift by) {
  return {run.offset + by.offset, run.styleIndex};
}
inline StyleRun operator-(StyleRun run, RunShift by) {
  return {run.offset - by.offset, run.styleIndex};
}
inline RunShift operator+(RunShift a, RunShift b) { return {a.offset + b.offset}; }

// The runs of styles over a text, in ascending offset order, and the style of typed text. A key
// shifts the runs after it in one step, however long the text.
class StyleRuns {
 public:
  static constexpr int32_t kBlockSize = 20;

  explicit StyleRuns(const TextStyle& nullStyle) : runs_(0, kBlockSize), nullStyle_(nullStyle) {}

  int32_t Count() const { return runs_.Count(); }
  StyleRun operator[](int32_t index) const { return runs_[index]; }
  const StyleTable& Styles() const { return styles_; }
  const TextStyle& StyleOf(int32_t run) const { return styles_[runs_[run].styleIndex].style; }

  // The run that holds the offset; 0 with fewer than two runs.
  int32_t RunIndexAt(int32_t offset) const;
  void SyncNullStyle(int32_t offset);
  void SetNullStyle(uint32_t mode, const TextStyle& style, int32_t offset);
  void InvalidateNullStyle() {
    if (Count() > 0) nullStyleValid_ = false;
  }
  void GetNullStyle(TextStyle* style) const { *style = nullStyle_; }
  bool IsNullStyleValid() const { return nullStyleValid_; }
  // Null for the null style.
  void SetStyleRange(int32_t start, int32_t end, int32_t textLength, uint32_t mode,
                     const TextStyle* style);
  // One entry for each run from the one holding start to the one holding end. Free it.
  StyleRunArray* GetStyleRange(int32_t start, int32_t end) const;
  void RemoveStyleRange(int32_t from, int32_t to);
  // Removes the runs that start at or past the end of the text, but for the first.
  void TrimToLength(int32_t textLength);
  void BumpOffsets(int32_t delta, int32_t fromRun);
  // The bytes from offset to the end of its run, at most length (all of it for the last run);
  // reports the run's font and its height.
  int32_t GetRun(int32_t offset, int32_t length, const QoFont** font, float* ascent,
                 float* descent);
  struct RunStyle {
    int32_t offset;
    const TextStyle* style;
  };
  RunStyle RunAt(int32_t index) const;
  void RemoveRuns(int32_t index, int32_t n);

 private:
  void InsertRun(int32_t index, StyleRun run);
  void SetStyleOf(int32_t index, int32_t styleIndex);
  void DropCache() { cacheEnd_ = -256; }

  GapArray<StyleRun, RunShift> runs_;
  StyleTable styles_;
  bool nullStyleValid_ = true;
  TextStyle nullStyle_;
  int32_t cacheStart_ = 0;
  int32_t cacheEnd_ = -256;
  int32_t cacheIndex_ = 0;
};

// The widths of characters, once per font and character, for the whole application.
namespace WidthCache {
// The width of the bytes from..from+length of the text in the font; tabs count nothing.
float Width(TextGapBuffer& text, int32_t from, int32_t length, const QoFont& font);
// How many entries the table of a font holds now, for tests; 0 for a font not yet met.
int32_t TableSizeOf(const QoFont& font);
}  // namespace WidthCache

// The length of the well-formed UTF-8 sequence that starts with these bytes, of which `available`
// are in the text, or 0.
int32_t Utf8SequenceLength(uint8_t lead, uint8_t second, uint8_t third, uint8_t fourth,
                           int32_t available);
// The length (1 to 4) of the well-formed UTF-8 sequence of a text that holds the offset, else 1.
int32_t Utf8LengthAt(const TextGapBuffer& text, int32_t offset);
