// Each csect of an XCOFF object becomes a definition, each label an entry point, and each
// relocation a reference. XCOFF stores in a relocated field the value that it has in the object's
// own layout, where our objects store only the addend.
#include "common/support/Text.h"
#include "linker/ppc/objects/Importers.h"
#include "linker/ppc/objects/LinkMessages.h"
#include "linker/ppc/objects/ObjectBuilder.h"
#include "linker/ppc/objects/StabsConverter.h"
#include "linker/ppc/objects/XCOFFModule.h"

namespace {

// A library's long symbol lists are cancelled a little at a time.
constexpr uint32_t kSymbolsBetweenBreakChecks = 20;

// A shared object is described by its loader section alone. The auxiliary header, which directly
// follows the file header, gives the number of that section, and SectionNumbered rejects the file
// if the number is zero or too large.
void AddLoaderExports(const XCOFFModule& module, ObjectBuilder& object) {
  const ByteReader auxHeader =
      module.File().Slice(Record_Size<XCOFFFileHeader>(), module.Header().auxHeaderSize);
  const auto& section = module.SectionNumbered(auxHeader.At(kXCOFFLoaderSectionField).U16());
  ByteReader loader = module.File().Slice(section.dataOffset, section.size);
  const auto header = Record_Read<XCOFFLoaderHeader>(loader);
  const ByteReader strings = loader.Slice(header.stringsOffset, header.stringsLength);
  for (uint32_t i = 0; i < header.symbolCount; ++i) {
    if (i % kSymbolsBetweenBreakChecks == 0) LinkMsg_CheckUserBreak();
    // The entry begins with its name and the record holds what follows, so the name has to be
    // taken first. Both reads come before the export test, because a skipped symbol must still be
    // consumed.
    const ByteReader nameField(loader.Bytes(kXCOFFNameSize), Endian::Big);
    const auto symbol = Record_Read<XCOFFLoaderSymbol>(loader);
    if (!(symbol.type & XCOFFLoaderSymbol::kExported)) continue;
    const std::string_view name = XCOFF_ReadName(nameField, strings);
    if (!name.empty()) object.AddImport(name, symbol.mappingClass);
  }
}

// Up to 8 the field is the alignment itself; above that, twice the exponent plus one.
uint8_t AlignmentField(int power) {
  // Powers 0 to 3 give 1, 2, 4 and 8, power 4 gives 9 and power 5 gives 11. The cap keeps a large
  // power from spilling into the other bits of the flags.
  return power < 4 ? 1 << power : std::min<int>(2 * power + 1, kHunkAlignmentMask);
}

// The way a target is referenced tells what its field is relative to, which Correction needs. For
// an external target it also supplies the class, since there is no csect to ask.
MappingClass ExpectedClass(HunkKind kind) {
  if (kind == HunkKind::Xref32Bit) return MappingClass::RW;
  const bool isBranch = kind == HunkKind::Xref24Bit || kind == HunkKind::Xref16BitRel;
  return isBranch ? MappingClass::PR : MappingClass::TC;
}

// Adds within the low `bits` bits, so that a carry or borrow cannot reach the opcode above them.
// With 26 bits, 0x48000081 plus -0x80 gives 0x48000001: the two lowest bits of a branch lie in the
// field, and survive as long as the amount is a multiple of four. `bits` must be from 1 to 32.
uint32_t AddToField(uint32_t word, int bits, uint32_t amount) {
  const uint32_t mask = ~uint32_t{0} >> (32 - bits);
  return (word & ~mask) | ((word + amount) & mask);
}

// Writes each csect as a run of hunks: the definition with its contents, then its entries, then
// its references. Definitions and targets both get their names from NameIdOf, and must, or a
// reference would not meet its definition.
class CsectWriter {
 public:
  CsectWriter(const XCOFFModule& module, ObjectBuilder& object, StabsConverter* stabs)
      : module_(module), object_(object), stabs_(stabs) {}

