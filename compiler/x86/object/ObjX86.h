// Where code and data go in the unit's object, and the numbered references by which they name each
// other. A field that holds an address is noted as a fixup, and becomes a relocation only when the
// unit is finished, so it may name something that is defined later.
#pragma once

#include <cstdint>
#include <string>

#include "common/support/ByteOrder.h"

struct CoffSection;
struct NameEntry;
struct ObjectRecord;

// What stands for the function's reference in the unit's static initializer.
constexpr int32_t kNoReference = -1;

enum class FixupKind : uint8_t {
  Absolute,
  Relative,       // to the end of the field
  SectionOffset,  // of the target, within its section
  SectionNumber,
};

// False for an imported function whose body only its library supplies. Any other function that is
// defined here stops being imported.
bool ObjX86_WantsBody(ObjectRecord* function);
// Makes a new code section current, and defines the function at its start. A null function is the
// unit's static initializer.
CoffSection* ObjX86_BeginFunctionSection(ObjectRecord* function);
// The current code section.
CoffSection* ObjX86_CodeSection();
// The reference to the start of the current code section.
int32_t ObjX86_CodeRef();

// Whether the object is reached through an import pointer. Data that the unit defines is its own,
// whatever its declarations said, and so is an object that code already reaches by its name.
bool ObjX86_IsImported(const ObjectRecord* object);
// The reference of a function or of an object with static storage, made on first use. For an
// imported one it names the import pointer.
int32_t ObjX86_ObjectRef(ObjectRecord* object);
// The same, but for an imported function the reference of its plain name.
int32_t ObjX86_PlainRef(ObjectRecord* object);
// The object of a reference that ObjX86_ObjectRef made.
ObjectRecord* ObjX86_RefObject(int32_t reference);
// A new reference to an external name, such as that of a run-time routine.
int32_t ObjX86_NewNameRef(NameEntry* linkName, bool isFunction);
// Adds bytes to the unit's data, and returns a reference to them.
int32_t ObjX86_AppendConstData(ByteSpan bytes, int32_t alignment);
// The reference as the listing shows it.
std::string ObjX86_RefName(int32_t reference);

// Notes that the field at `offset` of a section, which holds its addend, refers to something.
void ObjX86_AddFixup(CoffSection* section, uint32_t offset, int32_t reference,
                     FixupKind kind = FixupKind::Absolute);
// Appends a 32-bit field with such a fixup.
void ObjX86_AppendAddress(CoffSection* section, int32_t reference, uint32_t addend = 0,
                          FixupKind kind = FixupKind::Absolute);
