/*
 * Gathers the static initialisers and terminators of a link by symbol name, marks the ones that
 * start-up code will reach, and then writes the code or the table that reaches them. Collecting
 * runs first and fills a StaticInits, marking may set its useCtorTable, and building reads both
 * that flag and the live flags, so it must come after marking. Addresses are left to relocation:
 * building emits only words and references.
 */
#include "linker/ppc/StaticInit.h"

#include "linker/ppc/DeadCode.h"
#include "linker/ppc/Instructions.h"
#include "linker/ppc/LinkSymbols.h"

namespace {

constexpr std::string_view kInitFunctionPrefix = ".__sinit_";
constexpr std::string_view kInitDescriptorPrefix = "__sinit__";
constexpr std::string_view kTermDescriptorPrefix = "__sterm__";

// Where one object's pairs are in the list, by what follows the prefix.
using PairsBySuffix = std::unordered_map<std::string_view, size_t>;

// Both prefixes are nine characters long, so one substr serves either: "__sinit__a" and
// "__sterm__a" both give "a" and share a pair. The map holds an index, not a pointer, because the
// list may move as it grows.
void LinkPPC_PairCtorDtor(LinkObject& descriptor, std::vector<CtorDtorPair>& pairs,
                          PairsBySuffix& known) {
  const bool isInit = descriptor.Name().starts_with(kInitDescriptorPrefix);
  if (!isInit && !descriptor.Name().starts_with(kTermDescriptorPrefix)) return;
  const std::string_view suffix = descriptor.Name().substr(kInitDescriptorPrefix.size());
  const auto [place, isNew] = known.try_emplace(suffix, pairs.size());
  if (isNew) pairs.emplace_back();
  CtorDtorPair& pair = pairs[place->second];
  (isInit ? pair.init : pair.term) = &descriptor;
}

void BuildInitFunction(LinkState& link, std::span<LinkObject* const> functions) {
  std::vector<uint32_t> words(std::begin(kStaticInitPrologue), std::end(kStaticInitPrologue));
  std::vector<ObjectLink> calls;
  for (LinkObject* function : functions) {
    if (!function->live) continue;
    // The offset is taken before the branch is pushed, so it is that of the branch itself. The
    // branch has a displacement of zero, to which relocation adds the distance.
    calls.push_back(LinkPPC_NewReference(*function, HunkKind::Xref24Bit, words.size() * kWordSize));
    words.push_back(kBranch | kBranchLinkBit);
  }
  words.insert(words.end(), std::begin(kStaticInitEpilogue), std::end(kStaticInitEpilogue));
  LinkPPC_SetWords(link, *link.linker.staticInit, words);
  LinkPPC_SetReferences(link, *link.linker.staticInit, calls);
}

// The table ends with a pair of zeros.
void LinkPPC_BuildCtorTable(LinkState& link, std::span<const CtorDtorPair> pairs) {
  std::vector<ObjectLink> pointers;
  uint32_t offset = 0;
  for (const CtorDtorPair& pair : pairs) {
    for (LinkObject* routine : {pair.init, pair.term}) {
      if (routine) pointers.push_back(LinkPPC_NewReference(*routine, HunkKind::Xref32Bit, offset));
      // A missing routine still takes its word, which keeps init and term in step. Two pairs take
      // four words, and the closing zeros make six.
      offset += kWordSize;
    }
  }
  link.linker.ctorTable->size = offset + 2 * kWordSize;
  LinkPPC_SetReferences(link, *link.linker.ctorTable, pointers);
}

}  // namespace

StaticInits LinkPPC_CollectStaticInits(const LinkState& link) {
  StaticInits inits;
  for (const ObjectFile& file : link.objects) {
    if (file.isImportContainer) continue;
    // A new map for each file keeps equal suffixes in different objects in separate pairs.
    PairsBySuffix known;
    for (LinkObject* symbol : file.symbols) {
      if (symbol->section == Section::Descriptors) {
        LinkPPC_PairCtorDtor(*symbol, inits.pairs, known);
      } else if (symbol->section == Section::Code &&
                 symbol->Name().starts_with(kInitFunctionPrefix)) {
        inits.functions.push_back(symbol);
      }
    }
  }
  return inits;
}

// May be called again as more becomes live: functions are tested anew against their files, while
// the pairs are marked just once, guarded by useCtorTable.
void LinkPPC_MarkStaticInits(LinkState& link, StaticInits& inits) {
  if (link.linker.staticInit->live) {
    for (LinkObject* function : inits.functions) {
      if (function->file->live || link.settings.keepAllCode) LinkPPC_MarkLive(link, *function);
    }
  } else if (link.linker.ctorTable->live && !inits.useCtorTable) {
    inits.useCtorTable = true;
    for (const CtorDtorPair& pair : inits.pairs) {
      if (pair.init) LinkPPC_MarkLive(link, *pair.init);
      if (pair.term) LinkPPC_MarkLive(link, *pair.term);
    }
  }
}

void LinkPPC_BuildStaticInit(LinkState& link, const StaticInits& inits) {
  if (link.linker.staticInit->live) BuildInitFunction(link, inits.functions);
  if (inits.useCtorTable) {
    LinkPPC_BuildCtorTable(link, inits.pairs);
  } else if (link.linker.ctorTable->live) {
    // The table is live but its pairs were never marked, so it gets only the closing zeros.
    LinkPPC_BuildCtorTable(link, {});
  }
}
