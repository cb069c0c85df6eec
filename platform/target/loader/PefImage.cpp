// PEF containers: sections that can lie anywhere, data packed by patterns, and a small program of
// relocation instructions that adds section and import addresses to the data.
#include <algorithm>
#include <cstring>

#include "platform/target/loader/Image.h"

namespace {

namespace container {
// The numbers in these namespaces are byte offsets into one big-endian record, and kSize is the
// length of the record. Section headers follow the container header directly, so header 2 begins
// at 40 + 2 * 28 = 96.
constexpr uint32_t kSectionCount = 32, kSize = 40;
}
namespace section {
constexpr uint32_t kTotalLength = 8, kUnpackedLength = 12, kFileLength = 16, kFileOffset = 20,
                   kKind = 24, kSize = 28;
enum Kind { Code = 0, Data = 1, PatternData = 2, Constant = 3, Loader = 4 };
}  // namespace section
namespace loader {
constexpr uint32_t kMain = 0, kInit = 8, kTerm = 16, kLibraryCount = 24, kImportCount = 28,
                   kRelocationCount = 32, kInstructions = 36, kStrings = 40, kHashTable = 44,
                   kHashPower = 48, kExportCount = 52, kSize = 56;
}
namespace library {
constexpr uint32_t kName = 0, kImportCount = 12, kFirstImport = 16, kOptions = 20, kSize = 24;
constexpr uint8_t kInitBefore = 0x80, kWeak = 0x40;
}  // namespace library
namespace relocation {
constexpr uint32_t kSection = 0, kCount = 4, kFirstInstruction = 8, kSize = 12;
}
namespace exported {
// Export records are 10 bytes long without padding, so record 3 begins at byte 30 and its fields
// may be misaligned.
constexpr uint32_t kName = 0, kValue = 4, kSection = 8, kSize = 10;
constexpr int16_t kAbsolute = -2, kReexported = -3;
}  // namespace exported

// An import word keeps the name's offset in its low 24 bits and flags above them: 0x80000123 is a
// weak import whose name lies at 0x123 in the strings.
constexpr uint32_t kNameMask = 0xFFFFFF;
constexpr uint32_t kWeakImport = 0x80000000;
constexpr uint32_t kNoSection = 0xFFFFFFFF;

// Must give the same word as the one stored in the file's key table, or FindExport finds nothing.
// The upper half is the name's length, the lower half a folded hash: "ab" goes from 0x61 to 0xC2 ^
// 0x62 = 0xA0 and gives 0x000200A0.
uint32_t HashWord(std::string_view name) {
  uint32_t hash = 0;
  // The shift is signed on purpose: once bit 31 of the hash is set, the sign is carried into the
  // subtraction and the fold.
  auto high = [&] { return static_cast<uint32_t>(static_cast<int32_t>(hash) >> 16); };
  for (unsigned char c : name) hash = ((hash << 1) - high()) ^ c;
  return static_cast<uint32_t>(name.size()) << 16 | ((hash ^ high()) & 0xFFFF);
}

// Expands pattern-initialized data into zeroed memory.
class Unpacker {
 public:
  Unpacker(Bytes packed, std::span<uint8_t> output) : packed_(packed), output_(output) {}

  void Run() {
    enum Opcode { Zeros, Copy, Repeat, InterleaveWithCopy, InterleaveWithZeros };
    while (in_ < packed_.Size()) {
      uint8_t instruction = packed_.U8(in_++);
      uint32_t count = instruction & 0x1F;
      // The low five bits hold a count of 1 to 31, and zero means that the count follows: 0x25
      // copies 5 bytes, while 0x20 0x81 0x00 copies 128.
      if (count == 0) count = Argument();
      switch (instruction >> 5) {
        case Zeros: Put(nullptr, count); break;
        case Copy: Put(Take(count), count); break;
        case Repeat: RepeatBlock(count); break;
        case InterleaveWithCopy: Interleave(count, false); break;
        case InterleaveWithZeros: Interleave(count, true); break;
        default: packed_.Require(false, "its packed data has an unknown instruction");
      }
    }
    // Put stops data that is too long, and this check stops data that is too short, so the output
    // is filled exactly.
    packed_.Require(out_ == output_.size(), "its packed data is too short");
  }

 private:
  // Reads seven bits per byte, highest first, as long as the top bit is set: 0x81 0x00 gives 1 <<
  // 7 | 0 = 128.
  uint32_t Argument() {
    uint32_t value = 0;
    uint8_t byte;
    do {
      byte = packed_.U8(in_++);
      value = value << 7 | (byte & 0x7F);
    } while (byte & 0x80);
    return value;
  }

  const uint8_t* Take(uint32_t size) {
    const uint8_t* bytes = packed_.Slice(in_, size).Data();
    in_ += size;
    return bytes;
  }

