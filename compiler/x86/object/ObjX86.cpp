// Each function has a COMDAT section of its own, so the linker can drop or fold it. Data shares one
// section of each kind, except for objects that several units may define.
#include "compiler/x86/object/ObjX86.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/support/GrowingArray.h"
#include "common/support/MemHandle.h"
#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "common/support/Text.h"
#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/DataRelocation.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/target/CMangler.h"
#include "compiler/optimizer/IrOptimizer.h"
#include "compiler/x86/assembler/ListingX86.h"
#include "compiler/x86/codegen/NewCG.h"
#include "compiler/x86/object/AddressMap.h"
#include "compiler/x86/object/COFF.h"
#include "compiler/x86/object/CodeView.h"
#include "compiler/x86/object/SourceText.h"
#include "compiler/x86/object/SymRecords.h"
#include "compiler/x86/passes/NewRegAll.h"

namespace {

constexpr std::string_view kImportPrefix = "__imp_";

constexpr uint32_t kCodeFlags = kCOFFCode | kCOFFExecute | kCOFFRead;
constexpr uint32_t kFastCodeAlignment = 16;
constexpr uint32_t kWritable = kCOFFRead | kCOFFWrite;
constexpr uint32_t kDataFlags = kWritable | kCOFFInitializedData | COFF_AlignmentFlags(8);
constexpr uint32_t kWordDataFlags = kWritable | kCOFFInitializedData | COFF_AlignmentFlags(4);
constexpr uint32_t kZeroDataFlags = kWritable | kCOFFUninitializedData | COFF_AlignmentFlags(8);

constexpr Qualifiers kQualShared = kQualMultiplyDefinable | kQualOverload;

constexpr COFFRelocationType kRelocationTypes[] = {
    COFFRelocationType::Absolute, COFFRelocationType::Relative, COFFRelocationType::SectionRelative,
    COFFRelocationType::SectionNumber};

struct ObjRef {
  enum class Kind : uint8_t { Place, Symbol, FunctionName, DataName, Common };

  Kind kind;
  uint32_t value = 0;  // the offset of a place, the ordinal of a symbol, or the size of a common
  CoffSection* section = nullptr;
  NameEntry* name = nullptr;
};

struct Unit {
  GrowingArray<ObjRef> references;
  AddressMap<ObjectRecord, int32_t, kNoReference> referenceOf;
  std::vector<ObjectRecord*> objectOf;  // by reference; null where it names no object
  std::unordered_map<const NameEntry*, int32_t> plainReferenceOf;  // by the imported name
  std::unordered_set<const ObjectRecord*> importedObjects;  // whose reference is the import pointer
  // A fixup is kept as its section's relocation, which names the reference in place of a symbol
  // until the unit is finished. Those of the current code section gather here, and the section
  // takes them at its end, in a block of their size.
  std::vector<COFFRelocation> codeFixups;
  // The buffer of the last code section, whose data has moved to the store: the next one fills it.
  ByteBuffer codeRoom;

