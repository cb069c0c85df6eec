// A name can have several symbols at once: a TOC entry beside the data it points to, or an
// overridable definition behind a strong one. They form a chain, and a reference takes the first
// whose class suits its own.
#include "linker/ppc/LinkSymbols.h"

#include <algorithm>
#include <unordered_set>

#include "linker/ppc/Instructions.h"
#include "linker/ppc/objects/LinkMessages.h"

namespace {

// The link's own name table leaves each entry's binding to it: the symbols of the name, made when
// the first one is entered.
NameSymbols& SymbolsOf(LinkState& link, const NameEntry* name) {
  // Names are handed out as const, but the binding is the link's to fill. It is allocated on the
  // link's heap, so it lasts as long as the link's other records.
  NameEntry& entry = const_cast<NameEntry&>(*name);
  if (!entry.binding) entry.binding = link.heap.Copy(NameSymbols{});
  return *static_cast<NameSymbols*>(entry.binding);
}

// A lookup in a const link makes no binding: a name without symbols gives two empty chains.
NameSymbols SymbolsOf(const LinkState&, const NameEntry* name) {
  return name->binding ? *static_cast<const NameSymbols*>(name->binding) : NameSymbols{};
}

bool IsTOCClass(MappingClass mappingClass) {
  return mappingClass == MappingClass::TC || mappingClass == MappingClass::TC0;
}

// A reference to a TOC entry or to glue takes only its own class. Glue also serves a PR reference,
// but no other. Any other reference takes whatever is not a TOC entry, so an RW reference accepts
// a PR definition but not a TC one.
bool Satisfies(MappingClass definition, MappingClass reference) {
  if (IsTOCClass(reference) || reference == MappingClass::GL) return definition == reference;
  if (definition == MappingClass::GL) return reference == MappingClass::PR;
  return !IsTOCClass(definition);
}

LinkObject* FindInChain(LinkObject* chain, MappingClass reference) {
  while (chain && !Satisfies(chain->mappingClass, reference)) chain = chain->nextOfName;
  return chain;
}

// A library member goes by the name of the outermost file that holds it.
std::string_view FileNameOf(const LinkObject& symbol) {
  return LinkPPC_FileObject(*symbol.file).leafName->Text();
}

// What becomes of a new symbol that meets an earlier one of its name.
enum class Meeting { Passes, Dropped, Conflict };

// A TOC entry meets only its own class: a second TC is dropped, while a TC and an RW symbol live
// side by side. Among the rest, a strong symbol passes an overridable one and goes in front of it,
// an overridable one that comes after a strong one is dropped, and two strong ones conflict. Two
// symbols that are both `multiDef` never conflict, as the later is dropped.
Meeting MeetGlobal(const LinkObject& symbol, const LinkObject& existing) {
  if (IsTOCClass(symbol.mappingClass) || IsTOCClass(existing.mappingClass)) {
    return symbol.mappingClass == existing.mappingClass ? Meeting::Dropped : Meeting::Passes;
  }
  if (symbol.multiDef ? existing.multiDef : symbol.overridable) return Meeting::Dropped;
  return existing.overridable ? Meeting::Passes : Meeting::Conflict;
}

// Only the first such name is ever reported.
void LinkPPC_NoteDuplicate(LinkState& link, LinkObject& symbol, LinkObject& existing) {
  if (link.duplicates.empty()) link.duplicates.push_back(&existing);
  // The list starts with the definition that was kept, and later ones join only if they met that
  // same one. Definitions A, B and C of one name give A, B, C.
  if (link.duplicates.front() == &existing) link.duplicates.push_back(&symbol);
}

void LinkPPC_WarnIgnored(const LinkState& link, const LinkObject& symbol,
                         const LinkObject& existing) {
  if (link.settings.suppressLinkWarnings || !link.settings.duplicateMessagesOn) return;
  // A library that exports everything exports its own start-up tables too.
  if (symbol.imported && existing.file == &link.objects.front()) return;
  LinkMsg_Warning(LinkMessage::IgnoredDefinition, symbol.Name(),
                  LinkMsg_ClassSuffix(existing.mappingClass), FileNameOf(symbol),
                  FileNameOf(existing));
}

// The earlier definition stays in either case. Two definitions within one input, which includes
// two members of one library, count as duplicates unless the settings allow them; across inputs
// the later is ignored with at most a warning.
void ResolveConflict(LinkState& link, LinkObject& symbol, LinkObject& existing) {
  const bool sameInput = symbol.file->fileNumber == existing.file->fileNumber;
  if (sameInput && !link.settings.allowMultipleDefinitions) {
    LinkPPC_NoteDuplicate(link, symbol, existing);
  } else {
    LinkPPC_WarnIgnored(link, symbol, existing);
  }
}

// A name is exported once, and stands for the definition that overrides the others.
void TakeOverExport(LinkObject& symbol) {
  // A TOC entry shares the chain with the data it points to, and must not take the export away
  // from that.
  if (IsTOCClass(symbol.mappingClass)) return;
  for (LinkObject* hidden = symbol.nextOfName; hidden; hidden = hidden->nextOfName) {
    if (hidden->exported) symbol.exported = true;
    hidden->exported = false;
  }
}

// New symbols go to the front, so a search meets the newest first. `local`, `imported` and
// `parent` must be set before this, because they decide which list gets the symbol: a global TC0
// goes to the anchors and not to the symbols of its file.
void AddToChain(LinkState& link, LinkObject*& chain, LinkObject& symbol) {
  symbol.nextOfName = chain;
  chain = &symbol;
  const bool isAnchor = symbol.mappingClass == MappingClass::TC0 && !symbol.parent &&
                        !symbol.local && !symbol.imported;
  (isAnchor ? link.linker.tocAnchors : symbol.file->symbols).push_back(&symbol);
}

void ReportDuplicate(const LinkState& link) {
  // With these messages off nothing is printed, but LinkPPC_ReportUnresolved still abandons the
  // link.
  if (!link.settings.duplicateMessagesOn) return;
  const LinkObject& newest = *link.duplicates.back();
  std::string text = LinkMsg_Format(LinkMessage::MultiplyDefined, newest.Name(),
                                    LinkMsg_ClassSuffix(newest.mappingClass));
  // Runs backwards, from the newest definition to the one that was kept.
  for (auto symbol = link.duplicates.rbegin(); symbol != link.duplicates.rend(); ++symbol) {
    text += LinkMsg_Format(LinkMessage::DefinedIn, FileNameOf(**symbol));
  }
  LinkMsg_PrintError(text);
}

void ReportUndefined(const LinkState& link) {
  const UndefinedUse& first = link.undefined.front();
  const std::string_view name = first.name->Text();
  if (name.starts_with("__vt__")) return LinkMsg_Error(LinkMessage::MissingVTable, name);

  std::string text =
      LinkMsg_Format(LinkMessage::Undefined, name, LinkMsg_ClassSuffix(first.mappingClass));
  std::unordered_set<const LinkObject*> listed;
  for (const UndefinedUse& use : link.undefined) {
    // Only uses of the first undefined name are listed, and each user once, however many
    // references it has. A use without a user adds no line.
    if (use.name != first.name || !use.user || !listed.insert(use.user).second) continue;
    text += LinkMsg_Format(LinkMessage::ReferencedFrom, use.user->Name(), FileNameOf(*use.user));
  }
  LinkMsg_PrintError(text);
}

}  // namespace

