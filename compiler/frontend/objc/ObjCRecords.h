// The records of Objective-C, in the permanent pool. A class is a ClassType whose only base is its
// superclass and whose data members are its instance variables. All lists here but the keywords
// have their newest entry first.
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
  ObjectRecord* function;      // of the implementation
  FunctionType* functionType;  // as messages call it; made on first need
  ObjCSelector* selector;
  TypeRecord* returnType;
  Qualifiers returnQualifiers;
  ObjCKeyword* keywords;
  bool variadic;
  bool isClassMethod;
  bool defined;
};

struct ObjCMethodList {
  ObjCMethodList* next;
  ObjCMethod* method;
};

struct ObjCSelector {
  ObjCSelector* next;       // in its bucket of the selector table
  ObjectRecord* reference;  // the word that messages read it from; made on first use
  NameEntry* name;
  ObjCMethodList* methods;  // one for each signature
};

struct ObjCSelectorTable {
  static constexpr int kBucketCount = 1024;

  ObjCSelector* buckets[kBucketCount];
};

struct ObjCProtocol {
  ObjCProtocol* next;
  NameEntry* name;
  ObjCProtocolList* protocols;
  ObjCMethod* methods;   // with those of its protocols
  ObjectRecord* object;  // its run-time record; made on first need
};

struct ObjCProtocolList {
  ObjCProtocolList* next;
  ObjCProtocol* protocol;
};

struct ObjCCategory {
  ObjCCategory* next;
  NameEntry* name;
  ObjCProtocolList* protocols;
  ObjCMethod* methods;
};

struct ObjCClassInfo {
  // Only the unit that implements the class defines these two.
  ObjectRecord* classObject;
  ObjectRecord* metaclassObject;
  ObjCMethod* methods;
  ObjCProtocolList* protocols;
  ObjCCategory* categories;
};

// What the declarations of a unit have added up to. Precompiled headers store and restore it.
struct ObjCUnit {
  TypeRecord* idType;
  TypeRecord* classType;
  TypeRecord* selectorType;
  ObjCSelectorTable* selectors;  // made on first use
  ClassPath* implementedClasses;
  ObjCProtocol* protocols;
  uint32_t selectorReferenceCount;
  uint32_t constantStringCount;
};
extern ObjCUnit gObjCUnit;
