// The value of an object as far as it is known at compile time: its bytes in the target's order,
// the addresses among them, and the elements that are left for run time.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/frontend/model/DataRelocation.h"
#include "compiler/frontend/model/Types.h"

struct RuntimeElement {
  TypeRecord* type;
  int32_t offset;
  // Converted to the type, unless it is the argument of a constructor. Null for the default one.
  ExprNode* value;
  bool isClassElement;  // It is constructed rather than assigned.
};

struct DataImage {
  std::vector<uint8_t> bytes;
  DataRelocation* relocations = nullptr;
  std::vector<RuntimeElement> runtimeElements;  // In the order of the source.
  bool allowRuntime = false;

  // The bytes at `offset`, which are zero until they are written.
  uint8_t* At(int32_t offset, int32_t length);
  // Whether the object can do without initial bytes.
  bool IsAllZero() const;
};

// The grammar is the same for all objects, but the objects that are mere data have their mistakes
// reported as illegal initializations, and take a few forms that the others don't.
enum class InitializerRules : uint8_t { PlainData, Object };

// Writes a converted value that is constant, or leaves it for run time.
void CInit_StoreScalar(DataImage& image, TypeRecord* type, int32_t offset, ExprNode* value);
// Parses the initializer of an array, structure or class from the token after the `=`. An array of
// unknown bound gets its size.
void CInit_BuildImage(DataImage& image, TypeRecord* type, Qualifiers qualifiers,
                      InitializerRules rules);
// Parses `= value`, `= { value }` or `( value )`, and converts the value.
ExprNode* CInit_ParseScalarInitializer(TypeRecord* type, Qualifiers qualifiers);
// Whether the type is a class with constructors or a destructor.
bool CInit_ClassNeedsConstruction(const TypeRecord* type);
// Forgets the string literals of the previous unit.
void CInit_ResetStrings();
