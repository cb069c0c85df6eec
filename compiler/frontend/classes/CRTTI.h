// Run-time type information, `typeid` and the four C++ casts.
#pragma once

#include <cstdint>

struct ClassType;
struct DataRelocation;
struct ExprNode;
struct ObjectRecord;
struct TypeRecord;

// The unit's type-information object of a type, made on first use.
ObjectRecord* CRTTI_GetTypeInfo(TypeRecord* type, uint32_t qualifiers);
// Writes the header of each part of a virtual table, and returns the grown relocation list.
DataRelocation* CRTTI_AddVTableHeaders(ClassType* cls, uint8_t* table, DataRelocation* relocations);

// Each parser is called with its keyword current, and leaves the token after the `)` current.
ExprNode* CRTTI_ParseTypeid();
ExprNode* CRTTI_ParseDynamicCast();
ExprNode* CRTTI_ParseStaticCast();
ExprNode* CRTTI_ParseReinterpretCast();
ExprNode* CRTTI_ParseConstCast();