  CoffSection* directives = nullptr;
  CoffSection* code = nullptr;
  int32_t codeReference = kNoReference;
  // Made on first use.
  CoffSection* data = nullptr;
  CoffSection* zeroData = nullptr;
  CoffSection* threadData = nullptr;
};
Unit unit;

// References

int32_t AddReference(const ObjRef& reference) {
  unit.references.push_back(reference);
  return int32_t(unit.references.size() - 1);
}

int32_t ObjX86_NewSectionRef(CoffSection* section) {
  return AddReference({ObjRef::Kind::Place, section->Size(), section});
}

// What was compiled before a definition goes on using the object's number.
int32_t Define(ObjectRecord* object, const ObjRef& definition) {
  const int32_t reference = ObjX86_ObjectRef(object);
  unit.references[reference] = definition;
  return reference;
}

// What each reference comes to: an external name becomes a symbol now, and a place is its
// section's symbol and its offset there. The fixups keep their references until the image is
// made, which resolves them as it writes each section.
std::vector<CoffTarget> ResolveReferences() {
  std::vector<CoffTarget> targets;
  targets.reserve(unit.references.size());
  for (const ObjRef& reference : unit.references) {
    if (reference.name)
      targets.push_back({COFF_FindOrAddSymbol({.name = reference.name, .value = reference.value})});
    else if (reference.kind == ObjRef::Kind::Place)
      targets.push_back({reference.section->symbol, reference.value, true});
    else
      targets.push_back({reference.value});
  }
  return targets;
}

void AddToWord(uint8_t* word, uint32_t addend) {
  ByteOrder_Store<uint32_t>(word, ByteOrder_Load<uint32_t>(word, Endian::Little) + addend,
                            Endian::Little);
}

// Hands the current code section its fixups, and the rest of its data to the unit's store.
void FinishCodeSection() {
  if (!unit.code) return;
  unit.code->relocations.assign(unit.codeFixups.begin(), unit.codeFixups.end());
  unit.codeFixups.clear();
  unit.codeRoom = COFF_StoreData(unit.code);
}

// Sections

CoffSection* SharedSection(CoffSection*& section, std::string_view name, uint32_t flags) {
  if (!section) section = COFF_AddSectionSymbol(COFF_NewSection(name, flags));
  return section;
}

CoffSection* AlignedData(CoffSection* section, uint32_t alignment) {
  ByteBuffer_Skip(section->data, AlignUp(section->data.size, alignment) - section->data.size);
  return section;
}

CoffSection* UnitData(uint32_t alignment) {
  return AlignedData(SharedSection(unit.data, ".data", kDataFlags), alignment);
}

void COFF_AddExport(const NameEntry* name, bool isData) {
  ByteBuffer_AppendFormat(unit.directives->data, "-export:%s%s ", name->name,
                          isData ? ",data" : "");
}

COFFStorageClass StorageClassFor(bool isInternal) {
  return isInternal ? COFFStorageClass::Static : COFFStorageClass::External;
}

// Code

void BeginCodeSection(COFFSelection selection) {
  FinishCodeSection();
  const bool isFast = gOptions.optimizer.speed && !gOptions.optimizer.size;
  const uint32_t flags = kCodeFlags | COFF_AlignmentFlags(isFast ? kFastCodeAlignment : 1);
  unit.code = COFF_AddSectionSymbol(COFF_NewSection(".text", flags, selection));
  unit.code->data = std::move(unit.codeRoom);
}

void BeginStaticInitializer() {
  BeginCodeSection(COFFSelection::None);
  unit.codeReference = ObjX86_NewSectionRef(unit.code);
  CoffSection* list = COFF_NewSection(".CRT$XCU", kWordDataFlags);
  ObjX86_AppendAddress(list, unit.codeReference);
  CodeView_BeginFunction(0);
}

void BeginFunction(ObjectRecord* function) {
  const bool isInternal = CParser_HasInternalLinkage(function);
  const bool isShared = !isInternal && (function->qualifiers & (kQualInline | kQualShared));
  BeginCodeSection(isShared ? COFFSelection::Any : COFFSelection::NoDuplicates);
  COFF_AddFileSymbol(SourceText_Path());

  NameEntry* name = CMangler_GetLinkName(function);
  if (!isInternal && (function->Function()->flags & kFuncDllExport)) COFF_AddExport(name, false);
  const uint32_t symbol = COFF_FindOrAddSymbol(
      {.name = name,
       .storageClass = StorageClassFor(isInternal),
       .section = unit.code->number,
       .isFunction = true,
       .aux = CodeView_IsOn() ? CoffSymbol::Aux::Function : CoffSymbol::Aux::None});
  unit.codeReference = Define(function, {ObjRef::Kind::Symbol, symbol});
  CodeView_BeginFunction(symbol);
}

// Whether the declarations import the object, defined here or not.
bool IsDeclaredImported(const ObjectRecord* object) {
  return IsFunction(object->type) ? object->Function()->flags & kFuncDllImport
                                  : object->qualifiers & kQualDllImport;
}

// A definition makes the object this unit's own. Code that was compiled while it counted as
// imported reads its address from a pointer, which the unit now supplies itself.
void StopImporting(ObjectRecord* object) {
  const bool isReferred = unit.importedObjects.erase(object);
  if (!isReferred && !IsDeclaredImported(object)) return;
  const std::string_view imported = CMangler_GetLinkName(object)->Text();
  if (imported.starts_with(kImportPrefix))
    object->linkName = NameTable_Intern(imported.substr(kImportPrefix.size()));
  if (!isReferred) return;
  const int32_t pointer = unit.referenceOf.Take(object);
  CoffSection* data = UnitData(kPointerSize);
  unit.references[pointer] = {ObjRef::Kind::Place, data->Size(), data};
  ObjX86_AppendAddress(data, ObjX86_ObjectRef(object));
}

// Data

uint32_t AlignmentOf(const ObjectRecord* object) {
  return std::max<int32_t>(CMachine_TypeAlignment(object->type), 1);
}

bool IsSharedData(const ObjectRecord* object) {
  return (object->qualifiers & kQualShared) && !(object->qualifiers & kQualThread);
}

CoffSection* SectionFor(const ObjectRecord* object) {
  if (IsSharedData(object))
    return COFF_AddSectionSymbol(COFF_NewSection(".data", kWordDataFlags, COFFSelection::Any));
  if (!(object->qualifiers & kQualThread)) return UnitData(AlignmentOf(object));
  return AlignedData(SharedSection(unit.threadData, ".tls$", kWordDataFlags), AlignmentOf(object));
}

// Where a data object lies; a common is in no section.
struct Placement {
  int32_t section;
  uint32_t offset;
};

Placement DeclareInitialized(ObjectRecord* object, bool isInternal, const uint8_t* bytes,
                             const DataRelocation* relocations) {
  CoffSection* section = SectionFor(object);
  const uint32_t start = section->data.size;
  const uint32_t symbol = COFF_FindOrAddSymbol({.name = CMangler_GetLinkName(object),
                                                .storageClass = StorageClassFor(isInternal),
                                                .section = section->number,
                                                .value = start});
  Define(object, {ObjRef::Kind::Symbol, symbol});
  if (bytes)
    ByteBuffer_Append(section->data, bytes, object->type->size);
  else
    ByteBuffer_Skip(section->data, object->type->size);
  for (const DataRelocation* entry = relocations; entry; entry = entry->next) {
    AddToWord(section->data.data + start + entry->offset, entry->addend);
    ObjX86_AddFixup(section, start + entry->offset, ObjX86_PlainRef(entry->object));
  }
  return {section->number, start};
}

Placement DeclareZeroed(ObjectRecord* object, bool isInternal) {
  const uint32_t size = object->type->size;
  if (!isInternal) {
    // A size of 0 would make the symbol a mere reference.
    Define(object,
           {ObjRef::Kind::Common, std::max(size, 1u), nullptr, CMangler_GetLinkName(object)});
    return {0, 0};
  }
  CoffSection* section = SharedSection(unit.zeroData, ".bss", kZeroDataFlags);
  const uint32_t start = AlignUp(section->uninitializedSize, AlignmentOf(object));
  CError_Assert(uint64_t{start} + size <= kMaxHandleSize);
  section->uninitializedSize = start + size;
  Define(object, {ObjRef::Kind::Place, start, section});
  return {section->number, start};
}

}  // namespace

