// Of a fragment, a link needs only the names that its loader section exports.
#include "common/formats/PEF.h"
#include "linker/ppc/objects/Importers.h"
#include "linker/ppc/objects/LinkMessages.h"
#include "linker/ppc/objects/ObjectBuilder.h"

namespace {

// Kinds without a case of their own, such as code, become PR.
MappingClass MappingClassOf(PEFSymbolClass symbolClass) {
  switch (symbolClass) {
    case PEFSymbolClass::Data: return MappingClass::RW;
    case PEFSymbolClass::TransitionVector: return MappingClass::DS;
    case PEFSymbolClass::TOC: return MappingClass::TC;
    case PEFSymbolClass::Glue: return MappingClass::GL;
    default: return MappingClass::PR;
  }
}

// Checks all the sections, so that a file cut anywhere is noticed.
ByteReader PEFImport_ReadLoader(ByteReader& file, uint16_t sectionCount) {
  std::optional<ByteReader> loader;
  for (const auto& section : Record_ReadArray<PEFSectionHeader>(file, sectionCount)) {
    const ByteReader contents = file.Slice(section.containerOffset, section.containerLength);
    // The first loader section counts. The loop still goes on, because slicing the later sections
    // is what checks them.
    if (section.kind == PEFSectionKind::Loader && !loader) loader = contents;
  }
  if (!loader) throw MalformedInput();
  return *loader;
}

void PEFImport_AddExports(ByteReader loader, ObjectBuilder& object) {
  const auto header = Record_Read<PEFLoaderHeader>(loader);
  // Keeps the shift below within 64 bits.
  if (header.exportHashPower >= 32) throw MalformedInput();
  // Skips the hash table, which has 2^power slots of four bytes. With a power of 3 that is 8 slots
  // or 32 bytes, and the export keys follow.
  loader.Seek(header.exportHashOffset + (uint64_t{sizeof(uint32_t)} << header.exportHashPower));
  // The whole key array is read before the loop body runs, which leaves the reader at the first
  // exported symbol. Key and symbol are then matched by their order.
  for (const auto& key : Record_ReadArray<PEFExportKey>(loader, header.exportCount)) {
    const PEFSymbolWord symbol = Record_Read<PEFExportedSymbol>(loader).symbol;
    // A separate reader fetches the name, so that the place in the symbol table is kept. The
    // string has no terminator of its own, and its length comes from the key.
    ByteReader name = loader.At(uint64_t{header.stringsOffset} + symbol.NameOffset());
    object.AddImport(name.FixedString(key.nameLength), MappingClassOf(symbol.Class()));
  }
}

ByteBuffer ConvertContainer(ByteReader file, uint16_t headerFlags) {
  const auto container = Record_Read<PEFContainerHeader>(file);
  if (!container.HasValidTags()) throw MalformedInput();

  ObjectBuilder object;
  ObjFileHeader& header = object.Header();
  header.flags = kObjImportContainer | headerFlags;
  header.oldDefinitionVersion = container.oldDefinitionVersion;
  header.oldImplementationVersion = container.oldImplementationVersion;
  header.currentVersion = container.currentVersion;
  // The section headers come straight after the container header, where the reader now stands.
  PEFImport_AddExports(PEFImport_ReadLoader(file, container.sectionCount), object);
  return object.Finish();
}

}  // namespace

std::optional<ByteBuffer> PEFImport_ReadContainer(const FileSpec& file, uint16_t headerFlags) {
  return LinkMsg_Import(file, LinkMessage::CantImportPEF, LinkMessage::InvalidPEF,
                        [&](ByteReader bytes) { return ConvertContainer(bytes, headerFlags); });
}
