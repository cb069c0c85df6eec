// What a unit's Objective-C declarations leave for its module record.
#pragma once

#include <vector>

struct ClassType;
struct ObjCCategory;

struct ObjCUnit {
  std::vector<ClassType*> implementedClasses;
  std::vector<ObjCCategory*> categories;
};
extern ObjCUnit gObjCUnit;

// Emits the symbol table and the module record that points at it.
void CObjC_EmitModuleRecords();