bool ObjX86_WantsBody(ObjectRecord* function) {
  const FunctionType* type = function->Function();
  const bool isImported = type->flags & kFuncDllImport;
  // The image that exports an imported inline function holds its body; here it is only expanded.
  if (isImported && ((function->qualifiers & kQualInline) || (type->flags & kFuncGenerated)))
    return false;
  if (!isImported) return true;
  StopImporting(function);
  function->type = CDecl_CopyFunctionType(type);
  function->Function()->flags &= ~kFuncDllImport;
  function->qualifiers &= ~kQualDllImport;
  return true;
}

CoffSection* ObjX86_BeginFunctionSection(ObjectRecord* function) {
  if (function)
    BeginFunction(function);
  else
    BeginStaticInitializer();
  return unit.code;
}

CoffSection* ObjX86_CodeSection() { return unit.code; }

int32_t ObjX86_CodeRef() { return unit.codeReference; }

// Whether a reference made now would be the import pointer.
bool WouldImport(const ObjectRecord* object) {
  return IsDeclaredImported(object) &&
         (IsFunction(object->type) || !(object->useFlags & kUseEmitted));
}

bool ObjX86_IsImported(const ObjectRecord* object) {
  while (object->dataKind == DataKind::Alias) object = object->aliased;
  // Most objects are not imported at all, and are answered without a look at the tables.
  if (!WouldImport(object)) return false;
  // Code already compiled reaches the object by its plain name: a later declaration that imports
  // it leaves the reference as it is.
  return unit.referenceOf.Find(object) == kNoReference || unit.importedObjects.contains(object);
}

int32_t ObjX86_ObjectRef(ObjectRecord* object) {
  while (object->dataKind == DataKind::Alias) object = object->aliased;
  const bool isImported = WouldImport(object);
  // The unit has defined an object since it was last referred to as imported.
  if (!isImported && !unit.importedObjects.empty() && unit.importedObjects.contains(object))
    StopImporting(object);
  if (const int32_t known = unit.referenceOf.Find(object); known != kNoReference) return known;
  const int32_t reference =
      ObjX86_NewNameRef(CMangler_GetLinkName(object), IsFunction(object->type));
  unit.referenceOf[object] = reference;
  if (unit.objectOf.size() <= size_t(reference)) unit.objectOf.resize(reference + 1);
  unit.objectOf[reference] = object;
  if (isImported) unit.importedObjects.insert(object);
  return reference;
}

