#include "linker/x86/output/LinkMap.h"

#include "common/support/ByteBuffer.h"
#include "linker/x86/LinkFiles.h"
#include "linker/x86/LinkMessages.h"
#include "linker/x86/Sections.h"
#include "linker/x86/Symbols.h"

namespace {

constexpr size_t kSectionColumn = 8;
constexpr size_t kSymbolColumn = 32;

// A text padded to `width`, and the blank after it.
void AppendColumn(ByteBuffer& map, std::string_view text, size_t width) {
  ByteBuffer_AppendFormat(map, "%-*.*s ", int(width), int(text.size()), text.data());
}

void WriteContribution(ByteBuffer& map, const Contribution& piece, uint32_t base) {
  const std::string_view group = LinkX86_GroupName(piece.name);
  ByteBuffer_AppendFormat(map, "%08x %08x ", base + piece.address, piece.size);
  AppendColumn(map, piece.section->name, kSectionColumn);
  ByteBuffer_AppendByte(map, group.empty() ? ' ' : '$');
  AppendColumn(map, group, kSectionColumn);
  ByteBuffer_AppendText(map, piece.ObjectName());
  if (piece.comdatSymbol) {
    const std::string_view name = piece.object->symbols[piece.comdatSymbol].name;
    ByteBuffer_AppendFormat(map, "(%.*s)", int(name.size()), name.data());
  }
  ByteBuffer_AppendByte(map, '\n');
}

void LinkX86_WritePublicSymbols(ByteBuffer& map, const LinkState& link, uint32_t base) {
  ByteBuffer_AppendText(map,
                        "\nPublic symbols\n\nAddress  Name                             Module\n\n");
  for (const SymbolEntry* symbol : LinkX86_SymbolsByAddress(link)) {
    const SymbolEntry* definition = symbol->Definition();
    const Contribution* piece = definition ? definition->contribution : nullptr;
    if (piece && !piece->included) continue;
    ByteBuffer_AppendFormat(map, "%08x ", symbol->Address() + (piece ? base : 0));
    AppendColumn(map, symbol->name, kSymbolColumn);
    ByteBuffer_AppendText(map, piece && piece->object ? piece->object->name : "common");
    ByteBuffer_AppendByte(map, '\n');
  }
}

}  // namespace

void LinkX86_WriteMap(const LinkState& link) {
  const uint32_t base = link.options.header.imageBase;
  ByteBuffer map;
  ByteBuffer_AppendText(map, "Address   Size      Name    Subname  Module\n\n");
  if (!LinkX86_HasErrors()) {
    for (const OutSection* section : link.layout) {
      for (const Contribution* piece : section->contents) WriteContribution(map, *piece, base);
    }
    LinkX86_WritePublicSymbols(map, link, base);
  }
  LinkX86_WriteFile(link.options.mapFile, map.Bytes(), kMapFile);
}
