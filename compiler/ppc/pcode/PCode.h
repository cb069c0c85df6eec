// PCode, the machine-level form of one function: a list of basic blocks, each a doubly linked list
// of PowerPC instructions whose operands are still symbolic. Selection creates it, the passes
// rewrite it, and assembly turns it into words. Everything here lives in the per-function pool.
#pragma once

#include <cstdint>
#include <span>

#include "compiler/ppc/pcode/Opcodes.h"

struct ActionRecord;
struct AllocationPlan;
struct ObjectRecord;
struct PCodeBlock;
struct PCodeLabel;

// A register number within its class. 0 to 31 are physical, the rest virtual.
using Reg = int32_t;

inline constexpr int32_t kInstructionSize = 4;

constexpr bool FitsSigned16(int64_t value) { return value >= INT16_MIN && value <= INT16_MAX; }
constexpr bool FitsUnsigned16(int64_t value) { return value >= 0 && value <= UINT16_MAX; }

// The halves of a word for an instruction pair whose second sign-extends its immediate.
constexpr int32_t LowHalf(uint32_t value) { return static_cast<int16_t>(value); }
constexpr int32_t HighAdjusted(uint32_t value) { return LowHalf((value + 0x8000) >> 16); }

enum class PCodeArgKind : uint8_t {
  ArgGpr,
  ArgFpr,
  ArgSpr,
  ArgCrField,
  ArgImmediate,
  ArgSymbol,
  ArgLabel,
};
using enum PCodeArgKind;

// The special registers that appear as arguments. The link register and the FPSCR never do.
inline constexpr Reg kXer = 0;
inline constexpr Reg kCtr = 1;

// How an instruction treats a register. A base register r0 stands for zero and has no access.
using RegAccess = uint8_t;
inline constexpr RegAccess kUsed = 1;
inline constexpr RegAccess kDefined = 2;
inline constexpr RegAccess kUsedAndDefined = kUsed | kDefined;

// The bits of a condition register field.
enum class CrBit : uint8_t { Less, Greater, Equal };

enum class SymbolReference : uint8_t {
  Local = 1,  // the offset counts from the object's frame slot
  Toc,        // a TOC entry or data in the TOC
  TocIndirect,
  Target,  // of a branch or call, or the table of a table jump
};

// An argument. The object of an ArgSymbol and the label of an ArgLabel live in the instruction's
// target word (PCode::Target), which an instruction has one of at most, so that an argument takes
// eight bytes.
struct PCodeArg {
  PCodeArgKind kind;
  RegAccess access;           // registers
  SymbolReference reference;  // ArgSymbol
  union {
    Reg reg;
    int32_t value;   // ArgImmediate, as the instruction reads it: signed or unsigned
    int32_t offset;  // ArgSymbol
  };

  bool IsRegister() const { return kind <= ArgCrField; }
  bool HasTarget() const { return kind == ArgSymbol || kind == ArgLabel; }
  bool IsUsed() const { return access & kUsed; }
  bool IsDefined() const { return access & kDefined; }
};
static_assert(sizeof(PCodeArg) == 8);

// What an ArgSymbol or ArgLabel refers to.
union PCodeTarget {
  ObjectRecord* object;
  PCodeLabel* label;
};

// An argument as an emitter gives it, with what it refers to.
struct PCodeOperand {
  PCodeArg arg;
  PCodeTarget target = {};

  PCodeOperand(PCodeArg arg) : arg(arg) {}  // NOLINT: any argument is an operand
  PCodeOperand(PCodeArg arg, PCodeTarget target) : arg(arg), target(target) {}
};

inline PCodeArg RegisterArg(PCodeArgKind kind, Reg reg, RegAccess access) {
  return {kind, access, {}, {reg}};
}
inline PCodeArg GprArg(Reg reg, RegAccess access) { return RegisterArg(ArgGpr, reg, access); }
inline PCodeArg FprArg(Reg reg, RegAccess access) { return RegisterArg(ArgFpr, reg, access); }
inline PCodeArg SprArg(Reg reg, RegAccess access) { return RegisterArg(ArgSpr, reg, access); }
inline PCodeArg CrArg(Reg reg, RegAccess access) { return RegisterArg(ArgCrField, reg, access); }
inline PCodeArg ImmediateArg(int32_t value) { return {ArgImmediate, 0, {}, {value}}; }
inline PCodeArg BitArg(CrBit bit) { return ImmediateArg(static_cast<int32_t>(bit)); }
inline PCodeOperand SymbolArg(SymbolReference reference, ObjectRecord* object, int32_t offset = 0) {
  return {{ArgSymbol, 0, reference, {offset}}, {.object = object}};
}
inline PCodeOperand LabelArg(PCodeLabel* label) {
  return {{ArgLabel, 0, {}, {}}, {.label = label}};
}

