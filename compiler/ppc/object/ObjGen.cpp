// Records are appended to one buffer as the unit is compiled. Only definitions without bytes wait
// for the end, because a later definition with bytes withdraws them. The symbolics grow in a second
// buffer, and the header is filled in last.

#include "compiler/ppc/object/ObjGen.h"

#include <ranges>
#include <unordered_map>
#include <vector>

#include "common/formats/PowerObject.h"
#include "common/formats/Record.h"
#include "common/formats/SymbolicsRecords.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/symbolics/SYMObjTypes.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/target/CMangler.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/optimizer/COptimizer.h"
#include "compiler/ppc/codegen/CodeGen.h"
#include "compiler/ppc/codegen/StackFrame.h"
#include "compiler/ppc/codegen/TOC.h"
#include "compiler/ppc/pcode/PCodeListing.h"
#include "compiler/ppc/selection/ValueClass.h"

namespace {

constexpr size_t kInitialRecordSpace = 40000;
constexpr uint8_t kExceptionTableAlignment = 2;
constexpr std::string_view kAnchorName = "TOC";

// A definition's tag for each of the two linkages.
struct DefinitionTags {
  HunkKind local;
  HunkKind global;
};
constexpr DefinitionTags kCode = {HunkKind::LocalCode, HunkKind::GlobalCode};
constexpr DefinitionTags kUninitialized = {HunkKind::LocalUData, HunkKind::GlobalUData};
constexpr DefinitionTags kInitialized = {HunkKind::LocalIData, HunkKind::GlobalIData};

struct Definition {
  HunkKind tag;
  DefinitionHunk hunk;
};

struct PendingData {
  Definition definition;
  bool wanted;
};

struct ObjectState {
  ByteBuffer records;
  ObjFileHeader header;  // with the totals so far
  std::vector<PendingData> pending;
  std::unordered_map<uint32_t, size_t> pendingByName;