  void WriteGroup(const FileGroup& group) {
    // Correction measures TOC fields from this anchor, so it has to be set before a csect of the
    // group is written.
    tocAnchor_ = group.tocAnchor;
    if (stabs_) stabs_->ConvertStabs(group);
    for (const Csect* csect : group.csects) {
      LinkMsg_CheckUserBreak();
      Write(*csect);
    }
  }

 private:
  // Hidden symbols of different source files may have one name; their indexes tell them apart.
  uint32_t NameIdOf(const XCOFFEntry& symbol) {
    const std::string name(module_.NameOf(symbol));
    if (name.empty()) return object_.NameId(Text_Format("@%u", symbol.index));
    // The TOC anchor keeps its plain name even when it is hidden, so anchors of the same name in
    // different source files share one name.
    const bool isAnchor = symbol.csectEntry.mappingClass == MappingClass::TC0 &&
                          symbol.csectEntry.Type() == XCOFFSymbolType::Definition;
    if (symbol.storage != XCOFFStorage::HiddenExternal || isAnchor) return object_.NameId(name);
    // A hidden `count` with index 12 becomes `count.12`.
    return object_.NameId(Text_Format("%s.%u", name.c_str(), symbol.index));
  }

  void Write(const Csect& csect) {
    const XCOFFEntry& symbol = *csect.symbol;
    DefinitionHunk hunk{.mappingClass = csect.Class(),
                        .flags = AlignmentField(symbol.csectEntry.AlignmentPower()),
                        .size = csect.Length()};
    // This can write to the object itself, so it has to come before the definition is added.
    if (stabs_) stabs_->Describe(csect, hunk);
    hunk.name = NameIdOf(symbol);

    const bool isCommon = !csect.IsCode() && symbol.csectEntry.Type() == XCOFFSymbolType::Common;
    uint32_t contents = 0;
    if (isCommon) {
      object_.AddHunk(symbol.IsGlobal() ? HunkKind::GlobalUData : HunkKind::LocalUData, hunk);
      object_.Header().uninitializedSize += hunk.size;
    } else {
      contents = WriteWithContents(csect, hunk);
    }
    for (const XCOFFEntry* label : csect.labels) {
      // Entries are placed relative to their csect: a label at 0x120 in a csect at 0x100 gets
      // offset 0x20.
      object_.AddHunk(label->IsGlobal() ? HunkKind::GlobalEntry : HunkKind::LocalEntry,
                      EntryHunk{.name = NameIdOf(*label), .offset = label->value - symbol.value});
    }
    // Common data has no bytes in the object that a reference could patch.
    if (isCommon) return;
    for (const XCOFFRelocation& relocation : csect.relocations) {
      WriteReference(csect, relocation, contents);
    }
  }

  // Returns where the contents are in the object.
  uint32_t WriteWithContents(const Csect& csect, DefinitionHunk hunk) {
    const XCOFFSectionHeader& section = module_.SectionNumbered(csect.symbol->section);
    const ByteReader data = module_.File().Slice(section.dataOffset, section.size);
    // A csect at 0x140 in a section at 0x100 begins 0x40 bytes into the section's data.
    const ByteSpan bytes = data.At(csect.Address() - section.address).Bytes(csect.Length());
    const uint32_t paddedSize = PaddedDataSize(hunk.size);
    const bool isGlobal = csect.symbol->IsGlobal() || csect.Class() == MappingClass::TC0;

    ObjFileHeader& header = object_.Header();
    if (csect.IsCode()) {
      // The padded size is first stored in the hunk and then added to the total. A data hunk keeps
      // its exact size, although its bytes are padded too.
      header.codeSize += hunk.size = paddedSize;
      object_.AddHunk(isGlobal ? HunkKind::GlobalCode : HunkKind::LocalCode, hunk);
    } else {
      // The anchor, of class TC0, is not counted here but as initialized data.
      const bool inTOC = csect.Class() == MappingClass::TC || csect.Class() == MappingClass::TD;
      (inTOC ? header.tocSize : header.initializedSize) += hunk.size;
      object_.AddHunk(isGlobal ? HunkKind::GlobalIData : HunkKind::LocalIData, hunk);
    }
    ByteWriter& writer = object_.Writer();
    // Taken after AddHunk, so that it marks the contents and not the hunk before them.
    const uint32_t start = writer.Position();
    writer.Bytes(bytes);
    writer.PadTo(start + paddedSize);
    return start;
  }

