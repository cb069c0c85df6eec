// The image holds the file header, the section headers, each section's data, line numbers and
// relocations, the symbols, and the names that are too long for them.
#include "compiler/x86/object/COFF.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <ctime>
#include <deque>
#include <iterator>

#include "common/formats/Record.h"
#include "common/support/GrowingArray.h"
#include "common/support/MemHandle.h"
#include "common/support/NameTable.h"
#include "common/support/OutOfMemory.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/x86/object/AddressMap.h"

namespace {

using Aux = CoffSymbol::Aux;

// The pages at the end of the image that nothing has written yet.
struct FreshPages {
  uint8_t* next = nullptr;
  uint8_t* end = nullptr;
};

// The finished sections' data, in blocks that are mapped on their own: the image takes their place
// as it copies them, page by page, where the small blocks of the heap would keep their pages.
class DataStore {
 public:
  DataStore() = default;
  DataStore(DataStore&& other) noexcept { *this = std::move(other); }
  DataStore& operator=(DataStore&& other) noexcept {
    std::swap(blocks_, other.blocks_);
    std::swap(cursor_, other.cursor_);
    std::swap(end_, other.end_);
    std::swap(ready_, other.ready_);
    std::swap(released_, other.released_);
    std::swap(releasedUpTo_, other.releasedUpTo_);
    return *this;
  }
  ~DataStore() {
    for (const std::span<uint8_t> block : blocks_) CLMemory_Free(block.data());
  }

  std::span<uint8_t> Add(std::span<const uint8_t> bytes) {
    if (bytes.size() > size_t(end_ - cursor_)) NewBlock(bytes.size());
    if (bytes.size() > size_t(ready_ - cursor_)) MakeReady(bytes.size());
    uint8_t* const start = cursor_;
    if (!bytes.empty()) std::memcpy(start, bytes.data(), bytes.size());
    cursor_ += bytes.size();
    return {start, bytes.size()};
  }

  // The image has copied all data before `end`, which lies in the store. Its whole pages move to
  // the image's fresh pages as far as they have room, so that the system neither clears pages for
  // the image nor frees these, and the rest go back.
  void Release(const uint8_t* end, FreshPages& fresh) {
    while (!Within(blocks_[released_], end)) {
      CError_Assert(released_ + 1 < blocks_.size());
      CLMemory_Free(blocks_[released_].data());
      blocks_[released_++] = {};
      releasedUpTo_ = released_ < blocks_.size() ? blocks_[released_].data() : nullptr;
    }
    // Pages go a step at a time: each call to the system costs more than holding a few pages a
    // little longer.
    auto* const to = reinterpret_cast<uint8_t*>(uintptr_t(end) & ~(kPageSize - 1));
    if (to < releasedUpTo_ + kReleaseStep) return;
    const size_t count = size_t(to - releasedUpTo_);
    size_t moved = fresh.next < fresh.end ? std::min(count, size_t(fresh.end - fresh.next)) : 0;
    if (moved && CLMemory_MovePages(releasedUpTo_, moved, fresh.next))
      fresh.next += moved;
    else
      moved = 0;
    if (moved < count) madvise(releasedUpTo_ + moved, count - moved, MADV_DONTNEED);
    releasedUpTo_ = to;
  }

 private:
  static constexpr size_t kBlockSize = size_t(1) << 20;
  static constexpr uintptr_t kPageSize = 0x1000;
  static constexpr uintptr_t kReleaseStep = 16 * kPageSize;
  static constexpr size_t kReadyStep = 16 * kPageSize;

  static bool Within(std::span<uint8_t> block, const uint8_t* end) {
    return end >= block.data() && end <= block.data() + block.size();
  }

  void NewBlock(size_t need) {
    size_t size = std::max(need, kBlockSize);
    auto* block = static_cast<uint8_t*>(CLMemory_AllocAtLeast(size));
    if (!block) OutOfMemory_Raise();
    if (blocks_.empty()) releasedUpTo_ = block;
    blocks_.push_back({block, size});
    cursor_ = ready_ = block;
    end_ = block + size;
  }

  // The pages ahead of the cursor are made ready a step at a time, as a pool makes its own.
  void MakeReady(size_t need) {
    const auto wanted = uintptr_t(std::max(cursor_ + need, ready_ + kReadyStep));
    uint8_t* const ready = std::min(end_, reinterpret_cast<uint8_t*>(AlignUp(wanted, kPageSize)));
    CLMemory_MakeReady(ready_, size_t(ready - ready_));
    ready_ = ready;
  }