  ByteBuffer symbolics;
  SymFunctionRecord function;  // the part that is being built
  uint32_t functionOffset = 0;
};
ObjectState object;

ByteWriter Records() { return {object.records, Endian::Big}; }
ByteWriter Symbolics() { return {object.symbolics, Endian::Big}; }

template <typename Hunk>
void WriteHunk(HunkKind tag, const Hunk& hunk) {
  ByteWriter out = Records();
  out.U16(static_cast<uint16_t>(tag));
  Record_Write(out, hunk);
}

uint32_t NameIdOf(ObjectRecord* named) { return NameTable_GetId(CMangler_GetLinkName(named)); }
uint32_t AnchorNameId() { return NameTable_GetId(NameTable_Intern(kAnchorName)); }

void WriteReference(HunkKind tag, MappingClass targetClass, uint32_t name, uint32_t offset) {
  WriteHunk(tag, XrefHunk{.mappingClass = targetClass, .name = name, .offset = offset});
}

void WriteAddressOf(ObjectRecord* target, uint32_t offset) {
  target = TOC_AddressedObject(target);
  const bool isVector = target->dataKind == DataKind::TransitionVector;
  WriteReference(HunkKind::Xref32Bit, isVector ? MappingClass::DS : MappingClass::RW,
                 NameIdOf(target), offset);
}

// A definition with the name and the linkage of an object.
Definition Define(DefinitionTags tags, ObjectRecord* named, MappingClass mappingClass,
                  int32_t alignment, size_t size) {
  // Asking for the linkage may make a static inline function multiply definable.
  const bool isGlobal = !CParser_HasInternalLinkage(named);
  uint8_t flags = 0;
  if (isGlobal && (named->qualifiers & kQualMultiplyDefinable)) flags |= kHunkMultiDef;
  if (isGlobal && (named->qualifiers & kQualOverload)) flags |= kHunkOverload;
  if (isGlobal && tags.global != HunkKind::GlobalCode && (named->useFlags & kUseExport))
    flags |= kHunkExported;
  return {isGlobal ? tags.global : tags.local,
          {mappingClass, static_cast<uint8_t>(flags | alignment), NameIdOf(named),
           static_cast<uint32_t>(size)}};
}

// Initialised data that only this object's records refer to.
Definition DefineAnonymous(MappingClass mappingClass, uint8_t alignment, size_t size) {
  const uint32_t name = NameTable_GetId(CParser_GetUniqueName());
  return {HunkKind::LocalIData, {mappingClass, alignment, name, static_cast<uint32_t>(size)}};
}

// Writes initialised data, with zeros unless bytes are given; returns where its bytes start.
uint32_t WriteData(const Definition& definition, const uint8_t* bytes = nullptr) {
  WriteHunk(definition.tag, definition.hunk);
  ByteWriter out = Records();
  const uint32_t start = out.Position(), size = definition.hunk.size;
  if (bytes) out.Bytes({bytes, size});
  out.PadTo(start + PaddedDataSize(size));

  const MappingClass mappingClass = definition.hunk.mappingClass;
  if (mappingClass == MappingClass::TC)
    object.header.tocSize += size;
  else if (mappingClass != MappingClass::TB && mappingClass != MappingClass::TI)
    object.header.initializedSize += size;
  return start;
}

// Data of the source

MappingClass PlaceData(ObjectRecord* data, bool readOnly) {
  if (readOnly) {
    data->section = Section::OutsideToc;
    return MappingClass::RO;
  }
  TOC_PlaceIfSmall(data);
  return TOC_IsInToc(data) ? MappingClass::TD : MappingClass::RW;
}

void WithdrawPending(uint32_t name) {
  const auto found = object.pendingByName.find(name);
  if (found != object.pendingByName.end()) object.pending[found->second].wanted = false;
}

void WritePending() {
  for (const PendingData& data : object.pending | std::views::reverse) {
    if (!data.wanted) continue;
    WriteHunk(data.definition.tag, data.definition.hunk);
    object.header.uninitializedSize += data.definition.hunk.size;
  }
}

void WriteDataRelocations(uint32_t start, const DataRelocation* relocation) {
  for (; relocation; relocation = relocation->next) {
    uint8_t* word = object.records.data + start + relocation->offset;
    const uint32_t addend = ByteOrder_Load<uint32_t>(word, Endian::Big) + relocation->addend;
    ByteOrder_Store<uint32_t>(word, addend, Endian::Big);
    WriteAddressOf(relocation->object, relocation->offset);
  }
}

// Code

HunkKind TagOf(RelocationKind kind) {
  switch (kind) {
    case RelocationKind::Branch: return HunkKind::Xref24Bit;
    case RelocationKind::Toc: return HunkKind::Xref16Bit;
    case RelocationKind::TocLoad: return HunkKind::Xref16BitIL;
    case RelocationKind::BranchRelative: return HunkKind::Xref16BitRel;
    default: CError_InternalError();
  }
}

MappingClass ClassOfCodeTarget(const ObjectRecord* target) {
  switch (target->dataKind) {
    case DataKind::Function:
    case DataKind::VirtualFunction: return MappingClass::PR;
    case DataKind::TocEntry: return MappingClass::TC;
    case DataKind::TransitionVector: return MappingClass::DS;
    default: CError_Assert(TOC_IsInToc(target)); return MappingClass::TD;
  }
}

// Symbolics

SymbolicsVariable DescribeVariable(ObjectRecord* variable) {
  const VarInfo* info = variable->varInfo;
  SymbolicsVariable record;
  record.name = NameTable_GetId(variable->name);
  record.type = SYMObjTypes_GetTypeIndex(variable->name, variable->type);
  record.isParameter = info->isParameter;
  if (info->reg) {
    const bool isFloat = info->regClass == kFprClass;
    record.location = info->reg + (isFloat ? SymbolicsVariable::kFirstFloatRegister : 0);
  } else {
    record.storage =
        gFunction.hasDynamicFrame ? VariableStorage::FramePointer : VariableStorage::StackPointer;
    record.location = StackFrame_AddressOf(variable);
  }
  return record;
}

void AppendSymbolics() {
  SYMObjTypes_FlushPending();
  SymbolicsHeader header;
  if (const ByteSpan types = SYMObjTypes_Records(); !types.empty()) {
    header.typesOffset = object.symbolics.size;
    header.typeCount = SYMObjTypes_RecordCount();
    Symbolics().Bytes(types);
  }
  header.unnamedTypeCount = SYMObjTypes_UnnamedCount();
  ByteWriter symbolics = Symbolics();
  Record_Patch(symbolics, 0, header);

  object.header.symbolicsOffset = object.records.size;
  object.header.symbolicsSize = object.symbolics.size;
  Records().Bytes(object.symbolics.Bytes());
}

void AppendNamesAndHeader() {
  object.header.nameTableOffset = object.records.size;
  object.header.nextNameId = NameTable_NextId();
  NameTable_Write(object.records);
  ByteWriter out = Records();
  Record_Patch(out, 0, object.header);
}

}  // namespace

