// PE images. Every image asks for the same base, so all but the first are moved by their base
// relocations. The linker defines no boundary symbols: static constructors are found by section.
#include <algorithm>
#include <cstring>

#include "platform/target/loader/Image.h"

namespace {

constexpr uint32_t kHeaderPointer = 60;
constexpr uint16_t kMachineI386 = 332;

namespace header {
// These offsets count from the PE signature, so those past 24 already include the start of the
// optional header.
constexpr uint32_t kMachine = 4, kSectionCount = 6, kOptionalSize = 20, kCharacteristics = 22,
                   kOptional = 24, kEntry = 40, kBase = 52, kImageSize = 80, kDirectories = 120;
constexpr uint16_t kIsLibrary = 0x2000;
enum Directory { Exports = 0, Imports = 1, BaseRelocations = 5, ThreadData = 9 };
}  // namespace header
namespace section {
constexpr uint32_t kNameSize = 8, kVirtualSize = 8, kAddress = 12, kFileSize = 16, kFileOffset = 20,
                   kFlags = 36, kSize = 40;
constexpr uint32_t kExecute = 0x20000000, kWrite = 0x80000000;
}  // namespace section
namespace imports {
constexpr uint32_t kLookupTable = 0, kName = 12, kAddressTable = 16, kSize = 20;
constexpr uint32_t kByOrdinal = 0x80000000, kHintSize = 2;
}  // namespace imports
namespace exports {
constexpr uint32_t kOrdinalBase = 16, kFunctionCount = 20, kNameCount = 24, kFunctions = 28,
                   kNames = 32, kOrdinals = 36;
}
namespace relocation {
constexpr uint32_t kPage = 0, kBlockSize = 4, kHeaderSize = 8;
enum Type { Padding = 0, Word = 3 };
}  // namespace relocation

// The constructor copies the sections into place and corrects their addresses; Bind comes later,
// once the libraries have fixed their exports. bytes_ and header_ read the file, while image_
// reads the placed contents, where an offset is a distance from base_ and needs no translation by
// section.
class PeImage final : public Image {
 public:
  PeImage(ImageFile file, GuestMemory& memory)
      : file_(std::move(file)),
        bytes_(file_.bytes, Order::Little, file_.path.c_str()),
        header_(bytes_.From(bytes_.U32(kHeaderPointer))),
        image_(bytes_) {
    // The explicit length keeps the two NULs, at which the view would otherwise end.
    if (header_.Text(0, 4) != std::string_view("PE\0\0", 4) ||
        header_.U16(header::kMachine) != kMachineI386) {
      Fail("%s is not for the x86", file_.path.c_str());
    }
    Address wanted = header_.U32(header::kBase);
    uint32_t size = header_.U32(header::kImageSize);
    base_ = memory.IsFree(wanted, size) ? wanted : memory.FindPlace(size);
    contents_ = memory.Backing(base_, size);
    image_ = Bytes(contents_, Order::Little, file_.path.c_str());

    Bytes table = header_.From(header::kOptional + header_.U16(header::kOptionalSize));
    for (unsigned i = 0; i < header_.U16(header::kSectionCount); ++i) {
      PlaceSection(table.Slice(i * section::kSize, section::kSize), memory);
    }
    // Sections must be in place before they can be patched, and AddThreadData must come after: it
    // copies .tls and follows an absolute address in the directory, both of which may need the
    // correction. The distance may wrap: from 0x10000000 to 0x01000000 it is 0xF1000000, and
    // adding it to 0x10001234 gives 0x01001234.
    if (base_ != wanted) Move(base_ - wanted);
    AddThreadData(memory);
  }

  void Bind(const LibraryFinder& findLibrary) override {
    if (Directory(header::Imports).Size() == 0) return;
    for (Bytes entry = Directory(header::Imports); entry.U32(imports::kName) != 0;
         entry = entry.From(imports::kSize)) {
      std::string name(image_.TerminatedText(entry.U32(imports::kName)));
      BindLibrary(entry, name, *findLibrary({name, false, false}));
    }
  }

