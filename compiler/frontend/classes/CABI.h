// The part of the class ABI that all targets share: layout, the statements that construct and
// destroy the parts of an object, and the bodies of generated members. What differs between
// targets is in target/ClassAbi.h, which this header brings in.
#pragma once

#include <cstdint>

#include "compiler/frontend/model/ClassRecords.h"
#include "compiler/frontend/target/ClassAbi.h"

struct CtorInitializer;

// Layout.

// Until the layout, marks the offset of a member that is taken over from an unnamed aggregate.
constexpr int32_t kTakenOverOffset = INT32_MIN;

// Fixes the offsets, the size, the alignment and the virtual table of a class.
void CABI_LayoutClass(ClassLayoutContext* context, ClassType* cls);
// Gives a class its table record, and notes where the table pointer would go.
void CABI_NewVTableRecord(ClassLayoutContext* context, ClassType* cls);
// The bytes that the class occupies as a virtual base.
int32_t CABI_GetBaseSize(const ClassType* cls);
// The size of the class's table without the parts of its virtual bases.
int32_t CABI_GetOwnVTableSize(const ClassType* cls);
// Takes over the table pointer of a non-virtual base at offset 0, if there is one.
bool CABI_ReuseBaseVTablePointer(ClassType* cls);
// The function of the primary chain of bases whose slot `function` takes over, or null.
ObjectRecord* CABI_FindBaseVirtualFunction(const ClassType* cls, const ObjectRecord* function);
// Where the displacement word lies, from the start of the virtual base that it follows.
int32_t CABI_GetVirtualBaseDisplacementOffset(const ClassType* vbase);
// The bytes to add at `offset` to reach the alignment of a type.
int32_t CABI_AlignmentPadding(TypeRecord* type, int32_t offset);
// The position among a call's arguments of the hidden pointer to its result.
inline int CABI_StructReturnArgumentIndex(const FunctionType*) { return 0; }
// The type of the sizes that allocation functions take.
TypeRecord* CABI_GetSizeType();
// Adds the hidden arguments that follow `this` in a constructor. Call it before `this` is added.
void CABI_AddConstructorArguments(FunctionType* type, const ClassType* cls);

// Expressions inside member functions.

// The argument `this` of the function being compiled.
ObjectRecord* CABI_GetThisObject();
// `this` plus a byte offset, typed `void*`. Without a class, a handle is not followed.
ExprNode* CABI_MakeThisExpr(ClassType* cls, int32_t offset);
// The hidden flag argument of the constructor or destructor being compiled.
ObjectRecord* CABI_GetCtorFlagObject();
// The value of that argument.
ExprNode* CABI_MakeCtorFlagExpr();
// The address of a virtual base of `this`, through the fewest virtual-base pointers.
ExprNode* CABI_MakeVirtualBaseAddress(ClassType* cls, const ClassType* vbase);
// Assigns the lvalue `source` to the object at `destination`.
ExprNode* CABI_MakeAssignCall(ClassType* cls, ExprNode* destination, ExprNode* source);
// The function with which a handle-based class allocates itself; null for other classes.
ObjectRecord* CABI_FindHandleNew(ClassType* cls);

// Bodies.

// Puts the construction of bases and members at the front of a constructor; `body` is its head.
void CABI_MakeConstructorPrologue(ObjectRecord* constructor, Statement* body, ClassType* cls,
                                  const CtorInitializer* initializers);
// A new function of the address alone, which calls the class's `operator delete` with the size.
ObjectRecord* CABI_MakeUnsizedDelete(ClassType* cls);
// Generates the bodies of the members that the compiler declared for a class.
void CClass_GenerateImplicitMembers(ClassType* cls);
