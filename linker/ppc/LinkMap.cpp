/*
 * Builds the link map as text in memory and writes it in one go. The text lists the live files,
 * the inputs that nothing used, the symbols of the code and data sections, and the imports of each
 * used library. It reads offsets, sizes and import indexes from the link state and changes nothing
 * there, so layout has to be done first.
 */
#include "linker/ppc/LinkMap.h"

#include <algorithm>

#include "linker/ppc/Layout.h"
#include "linker/ppc/LinkFiles.h"

namespace {

constexpr size_t kShortenedNameLength = 255;
constexpr std::string_view kEllipsis = "...";
constexpr size_t kFileColumn = 43;
constexpr size_t kTabWidth = 4;

// The names are looked up by the value of the class, so a value past TD must not reach the table.
const char* ClassText(MappingClass mappingClass) {
  if (mappingClass > MappingClass::TD) return "???";
  return kMappingClassNames[static_cast<size_t>(mappingClass)].data();
}

class MapWriter {
 public:
  explicit MapWriter(const LinkState& link) : link_(link) {}

  ByteSpan Write() {
    MapFiles();
    MapUnreferencedFiles();

    ByteBuffer_AppendFormat(text_, "\nCode section, size = %u bytes\n", link_.layout.codeSize);
    MapSymbols(LinkPPC_ListRoutines(link_));
    MapSymbols(link_.In(Section::ReadOnlyData));
    MapSymbols(link_.In(Section::ExceptionIndex));

    ByteBuffer_AppendFormat(text_, "\nData section, size = %u bytes (TOC anchor = %.6X)\n",
                            link_.layout.dataSize, link_.layout.tocAnchor);
    for (const Section section : kDataImageSections) MapSymbols(link_.In(section));
    MapSymbols(link_.In(Section::UninitializedData));

    for (const ObjectFile& file : link_.objects) {
      if (file.IsUsedLibrary()) MapImports(file);
    }
    // The bytes belong to this writer. In LinkPPC_WriteMap the temporary writer lives until the
    // whole call to LinkPPC_WriteFile is done.
    return text_.Bytes();
  }

 private:
  void MapFiles() {
    // Starts at 1 to pass over the linker's own object. The number shown is the position less one,
    // so records that are skipped leave gaps: if records 1 and 3 are listed, they show as 0 and 2.
    for (size_t i = 1; i < link_.objects.size(); ++i) {
      const ObjectFile& file = link_.objects[i];
      if (!file.live || file.fullName == link_.objects[i - 1].fullName) continue;
      ByteBuffer_AppendFormat(text_, "File: %4zu\t\"%s\"\n", i - 1, file.fullName->name);
    }
  }

  // The first record of each file number is the input itself.
  void MapUnreferencedFiles() {
    std::vector<const ObjectFile*> unused;
    for (const ObjectFile& file : link_.objects) {
      // File numbers must start at 0 and rise by one, with the records of an input side by side;
      // then `back()` is the input at hand. With numbers 0, 1, 1, 2 and only the second record of
      // 1 live, just input 2 is left.
      if (file.fileNumber == unused.size()) unused.push_back(&file);
      if (file.live || file.fileNumber == 0) unused.back() = nullptr;
    }
    std::erase(unused, nullptr);
    if (!unused.empty()) ByteBuffer_AppendText(text_, "\nFiles that were not referenced:\n");
    for (const ObjectFile* file : unused) {
      ByteBuffer_AppendFormat(text_, "\"%s\"\n", file->leafName->name);
    }
  }

  void MapSymbols(const std::vector<LinkObject*>& symbols) {
    for (const LinkObject* symbol : symbols) MapSymbol(*symbol);
  }

  // The file is named only where it changes.
  void MapSymbol(const LinkObject& symbol) {
    std::string name(symbol.Name());
    // A name of 255 characters or more keeps its first 252 and gets the ellipsis, which makes 255.
    if (name.size() >= kShortenedNameLength) {
      name.replace(kShortenedNameLength - kEllipsis.size(), name.npos, kEllipsis);
    }
    ByteBuffer_AppendFormat(text_, "%.6X\t%-3s\t%s", symbol.offset, ClassText(symbol.mappingClass),
                            name.c_str());
    if (std::exchange(lastFile_, symbol.file) != symbol.file) {
      // A name of 11 characters gets (43 - 11) / 4 = 8 tabs. The minimum keeps the unsigned
      // difference from wrapping for names longer than the column.
      const std::string tabs((kFileColumn - std::min(name.size(), kFileColumn)) / kTabWidth, '\t');
      ByteBuffer_AppendFormat(text_, "%s\tfile = \"%s\"", tabs.c_str(),
                              symbol.file->leafName->name);
    }
    ByteBuffer_AppendByte(text_, '\n');
  }

  void MapImports(const ObjectFile& library) {
    ByteBuffer_AppendFormat(
        text_, "\nImport container \"%s\"\nCurrent Version = %.8X, Old Implementation = %.8X\n",
        library.leafName->name, library.currentVersion, library.oldImplementationVersion);
    for (const LinkObject* symbol : library.symbols) {
      if (!symbol->live) continue;
      // The first column is the import index here, not an address.
      ByteBuffer_AppendFormat(text_, "%.6X\t%-3s\t%s\n", symbol->importIndex,
                              ClassText(symbol->mappingClass), symbol->name->name);
    }
  }

  const LinkState& link_;
  ByteBuffer text_;
  const ObjectFile* lastFile_ = nullptr;
};

}  // namespace

void LinkPPC_WriteMap(const LinkState& link) {
  const FileSpec& file = link.settings.mapFile;
  LinkMsg_Progress(LinkMessage::Writing, file.Path());
  LinkPPC_WriteFile(file, MapWriter(link).Write(), kTextFile, LinkMessage::CantWriteMap);
}
