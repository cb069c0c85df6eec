// The table of contents, at r2, through which code reaches everything global. Small static data,
// floating constants and label addresses lie in the table itself; any other object has an entry
// there that holds its address. A function's address is that of its transition vector: two words
// with its code and its TOC.
#pragma once

#include <span>

#include "compiler/ppc/pcode/PCode.h"

struct CodeLabel;
struct ExprNode;
struct Statement;
struct TypeRecord;

// The unit

// Starts a unit with an empty table.
void TOC_Init();
// Says whether external functions that are marked internal still get transition vectors.
void TOC_SetTransitionVectors(bool on);
// Writes the constants, the transition vectors, the entries and the anchor into the object.
void TOC_Write();

// Whether a data object lies in the table itself.
bool TOC_IsInToc(const ObjectRecord* object);
// Puts an object into the table if it is small and private, and its place is not settled yet.
void TOC_PlaceIfSmall(ObjectRecord* object);
// Keeps an object out of the table, unless it is there already.
void TOC_KeepOut(ObjectRecord* object);
// The entry of a data object or a transition vector; null for data in the table.
ObjectRecord* TOC_GetEntry(ObjectRecord* object);
// The transition vector of a function.
ObjectRecord* TOC_MakeTransitionVector(ObjectRecord* function);
// What a pointer to the object points at: for a function its vector, which is then written for
// sure.
ObjectRecord* TOC_AddressedObject(ObjectRecord* object);
// The data that holds a floating constant.
ObjectRecord* TOC_GetFloatConstant(TypeRecord* type, double value);
// The function that runs the unit's dynamic initializers.
ObjectRecord* TOC_MakeStaticInitFunction();

// One function

// Forgets the previous function's uses of entries, and its labels and jump tables.
void TOC_ResetEntries();
// Adds the current statement's weight to an entry's uses.
void TOC_CountUse(ObjectRecord* entry);
// The entries whose uses were counted. Those with a register in their VarInfo are kept in it.
std::span<ObjectRecord* const> TOC_UsedEntries();
// The data that holds the address of a label.
ObjectRecord* TOC_GetLabelConstant(CodeLabel* label);
// A table with the addresses of the labels, which must live as long as the function's PCode.
ObjectRecord* TOC_NewJumpTable(std::span<PCodeLabel*> labels);
// The labels of such a table, for a pass to change.
std::span<PCodeLabel*> TOC_JumpTableLabels(const ObjectRecord* table);
// Write those two kinds of object, once the function's code has its offsets.
void TOC_WriteLabelConstants(ObjectRecord* function);
void TOC_WriteJumpTables(ObjectRecord* function);

// Rewrites the statements for selection, and tells gFunction about calls and the frame.
void TOC_PrepareFunction(Statement* head);