  // A name's position selects an entry in the table of ordinals, and that 16-bit entry is the
  // index into the table of functions, with the ordinal base already taken off.
  std::optional<Address> FindExport(std::string_view name) const override {
    Bytes table = Directory(header::Exports);
    if (table.Size() == 0) return std::nullopt;
    Bytes names = image_.From(table.U32(exports::kNames));
    for (uint64_t i = 0; i < table.U32(exports::kNameCount); ++i) {
      if (image_.TerminatedText(names.U32(4 * i)) != name) continue;
      return ExportAt(image_.From(table.U32(exports::kOrdinals)).U16(2 * i));
    }
    return std::nullopt;
  }

  std::optional<Address> FindOrdinal(uint32_t ordinal) const override {
    Bytes table = Directory(header::Exports);
    if (table.Size() == 0) return std::nullopt;
    // An ordinal below the base wraps to a huge index, which ExportAt rejects.
    return ExportAt(ordinal - table.U32(exports::kOrdinalBase));
  }

  Address Entry() const override {
    uint32_t entry = header_.U32(header::kEntry);
    bool isLibrary = header_.U16(header::kCharacteristics) & header::kIsLibrary;
    return entry == 0 || isLibrary ? 0 : base_ + entry;
  }

  // The section holds absolute addresses, right only after Move. Zero words are skipped, and the
  // exported routine comes after the constructors.
  std::vector<Address> Initializers() const override {
    std::vector<Address> routines;
    AddressRange constructors = FindSection(".CRT");
    for (uint32_t at = 0; at + 4 <= constructors.size; at += 4) {
      if (Address routine = image_.U32(constructors.start - base_ + at))
        routines.push_back(routine);
    }
    if (auto routine = FindExport("_init_routine_")) routines.push_back(*routine);
    return routines;
  }

  std::vector<Address> Terminators() const override {
    if (auto routine = FindExport("_term_routine_")) return {*routine};
    return {};
  }

  // An address below the base wraps to a large number, so one comparison tests both ends.
  bool Contains(Address address) const override { return address - base_ < contents_.size(); }

  AddressRange FindSection(std::string_view name) const override {
    auto found = std::ranges::find(sections_, name, &Section::name);
    return found == sections_.end() ? AddressRange{} : found->range;
  }

 private:
  struct Section {
    std::string_view name;
    AddressRange range;
  };

  void PlaceSection(Bytes entry, GuestMemory& memory) {
    uint32_t address = entry.U32(section::kAddress);
    uint32_t size = entry.U32(section::kVirtualSize);
    // The sum is taken in 64 bits, since a damaged address could wrap in 32 and pass.
    bytes_.Require(uint64_t{address} + size <= contents_.size(), "a section lies outside it");
    // The file may hold less than the section's size in memory or more. With 0x1800 in memory and
    // 0x400 in the file, 0x400 bytes are copied and the other 0x1400 stay zero.
    Bytes data = bytes_.Slice(entry.U32(section::kFileOffset),
                              std::min(size, entry.U32(section::kFileSize)));
    std::memcpy(contents_.data() + address, data.Data(), data.Size());
    uint32_t flags = entry.U32(section::kFlags);
    memory.Map(base_ + address, size,
               {(flags & section::kWrite) != 0, (flags & section::kExecute) != 0});
    // A name of eight characters has no NUL; find then returns npos and substr keeps them all.
    std::string_view name = entry.Text(0, section::kNameSize);
    sections_.push_back({name.substr(0, name.find('\0')), {base_ + address, size}});
  }

  void Move(uint32_t distance) {
    for (Bytes blocks = Directory(header::BaseRelocations); blocks.Size() != 0;) {
      uint32_t size = blocks.U32(relocation::kBlockSize);
      // A size of 0 would leave the outer loop at the same block for good.
      bytes_.Require(size >= relocation::kHeaderSize, "a relocation block is too short");
      for (uint32_t at = relocation::kHeaderSize; at < size; at += 2) {
        uint16_t entry = blocks.U16(at);
        if (entry >> 12 == relocation::Padding) continue;
        bytes_.Require(entry >> 12 == relocation::Word, "it has an unknown relocation type");
        // The upper four bits of an entry are its type and the lower twelve its place in the page:
        // 0x3010 in the block for page 0x2000 corrects the word at 0x2010.
        uint32_t site = blocks.U32(relocation::kPage) + (entry & 0xFFF);
        Patch(site, image_.U32(site) + distance);
      }
      blocks = blocks.From(size);
    }
  }

