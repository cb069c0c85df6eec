// A spilled variable goes to its own slot, where a debugger and the unwinder find it. A TOC entry
// needs none, as it can be loaded again. Other registers share slots where they don't interfere.

#include "compiler/ppc/optimizer/SpillCode.h"

#include <algorithm>
#include <utility>

#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/ppc/codegen/CodeGen.h"
#include "compiler/ppc/codegen/StackFrame.h"
#include "compiler/ppc/optimizer/Insertion.h"
#include "compiler/ppc/optimizer/UseDefChains.h"
#include "compiler/ppc/passes/Effects.h"
#include "compiler/ppc/selection/Operands.h"

namespace {

// Gives every spilled register a place in memory, then rewrites the instructions that name one. A
// register with an owner takes the variable's own place; any other takes the first shared slot
// that none of its neighbours holds. Copies become a load, a store or both, while other
// instructions work on a new temporary that is loaded before them and stored after them as needed.
constexpr int32_t kNoSharedSlot = -1;

// A null object means that the register isn't spilled. sharedSlot is an index into sharedSlots_
// and is set just for registers without an owner.
struct SpillPlace {
  ObjectRecord* object = nullptr;
  int32_t offset = 0;
  int32_t sharedSlot = kNoSharedSlot;
};

ObjectRecord* NewSlot(TypeRecord* type) {
  ObjectRecord* slot = CodeGen_NewLocal(type, CParser_GetUniqueName());
  StackFrame_AllocateLocal(slot);
  return slot;
}

// A narrow variable is kept as a whole word, like a parameter, since the passes may rely on how it
// is extended.
SpillPlace PlaceOfVariable(const RegisterOwner& owner) {
  ObjectRecord* variable = owner.object;
  if (variable->dataKind != DataKind::Local) return {variable};
  VarInfo* info = variable->varInfo;
  const int32_t lowWord = variable->type->size - kWordSize;
  // Clearing reg also marks the variable as placed. When both halves of a pair are spilled, the
  // second call finds 0 here and allocates nothing more.
  if (std::exchange(info->reg, 0) && !info->isParameter) {
    // A one-byte variable has lowWord -3. With its new word at offset 40, frameOffset becomes 43,
    // where the low byte lies, and the place's offset of -3 leads back to the whole word at 40.
    if (lowWord < 0)
      info->frameOffset = NewSlot(&TypeULong)->varInfo->frameOffset - lowWord;
    else
      StackFrame_AllocateLocal(variable);
  }
  // In an eight-byte integer regHi is at offset 0 and reg at 4.
  return {variable, IsFloating(variable->type) || owner.field == &info->regHi ? 0 : lowWord};
}

class Spiller {
 public:
  explicit Spiller(PCodeArgKind kind) : kind_(kind), places_(FileOf(kind).nextVirtual) {}

  void Place(Reg reg, const RegisterOwner& owner) { places_[reg] = PlaceOfVariable(owner); }

  void Place(Reg reg, std::span<const Reg> neighbours) {
    std::vector<bool> isTaken(sharedSlots_.size());
    for (const Reg other : neighbours) {
      if (places_[other].sharedSlot != kNoSharedSlot) isTaken[places_[other].sharedSlot] = true;
    }
    // The lowest free slot wins: if the neighbours hold 0 and 2, this is 1. If all are taken, the
    // index equals the size and a new slot is added.
    const size_t slot = std::find(isTaken.begin(), isTaken.end(), false) - isTaken.begin();
    if (slot == sharedSlots_.size())
      sharedSlots_.push_back(NewSlot(kind_ == ArgFpr ? &TypeDouble : &TypeULong));
    places_[reg] = {sharedSlots_[slot], 0, static_cast<int32_t>(slot)};
  }

