// Code reaches data and other fragments through the table of contents, which r2 points into. A
// call to an imported function goes to glue, which loads the function's descriptor from the TOC
// and switches r2.
#include "linker/ppc/LinkerSymbols.h"

#include <algorithm>

#include "linker/ppc/Instructions.h"
#include "linker/ppc/LinkSymbols.h"

namespace {

// A code name is its descriptor's name with a dot in front, so ".foo" gives "foo". A name without
// the dot comes back unchanged.
const NameEntry* DescriptorName(LinkState& link, const NameEntry* codeName) {
  const std::string_view text = codeName->Text();
  return text.starts_with('.') ? link.names.InternNumbered(text.substr(1)) : codeName;
}

// The table may answer a DS look-up with a symbol that is instructions. Taking that for a
// descriptor would make glue load code words as if they were addresses, so it counts as not found.
LinkObject* FindDescriptor(LinkState& link, const NameEntry* name) {
  LinkObject* descriptor = LinkPPC_FindGlobalSymbol(link, name, MappingClass::DS);
  return descriptor && !descriptor->IsInstructions() ? descriptor : nullptr;
}

// The look-up is among the locals of the open table, so a second call for the same descriptor gets
// the entry that the first one entered. The entry's word is zero, and the 32-bit reference at
// offset 0 adds the descriptor's address to it.
LinkObject& FindOrMakeTOCEntry(LinkState& link, LinkObject& descriptor) {
  if (LinkObject* found = LinkPPC_FindLocalSymbol(link, descriptor.name, MappingClass::TC)) {
    return *found;
  }
  LinkObject& entry = LinkPPC_NewSymbol(link, link.LinkerObject(), descriptor.name,
                                        MappingClass::TC, Section::TOCEntries);
  entry.local = true;
  LinkPPC_SetWords(link, entry, {{0}});
  LinkPPC_SetReferences(link, entry, {{LinkPPC_NewReference(descriptor, HunkKind::Xref32Bit, 0)}});
  LinkPPC_EnterLocalSymbol(link, entry);
  return entry;
}

// Whether the TOC entry is nothing but the address of a global symbol, give or take an addend.
bool PointsToGlobal(const LinkObject& entry) {
  // The offset must be 0 and the reference alone, or the entry would hold more than one address. A
  // local target is ruled out because the merge goes by name, and another object may use the same
  // name for a local of its own.
  return entry.references.size() == 1 && entry.references[0].offset == 0 &&
         entry.references[0].kind == HunkKind::Xref32Bit && !entry.references[0].target->local &&
         !entry.hasEntryPoints;
}

// Only `a` is tested here; `b` must already have passed PointsToGlobal, since its first reference
// is read without a check. Comparing the contents keeps addends apart: a word of 0 and a word of 4
// with the same target are different addresses.
bool HoldSameAddress(const LinkObject& a, const LinkObject& b) {
  return PointsToGlobal(a) && a.references[0].target == b.references[0].target &&
         a.size == b.size && std::ranges::equal(a.contents, b.contents);
}

LinkObject& LinkPPC_NewTOCEntry(LinkState& link, const LinkObject& local) {
  LinkObject& entry =
      LinkPPC_NewLinkerSymbol(link, local.name, MappingClass::TC, Section::TOCEntries);
  entry.contents = local.contents;
  entry.size = local.size;
  entry.references = local.references;
  // MergeTOCEntry refuses a shared entry that isn't live, so the new one is marked here, along
  // with the object that owns it.
  entry.live = entry.file->live = true;
  return entry;
}

// The first entry met for a name is the model for the shared one, so it matches and is replaced at
// once. If two objects hold `x` with addend 0 and a third holds it with addend 4, the first two
// give way to the shared entry and the third stays live as it is.
void MergeTOCEntry(LinkState& link, LinkObject& entry) {
  LinkObject* shared = LinkPPC_FindGlobalSymbol(link, entry.name, MappingClass::TC);
  if (!shared) shared = &LinkPPC_NewTOCEntry(link, entry);
  if (!shared->live || !HoldSameAddress(*shared, entry)) return;
  entry.replacement = shared;
  entry.live = false;
}

void RedirectToSharedEntries(LinkObject& symbol) {
  for (ObjectLink& reference : symbol.references) {
    // The class is tested first, so the target is followed just for TOC references; these must be
    // bound by now.
    if (reference.targetClass == MappingClass::TC && reference.target->replacement) {
      reference.target = reference.target->replacement;
    }
  }
}

}  // namespace

