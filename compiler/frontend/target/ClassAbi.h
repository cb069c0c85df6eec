// The class ABI: what each target decides for itself about C++ objects. That is where the table
// pointer goes, the order of the bases, what a slot holds and how destructors are split up.
//
// Each back end implements this header, mostly out of the shared steps of classes/CABI.h.
#pragma once

#include <cstdint>

struct ClassLayoutContext;
struct ClassType;
struct ExprNode;
struct FunctionType;
struct ObjectRecord;
struct Statement;

// How much a destructor call does.
enum class DestructorVariant : uint8_t {
  Base,            // destroys a base subobject, leaving the virtual bases alone
  Complete,        // destroys a complete object
  VectorDeleting,  // as Complete, then frees the storage if asked: what `delete` calls
  ScalarDeleting,  // the same for what is known not to be an array
};

constexpr bool IsDeleting(DestructorVariant variant) {
  return variant >= DestructorVariant::VectorDeleting;
}

// Layout.

// Places all that precedes the data members of a class that is not a SOM class, and its table.
void CABI_LayoutBasesAndVTable(ClassLayoutContext* context, ClassType* cls);
// How far into its part of the table a table pointer points.
int32_t CABI_GetVTableAddressOffset(const ClassType* cls);
// The function that the slot of a final overrider calls.
ObjectRecord* CABI_GetSlotFunction(ObjectRecord* overrider);

// Linkage.

// Gives a table or a generated member the linkage of its class. True when that is export.
bool CABI_SetLinkageFlags(ObjectRecord* object, const ClassType* cls);
// Whether the class gets a copy constructor even though copying its bytes would do.
bool CABI_ForcesCopyConstructor(const ClassType* cls);
// Adjusts an implicit member, declared static and inline, to the linkage of its class.
void CABI_AdjustImplicitMember(ObjectRecord* member, const ClassType* cls);

// Destructors.

// Adds the hidden arguments that follow `this` in a destructor. Call it before `this` is added.
void CABI_AddDestructorArguments(FunctionType* type, const ClassType* cls);
// The function that does a variant's work. `destructor` may itself be any variant.
ObjectRecord* CABI_GetDestructorObject(ObjectRecord* destructor, DestructorVariant variant);
// A call that destroys the object at `address`. A direct call ignores the virtual table;
// `deleteFlag` makes a deleting variant free the storage. The call yields the object's address.
ExprNode* CABI_MakeDestructorCall(ObjectRecord* destructor, ExprNode* address,
                                  DestructorVariant variant, bool direct, bool deleteFlag);
// Completes the statements of a destructor, written or generated; `body` is their head.
void CABI_MakeDestructorEpilogue(ObjectRecord* destructor, Statement* body, ClassType* cls);
// Generates the variants that the target adds to the destructor of a class.
void CABI_GenerateDestructorBodies(ClassType* cls, ObjectRecord* destructor);
