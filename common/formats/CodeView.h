// CodeView 4 with 32-bit type indexes, little-endian. An object has symbol records in ".debug$S"
// and type records in ".debug$T"; the linker gathers them into the subsections of an "NB11" block.
// Every record starts with a 16-bit length, which leaves itself out, and a 16-bit kind. A name is
// preceded by its length in one byte.
#pragma once

#include <cstdint>

// Starts ".debug$T" and the ".debug$S" of a unit, but not that of a function.
inline constexpr uint32_t kCVSectionSignature = 2;

// Lower indexes are those of primitive types.
inline constexpr uint32_t kCVFirstTypeIndex = 0x1000;

enum class CVSymbolKind : uint16_t {
  Compile = 0x0001,
  End = 0x0006,
  ObjectName = 0x0009,
  Thunk = 0x0206,
  Block = 0x0207,
  With = 0x0208,
  Label = 0x0209,
  ProcedureReference = 0x0400,
  DataReference = 0x0401,
  Register = 0x1001,
  Constant = 0x1002,
  UserType = 0x1003,
  FrameVariable = 0x1006,
  LocalData = 0x1007,
  GlobalData = 0x1008,
  Public = 0x1009,
  LocalProcedure = 0x100A,
  GlobalProcedure = 0x100B,
};

// The fields between the kind and the name of a data symbol or a public one.
struct CVDataSymbol {
  uint32_t type = 0;
  uint32_t offset = 0;
  uint16_t section = 0;

  void Fields(auto&& field) { field(type), field(offset), field(section); }
};

// The first fields of a symbol that opens a scope: offsets of other symbols, set by the linker.
struct CVScopeLinks {
  uint32_t parent = 0;
  uint32_t end = 0;
  uint32_t next = 0;

  void Fields(auto&& field) { field(parent), field(end), field(next); }
};

// The fields between the kind and the name of a procedure.
struct CVProcedureSymbol {
  static constexpr uint8_t kNoFramePointer = 1;

  CVScopeLinks links;
  uint32_t length = 0;
  uint32_t debugStart = 0;
  uint32_t debugEnd = 0;
  uint32_t type = 0;
  uint32_t offset = 0;
  uint16_t section = 0;
  uint8_t flags = 0;

  void Fields(auto&& field) {
    links.Fields(field), field(length), field(debugStart), field(debugEnd), field(type);
    field(offset), field(section), field(flags);
  }
};

// The kinds of type record, of the members of a field list, and of numbers.
enum class CVLeaf : uint16_t {
  TableShape = 0x000A,
  Modifier = 0x1001,
  Pointer = 0x1002,
  Array = 0x1003,
  Class = 0x1004,
  Structure = 0x1005,
  Union = 0x1006,
  Enum = 0x1007,
  Procedure = 0x1008,
  MemberFunction = 0x1009,
  ArgumentList = 0x1201,
  FieldList = 0x1203,

  Enumerate = 0x0403,
  BaseClass = 0x1400,
  VirtualBase = 0x1401,
  IndirectVirtualBase = 0x1402,
  FriendFunction = 0x1403,
  Index = 0x1404,
  Member = 0x1405,
  StaticMember = 0x1406,
  Method = 0x1407,
  NestedType = 0x1408,
  TablePointer = 0x1409,
  FriendClass = 0x140A,
  OneMethod = 0x140B,
  TableOffset = 0x140C,

  // A number below the first of these stands for itself.
  Char = 0x8000,
  Short = 0x8001,
  UnsignedShort = 0x8002,
  Long = 0x8003,
  UnsignedLong = 0x8004,
  Real32 = 0x8005,
  Real64 = 0x8006,
  Real80 = 0x8007,
  Real128 = 0x8008,
  Quad = 0x8009,
  UnsignedQuad = 0x800A,
  Real48 = 0x800B,
  Complex32 = 0x800C,
  Complex64 = 0x800D,
  Complex80 = 0x800E,
  Complex128 = 0x800F,
  String = 0x8010,  // a 16-bit length and the bytes
};

// A padding byte in a type record is this plus its distance from the end of the padding.
inline constexpr uint8_t kCVPadding = 0xF0;

// Starts and ends the block in an image.
inline constexpr char kCVBlockSignature[] = "NB11";

enum class CVSubsection : uint16_t {
  Module = 0x120,
  AlignedSymbols = 0x125,
  SourceModule = 0x127,
  Libraries = 0x128,
  GlobalSymbols = 0x129,
  GlobalPublics = 0x12A,
  GlobalTypes = 0x12B,
  SegmentMap = 0x12D,
  FileIndex = 0x133,
  StaticSymbols = 0x134,
};

struct CVDirectoryHeader {
  uint16_t headerSize = 16;
  uint16_t entrySize = 12;
  uint32_t entryCount = 0;
  uint32_t nextDirectory = 0;
  uint32_t flags = 0;

  void Fields(auto&& field) {
    field(headerSize), field(entrySize), field(entryCount), field(nextDirectory), field(flags);
  }
};

struct CVDirectoryEntry {
  static constexpr uint16_t kNoModule = 0xFFFF;

  CVSubsection kind = {};
  uint16_t module = kNoModule;  // counted from 1
  uint32_t offset = 0;          // from the start of the block
  uint32_t size = 0;

  void Fields(auto&& field) { field(kind), field(module), field(offset), field(size); }
};

// Starts the subsections of public, global and static symbols.
struct CVHashedSymbolsHeader {
  uint16_t nameHashKind = 10;
  uint16_t addressHashKind = 12;
  uint32_t symbolsSize = 0;
  uint32_t nameTableSize = 0;
  uint32_t addressTableSize = 0;

  void Fields(auto&& field) {
    field(nameHashKind), field(addressHashKind), field(symbolsSize), field(nameTableSize);
    field(addressTableSize);
  }
};

struct CVSegment {
  static constexpr uint16_t kRead = 0x001;
  static constexpr uint16_t kWrite = 0x002;
  static constexpr uint16_t kExecute = 0x004;
  static constexpr uint16_t k32Bit = 0x008;
  static constexpr uint16_t kSelector = 0x100;
  static constexpr uint16_t kAbsolute = 0x200;
  static constexpr uint16_t kNoName = 0xFFFF;

  uint16_t flags = 0;
  uint16_t overlay = 0;
  uint16_t group = 0;
  uint16_t frame = 0;
  uint16_t nameIndex = kNoName;
  uint16_t classIndex = kNoName;
  uint32_t offset = 0;
  uint32_t size = 0;

  void Fields(auto&& field) {
    field(flags), field(overlay), field(group), field(frame), field(nameIndex), field(classIndex);
    field(offset), field(size);
  }
};
