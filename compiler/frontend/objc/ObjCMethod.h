// The record of an Objective-C method, in the permanent pool.
#pragma once

#include "compiler/frontend/model/Types.h"

struct ObjCSelector;
struct ObjectRecord;

// One part of a selector, with its parameter.
struct ObjCKeyword {
  ObjCKeyword* next;
  NameEntry* name;  // null for a bare ':'
  NameEntry* parameterName;
  TypeRecord* parameterType;  // null in a unary selector
  Qualifiers parameterQualifiers;
};

struct ObjCMethod {
  ObjCMethod* next;
  ObjectRecord* function;      // of the implementation; made on first need
  FunctionType* functionType;  // likewise
  ObjCSelector* selector;
  TypeRecord* returnType;
  Qualifiers returnQualifiers;
  ObjCKeyword* keywords;
  bool variadic;
  bool isClassMethod;
  bool defined;
};
