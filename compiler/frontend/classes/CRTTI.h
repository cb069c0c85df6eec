// Run-time type information, `typeid` and the four C++ casts.
#pragma once

#include <cstdint>
#include <vector>

struct ClassType;
struct DataRelocation;
struct ExprNode;
struct ObjectRecord;
struct TypeRecord;

// The unit's type-information object of a type, made on first use.
ObjectRecord* CRTTI_GetTypeInfo(TypeRecord* type, uint32_t qualifiers);
// Writes the header of each part of a virtual table, and returns the grown relocation list.
DataRelocation* CRTTI_AddVTableHeaders(ClassType* cls, uint8_t* table, DataRelocation* relocations);

// A word of a class's base table that holds the offset of a base inside a virtual base, which is
// numbered from 1 in the class's list of them.
struct MovedBaseWord {
  int32_t word;
  int32_t part;
};
// The number of words in the class's base table; `moved` gets those that hold such offsets.
int32_t CRTTI_LayOutBaseTable(ClassType* cls, std::vector<MovedBaseWord>& moved);

// Each parser is called with its keyword current, and leaves the token after the `)` current.
ExprNode* CRTTI_ParseTypeid();
ExprNode* CRTTI_ParseDynamicCast();
ExprNode* CRTTI_ParseStaticCast();
ExprNode* CRTTI_ParseReinterpretCast();
ExprNode* CRTTI_ParseConstCast();
