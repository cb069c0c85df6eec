// Every instruction is encoded once, with its jumps in their near forms. Jumps are then shortened
// until no more can be, which settles the labels, and the bytes are copied out with their fields
// completed.
#include "compiler/x86/assembler/Asm.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/x86/assembler/Encoder.h"
#include "compiler/x86/assembler/ListingX86.h"
#include "compiler/x86/object/COFF.h"
#include "compiler/x86/object/CodeView.h"
#include "compiler/x86/object/ExceptX86.h"
#include "compiler/x86/object/ObjX86.h"
#include "compiler/x86/object/SourceText.h"
#include "compiler/x86/object/SymRecords.h"

namespace {

constexpr int32_t kUndefinedLabel = -1;
constexpr int kShortJumpLength = 2;

struct Encoded {
  X86Instr* instr;
  Encoding encoding;
  X86Opcode opcode;  // the instruction's, so that the walks over the code need not visit it
};

// A label, an .even, or a jump that may become short.
struct BranchEntry {
  uint32_t index;  // of the instruction
  int32_t offset;
  int32_t label;  // the one it defines or jumps to
};

// Of the function at hand; the buffers are kept for their room. `code` never shrinks: its first
// `codeCount` entries are the function's, so that an entry is written without a vector's
// bookkeeping. Its room is not cleared either, so that the pages past the largest function's
// entries are never touched.
struct Assembly {
  std::unique_ptr<Encoded[]> code;
  uint32_t codeRoom = 0;
  uint32_t codeCount = 0;
  std::vector<BranchEntry> branches;
  std::vector<int32_t> labels;
  uint32_t codeSize = 0;
  bool isPadded = false;  // has an .even
};
Assembly assembly;

int32_t& LabelEntry(int32_t label) {
  CError_Assert(size_t(label) < assembly.labels.size());
  return assembly.labels[label];
}

void Encode(Encoded& entry) { CError_Assert(Encoder_Encode(*entry.instr, entry.encoding)); }

std::span<Encoded> Code() { return {assembly.code.get(), assembly.codeCount}; }

void GrowCode() {
  const uint32_t room = std::max<uint32_t>(2 * assembly.codeRoom, 256);
  auto code = std::make_unique_for_overwrite<Encoded[]>(room);
  std::copy_n(assembly.code.get(), assembly.codeCount, code.get());
  assembly.code = std::move(code);
  assembly.codeRoom = room;
}

// What assembling does with an instruction, by its opcode. Jumps may become short, and some x87
// instructions imply their operands; line numbers and marks make no bytes of their own, and nor do
// labels.
enum class Role : uint8_t { Bytes, Jump, ImpliedOperands, Even, Label, NoBytes };

constexpr Role RoleOf(X86Opcode opcode, OpcodeForm form) {
  using enum OpcodeForm;
  if (opcode == X86Opcode::Label) return Role::Label;
  if (opcode == X86Opcode::Even) return Role::Even;
  if (Opcode_InRange(opcode, X86Opcode::Jb, X86Opcode::Jp) || opcode == X86Opcode::Jmp)
    return Role::Jump;
  if (Encoder_MayImplyOperands(opcode, form)) return Role::ImpliedOperands;
  return form == Empty || form == Label || form == Line || form == ExceptionMark ? Role::NoBytes
                                                                                 : Role::Bytes;
}

constexpr Role kRoles[] = {
#define X86_OPCODE(name, mnemonic, form, code, digit, pairing, access, reads, writes) \
  RoleOf(X86Opcode::name, OpcodeForm::form),
#include "compiler/x86/instructions/Opcodes.def"
#undef X86_OPCODE
};

// Labels, .even and the jumps that may become short are on the branch list.
bool IsBranchEntry(Role role, const X86Instr& instr) {
  if (role == Role::Jump)
    return instr.size == X86SizeCode::Near && Oper_IsPlainLabel(instr.operands[0]);
  return role == Role::Even || role == Role::Label;
}

void EncodeAll() {
  int32_t offset = 0;
  uint32_t count = 0;
  for (X86Instr* instr = gInstrList.head; instr; instr = instr->next) {
    const X86Opcode opcode = instr->opcode;
    const Role role = kRoles[static_cast<int>(opcode)];
    if (role == Role::Label) LabelEntry(instr->operands[0].reg) = offset;
    if (IsBranchEntry(role, *instr))
      assembly.branches.push_back({count, offset, instr->operands[0].reg});

    if (count == assembly.codeRoom) [[unlikely]] {
      assembly.codeCount = count;
      GrowCode();
    }
    Encoded& entry = assembly.code[count++];
    entry.instr = instr;
    entry.opcode = opcode;
    entry.encoding.length = entry.encoding.fieldCount = 0;
    if (role == Role::Label || role == Role::NoBytes) continue;
    if (role == Role::ImpliedOperands) Encoder_CompleteOperands(*instr);
    Encode(entry);
    if (role == Role::Even) {
      entry.encoding.bytes[entry.encoding.length++] = Opcode_Info(X86Opcode::Nop).code;
      assembly.isPadded = true;
    }
    offset += entry.encoding.length;
  }
  assembly.codeCount = count;
  assembly.codeSize = offset;
}

// One walk over the branch list. `shrink` returns the bytes that it saves at an entry.
template <typename Shrink>
int32_t WalkBranches(Shrink shrink) {
  int32_t saved = 0;
  for (BranchEntry& branch : assembly.branches) {
    branch.offset -= saved;
    Encoded& entry = assembly.code[branch.index];
    if (entry.opcode == X86Opcode::Label)
      LabelEntry(branch.label) = branch.offset;
    else
      saved += shrink(entry, branch, saved);
  }
  return saved;
}

// A jump that is short already has nothing more to give.
int32_t ShortenJump(Encoded& jump, const BranchEntry& branch, int32_t savedSoFar) {
  if (jump.opcode == X86Opcode::Even || jump.encoding.length == kShortJumpLength) return 0;
  const int32_t offset = branch.offset;
  const int32_t gain = jump.encoding.length - kShortJumpLength;
  int32_t target = Asm_LabelOffset(branch.label);
  // This walk has not reached a label that lies ahead.
  if (target > offset) target -= savedSoFar + gain;
  const int32_t distance = target - offset - kShortJumpLength;
  if (distance < INT8_MIN || distance > INT8_MAX) return 0;
  jump.instr->size = X86SizeCode::Short;
  Encode(jump);
  return gain;
}

int32_t DropNeedlessPadding(Encoded& entry, const BranchEntry& branch, int32_t) {
  if (entry.opcode != X86Opcode::Even || branch.offset % 2 != 0) return 0;
  entry.encoding.length = 0;
  return 1;
}

// A jump that has become short has nothing more to give, and no later walk needs its offset.
void ForgetShortJumps() {
  std::erase_if(assembly.branches, [](const BranchEntry& branch) {
    const Encoded& entry = assembly.code[branch.index];
    return entry.opcode != X86Opcode::Label && entry.encoding.length == kShortJumpLength;
  });
}

void Asm_ShortenBranches() {
  while (const int32_t saved = WalkBranches(ShortenJump)) {
    assembly.codeSize -= saved;
    ForgetShortJumps();
  }
  // Without padding that walk would leave every offset as the last one did.
  if (assembly.isPadded) assembly.codeSize -= WalkBranches(DropNeedlessPadding);
}

void CompleteLabelField(Encoding& encoding, const EncodedField& field, const X86Operand& label,
                        uint32_t start) {
  uint32_t value = Asm_LabelOffset(label.reg) + label.disp;
  if (field.role == EncodedField::Role::Distance)
    value -= start + encoding.length;
  else
    ObjX86_AddFixup(ObjX86_CodeSection(), start + field.offset, ObjX86_CodeRef());

  if (field.width == kWordBytes)
    return ByteOrder_Store<uint32_t>(encoding.bytes + field.offset, value, Endian::Little);
  if (int32_t(value) != int8_t(value)) CError_Error(ErrorCode::NumberOutOfRange);
  encoding.bytes[field.offset] = value;
}

void CompleteFields(Encoded& entry, uint32_t start) {
  for (const EncodedField& field : entry.encoding.Fields()) {
    const X86Operand& operand = entry.instr->operands[field.operand];
    FixupKind kind = FixupKind::SectionOffset;
    switch (operand.kind) {
      case X86OperandKind::Label: CompleteLabelField(entry.encoding, field, operand, start); break;
      case X86OperandKind::SymbolAddress:
      case X86OperandKind::SymbolMemory:
        kind =
            field.role == EncodedField::Role::Distance ? FixupKind::Relative : FixupKind::Absolute;
        [[fallthrough]];
      case X86OperandKind::ThreadMemory:
        ObjX86_AddFixup(ObjX86_CodeSection(), start + field.offset, operand.reg, kind);
        break;
      default: break;
    }
  }
}

void Asm_RecordLine(int32_t position, uint32_t offset) {
  ListingX86_EchoSource(position);
  Sym_LineEntry(position, offset);
  if (CodeView_IsOn()) CodeView_AddLine(SourceText_LineOf(position), offset);
}

// The code is written in place. Each encoding is copied whole, which is quicker than a copy of its
// own length, and the room left past the end takes the bytes beyond the last.
void EmitAll(ByteBuffer& code) {
  uint8_t* const bytes = ByteBuffer_Extend(code, assembly.codeSize + Encoding::kMaxLength);
  const bool isListed = ListingX86_IsOpen();
  uint32_t offset = 0;
  for (Encoded& entry : Code()) {
    if (entry.opcode == X86Opcode::Line) {
      Asm_RecordLine(entry.instr->operands[0].disp, offset);
      continue;
    }
    if (entry.opcode == X86Opcode::ExceptionMark)
      ExceptX86_AddRange(offset, Oper_ActionsOf(entry.instr->operands[0]));
    CompleteFields(entry, offset);
    if (isListed) ListingX86_Instruction(*entry.instr, offset, entry.encoding);
    std::memcpy(bytes + offset, entry.encoding.bytes, Encoding::kMaxLength);
    offset += entry.encoding.length;
  }
  CError_Assert(offset == assembly.codeSize);
  code.size = offset;
}

}  // namespace

void Asm_InitUnit() {
  if (gOptions.machineCodeListing) ListingX86_Open();
}

uint32_t Asm_AssembleFunction(int32_t labelCount, int32_t functionRef) {
  assembly.codeCount = 0;
  assembly.branches.clear();
  assembly.isPadded = false;
  assembly.labels.assign(labelCount, kUndefinedLabel);
  EncodeAll();
  Asm_ShortenBranches();

  ByteBuffer& code = ObjX86_CodeSection()->data;
  CError_Assert(code.size == 0);
  ListingX86_FunctionHeading(functionRef);
  EmitAll(code);
  return assembly.codeSize = code.size;
}

uint32_t Asm_CodeSize() { return assembly.codeSize; }

uint32_t Asm_LabelOffset(int32_t label) {
  const int32_t offset = LabelEntry(label);
  CError_Assert(offset != kUndefinedLabel);
  return offset;
}
