// One big-endian stream of records for functions, data objects and changes of source file. The
// types follow it in ".SYM$DBG", and the names that both refer to are in ".SYM$NAM".
#include "compiler/x86/object/SymRecords.h"

#include "common/formats/PowerObject.h"
#include "common/formats/Record.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/symbolics/SYMObjTypes.h"
#include "compiler/frontend/target/CMangler.h"
#include "compiler/x86/object/COFF.h"
#include "compiler/x86/object/DebugVariables.h"
#include "compiler/x86/object/ObjX86.h"

namespace {

enum class RecordKind : uint16_t { Procedure, Function, Data, SourceFile };

// A variable's two bytes after its type.
constexpr uint8_t kInRegister = 0, kInFrame = 1;
constexpr uint8_t kNoBase = 0, kFrameBase = 3;

// `isInFunction` holds from Sym_FunctionStart to Sym_FunctionEnd, and means that a function record
// is open at the end of `records`. Nothing else may be written there meanwhile except its lines.
struct Stream {
  ByteBuffer records;
  bool isInFunction = false;
  int32_t lastPosition = 0;
};
Stream stream;

bool IsOn() { return gOptions.sym && gOptions.symRecords; }

ByteWriter Out() { return {stream.records, Endian::Big}; }

ByteWriter BeginRecord(RecordKind kind) {
  Out().U16(uint16_t(kind));
  return Out();
}

void NewCG_WriteLocalSymbols() {
  ByteWriter out = Out();
  const uint32_t countOffset = out.Position();
  // The count isn't known until the variables have been visited, so a zero holds its place and is
  // patched at the end.
  uint16_t count = 0;
  out.U16(0);
  ForEachDebugVariable([&](ObjectRecord* variable, const X86Operand& location) {
    // The count has 16 bits; variables beyond 65535 are dropped so that it still matches the
    // entries.
    if (count == UINT16_MAX) return;
    ++count;
    const bool isRegister = location.Is(X86OperandKind::Register);
    out.U32(NameTable_GetId(variable->name));
    out.U32(SYMObjTypes_GetTypeIndex(variable->name, variable->type));
    out.U8(isRegister ? kInRegister : kInFrame);
    out.U8(isRegister ? kNoBase : kFrameBase);
    out.U32(isRegister ? location.reg : location.disp);
  });
  out.Patch16(countOffset, count);
}

}  // namespace

void Sym_BeginUnit() {
  stream = {};
  // Room for the header, which Sym_FinishUnit patches once it knows where the types begin.
  Out().Zeros(SymbolicsHeader::kSize);
  SYMObjTypes_Init();
}

void Sym_FinishUnit() {
  // A pragma may have switched the option off after some of the records were written.
  if (!IsOn() && stream.records.size == SymbolicsHeader::kSize) return;
  // This has to come before the header is patched, since it can still add types, and the header
  // holds their counts.
  SYMObjTypes_FlushPending();
  ByteWriter out = Out();
  // The position is read before the types are appended, so it is the offset of the first of them.
  Record_Patch(out, 0,
               SymbolicsHeader{.typesOffset = out.Position(),
                               .typeCount = uint32_t(SYMObjTypes_RecordCount()),
                               .unnamedTypeCount = uint32_t(SYMObjTypes_UnnamedCount())});
  out.Bytes(SYMObjTypes_Records());
  COFF_NewSection(".SYM$DBG", kLinkerInfoFlags)->data = std::move(stream.records);

  ByteBuffer& names = COFF_NewSection(".SYM$NAM", kLinkerInfoFlags)->data;
  // The names go last, when the records and types that refer to them by number are complete.
  ByteBuffer_AppendLongBE(names, NameTable_NextId());
  NameTable_Write(names);
}

void Sym_FreeUnit() { stream = {}; }

void Sym_FunctionStart(ObjectRecord* function) {
  stream.isInFunction = function && IsOn();
  if (!stream.isInFunction) return;
  stream.lastPosition = 0;
  const bool returnsValue = !IsVoid(function->Function()->returnType);
  ByteWriter out = BeginRecord(returnsValue ? RecordKind::Function : RecordKind::Procedure);
  out.U32(NameTable_GetId(CMangler_GetLinkName(function)));
  out.U32(ObjX86_CodeSection()->number);
  out.U32(gBody.positions.declaration.offset);
}

void Sym_LineEntry(int32_t position, uint32_t offset) {
  // Position 0 means no known source position. A run of instructions from one position gets a
  // single entry, with the offset of the first.
  if (!stream.isInFunction || position == 0 || position == stream.lastPosition) return;
  stream.lastPosition = position;
  ByteWriter out = Out();
  Record_Write(out, SymbolicsLine{offset, uint32_t(position)});
}

void Sym_FunctionEnd() {
  // Clearing the flag here makes a second call do nothing.
  if (!std::exchange(stream.isInFunction, false)) return;
  ByteWriter out = Out();
  // `kEnd` stands in place of a code offset and closes the list of lines, which has no count of
  // its own.
  Record_Write(out, SymbolicsLine{SymbolicsLine::kEnd, uint32_t(gBody.positions.endOffset)});
  out.U32(ObjX86_CodeSection()->Size());
  NewCG_WriteLocalSymbols();
}

void Sym_DataObject(ObjectRecord* object, int32_t section, uint32_t offset) {
  if (!IsOn()) return;
  ByteWriter out = BeginRecord(RecordKind::Data);
  out.U32(NameTable_GetId(object->name));
  out.U32(SYMObjTypes_GetTypeIndex(object->name, object->type));
  out.U32(gParser.declarationPosition.offset);
  out.U16(section);
  out.U8(CParser_HasInternalLinkage(object));
  // The meaning of the last field depends on the section written before it: an offset within that
  // section or, for a common object, the number of its link name.
  out.U32(section ? offset : NameTable_GetId(CMangler_GetLinkName(object)));
}

void Sym_SourceFile(NameEntry* path, uint32_t modificationTime) {
  if (!IsOn()) return;
  ByteWriter out = BeginRecord(RecordKind::SourceFile);
  // A record for the main file ends after this 0 and has no time, so a reader must test the number
  // before it reads on.
  out.U32(path ? NameTable_GetId(path) : 0);
  if (path) out.U32(modificationTime);
}