  std::vector<std::span<uint8_t>> blocks_;
  uint8_t* cursor_ = nullptr;
  uint8_t* end_ = nullptr;
  uint8_t* ready_ = nullptr;  // the pages before it are ready
  size_t released_ = 0;       // the blocks before it are freed
  uint8_t* releasedUpTo_ = nullptr;
};

struct SectionName {
  const char* text = nullptr;
  size_t size = 0;
  NameEntry* entry = nullptr;
};

struct Object {
  std::deque<CoffSection> sections;
  DataStore store;
  GrowingArray<CoffSymbol> symbols;
  // The names of the sections' own symbols, by the text that their sections were given: every
  // function gives two sections of its own a symbol, and the name table's slots have left the
  // cache by then. They lie beside the symbols, which each new one reads.
  std::array<SectionName, 6> sectionNames;
  AddressMap<NameEntry, uint32_t, 0> byLinkName;  // 0: no symbol yet, as it is the first file's
  uint32_t lastFile = 0;                          // the first symbol is one too
};
Object object;

// The same text of a name is the same literal of one caller, so its address finds it.
NameEntry* SectionSymbolName(std::string_view name) {
  for (SectionName& known : object.sectionNames) {
    if (known.text == name.data() && known.size == name.size()) return known.entry;
    if (!known.text) return (known = {name.data(), name.size(), NameTable_Intern(name)}).entry;
  }
  return NameTable_Intern(name);
}

// The text of a symbol's name; one that its section numbers is spelled out here.
class SymbolText {
 public:
  explicit SymbolText(const CoffSymbol& symbol) {
    if (symbol.name) {
      text_ = symbol.name->Text();
      return;
    }
    const std::string_view prefix = symbol.sectionPrefix;
    CError_Assert(prefix.size() <= kPrefixRoom);
    prefix.copy(room_, kPrefixRoom);
    const char* end = std::to_chars(room_ + prefix.size(), std::end(room_), symbol.section).ptr;
    text_ = {room_, size_t(end - room_)};
  }

  std::string_view Text() const { return text_; }

 private:
  static constexpr size_t kPrefixRoom = 16;

  char room_[kPrefixRoom + 12];
  std::string_view text_;
};

// The walks over the symbols read each one's name, which lies apart from the others' in the name
// table: each name is fetched while the symbols before it are handled.
constexpr size_t kNameFetchDistance = 8;

const NameEntry* NameAhead(size_t ordinal) {
  const size_t ahead = ordinal + kNameFetchDistance;
  return ahead < object.symbols.size() ? object.symbols[ahead].name : nullptr;
}

uint32_t AuxCount(const CoffSymbol& symbol) {
  if (symbol.aux == Aux::File) return symbol.fileName->length / COFFSymbol::kSize + 1;
  return symbol.aux != Aux::None;
}

// The header's counts have 16 bits, or 15 for the sections, which are numbered by signed values.
uint16_t Count16(size_t count, const char* message, size_t limit = UINT16_MAX) {
  if (count > limit) CError_LimitExceeded(message);
  return uint16_t(count);
}

class ImageWriter {
 public:
  explicit ImageWriter(std::span<const CoffTarget> targets) : targets_(targets) {}

  // The image is laid out from the sizes of its parts first, so that the headers precede the
  // sections. Each section, and then the whole list of them, gives its room back once it is in
  // the image, before the symbols follow: the image takes the place of the records that it
  // copies, rather than adding to them.
  CoffImage Write() {
    header_.sectionCount =
        Count16(object.sections.size(), GeneralMessage::kTooManySections, INT16_MAX);
    header_.timeStamp = uint32_t(std::time(nullptr));
    NumberSymbols();
    LayOut();
    MakeReady(HeaderOffset(header_.sectionCount + 1));
    out_.Zeros(COFFFileHeader::kSize);
    for (const COFFSectionHeader& header : headers_) Record_Write(out_, header);
    for (CoffSection& section : object.sections) WriteSection(section);
    object.sections = std::deque<CoffSection>();
    CLMemory_ReleaseFreePages();
    CError_Assert(out_.Position() == header_.symbolsOffset);
    MakeReady(image_.capacity - image_.size);
    for (size_t ordinal = 0; ordinal < object.symbols.size(); ++ordinal) {
      if (const NameEntry* name = NameAhead(ordinal)) __builtin_prefetch(name);
      WriteSymbol(object.symbols[ordinal]);
    }
    out_.U32(kCOFFStringTableHeaderSize + strings_.size);
    out_.Bytes(strings_.Bytes());
    Record_Patch(out_, 0, header_);
    return {std::move(image_), sizes_};
  }

