// What the steps of register allocation share.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "common/support/PoolVector.h"
#include "compiler/x86/passes/Effects.h"

// Instruction n reads at moment 2n and writes at moment 2n + 1, so its result may take the register
// of an operand that it uses for the last time. Instruction 0 stands for the prologue.
using Moment = int32_t;
constexpr Moment ReadMoment(int32_t instruction) { return 2 * instruction; }
constexpr Moment WriteMoment(int32_t instruction) { return 2 * instruction + 1; }

// Both ends belong to it.
struct Span {
  Moment first, last;

  bool operator==(const Span&) const = default;
};

// Disjoint spans in ascending order.
using LiveSet = PoolVector<Span, functionPool>;

enum class RegState : uint8_t { Open, Coloured, Spilled, Coalesced };

struct RegInfo {
  RegState state = RegState::Open;
  int32_t location = 0;  // a physical register, a frame offset, or the register it was merged into
  int32_t home = 0;      // a parameter's own stack slot, where it can be spilled for free
  int32_t variableSize = 0;  // 0 for a temporary
  bool isScratch = false;    // carries a spilled value through one instruction

  // Found anew in each round.
  bool needsByteRegister = false;
  int32_t useCount = 0;
  int64_t spillCost = 0;
  int32_t partners[2] = {kNoRegister, kNoRegister};  // a MOV goes if it shares their register
  LiveSet live;
};

struct Allocation {
  std::vector<RegInfo> registers;  // by number, the physical ones included
  int32_t instructionCount = 0;
  // How it numbered the instructions afresh, by their numbers of the round before: the new number
  // of each, and that of the first of the moves that it put in front of it, or its own.
  std::vector<int32_t> newNumbers, newStarts;
  // The stretches of the list, in order, whose instructions name the scratch registers it added.
  std::vector<std::pair<const X86Instr*, const X86Instr*>> scratchStretches;
  // The moves between registers, in the order of the list. The spill code adds none, and turns some
  // into moves to or from a slot.
  std::vector<const X86Instr*> moves;
  // Whether the instructions have changed since the last round of liveness only as the spill code
  // changes them, so that the next round may keep what that one found.
  bool keepsLiveness = false;

  Span WholeFunction() const { return {0, WriteMoment(instructionCount)}; }
};

// Numbers the instructions and finds the live set of every register that isn't spilled. After the
// first round it keeps what it found of the instructions that the spill code leaves alone.
void Liveness_Compute(Allocation& allocation);
// The first round, which also measures the registers of every instruction that it reads, and lists
// the moves between registers.
void Liveness_ComputeAndMeasure(Allocation& allocation);
// Frees what it keeps between rounds, once the function's registers are allocated.
void Liveness_Discard();
// Whether two live sets have a moment in common.
bool Liveness_Intersect(const LiveSet& a, const LiveSet& b);
// Adds a live set to one that it doesn't intersect.
void Liveness_Merge(const LiveSet& source, LiveSet& destination);

// The open registers in the order in which each allocator gives them their colours; the second
// fills the room of an order that is done with, if it is given one.
std::vector<int32_t> ColouringOrder_ByGraph(const Allocation& allocation,
                                            const std::vector<uint8_t>& forbidden);
std::vector<int32_t> ColouringOrder_ByPriority(const Allocation& allocation,
                                               std::vector<int32_t> room = {});

// Replaces the spilled registers by their slots, through scratch registers where that is needed.
// It numbers the instructions afresh, notes where the scratch registers occur, so that the next
// round of liveness reads those instructions alone, and corrects the measures of the registers
// for the instructions that it rewrites and adds.
void SpillCode_Insert(Allocation& allocation);