// One instruction. Its arguments follow it in memory, in the order of the assembler's syntax, with
// a memory operand as base and displacement; then come the XER and CR0 where it touches them.
// Selection makes some hundred thousand of these a second and assembly reads them all back, so
// the record is kept to half a cache line.
struct PCode {
  PCode* next;
  PCode* prev;
  PCodeBlock* block;      // null while it is in none
  int32_t useIndex : 24;  // belongs to whichever pass is running; see kUseIndexLimit
  Opcode opcode : 8;
  uint16_t argCount;
  PCodeFlags flags;

  std::span<PCodeArg> Args() {
    return {reinterpret_cast<PCodeArg*>(this + 1), static_cast<size_t>(argCount)};
  }
  std::span<const PCodeArg> Args() const { return const_cast<PCode*>(this)->Args(); }
  PCodeArg& Arg(size_t index) { return Args()[index]; }
  const PCodeArg& Arg(size_t index) const { return Args()[index]; }

  // The object or label of the argument that has one. Only the opcodes that may have such an
  // argument, branches, calls and those with an immediate field, keep this word, in front of the
  // record.
  PCodeTarget& Target() { return reinterpret_cast<PCodeTarget*>(this)[-1]; }
  const PCodeTarget& Target() const { return const_cast<PCode*>(this)->Target(); }
  ObjectRecord* Object() const { return Target().object; }
  PCodeLabel* Label() const { return Target().label; }

  // Of a call: what an exception that passes it must do. Only calls have this word, in front of
  // the target.
  ActionRecord*& CallActions() { return reinterpret_cast<ActionRecord**>(this)[-2]; }
  ActionRecord* CallActions() const { return const_cast<PCode*>(this)->CallActions(); }
};
static_assert(sizeof(PCode) == 32);

// A pass that numbers instructions reports a function that has this many or more as too large,
// rather than let the numbers outgrow PCode::useIndex.
inline constexpr uint32_t kUseIndexLimit = 1u << 23;
inline constexpr char kTooManyInstructions[] =
    "a function holds at most 8,388,607 instructions: split the function";

struct PCodeEdge {
  PCodeEdge* next;
  union {
    PCodeBlock* block;
    PCodeEdge* nextWaiting;  // until the label that it leads to is placed
  };
};

struct PCodeLabel {
  PCodeLabel* next;  // among the labels of its block
  union {
    PCodeBlock* block;   // once it is placed
    PCodeEdge* waiting;  // until then, the edges that lead to it
  };
  int32_t id;
  bool placed;
};

// PCodeBlock::flags.
inline constexpr uint8_t kBlockPrologue = 0x01;
inline constexpr uint8_t kBlockEpilogue = 0x02;
inline constexpr uint8_t kBlockVisited = 0x04;
inline constexpr uint8_t kBlockUnchanged = 0x08;  // set by a pass, cleared by every edit

inline constexpr int32_t kNoPosition = -1;

struct PCodeBlock {
  PCodeBlock* next;
  PCodeBlock* prev;
  PCodeLabel* labels;
  PCodeEdge* predecessors;
  PCodeEdge* successors;
  PCode* first;
  PCode* last;
  int32_t id;
  int32_t position;  // in the source, or kNoPosition
  int32_t codeOffset;
  int32_t weight;
  int32_t count;  // of instructions
  uint8_t flags;
};

struct PCodeFunction {
  PCodeBlock* first = nullptr;
  PCodeBlock* current = nullptr;  // receives the emitted code; after selection, the exit block
  int32_t blockCount = 0;         // above every block id
  int32_t labelCount = 0;
  int32_t weight = 1;                      // of new blocks
  std::span<PCodeBlock*> depthFirstOrder;  // see PCode_DepthFirstOrder
  // By opcode: whether its instructions have room to become record forms, which only the peephole
  // pass and the comparisons that it would otherwise remove make, among other things.
  const AllocationPlan* allocationPlans = nullptr;
};
extern PCodeFunction gPCode;

