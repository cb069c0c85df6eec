// The peephole optimizer. Knowing which physical registers are live at the end of each block, it
// walks the block backwards, deletes what is dead, and merges an instruction with the one that
// computed its source.

#include <bit>
#include <ranges>

#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/ppc/codegen/Passes.h"
#include "compiler/ppc/passes/Effects.h"
#include "compiler/ppc/selection/InstrSelection.h"

namespace {

using enum Opcode;

// Liveness

// Physical registers of all four classes.
class RegisterSet {
 public:
  bool Has(const PCodeArg& reg) const { return masks_[Class(reg.kind)] & MaskOf(reg.reg); }
  void Add(PCodeArgKind kind, RegMask mask) { masks_[Class(kind)] |= mask; }

  // From what is live after an instruction to what is live before it.
  void StepBack(const PCode* instr) {
    for (const PCodeArg& arg : instr->Args()) {
      if (arg.IsDefined()) masks_[Class(arg.kind)] &= ~MaskOf(arg.reg);
    }
    for (const PCodeArg& arg : instr->Args()) {
      if (arg.IsUsed()) Add(arg.kind, MaskOf(arg.reg));
    }
  }

  // Adds the members of `added` that are not in `except`.
  void Unite(const RegisterSet& added, const RegisterSet& except) {
    for (size_t i = 0; i < masks_.size(); ++i) masks_[i] |= added.masks_[i] & ~except.masks_[i];
  }

  bool operator==(const RegisterSet&) const = default;

 private:
  static size_t Class(PCodeArgKind kind) { return static_cast<size_t>(kind); }

