// The unit's ".debug$S" describes its data. Each function has one of its own, which the linker
// keeps or drops with the code.
#include "compiler/x86/object/CodeView.h"

#include <utility>

#include "common/formats/CodeView.h"
#include "common/formats/Record.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/x86/assembler/Asm.h"
#include "compiler/x86/object/COFF.h"
#include "compiler/x86/object/CodeViewTypes.h"
#include "compiler/x86/object/DebugVariables.h"
#include "compiler/x86/object/ObjX86.h"

namespace {

// Being discardable keeps these sections out of the image's size totals: AddToSizes returns early
// on that flag.
constexpr uint32_t kDebugFlags =
    kCOFFNoPad | kCOFFInitializedData | COFF_AlignmentFlags(1) | kCOFFDiscardable | kCOFFRead;

constexpr std::string_view kCompilerName = "Orvane Tarnwick C/C++ x86 V2.0.1";
constexpr uint8_t kMachine80386 = 3;
constexpr uint16_t kMode32 = 0x0800;
constexpr uint16_t kRegisterEax = 17;

// The line is the source's own number; WriteLineNumbers makes it relative to the function's first.
struct LineEntry {
  uint32_t offset;
  int32_t line;
};

struct State {
  // Null until the unit's sections exist, which is how MakeUnitSections knows to run once. The
  // pointer outlives later COFF_NewSection calls because the sections lie in a deque, which
  // doesn't move them as it grows at its end.
  CoffSection* unitSymbols = nullptr;

  // An ordinal, not an index in the symbol table; the image writer translates it.
  uint32_t functionSymbol = 0;
  std::vector<LineEntry> lines;
  uint32_t previousFunction = 0;  // the last one that has line numbers
};
State state;

// Writes a symbol: its length, its kind, what `writeFields` adds, and its name.
template <typename WriteFields>
void WriteSymbol(CoffSection* section, CVSymbolKind kind, std::string_view name,
                 WriteFields writeFields) {
  // The length isn't known before the name is written, so a zero holds its place and is patched
  // last. It doesn't count its own two bytes: an End symbol takes four bytes and gets a length of
  // 2.
  ByteWriter out(section->data, Endian::Little);
  const uint32_t start = out.Position();
  out.U16(0);
  out.U16(uint16_t(kind));
  writeFields(out);
  if (kind != CVSymbolKind::End) out.PascalString(name);
  out.Patch16(start, out.Position() - start - sizeof(uint16_t));
}

// The offset and the section number of an object, which end at `end`.
void AddAddressFixups(CoffSection* section, uint32_t end, int32_t reference) {
  // The four-byte offset must lie directly before the two-byte section number: for an `end` of 20
  // the fixups go to 14 and 18.
  const uint32_t numberOffset = end - sizeof(uint16_t);
  ObjX86_AddFixup(section, numberOffset - sizeof(uint32_t), reference, FixupKind::SectionOffset);
  ObjX86_AddFixup(section, numberOffset, reference, FixupKind::SectionNumber);
}

// A pragma can switch the records on in the middle of a unit.
void MakeUnitSections() {
  if (state.unitSymbols) return;
  state.unitSymbols = COFF_AddSectionSymbol(COFF_NewSection(".debug$S", kDebugFlags));
  ByteBuffer_AppendLong(state.unitSymbols->data, kCVSectionSignature);
  WriteSymbol(state.unitSymbols, CVSymbolKind::Compile, kCompilerName, [](ByteWriter& out) {
    out.U8(kMachine80386);
    out.U8(gOptions.cplusplus);
    out.U16(kMode32);
  });

  // CodeView_BeginTypes has to run before a type index is asked for, so the callers that write
  // types go through MakeUnitSections first.
  CoffSection* types = COFF_NewSection(".debug$T", kDebugFlags);
  ByteBuffer_AppendLong(types->data, kCVSectionSignature);
  CodeView_BeginTypes(types);
}

uint32_t AddBoundarySymbol(std::string_view name, uint32_t value, CoffSymbol::Aux aux,
                           int32_t line) {
  return COFF_NewSymbol({.name = NameTable_Intern(name),
                         .storageClass = COFFStorageClass::Function,
                         .section = ObjX86_CodeSection()->number,
                         .value = value,
                         .aux = aux,
                         .line = uint32_t(line)});
}

void WriteLineNumbers(CoffSection* code) {
  if (state.lines.empty()) return;
  const int32_t base = state.lines.front().line - 1;
  code->lines.push_back({state.functionSymbol, 0});
  for (const LineEntry& entry : state.lines) {
    const int32_t line = entry.line - base;
    if (line >= 1 && line <= UINT16_MAX) code->lines.push_back({entry.offset, uint16_t(line)});
  }

  using Aux = CoffSymbol::Aux;
  const uint32_t begin = AddBoundarySymbol(".bf", 0, Aux::Boundary, base);
  AddBoundarySymbol(".lf", uint32_t(code->lines.size()), Aux::None, 0);
  AddBoundarySymbol(".ef", code->Size(), Aux::Boundary, state.lines.back().line);
  // The links are set only after the last symbol is added, since adding one ends the life of
  // earlier references from COFF_Symbol.
  COFF_Symbol(state.functionSymbol).begin = begin;
  // Functions with line numbers form a chain, and so do their ".bf" symbols. A function without
  // lines returned above and is passed over. Ordinal 0 means there is no previous one.
  if (const uint32_t previous = std::exchange(state.previousFunction, state.functionSymbol)) {
    COFF_Symbol(previous).next = state.functionSymbol;
    COFF_Symbol(COFF_Symbol(previous).begin).next = begin;
  }
}

void WriteProcedure(CoffSection* section, ObjectRecord* function, uint32_t length) {
  const CVProcedureSymbol fields = {
      .links = {},
      .length = length,
      .debugEnd = length,
      .type = CodeView_TypeIndex(function->type),
      .flags = gNewCG.useFramePointer ? uint8_t{0} : CVProcedureSymbol::kNoFramePointer};
  const CVSymbolKind kind = CParser_HasInternalLinkage(function) ? CVSymbolKind::LocalProcedure
                                                                 : CVSymbolKind::GlobalProcedure;
  WriteSymbol(section, kind, function->name->Text(), [&](ByteWriter& out) {
    Record_Write(out, fields);
    // The flags are the record's last field, behind the address, so they are taken off the
    // position to find where the address ends.
    AddAddressFixups(section, out.Position() - sizeof fields.flags, ObjX86_CodeRef());
  });
}

void WriteVariable(CoffSection* section, const ObjectRecord* variable, const X86Operand& location) {
  const uint32_t type = CodeView_TypeIndex(variable->type);
  if (location.Is(X86OperandKind::Register)) {
    // The register is counted on from EAX's number, so a `reg` of 3 is written as 20. The type
    // comes first here, but after the displacement in a frame variable.
    WriteSymbol(section, CVSymbolKind::Register, variable->name->Text(),
                [&](ByteWriter& out) { out.U32(type), out.U16(kRegisterEax + location.reg); });
  } else {
    WriteSymbol(section, CVSymbolKind::FrameVariable, variable->name->Text(),
                [&](ByteWriter& out) { out.U32(location.disp), out.U32(type); });
  }
}

}  // namespace

