// The steps from which each target puts its class ABI (target/ClassAbi.h) together.
#pragma once

#include "compiler/frontend/classes/CABI.h"
#include "compiler/frontend/statements/CFunc.h"

// Layout. The steps place things at the class's size so far, and raise it.

// Places one non-virtual base.
void CABI_PlaceBase(ClassType* cls, BaseClass* entry);
// Places a pointer for each direct virtual base.
void CABI_PlaceVirtualBasePointers(ClassType* cls);
// The size of the header with which a table starts.
int32_t CABI_GetVTableHeaderSize(const ClassType* cls);
// Gives the bases their parts and the virtual functions their slots, and makes the table's object.
// `sharesPointer` says that the first base's part, with its header, begins the table.
void CABI_LayoutVTable(const ClassLayoutContext* context, ClassType* cls, bool sharesPointer);

// Statements. Each function inserts after `after`, and returns the last statement that it inserted.

// Makes the object, and each of its subobjects, belong to `cls` for virtual calls.
Statement* CABI_InitVTablePointers(Statement* after, ClassType* cls);
enum class PartSet : bool { VirtualBases, BasesAndMembers };
// Has an exception that leaves the body destroy those parts; with a `flag`, only if that is set.
void CABI_GuardParts(Statement* body, const ClassType* cls, PartSet set,
                     ObjectRecord* flag = nullptr);
// Destroys the parts that were guarded last, in reverse order.
Statement* CABI_DestroyParts(Statement* after, ClassType* cls, PartSet set);
// Frees `this` with the class's `operator delete`.
Statement* CABI_DeleteThis(Statement* after, ClassType* cls);
// Returns `this`, or nothing in a SOM class.
Statement* CABI_ReturnThis(Statement* after, const ClassType* cls);
// Makes every return of a destructor lead to its end, and returns the last statement there.
Statement* CABI_JoinReturns(Statement* body);

// A call of a destructor function with the object's address and, if given, a flag.
ExprNode* CABI_NewDestructorCall(ObjectRecord* function, ExprNode* address, ExprNode* flag,
                                 bool direct);

// Fills in the body of a generated member. The body has a single return, which follows `body`.
using MemberBodyBuilder = void (*)(ObjectRecord* function, Statement* body, ClassType* cls);

// Builds a function without source and hands it on. Nothing happens once the unit has an error.
void CABI_GenerateMember(ObjectRecord* function, ClassType* cls, MemberBodyBuilder build);
