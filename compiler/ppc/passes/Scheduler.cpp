// The instruction scheduler. It builds the dependence graph of a block from the last instruction to
// the first, then refills the block cycle by cycle with whatever the processor could start,
// preferring what lies on the longest path.

#include <algorithm>
#include <tuple>
#include <vector>

#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/ppc/codegen/Passes.h"
#include "compiler/ppc/passes/Effects.h"
#include "compiler/ppc/passes/ProcessorModels.h"
#include "compiler/ppc/pcode/Registers.h"

namespace {

// Scheduling takes quadratic time, so the block of an enormous statement is done in pieces.
constexpr int32_t kLongestRun = 256;
// Shorter runs keep their order.
constexpr int32_t kShortestRun = 3;
// Bounds the special register numbers that UsersOf accepts.
constexpr Reg kSprCount = 4;

struct SchedEdge;

// ScheduleRun sets only instr, and BuildGraph sets latency and height before they are read. The
// other fields are read first, so the nodes must come from the pool zeroed.
struct SchedNode {
  PCode* instr;
  SchedEdge* successors;
  const SchedNode* latestPredecessor;  // an instruction adds all its edges before the next does
  int32_t latency;
  // The first cycle that the predecessors scheduled so far allow.
  int32_t earliest;
  int32_t height;        // the longest path from here to the end
  int32_t predecessors;  // not scheduled yet
};

struct SchedEdge {
  SchedEdge* next;
  SchedNode* node;
  // The least number of cycles between the starts of the two instructions; 0 keeps their order but
  // lets them start in the same cycle.
  int32_t delay;
};

struct NodeList {
  NodeList* next;
  SchedNode* node;
};

// The next instruction that writes a register, and those that read it before then.
struct RegisterUsers {
  // The graph is built backwards, so this is the nearest writer below the current instruction.
  SchedNode* writer;
  NodeList* readers;
};

struct MemoryAccess {
  SchedNode* node;
  const ObjectRecord* object;  // null for an access through a pointer
  bool reachable;              // through a pointer
};

// The first test drops the edge an instruction would get to itself when it reads a register it
// also writes. The second drops repeats, so that `predecessors` counts each predecessor once.
void Scheduler_AddEdge(SchedNode* from, SchedNode* to, int32_t delay) {
  if (from == to || to->latestPredecessor == from) return;
  to->latestPredecessor = from;
  ++to->predecessors;
  from->successors = optimizerPool.Copy(SchedEdge{from->successors, to, delay});
  // The height of `to` is final here, because later instructions have all their edges before
  // earlier ones get any. A load of latency 2 whose value feeds a last instruction of latency 1
  // gets height 2 + 1 = 3.
  from->height = std::max(from->height, delay + to->height);
}

// Two volatile accesses keep their order even if both are loads; otherwise at least one must be a
// store. Two named accesses conflict when they name the same object, whatever the offsets. If
// either goes through a pointer, a local that no pointer can reach is still independent of it.
bool MustKeepOrder(const MemoryAccess& a, const MemoryAccess& b) {
  const PCodeFlags first = a.node->instr->flags, second = b.node->instr->flags;
  if (first & second & kPCodeVolatile) return true;
  if (!((first | second) & kPCodeStore)) return false;
  return a.object && b.object ? a.object == b.object : a.reachable && b.reachable;
}

// Barriers end a run and stay where they are, so nothing moves across them.
bool IsBarrier(const PCode* instr) { return instr->flags & (kPCodeCall | kPCodeSideEffects); }

class Scheduler {
 public:
  // The tables are sized once for the whole function, by virtual or physical register numbers,
  // depending on whether registers have been allocated yet.
  Scheduler() {
    const bool isVirtual = gRegisters.useVirtualRegisters;
    users_[0].resize(isVirtual ? gRegisters.gpr.nextVirtual : kPhysicalRegCount);
    users_[1].resize(isVirtual ? gRegisters.fpr.nextVirtual : kPhysicalRegCount);
    users_[2].resize(kSprCount);
    users_[3].resize(kCrFieldCount);
  }

