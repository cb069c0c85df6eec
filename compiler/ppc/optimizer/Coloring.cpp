// Register allocation by graph colouring, one class at a time. A register with fewer neighbours
// than there are colours can always be coloured last, so it is taken out of the graph; when none is
// left, the one that is cheapest to spill is taken out all the same. The registers are then
// coloured in the opposite order. Those for which no colour is left are spilled, and it all starts
// again.

#include <algorithm>
#include <bit>
#include <cfloat>
#include <queue>
#include <ranges>

#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/ppc/codegen/CodeGen.h"
#include "compiler/ppc/optimizer/Optimizations.h"
#include "compiler/ppc/optimizer/SpillCode.h"
#include "compiler/ppc/optimizer/UseDefChains.h"
#include "compiler/ppc/passes/Effects.h"

namespace {

constexpr Reg kNoColor = -1;
constexpr int32_t kSafeGprDegree = 29;  // there are always this many colours

template <typename T>
using LowestFirst = std::priority_queue<T, std::vector<T>, std::greater<>>;

// One attempt to colour a class.
class ColoringRound {
 public:
  ColoringRound(PCodeArgKind kind, Reg firstTemporary, std::vector<RegisterOwner>& owners)
      : kind_(kind),
        count_(FileOf(kind).nextVirtual),
        firstTemporary_(firstTemporary),
        volatiles_(InterferenceGraph_VolatileColors(kind)),
        owners_(owners),
        graph_(InterferenceGraph_Build(kind)),
        colors_(count_, kNoColor),
        degrees_(count_, kRemoved) {
    owners_.resize(count_);
    for (Reg reg = 0; reg < kPhysicalRegCount; ++reg) colors_[reg] = reg;
  }

  // Returns whether every register has its colour now.
  bool Run() {
    Coloring_CoalescePhysicalCopies();
    Coloring_Simplify();
    std::vector<Reg> spilled = Coloring_Select();
    if (gOptions.sym) AddOtherHalves(spilled);
    if (spilled.empty())
      Coloring_AssignColors();
    else
      Coloring_InsertSpillCode(kind_, spilled, graph_, owners_);
    return spilled.empty();
  }

 private:
  static constexpr int32_t kRemoved = -1;

  void SetColor(Reg reg, Reg color) {
    colors_[reg] = color;
    for (const Reg other : graph_[reg].neighbours)
      graph_[other].physicalNeighbours |= MaskOf(color);
  }

  void Coloring_CoalescePhysicalCopies() {
    PCode_ForEachInstruction([&](const PCode* instr) {
      if (!Effects_IsCopy(instr) || instr->Arg(0).kind != kind_) return;
      Reg plain = instr->Arg(0).reg, colored = instr->Arg(1).reg;
      if (colors_[plain] != kNoColor) std::swap(plain, colored);
      if (colors_[plain] != kNoColor || colors_[colored] == kNoColor) return;
      if (MaskOf(colors_[colored]) & volatiles_ & ~graph_[plain].physicalNeighbours)
        SetColor(plain, colors_[colored]);
    });
  }

  // Simplification

  // With a frame pointer the bound is optimistic, which a spill temporary can't afford.
  int32_t DegreeBound(Reg reg) const {
    if (kind_ == ArgFpr) return kPhysicalRegCount;
    return kSafeGprDegree + (gFunction.hasDynamicFrame && reg < firstTemporary_);
  }

  float SpillRatio(Reg reg) const {
    if (reg >= firstTemporary_) return FLT_MAX;
    const ColorNode& node = graph_[reg];
    const ObjectRecord* owner = owners_[reg].object;
    const bool isTocEntry = owner && owner->dataKind == DataKind::TocEntry;
    const int64_t cost = 2 * node.useWeight + (isTocEntry ? -1 : 1) * node.definitionWeight;
    return static_cast<float>(cost) / static_cast<float>(degrees_[reg]);
  }

  // The registers are swept in rising order again and again. This queue has the ones that a sweep
  // would take out, by the sweep and then by their number.
  using Sweeps = LowestFirst<std::pair<int32_t, Reg>>;

  void Push(Reg reg, int32_t sweep, Reg cursor, Sweeps& sweeps) {
    stack_.push_back(reg);
    degrees_[reg] = kRemoved;
    for (const Reg other : graph_[reg].neighbours) {
      if (degrees_[other] != kRemoved && degrees_[other]-- == DegreeBound(other))
        sweeps.push({sweep + (other < cursor), other});
    }
  }

