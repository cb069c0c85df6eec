// The instructions of the function being compiled, as one singly linked list in the per-function
// pool. Selection appends to it, the later passes rewrite it in place, and the encoder reads it.
#pragma once

#include <cstdint>

#include "common/support/MemPool.h"
#include "compiler/x86/instructions/Opcodes.h"

struct CodeLabel;
struct ExceptionAction;
struct ObjectRecord;

// The physical registers, in encoding order. With size BYTE the numbers 4 to 7 mean AH to BH.
constexpr int32_t kEax = 0, kEcx = 1, kEdx = 2, kEbx = 3, kEsp = 4, kEbp = 5, kEsi = 6, kEdi = 7;
constexpr int32_t kAh = 4;
constexpr int32_t kFirstVirtualRegister = 8;
constexpr int32_t kNoRegister = -1;

// Where the epilogue starts. The function's other labels are numbered from 1.
constexpr int32_t kExitLabel = 0;

constexpr int32_t kWordBytes = 4;  // of a register and of a stack slot
constexpr uint8_t kMaxLoopDepth = 3;

// An instruction that has no size carries Byte.
enum class X86SizeCode : int8_t { Short = -3, Near, Far, Byte, Word, Dword, Qword, Tbyte, Fword };

enum class X86OperandKind : uint8_t {
  None,
  Immediate,        // disp
  AbsoluteMemory,   // [disp]
  Register,         // reg
  RegisterMemory,   // [reg + disp]
  FpuStack,         // ST(reg)
  Label,            // label reg + disp; with an index, an entry of the table at that label
  SymbolAddress,    // OFFSET reference reg + disp
  SymbolMemory,     // [reference reg + disp]
  FrameSlot,        // the frame at offset disp, until register allocation has laid it out
  VirtualRegister,  // reg
  VirtualMemory,    // [virtual register reg + disp]
  ThreadMemory,     // [index + the offset of reference reg in its section + disp]
  SegmentRegister,  // reg: ES, CS, SS, DS, FS, GS
  MmxRegister,      // reg
  // Only in inline assembly that has not been appended yet.
  LocalRef,  // becomes the FrameSlot of the local that it names
  LabelRef,  // becomes the Label of the label that it names
};

// The kinds as bits, so that a question about several of them is one test.
constexpr uint32_t Oper_KindBit(X86OperandKind kind) {
  return uint32_t{1} << static_cast<int>(kind);
}
constexpr uint32_t kRegisterKinds =
    Oper_KindBit(X86OperandKind::Register) | Oper_KindBit(X86OperandKind::VirtualRegister);
constexpr uint32_t kLabelKinds =
    Oper_KindBit(X86OperandKind::Label) | Oper_KindBit(X86OperandKind::LabelRef);
constexpr uint32_t kMemoryKinds =
    Oper_KindBit(X86OperandKind::AbsoluteMemory) | Oper_KindBit(X86OperandKind::RegisterMemory) |
    Oper_KindBit(X86OperandKind::SymbolMemory) | Oper_KindBit(X86OperandKind::FrameSlot) |
    Oper_KindBit(X86OperandKind::VirtualMemory) | Oper_KindBit(X86OperandKind::ThreadMemory) |
    Oper_KindBit(X86OperandKind::LocalRef);
constexpr uint32_t kNumberKinds =
    Oper_KindBit(X86OperandKind::Immediate) | Oper_KindBit(X86OperandKind::SymbolAddress);

// Any memory operand may add `index` << `scale`. A LocalRef, a LabelRef and the Immediate of an
// exception mark name their record by its number in `reg` (Oper_LocalOf and the like), so that an
// operand is 16 bytes, is returned in registers, and an instruction fits a cache line.
struct X86Operand {
  X86OperandKind kind = X86OperandKind::None;
  uint8_t scale = 0;
  bool isParameter = false;  // FrameSlot: based on a parameter, whatever the sign of `disp`
  bool isVolatile = false;   // memory: an instruction that is appended with it is kept
  int32_t reg = 0;
  int32_t index = kNoRegister;  // a physical or a virtual register
  int32_t disp = 0;

