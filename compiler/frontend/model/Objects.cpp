// The making of objects from declarations, and what their linkage is.

#include "compiler/frontend/model/Objects.h"

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/declarations/DeclInfo.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/target/CMangler.h"
#include "compiler/frontend/target/TargetTraits.h"

namespace {

ObjectRecord* NewObject(MemPool& pool, DataKind dataKind, NameSpace* nameSpace) {
  auto* object = pool.New<ObjectRecord>();
  object->kind = ObjectKind::Object;
  object->dataKind = dataKind;
  object->nameSpace = nameSpace;
  return object;
}

void TakeDeclaration(ObjectRecord* object, const DeclInfo* decl) {
  object->type = decl->type;
  object->name = decl->name;
  object->qualifiers = decl->qualifiers;
  object->storage = decl->storage;
}

ObjectRecord* NewStaticObject(DataKind dataKind, const DeclInfo* decl) {
  // The object outlives a block, and so must the scope that it names as its owner.
  NameSpace* owner = gScope.nameSpace;
  if (!owner->isPermanent) owner = CScope_FindGlobalScope(owner);

  ObjectRecord* object = NewObject(permanentPool, dataKind, owner);
  if (decl) {
    TakeDeclaration(object, decl);
    if (gOptions.cplusplus && !decl->cLinkage) object->qualifiers |= kQualCppLinkage;
  }
  CParser_UpdateObject(object, decl);
  return object;
}

// What an unnamed name space holds, and what is named after a type that the unit named for itself:
// members, tables, type information, thunks and templates instantiated with them. Other units may
// spell these names alike, and mean something else by them.
bool BelongsToUnit(ObjectRecord* object) {
  for (const NameSpace* scope = object->nameSpace; scope; scope = scope->enclosing) {
    if (scope->isUnnamed) return true;
  }
  const std::string_view linkName = CMangler_GetLinkName(object)->Text();
  return linkName.find(kUnnamedNameSpace) != std::string_view::npos ||
         linkName.find(kUnitNameMark) != std::string_view::npos;
}

}  // namespace

TypedefObject* CParser_NewTypedefObject(TypeRecord* type, Qualifiers qualifiers) {
  return permanentPool.Copy(TypedefObject{{{}, ObjectKind::Typedef}, type, qualifiers});
}

ObjectRecord* CParser_NewDataObject(const DeclInfo* decl) {
  return NewStaticObject(DataKind::Data, decl);
}

ObjectRecord* CParser_NewFunctionObject(const DeclInfo* decl) {
  return NewStaticObject(DataKind::Function, decl);
}

ObjectRecord* CParser_NewGlobalDataObject() {
  return NewObject(permanentPool, DataKind::Data, gGlobalNameSpace);
}

ObjectRecord* CParser_NewGlobalFunctionObject() {
  return NewObject(permanentPool, DataKind::Function, gGlobalNameSpace);
}

// A constant may become a static object, which outlives the function; any other local lives in the
// function's pool, as the function's temporaries do.
ObjectRecord* CParser_NewLocalObject(const DeclInfo* decl) {
  MemPool& pool = CParser_IsConstType(decl->type, decl->qualifiers) ? permanentPool : functionPool;
  ObjectRecord* object = NewObject(pool, DataKind::Local, nullptr);
  CParser_ApplyLinkageFlags(object, decl);
  return object;
}

ObjectRecord* CParser_NewTemporaryObject(const DeclInfo* decl, bool remember) {
  ObjectRecord* object = NewObject(functionPool, DataKind::Local, nullptr);
  if (decl) TakeDeclaration(object, decl);
  if (remember) CFunc_AddLocal(object);
  return object;
}

ObjectRecord* CParser_CopyAsAlias(ObjectRecord* aliased, int32_t offset) {
  CException_NoteTemporaries();
  ObjectRecord* alias = permanentPool.Copy(*aliased);
  alias->dataKind = DataKind::Alias;
  alias->aliased = aliased;
  alias->aliasPath = nullptr;
  alias->aliasOffset = offset;
  alias->varInfo = nullptr;
  alias->backEndData = nullptr;
  return alias;
}

ObjectRecord* CParser_NewAliasObject(ObjectRecord* aliased, int32_t offset) {
  ObjectRecord* alias = CParser_CopyAsAlias(aliased, offset);
  CScope_AddObject(gScope.nameSpace, alias->name, alias);
  return alias;
}

void CParser_UpdateObject(ObjectRecord* object, const DeclInfo* decl) {
  if (decl && decl->section != Section::Default) object->section = decl->section;
  CParser_ApplyLinkageFlags(object, decl);
  BackEnd_AdjustStaticStorage(object);
}

void CParser_ApplyLinkageFlags(ObjectRecord* object, const DeclInfo* decl) {
  if (decl) object->useFlags |= decl->linkage;
  if (gOptions.internal) {
    object->useFlags |= kUseInternal;
    return;
  }
  if (gOptions.import) object->useFlags |= kUseImport;
  if (gOptions.export_) object->useFlags |= kUseExport;
  if (gOptions.lib_export) object->useFlags |= kUseLibExport;
  Qualifiers added = CParser_AddPragmaDllQualifiers(object->qualifiers) & ~object->qualifiers;
  // The pragma imports the data that the unit declares, not the data that it defines.
  const bool definesData =
      decl && object->dataKind == DataKind::Data && object->storage != StorageClass::Extern;
  if (definesData) added &= ~kQualDllImport;
  object->qualifiers |= added;
}

Qualifiers CParser_AddPragmaDllQualifiers(Qualifiers qualifiers) {
  if (!kTarget.hasCallingConventions) return qualifiers;
  if (gOptions.export_ && !(qualifiers & kQualDllImport)) qualifiers |= kQualDllExport;
  if (gOptions.import && !(qualifiers & kQualDllExport)) qualifiers |= kQualDllImport;
  return qualifiers;
}

bool CParser_IsConstObject(const ObjectRecord* object) {
  return CParser_IsConstType(object->type, object->qualifiers);
}

bool CParser_IsVolatileObject(const ObjectRecord* object) {
  return CParser_IsVolatileType(object->type, object->qualifiers);
}

bool CParser_HasInternalLinkage(ObjectRecord* object) {
  if (BelongsToUnit(object)) return true;
  if (object->qualifiers & (kQualMultiplyDefinable | kQualOverload)) return false;
  if (object->storage != StorageClass::Static) return false;
  // An inline function is one of the whole program, as in C++, unless it was declared static:
  // another unit may then have a different function of its name.
  const Qualifiers qualifiers = object->qualifiers;
  if ((qualifiers & kQualInline) && !(qualifiers & kQualDeclaredStatic) &&
      !gOptions.static_inlines) {
    object->qualifiers |= kQualMultiplyDefinable;
    return false;
  }
  return true;
}

bool CParser_IsSharedFunction(ObjectRecord* function) {
  // Asking for the linkage makes an inline function multiply definable.
  if (CParser_HasInternalLinkage(function)) return false;
  return function->qualifiers & (kQualMultiplyDefinable | kQualOverload);
}

bool CParser_GetVirtualFunctionSlot(const ObjectRecord* object, ClassType** cls, int32_t* offset) {
  if (object->dataKind != DataKind::VirtualFunction) return false;
  *cls = object->Function()->cls;
  *offset = object->Function()->vtableOffset;
  return true;
}

bool CParser_IsPascalFunction(const ObjectRecord* object) {
  return IsFunction(object->type) && (object->Function()->flags & kFuncPascal);
}