 private:
  static uint32_t HeaderOffset(int32_t sectionNumber) {
    return COFFFileHeader::kSize + (sectionNumber - 1) * COFFSectionHeader::kSize;
  }

  void NumberSymbols() {
    indexes_.reserve(object.symbols.size());
    for (const CoffSymbol& symbol : object.symbols) {
      indexes_.push_back(header_.symbolCount);
      if (!symbol.replacedBy) header_.symbolCount += 1 + AuxCount(symbol);
    }
    for (size_t i = 0; i < indexes_.size(); ++i)
      if (const uint32_t definition = object.symbols[i].replacedBy)
        indexes_[i] = indexes_[definition];
  }

  // Each section's data, lines and relocations follow the headers in turn, and the symbols and
  // their names come last. Every buffer is given its room at once, so that none is copied as it
  // grows: an image of a megabyte would otherwise pass through fresh blocks of every size below it.
  void LayOut() {
    uint32_t position = HeaderOffset(header_.sectionCount + 1);
    headers_.reserve(object.sections.size());
    links_.reserve(object.sections.size());
    for (const CoffSection& section : object.sections) {
      links_.push_back({section.associated, section.selection});
      COFFSectionHeader& header = headers_.emplace_back();
      header.name = section.name;
      header.flags = section.flags;
      header.size = section.Size();
      AddToSizes(section.flags, header.size);
      // Readers take an offset for a promise of bytes.
      if (!(section.flags & kCOFFUninitializedData)) header.dataOffset = position;
      position += uint32_t(section.Data().size());
      header.linesOffset = position;
      header.lineCount = Count16(section.lines.size(), GeneralMessage::kTooManyLineNumbers);
      position += header.lineCount * COFFLineNumber::kSize;
      if (!section.relocations.empty()) header.relocationsOffset = position;
      header.relocationCount =
          Count16(section.relocations.size(), GeneralMessage::kTooManyRelocations);
      position += header.relocationCount * COFFRelocation::kSize;
    }
    header_.symbolsOffset = position;

    size_t names = 0;
    for (size_t ordinal = 0; ordinal < object.symbols.size(); ++ordinal) {
      if (const NameEntry* name = NameAhead(ordinal)) __builtin_prefetch(name);
      const size_t length = SymbolText(object.symbols[ordinal]).Text().size();
      if (length > COFFName::kSize) names += length + 1;
    }
    const size_t symbols = size_t(header_.symbolCount) * COFFSymbol::kSize;
    ByteBuffer_Init(strings_, names);
    const size_t size = position + symbols + kCOFFStringTableHeaderSize + names;
    if (size < kSmallestMappedImage)
      ByteBuffer_Init(image_, size);
    else if (ByteBuffer_InitMapped(image_, size))
      fresh_ = {image_.data,
                reinterpret_cast<uint8_t*>(AlignUp(uintptr_t(image_.data) + size, kPageSize))};
  }

  // The pages that the writer reaches before any of the store's have moved there are made ready a
  // step at a time, as a pool makes its own, rather than fault one by one.
  void MakeReady(size_t need) {
    uint8_t* const wanted = image_.data + image_.size + need;
    if (!fresh_.end || wanted <= fresh_.next) return;
    const auto step = uintptr_t(std::max(wanted, fresh_.next + kReadyStep));
    uint8_t* const ready =
        std::min(fresh_.end, reinterpret_cast<uint8_t*>(AlignUp(step, kPageSize)));
    CLMemory_MakeReady(fresh_.next, size_t(ready - fresh_.next));
    fresh_.next = ready;
  }

  void AddToSizes(uint32_t flags, uint32_t size) {
    if (flags & kCOFFDiscardable) return;
    if (flags & kCOFFCode) sizes_.code += size;
    if (flags & kCOFFInitializedData) sizes_.initializedData += size;
    if (flags & kCOFFUninitializedData) sizes_.uninitializedData += size;
  }

