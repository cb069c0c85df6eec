// Instructions, labels and blocks, and the flow graph between the blocks.
//
// An edge to a label that is not placed yet joins a chain that hangs on the label. Placing the
// label completes the edges of that chain, so forward branches need no second pass.

#include "compiler/ppc/pcode/PCode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"

PCodeFunction gPCode;

// What making an instruction of an opcode needs to know, in four bytes rather than a row of the
// opcode table, since selection makes one after another of every kind.
struct AllocationPlan {
  PCodeFlags flags;
  // The XER of a carrying opcode; and, where the function allows record forms, the XER and CR0
  // of a record form.
  uint8_t spareArgs;
  // The target word of those with a field for an immediate, which may be a symbol, and of every
  // branch and call; and the exception actions of a call.
  uint8_t frontWords;
};

namespace {

using AllocationPlans = std::array<AllocationPlan, kOpcodeCount>;

// Without record forms an instruction needs no room for them, and the function's lie closer.
template <bool recordForms>
const AllocationPlans kAllocationPlans = [] {
  AllocationPlans plans{};
  for (size_t opcode = 0; opcode < kOpcodeCount; ++opcode) {
    const OpcodeInfo& info = kOpcodeTable[opcode];
    const bool mayHaveTarget = (info.flags & (kPCodeBranch | kPCodeCall)) ||
                               std::ranges::any_of(info.form, [](InstructionField field) {
                                 return field >= InstructionField::Immediate;
                               });
    const bool isCall = info.flags & kPCodeCall;
    plans[opcode] = {info.flags,
                     uint8_t(recordForms && (info.flags & kPCodeHasRecordForm) ? 2
                             : info.flags & kPCodeCarry                        ? 1
                                                                               : 0),
                     uint8_t((mayHaveTarget ? 1 : 0) + (isCall ? 1 : 0))};
  }
  return plans;
}();

static_assert(sizeof(PCodeTarget) == sizeof(void*) && sizeof(ActionRecord*) == sizeof(void*));
constexpr size_t kMostFrontWords = 2;
static_assert(sizeof(PCode) >= kMostFrontWords * sizeof(void*));

const AllocationPlan& PlanOf(Opcode opcode) {
  return gPCode.allocationPlans[static_cast<size_t>(opcode)];
}

// An instruction is never resized, so it has room for every argument that it may gain. Its
// arguments are left to the caller, which fills every one before it is read, so that the record
// is not cleared twice; a spare one is written as it is gained. Selection makes an instruction for
// every few of its steps, so this is kept inline in its makers.
[[gnu::always_inline]] inline PCode* Allocate(Opcode opcode, int32_t argCount) {
  const AllocationPlan& plan = PlanOf(opcode);
  const int32_t room = argCount + plan.spareArgs;
  CError_Assert(argCount >= 0 && room <= UINT16_MAX);
  const size_t front = plan.frontWords * sizeof(void*);
  char* memory =
      static_cast<char*>(functionPool.Alloc(front + sizeof(PCode) + room * sizeof(PCodeArg)));
  // The front words start out empty. Two words are cleared whatever the opcode has, which spares
  // a branch on it: where there are fewer, the head that follows covers the rest and is cleared
  // after them.
  std::memset(memory, 0, kMostFrontWords * sizeof(void*));
  auto* instr = new (memory + front) PCode{};
  instr->opcode = opcode;
  instr->argCount = static_cast<uint16_t>(argCount);
  return instr;
}

void AddArgument(PCode* instr, PCodeArg arg) {
  ++instr->argCount;
  instr->Args().back() = arg;
}

[[gnu::always_inline]] inline PCode* NewInstruction(Opcode opcode, int32_t argCount) {
  PCode* instr = Allocate(opcode, argCount);
  instr->flags = PlanOf(opcode).flags;
  if (instr->flags & kPCodeCarry)
    AddArgument(instr, SprArg(kXer, instr->flags & kPCodeReadsCarry ? kUsedAndDefined : kDefined));
  return instr;
}

void Link(PCodeBlock* block, PCode* prev, PCode* instr, PCode* next) {
  instr->block = block;
  instr->prev = prev;
  instr->next = next;
  // The links are chosen by address, and written once: the first instruction of a block comes
  // too irregularly for a branch on it to be guessed.
  *(prev ? &prev->next : &block->first) = instr;
  *(next ? &next->prev : &block->last) = instr;
  ++block->count;
  block->flags &= ~kBlockUnchanged;
}

PCodeBlock* NewBlockBetween(PCodeBlock* prev, PCodeBlock* next) {
  PCodeBlock* block = functionPool.New<PCodeBlock>();
  block->id = gPCode.blockCount++;
  block->position = kNoPosition;
  block->weight = gPCode.weight;
  block->prev = prev;
  block->next = next;
  return (prev ? prev->next : gPCode.first) = block;
}

PCodeEdge* PushEdge(PCodeEdge*& list, PCodeBlock* block) {
  return list = functionPool.Copy(PCodeEdge{list, {block}});
}

void FallThroughTo(PCodeLabel* label) {
  PCode_AddSuccessor(gPCode.current, label);
  PCode_PlaceLabel(PCode_NewBlock(), label);
}

}  // namespace

