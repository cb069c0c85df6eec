/*
 * Patches the fields of one contribution once the layout has given every section its address. For
 * each relocation the symbol is traced to a contribution and an offset, or to an absolute value,
 * and the result is combined with the field in the caller's copy of the data. Fields that hold a
 * full address are also noted for the base relocations. Addresses here count from the image's
 * base, which is added just where a field needs it.
 */
#include "linker/x86/Relocate.h"

#include "linker/x86/LinkMessages.h"
#include "linker/x86/Sections.h"

namespace {

struct Target {
  const Contribution* contribution = nullptr;  // none for an absolute symbol
  uint32_t value = 0;

  uint32_t Address() const { return value + (contribution ? contribution->address : 0); }
};

// Nothing for a symbol that is undefined, or that lies in a COMDAT that lost to another.
std::optional<Target> FindTarget(const LinkState& link, const ObjFile& object,
                                 const InputSymbol& symbol) {
  // External and weak symbols go by the link-wide entry, so the definition may lie in another
  // object or behind an alias.
  if (symbol.entry) {
    const SymbolEntry* definition = symbol.entry->Definition();
    if (!definition) return std::nullopt;
    return Target{definition->contribution, definition->value};
  }
  // Tested before the lookup by section number, which would find no section for an absolute symbol
  // and make it look undefined.
  if (symbol.IsLocal() && symbol.section == COFFSymbol::kAbsolute) return Target{{}, symbol.value};
  // What is neither local nor external is of the class Section, as Apply has checked. It is found
  // by name, and its offset is 0.
  const Target target = symbol.IsLocal()
                            ? Target{object.Section(symbol.section), symbol.value}
                            : Target{LinkX86_FindContribution(link, symbol.name, object.name)};
  if (!target.contribution || !target.contribution->section) return std::nullopt;
  return target;
}

class Relocator {
 public:
  Relocator(const LinkState& link, const Contribution& contribution, std::span<uint8_t> data,
            std::vector<uint32_t>& baseRelocations)
      : link_(link), contribution_(contribution), data_(data), baseRelocations_(baseRelocations) {}

  // Returns false after an error that makes the rest of the relocations suspect.
  bool Apply(const COFFRelocation& relocation) {
    // Comes first, so the symbol index of an empty relocation is not looked at.
    if (relocation.type == COFFRelocationType::None) return true;
    const ObjFile& object = *contribution_.object;
    const InputSymbol& symbol = object.symbols[relocation.symbolIndex];
    if (!symbol.entry && !symbol.IsLocal() && symbol.storageClass != COFFStorageClass::Section) {
      LinkX86_ErrorWithDetail(LinkError::BadRelocationSymbol, object.name,
                              {Text_Format("%x", unsigned(symbol.storageClass))});
      return false;
    }
    if (const auto target = FindTarget(link_, object, symbol)) return Patch(relocation, *target);
    LinkX86_ErrorWithDetail(LinkError::UndefinedSymbol, object.name,
                            {LinkX86_DisplayName(symbol.name)});
    // Going on lets one link report further undefined symbols of the same contribution.
    return true;
  }

 private:
  bool Patch(const COFFRelocation& relocation, const Target& target) {
    const uint32_t site = contribution_.address + relocation.offset;
    const uint32_t base = link_.options.header.imageBase;
    switch (relocation.type) {
      case COFFRelocationType::Absolute:
        // With the base 0x400000, a contribution at 0x1000, an offset of 0x10 and an addend of 4,
        // the field becomes 0x401014. An absolute symbol doesn't move with the image, so it gets
        // neither the base nor a base relocation.
        Add(relocation, target.Address() + (target.contribution ? base : 0));
        if (target.contribution) baseRelocations_.push_back(site);
        return true;
      case COFFRelocationType::ImageRelative: Add(relocation, target.Address()); return true;
      case COFFRelocationType::Relative:
        // Counted from the end of the four-byte field: from a site at 0x1000 to a target at 0x1020
        // it is 0x1C. A target further back wraps round to the negative distance. The base cancels
        // out, so nothing is recorded.
        Add(relocation, target.Address() - (site + sizeof(uint32_t)));
        return true;
      case COFFRelocationType::SectionRelative:
      case COFFRelocationType::SectionNumber: PatchSectionField(relocation, target); return true;
      default: ReportType(relocation); return false;
    }
  }

  // Debugging information may name what was left out of the image, and gets section 0 for it.
  void PatchSectionField(const COFFRelocation& relocation, const Target& target) {
    if (!target.contribution) return ReportType(relocation);
    // The field keeps what the object had in it.
    if (!target.contribution->IsInImage()) return;
    const OutSection& section = *target.contribution->section;
    if (relocation.type == COFFRelocationType::SectionRelative) {
      Add(relocation, target.Address() - section.address);
    } else {
      // Two bytes, and stored over the old content, unlike the other fields, which are added to.
      ByteOrder_Store<uint16_t>(&data_[relocation.offset], section.number, Endian::Little);
    }
  }

  void Add(const COFFRelocation& relocation, uint32_t value) {
    uint8_t* site = &data_[relocation.offset];
    // The object keeps the addend in the field itself, so applying a relocation twice to the same
    // copy would add the target twice.
    const auto addend = ByteOrder_Load<uint32_t>(site, Endian::Little);
    ByteOrder_Store<uint32_t>(site, addend + value, Endian::Little);
  }

  static void ReportType(const COFFRelocation& relocation) {
    LinkX86_Error(LinkError::InvalidRelocationType, {Text_Format("%x", unsigned(relocation.type))});
  }

  const LinkState& link_;
  const Contribution& contribution_;
  std::span<uint8_t> data_;
  std::vector<uint32_t>& baseRelocations_;
};

}  // namespace

void LinkX86_ApplyRelocations(const LinkState& link, const Contribution& contribution,
                              std::span<uint8_t> data, std::vector<uint32_t>& baseRelocations) {
  Relocator relocator(link, contribution, data, baseRelocations);
  for (const COFFRelocation& relocation : contribution.relocations) {
    if (!relocator.Apply(relocation)) return;
  }
}