void BackEnd_BeginObject() {
  object = {};
  ByteBuffer_Init(object.records, kInitialRecordSpace);
  Records().Zeros(ObjFileHeader::kSize);
  WriteHunk(HunkKind::Start, MarkerHunk());
  Symbolics().Zeros(SymbolicsHeader::kSize);
  SYMObjTypes_Init();
  TOC_Init();
}

void BackEnd_FinishObject() {
  CInit_DeclarePooledStrings();
  WritePending();
  TOC_Write();
  WriteHunk(HunkKind::End, MarkerHunk());
  object.header.recordsSize = object.records.size - ObjFileHeader::kSize;
  // A pragma may have switched the option off after some of the records were written.
  if (gOptions.sym || object.symbolics.size > SymbolicsHeader::kSize) AppendSymbolics();
  AppendNamesAndHeader();

  gContext.results.objectData = ByteBuffer_Detach(object.records);
  gContext.results.codeSize = object.header.codeSize;
  gContext.results.uninitializedDataSize = object.header.uninitializedSize;
  gContext.results.initializedDataSize = object.header.initializedSize + object.header.tocSize;
}

void BackEnd_FreeObject() {
  object = {};
  COptimizer_Cleanup();
  PCodeListing_Close();
}

void BackEnd_SetSegment(NameEntry* name) {
  WriteHunk(HunkKind::Segment, SegmentHunk{.name = static_cast<uint32_t>(NameTable_GetId(name))});
}

void BackEnd_SetSourceFile(NameEntry* path, uint32_t modificationTime, bool) {
  if (!gOptions.sym) return;
  const uint32_t name = path ? NameTable_GetId(path) : 0;
  WriteHunk(HunkKind::SourceBreak,
            SourceBreakHunk{.name = name, .modificationTime = modificationTime});
}

void BackEnd_DeclareData(ObjectRecord* data, const uint8_t* bytes, DataRelocation* relocations,
                         bool readOnly) {
  const bool isZero = !bytes && !relocations;
  Definition definition =
      Define(isZero ? kUninitialized : kInitialized, data, PlaceData(data, readOnly && !isZero),
             StackFrame_TypeAlignment(data->type), data->type->size);
  if (gOptions.sym) {
    definition.hunk.symbolics = SYMObjTypes_GetTypeIndex(data->name, data->type);
    definition.hunk.declaration = gParser.declarationPosition.offset;
  }
  WithdrawPending(definition.hunk.name);
  if (isZero) {
    object.pendingByName[definition.hunk.name] = object.pending.size();
    object.pending.push_back({definition, true});
  } else {
    if (data->useFlags & kUseKeptByLinker) WriteHunk(HunkKind::ForceActive, MarkerHunk());
    WriteDataRelocations(WriteData(definition, bytes), relocations);
  }
}

void ObjGen_WriteCode(ObjectRecord* function, ByteSpan code) {
  CError_Assert(function->section == Section::Code || function->section == Section::Glue);
  const MappingClass mappingClass =
      function->section == Section::Glue ? MappingClass::GL : MappingClass::PR;
  Definition definition = Define(kCode, function, mappingClass, kInstructionSize, code.size());
  if (gOptions.sym) {
    definition.hunk.symbolics = object.functionOffset;
    definition.hunk.declaration = gBody.positions.declaration.offset;
  }
  WriteHunk(definition.tag, definition.hunk);
  Records().Bytes(code);
  object.header.codeSize += code.size();

  function->useFlags |= kUseEmitted;
  if (definition.tag == HunkKind::GlobalCode) TOC_MakeTransitionVector(function);
}

void ObjGen_WriteEntry(ObjectRecord* entry, int32_t offset) {
  const bool isLocal = CParser_HasInternalLinkage(entry);
  WriteHunk(isLocal ? HunkKind::LocalEntry : HunkKind::GlobalEntry,
            EntryHunk{.name = NameIdOf(entry), .offset = static_cast<uint32_t>(offset)});
  entry->useFlags |= kUseEmitted;
  if (!isLocal) TOC_MakeTransitionVector(entry);
}

void ObjGen_WriteRelocation(int32_t offset, ObjectRecord* target, RelocationKind kind) {
  WriteReference(TagOf(kind), ClassOfCodeTarget(target), NameIdOf(target), offset);
}

