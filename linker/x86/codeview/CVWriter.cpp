/*
 * Builds the CodeView block in one buffer, from front to back, with a single field patched
 * afterwards. A helper aligns and measures each subsection and notes it in the directory, which
 * can therefore only be written after the last of them. The modules must come first: writing their
 * symbols and lines fills the shared tables and the list of source files, and the global
 * subsections then put those out.
 */
#include "linker/x86/codeview/CVWriter.h"

#include <algorithm>

#include "linker/x86/Symbols.h"
#include "linker/x86/codeview/CVModuleSymbols.h"
#include "linker/x86/codeview/CVSourceLines.h"

namespace {

class BlockWriter {
 public:
  explicit BlockWriter(const LinkState& link) : link_(link) {}

  ByteBuffer Write() {
    out_.Text(kCVBlockSignature);
    const uint32_t directoryField = out_.Position();
    out_.U32(0);
    WriteModules();
    WriteGlobalSubsections();

    out_.Align(kCVAlignment);
    // The field gets the aligned position, which is where the directory's header lands. Patching
    // before the alignment could make it point into the padding.
    out_.Patch32(directoryField, out_.Position());
    Record_Write(out_, CVDirectoryHeader{.entryCount = uint32_t(directory_.size())});
    for (const CVDirectoryEntry& entry : directory_) Record_Write(out_, entry);
    out_.Text(kCVBlockSignature);
    // The size counts the block with both signatures and this field. If the closing signature ends
    // at 200, the value is 204, so a reader that starts at the block's end can go back to its
    // beginning.
    out_.U32(out_.Position() + sizeof(uint32_t));
    return std::move(block_);
  }

 private:
  // The start is taken after the padding, so neither the offset nor the size in the directory
  // includes it. Contents that end at 103 give an end of 103, and the next subsection does its own
  // padding.
  void Subsection(CVSubsection kind, uint16_t module, auto writeContents) {
    out_.Align(kCVAlignment);
    const uint32_t start = out_.Position();
    writeContents();
    directory_.push_back({kind, module, start, out_.Position() - start});
  }

  void WriteModules() {
    CVWrite_Count(link_.objects.size() + 1);  // the last number stands for no module
    uint16_t module = 0;
    for (const ObjFile* object : link_.objects) {
      Subsection(CVSubsection::Module, ++module, [&] { WriteModule(*object); });
    }
    module = 0;
    // This goes through the objects in the same order as above, so that a module's symbols and
    // lines carry the number of its Module subsection.
    for (const ObjFile* object : link_.objects) WriteModuleContents(*object, ++module);
  }

  void WriteModule(const ObjFile& object) {
    out_.U16(0);  // the overlay
    out_.U16(CVWrite_Count(object.archiveNumber));
    // The count must use the same test as the loop below, because a reader takes exactly that many
    // entries before it looks for the text that follows.
    out_.U16(std::ranges::count_if(object.sections, &Contribution::IsInImage));
    out_.Text("CV");
    for (const Contribution& piece : object.sections) {
      if (!piece.IsInImage()) continue;
      out_.U16(piece.section->number);
      out_.U16(0);
      out_.U32(piece.OffsetInSection());
      out_.U32(piece.size);
    }
    out_.PascalString(object.name);
  }

  void WriteModuleContents(const ObjFile& object, uint16_t module) {
    try {
      Subsection(CVSubsection::SourceModule, module,
                 [&] { sourceFiles_.push_back(CVWrite_SourceModule(out_, object)); });
      Subsection(CVSubsection::AlignedSymbols, module,
                 [&] { CVWrite_ModuleSymbols(out_, link_, object, module, tables_); });
    } catch (const MalformedInput&) {
      // The message names the object, which the code that throws doesn't have to know about.
      CVWrite_Fail("bad CodeView record in " + std::string(object.name));
    }
  }

  // The public symbols are collected here from the link itself. The global and static symbols, the
  // types and the file index come out of what WriteModules gathered.
  void WriteGlobalSubsections() {
    constexpr uint16_t kNone = CVDirectoryEntry::kNoModule;
    const uint16_t sections = link_.layout.size();
    Subsection(CVSubsection::GlobalPublics, kNone, [&] { Publics().Write(out_, sections); });
    Subsection(CVSubsection::GlobalSymbols, kNone, [&] { tables_.globals.Write(out_, sections); });
    Subsection(CVSubsection::StaticSymbols, kNone, [&] { tables_.statics.Write(out_, sections); });
    Subsection(CVSubsection::Libraries, kNone, [&] { WriteLibraries(); });
    Subsection(CVSubsection::GlobalTypes, kNone, [&] { tables_.types.Write(out_); });
    Subsection(CVSubsection::SegmentMap, kNone, [&] { WriteSegmentMap(); });
    Subsection(CVSubsection::FileIndex, kNone, [&] { CVWrite_FileIndex(out_, sourceFiles_); });
  }

  CVSymbolTable Publics() const {
    CVSymbolTable publics;
    for (const SymbolEntry* symbol : LinkX86_SymbolsByAddress(link_)) {
      const Contribution* piece = symbol->contribution;
      // Without a piece in the image there is no section and offset to give, so such symbols are
      // left out.
      if (!piece || !piece->IsInImage()) continue;
      publics.AddPublic(symbol->name,
                        {piece->section->number, piece->OffsetInSection() + symbol->value});
    }
    return publics;
  }

  // Library 0, which has no name, stands for the command line.
  void WriteLibraries() {
    out_.PascalString("");
    for (const ArchiveFile& archive : link_.archives) out_.PascalString(archive.name);
  }

  void WriteSegmentMap() {
    // With four sections both counts are 5, because one more segment follows those of the
    // sections.
    out_.U16(link_.layout.size() + 1);  // all segments, and the logical ones
    out_.U16(link_.layout.size() + 1);
    for (const OutSection* section : link_.layout) {
      CVSegment segment = {.flags = CVSegment::kSelector | CVSegment::k32Bit,
                           .frame = section->number,
                           .size = section->size};
      if (section->Has(kCOFFRead)) segment.flags |= CVSegment::kRead;
      if (section->Has(kCOFFWrite)) segment.flags |= CVSegment::kWrite;
      if (section->Has(kCOFFExecute)) segment.flags |= CVSegment::kExecute;
      Record_Write(out_, segment);
    }
    // The extra segment belongs to no section. It is absolute and spans the 32-bit range.
    Record_Write(out_,
                 CVSegment{.flags = CVSegment::kAbsolute | CVSegment::k32Bit, .size = UINT32_MAX});
  }

  const LinkState& link_;
  ByteBuffer block_;
  // The writer appends to `block_`, so it has to be declared after it.
  ByteWriter out_{block_, Endian::Little};
  std::vector<CVDirectoryEntry> directory_;
  CVGlobalTables tables_;
  CVSourceFiles sourceFiles_;
};

}  // namespace

ByteBuffer CVWrite_Write(const LinkState& link) { return BlockWriter(link).Write(); }
