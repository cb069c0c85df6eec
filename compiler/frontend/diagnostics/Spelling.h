// Types and names in C++ notation, as messages show them.
#pragma once

#include <string>

#include "compiler/frontend/model/Types.h"

struct ObjCMethod;
struct ObjectRecord;

// Whether a hidden argument precedes the declared ones, to say who constructs the virtual bases.
bool CError_TakesVirtualBaseFlag(const FunctionType* type);

// Each of these appends one spelling to the text.
void CError_AppendType(std::string& text, const TypeRecord* type, Qualifiers qualifiers);
void CError_AppendObjectName(std::string& text, const ObjectRecord* object);
void CError_AppendMethodName(std::string& text, const ObjCMethod* method);

// The name alone: that of a constructor, a destructor or an operator as a program writes it.
void CError_AppendUnqualifiedName(std::string& text, const NameSpace* scope, const NameEntry* name,
                                  const FunctionType* type);
