// The records of SOM classes, in the permanent pool, and what the files of this folder share.
//
// A SOM class has no virtual table. Each method that it introduces has a slot in the class's
// ClassData, at the method's position in the release order; the position is kept in the function
// type's `vtableOffset`.
#pragma once

#include <vector>

#include "compiler/frontend/model/Objects.h"

// Where things lie in a ClassData object.
constexpr int32_t kSOMDataResolverOffset = 8;
constexpr int32_t kSOMFirstSlotOffset = 24;

enum class SOMCallStyle : uint8_t {
  IDL,  // methods take an Environment, through which they report failures
  OIDL,
};

struct SOMReleaseEntry {
  enum class State : uint8_t { Unresolved, Introduced, Inherited };

  SOMReleaseEntry* next;
  NameEntry* name;
  ObjectRecord* method;  // of an introduced entry
  State state;
};

struct SOMClassInfo {
  ClassType* metaclass;
  ObjectRecord* classData;
  // The pragma's list; without one, a completed class's own methods in their order.
  SOMReleaseEntry* releaseOrder;
  uint32_t majorVersion;
  uint32_t minorVersion;
  SOMCallStyle callStyle;
  bool hasWrittenOrder;
};

// A function that dispatches through one slot of a class's data.
struct SOMGlue {
  SOMGlue* next;
  ObjectRecord* function;
  ObjectRecord* routine;    // the run-time routine that it hands the slot to
  ObjectRecord* classData;  // of the class that introduced the method
  int32_t offset;
};

// The unit's glue, newest first. Precompiled headers store and restore the list.
extern SOMGlue* gSOMGlue;

// The member functions that a class declares, in the order of their declarations.
std::vector<ObjectRecord*> CSOM_MemberFunctions(const ClassType* cls);
// The method of an ancestor that introduced what `method` overrides; `method` if it overrides none.
ObjectRecord* CSOM_FindIntroducedMethod(ObjectRecord* method);

// An entry in the written release order of an ancestor.
struct SOMInheritedEntry {
  ClassType* ancestor;  // null when none introduces the name
  int32_t position;
};
// The first ancestor that introduces a method of that name.
SOMInheritedEntry CSOM_FindInheritedEntry(const ClassType* cls, const NameEntry* name);