  void Sweep(Sweeps& sweeps) {
    while (!sweeps.empty()) {
      const auto [sweep, reg] = sweeps.top();
      sweeps.pop();
      Push(reg, sweep, reg, sweeps);
    }
  }

  void Coloring_Simplify() {
    Sweeps sweeps;
    for (Reg reg = kPhysicalRegCount; reg < count_; ++reg) {
      if (colors_[reg] != kNoColor) continue;
      degrees_[reg] = std::popcount(graph_[reg].physicalNeighbours & volatiles_);
      for (const Reg other : graph_[reg].neighbours) degrees_[reg] += colors_[other] == kNoColor;
      if (degrees_[reg] < DegreeBound(reg)) sweeps.push({0, reg});
    }
    Sweep(sweeps);

    // Of equal ratios the highest register comes first. A ratio grows as neighbours are taken out,
    // so a candidate is checked again when its turn has come.
    LowestFirst<std::pair<float, Reg>> candidates;
    for (Reg reg = kPhysicalRegCount; reg < count_; ++reg) {
      if (degrees_[reg] != kRemoved) candidates.push({SpillRatio(reg), -reg});
    }
    while (!candidates.empty()) {
      const float ratio = candidates.top().first;
      const Reg reg = -candidates.top().second;
      candidates.pop();
      if (degrees_[reg] == kRemoved) continue;
      if (SpillRatio(reg) > ratio) {
        candidates.push({SpillRatio(reg), -reg});
      } else {
        Push(reg, 0, 0, sweeps);
        Sweep(sweeps);
      }
    }
  }

  // Selection

  // Returns the registers that get no colour.
  std::vector<Reg> Coloring_Select() {
    RegisterFile& file = FileOf(kind_);
    file.nonVolatileUsed = kind_ == ArgGpr && gFunction.hasDynamicFrame;
    RegMask palette = volatiles_;
    std::vector<Reg> spilled;
    for (const Reg reg : stack_ | std::views::reverse) {
      RegMask allowed = palette & ~graph_[reg].physicalNeighbours;
      // In the symbolics, register 0 would mean that the variable is in the frame.
      if (gOptions.sym && owners_[reg].object) allowed &= ~MaskOf(0);
      if (!allowed && file.nonVolatileUsed < kPhysicalRegCount - file.firstNonVolatile)
        palette |= allowed = MaskOf(kPhysicalRegCount - ++file.nonVolatileUsed);
      if (allowed)
        SetColor(reg, std::countr_zero(allowed));
      else
        spilled.push_back(reg);
    }
    return spilled;
  }

  // The symbolics give a 64-bit variable one place, so its two words go to the frame together.
  void AddOtherHalves(std::vector<Reg>& spilled) const {
    for (size_t i = spilled.size(); i--;) {
      const ObjectRecord* variable = owners_[spilled[i]].object;
      if (!variable || !variable->varInfo->regHi) continue;
      for (const Reg half : {variable->varInfo->reg, variable->varInfo->regHi}) {
        if (colors_[half] != kNoColor) spilled.push_back(half);
      }
    }
  }

  // Renames the registers, in the code and in the variables that are not spilled.
  void Coloring_AssignColors() {
    PCode_ForEachInstruction([&](PCode* instr) {
      for (PCodeArg& arg : instr->Args()) {
        if (arg.kind == kind_) arg.reg = colors_[arg.reg];
      }
      if (Effects_IsCopy(instr) && SameRegister(instr->Arg(0), instr->Arg(1)))
        PCode_RemoveInstruction(instr);
    });
    for (Reg reg = kPhysicalRegCount; reg < count_; ++reg) {
      const RegisterOwner& owner = owners_[reg];
      if (owner.object && *owner.field == reg) *owner.field = colors_[reg];
    }
  }

  const PCodeArgKind kind_;
  const Reg count_;
  const Reg firstTemporary_;  // from here on the registers were made by spilling
  const RegMask volatiles_;
  std::vector<RegisterOwner>& owners_;
  InterferenceGraph graph_;
  std::vector<Reg> colors_;
  std::vector<int32_t> degrees_;  // the neighbours that are still in the graph
  std::vector<Reg> stack_;
};

}  // namespace

void Coloring_ColorRegisters() {
  for (PCodeArgKind kind : {ArgGpr, ArgFpr}) {
    const Reg count = FileOf(kind).nextVirtual;
    if (count == kPhysicalRegCount) continue;
    std::vector<RegisterOwner> owners = RegisterOwners_Collect(kind);
    while (!ColoringRound(kind, count, owners).Run()) continue;
    FileOf(kind).nextVirtual = kPhysicalRegCount;
  }
  gRegisters.useVirtualRegisters = false;
}
