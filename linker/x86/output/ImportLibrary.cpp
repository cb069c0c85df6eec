// An importer's section ".idata" is made of nothing but pieces of these members, sorted by group:
//
//   $2  a descriptor for each library     $4  each library's lookup table, with its terminator
//   $3  the null descriptor               $5  its address table, likewise      $6  the names
//
// A reference to an export reads that export's member, which refers to the descriptor's member,
// which refers to the two members of terminators.
#include "linker/x86/output/ImportLibrary.h"

#include <algorithm>

#include "linker/x86/output/ArchiveWriter.h"
#include "linker/x86/output/MemberObject.h"

namespace {

using enum COFFStorageClass;

constexpr uint32_t kData = kCOFFRead | kCOFFWrite | kCOFFInitializedData;
constexpr uint32_t kDescriptorFlags = kData | kCOFFNoPad;
constexpr uint32_t kTableFlags = kData | COFF_AlignmentFlags(4);
constexpr uint32_t kNameFlags = kData | COFF_AlignmentFlags(2);
constexpr uint32_t kThunkFlags = kCOFFCode | kCOFFExecute | kCOFFRead | COFF_AlignmentFlags(2);

constexpr char kDescriptors[] = ".idata$2";
constexpr char kLastDescriptor[] = ".idata$3";
constexpr char kLookupTable[] = ".idata$4";
constexpr char kAddressTable[] = ".idata$5";
constexpr char kNames[] = ".idata$6";
constexpr char kNullDescriptorSymbol[] = "NULL_IMPORT_DESCRIPTOR";

constexpr uint8_t kEmptyDescriptor[kPEImportDescriptorSize] = {};
constexpr uint8_t kEmptyEntry[4] = {};
constexpr uint8_t kJumpThroughMemory[] = {0xFF, 0x25, 0, 0, 0, 0};
constexpr uint32_t kJumpOperand = 2;

class ImportLibrary {
 public:
  explicit ImportLibrary(LinkState& link)
      : heap_(link.heap), name_(link.options.outputFile.Leaf()) {
    const std::string base(name_.substr(0, name_.rfind('.')));
    descriptorSymbol_ = base + "_IMPORT_DESCRIPTOR";
    nullThunkSymbol_ = '\x7F' + base + "_NULL_THUNK_DATA";
  }

  void AddDescriptor() {
    constexpr uint32_t kNameSymbol = 2, kLookupSymbol = 3, kAddressSymbol = 4;
    MemberObject object(2, /*hasOptionalHeader=*/true);
    object.AddSection(
        kDescriptors, kDescriptorFlags, kEmptyDescriptor,
        {{kPEImportNameField, kNameSymbol, COFFRelocationType::ImageRelative},
         {kPEImportLookupTableField, kLookupSymbol, COFFRelocationType::ImageRelative},
         {kPEImportAddressTableField, kAddressSymbol, COFFRelocationType::ImageRelative}});
    object.AddSection(kNames, kNameFlags, AsBytes(std::string(name_) + '\0'));
    object.AddSymbol(descriptorSymbol_, 1, External);
    object.AddSymbol(kDescriptors, 1, Section);
    object.AddSymbol(kNames, 2, Static);
    object.AddSymbol(kLookupTable, COFFSymbol::kUndefined, Section);
    object.AddSymbol(kAddressTable, COFFSymbol::kUndefined, Section);
    object.AddSymbol(kNullDescriptorSymbol, COFFSymbol::kUndefined, External);
    object.AddSymbol(nullThunkSymbol_, COFFSymbol::kUndefined, External);
    AddMember(object, descriptorSymbol_);
  }

  void AddTerminators() {
    MemberObject descriptor(1, /*hasOptionalHeader=*/false);
    descriptor.AddSection(kLastDescriptor, kDescriptorFlags, kEmptyDescriptor);
    descriptor.AddSymbol(kNullDescriptorSymbol, 1, External);
    AddMember(descriptor, kNullDescriptorSymbol);

    MemberObject entries(2, /*hasOptionalHeader=*/false);
    entries.AddSection(kAddressTable, kTableFlags, kEmptyEntry);
    entries.AddSection(kLookupTable, kTableFlags, kEmptyEntry);
    entries.AddSymbol(nullThunkSymbol_, 1, External);
    AddMember(entries, nullThunkSymbol_);
  }

  // A function has a thunk, whose section and symbols come before the others.
  void AddExport(const ExportEntry& entry) {
    constexpr uint16_t kThunk = 1;
    constexpr uint32_t kSlotSymbolAfterThunk = 10;
    const bool hasThunk = !entry.isData;
    const uint16_t slot = hasThunk ? 2 : 1, lookup = slot + 1, name = slot + 2;
    const COFFRelocation toName = {0, hasThunk ? 7u : 4u, COFFRelocationType::ImageRelative};
    const std::string_view slotSymbol = heap_.CopyText("__imp_" + std::string(entry.internalName));

    MemberObject object(name, /*hasOptionalHeader=*/false);
    if (hasThunk) {
      object.AddSection(".text", kThunkFlags | kCOFFComdat, kJumpThroughMemory,
                        {{kJumpOperand, kSlotSymbolAfterThunk, COFFRelocationType::Absolute}});
    }
    object.AddSection(kAddressTable, kTableFlags | kCOFFComdat, kEmptyEntry, {toName});
    object.AddSection(kLookupTable, kTableFlags | kCOFFComdat, kEmptyEntry, {toName});
    object.AddSection(kNames, kNameFlags | kCOFFComdat, HintAndName(entry).Bytes());

    if (hasThunk) object.AddComdatSymbol(kThunk, COFFSelection::NoDuplicates);
    object.AddComdatSymbol(slot, COFFSelection::NoDuplicates);
    object.AddComdatSymbol(lookup, COFFSelection::Associative, slot);
    if (hasThunk) object.AddSymbol(entry.internalName, kThunk, External);
    object.AddComdatSymbol(name, COFFSelection::Associative, slot);
    object.AddSymbol(descriptorSymbol_, COFFSymbol::kUndefined, External);
    object.AddSymbol(slotSymbol, slot, External);
    AddMember(object, slotSymbol);
    if (hasThunk) archive_.AddSymbol(entry.internalName);
  }

  void Write(const FileSpec& file) { archive_.Write(file); }

 private:
  static ByteBuffer HintAndName(const ExportEntry& entry) {
    ByteBuffer bytes;
    ByteBuffer_AppendWord(bytes, entry.ordinal - 1);
    ByteBuffer_AppendCString(bytes, entry.name);
    ByteBuffer_AppendByte(bytes, 0);
    return bytes;
  }

  void AddMember(MemberObject& object, std::string_view symbol) {
    archive_.AddMember(name_, object.Finish(heap_));
    archive_.AddSymbol(symbol);
  }

  LinkHeap& heap_;
  std::string_view name_;  // of the shared library, and of every member
  std::string descriptorSymbol_;
  std::string nullThunkSymbol_;
  ArchiveWriter archive_;
};

}  // namespace

bool ImportLib_IsNeeded(const LinkState& link) {
  return std::ranges::any_of(link.exports, [](const ExportEntry& entry) {
    return entry.name != "_init_routine_" && entry.name != "_term_routine_";
  });
}

void ImportLib_Write(LinkState& link, const FileSpec& file) {
  ImportLibrary library(link);
  library.AddDescriptor();
  library.AddTerminators();
  for (const ExportEntry& entry : link.exports) library.AddExport(entry);
  library.Write(file);
}
