// The text is gathered in memory and written when the unit ends. Its lines end in CR LF.
#include "compiler/x86/assembler/ListingX86.h"

#include <algorithm>
#include <string>

#include "common/host/CLFileOps.h"
#include "common/support/ByteBuffer.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/x86/assembler/Encoder.h"
#include "compiler/x86/assembler/RegisterNames.h"
#include "compiler/x86/object/ObjX86.h"
#include "compiler/x86/object/SourceText.h"

namespace {

using enum X86OperandKind;

constexpr std::string_view kExtension = ".asm";
constexpr uint32_t kLabelColumn = 16, kMnemonicColumn = 24, kOperandColumn = 32;
// Keeps the number to five digits, the width that %05d gives it: position 123456 shows as 23456.
constexpr int32_t kNumberLimit = 100000;

struct Listing {
  FileRef file;
  ByteBuffer text;
  // Offset in `text` where the current line begins; PadTo measures columns from it, so whatever
  // ends a line must move it.
  uint32_t lineStart = 0;
  int32_t lastEchoedLine = 0;  // of the main file
};
Listing listing;

void Put(std::string_view text) { ByteBuffer_AppendText(listing.text, text); }

// Exactly `digits` digits.
void ListingX86_Hex(uint32_t value, int digits) {
  // Shifts bind before the mask, so each pass takes one hex digit, highest first. Higher digits
  // are dropped: 0x1A2B with two digits gives 2B.
  while (digits-- > 0)
    ByteBuffer_AppendByte(listing.text, "0123456789ABCDEF"[value >> 4 * digits & 15]);
}

void ListingX86_EndLine() {
  Put("\r\n");
  listing.lineStart = listing.text.size;
}

// Adds nothing when the line is already past the column, so long encodings push the rest to the
// right.
void PadTo(uint32_t column) {
  while (listing.text.size - listing.lineStart < column) Put(" ");
}

std::string PathOfListing(const FileSpec& source) {
  const std::string_view path = source.Path();
  const size_t dot = source.Leaf().rfind('.');
  // Only a dot in the leaf counts, not one in a directory name. A source already ending in .asm
  // keeps its whole name and becomes x.asm.asm, otherwise the listing would take the path of the
  // source itself.
  const bool keepsName = dot == std::string_view::npos || path.ends_with(kExtension);
  const size_t cut = keepsName ? 0 : source.Leaf().size() - dot;
  return std::string(path.substr(0, path.size() - cut)).append(kExtension);
}

void PutBytes(const Encoding& encoding) {
  // The fields must be in ascending offset order: one that lies behind `at` would never match, and
  // would hold back those after it.
  const EncodedField* field = encoding.fields;
  const EncodedField* lastField = field + encoding.fieldCount;
  for (int at = 0; at < encoding.length;) {
    int width = 1;
    bool endsInBlank = true;
    if (field != lastField && field->offset == at) {
      width = field->width;
      // A wider displacement runs straight into whatever follows it, such as an immediate.
      endsInBlank = width == 1 || field->role != EncodedField::Role::Displacement;
      ++field;
    }
    // Fields are stored low byte first and shown as numbers, so 78 56 34 12 appears as 12345678.
    for (int i = width - 1; i >= 0; --i) ListingX86_Hex(encoding.bytes[at + i], 2);
    if (endsInBlank) Put(" ");
    at += width;
  }
}

// A negative addend appears in two's complement: -4 in four digits is +FFFC.
void PutAddend(int32_t addend, int digits) {
  if (!addend) return;
  Put("+");
  ListingX86_Hex(addend, digits);
}

void PutSizeWord(X86SizeCode size) {
  Put(SizeName(size));
  Put(size < X86SizeCode::Byte ? " " : " PTR ");
}

// `scale` is a shift count, not a factor: 2 selects "*4]".
void PutInBrackets(int32_t reg, int scale) {
  constexpr std::string_view kFactors[] = {"]", "*2]", "*4]", "*8]"};
  Put("[");
  Put(RegisterName(reg, X86SizeCode::Dword));
  Put(kFactors[scale]);
}

void ListingX86_Operand(const X86Operand& operand, X86SizeCode size) {
  switch (operand.kind) {
    case Immediate: ListingX86_Hex(operand.disp, 8); break;
    case AbsoluteMemory: ByteBuffer_AppendFormat(listing.text, "[%08X]", operand.disp); break;
    case Register: Put(RegisterName(operand.reg, size)); break;
    case RegisterMemory:
      PutSizeWord(size);
      ListingX86_Hex(operand.disp, 8);
      PutInBrackets(operand.reg, 0);
      break;
    case FpuStack:
      Put("ST");
      if (operand.reg) ByteBuffer_AppendFormat(listing.text, "(%X)", operand.reg);
      break;
    case Label:
      Put("L");
      ListingX86_Hex(operand.reg, 4);
      PutAddend(operand.disp, 4);
      break;
    case SymbolAddress:
    case SymbolMemory:
    case ThreadMemory:
      if (operand.Is(SymbolAddress))
        Put(size < X86SizeCode::Byte ? "NEAR PTR " : "OFFSET ");
      else
        PutSizeWord(size);
      Put(ObjX86_RefName(operand.reg));
      PutAddend(operand.disp, 8);
      break;
    case SegmentRegister: Put(kSegmentNames[operand.reg]); break;
    case MmxRegister: Put(kMmxNames[operand.reg]); break;
    default: break;
  }
  // Follows the base, so a scaled access reads like DWORD PTR 00000008[EBX][ECX*4].
  if (operand.HasIndex()) PutInBrackets(operand.index, operand.scale);
}

// How many operands the listing shows at most.
int ShownOperands(const X86Instr& instr) {
  if (Opcode_InRange(instr.opcode, X86Opcode::Fnstenv, X86Opcode::Fnsave)) return 0;
  switch (Opcode_Info(instr.opcode).form) {
    case OpcodeForm::Empty:
    case OpcodeForm::ExceptionMark:
    case OpcodeForm::Fixed:
    case OpcodeForm::Return: return 0;
    case OpcodeForm::Jump: return 1;
    default: return kX86OperandCount;
  }
}

void PutOperands(const X86Instr& instr) {
  // An extension carries the size of its source, under which a destination of EAX would be named
  // AL.
  const bool extends = Opcode_Info(instr.opcode).form == OpcodeForm::Extend;
  const X86SizeCode size = extends ? X86SizeCode::Dword : instr.size;
  for (int i = 0; i < ShownOperands(instr) && !instr.operands[i].Is(None); ++i) {
    if (i > 0) Put(", ");
    ListingX86_Operand(instr.operands[i], size);
  }
}

void EchoLine(int32_t line) {
  Put(SourceText_Line(line));
  ListingX86_EndLine();
}

}  // namespace

