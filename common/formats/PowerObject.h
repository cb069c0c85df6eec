// The PowerPC object data: a header, a stream of tagged records ("hunks"), an optional symbolics
// block and the table of the names that the records refer to by number. Everything is big-endian,
// and every offset counts from the start of the data.
//
// A record type lists its fields in file order in `Fields`, so that one declaration serves the
// compiler, the linker and the dumper. A hunk's 16-bit tag comes before the fields listed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr uint32_t kPowerObjectMagic = 0x504F5752;  // "POWR"
inline constexpr uint32_t kSymbolicsMagic = 0x53594D48;    // "SYMH"

// Stands for a symbolics offset or a type index in an object without symbolics.
inline constexpr uint32_t kNoSymbolics = 0x80000000;

// Bits of ObjFileHeader::flags.
inline constexpr uint16_t kObjImportContainer = 0x01;
inline constexpr uint16_t kObjClassOptimized = 0x04;
inline constexpr uint16_t kObjWeak = 0x08;
inline constexpr uint16_t kObjInitBefore = 0x10;

struct ObjFileHeader {
  static constexpr size_t kSize = 108;

  uint32_t magic = kPowerObjectMagic;
  uint16_t version = 0;
  uint16_t flags = 0;
  uint32_t recordsSize = 0;  // from the end of this header to the end of HUNK_END
  uint32_t nameTableOffset = 0;
  uint32_t nextNameId = 0;  // ids count from 1
  uint32_t symbolicsOffset = 0;
  uint32_t symbolicsSize = 0;
  uint32_t codeSize = 0;
  uint32_t uninitializedSize = 0;
  uint32_t initializedSize = 0;
  uint32_t tocSize = 0;
  uint32_t oldDefinitionVersion = 0;  // the versions are those of an import container
  uint32_t oldImplementationVersion = 0;
  uint32_t currentVersion = 0;
  std::array<uint32_t, 13> reserved{};

  void Fields(auto&& field) {
    field(magic), field(version), field(flags), field(recordsSize);
    field(nameTableOffset), field(nextNameId), field(symbolicsOffset), field(symbolicsSize);
    field(codeSize), field(uninitializedSize), field(initializedSize), field(tocSize);
    field(oldDefinitionVersion), field(oldImplementationVersion), field(currentVersion);
    for (uint32_t& word : reserved) field(word);
  }
};

enum class HunkKind : uint16_t {
  Start = 0x4567,
  End,
  Segment,
  LocalCode,
  GlobalCode,
  LocalUData,
  GlobalUData,
  LocalIData,
  GlobalIData,
  GlobalEntry,
  LocalEntry,
  Import,
  Xref16Bit,    // a displacement from the TOC anchor
  Xref16BitIL,  // the same in a lwz of a TOC entry, which the linker may make a direct access
  Xref24Bit,    // the displacement of b or bl
  Xref32Bit,    // a word that holds an addend and gets the target's address added
  Xref32BitRL,
  DeinitCode,
  LibraryBreak,
  ImportContainer,
  SourceBreak,
  Xref16BitRel,
  MethodRef,
  ClassDef,
  ForceActive,
  Xref16BitLo,
  Xref16BitHi,
  Xref16BitHa,
  XrefAddr24Bit,
  Xdiff32Bit,
  Xdiff16BitLo,
  Xdiff16BitHi,
  Xdiff16BitHa,
  XrefIndirect,
};

// Which of the record types below follows a tag.
enum class HunkLayout : uint8_t {
  Unsupported,
  Marker,
  Segment,
  Code,               // a DefinitionHunk, then `size` bytes
  UninitializedData,  // a DefinitionHunk alone
  InitializedData,    // a DefinitionHunk, then PaddedDataSize(size) bytes
  Entry,
  Import,
  Xref,
  ImportContainer,
  SourceBreak,
  MethodRef,
  ClassDef,
};

struct HunkKindInfo {
  std::string_view name;
  HunkLayout layout;
};