  void Put(const uint8_t* bytes, uint32_t size) {
    // out_ never exceeds the output's size, so the subtraction can't wrap.
    packed_.Require(size <= output_.size() - out_, "its packed data is too long");
    // Null stands for zeros. Nothing is written for them, which is why the output must be zeroed
    // beforehand.
    if (bytes) std::memcpy(output_.data() + out_, bytes, size);
    out_ += size;
  }

  void RepeatBlock(uint32_t size) {
    // The data stores one less than the number of copies. The sum is made in 64 bits so that the
    // largest argument doesn't wrap to no copies. The argument comes before the block and must be
    // read first.
    uint64_t copies = uint64_t{Argument()} + 1;
    const uint8_t* block = Take(size);
    while (size != 0 && copies-- > 0) Put(block, size);
  }

  // Writes the common block before, between and after the custom blocks. With a common size of 1,
  // a custom size of 2 and a count of 3, that is 4 * 1 + 3 * 2 = 10 bytes. Zeros as the common
  // block take no room in the packed data.
  void Interleave(uint32_t commonSize, bool commonIsZero) {
    uint32_t customSize = Argument();
    uint32_t count = Argument();
    const uint8_t* common = commonIsZero ? nullptr : Take(commonSize);
    // With both sizes zero the loop would do nothing up to four billion times, so it is skipped.
    while ((commonSize | customSize) != 0 && count-- > 0) {
      Put(common, commonSize);
      Put(Take(customSize), customSize);
    }
    Put(common, commonSize);
  }

  Bytes packed_;
  std::span<uint8_t> output_;
  uint64_t in_ = 0;
  uint64_t out_ = 0;
};

// Runs the relocation instructions of one section. The forms that repeat instructions or change
// the base sections are left out, since no linker of ours writes them.
class Relocator {
 public:
  Relocator(Bytes instructions, std::span<uint8_t> data, Address code, Address dataBase,
            const std::vector<Address>& imports)
      : instructions_(instructions),
        data_(data),
        code_(code),
        dataBase_(dataBase),
        imports_(imports) {}

  // The leading bits of each 16-bit word tell its form, and no two of the tested prefixes overlap.
  // The position in the section carries over from one instruction to the next.
  void Run() {
    while (next_ < instructions_.Size()) {
      uint16_t word = Fetch();
      if (word >> 14 == 0b00) {
        // Skips up to 255 words, then relocates up to 63: 0x00C2 skips 3 words, or 12 bytes, and
        // adds the data address to the next 2.
        position_ += 4 * (word >> 6 & 0xFF);
        for (int count = word & 0x3F; count > 0; --count) Add(dataBase_);
      } else if (word >> 13 == 0b010) {
        // The stored count is one less than the number of runs, hence the test for >= 0. 0x4605
        // runs kind 3, Vector8, six times and so covers 48 bytes.
        for (int count = word & 0x1FF; count >= 0; --count) RunItem(word >> 9 & 0xF);
      } else if (word >> 9 == 0b0110000) {
        AddImport(word & 0x1FF);
      } else if (word >> 12 == 0b1000) {
        position_ += (word & 0xFFF) + 1;
      } else if (word >> 10 == 0b101000) {
        // Sets the position instead of moving it. The word's ten low bits are the upper part of a
        // 26-bit offset: 0xA001 0x0010 goes to 0x10010.
        position_ = (word & 0x3FF) << 16 | Fetch();
      } else if (word >> 10 == 0b101001) {
        AddImport((word & 0x3FF) << 16 | Fetch());
      } else {
        Unknown();
      }
    }
  }

 private:
  uint16_t Fetch() { return instructions_.U16((next_ += 2) - 2); }
  void Unknown() { instructions_.Require(false, "it has an unknown relocation instruction"); }

  void RunItem(int kind) {
    // The order of these names is the encoding in the instruction, so it must stay. Vector12 and
    // Vector8 relocate a code and a data word, and Vector12 then skips a third; Table8 relocates a
    // data word and skips one.
    enum Kind { ByCode, ByData, Vector12, Vector8, Table8, ImportRun };
    switch (kind) {
      case ByCode: Add(code_); break;
      case ByData: Add(dataBase_); break;
      case Vector12:
      case Vector8:
        Add(code_);
        Add(dataBase_);
        if (kind == Vector12) position_ += 4;
        break;
      case Table8:
        Add(dataBase_);
        position_ += 4;
        break;
      case ImportRun: AddImport(nextImport_); break;
      default: Unknown();
    }
  }

  void AddImport(uint32_t index) {
    instructions_.Require(index < imports_.size(), "a relocation names no import");
    Add(imports_[index]);
    // Any import, named directly or by a run, sets where the next ImportRun goes on, so runs take
    // consecutive imports.
    nextImport_ = index + 1;
  }