// The symbol is on the heap but in no chain and no file's list until it is entered.
LinkObject& LinkPPC_NewSymbol(LinkState& link, ObjectFile& file, const NameEntry* name,
                              MappingClass mappingClass, Section section) {
  link.memory.linkObjects += sizeof(LinkObject);
  return *link.heap.Copy(
      LinkObject{.name = name, .file = &file, .mappingClass = mappingClass, .section = section});
}

LinkObject& LinkPPC_NewLinkerSymbol(LinkState& link, const NameEntry* name,
                                    MappingClass mappingClass, Section section) {
  LinkObject& symbol = LinkPPC_NewSymbol(link, link.LinkerObject(), name, mappingClass, section);
  // Goes to the front of the chain without being compared with earlier symbols of the name, unlike
  // in LinkPPC_EnterGlobalSymbol.
  AddToChain(link, SymbolsOf(link, name).globals, symbol);
  return symbol;
}

// The target is set at once, so LinkPPC_FindSymbol returns it without a search by name.
ObjectLink LinkPPC_NewReference(LinkObject& target, HunkKind kind, uint32_t offset) {
  return {target.name, &target, offset, kind, target.mappingClass};
}

// The references are copied to the link's heap, so the caller's array may go. They are kept in the
// order given, which has to be by offset.
void LinkPPC_SetReferences(LinkState& link, LinkObject& symbol,
                           std::span<const ObjectLink> references) {
  link.memory.objectLinks += references.size_bytes();
  symbol.references = link.heap.CopySpan(references);
}

