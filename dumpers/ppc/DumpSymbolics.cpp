// Lists the symbolics block: its type records, and each function's statements and variables.
#include "common/formats/Record.h"
#include "common/support/Text.h"
#include "dumpers/ppc/DisPPC.h"

namespace {

constexpr const char* kBasicTypes[] = {
    "VOID",  "PSTRING", "ULONG", "LONG",   "FLOAT10", "BOOLEAN", "UBYTE", "BYTE",    "CHAR",
    "WCHAR", "UWORD",   "WORD",  "FLOAT4", "FLOAT8",  "FLOAT12", "COMP",  "CSTRING", "AISTRING"};
constexpr const char* kPointerTypes[] = {"VOIDPTR", "VOIDHDL",   "CHARPTR",
                                         "CHARHDL", "UCHARPTR",  "UCHARHDL",
                                         "FUNC",    "STRINGPTR", "PSTRINGPTR"};
constexpr const char* kFunctionKinds[] = {"MTE_KIND_PROCEDURE", "MTE_KIND_FUNCTION"};
constexpr const char* kStorageKinds[] = {"STORAGE_KIND_LOCAL", "STORAGE_KIND_VALUE",
                                         "STORAGE_KIND_REFERENCE", "STORAGE_KIND_WITH"};
constexpr const char* kStorageClasses[] = {
    "STORAGE_CLASS_REGISTER", "STORAGE_CLASS_A5",       "STORAGE_CLASS_A6",      "STORAGE_CLASS_A7",
    "STORAGE_CLASS_ABSOLUTE", "STORAGE_CLASS_BIGCONST", "STORAGE_CLASS_RESOURCE"};

const char* Word(std::span<const char* const> table, size_t index) {
  return index < table.size() ? table[index] : "INVALID SYM DATA";
}

std::string NameText(const ObjectDump& dump, int32_t id) {
  return id > 0 && size_t(id) < dump.object.names.size() ? dump.NameAndId(id) : std::to_string(id);
}

void DumpMember(ObjectDump& dump, const SymTypeMember& member) {
  const bool isField = member.IsBitField();
  dump.out.Print("  name=%s, type=%s, offset=%d", NameText(dump, member.name).c_str(),
                 DisSym_TypeText(isField ? member.UnitType() : member.type).c_str(),
                 isField ? ~member.value : member.value);
  if (isField) dump.out.Print(", startBit=%d, endBit=%d", member.HighBit(), member.LowBit());
  dump.out.Add("\n");
}

void DumpConstants(ObjectDump& dump, const SymTypeRecord& record) {
  int32_t ordinal = 0;
  for (const SymTypeMember& member : record.members) {
    dump.out.Print("  name=%s, value=%d\n", NameText(dump, member.name).c_str(),
                   record.kind == LocType::PascalEnum ? ordinal++ : member.value);
  }
}

void DumpType(ObjectDump& dump, const SymTypeRecord& record) {
  Listing& out = dump.out;
  const std::string nameText = NameText(dump, record.name), typeText = DisSym_TypeText(record.type);
  const char *name = nameText.c_str(), *type = typeText.c_str();
  const size_t count = record.members.size();
  out.Print("%d: LOCTYPE_", record.index);
  switch (record.kind) {
    case LocType::Pointer:
      return out.Print("POINTER, base type=%s, count=%d\n", type, record.pointerLevels);
    case LocType::Array:
      return out.Print("ARRAY, size=%d, elem size=%d, type=%s\n", record.size, record.elementSize,
                       type);
    case LocType::Struct:
      out.Print("STRUCT, name=%s, %zu members, size=%d\n", name, count, record.size);
      for (const SymTypeMember& member : record.members) DumpMember(dump, member);
      return;
    case LocType::Enum:
      out.Print("ENUM, %s, base type=%s, %zu members\n", name, type, count);
      return DumpConstants(dump, record);
    case LocType::PackedArray:
      return out.Print("PARRAY, %s, index type=%s, elem type=%s, size=%d\n", name,
                       DisSym_TypeText(record.indexType).c_str(), type, record.size);
    case LocType::Range:
      return out.Print("RANGE, %s, base type=%s, range=%d..%d, size=%d\n", name, type, record.low,
                       record.high, record.size);
    case LocType::Set:
      return out.Print("SET, %s, base type=%s, size=%d\n", name, type, record.size);
    case LocType::PascalEnum:
      out.Print("PENUM, %s, %zu constants\n", name, count);
      return DumpConstants(dump, record);
    case LocType::String: return out.Print("STRING, %s, size=%d\n", name, record.size);
  }
}

}  // namespace

std::string DisSym_TypeText(int32_t index) {
  if (index >= kSymVoid && index <= kSymAIString)
    return Text_Format("%s(%d)", kBasicTypes[index], index);
  if (index >= kSymVoidPtr && index <= kSymPStringPtr) {
    return Text_Format("%s(%d)", kPointerTypes[index - kSymVoidPtr], index);
  }
  return uint32_t(index) == kNoSymbolics ? "0x80000000" : std::to_string(index);
}

void DisSym_DumpTypes(ObjectDump& dump) {
  ByteReader block(dump.object.symbolics, Endian::Big);
  const std::vector<SymTypeRecord> records = Symbolics_ReadTypes(block);
  const uint32_t count = Record_Read<SymbolicsHeader>(block).typeCount;
  dump.out.Print("\nTypes: %d total\n", count);
  for (const SymTypeRecord& record : records) DumpType(dump, record);
  if (records.size() < count) dump.out.Add("illegal type record\n");
}

void DisPPC_DumpLocals(ObjectDump& dump, const DefinitionHunk& code,
                       const SymFunctionRecord& function) {
  Listing& out = dump.out;
  const uint16_t kind = ByteReader(dump.object.symbolics, Endian::Big).At(code.symbolics).U16();
  out.Print("%s\n                 sym_decl_offset: %5d\n", Word(kFunctionKinds, kind),
            code.declaration);

  std::vector<SymbolicsLine> lines = function.lines;
  lines.push_back({SymbolicsLine::kEnd, function.endPosition});
  for (const SymbolicsLine& line : lines) {
    out.Print("code offset: %5d source offset: %5d\n", line.codeOffset, line.sourcePosition);
  }

  out.Print("%zu variable%s\n", function.variables.size(),
            function.variables.size() == 1 ? "" : "s");
  for (const SymbolicsVariable& variable : function.variables) {
    out.Print("%s, type=%s\n%s, %s, %d\n", NameText(dump, variable.name).c_str(),
              DisSym_TypeText(variable.type).c_str(), Word(kStorageKinds, variable.isParameter),
              Word(kStorageClasses, size_t(variable.storage)), variable.location);
  }
}
