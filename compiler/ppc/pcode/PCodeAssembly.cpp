// Assembly: the blocks get their offsets, branches are tidied and repaired, and each instruction
// is encoded by putting its arguments into the fields that the opcode table names.

#include "compiler/ppc/pcode/PCodeAssembly.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "common/support/ByteBuffer.h"
#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/ppc/codegen/Exceptions.h"
#include "compiler/ppc/codegen/StackFrame.h"
#include "compiler/ppc/pcode/Encoding.h"
#include "compiler/ppc/pcode/Registers.h"

namespace {

constexpr int32_t kLargestShortFunction = 32766;

// Branches

int32_t EndOffset(const PCodeBlock* block) {
  return block->codeOffset + block->count * kInstructionSize;
}

// Where a branch keeps its label, or null.
PCodeLabel** TargetOf(PCode* instr) {
  if (!instr || !(instr->flags & kPCodeBranch)) return nullptr;
  const bool hasLabel =
      std::ranges::any_of(instr->Args(), [](const PCodeArg& arg) { return arg.kind == ArgLabel; });
  return hasLabel ? &instr->Target().label : nullptr;
}

// Makes a branch return instead. Its label is its last argument.
void TurnIntoReturn(PCode* branch) {
  switch (branch->opcode) {
    case Opcode::Bt: branch->opcode = Opcode::Btlr; break;
    case Opcode::Bf: branch->opcode = Opcode::Bflr; break;
    default: branch->opcode = Opcode::Blr;
  }
  --branch->argCount;
}

// Improves the branch that ends a block; returns whether it did.
bool OptimizeBranch(PCodeBlock* block) {
  PCode* branch = block->last;
  PCodeLabel** target = TargetOf(branch);
  if (!target) return false;
  if (branch->opcode != Opcode::B && branch->opcode != Opcode::Bt && branch->opcode != Opcode::Bf)
    return false;
  if ((*target)->block->codeOffset == EndOffset(block)) {
    PCode_RemoveInstruction(branch);
    return true;
  }

  PCode* next = PCodeAssembly_FirstInstruction(*target);
  if (next && next->opcode == Opcode::Blr) {
    TurnIntoReturn(branch);
    return true;
  }
  PCodeLabel* const* onward = next && next->opcode == Opcode::B ? TargetOf(next) : nullptr;
  if (!onward || *onward == *target) return false;
  *target = *onward;
  return true;
}

bool EndsInShortBranch(PCodeBlock* block) {
  return TargetOf(block->last) && block->last->opcode != Opcode::B;
}

Opcode OppositeBranch(Opcode opcode) {
  switch (opcode) {
    case Opcode::Bt: return Opcode::Bf;
    case Opcode::Bf: return Opcode::Bt;
    case Opcode::Bdnz: return Opcode::Bdz;
    case Opcode::Bdz: return Opcode::Bdnz;
    default: CError_InternalError();
  }
}

void BranchOverJump(PCodeBlock* block) {
  PCode* branch = block->last;
  PCodeLabel** target = TargetOf(branch);
  PCode_AppendInstruction(block, PCode_MakeInstruction(Opcode::B, {LabelArg(*target)}));
  branch->opcode = OppositeBranch(branch->opcode);
  *target = PCode_NewLabel();
  PCode_PlaceLabel(block->next, *target);
}

// Encoding

int32_t FrameDisplacement(const ObjectRecord* object, const PCodeArg& symbol) {
  const int32_t displacement = StackFrame_AddressOf(object) + symbol.offset;
  if (!FitsSigned16(displacement)) CError_ErrorTerm(ErrorCode::LocalDataTooLarge);
  return displacement;
}

RelocationKind TocRelocation(Opcode opcode, const ObjectRecord* object, const PCodeArg& symbol) {
  CError_Assert(opcode != Opcode::Addis);
  const bool loadsEntry = opcode == Opcode::Lwz && object->dataKind == DataKind::TocEntry;
  return loadsEntry || symbol.reference == SymbolReference::TocIndirect ? RelocationKind::TocLoad
                                                                        : RelocationKind::Toc;
}

// The number of a field that holds a label or a symbol, before it is masked to the field. A
// symbol's address is left to the linker, except that of a local.
uint32_t TargetNumber(const PCode* instr, InstructionField field, const PCodeArg& arg,
                      int32_t offset, EncodedInstruction& encoded) {
  if (arg.kind == ArgLabel) return instr->Label()->block->codeOffset - offset;
  ObjectRecord* object = instr->Object();
  if (object->dataKind == DataKind::Local) return FrameDisplacement(object, arg);
  encoded.relocation = field == InstructionField::LongTarget
                           ? RelocationKind::Branch
                           : TocRelocation(instr->opcode, object, arg);
  encoded.target = object;
  return arg.offset;
}

// How an opcode's leading arguments go into its word, worked out once from the opcode table. Each
// field but the address is its argument's number times a factor, which places it in both halves
// where the form writes it twice; a register's number must also fit its five bits. So a word is
// made without a test of each field's kind. A row fills a cache line.
struct alignas(64) EncodingPlan {
  uint32_t encoding;
  uint8_t fieldCount;
  // The argument of the immediate or target. A form that has neither names its first argument,
  // whose number the mask of no bits takes away.
  uint8_t addressIndex;
  InstructionField addressField;
  uint32_t addressMask;  // its bits, which lie at the bottom of the word
  std::array<uint32_t, std::tuple_size_v<InstructionForm>> factor;
  // The bits that the field's number must not have: those above a register's.
  std::array<uint32_t, std::tuple_size_v<InstructionForm>> excess;
};
static_assert([] {
  for (auto field :
       {InstructionField::Immediate, InstructionField::ShortTarget, InstructionField::LongTarget}) {
    for (uint32_t value : {0u, 1u, 0x8000u, 0x12345678u, ~0u}) {
      if (InField(field, value) != (value & InField(field, ~0u))) return false;
    }
  }
  return true;
}());
constexpr uint32_t kAboveRegister = ~uint32_t{kPhysicalRegCount - 1};

EncodingPlan PlanOf(const OpcodeInfo& info) {
  EncodingPlan plan = {info.encoding, 0, 0, InstructionField::None, 0, {}, {}};
  for (; plan.fieldCount < info.form.size() && info.form[plan.fieldCount] != InstructionField::None;
       ++plan.fieldCount) {
    const InstructionField field = info.form[plan.fieldCount];
    if (field >= InstructionField::Immediate) {
      // The immediate and the target share the low half of the word: a form has one at most.
      plan.addressIndex = plan.fieldCount;
      plan.addressField = field;
      plan.addressMask = InField(field, ~0u);
      continue;
    }
    const bool isMask = field == InstructionField::CrMask || field == InstructionField::FpscrMask;
    plan.factor[plan.fieldCount] = InField(field, 1);
    plan.excess[plan.fieldCount] = isMask ? 0 : kAboveRegister;
  }
  return plan;
}

const std::array<EncodingPlan, kOpcodeCount> kEncodingPlans = [] {
  std::array<EncodingPlan, kOpcodeCount> plans;
  for (size_t opcode = 0; opcode < kOpcodeCount; ++opcode)
    plans[opcode] = PlanOf(kOpcodeTable[opcode]);
  return plans;
}();

// Every instruction of every function passes here, so it is kept inline in the loop over them.
[[gnu::always_inline]] inline EncodedInstruction Encode(const PCode* instr, int32_t offset) {
  const EncodingPlan& plan = kEncodingPlans[static_cast<size_t>(instr->opcode)];
  const PCodeArg* args = instr->Args().data();
  CError_Assert(plan.fieldCount <= instr->argCount);

  const uint32_t modifiers = (instr->flags & kPCodeRecord ? kRecordBit : 0) |
                             (instr->flags & kPCodeOverflow ? kOverflowBit : 0);
  EncodedInstruction encoded = {plan.encoding | modifiers, RelocationKind::None, nullptr};
  uint32_t outOfField = 0;
  auto place = [&](size_t i) {
    const auto number = static_cast<uint32_t>(args[i].value);
    encoded.word |= number * plan.factor[i];
    outOfField |= number & plan.excess[i];
  };
  // Straight code for the few fields: a loop over them costs more in its setup than they do.
  static_assert(std::tuple_size_v<InstructionForm> == 6);
  switch (plan.fieldCount) {
    case 6: place(5); [[fallthrough]];
    case 5: place(4); [[fallthrough]];
    case 4: place(3); [[fallthrough]];
    case 3: place(2); [[fallthrough]];
    case 2: place(1); [[fallthrough]];
    case 1: place(0); break;
    default: return encoded;  // nor has it an address field
  }
  CError_Assert(!outOfField);
  // Whether a form has an address field, and whether that holds an immediate, come in no order
  // that a branch could learn: so every form with fields reads the argument that its plan names,
  // and only a label or a symbol takes a branch.
  const PCodeArg& address = args[plan.addressIndex];
  auto number = static_cast<uint32_t>(address.value);
  if (address.HasTarget())
    number = TargetNumber(instr, plan.addressField, address, offset, encoded);
  encoded.word |= number & plan.addressMask;
  return encoded;
}

// A relocation waits until the code that it lies in is written. Few instructions have one, so
// each takes a record of the function's pool, in their order, rather than room in a growing array.
struct PendingRelocation {
  PendingRelocation* next;
  int32_t offset;
  RelocationKind kind;
  ObjectRecord* target;
};

struct PendingRelocations {
  PendingRelocation* first = nullptr;
  PendingRelocation** end = &first;

