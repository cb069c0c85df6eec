// The start and the end of a unit, for Objective-C.

#include "compiler/frontend/objc/ObjCUnit.h"

#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/objc/CObjC.h"

ObjCUnit gObjCUnit;

void CObjC_Init() { gObjCUnit = {}; }

void CObjC_EmitModule() {
  if (gOptions.objective_c || !gObjCUnit.implementedClasses.empty()) CObjC_EmitModuleRecords();
}