  std::array<RegMask, 4> masks_ = {};
};

struct BlockLiveness {
  RegisterSet def;
  RegisterSet in;  // starts as what the block reads before it writes it
  RegisterSet out;
};

void Peephole_LocalLiveness(const PCodeBlock* block, BlockLiveness& sets) {
  for (const PCode* instr = block->last; instr; instr = instr->prev) {
    sets.in.StepBack(instr);
    for (const PCodeArg& arg : instr->Args()) {
      if (arg.IsDefined()) sets.def.Add(arg.kind, MaskOf(arg.reg));
    }
  }
}

void Peephole_SolveLiveness(BlockLiveness* liveness) {
  for (bool changed = true; changed;) {
    changed = false;
    for (const PCodeBlock* block : gPCode.depthFirstOrder | std::views::reverse) {
      if (!block) break;
      BlockLiveness& sets = liveness[block->id];
      for (const PCodeEdge* edge = block->successors; edge; edge = edge->next)
        sets.out.Unite(liveness[edge->block->id].in, {});
      const RegisterSet before = sets.in;
      sets.in.Unite(sets.out, sets.def);
      changed |= sets.in != before;
    }
  }
}

// Writers

// The patterns follow one source of an instruction: the condition of a branch, else the second
// argument. For each instruction of the block, by its useIndex, this is who wrote that source.
PCode** defTable;

const PCodeArg& SourceOf(const PCode* instr) {
  return instr->Arg(instr->flags & kPCodeBranch ? 0 : 1);
}

void Peephole_BuildDefTable(PCodeBlock* block) {
  PCode* lastWriter[4][kPhysicalRegCount] = {};
  auto writerOf = [&](const PCodeArg& reg) -> PCode*& {
    return lastWriter[static_cast<size_t>(reg.kind)][reg.reg];
  };
  if (static_cast<uint32_t>(block->count) >= kUseIndexLimit)
    CError_LimitExceeded(kTooManyInstructions);
  defTable = optimizerPool.NewArray<PCode*>(block->count);
  int32_t index = 0;
  for (PCode* instr = block->first; instr; instr = instr->next) {
    instr->useIndex = index++;
    if (instr->argCount > 1 && SourceOf(instr).IsUsed())
      defTable[instr->useIndex] = writerOf(SourceOf(instr));
    for (const PCodeArg& arg : instr->Args()) {
      if (arg.IsDefined()) writerOf(arg) = instr;
    }
  }
}

// Null when the source was written before the block.
PCode* WriterOfSource(const PCode* instr) {
  PCode* writer = defTable[instr->useIndex];
  return writer && writer->block ? writer : nullptr;
}

PCode* WriterOfSource(const PCode* instr, Opcode opcode) {
  PCode* writer = WriterOfSource(instr);
  return writer && writer->opcode == opcode ? writer : nullptr;
}

RegAccess AccessBetween(const PCode* first, const PCode* last, const PCodeArg& reg) {
  RegAccess access = 0;
  for (const PCode* instr = first->next; instr != last; instr = instr->next)
    access |= Effects_AccessOf(instr, reg);
  return access;
}

bool Peephole_DefinedBetween(const PCode* first, const PCode* last, const PCodeArg& reg) {
  return AccessBetween(first, last, reg) & kDefined;
}

bool Peephole_UsedBetween(const PCode* first, const PCode* last, const PCodeArg& reg) {
  return AccessBetween(first, last, reg) & kUsed;
}

// Whether nothing but `instr` reads what `writer` computes.
bool IsSoleReader(const PCode* instr, const PCode* writer, const RegisterSet& live) {
  const PCodeArg& result = writer->Arg(0);
  return (!live.Has(result) || (Effects_AccessOf(instr, result) & kDefined)) &&
         !(writer->flags & kPCodeRecord) && !Peephole_UsedBetween(writer, instr, result);
}

// The writer of the source, if it has this opcode and `instr` could do its work as well.
PCode* AbsorbableWriter(const PCode* instr, Opcode opcode, const RegisterSet& live) {
  PCode* writer = WriterOfSource(instr, opcode);
  const bool fits = writer && IsSoleReader(instr, writer, live) &&
                    !Peephole_DefinedBetween(writer, instr, writer->Arg(1));
  return fits ? writer : nullptr;
}

// Deletes the writer; `instr` reads that one's source instead.
bool Absorb(PCode* instr, PCode* writer) {
  instr->Arg(1).reg = writer->Arg(1).reg;
  defTable[instr->useIndex] = defTable[writer->useIndex];
  PCode_RemoveInstruction(writer);
  return true;
}

bool Delete(PCode* instr) {
  PCode_RemoveInstruction(instr);
  return true;
}

// The patterns. Each gets what is live after the instruction, and says whether it changed anything.

using Pattern = bool (*)(PCode* instr, const RegisterSet& live);

bool RemoveSelfMove(PCode* move, const RegisterSet&) {
  return Effects_IsCopy(move) && move->Arg(0).reg == move->Arg(1).reg && Delete(move);
}

// mr a, b; mr b, a
bool RemoveCopyBack(PCode* move, const RegisterSet&) {
  const PCode* copy = WriterOfSource(move, move->opcode);
  return copy && Effects_IsCopy(move) && copy->Arg(1).reg == move->Arg(0).reg &&
         !Peephole_DefinedBetween(copy, move, move->Arg(0)) && Delete(move);
}

// op r, ...; cmpi cr0, r, 0
bool UseRecordForm(PCode* compare, const RegisterSet& live) {
  PCode* writer = WriterOfSource(compare);
  if (compare->Arg(0).reg != 0 || compare->Arg(2).value != 0 || !writer ||
      !(writer->flags & kPCodeHasRecordForm) || AccessBetween(writer, compare, compare->Arg(0)))
    return false;
  // The record form of addi also writes the carry.
  const PCodeArg carry = SprArg(kXer, kUsed);
  if (writer->opcode == Addi && (live.Has(carry) || Peephole_UsedBetween(writer, compare, carry)))
    return false;
  PCode_SetRecordForm(writer);
  return Delete(compare);
}

int ShiftOf(const PCode* rotate) { return rotate->Arg(2).value; }

uint32_t MaskBitsOf(const PCode* rotate) {
  const int begin = rotate->Arg(3).value, end = rotate->Arg(4).value;
  const uint32_t fromBegin = UINT32_MAX >> begin, toEnd = UINT32_MAX << (kWordBits - 1 - end);
  return begin <= end ? fromBegin & toEnd : fromBegin | toEnd;
}

bool MergeRotates(PCode* rotate, const RegisterSet& live) {
  PCode* first = AbsorbableWriter(rotate, Rlwinm, live);
  if (!first) return false;
  const auto mask = InstrSelection_FindRotateMask(std::rotl(MaskBitsOf(first), ShiftOf(rotate)) &
                                                  MaskBitsOf(rotate));
  if (!mask) return false;
  rotate->Arg(2).value = (ShiftOf(first) + ShiftOf(rotate)) % kWordBits;
  rotate->Arg(3).value = mask->begin;
  rotate->Arg(4).value = mask->end;
  return Absorb(rotate, first);
}

// The load has extended its value already, so it can write the extension's destination.
template <Opcode kLoad>
bool LookThroughLoad(PCode* extend, const RegisterSet& live) {
  PCode* load = WriterOfSource(extend, kLoad);
  if (!load || (extend->flags & kPCodeRecord) || !IsSoleReader(extend, load, live) ||
      AccessBetween(load, extend, extend->Arg(0)))
    return false;
  load->Arg(0).reg = extend->Arg(0).reg;
  return Delete(extend);
}

template <Opcode kLoad, int kBits>
bool LookThroughUnsignedLoad(PCode* rotate, const RegisterSet& live) {
  return ShiftOf(rotate) == 0 && rotate->Arg(3).value <= kWordBits - kBits &&
         rotate->Arg(4).value == kWordBits - 1 && LookThroughLoad<kLoad>(rotate, live);
}

// The rotate keeps none of the bits that the extension makes.
template <Opcode kExtend, int kBits>
bool LookThroughExtension(PCode* rotate, const RegisterSet& live) {
  if (std::rotr(MaskBitsOf(rotate), ShiftOf(rotate)) >> kBits) return false;
  PCode* extend = AbsorbableWriter(rotate, kExtend, live);
  return extend && Absorb(rotate, extend);
}

bool CanUpdateBase(const PCode* access) {
  return access->Arg(1).IsUsed() && access->Arg(2).kind == ArgImmediate &&
         !SameRegister(access->Arg(0), access->Arg(1));
}

bool StepsBase(const PCode* add, const PCode* access) {
  return add && Effects_IsStep(add) && add->Arg(0).reg == access->Arg(1).reg;
}

void SetUpdating(PCode* access, bool updates) {
  PCode_ChangeOpcode(access, OpcodeAfter(access->opcode, updates ? 1 : -1));
  access->Arg(1).access = updates ? kUsedAndDefined : kUsed;
}

// lwz d, c(b); addi b, b, c
bool MakePostUpdate(PCode* access, const RegisterSet&) {
  if (!CanUpdateBase(access)) return false;
  PCode* add = access->next;
  while (add && !Effects_AccessOf(add, access->Arg(1))) add = add->next;
  if (!StepsBase(add, access) || add->Arg(2).value != access->Arg(2).value) return false;
  SetUpdating(access, true);
  return Delete(add);
}

// addi b, b, c; lwzu d, e(b)
bool FoldStep(PCode* access, const RegisterSet&) {
  PCode* add = WriterOfSource(access);
  if (!CanUpdateBase(access) || !StepsBase(add, access) ||
      Peephole_UsedBetween(add, access, access->Arg(1)))
    return false;
  const int32_t sum = add->Arg(2).value + access->Arg(2).value;
  if (!FitsSigned16(sum)) return false;
  access->Arg(2).value = sum;
  const bool updates = access->flags & kPCodeUpdate;
  if (updates != (sum != 0)) SetUpdating(access, sum != 0);
  return Absorb(access, add);
}

// addi b, b, c; lwz d, 0(b)
bool MakePreUpdate(PCode* access, const RegisterSet& live) {
  return access->Arg(2).value == 0 && FoldStep(access, live);
}

// lbz a; extsb b, a; cmpi b, 0..127; bt eq
bool CompareUnextendedByte(PCode* branch, const RegisterSet& live) {
  PCode* compare = WriterOfSource(branch);
  if (branch->Arg(1).value != static_cast<int32_t>(CrBit::Equal) || !compare ||
      (compare->opcode != Cmpi && compare->opcode != Cmpli) || compare->Arg(2).value < 0 ||
      compare->Arg(2).value > INT8_MAX || !IsSoleReader(branch, compare, live))
    return false;
  PCode* extend = AbsorbableWriter(compare, Extsb, live);
  return extend && WriterOfSource(extend, Lbz) &&
         !Peephole_UsedBetween(compare, branch, extend->Arg(0)) && Absorb(compare, extend);
}

// Two mulli or two addi.
bool MergeImmediates(PCode* instr, const RegisterSet& live) {
  PCode* first = AbsorbableWriter(instr, instr->opcode, live);
  if (!first || first->Arg(2).kind != ArgImmediate || instr->Arg(2).kind != ArgImmediate)
    return false;
  const int32_t a = first->Arg(2).value, b = instr->Arg(2).value;
  const int32_t merged = instr->opcode == Mulli ? a * b : a + b;
  if (!FitsSigned16(merged)) return false;
  instr->Arg(2).value = merged;
  return Absorb(instr, first);
}

// For each opcode, its patterns in the order in which they are tried.
using PatternChain = std::array<Pattern, 5>;

constexpr auto kPatterns = [] {
  std::array<PatternChain, kOpcodeCount> table = {};
  auto chainOf = [&](Opcode opcode) -> PatternChain& { return table[static_cast<size_t>(opcode)]; };
  chainOf(Mr) = chainOf(Fmr) = {RemoveSelfMove, RemoveCopyBack};
  chainOf(Cmpi) = {UseRecordForm};
  chainOf(Rlwinm) = {MergeRotates, LookThroughUnsignedLoad<Lhz, 16>,
                     LookThroughUnsignedLoad<Lbz, 8>, LookThroughExtension<Extsh, 16>,
                     LookThroughExtension<Extsb, 8>};
  chainOf(Extsh) = {LookThroughLoad<Lha>};
  for (Opcode access : kPlainAccesses) {
    chainOf(access) = {MakePostUpdate, MakePreUpdate};
    chainOf(UpdateForm(access)) = {FoldStep};
  }
  chainOf(Bt) = chainOf(Bf) = {CompareUnextendedByte};
  chainOf(Mulli) = chainOf(Addi) = {MergeImmediates};
  return table;
}();

// The walk

bool TryPatterns(PCode* instr, const RegisterSet& live) {
  for (Pattern pattern : kPatterns[static_cast<size_t>(instr->opcode)]) {
    if (!pattern) break;
    if (pattern(instr, live)) return true;
  }
  return false;
}

bool Peephole_IsDead(const PCode* instr, const RegisterSet& live) {
  if (instr->flags & kPCodeEssential) return false;
  for (const PCodeArg& arg : instr->Args()) {
    if (arg.IsDefined() && (arg.kind == ArgSpr || arg.kind == ArgCrField || live.Has(arg)))
      return false;
  }
  return true;
}

void Peephole_Block(PCodeBlock* block, RegisterSet live) {
  for (PCode* instr = block->last; instr; instr = instr->prev) {
    if (Peephole_IsDead(instr, live)) PCode_RemoveInstruction(instr);
    while (instr->block && TryPatterns(instr, live)) continue;
    if (instr->block) live.StepBack(instr);
  }
}

}  // namespace

void Peephole_Function(ObjectRecord* function) {
  PCode_RemoveUnreachableBlocks();
  BlockLiveness* liveness = optimizerPool.NewArray<BlockLiveness>(gPCode.blockCount);
  for (PCodeArgKind kind : {ArgGpr, ArgFpr})
    liveness[gPCode.current->id].out.Add(kind, Effects_ResultRegisters(function, kind));
  for (PCodeBlock* block = gPCode.first; block; block = block->next)
    Peephole_LocalLiveness(block, liveness[block->id]);
  Peephole_SolveLiveness(liveness);

  for (PCodeBlock* block = gPCode.first; block; block = block->next) {
    if (!block->count) continue;
    Peephole_BuildDefTable(block);
    Peephole_Block(block, liveness[block->id].out);
  }
  MemPool_ResetOptimizerPool();
}