  // Once a section is in the image its data, lines and relocations are given back, and the pages
  // that they free are released every so often.
  void WriteSection(CoffSection& section) {
    const std::span<const uint8_t> bytes = section.Data();
    MakeReady(bytes.size() + section.lines.size() * COFFLineNumber::kSize +
              section.relocations.size() * COFFRelocation::kSize);
    const size_t start = out_.Position();
    out_.Bytes(bytes);
    for (COFFLineNumber entry : section.lines) {
      if (entry.line == 0) entry.offset = indexes_[entry.offset];
      Record_Write(out_, entry);
    }
    ResolveRelocations(section, {image_.data + start, bytes.size()});
    for (const COFFRelocation& relocation : section.relocations) Record_Write(out_, relocation);

    if (section.stored.data()) {
      CError_Assert(section.data.size == 0);
      const auto written =
          reinterpret_cast<uint8_t*>(AlignUp(uintptr_t(image_.data) + image_.size, kPageSize));
      fresh_.next = std::max(fresh_.next, written);
      object.store.Release(section.stored.data() + section.stored.size(), fresh_);
      section.stored = {};
    }
    freed_ += section.data.capacity + section.lines.capacity() * sizeof(COFFLineNumber) +
              section.relocations.capacity() * sizeof(COFFRelocation);
    ByteBuffer_Free(section.data);
    section.lines = {};
    section.relocations = {};
    if (freed_ >= kReleaseStep) {
      CLMemory_ReleaseFreePages();
      freed_ = 0;
    }
  }

  // A field that refers to a place holds the place's offset in its section as well: it is added
  // to the copy in the image, which was just written, rather than to the section's own bytes, long
  // out of the cache. The indexes are all changed before any record is written: written one by
  // one, each record would be read back whole just after the narrow store that changed it.
  void ResolveRelocations(CoffSection& section, std::span<uint8_t> data) const {
    // Held apart, as the stores to the relocations could otherwise change them for the compiler.
    const std::span<const CoffTarget> targets = targets_;
    const std::span<const uint32_t> indexes = indexes_;
    for (COFFRelocation& relocation : section.relocations) {
      CError_Assert(relocation.symbolIndex < targets.size());
      const CoffTarget& target = targets[relocation.symbolIndex];
      if (target.isPlace && relocation.type != COFFRelocationType::SectionNumber) {
        CError_Assert(uint64_t{relocation.offset} + 4 <= data.size());
        AddToWord(data.data() + relocation.offset, target.offset);
      }
      CError_Assert(target.symbol > 0 && target.symbol < indexes.size());
      relocation.symbolIndex = indexes[target.symbol];
    }
  }

  static void AddToWord(uint8_t* word, uint32_t addend) {
    ByteOrder_Store<uint32_t>(word, ByteOrder_Load<uint32_t>(word, Endian::Little) + addend,
                              Endian::Little);
  }

  COFFName NameField(std::string_view name) {
    if (name.size() <= COFFName::kSize) return name;
    const uint32_t offset = kCOFFStringTableHeaderSize + strings_.size;
    ByteBuffer_AppendCString(strings_, name);
    return COFFName::InStringTable(offset);
  }

  void WriteSymbol(const CoffSymbol& symbol) {
    const COFFName name = NameField(SymbolText(symbol).Text());
    if (symbol.replacedBy) return;
    Record_Write(out_, COFFSymbol{
                           .name = name,
                           .value = symbol.aux == Aux::File ? indexes_[symbol.next] : symbol.value,
                           .section = uint16_t(symbol.section),
                           .type = symbol.isFunction ? COFFSymbol::kFunctionType : uint16_t{0},
                           .storageClass = symbol.storageClass,
                           .auxCount = uint8_t(AuxCount(symbol)),
                       });
    WriteAux(symbol);
  }

  void WriteAux(const CoffSymbol& symbol) {
    switch (symbol.aux) {
      case Aux::None: return;
      case Aux::File:
        return out_.FixedString(symbol.fileName->Text(), AuxCount(symbol) * COFFSymbol::kSize);
      case Aux::Section: {
        const SectionLink& link = links_[symbol.section - 1];
        const COFFSectionHeader& header = headers_[symbol.section - 1];
        return Record_Write(out_, COFFSectionAux{.size = header.size,
                                                 .relocationCount = header.relocationCount,
                                                 .lineCount = header.lineCount,
                                                 .associatedSection = uint16_t(link.associated),
                                                 .selection = link.selection});
      }
      case Aux::Function: {
        const COFFSectionHeader& header = headers_[symbol.section - 1];
        return Record_Write(out_, COFFFunctionAux{.beginIndex = indexes_[symbol.begin],
                                                  .size = header.size,
                                                  .linesOffset = header.linesOffset,
                                                  .nextFunctionIndex = indexes_[symbol.next]});
      }
      case Aux::Boundary:
        return Record_Write(out_, COFFBoundaryAux{.line = uint16_t(symbol.line),
                                                  .nextBeginIndex = indexes_[symbol.next]});
    }
  }