// Starts a function without blocks, whose instructions may become record forms if so told.
void PCode_InitFunction(bool recordForms);

// An unlinked instruction whose first `argCount` arguments the caller fills. The XER argument of a
// carrying opcode is added, and room is left for PCode_SetRecordForm where the function allows it.
PCode* PCode_NewInstruction(Opcode opcode, int32_t argCount);
// The same with the arguments given. Each call fixes how many, from one to six, so that they are
// copied without a loop, whose length would change from one call to the next.
template <size_t Count>
PCode* PCode_MakeInstruction(Opcode opcode, const PCodeOperand (&args)[Count]);
// The flags of every instruction of the opcode, from a table smaller than the opcode table's.
PCodeFlags PCode_OpcodeFlags(Opcode opcode);
// Whether instructions of the opcode have a target word.
bool PCode_MayHaveTarget(Opcode opcode);
// Fills the argument at `index` and the target word.
void PCode_SetArg(PCode* instr, size_t index, const PCodeOperand& operand);
// An unlinked copy.
PCode* PCode_CopyInstruction(const PCode* instr);
// Gives an instruction another opcode. The caller adapts the arguments.
void PCode_ChangeOpcode(PCode* instr, Opcode opcode);
// Makes the instruction set CR0 from its result, in a function whose instructions have the room.
void PCode_SetRecordForm(PCode* instr);

// Adds an instruction at the end of a block.
void PCode_AppendInstruction(PCodeBlock* block, PCode* instr);
// Unlinks an instruction. Its own links stay, so that a walk can go on from it.
void PCode_RemoveInstruction(PCode* instr);
// Links `added` in front of `instr`.
void PCode_InsertBefore(PCode* instr, PCode* added);
// Links `added` behind `instr`.
void PCode_InsertAfter(PCode* instr, PCode* added);
// Adds flags to the instruction that was emitted last.
void PCode_FlagLastInstruction(PCodeFlags flags);

// A label that is not placed yet.
PCodeLabel* PCode_NewLabel();
// Appends a block and makes it current. No edge leads to it.
PCodeBlock* PCode_NewBlock();
// Links a new, empty block in front of one that is not the first. No edge leads to it.
PCodeBlock* PCode_InsertBlockBefore(PCodeBlock* follower);
// A label of the block, which gets one if it has none.
PCodeLabel* PCode_LabelOf(PCodeBlock* block);
// Puts a label at the start of a block.
void PCode_PlaceLabel(PCodeBlock* block, PCodeLabel* label);
// Adds an edge to the block of a label, which need not be placed yet.
void PCode_AddSuccessor(PCodeBlock* block, PCodeLabel* label);
// Places a label at the current point, ending the current block unless that is empty.
void PCode_StartBlock(PCodeLabel* label);
// Ends the current block, even an empty one; control falls through into a new block.
void PCode_EndBlock();
// The same, unless the current block is empty.
inline void PCode_SplitBlock() {
  if (gPCode.current->count) PCode_EndBlock();
}

// Calls `visit` with each instruction of a block, or of the function. It may remove that one, and
// does not see what it inserts next to it.
template <typename Visitor>
void PCode_ForEachInstruction(PCodeBlock* block, Visitor&& visit) {
  for (PCode *instr = block->first, *next; instr; instr = next) {
    next = instr->next;
    visit(instr);
  }
}
template <typename Visitor>
void PCode_ForEachInstruction(Visitor&& visit) {
  for (PCodeBlock* block = gPCode.first; block; block = block->next)
    PCode_ForEachInstruction(block, visit);
}

// Fills every block's predecessor list from the successor lists.
void PCode_BuildPredecessors();
// Unlinks the blocks that control cannot reach, but for the exit, and drops their edges. It leaves
// the depth-first order up to date.
void PCode_RemoveUnreachableBlocks();
// Fills gPCode.depthFirstOrder with the reachable blocks in reverse postorder. It has blockCount
// entries, of which the leading ones are null when some blocks cannot be reached.
void PCode_DepthFirstOrder();
// Gives every block its code offset and returns the size of the code.
int32_t PCode_ComputeBlockOffsets();
