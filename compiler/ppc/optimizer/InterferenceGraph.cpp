// A register interferes with all that are live where it is defined. The graph is kept as lists of
// neighbours, since in a large function nearly every pair of registers is unrelated.

#include "compiler/ppc/optimizer/InterferenceGraph.h"

#include <utility>

#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/ppc/optimizer/UseDefChains.h"
#include "compiler/ppc/passes/Effects.h"

namespace {

// A set of registers that can be listed and emptied in the time of its size.
class LiveSet {
 public:
  explicit LiveSet(Reg count) : places_(count) {}

  RegMask Physical() const { return physical_; }
  std::span<const Reg> Virtual() const { return virtual_; }

  // An entry of places_ may be stale, so it counts only if it lies within the list and the list
  // names the register there. That is why Clear can leave places_ alone.
  bool Has(Reg reg) const {
    if (reg < kPhysicalRegCount) return physical_ & MaskOf(reg);
    return places_[reg] < virtual_.size() && virtual_[places_[reg]] == reg;
  }

  void Add(Reg reg) {
    if (reg < kPhysicalRegCount) {
      physical_ |= MaskOf(reg);
    } else if (!Has(reg)) {
      places_[reg] = static_cast<uint32_t>(virtual_.size());
      virtual_.push_back(reg);
    }
  }

  void Remove(Reg reg) {
    if (reg < kPhysicalRegCount) {
      physical_ &= ~MaskOf(reg);
    } else if (Has(reg)) {
      // The last register fills the gap: from 40, 41, 42, removing 40 leaves 42, 41. If the
      // register is itself the last, it is written over itself before the pop.
      virtual_[places_[virtual_.back()] = places_[reg]] = virtual_.back();
      virtual_.pop_back();
    }
  }

  void Clear() {
    physical_ = 0;
    virtual_.clear();
  }

 private:
  RegMask physical_ = 0;
  std::vector<Reg> virtual_;
  std::vector<uint32_t> places_;
};

// The argument in whose place r0 would be read as zero, or null.
const PCodeArg* BaseOf(const PCode* instr) {
  const Opcode opcode = instr->opcode;
  if (opcode >= Opcode::Dcbf && opcode <= Opcode::Dcbz) return &instr->Arg(0);
  const bool hasBase = (instr->flags & (kPCodeLoad | kPCodeStore)) || opcode == Opcode::Addi ||
                       opcode == Opcode::Addis;
  return hasBase ? &instr->Arg(1) : nullptr;
}

class GraphBuilder {
 public:
  explicit GraphBuilder(PCodeArgKind kind)
      : kind_(kind), count_(FileOf(kind).nextVirtual), graph_(count_), live_(count_) {}

  InterferenceGraph Build() {
    // Solved once, before the walk removes anything. A removal can shorten a life in another
    // block, which leaves edges too many here, but none too few.
    const std::vector<std::vector<Reg>> liveIn = InterferenceGraph_SolveLiveness();
    for (PCodeBlock* block = gPCode.first; block; block = block->next) {
      live_.Clear();
      for (const PCodeEdge* edge = block->successors; edge; edge = edge->next) {
        for (const Reg reg : liveIn[edge->block->id]) live_.Add(reg);
      }
      WalkBlock(block);
    }
    CompleteEdges();
    return std::move(graph_);
  }

 private:
  // Turns the chains' blocks for each register into registers for each block. Physical registers
  // outside the volatile colours are left out.
  std::vector<std::vector<Reg>> InterferenceGraph_SolveLiveness() const {
    std::vector<std::vector<Reg>> liveIn(gPCode.blockCount);
    UseDefChains chains;
    for (Reg reg = 0; reg < count_; ++reg) {
      if (reg < kPhysicalRegCount && !(InterferenceGraph_VolatileColors(kind_) & MaskOf(reg)))
        continue;
      for (const PCodeBlock* block : chains.LiveBlocks(RegisterArg(kind_, reg, kUsed)))
        liveIn[block->id].push_back(reg);
    }
    return liveIn;
  }

  bool InterferenceGraph_IsDeadInstruction(const PCode* instr) const {
    if (instr->flags & kPCodeEssential) return false;
    // The live set follows one class, so a result of another class keeps the instruction. One
    // without results goes, unless it is marked as essential.
    for (const PCodeArg& arg : instr->Args()) {
      if (arg.IsDefined() && (arg.kind != kind_ || live_.Has(arg.reg))) return false;
    }
    return true;
  }

