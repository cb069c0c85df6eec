// The final overriders of a class: for each virtual function of each subobject, the function that a
// call through that subobject reaches.
#pragma once

#include <vector>

#include "compiler/frontend/classes/ClassWalk.h"
#include "compiler/frontend/target/ClassAbi.h"

struct FinalOverrider {
  // A virtual function and the subobject whose class declares it.
  struct Declaration {
    ObjectRecord* function;
    Subobject subobject;
    VirtualBase* holder;  // the virtual base that the subobject is or lies in, or null
  };

  Declaration original;
  Declaration overrider;   // the original when nothing overrides it
  ObjectRecord* conflict;  // a second overrider that is as good, or null

  bool IsPure() const { return overrider.function->Function()->flags & kFuncPure; }

  // What a call through the original's subobject adds to `this`, in a complete object.
  int32_t Distance() const { return overrider.subobject.offset - original.subobject.offset; }

  // Where the original's slot lies in the table of `cls`.
  int32_t SlotPosition(const ClassType* cls) const {
    return CABI_GetVTableAddressOffset(cls) + original.subobject.vtableOffset +
           original.function->Function()->vtableOffset;
  }

  // Whether the distance between the two subobjects depends on the most derived class.
  bool CrossesVirtualBase() const { return original.holder && original.holder != overrider.holder; }
};

// The functions of the class itself come first. The offsets mean nothing before the layout.
std::vector<FinalOverrider> CClass_FindFinalOverriders(ClassType* cls);