inline constexpr HunkKindInfo kHunkKinds[] = {
    {"HUNK_START", HunkLayout::Marker},
    {"HUNK_END", HunkLayout::Marker},
    {"HUNK_SEGMENT", HunkLayout::Segment},
    {"HUNK_LOCAL_CODE", HunkLayout::Code},
    {"HUNK_GLOBAL_CODE", HunkLayout::Code},
    {"HUNK_LOCAL_UDATA", HunkLayout::UninitializedData},
    {"HUNK_GLOBAL_UDATA", HunkLayout::UninitializedData},
    {"HUNK_LOCAL_IDATA", HunkLayout::InitializedData},
    {"HUNK_GLOBAL_IDATA", HunkLayout::InitializedData},
    {"HUNK_GLOBAL_ENTRY", HunkLayout::Entry},
    {"HUNK_LOCAL_ENTRY", HunkLayout::Entry},
    {"HUNK_IMPORT", HunkLayout::Import},
    {"HUNK_XREF_16BIT", HunkLayout::Xref},
    {"HUNK_XREF_16BIT_IL", HunkLayout::Xref},
    {"HUNK_XREF_24BIT", HunkLayout::Xref},
    {"HUNK_XREF_32BIT", HunkLayout::Xref},
    {"HUNK_XREF_32BIT_RL", HunkLayout::Xref},
    {"HUNK_DEINIT_CODE", HunkLayout::Unsupported},
    {"HUNK_LIBRARY_BREAK", HunkLayout::Marker},
    {"HUNK_IMPORT_CONTAINER", HunkLayout::ImportContainer},
    {"HUNK_SOURCE_BREAK", HunkLayout::SourceBreak},
    {"HUNK_XREF_16BIT_REL", HunkLayout::Xref},
    {"HUNK_METHOD_REF", HunkLayout::MethodRef},
    {"HUNK_CLASS_DEF", HunkLayout::ClassDef},
    {"HUNK_FORCE_ACTIVE", HunkLayout::Marker},
    {"HUNK_XREF_16BIT_LO", HunkLayout::Xref},
    {"HUNK_XREF_16BIT_HI", HunkLayout::Xref},
    {"HUNK_XREF_16BIT_HA", HunkLayout::Xref},
    {"HUNK_XREF_ADDR24BIT", HunkLayout::Xref},
    {"HUNK_XDIFF_32BIT", HunkLayout::Unsupported},
    {"HUNK_XDIFF_16BIT_LO", HunkLayout::Unsupported},
    {"HUNK_XDIFF_16BIT_HI", HunkLayout::Unsupported},
    {"HUNK_XDIFF_16BIT_HA", HunkLayout::Unsupported},
    {"HUNK_XREF_INDIRECT", HunkLayout::Xref},
};

// The name and layout of a tag. An unknown tag has no name and an unsupported layout.
constexpr HunkKindInfo DescribeHunk(HunkKind kind) {
  if (kind < HunkKind::Start || kind > HunkKind::XrefIndirect) return {{}, HunkLayout::Unsupported};
  return kHunkKinds[static_cast<size_t>(kind) - static_cast<size_t>(HunkKind::Start)];
}

// The storage-mapping classes, numbered and named as in XCOFF.
enum class MappingClass : uint8_t {
  PR,  // code
  RO,  // read-only data
  DB,
  TC,  // a TOC entry
  UA,
  RW,  // read-write data
  GL,  // glue code
  XO,
  SV,
  BS,
  DS,  // a transition vector
  UC,
  TI,        // the index of an exception table
  TB,        // an exception table
  TC0 = 15,  // the TOC anchor
  TD,        // data that lives in the TOC
  NL,
  LZ,
  ST,
  PST,
};

inline constexpr std::string_view kMappingClassNames[] = {
    "PR", "RO", "DB", "TC",  "UA",  "RW", "GL", "XO", "SV", "BS", "DS",
    "UC", "TI", "TB", "???", "TC0", "TD", "NL", "LZ", "ST", "PST"};

// Bits of DefinitionHunk::flags.
inline constexpr uint8_t kHunkMultiDef = 0x80;  // may be defined in several objects
inline constexpr uint8_t kHunkOverload = 0x40;
inline constexpr uint8_t kHunkExported = 0x20;
inline constexpr uint8_t kHunkAlignmentMask = 0x0F;

// Initialised data is padded with zeros to whole words.
constexpr uint64_t PaddedDataSize(uint32_t size) { return (uint64_t{size} + 3) & ~uint64_t{3}; }

