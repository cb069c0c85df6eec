// The data that a header defines, and the records that no header holds.

#include "compiler/frontend/precompiled/Snapshot.h"

#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/model/DataRelocation.h"
#include "compiler/frontend/precompiled/CPrec.h"

// Gathers the definitions of a header into one list and builds the table of records that the image
// names by index. Each recording call puts a new entry in front, so the list runs backwards from
// the order of the calls. The entries and the copies they point to come from the permanent pool,
// so init and cleanup only drop the head.
RecordedData* gRecordedData;

namespace {

RecordedData* Record(ObjectRecord* object) {
  // Each unit that reads the header would define the one object again.
  if (object->storage != StorageClass::Static &&
      !(object->qualifiers & (kQualMultiplyDefinable | kQualOverload)))
    CError_Error(ErrorCode::IllegalUseOfPrecompiledHeader);
  return gRecordedData = permanentPool.Copy(RecordedData{.next = gRecordedData, .object = object});
}

}  // namespace

void CPrec_Init() { gRecordedData = nullptr; }

void CPrec_Cleanup() { gRecordedData = nullptr; }

void CPrec_RecordData(ObjectRecord* object, const uint8_t* bytes, DataRelocation* relocations) {
  RecordedData* data = Record(object);
  // The writer takes the length of the bytes from this same type size, so the copy must be exactly
  // as long.
  const size_t size = object->type->size;
  if (bytes)
    data->bytes = static_cast<uint8_t*>(std::memcpy(permanentPool.Alloc(size), bytes, size));
  // A copied node still points to the caller's next node until the following pass overwrites that
  // link. For A, B the first pass stores a copy of A that leads to B, and the second puts the copy
  // of B there. The last copy keeps the null that ended the source.
  for (DataRelocation** end = &data->relocations; relocations; relocations = relocations->next) {
    *end = permanentPool.Copy(*relocations);
    end = &(*end)->next;
  }
}

void CPrec_RecordTentativeObject(ObjectRecord* object) {
  // The bytes and relocations stay null here.
  Record(object)->kind = RecordedKind::Tentative;
}

// Functions don't go through the storage check that data and tentative objects get.
void CPrec_RecordFunction(ObjectRecord* function) {
  gRecordedData = permanentPool.Copy(
      RecordedData{.next = gRecordedData, .object = function, .kind = RecordedKind::Function});
}

// The order is part of the format: an entry added or removed in the middle shifts every later
// index. TypeVoid stands at both 1 and 22, and each holds its place.
std::vector<void*> CPrec_BuildFixedObjects() {
  // The runtime pointers are copied as they are now, so gRuntime must be filled in before this
  // call.
  const RuntimeObjects& r = gRuntime;
  // clang-format off
  return {
      gGlobalNameSpace, &TypeVoid,
      &TypeBool, &TypeChar, &TypeSChar, &TypeUChar, &TypeWChar, &TypeShort, &TypeUShort, &TypeInt,
      &TypeUInt, &TypeLong, &TypeULong, &TypeLongLong, &TypeULongLong,
      &TypeFloat, &TypeShortDouble, &TypeDouble, &TypeLongDouble,
      &EllipsisArgument, &OldStyleArgumentList,
      &TypePlaceholder, &TypeVoid, &TypeVoidPtr, &TypeVoidFunc, &ExceptionStructType,
      r.newHandle, r.deleteHandle, r.copy, r.getTypeid, r.dynamicCast,
      r.ptmfCast, r.ptmfCompare, r.ptmfTest, r.ptmfCall, r.ptmfScall, r.ptmfNull,
      r.somGlue4, r.somGlue5, r.somGlue, r.somCheckEnvironment, r.somNew, r.somCheckNew,
      r.ptmfCall4, r.ptmfScall4,
      r.constructArray, r.constructNewArray, r.destroyArray, r.destroyNewArray,
      r.registerGlobalObject, r.throwException, r.initCatch, r.endCatch, r.unexpected,
      &PtmfStructType, r.displacedTable,
  };
  // clang-format on
}