  void Add(Address address) {
    // Moves of the position aren't checked, only words that are changed. A trailing skip may
    // therefore end beyond the section.
    instructions_.Require(position_ + 4 <= data_.size(), "a relocation lies outside its section");
    uint8_t* word = data_.data() + position_;
    // The word already holds an offset, so the address is added and not stored: 0x40 in a section
    // at 0x10000 becomes 0x10040.
    StoreNumber(word, 4, Order::Big, LoadNumber(word, 4, Order::Big) + address);
    position_ += 4;
  }

  Bytes instructions_;
  std::span<uint8_t> data_;
  Address code_;
  Address dataBase_;
  const std::vector<Address>& imports_;
  uint64_t next_ = 0;
  uint64_t position_ = 0;
  uint32_t nextImport_ = 0;
};

class PefImage final : public Image {
 public:
  PefImage(ImageFile file, GuestMemory& memory)
      : file_(std::move(file)),
        memory_(memory),
        bytes_(file_.bytes, Order::Big, file_.path.c_str()),
        loader_(bytes_.Slice(0, 0)) {
    if (bytes_.Text(0, 12) != "Joy!peffpwpc") Fail("%s is not for the PowerPC", file_.path.c_str());
    // Sections are placed in file order, so that a section's number is its index in sections_.
    for (unsigned i = 0, count = bytes_.U16(container::kSectionCount); i < count; ++i) {
      PlaceSection(bytes_.Slice(container::kSize + i * section::kSize, section::kSize));
    }
    bytes_.Require(loader_.Size() >= loader::kSize, "it has no loader section");
  }

  // Imports must be resolved before the relocations run, since these add import addresses to the
  // data. In the loader section the header is followed by the library table, the import table and
  // the relocation headers, each found by the length of those before it.
  void Bind(const LibraryFinder& findLibrary) override {
    uint64_t libraryCount = loader_.U32(loader::kLibraryCount);
    Bytes libraries = loader_.Slice(loader::kSize, libraryCount * library::kSize);
    Bytes symbols = loader_.Slice(loader::kSize + libraries.Size(),
                                  4 * uint64_t{loader_.U32(loader::kImportCount)});
    imports_.resize(symbols.Size() / 4);
    for (uint64_t at = 0; at < libraries.Size(); at += library::kSize) {
      BindLibrary(libraries.From(at), symbols, findLibrary);
    }
    Bytes headers = loader_.From(loader::kSize + libraries.Size() + symbols.Size());
    for (uint64_t i = 0; i < loader_.U32(loader::kRelocationCount); ++i) {
      Relocate(headers.Slice(i * relocation::kSize, relocation::kSize));
    }
  }

  std::optional<Address> FindExport(std::string_view name) const override {
    uint32_t power = loader_.U32(loader::kHashPower);
    // Shifting the 32-bit hash by 32 or more below would be undefined.
    bytes_.Require(power < 32, "its export table is too large");
    uint64_t slotCount = uint64_t{1} << power;
    Bytes slots = loader_.From(loader_.U32(loader::kHashTable));
    Bytes keys = slots.From(4 * slotCount);
    Bytes symbols = keys.From(4 * uint64_t{loader_.U32(loader::kExportCount)});

    uint32_t hash = HashWord(name);
    // With a power of 4, the hash word 0x000200A0 is combined with 0x200A into 0x000220AA, whose
    // low four bits choose slot 10.
    uint32_t chain = slots.U32(4 * ((hash ^ hash >> power) & (slotCount - 1)));
    // A slot holds the first index in 18 bits and the chain's length in the upper 14: 0x000C0005
    // covers exports 5, 6 and 7.
    for (uint32_t i = chain & 0x3FFFF, end = i + (chain >> 18); i < end; ++i) {
      Bytes symbol = symbols.Slice(i * exported::kSize, exported::kSize);
      // Equal hash words don't prove equal names, so the text is compared too. It is read by the
      // length of the wanted name, with no terminator expected.
      if (keys.U32(4 * i) == hash &&
          Strings().Text(symbol.U32(exported::kName) & kNameMask, name.size()) == name) {
        return ExportAddress(symbol);
      }
    }
    return std::nullopt;
  }

  Address Entry() const override {
    std::vector<Address> entry = Routine(loader::kMain);
    return entry.empty() ? 0 : entry[0];
  }
  std::vector<Address> Initializers() const override { return Routine(loader::kInit); }
  std::vector<Address> Terminators() const override { return Routine(loader::kTerm); }

  bool Contains(Address address) const override {
    return std::ranges::any_of(sections_,
                               [&](AddressRange range) { return range.Contains(address); });
  }

