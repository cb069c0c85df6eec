/*
 * Decides which pieces go into the image, in what order and at which addresses. The included
 * contributions of each section are gathered first, because merging moves only gathered contents.
 * The sections worth keeping then get their final flags and are sorted into link.layout, and one
 * pass over that list assigns numbers, addresses and file offsets. LinkX86_AddSizes guards the
 * running address against growing too large.
 */
#include "linker/x86/Layout.h"

#include <algorithm>
#include <ranges>

#include "linker/x86/LinkMessages.h"
#include "linker/x86/Sections.h"

namespace {

constexpr uint32_t kAccessMask = kCOFFShared | kCOFFExecute | kCOFFRead | kCOFFWrite;
constexpr uint32_t kKindsInOrder[] = {kCOFFCode, kCOFFUninitializedData, kCOFFInitializedData};
constexpr uint32_t kFixedHeadersSize =
    kPESignatureOffset + kPESignature.size() + COFFFileHeader::kSize + PEOptionalHeader::kSize;

// The members of an import library all have the shared library's name. This keeps the entries of
// each library's tables together, and before their terminator, which alone is no COMDAT.
void SortImports(SectionGroup& group) {
  std::ranges::stable_sort(group, {}, [](const Contribution* piece) {
    // False sorts before true, so within a library the COMDAT pieces come first and the terminator
    // last.
    return std::pair(piece->ObjectName(), !(piece->flags & kCOFFComdat));
  });
}

void GatherContents(OutSection& section) {
  for (auto& [name, group] : section.groups) {
    if (section.name == ".idata") SortImports(group);
    std::ranges::copy_if(group, std::back_inserter(section.contents), &Contribution::included);
  }
}

void LinkX86_ApplyMerges(LinkState& link) {
  // Goes from the last request to the first. After "b into c" and then "a into b", a moves to b
  // first, and then both move to c.
  for (const MergeRequest& request : std::views::reverse(link.merges)) {
    OutSection& source = LinkX86_FindOrAddSection(link, request.source);
    OutSection& target = LinkX86_FindOrAddSection(link, request.target);
    if (&source == &target) continue;
    // A target that has no flags yet, such as one that only the request names, takes those of the
    // first source merged into it.
    if (!target.flags) target.flags = source.flags;
    for (Contribution* moved : source.contents) {
      moved->section = &target;
      target.contents.push_back(moved);
    }
    source.contents.clear();
  }
}

void CompleteFlags(OutSection& section) {
  uint32_t& flags = *section.flags;
  if (section.access) flags = (flags & ~kAccessMask) | *section.access;
  const auto hasData = [](const Contribution* piece) { return !piece->data.empty(); };
  // One piece with data is enough to make the whole section initialized. Otherwise AssignAddresses
  // would give it no room in the file.
  if (flags & kCOFFUninitializedData && std::ranges::any_of(section.contents, hasData)) {
    flags = (flags & ~kCOFFUninitializedData) | kCOFFInitializedData;
  }
}

size_t KindRank(const OutSection& section) {
  const auto has = [&](uint32_t kind) { return section.Has(kind); };
  // The position of the first kind that the section has. A section with none gets 3, the size of
  // the list, and IsKept drops it.
  return std::ranges::find_if(kKindsInOrder, has) - kKindsInOrder;
}

bool IsKept(const OutSection& section) {
  return KindRank(section) < std::size(kKindsInOrder) && !section.Has(kCOFFLinkRemove) &&
         std::ranges::any_of(section.contents, &Contribution::size);
}

void LinkX86_OrderSections(LinkState& link) {
  for (OutSection& section : link.sections) {
    if (!IsKept(section)) continue;
    // Must come before the sort, since it can change both the kind and the access flags that the
    // sort compares.
    CompleteFlags(section);
    link.layout.push_back(&section);
  }
  std::ranges::stable_sort(link.layout, {}, [](const OutSection* section) {
    return std::pair(KindRank(*section), *section->flags & (kAccessMask & ~kCOFFShared));
  });
}

void AssignAddresses(LinkState& link) {
  // Counts one more header for the exports, if there are any, and another one in every case. These
  // sections aren't in link.layout, but the headers must have room for them.
  const uint32_t sectionCount = link.layout.size() + link.HasExports() + 1;
  if (sectionCount > UINT16_MAX) {
    LinkX86_Fatal(LinkError::CantWriteOutput, {link.options.outputFile.Path()});
  }
  link.headersSize =
      AlignUp(kFixedHeadersSize + sectionCount * COFFSectionHeader::kSize, kPEFileAlignment);
  uint32_t address = link.headersSize;
  uint32_t fileOffset = link.headersSize;
  uint16_t number = 0;
  for (OutSection* section : link.layout) {
    section->number = ++number;
    section->address = address = AlignUp(address, kPESectionAlignment);
    for (Contribution* piece : section->contents) {
      piece->address = AlignUp(address, COFF_Alignment(piece->flags));
      address = LinkX86_AddSizes(link, piece->address, piece->size);
    }
    // The size ends with the last piece, without padding. Only the next section's address and the
    // space in the file are rounded up.
    section->size = address - section->address;
    // Uninitialized data takes up addresses but no space in the file, so fileOffset doesn't
    // advance.
    if (section->Has(kCOFFUninitializedData)) continue;
    section->fileOffset = fileOffset;
    fileOffset += AlignUp(section->size, kPEFileAlignment);
  }
  link.imageSize = address;
}

}  // namespace

void LinkX86_Layout(LinkState& link) {
  for (OutSection& section : link.sections) GatherContents(section);
  LinkX86_ApplyMerges(link);
  LinkX86_OrderSections(link);
  AssignAddresses(link);
}

uint32_t LinkX86_AddSizes(const LinkState& link, uint32_t offset, uint32_t size) {
  // Added in 64 bits, because a 32-bit sum could wrap around and pass the test.
  if (uint64_t{offset} + size > kMaxHandleSize) {
    LinkX86_Fatal(LinkError::CantWriteOutput, {link.options.outputFile.Path()});
  }
  return offset + size;
}