  void Rewrite(PCode* instr) {
    if (std::ranges::none_of(instr->Args(), [&](const PCodeArg& arg) { return PlaceOf(arg); }))
      return;
    const SpillPlace* result = PlaceOf(instr->Arg(0));
    // The load of a TOC entry can go because each reader reloads the entry itself. This test comes
    // before the one for copies, which would otherwise store into the entry.
    if (result && instr->Arg(0).IsDefined() && result->object->dataKind == DataKind::TocEntry)
      PCode_RemoveInstruction(instr);
    else if (Effects_IsCopy(instr))
      RewriteCopy(instr);
    else if (instr->flags & kPCodeCall)
      DropExceptionRegisters(instr);
    else
      RewriteOperands(instr);
  }

 private:
  // Null unless the argument is a spilled register.
  const SpillPlace* PlaceOf(const PCodeArg& arg) const {
    // Temporaries made during the rewriting have numbers past the end of places_, so they never
    // count as spilled.
    if (arg.kind != kind_ || static_cast<size_t>(arg.reg) >= places_.size()) return nullptr;
    return places_[arg.reg].object ? &places_[arg.reg] : nullptr;
  }

  void Reload(Reg reg, const SpillPlace& place) const {
    const Operand memory = Operand::In(place.object, place.offset);
    if (kind_ == ArgFpr)
      Operands_LoadFprFromObject(reg, place.object->type, place.object);
    else
      Operands_ReadGpr(reg, memory, &TypeULong);
  }

  void Store(Reg reg, const SpillPlace& place) const {
    const Operand memory = Operand::In(place.object, place.offset);
    if (kind_ == ArgFpr)
      Operands_StoreFpr(reg, memory, place.object->type);
    else
      Operands_StoreGpr(reg, memory, &TypeULong);
  }

  void RewriteCopy(PCode* copy) {
    const SpillPlace *to = PlaceOf(copy->Arg(0)), *from = PlaceOf(copy->Arg(1));
    // With one side spilled, the other side's register is loaded or stored directly. Only a copy
    // from memory to memory needs a temporary.
    const Reg reg = to && from ? FileOf(kind_).Alloc() : copy->Arg(to ? 1 : 0).reg;
    const InsertionPoint point(copy->block, copy->next);
    if (from) Reload(reg, *from);
    if (to) Store(reg, *to);
    PCode_RemoveInstruction(copy);
  }

  void DropExceptionRegisters(PCode* call) const {
    // remove_if moves the kept arguments to the front in their order and returns the tail, so five
    // arguments with two spilled leave an argCount of 3.
    const auto dropped =
        std::ranges::remove_if(call->Args(), [&](const PCodeArg& arg) { return PlaceOf(arg); });
    call->argCount -= static_cast<int32_t>(dropped.size());
  }

  void RewriteOperands(PCode* instr) {
    // Iterates by value, since the inner loop renames the very argument being looked at. All
    // mentions of a register change together, so it gets one temporary even if it is both read and
    // written.
    for (const PCodeArg spilled : instr->Args()) {
      const SpillPlace* place = PlaceOf(spilled);
      if (!place) continue;
      const Reg temporary = FileOf(kind_).Alloc();
      // Must be asked before the renaming, while the instruction still names the spilled register.
      const RegAccess access = Effects_AccessOf(instr, spilled);
      for (PCodeArg& arg : instr->Args()) {
        if (SameRegister(arg, spilled)) arg.reg = temporary;
      }
      if (access & kUsed) {
        const InsertionPoint before(instr);
        Reload(temporary, *place);
      }
      if (access & kDefined) {
        const InsertionPoint after(instr->block, instr->next);
        Store(temporary, *place);
      }
    }
  }

  const PCodeArgKind kind_;
  std::vector<SpillPlace> places_;  // by register
  std::vector<ObjectRecord*> sharedSlots_;
};

}  // namespace

void Coloring_InsertSpillCode(PCodeArgKind kind, std::span<const Reg> spilled,
                              const InterferenceGraph& graph,
                              std::span<const RegisterOwner> owners) {
  Spiller spiller(kind);
  for (const Reg reg : spilled) {
    if (owners[reg].object)
      spiller.Place(reg, owners[reg]);
    else
      spiller.Place(reg, graph[reg].neighbours);
  }
  // Starts only when all places are known, as a copy may name two spilled registers at once.
  PCode_ForEachInstruction([&](PCode* instr) { spiller.Rewrite(instr); });
}