void ObjGen_BeginFunctionSymbolics(ObjectRecord* function) {
  object.functionOffset = object.symbolics.size;
  object.function = {};
  object.function.returnsValue = !IsVoid(function->Function()->returnType);
}

void ObjGen_AddLineEntry(int32_t position, int32_t offset) {
  const SymbolicsLine line = {static_cast<uint32_t>(offset), static_cast<uint32_t>(position)};
  std::vector<SymbolicsLine>& lines = object.function.lines;
  if (!lines.empty()) {
    const SymbolicsLine& last = lines.back();
    if (line.sourcePosition <= last.sourcePosition || line.codeOffset < last.codeOffset) return;
    if (line.codeOffset == last.codeOffset) lines.pop_back();
  }
  lines.push_back(line);
}

void ObjGen_EndFunctionSymbolics() {
  object.function.endPosition = gBody.positions.endOffset;
  for (VariableList* list : {gBody.arguments, gBody.locals}) {
    for (; list; list = list->next) {
      ObjectRecord* variable = list->object;
      if (variable->varInfo->used && variable->name && !variable->name->Text().starts_with('@'))
        object.function.variables.push_back(DescribeVariable(variable));
    }
  }
  ByteWriter out = Symbolics();
  Symbolics_WriteFunction(out, object.function);
}

void ObjGen_WriteCodeAddresses(ObjectRecord* table, std::span<PCodeLabel* const> labels,
                               ObjectRecord* function) {
  const MappingClass mappingClass = TOC_IsInToc(table) ? MappingClass::TD : MappingClass::RW;
  const uint32_t start =
      WriteData(Define(kInitialized, table, mappingClass, kWordSize, labels.size() * kWordSize));
  for (size_t i = 0; i < labels.size(); ++i) {
    Records().Patch32(start + i * kWordSize, labels[i]->block->codeOffset);
    WriteReference(HunkKind::Xref32Bit, MappingClass::PR, NameIdOf(function), i * kWordSize);
  }
}

void ObjGen_WriteExceptionData(ObjectRecord* function, int32_t codeSize, ByteSpan table,
                               std::span<const DataRelocation> references) {
  ExceptionIndex index = {.codeSize = static_cast<uint32_t>(codeSize)};
  uint32_t tableName = 0;
  if (table.size() == sizeof index.table) {
    index.codeSize |= ExceptionIndex::kInlineTable;
    index.table = ByteOrder_Load<uint32_t>(table.data(), Endian::Big);
  } else {
    const Definition definition =
        DefineAnonymous(MappingClass::TB, kExceptionTableAlignment, table.size());
    tableName = definition.hunk.name;
    WriteData(definition, table.data());
    for (const DataRelocation& reference : references)
      WriteAddressOf(reference.object, reference.offset);
  }

  const uint32_t start =
      WriteData(DefineAnonymous(MappingClass::TI, kWordSize, Record_Size<ExceptionIndex>()));
  ByteWriter out = Records();
  Record_Patch(out, start, index);
  WriteReference(HunkKind::Xref32BitRL, MappingClass::PR, NameIdOf(function),
                 ExceptionIndex::kFunctionOffset);
  if (tableName)
    WriteReference(HunkKind::Xref32BitRL, MappingClass::TB, tableName,
                   ExceptionIndex::kTableOffset);
}

void ObjGen_WriteFloatConstant(ObjectRecord* constant) {
  const int32_t size = constant->type->size;
  const uint32_t start = WriteData(Define(kInitialized, constant, MappingClass::TD, size, size));
  CMachine_WriteFloatConst(constant->type, constant->floatValue, object.records.data + start);
}

void ObjGen_WriteTransitionVector(ObjectRecord* vector, ObjectRecord* function) {
  Definition definition =
      Define(kInitialized, function, MappingClass::DS, kWordSize, 2 * kWordSize);
  definition.hunk.name = NameIdOf(vector);
  WriteData(definition);
  WriteReference(HunkKind::Xref32Bit, MappingClass::PR, NameIdOf(function), 0);
  WriteReference(HunkKind::Xref32Bit, MappingClass::TC0, AnchorNameId(), kWordSize);
}

void ObjGen_WriteTocEntry(ObjectRecord* entry, ObjectRecord* target) {
  WriteData(Define(kInitialized, entry, MappingClass::TC, kWordSize, kWordSize));
  WriteAddressOf(target, 0);
}

void ObjGen_WriteTocAnchor() {
  WriteData({HunkKind::GlobalIData, {MappingClass::TC0, kWordSize, AnchorNameId(), 0}});
}