  bool Is(X86OperandKind wanted) const { return kind == wanted; }
  bool HasIndex() const { return index != kNoRegister; }

  // Whether it is a general register, physical or virtual.
  bool IsRegister() const { return Oper_KindBit(kind) & kRegisterKinds; }

  bool IsMemory() const {
    const uint32_t bit = Oper_KindBit(kind);
    return (bit & kMemoryKinds) || ((bit & kLabelKinds) && HasIndex());
  }

  // Whether it is encoded as an immediate: a number, or the address of a symbol or a label.
  bool IsConstant() const {
    const uint32_t bit = Oper_KindBit(kind);
    return (bit & kNumberKinds) || ((bit & kLabelKinds) && !HasIndex());
  }

  // The same operand, `bytes` further on. Addresses wrap.
  X86Operand Displaced(int32_t bytes) const {
    X86Operand result = *this;
    result.disp = static_cast<int32_t>(static_cast<uint32_t>(disp) + static_cast<uint32_t>(bytes));
    return result;
  }
};

static_assert(sizeof(X86Operand) == 16);

constexpr int kX86OperandCount = 3;

struct X86Instr {
  X86Instr* next = nullptr;
  X86Opcode opcode = {};
  X86SizeCode size = X86SizeCode::Byte;
  uint8_t loopDepth : 2 = 0;  // at most kMaxLoopDepth
  // No pass may remove, merge or move it: inline assembly, an access to a volatile object, or the
  // store and reload that round a floating value.
  bool keep : 1 = false;
  bool wordDestination : 1 = false;  // of a MOVSX or MOVZX, whose size is that of its source
  // Completes the byte of the fields above, so that a new instruction writes it whole rather than
  // merging it with what was there. Always zero, as a stored instruction has it.
  uint8_t spareBits : 4 = 0;
  int32_t position = 0;                   // its number, from register allocation on
  X86Operand operands[kX86OperandCount];  // the destination first
};

static_assert(sizeof(X86Instr) == 64 && kMaxLoopDepth < 4);

struct InstrList {
  X86Instr* head = nullptr;
  X86Instr* tail = nullptr;
  uint8_t loopDepth = 0;  // what the next one gets
};

extern InstrList gInstrList;

// ---- Operands ----

constexpr X86Operand Oper_MakeImmediate(int32_t value) {
  return {.kind = X86OperandKind::Immediate, .disp = value};
}
constexpr X86Operand Oper_Make(X86OperandKind kind, int32_t reg, int32_t disp = 0) {
  return {.kind = kind, .reg = reg, .disp = disp};
}
constexpr X86Operand Oper_MakeAbsoluteMemory(int32_t address) {
  return Oper_Make(X86OperandKind::AbsoluteMemory, 0, address);
}
constexpr X86Operand Oper_MakeRegister(int32_t reg) {
  return Oper_Make(X86OperandKind::Register, reg);
}
constexpr X86Operand Oper_MakeRegisterMemory(int32_t base, int32_t disp) {
  return Oper_Make(X86OperandKind::RegisterMemory, base, disp);
}
constexpr X86Operand Oper_MakeFpuStack(int32_t depth) {
  return Oper_Make(X86OperandKind::FpuStack, depth);
}
constexpr X86Operand Oper_MakeLabel(int32_t number) {
  return Oper_Make(X86OperandKind::Label, number);
}
constexpr X86Operand Oper_MakeSymbolAddress(int32_t reference, int32_t disp = 0) {
  return Oper_Make(X86OperandKind::SymbolAddress, reference, disp);
}
constexpr X86Operand Oper_MakeSymbolMemory(int32_t reference, int32_t disp = 0) {
  return Oper_Make(X86OperandKind::SymbolMemory, reference, disp);
}
// `offset` is that of a whole variable or slot: positive for a parameter, negative for the rest.
constexpr X86Operand Oper_MakeFrameSlot(int32_t offset) {
  X86Operand slot = Oper_Make(X86OperandKind::FrameSlot, 0, offset);
  slot.isParameter = offset > 0;
  return slot;
}
constexpr X86Operand Oper_MakeVirtualRegister(int32_t reg) {
  return Oper_Make(X86OperandKind::VirtualRegister, reg);
}
constexpr X86Operand Oper_MakeVirtualMemory(int32_t base, int32_t disp = 0) {
  return Oper_Make(X86OperandKind::VirtualMemory, base, disp);
}
constexpr X86Operand Oper_MakeSegmentRegister(int32_t reg) {
  return Oper_Make(X86OperandKind::SegmentRegister, reg);
}
constexpr X86Operand Oper_MakeMmxRegister(int32_t reg) {
  return Oper_Make(X86OperandKind::MmxRegister, reg);
}

