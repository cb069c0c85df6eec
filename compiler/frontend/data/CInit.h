// Data objects: their initializers, their construction, and the one path by which data reaches the
// code generator.
#pragma once

#include <cstdint>

#include "compiler/frontend/model/DataRelocation.h"

struct ExprNode;
struct TypeRecord;

// A string literal that has storage.
struct PooledString {
  PooledString* next;
  ObjectRecord* object;  // Its own object, or the pool.
  int32_t offset;        // Inside that object.
  int32_t length;        // With the terminator.
  const char* bytes;
  bool isPascal;
};

// Resets the module for a new translation unit.
void CInit_Init();

// Initializers. The current token is the one after the declarator.

// For an object at name-space scope, a static member, or a local static of C.
void CInit_InitializeDataObject(ObjectRecord* object);
// For an automatic object; appends the statements that build it.
void CInit_InitializeLocalObject(ObjectRecord* object);
// For a local static of C++; what must be done at run time is done once, on the first pass.
void CInit_InitializeLocalStaticObject(ObjectRecord* object);
// At the `{` of a compound literal: the temporary, as an lvalue.
ExprNode* CInit_InitializeLocalAggregate(TypeRecord* type, uint32_t qualifiers);
// Has an object of C defined at the end of the unit, unless it gets a value before.
void CInit_AddTentativeObject(ObjectRecord* object);
// Defines the objects of C that were declared but never given a value.
void CInit_DeclareTentativeObjects();
// Converts a value for an element or member, which may be a bit-field.
ExprNode* CInit_ConvertElement(ExprNode* value, TypeRecord* type, uint32_t qualifiers);
// Stores such a value in the element at `offset` from the address.
ExprNode* CInit_MakeElementAssignment(ExprNode* address, int32_t offset, TypeRecord* type,
                                      ExprNode* value);

// Data.

// Defines the object; null bytes stand for zeros.
void CInit_DeclareData(ObjectRecord* object, const uint8_t* bytes, DataRelocation* relocations);
// Defines an object whose value the front end has kept so far, unless that has been done.
void CInit_DeclareConstantData(ObjectRecord* object);
// A relocation in front of `next`, from the per-function pool.
DataRelocation* CInit_NewRelocation(DataRelocation* next, ObjectRecord* object, int32_t offset,
                                    int32_t addend = 0);
// A static object with an internal name, which is still to be defined.
ObjectRecord* CInit_NewAnonymousObject(TypeRecord* type);
// A static block of so many zero bytes, already defined.
ObjectRecord* CInit_NewAnonymousStatic(int32_t size);

// String literals.

// The object that holds the bytes; equal literals share one unless that is turned off.
ObjectRecord* CInit_NewStringObject(const char* bytes, int32_t length, bool isPascal);
// The place of the bytes in the unit's string pool.
PooledString* CInit_AddPooledString(const char* bytes, int32_t length, bool isPascal);
// Turns an ESTRINGCONST into the address of the literal's storage.
void CInit_MakeStringReference(ExprNode* node);
// Defines the string pool; called when the unit's object is finished.
void CInit_DeclarePooledStrings();
