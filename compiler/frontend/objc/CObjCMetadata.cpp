// The records that describe a unit's classes, categories, protocols, selectors and constant strings
// to the run time. Their layouts are those of <objc.h>.

#include <map>
#include <ranges>
#include <vector>

#include "compiler/frontend/data/RecordBuilder.h"
#include "compiler/frontend/objc/ObjCSupport.h"

namespace {

constexpr int32_t kClassRecordSize = 40;
constexpr int32_t kProtocolRecordSize = 20;
constexpr int32_t kConstantStringSize = 12;
constexpr int32_t kModuleRecordSize = 16;
constexpr uint32_t kModuleVersion = 5;
constexpr uint32_t kInfoClass = 1;
constexpr uint32_t kInfoMetaclass = 2;

// How the records of one kind are named and where they go.
struct RecordKind {
  std::string_view prefix;
  Section section;
};

// The two lists into which the methods of an owner are sorted.
struct MethodListKinds {
  RecordKind instanceMethods;
  RecordKind classMethods;
  bool hasFunctions;
};

constexpr MethodListKinds kClassLists = {{"L_OBJC_INSTANCE_METHODS_", Section::ObjCInstanceMethods},
                                         {"L_OBJC_CLASS_METHODS_", Section::ObjCClassMethods},
                                         true};
constexpr MethodListKinds kCategoryLists = {
    {"L_OBJC_CATEGORY_INSTANCE_METHODS_", Section::ObjCCategoryInstanceMethods},
    {"L_OBJC_CATEGORY_CLASS_METHODS_", Section::ObjCCategoryClassMethods},
    true};
constexpr MethodListKinds kProtocolLists = {
    {"L_OBJC_PROTOCOL_INSTANCE_METHODS_", Section::ObjCCategoryInstanceMethods},
    {"L_OBJC_PROTOCOL_CLASS_METHODS_", Section::ObjCCategoryClassMethods},
    false};

constexpr RecordKind kClass = {"L_OBJC_CLASS_", Section::ObjCClass};
constexpr RecordKind kMetaclass = {"L_OBJC_METACLASS_", Section::ObjCMetaclass};
constexpr RecordKind kVariables = {"L_OBJC_INSTANCE_VARIABLES_", Section::ObjCInstanceVariables};
constexpr RecordKind kCategory = {"L_OBJC_CATEGORY_", Section::ObjCCategory};
constexpr RecordKind kProtocol = {"L_OBJC_PROTOCOL_", Section::ObjCProtocol};
constexpr RecordKind kProtocolList = {"L_OBJC_PROTOCOLS_", Section::ObjCProtocol};
constexpr RecordKind kSelectorReference = {"L_OBJC_SELECTOR_REFERENCES_",
                                           Section::ObjCSelectorRefs};
constexpr RecordKind kConstantString = {"L_NSConstantString_", Section::ObjCStringObject};
constexpr RecordKind kSymbolTable = {"L_OBJC_SYMBOLS", Section::ObjCSymbols};
constexpr RecordKind kModule = {"L_OBJC_MODULES", Section::ObjCModule};

struct MetadataState {
  std::map<std::pair<const NameEntry*, Section>, ObjectRecord*> strings;
  std::vector<ObjectRecord*> categories;
} state;

ObjectRecord* CObjC_NewMetadataObject(RecordKind kind, std::string_view suffix, int32_t size) {
  ObjectRecord* object = CInit_NewRecordObject(kind.prefix, suffix, size);
  object->section = kind.section;
  if (kind.section != kClass.section && kind.section != kMetaclass.section)
    object->storage = StorageClass::Static;
  return object;
}

ObjectRecord* Emit(const RecordBuilder& record, RecordKind kind, std::string_view suffix = {}) {
  ObjectRecord* object = CObjC_NewMetadataObject(kind, suffix, int32_t(record.Position()));
  record.Define(object);
  return object;
}

ObjectRecord* CObjC_GetStringObject(std::string_view text, Section section) {
  const NameEntry* name = NameTable_Intern(text);
  ObjectRecord*& object = state.strings[{name, section}];
  if (!object) {
    object = CInit_NewAnonymousObject(CDecl_NewArrayType(&TypeChar, int32_t(text.size() + 1)));
    object->section = section;
    CInit_DeclareData(object, AsBytes(name->Text()).data(), nullptr);
  }
  return object;
}

ObjectRecord* OwnerName(const NameEntry* name) {
  return CObjC_GetStringObject(name->Text(), Section::ObjCClassNames);
}

ObjectRecord* MemberName(const NameEntry* name) {
  return CObjC_GetStringObject(name->Text(), Section::ObjCMemberNames);
}

template <class Cell>
uint32_t Length(const Cell* cell) {
  uint32_t count = 0;
  for (; cell; cell = cell->next) ++count;
  return count;
}

// ---- Lists. One that would be empty is not emitted. ----

ObjectRecord* EmitMethodList(const MethodListKinds& kinds, std::string_view owner,
                             const ObjCMethod* method, bool classMethods) {
  std::vector<const ObjCMethod*> listed;
  for (; method; method = method->next) {
    if (method->isClassMethod == classMethods && (method->defined || !kinds.hasFunctions))
      listed.push_back(method);
  }
  if (listed.empty()) return nullptr;

  RecordBuilder list;
  if (kinds.hasFunctions) list.U32(0);
  list.U32(uint32_t(listed.size()));
  for (const ObjCMethod* entry : listed) {
    list.Address(MemberName(entry->selector->name));
    list.U32(0);  // no type string
    if (kinds.hasFunctions) list.Address(entry->function);
  }
  return Emit(list, classMethods ? kinds.classMethods : kinds.instanceMethods, owner);
}

ObjectRecord* EmitProtocolList(std::string_view owner, const ObjCProtocolList* cell) {
  if (!cell) return nullptr;
  RecordBuilder list;
  list.U32(0);
  list.U32(Length(cell));
  for (; cell; cell = cell->next) list.Address(CObjC_GetProtocolObject(cell->protocol));
  return Emit(list, kProtocolList, owner);
}

ObjectRecord* EmitVariableList(const ClassType* cls) {
  if (!cls->dataMembers) return nullptr;
  RecordBuilder list;
  list.U32(Length(cls->dataMembers));
  for (const MemberVar* variable = cls->dataMembers; variable; variable = variable->next) {
    list.Address(MemberName(variable->name));
    list.Address(CObjC_GetStringObject(CObjC_GetTypeEncoding(variable->type), Section::ObjCTypes));
    list.U32(variable->offset);
  }
  return Emit(list, kVariables, cls->name->Text());
}

// ---- Records ----

void EmitClassRecord(const ClassType* cls, bool isMetaclass, ObjectRecord* name,
                     ObjectRecord* protocols) {
  const auto which = isMetaclass ? &ObjCClassInfo::metaclassObject : &ObjCClassInfo::classObject;
  const ClassType* superclass = SuperclassOf(cls);
  RecordBuilder record;
  record.Address(cls->objc->metaclassObject);
  record.Address(superclass ? superclass->objc->*which : nullptr);
  record.Address(name);
  record.U32(0);  // the version
  record.U32(isMetaclass ? kInfoMetaclass : kInfoClass);
  record.U32(isMetaclass ? kClassRecordSize : cls->size);
  record.Address(isMetaclass ? nullptr : EmitVariableList(cls));
  record.Address(EmitMethodList(kClassLists, cls->name->Text(), cls->objc->methods, isMetaclass));
  record.U32(0);  // the run time's cache
  record.Address(protocols);
  record.Define(cls->objc->*which);
}

// The class of some of the compiler's records; null, after a report, when it won't do for them.
ClassType* FindRecordClass(std::string_view name, int32_t size) {
  ClassType* cls = CObjC_FindClass(NameTable_Intern(name), true);
  if (!cls || cls->size == size) return cls;
  CError_Error(ErrorCode::ObjCTypeUnexpected, name);
  return nullptr;
}

ObjectRecord* EmitProtocol(const ObjCProtocol* protocol) {
  const std::string name(protocol->name->Text());
  ClassType* cls = FindRecordClass("Protocol", kProtocolRecordSize);
  if (!cls) return CObjC_GetStringObject(name, Section::ObjCProtocol);

  RecordBuilder record;
  record.Address(cls->objc->classObject);
  record.Address(OwnerName(protocol->name));
  record.Address(EmitProtocolList(name + "_PROTOCOLS", protocol->protocols));
  record.Address(EmitMethodList(kProtocolLists, name, protocol->methods, false));
  record.Address(EmitMethodList(kProtocolLists, name, protocol->methods, true));
  ObjectRecord* object = CObjC_NewMetadataObject(kProtocol, name, kProtocolRecordSize);
  object->type = cls;
  record.Define(object);
  return object;
}

ObjectRecord* EmitSymbolTable() {
  RecordBuilder table;
  table.U32(0);
  table.U32(0);
  table.U16(uint16_t(Length(gObjCUnit.implementedClasses)));
  table.U16(uint16_t(state.categories.size()));
  for (const ClassPath* cell = gObjCUnit.implementedClasses; cell; cell = cell->next)
    table.Address(cell->cls->objc->classObject);
  for (ObjectRecord* category : state.categories | std::views::reverse) table.Address(category);
  return Emit(table, kSymbolTable);
}

}  // namespace