  // The image takes the next place in the thread's array of data blocks, and its block is a copy of
  // its section .tls. The run-time library's directory tells where the image keeps its place.
  void AddThreadData(GuestMemory& memory) {
    constexpr uint32_t kIndexAddress = 8;
    constexpr uint32_t kArraySize = (kPageSize - kDataBlockArrayOffset) / 4;
    Bytes directory = Directory(header::ThreadData);
    if (directory.Size() == 0) return;
    Address array = kThreadBlock + kDataBlockArrayOffset;
    // A zero entry is a free place, so the thread's block must be mapped before any image with
    // thread data is placed. The third such image gets index 2, and its entry lies at 0x00020018.
    uint32_t index = 0;
    while (index < kArraySize && memory.Load(array + 4 * index) != 0) ++index;
    if (index == kArraySize) Fail("too many images have thread data");

    AddressRange section = FindSection(".tls");
    // Without a section .tls nothing is mapped or copied, but the address is still not zero, so
    // the place counts as taken.
    Address block = memory.FindPlace(section.size);
    memory.Map(block, section.size, kDataProtection);
    std::memcpy(memory.Write(block, section.size), memory.Read(section.start, section.size),
                section.size);
    memory.Store(array + 4 * index, block);
    memory.Store(directory.U32(kIndexAddress), index);
  }

  void BindLibrary(Bytes entry, const std::string& libraryName, const Library& source) {
    uint32_t slots = entry.U32(imports::kAddressTable);
    uint32_t lookupTable = entry.U32(imports::kLookupTable);
    // Without a lookup table the slots themselves hold the lookups. The loop reads each one before
    // it overwrites it with the address found.
    Bytes lookups = image_.From(lookupTable != 0 ? lookupTable : slots);
    for (uint64_t at = 0; uint32_t lookup = lookups.U32(at); at += 4) {
      bool byOrdinal = lookup & imports::kByOrdinal;
      std::string name = byOrdinal
                             ? "#" + std::to_string(lookup & 0xFFFF)
                             : std::string(image_.TerminatedText(lookup + imports::kHintSize));
      auto address = byOrdinal ? source.FindOrdinal(lookup & 0xFFFF) : source.FindExport(name);
      if (!address) {
        Fail("%s imports '%s', which %s doesn't export", file_.path.c_str(), name.c_str(),
             libraryName.c_str());
      }
      Patch(slots + at, *address);
    }
  }

  std::optional<Address> ExportAt(uint32_t index) const {
    Bytes table = Directory(header::Exports);
    if (index >= table.U32(exports::kFunctionCount)) return std::nullopt;
    return base_ + image_.From(table.U32(exports::kFunctions)).U32(4 * uint64_t{index});
  }

  // An entry is eight bytes, an offset in the image and a size; callers take a size of 0 to mean
  // that the image has no such table.
  Bytes Directory(header::Directory index) const {
    Bytes entry = header_.From(header::kDirectories + 8 * index);
    return image_.Slice(entry.U32(0), entry.U32(4));
  }

  // Writing to the backing reaches read-only sections too, but goes past the engine, which would
  // keep code it had already translated. So patches belong before the program runs.
  void Patch(uint64_t offset, uint32_t value) {
    bytes_.Require(offset + 4 <= contents_.size(), "an address table lies outside it");
    StoreNumber(contents_.data() + offset, 4, Order::Little, value);
  }

  // Members are initialized in the order of declaration, and the constructor builds bytes_ from
  // file_ and header_ from bytes_, so these three must keep their order.
  ImageFile file_;
  Bytes bytes_;
  Bytes header_;
  Bytes image_;  // the contents, as placed
  std::span<uint8_t> contents_;
  Address base_;
  std::vector<Section> sections_;
};

}  // namespace

std::unique_ptr<Image> PlacePeImage(ImageFile file, GuestMemory& memory) {
  return std::make_unique<PeImage>(std::move(file), memory);
}
