// What the writer and the reader of precompiled headers agree on: where the snapshot of a unit
// starts, and which records it leaves out because every unit has them.
#pragma once

#include <vector>

#include "common/formats/PrecompiledHeader.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/model/ClassRecords.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/objc/ObjCRecords.h"
#include "compiler/frontend/preprocessor/CPrepMacros.h"
#include "compiler/frontend/som/SOMRecords.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/templates/CTemplate.h"

// Every record of the image starts at a multiple of this.
constexpr uint32_t kImageAlignment = alignof(void*);

enum class RecordedKind : uint8_t {
  Data,
  Tentative,  // the unit may still give the object a value
  Function,   // its body is stored in the object
};

// A definition of the header, which each unit that reads it repeats.
struct RecordedData {
  RecordedData* next;
  ObjectRecord* object;
  const uint8_t* bytes;  // null for zeros
  DataRelocation* relocations;
  RecordedKind kind;
};

// Newest first, in the permanent pool.
extern RecordedData* gRecordedData;

struct MacroList {
  MacroList* next;
  MacroRecord* macro;
};

// The records that exist before any header is read. The image names them by their index.
std::vector<void*> CPrec_BuildFixedObjects();

// Calls `visit` with each root's word in the header and the variable that holds it in a unit.
template <class Visit>
void CPrec_ForEachRoot(PrecompiledHeader& header, Visit visit) {
  visit(header.globalScope[0], gGlobalNameSpace->names);
  visit(header.usingDirectives, gGlobalNameSpace->usingDirectives);
  visit(header.templates, CTemplate_List());
  visit(header.somGlue, gSOMGlue);
  visit(header.recordedData, gRecordedData);
  visit(header.vtableCandidates, CParser_VTableCandidates());
  visit(header.objcClassType, gObjCUnit.classType);
  visit(header.objcIdType, gObjCUnit.idType);
  visit(header.objcSelectorType, gObjCUnit.selectorType);
  visit(header.objcSelectors, gObjCUnit.selectors);
  visit(header.objcClasses, gObjCUnit.implementedClasses);
  visit(header.objcProtocols, gObjCUnit.protocols);
  visit(header.staticInitializers, CFunc_StaticInitializers());
}

// The same for the counters.
template <class Visit>
void CPrec_ForEachCounter(PrecompiledHeader& header, Visit visit) {
  visit(header.globalNameCount, gGlobalNameSpace->nameCount);
  visit(header.uniqueCounter, gParser.uniqueCounter);
  visit(header.objcSelectorReferenceCount, gObjCUnit.selectorReferenceCount);
  visit(header.objcConstantStringCount, gObjCUnit.constantStringCount);
}
