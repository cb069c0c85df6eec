// Value numbering over extended basic blocks: trees of blocks of which only the root has several
// predecessors. Registers that are known to be equal have the same value number, and so do
// instructions whose operands have. That such an instruction gives that value is true everywhere;
// only who holds a value is undone when the walk backs out of a branch of the tree.

#include <algorithm>
#include <bit>
#include <unordered_map>
#include <utility>

#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/ppc/optimizer/Optimizations.h"
#include "compiler/ppc/optimizer/UseDefChains.h"
#include "compiler/ppc/passes/Effects.h"

namespace {

using enum Opcode;

// All that a scope can change lies in one array of cells. A register, and anything else that has a
// value, is known by its cell. A value is known by the first of the cells that list its holders.
using Cell = int32_t;
using Value = int32_t;

constexpr int kHoldersPerValue = 3;

constexpr Cell kNoHolder = 0;
constexpr Cell kUnknownMemory = 1;    // what accesses through pointers see
constexpr Cell kReachableMemory = 2;  // changes when any object that a pointer can reach may have
constexpr Cell kRoundingMode = 3;
constexpr Cell kFirstCrField = 4;
constexpr Cell kFirstGpr = kFirstCrField + kCrFieldCount;

struct ExpressionKey {
  const ObjectRecord* object;
  Value region;
  Opcode opcode;
  PCodeFlags flags;
  std::array<int32_t, 4> operands;  // values and immediates; for a load, then those of the memory

  bool operator==(const ExpressionKey&) const = default;

  size_t Hash() const {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15;
    uint64_t hash = reinterpret_cast<uintptr_t>(object) + static_cast<uint64_t>(opcode);
    hash = (hash * kMultiplier + region) * kMultiplier;
    for (const uint32_t operand : operands) hash = (hash + operand) * kMultiplier;
    return hash >> 32;
  }
};

struct VnExpression {
  VnExpression* next;
  ExpressionKey key;
  Value value;
};

bool Within(Opcode opcode, Opcode first, Opcode last) { return opcode >= first && opcode <= last; }

bool IsCommutative(Opcode opcode) {
  constexpr Opcode kCommutative[] = {Add, Mullw, And, Or, Xor, Fadd, Fadds, Fmul, Fmuls};
  return std::ranges::count(kCommutative, opcode);
}

// Whether the instruction does no more than compute its first argument from the others.
bool ValueNumbering_IsCandidate(const PCode* instr, bool fullMode) {
  constexpr PCodeFlags kExcluded =
      kPCodeEssential | kPCodeCarry | kPCodeRecord | kPCodeOverflow | kPCodeUpdate;
  const Opcode opcode = instr->opcode;
  if (instr->flags & kExcluded) return false;
  if (instr->flags & kPCodeLoad) return true;
  if (Within(opcode, Cmpi, Cmpl) || Within(opcode, Li, Lis) || Within(opcode, Fcmpu, Fcmpo))
    return fullMode;
  const bool computes = Within(opcode, Add, Subfze) || Within(opcode, Ori, Sraw) || opcode == Not ||
                        Within(opcode, Fabs, Fnmsubs) || Within(opcode, Frsp, Fctiwz);
  return computes && Effects_AccessOf(instr, instr->Arg(0)) == kDefined;
}

bool HasOnePredecessor(const PCodeBlock* block) {
  return block->predecessors && !block->predecessors->next;
}

class ValueNumbering {
 public:
  explicit ValueNumbering(bool fullMode)
      : fullMode_(fullMode),
        firstFpr_(kFirstGpr + gRegisters.gpr.nextVirtual),
        cells_(firstFpr_ + gRegisters.fpr.nextVirtual),
        buckets_(std::bit_ceil(cells_.size())) {}

  bool Run() {
    for (PCodeBlock* block = gPCode.first; block; block = block->next) {
      if (!HasOnePredecessor(block)) ValueNumbering_ProcessExtendedBlock(block);
    }
    return changed_;
  }

 private:
  // Cells and values

  Cell CellOf(const PCodeArg& reg) const {
    return reg.reg + (reg.kind == ArgGpr   ? kFirstGpr
                      : reg.kind == ArgFpr ? firstFpr_
                                           : kFirstCrField);
  }

  Cell CellOf(const ObjectRecord* object) {
    const auto [entry, isNew] = objectCells_.try_emplace(object, static_cast<Cell>(cells_.size()));
    if (isNew) cells_.push_back(0);
    return entry->second;
  }

  Value NewValue() {
    cells_.resize(cells_.size() + kHoldersPerValue, kNoHolder);
    return static_cast<Value>(cells_.size()) - kHoldersPerValue;
  }

  // An unknown value gets its number when it is first asked for.
  Value ValueOf(Cell cell) {
    if (cells_[cell] < region_) {
      const Value value = NewValue();
      cells_[cell] = value;
    }
    return cells_[cell];
  }

  void Set(Cell cell, int32_t contents) {
    undo_.push_back({cell, std::exchange(cells_[cell], contents)});
  }

  // Makes a cell's value unknown, as if the region began here.
  void Kill(Cell cell) { Set(cell, 0); }

  bool Holds(Cell holder, Value value) const {
    return holder != kNoHolder && cells_[holder] == value;
  }

  void ValueNumbering_CopyValue(Cell reg, Value value) {
    Set(reg, value);
    for (Cell place = value; place < value + kHoldersPerValue; ++place) {
      if (cells_[place] == reg || !Holds(cells_[place], value)) return Set(place, reg);
    }
  }

