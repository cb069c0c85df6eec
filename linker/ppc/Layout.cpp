// A fragment has a code section and a data section, both laid out from 0. The data section begins
// with the table of contents, all of which must lie within a signed 16-bit displacement of the
// anchor.
#include "linker/ppc/Layout.h"

#include <algorithm>
#include <iterator>

#include "linker/ppc/ShellSort.h"
#include "linker/ppc/objects/LinkMessages.h"

namespace {

constexpr uint32_t kMaxTOCSize = 0x10000;
constexpr uint32_t kAnchorReach = 0x8000;

uint64_t RoundUp(uint64_t value, uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

const LinkObject* FirstTarget(const LinkObject* symbol) {
  return symbol->references.empty() ? nullptr : symbol->references[0].target;
}

// Consecutive imports take the loader one instruction for all of them.
void LinkPPC_OrderImportTOCEntries(LinkState& link) {
  std::vector<LinkObject*>& entries = link.In(Section::TOCEntries);
  const auto end = std::ranges::find_if(entries, [](const LinkObject* entry) {
    return !FirstTarget(entry) || !FirstTarget(entry)->imported;
  });
  std::ranges::stable_sort(entries.begin(), end, {},
                           [](const LinkObject* entry) { return FirstTarget(entry)->importIndex; });
}

void LinkPPC_SortCodeBySegment(LinkState& link) {
  ShellSort(link.In(Section::Code),
            [](const LinkObject* code) { return code->segment ? code->segment->id : 0; });
}

// The unwinder looks a return address up by binary search.
void LinkPPC_SortExceptionIndex(LinkState& link) {
  ShellSort(link.In(Section::ExceptionIndex), [](const LinkObject* index) {
    return FirstTarget(index) ? FirstTarget(index)->Address() : 0;
  });
}

// Places the sections one after another, and returns their end.
uint32_t LinkPPC_LayoutSections(LinkState& link, std::initializer_list<Section> sections,
                                uint64_t next) {
  for (const Section section : sections) {
    for (LinkObject* symbol : link.In(section)) {
      symbol->offset = next = RoundUp(next, symbol->alignment);
      next += symbol->size;
      if (next > INT32_MAX) LinkMsg_Fatal(LinkMessage::LinkFailed, QO_NO_MEMORY);
    }
  }
  return next;
}

void LayOutCode(LinkState& link) {
  const uint32_t end =
      LinkPPC_LayoutSections(link, {Section::Code, Section::Glue, Section::ReadOnlyData}, 0);
  LinkPPC_SortExceptionIndex(link);
  const uint32_t indexStart = RoundUp(end, kWordSize);
  link.layout.codeSize = LinkPPC_LayoutSections(link, {Section::ExceptionIndex}, indexStart);
  link.linker.exceptionIndexStart->offset = indexStart;
  link.linker.exceptionIndexEnd->offset = link.linker.codeEnd->offset = link.layout.codeSize;
}

// Returns the size of the TOC.
uint32_t LayOutData(LinkState& link) {
  const uint32_t tocSize = LinkPPC_LayoutSections(link, {Section::TOCEntries, Section::TOCData}, 0);
  const uint32_t initializedEnd = LinkPPC_LayoutSections(
      link, {Section::Descriptors, Section::ExceptionTables, Section::InitializedData}, tocSize);
  const uint32_t end = LinkPPC_LayoutSections(link, {Section::UninitializedData}, initializedEnd);
  link.linker.dataEnd->offset = end;
  link.layout.dataSize = end + kWordSize;
  link.layout.initializedSize = link.settings.unpackedData ? link.layout.dataSize : initializedEnd;
  return tocSize;
}

// The anchor reaches the whole TOC and, if it can, all other data too.
uint32_t ChooseTOCAnchor(uint32_t tocSize, uint32_t dataSize) {
  if (dataSize <= kAnchorReach - 2) return 0;
  if (tocSize <= kAnchorReach && dataSize - tocSize <= kAnchorReach) return tocSize;
  return kAnchorReach;
}

}  // namespace

void LinkPPC_NumberImports(LinkState& link) {
  for (ObjectFile& file : link.objects) {
    if (!file.IsUsedLibrary()) continue;
    file.firstImport = link.importCount;
    for (LinkObject* symbol : file.symbols) {
      if (symbol->live) symbol->importIndex = link.importCount++;
    }
    file.importCount = link.importCount - file.firstImport;
  }
}

void LinkPPC_CollectSections(LinkState& link) {
  for (const ObjectFile& file : link.objects) {
    if (!file.live || file.isImportContainer) continue;
    for (LinkObject* symbol : file.symbols) {
      if (symbol->live && !symbol->parent) link.In(symbol->section).push_back(symbol);
    }
  }
}

void LinkPPC_SortCode(LinkState& link) {
  if (link.settings.sortCode)
    LinkMsg_Progress(LinkMessage::Sorting, link.settings.outputFile.Path());
  LinkPPC_OrderImportTOCEntries(link);
  if (link.settings.sortCode && link.segmentsSeen) LinkPPC_SortCodeBySegment(link);
}

void LinkPPC_Layout(LinkState& link) {
  LayOutCode(link);
  const uint32_t tocSize = LayOutData(link);
  if (tocSize > kMaxTOCSize) {
    LinkMsg_Error(LinkMessage::TOCTooLarge, tocSize);
    LinkMsg_Abort();
  }
  link.layout.tocAnchor = ChooseTOCAnchor(tocSize, link.layout.dataSize);
  for (LinkObject* anchor : link.linker.tocAnchors) anchor->offset = link.layout.tocAnchor;
}

std::vector<LinkObject*> LinkPPC_ListRoutines(const LinkState& link) {
  std::vector<LinkObject*> routines;
  std::ranges::merge(link.In(Section::Code), link.In(Section::Glue), std::back_inserter(routines),
                     {}, &LinkObject::offset, &LinkObject::offset);
  return routines;
}