struct MarkerHunk {
  uint16_t unused = 0;

  void Fields(auto&& field) { field(unused); }
};

struct SegmentHunk {
  uint16_t unused = 0;
  uint32_t name = 0;

  void Fields(auto&& field) { field(unused), field(name); }
};

// Code or data. Its entry points and references follow its bytes.
struct DefinitionHunk {
  MappingClass mappingClass = MappingClass::PR;
  uint8_t flags = 0;
  uint32_t name = 0;
  uint32_t size = 0;
  uint32_t symbolics = kNoSymbolics;  // code: offset in the symbolics block; data: type index
  uint32_t declaration = 0;           // source position

  // In bytes. An odd field value is a power of two, written as twice the exponent plus one.
  constexpr uint32_t Alignment() const {
    const uint32_t value = flags & kHunkAlignmentMask;
    return value % 2 ? 1u << (value / 2) : value;
  }

  void Fields(auto&& field) {
    field(mappingClass), field(flags), field(name), field(size);
    field(symbolics), field(declaration);
  }
};

// A further name for a place in the preceding definition.
struct EntryHunk {
  uint16_t unused = 0;
  uint32_t name = 0;
  uint32_t offset = 0;
  uint32_t symbolics = kNoSymbolics;
  uint32_t declaration = 0;

  void Fields(auto&& field) {
    field(unused), field(name), field(offset), field(symbolics), field(declaration);
  }
};

struct ImportHunk {
  MappingClass mappingClass = MappingClass::PR;
  uint8_t unused = 0;
  uint32_t name = 0;

  void Fields(auto&& field) { field(mappingClass), field(unused), field(name); }
};

// A reference from the word at `offset` in the preceding definition to the named target.
struct XrefHunk {
  MappingClass mappingClass = MappingClass::PR;
  uint8_t unused = 0;
  uint32_t name = 0;
  uint32_t offset = 0;

  void Fields(auto&& field) { field(mappingClass), field(unused), field(name), field(offset); }
};

struct ImportContainerHunk {
  static constexpr uint8_t kAutoWeak = 0x01;

  uint8_t flags = 0;
  uint8_t unused = 0;
  uint32_t name = 0;
  uint32_t oldDefinitionVersion = 0;
  uint32_t oldImplementationVersion = 0;
  uint32_t currentVersion = 0;

  void Fields(auto&& field) {
    field(flags), field(unused), field(name);
    field(oldDefinitionVersion), field(oldImplementationVersion), field(currentVersion);
  }
};

struct SourceBreakHunk {
  uint16_t unused = 0;
  uint32_t name = 0;  // of the source file; 0 for none
  uint32_t modificationTime = 0;

  void Fields(auto&& field) { field(unused), field(name), field(modificationTime); }
};

// Followed by `count` 16-bit references.
struct MethodRefHunk {
  uint32_t name = 0;
  uint32_t count = 0;

  void Fields(auto&& field) { field(name), field(count); }
};

// Followed by `baseCount` ClassDefBase records.
struct ClassDefHunk {
  uint32_t name = 0;
  uint16_t methodCount = 0;
  uint16_t baseCount = 0;

  void Fields(auto&& field) { field(name), field(methodCount), field(baseCount); }
};

struct ClassDefBase {
  uint32_t name = 0;
  uint32_t bias = 0;

  void Fields(auto&& field) { field(name), field(bias); }
};

// Opens the symbolics block. The functions' parts follow it, and the type records follow those.
struct SymbolicsHeader {
  static constexpr size_t kSize = 32;

  uint32_t magic = kSymbolicsMagic;
  uint32_t typesOffset = 0;  // from the start of the block; 0 without type records
  uint32_t typeCount = 0;
  uint32_t unnamedTypeCount = 0;
  std::array<uint32_t, 4> reserved{};

  void Fields(auto&& field) {
    field(magic), field(typesOffset), field(typeCount), field(unnamedTypeCount);
    for (uint32_t& word : reserved) field(word);
  }
};