// The records that operands name by number. The numbers last for the unit, and the same record
// always has the same number, so that operands that name it compare equal.
X86Operand Oper_MakeLocalRef(ObjectRecord* local);
X86Operand Oper_MakeLabelRef(CodeLabel* label);
// The Immediate 0 of an exception mark, which names the actions that are live at a call.
X86Operand Oper_MakeActions(ExceptionAction* actions);
ObjectRecord* Oper_LocalOf(const X86Operand& localRef);
CodeLabel* Oper_LabelOf(const X86Operand& labelRef);
ExceptionAction* Oper_ActionsOf(const X86Operand& mark);
// Forgets the numbers of the previous unit.
void Oper_BeginUnit();

inline bool Oper_IsPhysicalRegister(const X86Operand& operand) {
  return operand.Is(X86OperandKind::Register);
}
inline bool Oper_IsImmediateValue(const X86Operand& operand, int32_t value) {
  return operand.Is(X86OperandKind::Immediate) && operand.disp == value;
}
// Whether the operand is just a label, without index or displacement.
inline bool Oper_IsPlainLabel(const X86Operand& operand) {
  return operand.Is(X86OperandKind::Label) && !operand.HasIndex() && !operand.disp;
}

// ---- The list ----

// Empties the list.
inline void InstrList_Reset() { gInstrList = {}; }
// Links an instruction that ends the list, and returns it.
inline X86Instr* InstrList_Link(X86Instr* instruction) {
  (gInstrList.tail ? gInstrList.tail->next : gInstrList.head) = instruction;
  return gInstrList.tail = instruction;
}
// Links an instruction at the tail, and returns it.
inline X86Instr* InstrList_Append(X86Instr* instruction) {
  instruction->next = nullptr;
  instruction->loopDepth = gInstrList.loopDepth;
  return InstrList_Link(instruction);
}
// Append a new instruction with no, one or two operands. They are inline: selection appends some
// forty thousand instructions for ten thousand lines, and a call costs a fifth of each.
inline X86Instr* InstrList_Append2(X86Opcode opcode, const X86Operand& destination,
                                   const X86Operand& source, X86SizeCode size) {
  // Made in place, with every flag in the one initializer, so that their byte is written once: a
  // copy of a record that was just written has to wait for the stores.
  const bool isVolatile = destination.isVolatile | source.isVolatile;
  return InstrList_Link(new (functionPool.Alloc(sizeof(X86Instr))) X86Instr{
      .opcode = opcode,
      .size = size,
      .loopDepth = gInstrList.loopDepth,
      .keep = isVolatile && opcode != X86Opcode::Lea,
      .operands = {destination, source, {}},
  });
}
inline X86Instr* InstrList_Append0(X86Opcode opcode) {
  return InstrList_Append2(opcode, {}, {}, X86SizeCode::Byte);
}
inline X86Instr* InstrList_Append1(X86Opcode opcode, const X86Operand& operand, X86SizeCode size) {
  return InstrList_Append2(opcode, operand, {}, size);
}

// Whether two instructions agree in opcode, size and operands. Indexed operands never agree.
bool Oper_SameOperands(const X86Instr& a, const X86Instr& b);
// Sends every jump whose target is a JMP straight to where that leads.
void Oper_ChainJumps();
// Unlinks the JMPs that skip no code.
void Oper_RemoveJumpsToNext();