// Sets the size with the contents: three words give 12 bytes.
void LinkPPC_SetWords(LinkState& link, LinkObject& symbol, std::span<const uint32_t> words) {
  const std::span<uint8_t> bytes = link.heap.NewSpan<uint8_t>(words.size_bytes());
  for (size_t i = 0; i < words.size(); ++i) StoreWord(&bytes[i * kWordSize], words[i]);
  link.memory.contents += bytes.size();
  symbol.contents = bytes;
  symbol.size = bytes.size();
}

// The symbol has to pass every earlier one of its name. On false it is in neither the chain nor
// its file's list, and the earlier definition serves instead.
bool LinkPPC_EnterGlobalSymbol(LinkState& link, LinkObject& symbol) {
  LinkObject*& chain = SymbolsOf(link, symbol.name).globals;
  for (LinkObject* existing = chain; existing; existing = existing->nextOfName) {
    const Meeting meeting = MeetGlobal(symbol, *existing);
    if (meeting == Meeting::Conflict) ResolveConflict(link, symbol, *existing);
    if (meeting != Meeting::Passes) return false;
  }
  AddToChain(link, chain, symbol);
  // Has to follow AddToChain, since it looks for exports behind the symbol in the chain.
  TakeOverExport(symbol);
  return true;
}

bool LinkPPC_EnterLocalSymbol(LinkState& link, LinkObject& symbol) {
  LinkObject*& chain = SymbolsOf(link, symbol.name).locals;
  const bool isTOCEntry = symbol.mappingClass == MappingClass::TC;
  for (LinkObject* existing = chain; existing; existing = existing->nextOfName) {
    // A TC entry and another symbol of the same name don't meet. A second TC entry is dropped
    // without a word, while a second symbol of the other kind is noted as a duplicate.
    if (isTOCEntry != (existing->mappingClass == MappingClass::TC)) continue;
    if (!isTOCEntry) LinkPPC_NoteDuplicate(link, symbol, *existing);
    return false;
  }
  AddToChain(link, chain, symbol);
  return true;
}

void LinkPPC_CloseLocalTable(LinkState& link, ObjectFile& file) {
  for (LinkObject* symbol : file.symbols) {
    for (ObjectLink& reference : symbol->references) {
      // Stays null where the object has no suitable local symbol; LinkPPC_FindSymbol then looks
      // among the globals.
      reference.target = LinkPPC_FindLocalSymbol(link, reference.name, reference.targetClass);
    }
  }
  // Names are shared by all objects, so the local chains are emptied before the next object is
  // read. This waits until every reference is bound, as one may name any symbol of the object.
  for (LinkObject* symbol : file.symbols) SymbolsOf(link, symbol->name).locals = nullptr;
}

LinkObject* LinkPPC_FindGlobalSymbol(const LinkState& link, const NameEntry* name,
                                     MappingClass mappingClass) {
  return FindInChain(SymbolsOf(link, name).globals, mappingClass);
}

LinkObject* LinkPPC_FindLocalSymbol(const LinkState& link, const NameEntry* name,
                                    MappingClass mappingClass) {
  return FindInChain(SymbolsOf(link, name).locals, mappingClass);
}

LinkObject* LinkPPC_FindSymbol(const LinkState& link, const ObjectLink& reference) {
  // A bound target comes first, which is how a local symbol hides a global one of its name.
  if (reference.target) return reference.target;
  return LinkPPC_FindGlobalSymbol(link, reference.name, reference.targetClass);
}

// `user` may be null. The order matters, since the first name noted is the one that gets reported.
void LinkPPC_NoteUndefined(LinkState& link, const NameEntry* name, MappingClass mappingClass,
                           const LinkObject* user) {
  link.undefined.push_back({name, mappingClass, user});
}

const ObjectFile& LinkPPC_FileObject(const ObjectFile& object) {
  const ObjectFile* file = &object;
  while (file->container) file = file->container;
  return *file;
}

// At least one of the two lists must have an entry, because ReportUndefined reads the first of its
// own. Duplicates take precedence, and undefined names are then not mentioned.
void LinkPPC_ReportUnresolved(const LinkState& link) {
  if (link.duplicates.empty()) {
    ReportUndefined(link);
  } else {
    ReportDuplicate(link);
  }
  LinkMsg_Abort();
}