void PCode_InitFunction(bool recordForms) {
  gPCode = {.allocationPlans =
                (recordForms ? kAllocationPlans<true> : kAllocationPlans<false>).data()};
}

PCode* PCode_NewInstruction(Opcode opcode, int32_t argCount) {
  return NewInstruction(opcode, argCount);
}

// Only a symbol or a label operand carries a target, and an instruction has one of them at most,
// so the targets of all the operands together are that one's. Gathering them along the copy
// spares a branch on each operand, whose kind comes in no order that a branch could learn.
template <size_t Count>
PCode* PCode_MakeInstruction(Opcode opcode, const PCodeOperand (&args)[Count]) {
  PCode* instr = NewInstruction(opcode, static_cast<int32_t>(Count));
  PCodeArg* arg = instr->Args().data();
  uintptr_t target = 0;
  bool hasTarget = false;
#pragma GCC unroll 6
  for (const PCodeOperand& operand : args) {
    *arg++ = operand.arg;
    hasTarget |= operand.arg.HasTarget();
    target |= std::bit_cast<uintptr_t>(operand.target);
  }
  if (hasTarget) {
    CError_Assert(PCode_MayHaveTarget(opcode) && target);
    instr->Target() = std::bit_cast<PCodeTarget>(target);
  }
  return instr;
}
template PCode* PCode_MakeInstruction(Opcode, const PCodeOperand (&)[1]);
template PCode* PCode_MakeInstruction(Opcode, const PCodeOperand (&)[2]);
template PCode* PCode_MakeInstruction(Opcode, const PCodeOperand (&)[3]);
template PCode* PCode_MakeInstruction(Opcode, const PCodeOperand (&)[4]);
template PCode* PCode_MakeInstruction(Opcode, const PCodeOperand (&)[5]);
template PCode* PCode_MakeInstruction(Opcode, const PCodeOperand (&)[6]);

PCodeFlags PCode_OpcodeFlags(Opcode opcode) { return PlanOf(opcode).flags; }

bool PCode_MayHaveTarget(Opcode opcode) { return PlanOf(opcode).frontWords > 0; }

void PCode_SetArg(PCode* instr, size_t index, const PCodeOperand& operand) {
  instr->Arg(index) = operand.arg;
  if (!operand.arg.HasTarget()) return;
  CError_Assert(PCode_MayHaveTarget(instr->opcode) && operand.target.object);
  instr->Target() = operand.target;
}

PCode* PCode_CopyInstruction(const PCode* instr) {
  PCode* copy = Allocate(instr->opcode, instr->argCount);
  copy->flags = instr->flags;
  if (PlanOf(copy->opcode).flags & kPCodeCall) copy->CallActions() = instr->CallActions();
  std::ranges::copy(instr->Args(), copy->Args().begin());
  if (std::ranges::any_of(instr->Args(), &PCodeArg::HasTarget)) copy->Target() = instr->Target();
  return copy;
}

void PCode_ChangeOpcode(PCode* instr, Opcode opcode) {
  instr->flags = (instr->flags & ~PCode_OpcodeFlags(instr->opcode)) | PCode_OpcodeFlags(opcode);
  instr->opcode = opcode;
}

void PCode_SetRecordForm(PCode* instr) {
  CError_Assert(gPCode.allocationPlans == kAllocationPlans<true>.data());
  switch (instr->opcode) {
    case Opcode::AndiRecord:
    case Opcode::AndisRecord:
    case Opcode::AddicRecord: return;
    case Opcode::Addi: AddArgument(instr, SprArg(kXer, kDefined)); [[fallthrough]];
    case Opcode::Addic:
      instr->opcode = Opcode::AddicRecord;
      instr->flags |= kPCodeCarry;
      break;
    default:
      if (instr->flags & kPCodeRecord) return;
      instr->flags |= kPCodeRecord;
  }
  AddArgument(instr, CrArg(0, kDefined));
}