  void Scheduler_Block(PCodeBlock* block) {
    // A block of 300 instructions without barriers is done as runs of 256 and 44. `end` isn't part
    // of the run, so it stays in place as the point to insert before.
    for (PCode* end = block->first; end;) {
      int32_t count = 0;
      PCode* first = end;
      for (; end && count < kLongestRun && !IsBarrier(end); end = end->next) ++count;
      if (count >= kShortestRun) ScheduleRun(first, count, end);
      // An empty run means that `end` is itself a barrier; without this step the loop would never
      // get past it.
      if (!count) end = end->next;
    }
    // This frees the nodes, edges and lists of all runs, so by now users_, accesses_ and ready_
    // must hold no pointers to them.
    MemPool_ResetOptimizerPool();
  }

 private:
  // The graph

  RegisterUsers& UsersOf(const PCodeArg& reg) {
    std::vector<RegisterUsers>& users = users_[static_cast<size_t>(reg.kind)];
    CError_Assert(static_cast<size_t>(reg.reg) < users.size());
    return users[reg.reg];
  }

  static bool IsTracked(const PCodeArg& arg) {
    // Reads of the TOC pointer and the frame base would add edges without need, as the prologue
    // and epilogue blocks are not scheduled. The class is tested too, because an FPR can have the
    // same number.
    if (arg.kind == ArgGpr && (arg.reg == kTocPointer || arg.reg == gRegisters.frameBase))
      return false;
    return arg.access;
  }

  void AddRegisterDependences(SchedNode* node, const PCodeArg& reg) {
    RegisterUsers& users = UsersOf(reg);
    const bool isRenamed = reg.kind <= ArgFpr && pipeline_.RenamesRegisters();
    if (reg.IsDefined()) {
      // These later instructions read what this one writes, so they wait for its full latency.
      for (NodeList* cell = users.readers; cell; cell = cell->next)
        Scheduler_AddEdge(node, cell->node, node->latency);
    }
    // The later writer must not overtake this instruction, whether this one reads or writes the
    // register. Renaming removes the wait but not the edge.
    if (users.writer) Scheduler_AddEdge(node, users.writer, isRenamed ? 0 : node->latency);
    // Readers below this write are dropped, since they depend on this instruction and not on
    // earlier writers. An instruction that also reads the register then joins the new list, so an
    // earlier writer finds it there.
    if (reg.IsDefined()) users = {node, nullptr};
    if (reg.IsUsed()) users.readers = optimizerPool.Copy(NodeList{users.readers, node});
  }

  void AddMemoryDependences(SchedNode* node) {
    const ObjectRecord* object = Effects_AccessedObject(node->instr);
    // An access without a named object counts as reachable, as it could touch whatever a pointer
    // can.
    const MemoryAccess access = {node, object, !object || UseDefChains_MayAlias(object)};
    for (const MemoryAccess& later : accesses_) {
      if (MustKeepOrder(access, later)) Scheduler_AddEdge(node, later.node, node->latency);
    }
    accesses_.push_back(access);
  }

  void Scheduler_BuildDependences(SchedNode* node) {
    // The results go first: they must not hide the instruction's own reads from earlier writers.
    for (const bool results : {true, false}) {
      // For addi r3, r3, 1, the write makes the node the writer with no readers, then the read
      // adds it as a reader. In the other order the write would erase that reader.
      for (const PCodeArg& arg : node->instr->Args()) {
        if (IsTracked(arg) && arg.IsDefined() == results) AddRegisterDependences(node, arg);
      }
    }
    if (node->instr->flags & (kPCodeLoad | kPCodeStore)) AddMemoryDependences(node);
  }

  void BuildGraph(std::span<SchedNode> nodes) {
    SchedNode* branch = nodes.back().instr->flags & kPCodeBranch ? &nodes.back() : nullptr;
    greatestHeight_ = 0;
    for (size_t i = nodes.size(); i--;) {
      SchedNode* node = &nodes[i];
      node->height = node->latency = pipeline_.Latency(node->instr);
      Scheduler_BuildDependences(node);
      // Keeps a final branch last. Only nodes without successors need the edge, because the others
      // lead to one of these; for the branch itself, Scheduler_AddEdge ignores the call.
      if (branch && !node->successors) Scheduler_AddEdge(node, branch, 0);
      greatestHeight_ = std::max(greatestHeight_, node->height);
    }

    accesses_.clear();
    // Clears just the entries this run touched, so the next run doesn't link to its nodes and the
    // tables needn't be wiped in full.
    for (const SchedNode& node : nodes) {
      for (const PCodeArg& arg : node.instr->Args()) {
        if (IsTracked(arg)) UsersOf(arg) = {};
      }
    }
  }