  // What turns the field of the word at `address` into an addend.
  uint32_t Correction(HunkKind kind, const XCOFFEntry& target, uint32_t address) const {
    // An external target has no place in this layout and counts as zero, whatever value its entry
    // holds. The differences below may wrap; AddToField keeps just the bits of the field.
    const uint32_t value = target.csect ? target.value : 0;
    switch (ExpectedClass(kind)) {
      // A branch at 0x100 to 0x180 holds 0x80, and adding 0x100 - 0x180 leaves the addend 0.
      case MappingClass::PR: return address - value;
      // With the anchor at 0x200, a field for the entry at 0x210 holds 0x10, and adding -0x10
      // leaves 0. The field of an external target is left as it is.
      case MappingClass::TC: return target.csect ? tocAnchor_ - value : 0;
      default: return -value;
    }
  }

  void WriteReference(const Csect& csect, const XCOFFRelocation& relocation, uint32_t contents) {
    const XCOFFEntry& target = module_.SymbolAt(relocation.symbolIndex);
    const bool isExternal = target.csectEntry.Type() == XCOFFSymbolType::Reference;
    if (!target.csect && !isExternal) throw MalformedInput();

    // A reference names the whole word, also where the field is its lower half.
    const HunkKind kind = *XCOFF_ReferenceKind(relocation);
    // A 16-bit field at 0x106 belongs to the word at 0x104. Correction needs the word's address
    // too, as a branch is relative to its instruction.
    const uint32_t address = relocation.address - (relocation.Bits() == 16 ? 2 : 0);
    const uint32_t offset = address - csect.Address();
    ByteWriter& writer = object_.Writer();
    // The word is read back from the output and not from the file, so a second relocation of the
    // same word builds on the first. The view is made anew each time because added hunks can grow
    // the buffer.
    const ByteReader bytes(writer.Buffer().Bytes().subspan(contents, csect.Length()), Endian::Big);
    writer.Patch32(contents + offset, AddToField(bytes.At(offset).U32(), relocation.Bits(),
                                                 Correction(kind, target, address)));

    const MappingClass targetClass = target.csect ? target.csect->Class() : ExpectedClass(kind);
    object_.AddHunk(
        kind, XrefHunk{.mappingClass = targetClass, .name = NameIdOf(target), .offset = offset});
  }

  const XCOFFModule& module_;
  ObjectBuilder& object_;
  StabsConverter* stabs_;  // null without symbolics
  uint32_t tocAnchor_ = 0;
};

ByteBuffer ConvertModule(ByteReader bytes, const FileSpec& file, XCOFFImportOptions options) {
  XCOFFModule module(bytes);
  ObjectBuilder object;
  if (module.Header().flags & XCOFFFileHeader::kSharedObject) {
    object.Header().flags = kObjImportContainer;
    AddLoaderExports(module, object);
    return object.Finish();
  }

  // The module has no groups until this call.
  module.CollectCsects(file.Path());
  std::optional<StabsConverter> stabs;
  if (options.convertStabs) stabs.emplace(module, object, file, options.warnOfMissingSources);
  CsectWriter writer(module, object, stabs ? &*stabs : nullptr);
  for (const FileGroup& group : module.Groups()) writer.WriteGroup(group);
  // The symbolics block is ended only after the last group, since describing the csects adds to
  // it.
  return stabs ? object.Finish(stabs->WriteBlock()) : object.Finish();
}

}  // namespace

std::optional<ByteBuffer> XCOFFImport_ReadLibrary(const FileSpec& file,
                                                  XCOFFImportOptions options) {
  return LinkMsg_Import(file, LinkMessage::CantImportXCOFF, LinkMessage::InvalidXCOFF,
                        [&](ByteReader bytes) { return ConvertModule(bytes, file, options); });
}