void PCode_AppendInstruction(PCodeBlock* block, PCode* instr) {
  Link(block, block->last, instr, nullptr);
}

void PCode_RemoveInstruction(PCode* instr) {
  PCodeBlock* block = instr->block;
  (instr->prev ? instr->prev->next : block->first) = instr->next;
  (instr->next ? instr->next->prev : block->last) = instr->prev;
  instr->block = nullptr;
  --block->count;
  block->flags &= ~kBlockUnchanged;
}

void PCode_InsertBefore(PCode* instr, PCode* added) {
  Link(instr->block, instr->prev, added, instr);
}

void PCode_InsertAfter(PCode* instr, PCode* added) {
  Link(instr->block, instr, added, instr->next);
}

void PCode_FlagLastInstruction(PCodeFlags flags) { gPCode.current->last->flags |= flags; }

PCodeLabel* PCode_NewLabel() {
  PCodeLabel* label = functionPool.New<PCodeLabel>();
  label->id = gPCode.labelCount++;
  return label;
}

PCodeBlock* PCode_NewBlock() { return gPCode.current = NewBlockBetween(gPCode.current, nullptr); }

PCodeBlock* PCode_InsertBlockBefore(PCodeBlock* follower) {
  return follower->prev = NewBlockBetween(follower->prev, follower);
}

PCodeLabel* PCode_LabelOf(PCodeBlock* block) {
  if (!block->labels) PCode_PlaceLabel(block, PCode_NewLabel());
  return block->labels;
}

void PCode_PlaceLabel(PCodeBlock* block, PCodeLabel* label) {
  for (PCodeEdge* edge = label->placed ? nullptr : label->waiting; edge;) {
    PCodeEdge* const next = edge->nextWaiting;
    edge->block = block;
    edge = next;
  }
  label->block = block;
  label->placed = true;
  label->next = block->labels;
  block->labels = label;
}

void PCode_AddSuccessor(PCodeBlock* block, PCodeLabel* label) {
  if (label->placed) {
    PushEdge(block->successors, label->block);
    return;
  }
  PCodeEdge* edge = PushEdge(block->successors, nullptr);
  edge->nextWaiting = label->waiting;
  label->waiting = edge;
}

void PCode_StartBlock(PCodeLabel* label) {
  if (gPCode.current->count)
    FallThroughTo(label);
  else
    PCode_PlaceLabel(gPCode.current, label);
}

void PCode_EndBlock() { FallThroughTo(PCode_NewLabel()); }

void PCode_BuildPredecessors() {
  for (PCodeBlock* block = gPCode.first; block; block = block->next) block->predecessors = nullptr;
  for (PCodeBlock* block = gPCode.first; block; block = block->next) {
    for (PCodeEdge* edge = block->successors; edge; edge = edge->next)
      PushEdge(edge->block->predecessors, block);
  }
}

void PCode_RemoveUnreachableBlocks() {
  PCode_DepthFirstOrder();
  bool removed = false;
  for (PCodeBlock* block = gPCode.first; block; block = block->next) {
    if ((block->flags & kBlockVisited) || block == gPCode.current) continue;
    block->prev->next = block->next;
    if (block->next) block->next->prev = block->prev;
    block->predecessors = nullptr;
    removed = true;
  }
  if (removed) PCode_BuildPredecessors();
}

void PCode_DepthFirstOrder() {
  struct Visit {
    PCodeBlock* block;
    PCodeEdge* nextEdge;
  };
  std::vector<Visit> stack;
  auto enter = [&](PCodeBlock* block) {
    block->flags |= kBlockVisited;
    stack.push_back({block, block->successors});
  };

  size_t position = gPCode.blockCount;
  gPCode.depthFirstOrder = {functionPool.NewArray<PCodeBlock*>(position), position};
  for (PCodeBlock* block = gPCode.first; block; block = block->next) block->flags &= ~kBlockVisited;
  enter(gPCode.first);
  while (!stack.empty()) {
    Visit& top = stack.back();
    if (PCodeEdge* edge = top.nextEdge) {
      top.nextEdge = edge->next;
      if (!(edge->block->flags & kBlockVisited)) enter(edge->block);
    } else {
      gPCode.depthFirstOrder[--position] = top.block;
      stack.pop_back();
    }
  }
}

int32_t PCode_ComputeBlockOffsets() {
  int32_t offset = 0;
  for (PCodeBlock* block = gPCode.first; block; block = block->next) {
    block->codeOffset = offset;
    offset += block->count * kInstructionSize;
  }
  return offset;
}
