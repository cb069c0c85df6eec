// The records that hang off a class type: its bases, its friends and its virtual table, and the
// paths by which one class is reached from another.
#pragma once

#include <cstdint>

#include "compiler/frontend/model/Types.h"

struct ExprNode;
struct MemberVar;
struct ObjectRecord;

// A direct base of a class.
struct BaseClass {
  BaseClass* next;
  ClassType* base;
  int32_t offset;        // of the subobject; for a virtual base, of the pointer that locates it
  int32_t vtableOffset;  // of the base's part in the derived class's virtual table
  Access access;
  bool isVirtual;
};

// A direct or indirect virtual base. A class lists each one once.
struct VirtualBase {
  VirtualBase* next;
  ClassType* base;
  int32_t offset;          // of the subobject in a complete object
  int32_t vtableOffset;    // of its part in the class's virtual table
  bool needsDisplacement;  // a displacement word follows the subobject
};

// A friend of a class: a class or a function, the other field being null.
struct ClassFriend {
  ClassFriend* next;
  ClassType* cls;
  ObjectRecord* function;
};

struct VTableRecord {
  ObjectRecord* vtable;  // null until the class is laid out
  ClassType* owner;
  int32_t vptrOffset;  // of the table pointer in an object
  int32_t size;        // of the table, in bytes
};

// The classes from the one where a search began to the one that holds what was found. Each is
// normally a direct base of the one before it.
struct ClassPath {
  ClassPath* next;
  ClassType* cls;
};

// What the default constructor made from `X(int = 1)` calls, and the argument that it passes.
struct DefaultArgConstructor {
  ObjectRecord* constructor;
  ExprNode* argument;
};

// What the parser of a class body tells the layout.
struct ClassLayoutContext {
  // Before the layout, the member that the table pointer is to follow (null: it comes first).
  // Afterwards the pointer's own member, or null when it has none.
  MemberVar* vptrMember;
  int32_t virtualFunctionCount;
  bool needsVTable;
  bool hasAbstractBase;
};
