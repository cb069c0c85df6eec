// The one path by which data reaches the code generator, and the objects of string literals.
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "common/support/ScopeGuards.h"
#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/data/DataImage.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/precompiled/CPrec.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/target/CMachine.h"

namespace {

// Literals by their contents.
class StringTable {
 public:
  PooledString* Find(std::string_view bytes, bool isPascal) const {
    if (gOptions.dont_reuse_strings) return nullptr;
    auto found = entries_[isPascal].find(bytes);
    return found == entries_[isPascal].end() ? nullptr : found->second;
  }

  PooledString* Add(std::string_view bytes, bool isPascal, ObjectRecord* object, int32_t offset) {
    const char* copy = permanentPool.CopyText(bytes);
    newest_ = permanentPool.Copy(
        PooledString{newest_, object, offset, int32_t(bytes.size()), copy, isPascal});
    return entries_[isPascal][{copy, bytes.size()}] = newest_;
  }

  const PooledString* Newest() const { return newest_; }

 private:
  std::unordered_map<std::string_view, PooledString*> entries_[2];
  PooledString* newest_ = nullptr;
};

struct StringState {
  StringTable separate;
  StringTable pooled;
} strings;

void Declare(ObjectRecord* object, const uint8_t* bytes, DataRelocation* relocations,
             bool readOnly) {
  object->useFlags |= kUseEmitted;
  if (gContext.precompiling) return CPrec_RecordData(object, bytes, relocations);
  if (gErrors.errorsOccurred) return;
  for (const DataRelocation* entry = relocations; entry; entry = entry->next)
    CInline_MarkObjectUsed(entry->object);
  if (gOptions.sym) CPrep_SetObjectSourceFile(&gParser.declarationPosition);
  ScopedValue qualifiers(object->qualifiers);
  BackEnd_DeclareData(object, bytes, relocations, readOnly);
}

ObjectRecord* NewStatic(NameEntry* name, TypeRecord* type) {
  ObjectRecord* object = CParser_NewGlobalDataObject();
  object->name = name;
  object->type = type;
  object->storage = StorageClass::Static;
  return object;
}

TypeRecord* StringType(int32_t length, bool isPascal) {
  return CDecl_NewArrayType(isPascal ? &TypeUChar : &TypeChar, length);
}

}  // namespace

void CInit_ResetStrings() { strings = {}; }

void CInit_DeclareData(ObjectRecord* object, const uint8_t* bytes, DataRelocation* relocations) {
  Declare(object, bytes, relocations, false);
}

void CInit_DeclareConstantData(ObjectRecord* object) {
  if (object->useFlags & kUseEmitted) return;
  const TypeRecord* type = IsPointer(object->type) ? &TypeULong : StripEnum(object->type);
  uint8_t bytes[sizeof(uint64_t)];
  if (IsFloating(type))
    CMachine_WriteFloatConst(type, object->floatValue, bytes);
  else
    CMachine_WriteIntConst(type, object->intValue, bytes);
  CInit_DeclareData(object, bytes, nullptr);
}

DataRelocation* CInit_NewRelocation(DataRelocation* next, ObjectRecord* object, int32_t offset,
                                    int32_t addend) {
  return functionPool.Copy(DataRelocation{next, object, offset, addend});
}

ObjectRecord* CInit_NewAnonymousObject(TypeRecord* type) {
  ObjectRecord* object = NewStatic(CParser_GetUniqueName(), type);
  object->linkName = object->name;
  return object;
}

ObjectRecord* CInit_NewAnonymousStatic(int32_t size) {
  // The run-time library keeps pointers in it.
  ObjectRecord* object = CInit_NewAnonymousObject(CDecl_NewStructType(size, kPointerSize));
  CInit_DeclareData(object, nullptr, nullptr);
  return object;
}

ObjectRecord* CInit_NewStringObject(const char* bytes, int32_t length, bool isPascal) {
  const std::string_view text(bytes, length);
  if (const PooledString* known = strings.separate.Find(text, isPascal)) return known->object;
  ObjectRecord* object = NewStatic(CParser_GetUniqueName(), StringType(length, isPascal));
  CScope_AddGlobalObject(object);
  Declare(object, reinterpret_cast<const uint8_t*>(bytes), nullptr, gOptions.readonly_strings);
  return strings.separate.Add(text, isPascal, object, 0)->object;
}

PooledString* CInit_AddPooledString(const char* bytes, int32_t length, bool isPascal) {
  const std::string_view text(bytes, length);
  if (PooledString* known = strings.pooled.Find(text, isPascal)) return known;
  if (const PooledString* last = strings.pooled.Newest())
    return strings.pooled.Add(text, isPascal, last->object, last->offset + last->length);
  ObjectRecord* pool = NewStatic(NameTable_Intern("@stringBase0"), StringType(length, isPascal));
  return strings.pooled.Add(text, isPascal, pool, 0);
}

void CInit_MakeStringReference(ExprNode* node) {
  if (gContext.precompiling) CError_Error(ErrorCode::IllegalUseOfPrecompiledHeader);
  const auto [length, isPascal, bytes] = node->string;
  const PooledString* pooled =
      gOptions.pool_strings ? CInit_AddPooledString(bytes, length, isPascal) : nullptr;
  node->kind = EOBJREF;
  node->object = pooled ? pooled->object : CInit_NewStringObject(bytes, length, isPascal);
  if (pooled && pooled->offset) {
    *node = *CExpr_NewBinaryNode(CExpr_CopyNode(node),
                                 CExpr_NewIntConstNode(&TypeLong, pooled->offset), EADD);
  }
}

void CInit_DeclarePooledStrings() {
  const PooledString* last = strings.pooled.Newest();
  if (!last) return;
  std::vector<uint8_t> block(last->offset + last->length);
  for (const PooledString* entry = last; entry; entry = entry->next)
    std::memcpy(&block[entry->offset], entry->bytes, entry->length);
  last->object->type = StringType(int32_t(block.size()), false);
  Declare(last->object, block.data(), nullptr, gOptions.readonly_strings);
}
