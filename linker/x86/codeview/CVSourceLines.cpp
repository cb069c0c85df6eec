/*
 * Turns COFF line numbers into CodeView source line tables, and lists the source files of all
 * modules. RangeCollector walks an object's symbols once and groups the functions that are in the
 * image by source file. The writers then go through these groups in the same order each time,
 * because extents, section numbers and line tables match up by position alone. Offsets that are
 * not yet known are reserved as zeros and filled in when their target is reached. The file names
 * stay views into the object, which has to outlive them.
 */
#include "linker/x86/codeview/CVSourceLines.h"

namespace {

// The lines of one function. Its offsets count from the start of the contribution.
struct LineRange {
  const Contribution* code = nullptr;
  uint32_t start = 0;
  uint32_t end = 0;
  uint16_t baseLine = 0;
  ByteReader lines;
};

struct SourceFile {
  std::string_view name;
  std::vector<LineRange> ranges;
};

// A function is described by the symbols ".bf", ".lf" and ".ef", and lies in the last ".file".
class RangeCollector {
 public:
  explicit RangeCollector(const ObjFile& object)
      : object_(object), linesUsed_(object.sections.size()) {}

  std::vector<SourceFile> Collect() {
    for (const InputSymbol& symbol : object_.symbols) {
      if (symbol.storageClass == COFFStorageClass::File) {
        fileName_ = AsText(object_.Aux(symbol).All());
        // The name is padded with zeros. If there is nothing else, find gives npos, and adding 1
        // wraps to 0, which leaves an empty name.
        fileName_ = fileName_.substr(0, fileName_.find_last_not_of('\0') + 1);
      } else if (symbol.storageClass == COFFStorageClass::Function) {
        const Contribution* code = object_.Section(symbol.section);
        if (code && code->IsInImage()) TakeBoundary(symbol, *code);
      }
    }
    return std::move(files_);
  }

 private:
  void TakeBoundary(const InputSymbol& symbol, const Contribution& code) {
    if (symbol.name == ".bf") {
      // This starts a new range without an end or lines; they follow from ".lf" and ".ef", which
      // have to lie in the same section.
      range_ = {&code, symbol.value, 0, object_.AuxRecord<COFFBoundaryAux>(symbol).line};
    } else if (range_.code != &code) {
      throw MalformedInput();
    } else if (symbol.name == ".lf") {
      // The value of ".lf" is a count of line entries, not an address. Section numbers start at 1,
      // hence the subtraction.
      TakeLines(code, uint16_t(symbol.value), linesUsed_[symbol.section - 1]);
    } else if (symbol.name == ".ef") {
      // The end is the last offset that belongs to the range: with ".ef" at 0x40 it is 0x3F. The
      // range is stored only here, so a function without ".ef" yields none.
      range_.end = symbol.value - 1;
      CurrentFile().ranges.push_back(range_);
    }
  }

  // A first entry with line 0 stands for the function's symbol.
  void TakeLines(const Contribution& code, uint32_t count, uint32_t& used) {
    const uint32_t size = count * COFFLineNumber::kSize;
    // The functions of a section have their entries one after another, so each starts where the
    // bytes used so far end.
    range_.lines = ByteReader(code.lines, Endian::Little).Slice(used, size);
    used += size;
    ByteReader rest = range_.lines;
    // That entry holds a symbol index in place of an address, so it must not reach the line table.
    // Reading it has already moved the copy past it.
    if (count && Record_Read<COFFLineNumber>(rest).line == 0) range_.lines = rest;
  }

  SourceFile& CurrentFile() {
    // The size before the insertion is the index that a new file gets. A name met again leads back
    // to its first entry, so its ranges come together. Indexes stay good when the vector grows, as
    // pointers would not.
    const auto [found, isNew] = fileIndexes_.emplace(fileName_, files_.size());
    return isNew ? files_.emplace_back(fileName_) : files_[found->second];
  }

  const ObjFile& object_;
  std::vector<uint32_t> linesUsed_;  // for each section, the bytes of its line numbers
  std::vector<SourceFile> files_;
  std::unordered_map<std::string_view, size_t> fileIndexes_;
  std::string_view fileName_;
  LineRange range_;
};

// A table of offsets from `base`, each of which is filled in when the writer gets there.
class OffsetTable {
 public:
  OffsetTable(ByteWriter& out, uint32_t base, size_t count)
      : out_(out), base_(base), next_(out.Position()) {
    out.Zeros(count * sizeof(uint32_t));
  }