void LinkPPC_DefineLinkerSymbols(LinkState& link) {
  const auto define = [&](std::string_view name, MappingClass mappingClass, Section section) {
    return &LinkPPC_NewLinkerSymbol(link, link.names.InternNumbered(name), mappingClass, section);
  };
  const auto code = [&](std::string_view name) {
    return define(name, MappingClass::PR, Section::Code);
  };
  const auto data = [&](std::string_view name) {
    return define(name, MappingClass::RW, Section::InitializedData);
  };

  LinkerSymbols& symbols = link.linker;
  symbols.codeStart = code("__code_start__");
  symbols.codeEnd = code("__code_end__");
  symbols.dataStart = data("__data_start__");
  symbols.dataEnd = data("__data_end__");
  symbols.exceptionIndexStart = code("__exception_table_start__");
  symbols.exceptionIndexEnd = code("__exception_table_end__");
  // This has to come after the six boundaries and before the rest: what is defined below stays in
  // the object's list and does get room. The boundaries remain reachable through `symbols`.
  link.LinkerObject().symbols.clear();  // the boundaries take no room in a section

  symbols.staticInit = code(".__sinit");
  // The routine starts out as a bare return, so it can be called even if nothing more is put into
  // it.
  LinkPPC_SetWords(link, *symbols.staticInit, {{kReturn}});
  symbols.ctorTable = data("_cdtors");
  symbols.classInfo = data("__classinfo__");
  define("TOC", MappingClass::TC0, Section::TOCEntries);
}

// Builds the chain from glue to TOC entry to descriptor. The descriptor is sought first, so a name
// without one leaves no stray TOC entry behind. The glue takes the called name itself, dot
// included, and its reference at offset 0 fills in the first instruction.
LinkObject* LinkPPC_MakeGlue(LinkState& link, const NameEntry* name) {
  LinkObject* descriptor = FindDescriptor(link, DescriptorName(link, name));
  if (!descriptor) return nullptr;
  LinkObject& entry = FindOrMakeTOCEntry(link, *descriptor);
  LinkObject& glue = LinkPPC_NewLinkerSymbol(link, name, MappingClass::GL, Section::Glue);
  LinkPPC_SetWords(link, glue, kCrossTOCGlue);
  LinkPPC_SetReferences(link, glue, {{LinkPPC_NewReference(entry, HunkKind::Xref16BitIL, 0)}});
  return &glue;
}

// A stub is two or three words long, with its one reference on the last word: offset 4 of 8 bytes,
// or 8 of 12. The second character of its name must be '@', so ".@7" qualifies and "@7" doesn't.
// The size is tested before the contents are loaded.
bool LinkPPC_IsBranchStub(const LinkObject& symbol) {
  const bool isShort = symbol.size == 2 * kWordSize || symbol.size == 3 * kWordSize;
  if (!isShort || symbol.section != Section::Code || symbol.references.size() != 1) return false;
  const uint32_t last = symbol.size - kWordSize;
  const ObjectLink& branch = symbol.references[0];
  return symbol.Name().find('@', 1) == 1 && branch.kind == HunkKind::Xref24Bit &&
         branch.offset == last && LoadWord(&symbol.contents[last]) == kBranch;
}

// The stub must have passed LinkPPC_IsBranchStub, as its first reference is taken to be the final
// branch. The words before the branch are kept and the tail replaces the branch itself. In a
// three-word stub the branch is at 8, so two words stay and the tail begins at 8, where the new
// TOC reference also goes. On failure the stub is left as it was.
bool LinkPPC_MakeInlineTail(LinkState& link, LinkObject& stub) {
  ObjectLink& branch = stub.references[0];
  const NameEntry* name = DescriptorName(link, branch.name);
  LinkObject* descriptor = FindDescriptor(link, name);
  if (!descriptor) {
    LinkPPC_NoteUndefined(link, name, MappingClass::DS, &stub);
    return false;
  }
  std::vector<uint32_t> words;
  for (uint32_t at = 0; at < branch.offset; at += kWordSize) {
    words.push_back(LoadWord(&stub.contents[at]));
  }
  words.insert(words.end(), std::begin(kInlineTail), std::end(kInlineTail));
  LinkPPC_SetWords(link, stub, words);
  branch = LinkPPC_NewReference(FindOrMakeTOCEntry(link, *descriptor), HunkKind::Xref16BitIL,
                                branch.offset);
  return true;
}

void LinkPPC_MergeTOCEntries(LinkState& link) {
  for (ObjectFile& file : link.objects) {
    if (!file.live || file.isImportContainer) continue;
    // By index: the linker's own list grows on the way.
    for (size_t i = 0, count = file.symbols.size(); i < count; ++i) {
      LinkObject& symbol = *file.symbols[i];
      const bool isLocalEntry = symbol.local && symbol.mappingClass == MappingClass::TC;
      if (symbol.live && isLocalEntry && PointsToGlobal(symbol)) MergeTOCEntry(link, symbol);
    }
    // This needs a pass of its own, after the merge, because a symbol may refer to a TOC entry
    // that comes later in the list.
    for (LinkObject* symbol : file.symbols) {
      if (symbol->live) RedirectToSharedEntries(*symbol);
    }
  }
}