void CObjC_InitMetadata() { state = {}; }

void CObjC_DeclareClassRecords(ClassType* cls) {
  const std::string_view name = cls->name->Text();
  cls->objc->classObject = CObjC_NewMetadataObject(kClass, name, kClassRecordSize);
  cls->objc->metaclassObject = CObjC_NewMetadataObject(kMetaclass, name, kClassRecordSize);
}

void CObjC_EmitClass(ClassType* cls) {
  if (cls->objc->classObject->useFlags & kUseEmitted)
    return CError_Error(ErrorCode::ClassRedefined, cls->name);
  ObjectRecord* name = OwnerName(cls->name);
  ObjectRecord* protocols = EmitProtocolList(cls->name->Text(), cls->objc->protocols);
  EmitClassRecord(cls, true, name, protocols);
  EmitClassRecord(cls, false, name, protocols);
  gObjCUnit.implementedClasses = permanentPool.Copy(ClassPath{gObjCUnit.implementedClasses, cls});
}

void CObjC_EmitCategory(const ClassType* cls, const ObjCCategory* category) {
  const std::string owner = std::string(cls->name->Text()) + '_' + category->name->name;
  RecordBuilder record;
  record.Address(OwnerName(category->name));
  record.Address(OwnerName(cls->name));
  record.Address(EmitMethodList(kCategoryLists, owner, category->methods, false));
  record.Address(EmitMethodList(kCategoryLists, owner, category->methods, true));
  record.Address(EmitProtocolList(owner, category->protocols));
  state.categories.push_back(Emit(record, kCategory, owner));
}

