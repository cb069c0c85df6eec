// The writer of a unit's PowerPC object data, with one function for each kind of record. The
// object's life and the front end's data come through the hooks of BackEnd.h.
#pragma once

#include <span>

#include "common/support/ByteOrder.h"
#include "compiler/ppc/pcode/PCode.h"

struct DataRelocation;

// How an instruction refers to an object.
enum class RelocationKind : uint8_t {
  None,
  Branch,          // the 24-bit displacement of b or bl
  Toc,             // a 16-bit displacement from the TOC anchor
  TocLoad,         // the same, in a lwz of a TOC entry
  BranchRelative,  // the 14-bit displacement of a conditional branch
};

// Code. Entry points and then relocations follow the definition that they belong to.

// Defines a function, whose section must say code or glue.
void ObjGen_WriteCode(ObjectRecord* function, ByteSpan code);
// Gives a place in the code another name.
void ObjGen_WriteEntry(ObjectRecord* object, int32_t offset);
// Makes the instruction at `offset` refer to the target.
void ObjGen_WriteRelocation(int32_t offset, ObjectRecord* target, RelocationKind kind);

// A function's symbolics. They must be begun before its code is written.

// Starts the function's part.
void ObjGen_BeginFunctionSymbolics(ObjectRecord* function);
// Notes that the code from `offset` on comes from a source position. Neither may go backwards.
void ObjGen_AddLineEntry(int32_t position, int32_t offset);
// Adds the end position and the variables, and completes the part.
void ObjGen_EndFunctionSymbolics();

// What goes with a function

// Defines a jump table or a label constant: the addresses of labels in the function.
void ObjGen_WriteCodeAddresses(ObjectRecord* object, std::span<PCodeLabel* const> labels,
                               ObjectRecord* function);
// Defines an exception table and its index; a table without ranges goes into the index.
void ObjGen_WriteExceptionData(ObjectRecord* function, int32_t codeSize, ByteSpan table,
                               std::span<const DataRelocation> references);

// The table of contents

// Defines a floating constant.
void ObjGen_WriteFloatConstant(ObjectRecord* constant);
// Defines a function's transition vector.
void ObjGen_WriteTransitionVector(ObjectRecord* vector, ObjectRecord* function);
// Defines the entry that holds the target's address.
void ObjGen_WriteTocEntry(ObjectRecord* entry, ObjectRecord* target);
// Defines the symbol that r2 points to.
void ObjGen_WriteTocAnchor();
