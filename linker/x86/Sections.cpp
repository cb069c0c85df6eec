/*
 * Sorts contributions into output sections by name, and marks the ones that the image will hold.
 * Placing has to come first, since the marking passes over a contribution that has no output
 * section. The marking starts from each contribution that is not optional, or from the one that
 * defines a given symbol, and follows relocations and associates from there.
 * LinkX86_FindContribution then goes by the flag that it sets.
 */
#include "linker/x86/Sections.h"

#include <utility>

namespace {

Contribution* ContributionOf(const SymbolEntry& symbol) {
  const SymbolEntry* definition = symbol.Definition();
  return definition ? definition->contribution : nullptr;
}

Contribution* ContributionOf(const ObjFile& object, const InputSymbol& symbol) {
  // An entry may be defined in another object, so it decides where there is one; a local symbol
  // can only mean a section of its own object.
  if (symbol.entry) return ContributionOf(*symbol.entry);
  return symbol.IsLocal() ? object.Section(symbol.section) : nullptr;
}

// Debugging information, being in a removed section, keeps nothing alive.
void LinkX86_Include(Contribution* root) {
  std::vector<Contribution*> pending;
  const auto reach = [&](Contribution* target) {
    if (!target || target->included || !target->section) return;
    if (target->section->Has(kCOFFLinkRemove)) return;
    // Marking before the push means that a contribution is queued once at most, which also ends
    // the walk when relocations form a circle.
    target->included = true;
    pending.push_back(target);
  };
  reach(root);
  while (!pending.empty()) {
    const Contribution& from = *pending.back();
    pending.pop_back();
    for (const COFFRelocation& relocation : from.relocations) {
      reach(ContributionOf(*from.object, from.object->symbols[relocation.symbolIndex]));
    }
    for (Contribution* next = from.firstAssociate; next; next = next->nextAssociate) reach(next);
  }
}

}  // namespace

OutSection* LinkX86_FindSection(const LinkState& link, std::string_view name) {
  const auto found = link.sectionsByName.find(name);
  return found == link.sectionsByName.end() ? nullptr : found->second;
}

OutSection& LinkX86_FindOrAddSection(LinkState& link, std::string_view name) {
  OutSection*& section = link.sectionsByName[name];
  if (!section) section = &link.sections.emplace_back(name);
  return *section;
}

// ".text$mn" gives ".text"; without a '$', find returns npos and the whole name stays.
std::string_view LinkX86_OutputName(std::string_view sectionName) {
  return sectionName.substr(0, sectionName.find('$'));
}

std::string_view LinkX86_GroupName(std::string_view sectionName) {
  const size_t separator = sectionName.find('$');
  return separator == sectionName.npos ? "" : sectionName.substr(separator + 1);
}

void LinkX86_PlaceContribution(LinkState& link, Contribution& contribution) {
  OutSection& section = LinkX86_FindOrAddSection(link, LinkX86_OutputName(contribution.name));
  // This comes before the flags are passed on, so that a section which takes its flags from this
  // contribution is marked as removed too, and LinkX86_Include turns its contributions away.
  if (section.name == ".debug") contribution.flags |= kCOFFLinkRemove;
  if (!section.flags) section.flags = contribution.flags;
  section.groups[LinkX86_GroupName(contribution.name)].push_back(&contribution);
  contribution.section = &section;
  if (Contribution* leader = contribution.associatedWith) {
    // The newest associate becomes the head of the leader's list, which LinkX86_Include walks.
    contribution.nextAssociate = std::exchange(leader->firstAssociate, &contribution);
  }
}

// Being included from the start, it is never queued by LinkX86_Include, so what its relocations
// lead to has to be included by other means.
Contribution& LinkX86_AddContribution(LinkState& link, std::string_view name, uint32_t flags) {
  Contribution* added =
      link.heap.Copy(Contribution{.name = name, .flags = flags, .included = true});
  LinkX86_PlaceContribution(link, *added);
  return *added;
}

const Contribution* LinkX86_FindContribution(const LinkState& link, std::string_view sectionName,
                                             std::string_view objectName) {
  const OutSection* section = LinkX86_FindSection(link, LinkX86_OutputName(sectionName));
  if (!section) return nullptr;
  const auto group = section->groups.find(LinkX86_GroupName(sectionName));
  if (group == section->groups.end()) return nullptr;
  for (const Contribution* contribution : group->second) {
    if (contribution->included && contribution->ObjectName() == objectName) return contribution;
  }
  return nullptr;
}

void LinkX86_IncludeSymbol(const SymbolEntry& symbol) { LinkX86_Include(ContributionOf(symbol)); }

void LinkX86_IncludeSections(LinkState& link) {
  for (const ObjFile* object : link.objects) {
    for (Contribution& section : object->sections) {
      if (!section.IsOptional()) LinkX86_Include(&section);
    }
  }
}