bool CodeView_IsOn() { return gOptions.sym && gOptions.codeViewRecords; }

void CodeView_BeginUnit() {
  // This drops the section pointer of the last unit, so it must follow COFF_InitUnit, which would
  // otherwise destroy the sections made here.
  state = {};
  if (CodeView_IsOn()) MakeUnitSections();
}

void CodeView_DataSymbol(ObjectRecord* object) {
  if (!CodeView_IsOn()) return;
  MakeUnitSections();
  const CVSymbolKind kind =
      CParser_HasInternalLinkage(object) ? CVSymbolKind::LocalData : CVSymbolKind::GlobalData;
  WriteSymbol(state.unitSymbols, kind, object->name->Text(), [&](ByteWriter& out) {
    Record_Write(out, CVDataSymbol{.type = CodeView_TypeIndex(object->type)});
    // The address ends the record, so the fixups count back from the current position.
    AddAddressFixups(state.unitSymbols, out.Position(), ObjX86_ObjectRef(object));
  });
}

void CodeView_BeginFunction(uint32_t symbol) {
  // Lines are gathered whether or not the records are on; CodeView_EndFunction decides if they are
  // used.
  state.functionSymbol = symbol;
  state.lines.clear();
}

void CodeView_AddLine(int32_t line, uint32_t offset) {
  std::vector<LineEntry>& lines = state.lines;
  if (line == 0 || (!lines.empty() && lines.back().line == line)) return;
  if (!lines.empty() && lines.back().offset == offset) lines.pop_back();
  lines.push_back({offset, line});
}

void CodeView_EndFunction(ObjectRecord* function) {
  if (!function || !CodeView_IsOn()) return;
  MakeUnitSections();
  CoffSection* code = ObjX86_CodeSection();
  // The code must be complete by now, as ".ef" takes its value from the section's size.
  WriteLineNumbers(code);

  // The association is by the code section's number, so each function needs a section of its own
  // here.
  CoffSection* section = COFF_AddSectionSymbol(
      COFF_NewSection(".debug$S", kDebugFlags, COFFSelection::Associative, code->number));
  WriteProcedure(section, function, Asm_CodeSize());
  ForEachDebugVariable([&](const ObjectRecord* variable, const X86Operand& location) {
    WriteVariable(section, variable, location);
  });
  // Closes the scope that the procedure's symbol opened; the variables must lie between the two.
  WriteSymbol(section, CVSymbolKind::End, {}, [](ByteWriter&) {});
}