  static constexpr size_t kReleaseStep = 0x10000;

  // What a section's auxiliary symbol tells beyond its header.
  struct SectionLink {
    int32_t associated;
    COFFSelection selection;
  };

  static constexpr uintptr_t kPageSize = 0x1000;
  static constexpr size_t kReadyStep = 16 * kPageSize;
  // A smaller image stays on the heap: it has too few pages for the store's to move to, and a block
  // of its own would cost more calls to the system than it saves.
  static constexpr size_t kSmallestMappedImage = 16 * kPageSize;

  std::span<const CoffTarget> targets_;
  ByteBuffer image_, strings_;
  FreshPages fresh_;  // none where the image is not mapped on its own
  size_t freed_ = 0;  // since the last release
  ByteWriter out_{image_, Endian::Little};
  COFFFileHeader header_;
  CoffSizes sizes_;
  std::vector<COFFSectionHeader> headers_;
  std::vector<SectionLink> links_;
  std::vector<uint32_t> indexes_;  // in the symbol table, by ordinal
};

}  // namespace

void COFF_InitUnit() { object = {}; }

void COFF_FreeUnit() { object = {}; }

CoffSection* COFF_NewSection(std::string_view name, uint32_t flags, COFFSelection selection,
                             int32_t associated) {
  CoffSection& section = object.sections.emplace_back();
  section.name = name;
  section.flags = selection == COFFSelection::None ? flags : flags | kCOFFComdat;
  section.number = int32_t(object.sections.size());
  section.selection = selection;
  section.associated = associated;
  return &section;
}

ByteBuffer COFF_StoreData(CoffSection* section) {
  CError_Assert(!section->stored.data());
  section->stored = object.store.Add(section->data.Bytes());
  ByteBuffer room = std::move(section->data);
  room.Clear();
  return room;
}

CoffSection* COFF_AddSectionSymbol(CoffSection* section) {
  section->symbol = COFF_NewSymbol({.name = SectionSymbolName(section->name),
                                    .storageClass = COFFStorageClass::Static,
                                    .section = section->number,
                                    .aux = Aux::Section});
  return section;
}

uint32_t COFF_NewSymbol(const CoffSymbol& symbol) {
  object.symbols.push_back(symbol);
  return uint32_t(object.symbols.size() - 1);
}

uint32_t COFF_FindOrAddSymbol(const CoffSymbol& symbol) {
  uint32_t& known = object.byLinkName[symbol.name];
  if (known && !symbol.section) {
    // A common gives its size to a mere reference.
    CoffSymbol& earlier = object.symbols[known];
    if (!earlier.section && symbol.value > earlier.value) earlier.value = symbol.value;
    return known;
  }
  const uint32_t ordinal = COFF_NewSymbol(symbol);
  if (known && object.symbols[known].section) return ordinal;
  if (known) object.symbols[known].replacedBy = ordinal;
  return known = ordinal;
}

CoffSymbol& COFF_Symbol(uint32_t ordinal) {
  CError_Assert(ordinal < object.symbols.size());
  return object.symbols[ordinal];
}

void COFF_AddFileSymbol(NameEntry* path) {
  if (!object.symbols.empty() && object.symbols[object.lastFile].fileName == path) return;
  const uint32_t ordinal = COFF_NewSymbol({.name = NameTable_Intern(".file"),
                                           .storageClass = COFFStorageClass::File,
                                           .section = COFFSymbol::kDebug,
                                           .aux = Aux::File,
                                           .fileName = path});
  object.symbols[object.lastFile].next = ordinal;
  object.lastFile = ordinal;
}

CoffImage COFF_BuildImage(std::span<const CoffTarget> targets) {
  // No symbol is looked up by name once the object is laid out; its room goes to the image.
  object.byLinkName = {};
  CLMemory_ReleaseFreePages();
  return ImageWriter(targets).Write();
}