// A function's part of the symbolics block is a 16-bit flag that tells whether it returns a value,
// its SymbolicsLine records, a 16-bit count and that many SymbolicsVariable records.
struct SymbolicsLine {
  static constexpr uint32_t kEnd = 0xFFFFFFFF;  // the code offset of the last record

  uint32_t codeOffset = 0;
  uint32_t sourcePosition = 0;

  void Fields(auto&& field) { field(codeOffset), field(sourcePosition); }
};

enum class VariableStorage : uint8_t { Register = 0, FramePointer = 2, StackPointer = 3 };

struct SymbolicsVariable {
  static constexpr int32_t kFirstFloatRegister = 32;

  uint32_t name = 0;
  uint32_t type = 0;
  uint8_t isParameter = 0;
  VariableStorage storage = VariableStorage::Register;
  int32_t location = 0;  // a register number or a frame offset

  void Fields(auto&& field) {
    field(name), field(type), field(isParameter), field(storage), field(location);
  }
};

// An exception table (class TB) is a 16-bit header, ExceptionRange records ended by a 16-bit zero,
// and the action records. The header tells the unwinder what the function's prologue saved.
inline constexpr int kExceptionSavedGprsShift = 11;
inline constexpr int kExceptionSavedFprsShift = 6;
inline constexpr uint16_t kExceptionSavedCountMask = 0x1F;
inline constexpr uint16_t kExceptionSavedCr = 0x20;
inline constexpr uint16_t kExceptionHasFramePointer = 0x10;

struct ExceptionRange {
  uint16_t firstReturn = 0;  // code offsets of the return addresses of the first and last call
  uint16_t lastReturn = 0;
  uint16_t action = 0;  // offset in the table

  void Fields(auto&& field) { field(firstReturn), field(lastReturn), field(action); }
};

// The first byte of an action record.
enum class ExceptionCode : uint8_t {
  Branch = 1,
  DestroyLocal,
  DestroyLocalCond,
  DestroyLocalPointer,
  DestroyLocalArray,
  DestroyBase,
  DestroyMember,
  DestroyMemberCond,
  DestroyMemberArray,
  DeletePointer,
  DeletePointerCond,
  CatchBlock,
  ActiveCatchBlock,
  Terminate,
  Specification,
};
inline constexpr uint8_t kExceptionLastAction = 0x80;  // ORed into the code

// The second byte of an action record.
inline constexpr uint8_t kExceptionFirstInRegister = 0x80;
inline constexpr uint8_t kExceptionSecondInRegister = 0x40;

// The data of a definition of class TI.
struct ExceptionIndex {
  static constexpr uint32_t kFunctionOffset = 0;
  static constexpr uint32_t kTableOffset = 8;
  static constexpr uint32_t kInlineTable = 0x80000000;  // in codeSize: `table` is the table itself

  uint32_t function = 0;
  uint32_t codeSize = 0;
  uint32_t table = 0;

  void Fields(auto&& field) { field(function), field(codeSize), field(table); }
};

// A traceback table follows a function's code: this header, the name, and the number of the frame
// pointer register if there is one, padded with zeros to whole words.
struct TracebackHeader {
  static constexpr uint8_t kLanguageC = 0;
  static constexpr uint8_t kLanguageCPlusPlus = 9;
  static constexpr uint8_t kHasCodeSize = 0x20;      // in `contents`
  static constexpr uint8_t kHasName = 0x40;          // in `frame`
  static constexpr uint8_t kHasFramePointer = 0x20;  // in `frame`
  static constexpr uint8_t kSavesCr = 0x02;          // in `frame`
  static constexpr uint8_t kSavesLr = 0x01;          // in `frame`
  static constexpr uint8_t kStoresBackChain = 0x80;  // in `savedFprs`

  uint32_t marker = 0;
  uint8_t version = 0;
  uint8_t language = kLanguageC;
  uint8_t contents = kHasCodeSize;
  uint8_t frame = kHasName;
  uint8_t savedFprs = 0;
  uint8_t savedGprs = 0;
  uint16_t parameters = 0;
  uint32_t codeSize = 0;
  uint16_t nameLength = 0;

  void Fields(auto&& field) {
    field(marker), field(version), field(language), field(contents), field(frame);
    field(savedFprs), field(savedGprs), field(parameters), field(codeSize), field(nameLength);
  }
};
