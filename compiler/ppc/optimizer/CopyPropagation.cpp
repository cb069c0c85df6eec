// Copy propagation. A copy into a virtual register goes away when every use that it reaches sees no
// other definition, and finds the source unchanged.
//
// A copy that feeds another copy stays. So no decision here depends on another, and one snapshot of
// the chains serves them all.

#include <algorithm>

#include "compiler/frontend/model/Objects.h"
#include "compiler/ppc/optimizer/Optimizations.h"
#include "compiler/ppc/optimizer/RegisterOwners.h"
#include "compiler/ppc/optimizer/UseDefChains.h"
#include "compiler/ppc/passes/Effects.h"

namespace {

bool IsCopy(const UseEntry& entry) { return Effects_IsCopy(entry.instr); }

const PCodeArg& SourceOf(const UseEntry& copy) { return copy.instr->Arg(1); }

// The virtual registers of a call are for the unwinder, which looks for them in their variables.
bool MayReplace(const UseEntry& use, const PCodeArg& reg) {
  if (IsCopy(use) || (use.instr->flags & kPCodeCall)) return false;
  return std::ranges::none_of(use.instr->Args(), [&](const PCodeArg& arg) {
    return SameRegister(arg, reg) && arg.access == kUsedAndDefined;
  });
}

class CopyPropagation {
 public:
  bool Run() {
    for (PCodeArgKind kind : {ArgGpr, ArgFpr}) {
      owners_ = RegisterOwners_Collect(kind);
      for (Reg number = kPhysicalRegCount; number < FileOf(kind).nextVirtual; ++number) {
        const PCodeArg reg = RegisterArg(kind, number, kUsed);
        defs_ = chains_.Definitions(reg);
        if (std::ranges::none_of(defs_, IsCopy)) continue;
        FindRemovableCopies(reg);
        CopyPropagation_Propagate(reg);
      }
    }
    return changed_;
  }

 private:
  bool IsRemovable(const UseEntry* def) const { return def && removable_[def - defs_.data()]; }
  void Keep(const UseEntry* def) { removable_[def - defs_.data()] = false; }

  bool SourceChanges(const UseEntry* copy, int32_t begin, int32_t end) const {
    return chains_.LastDefinition(SourceOf(*copy), begin, end);
  }

  void FindRemovableCopies(const PCodeArg& reg) {
    const std::span<const LiveEntry> range = chains_.LiveRange(reg);
    removable_.clear();
    for (const UseEntry& def : defs_) removable_.push_back(IsCopy(def) && !def.merges);

    for (const auto [block, copy] : range) {
      if (IsRemovable(copy) && (SourceChanges(copy, copy->position + 1, chains_.End(copy->block)) ||
                                SourceChanges(copy, chains_.Begin(block), chains_.End(block))))
        Keep(copy);
    }
    for (const UseEntry& use : chains_.Uses(reg)) {
      const UseEntry* copy = chains_.SoleDefinition(reg, use.block, use.position);
      if (!IsRemovable(copy)) continue;
      const bool isLocal = copy->block == use.block && copy->position < use.position;
      if (!MayReplace(use, reg) ||
          (isLocal && SourceChanges(copy, copy->position + 1, use.position)))
        Keep(copy);
    }
  }

  void CopyPropagation_Propagate(const PCodeArg& reg) {
    for (const UseEntry& use : chains_.Uses(reg)) {
      const UseEntry* copy = chains_.SoleDefinition(reg, use.block, use.position);
      if (!IsRemovable(copy)) continue;
      for (PCodeArg& arg : use.instr->Args()) {
        if (SameRegister(arg, reg) && arg.IsUsed()) arg.reg = SourceOf(*copy).reg;
      }
    }
    for (const UseEntry& def : defs_) {
      if (!IsRemovable(&def)) continue;
      if (defs_.size() == 1) MoveVariable(reg.reg, SourceOf(def));
      PCode_RemoveInstruction(def.instr);
      changed_ = true;
    }
  }

  // Lets a debugger find a variable whose register has gone.
  void MoveVariable(Reg from, const PCodeArg& to) {
    RegisterOwner& owner = owners_[from];
    if (!owner.object || owner.object->dataKind != DataKind::Local || !IsVirtual(to) ||
        owners_[to.reg].object)
      return;
    *owner.field = to.reg;
    std::swap(owner, owners_[to.reg]);
  }

  UseDefChains chains_;
  std::vector<RegisterOwner> owners_;
  std::span<const UseEntry> defs_;  // of the register at hand
  std::vector<bool> removable_;     // for each of them
  bool changed_ = false;
};

}  // namespace

bool CopyPropagation_Run() { return CopyPropagation().Run(); }