 private:
  void PlaceSection(Bytes header) {
    Bytes contents =
        bytes_.Slice(header.U32(section::kFileOffset), header.U32(section::kFileLength));
    uint8_t kind = header.U8(section::kKind);
    if (kind == section::Loader) loader_ = contents;
    if (kind >= section::Loader) {
      // A section that isn't placed still gets an entry, or the numbers of the later sections
      // would shift.
      sections_.emplace_back();
      return;
    }

    uint32_t size = header.U32(section::kTotalLength);
    // Only this many bytes come from the file. The rest of the section is room for data without
    // initial contents.
    uint32_t filled = header.U32(section::kUnpackedLength);
    bytes_.Require(filled <= size, "a section is larger than its room");
    Address start = memory_.FindPlace(size);
    std::span<uint8_t> output = memory_.Backing(start, filled);
    if (kind == section::PatternData) {
      Unpacker(contents, output).Run();
    } else {
      std::memcpy(output.data(), contents.Slice(0, filled).Data(), filled);
    }
    bool isData = kind == section::Data || kind == section::PatternData;
    memory_.Map(start, size, isData ? kDataProtection : kCodeProtection);
    sections_.push_back({start, size});
  }

  void BindLibrary(Bytes entry, Bytes symbols, const LibraryFinder& findLibrary) {
    uint8_t options = entry.U8(library::kOptions);
    std::string libraryName(Strings().TerminatedText(entry.U32(library::kName)));
    const Library* source = findLibrary(
        {libraryName, (options & library::kWeak) != 0, (options & library::kInitBefore) != 0});
    uint64_t first = entry.U32(library::kFirstImport);
    for (uint64_t i = first; i < first + entry.U32(library::kImportCount); ++i) {
      uint32_t symbol = symbols.U32(4 * i);
      std::string name(Strings().TerminatedText(symbol & kNameMask));
      // Without a source this yields an optional that holds 0, not an empty one. Imports from a
      // missing weak library thus become 0 even if they aren't marked weak themselves.
      std::optional<Address> address = source ? source->FindExport(name) : 0;
      if (!address && !(symbol & kWeakImport)) {
        Fail("%s imports '%s', which %s doesn't export", file_.path.c_str(), name.c_str(),
             libraryName.c_str());
      }
      imports_[i] = address.value_or(0);
    }
  }

  void Relocate(Bytes header) {
    AddressRange target = Section(header.U16(relocation::kSection));
    // The first instruction is given as a byte offset, but the count is in 16-bit instructions, so
    // 5 of them take 10 bytes.
    Bytes instructions = loader_.From(loader_.U32(loader::kInstructions))
                             .Slice(header.U32(relocation::kFirstInstruction),
                                    2 * uint64_t{header.U32(relocation::kCount)});
    // Sections 0 and 1 serve as the code and data bases and must both exist, whichever section is
    // relocated.
    Relocator(instructions, memory_.Backing(target.start, target.size), Section(0).start,
              Section(1).start, imports_)
        .Run();
  }

  Address ExportAddress(Bytes symbol) const {
    uint32_t value = symbol.U32(exported::kValue);
    // The index is signed because special exports use negative numbers. Another negative one, such
    // as -1, turns into a huge unsigned index and fails the check in Section.
    auto index = static_cast<int16_t>(symbol.U16(exported::kSection));
    if (index == exported::kAbsolute) return value;
    if (index != exported::kReexported) return Section(index).start + value;
    bytes_.Require(value < imports_.size(), "an export names no import");
    return imports_[value];
  }

  // The routine, if any, that a section index and an offset in the loader's header name.
  std::vector<Address> Routine(uint32_t field) const {
    uint32_t index = loader_.U32(field);
    if (index == kNoSection) return {};
    // The field's next word is the offset. On the PowerPC the result is the address of a
    // descriptor, which PrepareCall reads, and not of code.
    return {Section(index).start + loader_.U32(field + 4)};
  }

  AddressRange Section(uint32_t index) const {
    bytes_.Require(index < sections_.size(), "it names a section that it doesn't have");
    return sections_[index];
  }

  Bytes Strings() const { return loader_.From(loader_.U32(loader::kStrings)); }

  // The order of these members matters: bytes_ is made from file_, and loader_ from bytes_.
  ImageFile file_;
  GuestMemory& memory_;
  Bytes bytes_;
  Bytes loader_;
  std::vector<AddressRange> sections_;
  // By import number, over all libraries; 0 for a weak import that wasn't found.
  std::vector<Address> imports_;
};

}  // namespace

std::unique_ptr<Image> PlacePefImage(ImageFile file, GuestMemory& memory) {
  return std::make_unique<PefImage>(std::move(file), memory);
}
