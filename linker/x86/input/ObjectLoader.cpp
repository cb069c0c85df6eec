/*
 * Adds a parsed object to the link in two passes, sections first and symbols second. The first
 * pass settles which COMDATs are placed and enters the symbols they go by. The second pass depends
 * on that: a symbol in a section that wasn't placed counts as a reference, not as a definition, so
 * it can resolve to the copy that was kept.
 */
#include "linker/x86/input/ObjectLoader.h"

#include "linker/x86/LinkMessages.h"
#include "linker/x86/Sections.h"
#include "linker/x86/Symbols.h"
#include "linker/x86/input/Directives.h"
#include "linker/x86/input/ObjectParser.h"

namespace {

// The result is fixed so that IsPlacedBeside can report the clash and refuse the section in one
// expression.
bool RefuseDuplicateCOMDAT(const SymbolEntry& existing, const Contribution& comdat) {
  LinkX86_ReportClash(LinkError::DuplicateComdat, existing.name,
                      existing.contribution->ObjectName(), comdat.ObjectName());
  return false;
}

// Whether a COMDAT is placed although its symbol is defined. Unless it has displaced the other
// definition, that makes a multiple definition.
bool IsPlacedBeside(SymbolEntry& existing, const Contribution& comdat) {
  // Null if the symbol is defined without a section's contribution.
  const Contribution* rival = existing.contribution;
  switch (comdat.selection) {
    case COFFSelection::NoDuplicates:
      if (!rival || rival->selection == COFFSelection::None) return true;
      if (rival->selection == comdat.selection) return RefuseDuplicateCOMDAT(existing, comdat);
      // A rival with another kind of selection gives way. Only the name is kept, so the entry
      // counts as undefined again and the caller can define it anew.
      existing = {.name = existing.name};
      return true;
    case COFFSelection::Any:
    case COFFSelection::Largest: return false;
    case COFFSelection::SameSize:
      return !rival || rival->size == comdat.size || RefuseDuplicateCOMDAT(existing, comdat);
    default: return true;
  }
}

void LinkX86_ReadSection(LinkState& link, ObjFile& object, Contribution& section) {
  // Directives are obeyed at once, and their section is never placed.
  if (section.flags & kCOFFLinkInfo && section.name == ".drectve") {
    return LinkX86_ParseDirectives(link, AsText(section.data));
  }
  // Index 0 can mean no symbol, because a COMDAT's symbol always comes after the one that defines
  // its section.
  InputSymbol* key = section.comdatSymbol ? &object.symbols[section.comdatSymbol] : nullptr;
  if (!key || key->storageClass != COFFStorageClass::External) {
    return LinkX86_PlaceContribution(link, section);
  }
  // The entry is set even if the section is then refused. The object's uses of the symbol thus
  // lead to the definition that was kept, and ReadSymbols passes over it.
  key->entry = &LinkX86_EnterSymbol(link, key->name);
  if (key->entry->IsDefined() && !IsPlacedBeside(*key->entry, section)) return;
  LinkX86_PlaceContribution(link, section);
  LinkX86_DefineSymbol(*key->entry, &section, key->value, object);
}

SymbolEntry& EnterExternal(LinkState& link, const ObjFile& object, const InputSymbol& symbol) {
  Contribution* section = object.Section(symbol.section);
  // An undefined symbol with a value is common, and the value is its size: 16 asks for 16 bytes,
  // while 0 is a plain reference.
  const bool isCommon = symbol.section == COFFSymbol::kUndefined && symbol.value != 0;
  // A section without an output section was refused or held directives, so its symbols define
  // nothing.
  const bool isDefinition =
      section ? section->section != nullptr : symbol.section == COFFSymbol::kAbsolute;
  if (!isCommon && !isDefinition) return LinkX86_ReferenceSymbol(link, symbol.name);

  SymbolEntry& entry = LinkX86_EnterSymbol(link, symbol.name);
  if (isCommon) {
    LinkX86_DefineCommon(entry, symbol.value, object);
  } else {
    LinkX86_DefineSymbol(entry, section, symbol.value, object);
  }
  return entry;
}

void LinkX86_ReadSymbols(LinkState& link, ObjFile& object) {
  for (InputSymbol& symbol : object.symbols) {
    if (symbol.entry) continue;  // that of a COMDAT
    if (symbol.storageClass == COFFStorageClass::External) {
      symbol.entry = &EnterExternal(link, object, symbol);
    } else if (symbol.storageClass == COFFStorageClass::WeakExternal) {
      symbol.entry = &LinkX86_EnterSymbol(link, symbol.name);
      // The parser has checked this index. The alias is made by name, so the target may come later
      // in the table.
      const uint32_t target = object.AuxRecord<COFFWeakAux>(symbol).defaultIndex;
      LinkX86_DefineAlias(*symbol.entry, object.symbols[target].name);
    }
  }
}

}  // namespace

bool LinkX86_ReadCOFFObject(LinkState& link, ByteSpan data, std::string_view name,
                            uint32_t archiveNumber) {
  ObjFile* object = LinkX86_ParseObject(link.heap, data, name);
  if (!object) return false;
  object->archiveNumber = archiveNumber;
  // The position in this list becomes the module's number in the debugging information, counted
  // from 1.
  link.objects.push_back(object);
  for (Contribution& section : object->sections) LinkX86_ReadSection(link, *object, section);
  LinkX86_ReadSymbols(link, *object);
  return true;
}