ObjectRecord* ObjX86_RefObject(int32_t reference) {
  CError_Assert(size_t(reference) < unit.objectOf.size() && unit.objectOf[reference]);
  return unit.objectOf[reference];
}

int32_t ObjX86_PlainRef(ObjectRecord* object) {
  const NameEntry* name = CMangler_GetLinkName(object);
  if (!IsFunction(object->type) || !name->Text().starts_with(kImportPrefix))
    return ObjX86_ObjectRef(object);
  const auto [entry, isNew] = unit.plainReferenceOf.try_emplace(name);
  if (isNew)
    entry->second =
        ObjX86_NewNameRef(NameTable_Intern(name->Text().substr(kImportPrefix.size())), true);
  return entry->second;
}

int32_t ObjX86_NewNameRef(NameEntry* linkName, bool isFunction) {
  return AddReference(
      {.kind = isFunction ? ObjRef::Kind::FunctionName : ObjRef::Kind::DataName, .name = linkName});
}

int32_t ObjX86_AppendConstData(ByteSpan bytes, int32_t alignment) {
  CoffSection* data = UnitData(alignment);
  const int32_t reference = ObjX86_NewSectionRef(data);
  ByteBuffer_Append(data->data, bytes.data(), bytes.size());
  return reference;
}

std::string ObjX86_RefName(int32_t number) {
  const ObjRef& reference = unit.references[number];
  if (reference.kind == ObjRef::Kind::Place)
    return std::string(reference.section->name) + Text_Format("+%08x", reference.value);
  return (reference.name ? reference.name : COFF_Symbol(reference.value).name)->name;
}

void ObjX86_AddFixup(CoffSection* section, uint32_t offset, int32_t reference, FixupKind kind) {
  const COFFRelocation fixup = {offset, uint32_t(reference), kRelocationTypes[int(kind)]};
  (section == unit.code ? unit.codeFixups : section->relocations).push_back(fixup);
}

void ObjX86_AppendAddress(CoffSection* section, int32_t reference, uint32_t addend,
                          FixupKind kind) {
  ObjX86_AddFixup(section, section->data.size, reference, kind);
  ByteBuffer_AppendLong(section->data, addend);
}

void BackEnd_DeclareData(ObjectRecord* object, const uint8_t* bytes, DataRelocation* relocations,
                         bool) {
  StopImporting(object);
  const bool isInternal = CParser_HasInternalLinkage(object);
  const bool isThreadLocal = object->qualifiers & kQualThread;
  if (!isInternal && (object->qualifiers & kQualDllExport))
    COFF_AddExport(CMangler_GetLinkName(object), true);

  const Placement place = bytes || relocations || isThreadLocal
                              ? DeclareInitialized(object, isInternal, bytes, relocations)
                              : DeclareZeroed(object, isInternal);
  if (isThreadLocal || object->name->Text().starts_with('@')) return;
  Sym_DataObject(object, place.section, place.offset);
  CodeView_DataSymbol(object);
}

void BackEnd_BeginObject() {
  unit = {};
  SourceText_Reset();
  COFF_InitUnit();
  COFF_AddFileSymbol(SourceText_Path());
  unit.directives = COFF_NewSection(".drectve", kLinkerInfoFlags);
  CodeView_BeginUnit();
  NewCG_BeginUnit();
  IrOptimizer_OpenLog();
  Sym_BeginUnit();
}

void BackEnd_FinishObject() {
  CInit_DeclarePooledStrings();
  Sym_FinishUnit();
  FinishCodeSection();
  const std::vector<CoffTarget> targets = ResolveReferences();
  // The references have done their work, and their room goes to the image.
  unit = {};
  MemPool_ReleaseFunctionPools();

  CoffImage image = COFF_BuildImage(targets);
  gContext.results.objectData = ByteBuffer_Detach(image.bytes);
  gContext.results.codeSize = image.sizes.code;
  gContext.results.initializedDataSize = image.sizes.initializedData;
  gContext.results.uninitializedDataSize = image.sizes.uninitializedData;
}

void BackEnd_FreeObject() {
  unit = {};
  COFF_FreeUnit();
  Sym_FreeUnit();
  NewRegAll_ReportSpillTotal();
  ListingX86_Close();
  IrOptimizer_CloseLog();
}
