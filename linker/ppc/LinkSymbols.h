// The symbol tables, and the rules by which a second definition of a name is merged, ignored, kept
// as an alternative or reported.
#pragma once

#include "linker/ppc/LinkState.h"

// A symbol that is in no table yet.
LinkObject& LinkPPC_NewSymbol(LinkState& link, ObjectFile& file, const NameEntry* name,
                              MappingClass mappingClass, Section section);

// A global symbol of the linker's own object.
LinkObject& LinkPPC_NewLinkerSymbol(LinkState& link, const NameEntry* name,
                                    MappingClass mappingClass, Section section);

// A reference that is bound from the start.
ObjectLink LinkPPC_NewReference(LinkObject& target, HunkKind kind, uint32_t offset);

// Gives the symbol a copy of the references.
void LinkPPC_SetReferences(LinkState& link, LinkObject& symbol,
                           std::span<const ObjectLink> references);

// Makes the words the symbol's contents.
void LinkPPC_SetWords(LinkState& link, LinkObject& symbol, std::span<const uint32_t> words);

// Enters a symbol into the global table and its object's list; false if another one prevails.
bool LinkPPC_EnterGlobalSymbol(LinkState& link, LinkObject& symbol);

// Enters a symbol of the object being read; false if another one prevails.
bool LinkPPC_EnterLocalSymbol(LinkState& link, LinkObject& symbol);

// Ends the reading of an object: its references to its own locals are bound, and those forgotten.
void LinkPPC_CloseLocalTable(LinkState& link, ObjectFile& file);

// The definition that a reference of this class finds, or null.
LinkObject* LinkPPC_FindGlobalSymbol(const LinkState& link, const NameEntry* name,
                                     MappingClass mappingClass);

// The same, but among the locals of the open table.
LinkObject* LinkPPC_FindLocalSymbol(const LinkState& link, const NameEntry* name,
                                    MappingClass mappingClass);

// What the reference is or would be bound to, without making glue; null if nothing.
LinkObject* LinkPPC_FindSymbol(const LinkState& link, const ObjectLink& reference);

// Records a use of a name that has no definition; `user` may be null.
void LinkPPC_NoteUndefined(LinkState& link, const NameEntry* name, MappingClass mappingClass,
                           const LinkObject* user);

// The input file that an object came from: itself or its outermost library.
const ObjectFile& LinkPPC_FileObject(const ObjectFile& object);

// Reports the first multiply-defined or undefined name, and abandons the link.
[[noreturn]] void LinkPPC_ReportUnresolved(const LinkState& link);
