// References are bound only when the marking reaches them, so dead code can name what is undefined.
//
// Some symbols are needed although nothing refers to them: the static initialiser of a live object,
// the exception index of a live function, a virtual method that a live call may reach. Each of them
// can make more of the others live, so they are looked for in rounds until one finds nothing.
#include "linker/ppc/DeadCode.h"

#include "common/support/ScopeGuards.h"

#include "linker/ppc/ClassOptimization.h"
#include "linker/ppc/LinkSymbols.h"
#include "linker/ppc/LinkerSymbols.h"
#include "linker/ppc/StaticInit.h"
#include "linker/ppc/objects/LinkMessages.h"

namespace {

// A symbol whose references are being followed.
struct Visit {
  LinkObject* symbol;
  const LinkObject* user;  // who is blamed for an undefined target
  size_t next = 0;
};

// Returns whether the symbol that holds the bytes was dead so far.
bool SetLive(LinkState& link, LinkObject& symbol) {
  const bool wasLive = symbol.Owner().live;
  symbol.live = true;
  if (wasLive) return false;
  symbol.Owner().live = symbol.file->live = true;
  ++link.liveCount;
  return true;
}

// A thunk can branch straight to its method only within the fragment.
bool ResolveBranchStub(LinkState& link, LinkObject& stub) {
  const LinkObject* target = LinkPPC_FindSymbol(link, stub.references[0]);
  const bool isCode = target && !target->imported && target->section == Section::Code;
  return isCode || LinkPPC_MakeInlineTail(link, stub);
}

// Does what a symbol asks for on becoming live. Returns whether to follow its references.
bool Activate(LinkState& link, LinkObject& symbol) {
  if (LinkPPC_IsBranchStub(symbol)) return ResolveBranchStub(link, symbol);
  if (link.optimizeClasses && symbol.file->classOptimized) {
    if (LinkPPC_IsOptimizedTable(link, symbol)) return false;
    for (const MethodReference* use = symbol.methodReferences; use; use = use->next) {
      LinkPPC_UseMethods(link, *use);
    }
  }
  return !symbol.references.empty();
}

LinkObject* LinkPPC_MarkRoot(LinkState& link, std::string_view text) {
  if (text.empty()) return nullptr;
  const NameEntry* name = link.names.InternNumbered(text);
  LinkObject* routine = LinkPPC_FindGlobalSymbol(link, name, MappingClass::DS);
  if (!routine || routine->imported) {
    LinkPPC_NoteUndefined(link, name, MappingClass::DS, nullptr);
    return nullptr;
  }
  if (routine->mappingClass != MappingClass::DS && !link.settings.suppressLinkWarnings) {
    LinkMsg_Warning(LinkMessage::EntryNotDescriptor, text);
  }
  LinkPPC_MarkLive(link, *routine);
  return routine;
}

void MarkForcedAndExported(LinkState& link) {
  for (ObjectFile& file : link.objects) {
    // By index: marking adds glue to the linker's own list.
    for (size_t i = 0; i < file.symbols.size(); ++i) {
      LinkObject& symbol = *file.symbols[i];
      if (symbol.forcedActive || symbol.exported) LinkPPC_MarkLive(link, symbol);
    }
  }
}

struct IndexedFunction {
  LinkObject* index;
  const LinkObject* function;
};

// The index of a function whose definition lost to another object's is left out.
std::vector<IndexedFunction> PairExceptionIndexes(const LinkState& link) {
  std::vector<IndexedFunction> pairs;
  for (const ObjectFile& file : link.objects) {
    for (LinkObject* index : file.symbols) {
      if (index->mappingClass != MappingClass::TI || index->references.empty()) continue;
      LinkObject* function = LinkPPC_FindSymbol(link, index->references[0]);
      if (function && function->file == &file && function->IsInstructions()) {
        pairs.push_back({index, &function->Owner()});
      }
    }
  }
  return pairs;
}

void LinkPPC_MarkExceptionIndex(LinkState& link, std::vector<IndexedFunction>& pending) {
  for (const IndexedFunction& pair : pending) {
    if (pair.function->live) LinkPPC_MarkLive(link, *pair.index);
  }
  std::erase_if(pending, [](const IndexedFunction& pair) { return pair.index->live; });
}

void RepeatWhileMarking(const LinkState& link, auto round) {
  for (size_t before = SIZE_MAX; before != link.liveCount;) {
    before = link.liveCount;
    round();
  }
}

}  // namespace

LinkObject* LinkPPC_BindReference(LinkState& link, ObjectLink& reference, const LinkObject& user) {
  reference.target = LinkPPC_FindSymbol(link, reference);
  if (!reference.target && reference.targetClass == MappingClass::PR) {
    reference.target = LinkPPC_MakeGlue(link, reference.name);
  }
  if (!reference.target) LinkPPC_NoteUndefined(link, reference.name, reference.targetClass, &user);
  return reference.target;
}

void LinkPPC_MarkLive(LinkState& link, LinkObject& symbol) {
  // A link marks from tens of thousands of roots, so one stack serves them all; a marking begins
  // at its top.
  thread_local std::vector<Visit> visits;
  std::vector<Visit>& stack = visits;
  const size_t base = stack.size();
  const ScopeExit unwind([&] { stack.resize(base); });
  const auto reach = [&](LinkObject& target, const LinkObject* from) {
    LinkObject& owner = target.Owner();
    if (!SetLive(link, target) || !Activate(link, owner)) return;
    stack.push_back({&owner, from && owner.mappingClass == MappingClass::TC ? from : &owner});
  };

  reach(symbol, nullptr);
  while (stack.size() > base) {
    const Visit visit = stack.back();
    if (++stack.back().next == visit.symbol->references.size()) stack.pop_back();
    ObjectLink& reference = visit.symbol->references[visit.next];
    if (LinkObject* target = LinkPPC_BindReference(link, reference, *visit.user)) {
      reach(*target, visit.symbol);
    }
  }
}

void LinkPPC_MarkLiveRoots(LinkState& link) {
  link.entries.init = LinkPPC_MarkRoot(link, link.settings.initName);
  link.entries.main = LinkPPC_MarkRoot(link, link.settings.mainName);
  link.entries.term = LinkPPC_MarkRoot(link, link.settings.termName);
  MarkForcedAndExported(link);

  StaticInits inits = LinkPPC_CollectStaticInits(link);
  std::vector<IndexedFunction> indexes = PairExceptionIndexes(link);
  RepeatWhileMarking(link, [&] {
    RepeatWhileMarking(link, [&] { LinkPPC_MarkStaticInits(link, inits); });
    RepeatWhileMarking(link, [&] { LinkPPC_MarkExceptionIndex(link, indexes); });
    if (link.optimizeClasses) LinkPPC_MarkUsedMethods(link);
  });
  if (link.optimizeClasses) LinkPPC_StripMethods(link);
  LinkPPC_BuildStaticInit(link, inits);
}
