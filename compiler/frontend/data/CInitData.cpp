// The one path by which data reaches the code generator, and the objects of string literals.
#include <cstring>
#include <string_view>
#include <utility>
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

// Literals by their contents. Most literals of a unit differ from those before them, so most
// look-ups fail: an open table that keeps each literal's hash beside it settles one with a look at
// a slot or two, where a map of lists took a division and a node or two to chase. Its order is
// never seen.
class StringTable {
 public:
  PooledString* Find(std::string_view bytes, bool isPascal) const {
    if (gOptions.dont_reuse_strings) return nullptr;
    return slots_[SlotOf(bytes, isPascal, HashOf(bytes, isPascal))].entry;
  }

  // A literal that the table holds already is held by the new entry from then on.
  PooledString* Add(std::string_view bytes, bool isPascal, ObjectRecord* object, int32_t offset) {
    const char* copy = permanentPool.CopyText(bytes);
    newest_ = permanentPool.Copy(
        PooledString{newest_, object, offset, int32_t(bytes.size()), copy, isPascal});
    if (2 * (count_ + 1) > slots_.size()) Grow();
    const uint32_t hash = HashOf(bytes, isPascal);
    Slot& slot = slots_[SlotOf(bytes, isPascal, hash)];
    if (!slot.entry) ++count_;
    slot = {hash, newest_};
    return newest_;
  }

  const PooledString* Newest() const { return newest_; }

 private:
  struct Slot {
    uint32_t hash;
    PooledString* entry;
  };
  static constexpr size_t kFirstSize = 64;  // a power of two

  // FNV-1a over the bytes and the kind.
  static uint32_t HashOf(std::string_view bytes, bool isPascal) {
    uint32_t hash = 2166136261u ^ uint32_t(isPascal);
    for (char c : bytes) hash = (hash ^ uint8_t(c)) * 16777619u;
    return hash;
  }

  // The slot that holds the literal, or the free one where it belongs.
  size_t SlotOf(std::string_view bytes, bool isPascal, uint32_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t index = (hash * 0x9E3779B9u) & mask;; index = (index + 1) & mask) {
      const Slot& slot = slots_[index];
      if (!slot.entry) return index;
      const PooledString& entry = *slot.entry;
      if (slot.hash == hash && entry.isPascal == isPascal &&
          std::string_view(entry.bytes, size_t(entry.length)) == bytes)
        return index;
    }
  }

  void Grow() {
    std::vector<Slot> old(2 * slots_.size());
    std::swap(old, slots_);
    for (const Slot& slot : old) {
      if (!slot.entry) continue;
      const size_t mask = slots_.size() - 1;
      size_t index = (slot.hash * 0x9E3779B9u) & mask;
      while (slots_[index].entry) index = (index + 1) & mask;
      slots_[index] = slot;
    }
  }

  std::vector<Slot> slots_ = std::vector<Slot>(kFirstSize);
  size_t count_ = 0;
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
