// The natural loops of a function, and what is known about each.
#pragma once

#include <deque>
#include <optional>
#include <ranges>

#include "compiler/ppc/optimizer/UseDefChains.h"

// The relation of the induction variable to the limit under which a loop goes on.
enum class CountForm : uint8_t { UpExclusive, DownExclusive, UpInclusive, DownInclusive, NotEqual };

// A loop whose header only compares a register, which each iteration steps once, with a limit.
struct CountedLoop {
  CountForm form;
  bool isUnsigned;
  int32_t step;
  // As the compare reads them. One or both are known.
  std::optional<int64_t> initialValue;
  std::optional<int64_t> limitValue;
  std::optional<int32_t> tripCount;  // when both are
};

struct Loop {
  Loop* parent = nullptr;
  PCodeBlock* header = nullptr;     // which every way into the loop and around it enters
  PCodeBlock* preheader = nullptr;  // the only way in; it ends with a branch
  std::vector<PCodeBlock*> blocks;  // with those of the inner loops
  int32_t instructionCount = 0;
  bool hasCall = false;
  bool usesCtr = false;
  bool hasSync = false;
  bool isSimple = true;            // the body is one straight line
  bool hasIrregularCycle = false;  // one with several entries, which is no loop
  std::optional<CountedLoop> counted;
  // The place of the loop's subtree in a preorder walk of the loop tree, so that containment needs
  // no walk out through the enclosing loops.
  int32_t treeBegin = 0;
  int32_t treeSize = 0;
};

class LoopTree {
 public:
  bool Empty() const { return loops_.empty(); }
  // Each loop comes before the one that encloses it.
  auto InnerFirst() { return loops_ | std::views::reverse; }
  // Null outside all loops.
  Loop* InnermostLoop(const PCodeBlock* block) const { return nodes_[block->id].loop; }
  bool Contains(const Loop& loop, const PCodeBlock* block) const;
  // Whether every path to `b` passes `a`. Neither may be a preheader.
  bool Dominates(const PCodeBlock* a, const PCodeBlock* b) const;

 private:
  friend LoopTree LoopDetection_FindLoops();

  struct Node {
    int32_t order;         // in the depth-first order
    int32_t listPosition;  // a preheader has that of the block after it
    // The place of the block's subtree in a preorder walk of the dominator tree.
    int32_t treeBegin;
    int32_t treeSize;
    Loop* loop;
  };

  bool NumberBlocks();
  void LoopDetection_ComputeDominators();
  void LoopDetection_BuildLoops();
  void LoopDetection_FindLoopBody(PCodeBlock* header);
  void PlaceLoopsInTree();
  PCodeBlock* PlaceForPreheader(const Loop& loop) const;
  void LoopDetection_InsertPreheader(Loop& loop);

  std::vector<Node> nodes_;  // by block id
  std::deque<Loop> loops_;
};

// Finds the loops and gives each a preheader.
LoopTree LoopDetection_FindLoops();
// Fills the instruction counts and the flags.
void LoopInfo_SummarizeAll(LoopTree& loops);
// Fills Loop::counted.
void LoopInfo_RecognizeCountedLoops(LoopTree& loops);
// The only definition of a register that reaches the preheader, where it must be live; or null.
const PCode* LoopInfo_InitialDefinition(UseDefChains& chains, const Loop& loop,
                                        const PCodeArg& reg);

// Calls `visit` with each instruction of a loop. It may remove that one.
template <typename Visitor>
void ForEachInstruction(const Loop& loop, Visitor&& visit) {
  for (PCodeBlock* block : loop.blocks) PCode_ForEachInstruction(block, visit);
}

// What one loop does with each GPR and FPR.
class LoopRegisters {
 public:
  struct Usage {
    PCode* definition = nullptr;  // any of them
    int32_t definitionCount = 0;
    bool hasConstantStep = true;  // every definition adds the same constant to it
    bool isOnlyStepped = true;    // nothing but such additions name it
  };

  // Forgets the previous loop.
  void Scan(const Loop& loop);
  Usage& Of(const PCodeArg& reg);

 private:
  struct Slot {
    Usage usage;
    int32_t scan = 0;
  };

  std::vector<Slot> slots_[2];
  int32_t scan_ = 0;
};
