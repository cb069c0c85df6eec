// Browse data: the stream in which a compiler tells the IDE where a unit declares its names. All
// numbers are in the host's order. A name is a 16-bit length and, unless that is 0, the characters
// and a NUL.
#pragma once

#include <cstdint>

struct BrowseHeader {
  static constexpr uint32_t kMagic = 0xBEABBAEB;
  static constexpr uint32_t kSize = 76;  // with the zeros that follow the fields
  enum class Language : uint16_t { C = 1, Cpp = 2 };

  uint32_t magic = kMagic;
  uint32_t version = 2;
  Language language = Language::C;
  uint16_t namesById = 0;
  uint32_t earliestVersion = 2;

  void Fields(auto field) {
    field(magic), field(version), field(language), field(namesById), field(earliestVersion);
  }
};

// What follows the two names of a record is noted for each kind.
enum class BrowseKind : uint8_t {
  Function,  // flags, function id
  Variable,  // flags
  Class,     // 32 zero bits, a count byte, the bases {access, virtual, name}, the members
  Macro,
  Enum,
  Typedef,
  Constant,
  Template,  // a byte: 1 for a function template
  End = 255,
};

// Begins each record, and is followed by the name and the qualified or linkage name.
struct BrowseRecordHead {
  BrowseKind kind = BrowseKind::End;
  int16_t file = 0;
  int16_t startFile = 0;
  int32_t start = 0;
  int32_t end = 0;
  uint32_t reserved = 0;

  void Fields(auto field) {
    field(kind), field(file), field(startFile), field(start), field(end), field(reserved);
  }
};

enum class BrowseMember : uint8_t {
  Function,  // access, flags, function id, start, end
  Data,      // access, flags, start, end, name
  End = 255,
};

enum class BrowseAccess : uint8_t { None = 0, Private = 1, Protected = 2, Public = 4 };

enum BrowseFlags : uint32_t {
  kBrowsePure = 0x1,
  kBrowseStatic = 0x2,
  kBrowseMember = 0x8,
  kBrowseInline = 0x80,
  kBrowsePascal = 0x100,
  kBrowseAsm = 0x200,
  kBrowseVirtual = 0x400,
  kBrowseConstructor = 0x800,
  kBrowseDestructor = 0x1000,
};