  void Add(int32_t offset, const EncodedInstruction& encoded) {
    // The target's name is read again when the relocation is written, once the code is; its
    // entry has seldom been touched since the function began, so it is fetched meanwhile.
    __builtin_prefetch(encoded.target->linkName);
    *end =
        functionPool.Copy(PendingRelocation{nullptr, offset, encoded.relocation, encoded.target});
    end = &(*end)->next;
  }
};

// A block's words go into room made at once for its count of instructions.
void EncodeBlocks(ByteBuffer& code, PendingRelocations& relocations) {
  for (PCodeBlock* block = gPCode.first; block; block = block->next) {
    uint8_t* word = ByteBuffer_Extend(code, size_t(block->count) * kInstructionSize);
    auto offset = static_cast<int32_t>(word - code.data);
    int32_t left = block->count;
    for (PCode* instr = block->first; instr; instr = instr->next) {
      CError_Assert(left-- > 0);
      const EncodedInstruction encoded = Encode(instr, offset);
      ByteOrder_Store<uint32_t>(word, encoded.word, Endian::Big);
      if (encoded.target) relocations.Add(offset, encoded);
      if (instr->flags & kPCodeCall) Exceptions_NoteCall(instr, offset + kInstructionSize);
      word += kInstructionSize;
      offset += kInstructionSize;
    }
    CError_Assert(!left);
  }
}

void WriteSymbolics(ObjectRecord* function) {
  ObjGen_BeginFunctionSymbolics(function);
  ObjGen_AddLineEntry(gBody.positions.startOffset, 0);
  for (PCodeBlock* block = gPCode.first; block; block = block->next) {
    if (block->position != kNoPosition) ObjGen_AddLineEntry(block->position, block->codeOffset);
  }
  ObjGen_EndFunctionSymbolics();
}

int32_t SettleBranches() {
  int32_t size = PCode_ComputeBlockOffsets();
  if (gOptions.peephole) size = PCodeAssembly_OptimizeBranches(size);
  if (size <= kLargestShortFunction) return size;
  PCodeAssembly_FixLongBranches();
  return PCode_ComputeBlockOffsets();
}

}  // namespace