  // The results are still in the live set, so those of one instruction interfere with each other.
  void AddDefinitions(const PCode* instr, int32_t weight) {
    RegMask clobbered = 0;
    // All results go in before the first comes out, so that a result that nobody reads still
    // conflicts with the others.
    for (const PCodeArg& arg : instr->Args()) {
      if (arg.kind == kind_ && arg.IsDefined()) live_.Add(arg.reg);
    }
    for (const PCodeArg& arg : instr->Args()) {
      if (arg.kind != kind_ || !arg.IsDefined()) continue;
      live_.Remove(arg.reg);
      if (!IsVirtual(arg)) {
        clobbered |= MaskOf(arg.reg);
        continue;
      }
      ColorNode& node = graph_[arg.reg];
      node.neighbours.insert(node.neighbours.end(), live_.Virtual().begin(), live_.Virtual().end());
      // A physical result handled earlier in this loop has left the live set by now, and the
      // clobbered mask brings it back.
      node.physicalNeighbours |= live_.Physical() | clobbered;
      node.definitionWeight += weight;
    }
    if (!clobbered) return;
    // What lives across the instruction, a call for example, can't have a colour that it
    // overwrites.
    for (const Reg reg : live_.Virtual()) graph_[reg].physicalNeighbours |= clobbered;
  }

  void AddUses(const PCode* instr, int32_t weight) {
    for (const PCodeArg& arg : instr->Args()) {
      if (arg.kind != kind_ || !arg.IsUsed()) continue;
      live_.Add(arg.reg);
      ColorNode& node = graph_[arg.reg];
      node.useWeight += weight;
      // The address is compared, not the register, since the same register may also stand where r0
      // is read as itself.
      if (&arg == BaseOf(instr)) node.physicalNeighbours |= MaskOf(0);
      // The unwinder reads these after the call.
      if (instr->flags & kPCodeCall)
        node.physicalNeighbours |= InterferenceGraph_VolatileColors(kind_);
    }
  }

  void WalkBlock(PCodeBlock* block) {
    const int32_t weight = gOptions.optimize_for_size ? 1 : block->weight;
    // A removed instruction adds no uses, so those above that only fed it are found dead in turn.
    // The step reads prev after a removal, which must therefore leave that link in place.
    for (PCode* instr = block->last; instr; instr = instr->prev) {
      if (InterferenceGraph_IsDeadInstruction(instr)) {
        PCode_RemoveInstruction(instr);
      } else {
        // Definitions come first: an operand whose life ends here isn't live yet, so it may share
        // its colour with the result.
        AddDefinitions(instr, weight);
        AddUses(instr, weight);
      }
    }
  }

  // So far an edge is listed at the register that was defined, perhaps many times.
  void CompleteEdges() {
    std::vector<Reg> seenBy(count_);
    // Keeps the first entry of each neighbour. A mark is never 0, the initial value, as virtual
    // registers start at kPhysicalRegCount.
    auto removeDuplicates = [&](Reg reg, Reg mark) {
      std::erase_if(graph_[reg].neighbours,
                    [&](Reg other) { return std::exchange(seenBy[other], mark) == mark; });
    };
    std::vector<size_t> listed(count_), added(count_);
    for (Reg reg = kPhysicalRegCount; reg < count_; ++reg) {
      removeDuplicates(reg, reg);
      listed[reg] = graph_[reg].neighbours.size();
      for (const Reg other : graph_[reg].neighbours) ++added[other];
    }
    for (Reg reg = kPhysicalRegCount; reg < count_; ++reg)
      graph_[reg].neighbours.reserve(listed[reg] + added[reg]);
    for (Reg reg = kPhysicalRegCount; reg < count_; ++reg) {
      // Only the entries counted before are mirrored. Those that other registers append meanwhile
      // have their counterpart already.
      for (size_t i = 0; i < listed[reg]; ++i)
        graph_[graph_[reg].neighbours[i]].neighbours.push_back(reg);
    }
    // If 40 and 41 had listed each other, each now has the other twice. The negative marks can't
    // be confused with those that the first pass left in seenBy.
    for (Reg reg = kPhysicalRegCount; reg < count_; ++reg) removeDuplicates(reg, -reg);
  }

  const PCodeArgKind kind_;
  const Reg count_;
  InterferenceGraph graph_;
  LiveSet live_;
};

}  // namespace

InterferenceGraph InterferenceGraph_Build(PCodeArgKind kind) { return GraphBuilder(kind).Build(); }

// Register 0 and the range from firstScratch up to the first nonvolatile register. Coloring starts
// its palette with these.
RegMask InterferenceGraph_VolatileColors(PCodeArgKind kind) {
  const RegisterFile& file = FileOf(kind);
  return MaskOf(0) | MaskOfRange(file.firstScratch, file.firstNonVolatile - 1);
}