void CObjC_EmitModule() {
  if (!gOptions.objective_c && !gObjCUnit.implementedClasses && state.categories.empty()) return;
  ObjectRecord* symbols = EmitSymbolTable();
  RecordBuilder record;
  record.U32(kModuleVersion);
  record.U32(kModuleRecordSize);
  record.Address(
      CObjC_GetStringObject(CPrep_GetFileNameText(true, false), Section::ObjCClassNames));
  record.Address(symbols);

  // Nothing but the module record leads to a category.
  ObjectRecord* module = CObjC_NewMetadataObject(kModule, {}, kModuleRecordSize);
  if (!state.categories.empty()) module->useFlags |= kUseKeptByLinker;
  record.Define(module);
}

ObjectRecord* CObjC_GetSelectorRef(ObjCSelector* selector) {
  if (selector->reference) return selector->reference;
  ObjectRecord* reference = CObjC_NewMetadataObject(
      kSelectorReference, std::to_string(gObjCUnit.selectorReferenceCount++), kPointerSize);
  reference->type = &TypeVoidPtr;
  if (CScope_FindOrdinaryObjects(gGlobalNameSpace, reference->name))
    CError_Error(ErrorCode::ObjectRedefined, reference);
  else
    CScope_AddGlobalObject(reference);

  RecordBuilder record;
  record.Address(MemberName(selector->name));
  record.Define(reference);
  return selector->reference = reference;
}

ObjectRecord* CObjC_GetProtocolObject(ObjCProtocol* protocol) {
  CError_CheckNesting();
  if (!protocol->object) protocol->object = EmitProtocol(protocol);
  return protocol->object;
}

ObjectRecord* CObjC_NewConstantString(const StringValue& text) {
  ClassType* cls = FindRecordClass("NSConstantString", kConstantStringSize);
  if (!cls) return nullptr;
  RecordBuilder record;
  record.Address(cls->objc->classObject);
  record.Address(CInit_NewStringObject(text.data, text.size, false));
  record.U32(text.size - 1);
  ObjectRecord* object = CObjC_NewMetadataObject(
      kConstantString, std::to_string(gObjCUnit.constantStringCount++), kConstantStringSize);
  object->type = cls;
  record.Define(object);
  return object;
}