  Cell ValueNumbering_PickHolder(Value value, Cell destination) const {
    if (Holds(destination, value)) return destination;
    for (Cell place = value; place < value + kHoldersPerValue; ++place) {
      if (Holds(cells_[place], value)) return cells_[place];
    }
    return kNoHolder;
  }

  // Expressions

  ExpressionKey KeyOf(const PCode* instr) {
    ExpressionKey key = {nullptr, region_, instr->opcode, instr->flags, {}};
    auto operand = key.operands.begin();
    for (const PCodeArg& arg : instr->Args().subspan(1)) {
      CError_Assert(arg.kind != ArgLabel && operand != key.operands.end());
      if (arg.kind == ArgSymbol) key.object = instr->Object();
      *operand++ = arg.IsUsed() ? ValueOf(CellOf(arg)) : arg.value;
    }
    if (IsCommutative(instr->opcode) && key.operands[0] > key.operands[1])
      std::swap(key.operands[0], key.operands[1]);

    if (instr->flags & kPCodeFloat) *operand = ValueOf(kRoundingMode);
    if (instr->flags & kPCodeLoad) {
      const ObjectRecord* object = Effects_AccessedObject(instr);
      *operand++ = ValueOf(object ? CellOf(object) : kUnknownMemory);
      if (object && UseDefChains_MayAlias(object)) *operand = ValueOf(kReachableMemory);
    }
    return key;
  }

  Value ValueNumbering_FindExpression(const ExpressionKey& key) {
    VnExpression*& bucket = buckets_[key.Hash() & (buckets_.size() - 1)];
    for (const VnExpression* known = bucket; known; known = known->next) {
      if (known->key == key) return known->value;
    }
    bucket = optimizerPool.Copy(VnExpression{bucket, key, NewValue()});
    return bucket->value;
  }

  static PCode* ValueNumbering_MakeCopy(const PCodeArg& destination, Reg source) {
    const PCodeArgKind kind = destination.kind;
    return PCode_MakeInstruction(kind == ArgGpr   ? Mr
                                 : kind == ArgFpr ? Fmr
                                                  : Mcrf,
                                 {destination, RegisterArg(kind, source, kUsed)});
  }

  void ValueNumbering_ProcessExpression(PCode* instr) {
    const PCodeArg& result = instr->Arg(0);
    const Cell destination = CellOf(result);
    const Value value = ValueNumbering_FindExpression(KeyOf(instr));
    if (const Cell holder = ValueNumbering_PickHolder(value, destination)) {
      if (holder != destination)
        PCode_InsertBefore(instr,
                           ValueNumbering_MakeCopy(result, result.reg + holder - destination));
      PCode_RemoveInstruction(instr);
      changed_ = true;
    }
    ValueNumbering_CopyValue(destination, value);
  }

  // Everything else

  void ValueNumbering_KillDefinitions(const PCode* instr) {
    for (const PCodeArg& arg : instr->Args()) {
      if (arg.IsDefined() && arg.kind != ArgSpr) Kill(CellOf(arg));
    }
  }

  void ValueNumbering_KillMemory(const PCode* instr) {
    if (Effects_WritesUnknownMemory(instr)) {
      Kill(kUnknownMemory);
      Kill(kReachableMemory);
    } else if (instr->flags & kPCodeStore) {
      const ObjectRecord* object = Effects_AccessedObject(instr);
      if (UseDefChains_MayAlias(object)) Kill(kUnknownMemory);
      Kill(CellOf(object));
    }
  }

  // The walk

  void ValueNumbering_ProcessBlock(PCodeBlock* block) {
    for (PCode* instr = block->first; instr; instr = instr->next) {
      if (Effects_IsCopy(instr)) {
        ValueNumbering_CopyValue(CellOf(instr->Arg(0)), ValueOf(CellOf(instr->Arg(1))));
      } else if (ValueNumbering_IsCandidate(instr, fullMode_)) {
        ValueNumbering_ProcessExpression(instr);
      } else {
        ValueNumbering_KillDefinitions(instr);
        ValueNumbering_KillMemory(instr);
        if (instr->opcode == Mtfsf) Kill(kRoundingMode);
      }
    }
  }

  void ValueNumbering_UndoScope(size_t checkpoint) {
    for (; undo_.size() > checkpoint; undo_.pop_back())
      cells_[undo_.back().cell] = undo_.back().contents;
  }

  void ValueNumbering_ProcessExtendedBlock(PCodeBlock* root) {
    region_ = NewValue();
    undo_.clear();
    pending_.push_back({root, 0});
    while (!pending_.empty()) {
      const auto [block, checkpoint] = pending_.back();
      pending_.pop_back();
      ValueNumbering_UndoScope(checkpoint);
      ValueNumbering_ProcessBlock(block);
      for (const PCodeEdge* edge = block->successors; edge; edge = edge->next) {
        if (HasOnePredecessor(edge->block)) pending_.push_back({edge->block, undo_.size()});
      }
    }
  }

  struct Change {
    Cell cell;
    int32_t contents;  // before it
  };

  struct Scope {
    PCodeBlock* block;
    size_t checkpoint;  // the length of the undo list at the end of its predecessor
  };

  const bool fullMode_;
  const Cell firstFpr_;
  std::vector<int32_t> cells_;
  std::vector<VnExpression*> buckets_;
  std::unordered_map<const ObjectRecord*, Cell> objectCells_;
  std::vector<Change> undo_;
  std::vector<Scope> pending_;
  Value region_ = 0;  // values below it belong to earlier trees
  bool changed_ = false;
};

}  // namespace

bool ValueNumbering_Run(bool fullMode) {
  const bool changed = ValueNumbering(fullMode).Run();
  MemPool_ResetOptimizerPool();
  return changed;
}