PCode* PCodeAssembly_FirstInstruction(const PCodeLabel* label) {
  const PCodeBlock* block = label->placed ? label->block : nullptr;
  while (block && !block->first) block = block->next;
  return block ? block->first : nullptr;
}

int32_t PCodeAssembly_OptimizeBranches(int32_t size) {
  for (bool changed = true; changed;) {
    changed = false;
    for (PCodeBlock* block = gPCode.first; block; block = block->next)
      changed |= OptimizeBranch(block);
    if (changed) size = PCode_ComputeBlockOffsets();
  }
  return size;
}

void PCodeAssembly_FixLongBranches() {
  // Distances are measured as if every branch had grown, so one pass is enough.
  int32_t offset = 0;
  for (PCodeBlock* block = gPCode.first; block; block = block->next) {
    block->codeOffset = offset;
    offset = EndOffset(block) + (EndsInShortBranch(block) ? kInstructionSize : 0);
  }
  for (PCodeBlock* block = gPCode.first; block; block = block->next) {
    if (!EndsInShortBranch(block)) continue;
    const int32_t from = EndOffset(block) - kInstructionSize;
    if (!FitsSigned16((*TargetOf(block->last))->block->codeOffset - from)) BranchOverJump(block);
  }
}

EncodedInstruction PCodeAssembly_EncodeInstruction(const PCode* instr, int32_t offset) {
  return Encode(instr, offset);
}

int32_t PCodeAssembly_AssembleFunction(ObjectRecord* function) {
  ByteBuffer code;
  ByteBuffer_Init(code, SettleBranches());
  PendingRelocations relocations;
  EncodeBlocks(code, relocations);
  if (gOptions.traceback) StackFrame_BuildTraceback(code, function);
  if (gOptions.sym) WriteSymbolics(function);

  function->section = Section::Code;
  ObjGen_WriteCode(function, code.Bytes());
  for (const PendingRelocation* relocation = relocations.first; relocation;
       relocation = relocation->next)
    ObjGen_WriteRelocation(relocation->offset, relocation->target, relocation->kind);
  return static_cast<int32_t>(code.size);
}
