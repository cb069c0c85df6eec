// Linkage names. Each target has a scheme of its own; every result is an interned name.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/frontend/model/Types.h"
#include "compiler/frontend/preprocessor/Tokens.h"

struct NameEntry;
struct ObjectRecord;
struct TemplateArgument;

// The names under which the special member functions are bound.
struct SpecialNames {
  NameEntry* constructor;
  NameEntry* destructor;
  NameEntry* assignment;
};
extern SpecialNames gSpecialNames;

// Interns the special names, once for each unit.
void CMangler_Init();

// The special name of an operator, or null. '(' stands for the call and '[' for the subscript.
NameEntry* CMangler_OperatorName(TokenCode token);
// "operator+" and the like for an operator's special name; null for any other name.
const char* CMangler_GetOperatorText(const NameEntry* name);
// The name of the function that converts to the type.
NameEntry* CMangler_ConversionOperatorName(const TypeRecord* type, Qualifiers qualifiers);

// The encoding of a type, valid until the mangler is called again.
std::string_view CMangler_MangleType(const TypeRecord* type, Qualifiers qualifiers);
// The name of a class's virtual table.
NameEntry* CMangler_VTableName(const ClassType* cls);
// The name of a type's type-information object.
NameEntry* CMangler_RTTIName(const TypeRecord* type, Qualifiers qualifiers);
// The name of a thunk that adds `delta` and, unless its offset is negative, a displacement word.
NameEntry* CMangler_ThunkName(ObjectRecord* target, int32_t delta, int32_t adjustment,
                              int32_t displacement);
// The name of a template's instance.
NameEntry* CMangler_TemplateInstanceName(const NameEntry* name, const TemplateArgument* arguments);
// The linkage name of an object, which keeps it from then on.
NameEntry* CMangler_GetLinkName(ObjectRecord* object);