  // The schedule

  auto Urgency(const SchedNode* node, int32_t cycle) const {
    // Counts the successors that wait for this instruction alone.
    int32_t released = 0;
    for (const SchedEdge* edge = node->successors; edge; edge = edge->next)
      released += edge->node->predecessors == 1;
    // Starting any later would stretch the schedule past the longest path: with a greatest height
    // of 10, a node of height 7 is critical from cycle 3.
    const bool isCritical = cycle >= greatestHeight_ - node->height;
    const int opcodeClass =
        gRegisters.useVirtualRegisters ? InfoOf(node->instr->opcode).schedulingClass : 0;
    // Compared from left to right, so each value only breaks ties in those before it. The class is
    // negated to prefer lower ones.
    return std::tuple(isCritical, released, node->height, -opcodeClass);
  }

  SchedNode* Scheduler_SelectReady(int32_t cycle) {
    SchedNode* best = nullptr;
    decltype(Urgency(best, cycle)) bestUrgency;
    for (SchedNode* node : ready_) {
      if (node->earliest > cycle || !pipeline_.CanIssue(node->instr)) continue;
      const auto urgency = Urgency(node, cycle);
      // On equal urgency the earlier candidate stays, which keeps program order because ready_ is
      // sorted that way.
      if (best && urgency <= bestUrgency) continue;
      best = node;
      bestUrgency = urgency;
    }
    return best;
  }

  void Scheduler_ReleaseSuccessors(SchedNode* node, int32_t cycle) {
    std::erase(ready_, node);
    for (const SchedEdge* edge = node->successors; edge; edge = edge->next) {
      SchedNode* successor = edge->node;
      // A successor with delay 0 may still start in this cycle, after its predecessor.
      successor->earliest = std::max(successor->earliest, cycle + edge->delay);
      // Nodes of a run lie in one array in program order, so inserting by address keeps ready_
      // sorted.
      if (--successor->predecessors == 0)
        ready_.insert(std::ranges::lower_bound(ready_, successor), successor);
    }
  }

  // Reorders `count` instructions, which `end` follows unless they end their block.
  void ScheduleRun(PCode* instr, int32_t count, PCode* end) {
    // Read first, because removing an instruction detaches it from its block.
    PCodeBlock* block = instr->block;
    const std::span nodes(optimizerPool.NewArray<SchedNode>(count), count);
    for (SchedNode& node : nodes) {
      node.instr = instr;
      PCode_RemoveInstruction(instr);
      // Relies on a removed instruction keeping its `next` link.
      instr = instr->next;
    }
    BuildGraph(nodes);
    for (SchedNode& node : nodes) {
      if (!node.predecessors) ready_.push_back(&node);
    }

    pipeline_.Reset();
    // Edges only lead to later instructions, so there are no cycles and ready_ runs empty only
    // when all nodes are placed. A cycle may pass with nothing started while results are awaited.
    for (int32_t cycle = 0; !ready_.empty(); ++cycle) {
      for (int issued = 0; issued < pipeline_.IssueWidth(); ++issued) {
        SchedNode* node = Scheduler_SelectReady(cycle);
        if (!node) break;
        Scheduler_ReleaseSuccessors(node, cycle);
        end ? PCode_InsertBefore(end, node->instr) : PCode_AppendInstruction(block, node->instr);
        pipeline_.Issue(node->instr);
      }
      pipeline_.Advance();
    }
  }

  Pipeline pipeline_{gOptions.scheduling};
  std::array<std::vector<RegisterUsers>, 4> users_;  // by PCodeArgKind
  std::vector<MemoryAccess> accesses_;               // the later ones
  std::vector<SchedNode*> ready_;                    // in program order
  int32_t greatestHeight_ = 0;
};

}  // namespace

// One Scheduler serves all blocks, so its tables are allocated once. A scheduled block is marked
// unchanged, and a later call skips it for as long as the flag stays set.
void Scheduler_Function() {
  Scheduler scheduler;
  for (PCodeBlock* block = gPCode.first; block; block = block->next) {
    if (block->count < kShortestRun) continue;
    if (block->flags & (kBlockPrologue | kBlockEpilogue | kBlockUnchanged)) continue;
    scheduler.Scheduler_Block(block);
    block->flags |= kBlockUnchanged;
  }
}
