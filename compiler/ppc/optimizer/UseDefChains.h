// Where each GPR and FPR is used and defined, where it is live, and which definition reaches where.
//
// The chains are a snapshot of the code. Liveness and reaching definitions are worked out for one
// register at a time, on demand and only over the blocks in which it is live, so their cost doesn't
// grow with the product of a function's registers and blocks.
#pragma once

#include <vector>

#include "compiler/ppc/pcode/Registers.h"

inline bool IsDataRegister(const PCodeArg& arg) { return arg.kind <= ArgFpr; }
inline bool IsVirtual(const PCodeArg& arg) {
  return IsDataRegister(arg) && arg.reg >= kPhysicalRegCount;
}

inline RegisterFile& FileOf(PCodeArgKind kind) {
  return kind == ArgFpr ? gRegisters.fpr : gRegisters.gpr;
}

// A use or a definition.
struct UseEntry {
  PCode* instr;  // null for the use of the result at the function's end
  PCodeBlock* block;
  int32_t position;
  bool merges;  // of a definition, once LiveRange was asked: a use may see it or another
};

// A block at whose start a register is live.
struct LiveEntry {
  PCodeBlock* block;
  const UseEntry* definition;  // the only one that reaches the block, or null
};

// Only one can exist at a time: it has the optimizer pool and the instructions' useIndex.
class UseDefChains {
 public:
  UseDefChains();
  ~UseDefChains();

  // Whether the register existed when the snapshot was taken. The other questions assume so.
  bool Knows(const PCodeArg& reg) const { return reg.reg < counts_[reg.kind == ArgFpr]; }

  // In code order.
  std::span<const UseEntry> Uses(const PCodeArg& reg) const { return ChainsOf(reg).uses; }
  std::span<const UseEntry> Definitions(const PCodeArg& reg) const { return ChainsOf(reg).defs; }

  // Positions count the instructions. A block has those from Begin up to End.
  int32_t Begin(const PCodeBlock* block) const { return blocks_[block->id].begin; }
  int32_t End(const PCodeBlock* block) const { return blocks_[block->id].end; }
  // The last definition at a position from `begin` up to `end`, or null.
  const UseEntry* LastDefinition(const PCodeArg& reg, int32_t begin, int32_t end) const;

  // The blocks at whose start the register is live, in no order. Valid until the next question.
  std::span<PCodeBlock* const> LiveBlocks(const PCodeArg& reg);
  // The same in the order of their ids, with what reaches them.
  std::span<const LiveEntry> LiveRange(const PCodeArg& reg);
  // The entry of one block; null if the register is dead there.
  const LiveEntry* LiveAt(const PCodeArg& reg, const PCodeBlock* block);
  // The only definition that an instruction at this position can see of a register that it reads.
  const UseEntry* SoleDefinition(const PCodeArg& reg, const PCodeBlock* block, int32_t position);

 private:
  struct Chains {
    std::span<UseEntry> uses;
    std::span<UseEntry> defs;
    std::span<LiveEntry> range;
    int32_t useCount;
    int32_t defCount;
    bool hasRange;
  };

  // The marks hold the number of the latest walk for which they were true.
  struct BlockState {
    int32_t begin;
    int32_t end;
    int32_t definesMark;
    int32_t liveMark;
    UseEntry* reaching;
  };

  Chains& ChainsOf(const PCodeArg& reg) const { return chains_[reg.kind == ArgFpr][reg.reg]; }
  template <typename Visitor>
  void ForEachOperand(Visitor&& visit);
  void UseDefChains_SolveReachingDefs(Chains& chains);

  Reg counts_[2];
  Chains* chains_[2];
  BlockState* blocks_;
  int32_t walk_ = 0;
  std::vector<PCodeBlock*> live_;
};