  void NoteNext() {
    // Offsets count from the base and not from the table: with a base of 100, a part that begins
    // at 148 is noted as 48.
    out_.Patch32(next_, out_.Position() - base_);
    next_ += sizeof(uint32_t);
  }

 private:
  ByteWriter& out_;
  uint32_t base_;
  uint32_t next_;
};

void WriteExtents(ByteWriter& out, const SourceFile& file) {
  for (const LineRange& range : file.ranges) {
    out.U32(range.code->OffsetInSection() + range.start);
    out.U32(range.code->OffsetInSection() + range.end);
  }
}

void WriteLines(ByteWriter& out, const LineRange& range) {
  ByteReader reader = range.lines;
  const auto lines =
      Record_ReadArray<COFFLineNumber>(reader, reader.Remaining() / COFFLineNumber::kSize);
  out.U16(range.code->section->number);
  out.U16(lines.size());
  // All offsets come first and then all line numbers, as two parallel arrays. Lines are relative
  // to that of ".bf": a base of 10 and an entry of 3 give 13.
  for (const COFFLineNumber& entry : lines) out.U32(range.code->OffsetInSection() + entry.offset);
  for (const COFFLineNumber& entry : lines) out.U16(range.baseLine + entry.line);
  // An odd number of entries leaves two bytes to fill: three take 4 + 12 + 6 = 22 bytes, padded to
  // 24.
  out.Align(kCVAlignment);
}

void WriteFile(ByteWriter& out, uint32_t base, const SourceFile& file) {
  out.U16(file.ranges.size());
  out.U16(0);
  OffsetTable lineTables(out, base, file.ranges.size());
  WriteExtents(out, file);
  out.PascalString(file.name);
  out.Align(kCVAlignment);
  for (const LineRange& range : file.ranges) {
    lineTables.NoteNext();
    WriteLines(out, range);
  }
}

}  // namespace

std::vector<std::string_view> CVWrite_SourceModule(ByteWriter& out, const ObjFile& object) {
  const std::vector<SourceFile> files = RangeCollector(object).Collect();
  const uint32_t base = out.Position();
  size_t rangeCount = 0;
  for (const SourceFile& file : files) rangeCount += file.ranges.size();
  out.U16(CVWrite_Count(files.size()));
  out.U16(CVWrite_Count(rangeCount));
  OffsetTable fileTables(out, base, files.size());
  for (const SourceFile& file : files) WriteExtents(out, file);
  for (const SourceFile& file : files) {
    // These numbers follow the order of the extents above, one for each range.
    for (const LineRange& range : file.ranges) out.U16(range.code->section->number);
  }
  out.Align(kCVAlignment);

  std::vector<std::string_view> names;
  for (const SourceFile& file : files) {
    fileTables.NoteNext();
    WriteFile(out, base, file);
    names.push_back(file.name);
  }
  return names;
}

void CVWrite_FileIndex(ByteWriter& out, const CVSourceFiles& modules) {
  size_t referenceCount = 0;
  for (const auto& files : modules) referenceCount += files.size();
  out.U16(CVWrite_Count(modules.size()));
  out.U16(CVWrite_Count(referenceCount));
  uint16_t first = 0;
  // Writes the index of each module's first file: modules with 2, 3 and 1 files give 0, 2 and 5.
  for (const auto& files : modules) out.U16(std::exchange(first, first + files.size()));
  for (const auto& files : modules) out.U16(files.size());

  ByteBuffer names;
  std::unordered_map<std::string_view, uint32_t> nameOffsets;
  for (const auto& files : modules) {
    for (const std::string_view name : files) {
      // A name is stored once, and later uses get its first offset. Modules with {a.c, b.h} and
      // {b.h} write 0, 4 and 4, as "a.c" takes four bytes with its length. The names are gathered
      // apart because they follow all the offsets.
      const auto [found, isNew] = nameOffsets.emplace(name, names.size);
      if (isNew) ByteWriter(names, Endian::Little).PascalString(name);
      out.U32(found->second);
    }
  }
  out.Bytes(names.Bytes());
}