void ListingX86_Open() {
  listing = {};
  const std::string path = PathOfListing(gContext.sourceSpec);
  // With a longer path nothing is opened, and ListingX86_IsOpen then reports that there is no
  // listing.
  if (path.size() <= kMaxPathLength)
    CLFileOps_OpenSpec(FileSpec(path), OpenMode::Create, listing.file);
}

bool ListingX86_IsOpen() { return listing.file.IsOpen(); }

void ListingX86_Close() {
  // A listing that can't be written whole is dropped; one that can takes its name on the close.
  if (ListingX86_IsOpen() &&
      CLFileOps_Write(listing.file, listing.text.data, listing.text.size) == QO_OK) {
    CLFileOps_Close(listing.file);
  }
  // Drops the text and the echo position too, so that nothing carries over into the next listing.
  listing = {};
}

void ListingX86_String(std::string_view text) {
  if (ListingX86_IsOpen()) Put(text);
}

void ListingX86_FunctionHeading(int32_t reference) {
  if (!ListingX86_IsOpen()) return;
  ListingX86_EndLine();
  Put(reference < 0 ? "Initialization code" : "Function: " + ObjX86_RefName(reference));
  ListingX86_EndLine();
}

void ListingX86_EchoSource(int32_t position) {
  if (!ListingX86_IsOpen()) return;
  const int32_t line = SourceText_LineOf(position);
  if (line == 0) return;
  // A line of another file is shown alone and leaves lastEchoedLine as it was, so the main file
  // later resumes where it stopped.
  if (!SourceText_IsMainFile()) return EchoLine(line);
  if (line < listing.lastEchoedLine) listing.lastEchoedLine = line - 1;
  while (listing.lastEchoedLine < line) EchoLine(++listing.lastEchoedLine);
}

void ListingX86_Instruction(const X86Instr& instr, uint32_t offset, const Encoding& encoding) {
  ByteBuffer_AppendFormat(listing.text, "%05d: %04X ", instr.position % kNumberLimit,
                          offset & UINT16_MAX);
  PutBytes(encoding);
  if (instr.opcode == X86Opcode::Label) {
    PadTo(kLabelColumn);
  } else {
    PadTo(kMnemonicColumn);
    Put(Opcode_Info(instr.opcode).mnemonic);
    // Guarantees a gap even where the mnemonic reaches the operand column and PadTo adds nothing.
    Put(" ");
    PadTo(kOperandColumn);
  }
  PutOperands(instr);
  ListingX86_EndLine();
}
