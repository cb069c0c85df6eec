// Allocation goes in rounds: find the live sets, merge the registers of moves, and let each
// register take the first physical one that is free whenever it is live. If some find none they are
// spilled, and the next round also places the scratch registers that their uses need.
#include "compiler/x86/passes/NewRegAll.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "common/support/ByteOrder.h"
#include "common/support/Text.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/x86/assembler/ListingX86.h"
#include "compiler/x86/codegen/NewCG.h"
#include "compiler/x86/passes/Allocation.h"
#include "compiler/x86/passes/Measures.h"

namespace {

using enum X86OperandKind;

constexpr int32_t kColourPreference[] = {kEax, kEdx, kEcx, kEbx, kEsi, kEdi, kEbp};

// The colour of the preference that each mask of forbidden registers leaves first, or none.
constexpr auto kFirstFreeColour = [] {
  std::array<int8_t, 256> first{};
  for (int forbidden = 0; forbidden < int(first.size()); ++forbidden) {
    first[forbidden] = kNoRegister;
    for (int32_t colour : kColourPreference) {
      if (forbidden & MaskOf(colour)) continue;
      first[forbidden] = int8_t(colour);
      break;
    }
  }
  return first;
}();
constexpr uint8_t kWithoutByteForm = kMaskEsp | kMaskEbp | kMaskEsi | kMaskEdi;

enum class Allocator { Colouring, Simple };

Allocation allocation;
int64_t unitSpillTotal = 0;

RegInfo& InfoOf(int32_t reg) { return allocation.registers[reg]; }

int32_t Representative(int32_t reg) {
  int32_t root = reg;
  while (InfoOf(root).state == RegState::Coalesced) root = InfoOf(root).location;
  while (reg != root) reg = std::exchange(InfoOf(reg).location, root);
  return root;
}

bool IsVirtual(const X86Operand& operand) {
  return operand.Is(VirtualRegister) || operand.Is(VirtualMemory);
}

// The registers are compared first, since they seldom agree.
bool DoesNothing(const X86Instr& instr) {
  return instr.operands[0].reg == instr.operands[1].reg && Measure_IsRegisterMove(instr);
}

// Lets `rewrite` see each operand, and unlinks the moves that then do nothing.
template <typename Rewrite>
void RewriteOperands(Rewrite rewrite) {
  gInstrList.tail = nullptr;
  for (X86Instr** link = &gInstrList.head; X86Instr* instr = *link;) {
    for (X86Operand& operand : instr->operands)
      if (!operand.Is(None)) rewrite(operand);
    if (DoesNothing(*instr)) {
      *link = instr->next;
    } else {
      gInstrList.tail = instr;
      link = &instr->next;
    }
  }
}

// Variables

bool FitsRegister(const ObjectRecord* variable) {
  const TypeRecord* type = variable->type;
  const VarInfo* info = variable->varInfo;
  return (IsIntegral(type) || IsPointer(type)) && type->size <= kWordBytes && !info->addressTaken &&
         !info->namedInAssembly;
}

void DescribeVariables() {
  allocation.registers.clear();
  allocation.registers.resize(gNewCG.registerCount);
  allocation.moves.clear();
  allocation.keepsLiveness = false;
  for (int32_t reg = 0; reg < kFirstVirtualRegister; ++reg) {
    InfoOf(reg).state = RegState::Coloured;
    InfoOf(reg).location = reg;
  }
  for (const VariableList* list : {gBody.arguments, gBody.locals}) {
    for (const VariableList* cell = list; cell; cell = cell->next) {
      const VarInfo* info = cell->object->varInfo;
      if (!info->reg) continue;
      InfoOf(info->reg).variableSize = cell->object->type->size;
      if (list == gBody.arguments && cell->object != gNewCG.ecxParameter)
        InfoOf(info->reg).home = info->frameOffset;
    }
  }
}

// Coalescing

// A parameter is never merged away, since the prologue and a spill need its own slot. Returns
// whether the two were merged.
bool TryToMerge(int32_t destination, int32_t source) {
  RegInfo& kept = InfoOf(destination);
  RegInfo& merged = InfoOf(source);
  if (destination == source || merged.home || Liveness_Intersect(kept.live, merged.live))
    return false;
  if (kept.live.size() < merged.live.size()) std::swap(kept.live, merged.live);
  Liveness_Merge(merged.live, kept.live);
  merged.live = {};
  merged.state = RegState::Coalesced;
  merged.location = destination;
  // A temporary may be built from parts, so no narrow write ends the value of what holds one.
  if (kept.variableSize != merged.variableSize) kept.variableSize = kWordBytes;
  return true;
}

// Costs

void ClearMeasures() {
  for (size_t reg = kFirstVirtualRegister; reg < allocation.registers.size(); ++reg) {
    RegInfo& info = InfoOf(reg);
    if (info.state == RegState::Coloured) info.state = RegState::Open;
    info.needsByteRegister = false;
    info.useCount = 0;
    info.spillCost = 0;
    std::ranges::fill(info.partners, kNoRegister);
  }
  allocation.moves.clear();
}

void MeasureRegisters() {
  ClearMeasures();
  for (const X86Instr* instr = gInstrList.head; instr; instr = instr->next)
    Measure_Instruction(allocation, *instr, Measure_IsRegisterMove(*instr));
}

// Merges the registers of the moves that the first scan of liveness found as it measured the
// registers. Most functions merge nothing and have no move that does nothing, and then the measures
// stand; otherwise the instructions change, and are measured again. Liveness has to read them
// again too.
void Coalesce() {
  bool hasMerged = false, hasSelfMoves = false;
  for (const X86Instr* move : allocation.moves) {
    const X86Operand &to = move->operands[0], &from = move->operands[1];
    if (to.Is(VirtualRegister) && from.Is(VirtualRegister))
      hasMerged |= TryToMerge(Representative(to.reg), Representative(from.reg));
    hasSelfMoves |= to.reg == from.reg;
  }
  if (!hasMerged && !hasSelfMoves) return;
  const auto rename = [](X86Operand& operand) {
    if (IsVirtual(operand)) operand.reg = Representative(operand.reg);
    if (operand.HasIndex()) operand.index = Representative(operand.index);
  };
  if (hasMerged)
    RewriteOperands(rename);
  else
    RewriteOperands([](X86Operand&) {});
  allocation.keepsLiveness = false;
  MeasureRegisters();
}

// After spills. The spill code has taken back what the instructions that it rewrote counted, and
// counted what it left in their place, and has found the partners afresh from the moves of the
// round before that still are ones; every other instruction is as it was.
void ResetColours() {
  for (size_t reg = kFirstVirtualRegister; reg < allocation.registers.size(); ++reg) {
    RegInfo& info = InfoOf(reg);
    if (info.state == RegState::Coloured) info.state = RegState::Open;
    if (info.state == RegState::Spilled) info.needsByteRegister = false;
  }
}

// Colours

// Which physical registers are taken at each moment. With lifetimes a live set can be as long as
// its function, so its moments are read and written a word at a time.
class Occupancy {
 public:
  // Each round's moments take the room of the round before, rather than a block of their own.
  Occupancy() : taken_(std::move(spareMoments_)) {
    taken_.assign(WriteMoment(allocation.instructionCount) + 1, 0);
    for (int32_t reg = 0; reg < kFirstVirtualRegister; ++reg) Take(reg, InfoOf(reg).live);
  }
  ~Occupancy() { spareMoments_ = std::move(taken_); }
  Occupancy(const Occupancy&) = delete;
  Occupancy& operator=(const Occupancy&) = delete;

  void Take(int32_t colour, const LiveSet& live) {
    if (!live.empty()) used_ |= MaskOf(colour);
    if (IsWholeFunction(live)) {
      takenThroughout_ |= MaskOf(colour);
      return;
    }
    const uint8_t colourMask = MaskOf(colour);
    for (const Span& span : live) {
      Moment moment = span.first;
      for (; span.last - moment >= kWordMoments; moment += kWordMoments) {
        uint64_t word;
        std::memcpy(&word, &taken_[moment], kWordMoments);
        word |= kEveryMoment * colourMask;
        std::memcpy(&taken_[moment], &word, kWordMoments);
      }
      for (; moment <= span.last; ++moment) taken_[moment] |= colourMask;
    }
  }

  uint8_t ForbiddenFor(const RegInfo& info) const {
    uint8_t mask = gNewCG.useFramePointer ? kMaskEsp | kMaskEbp : kMaskEsp;
    if (info.needsByteRegister) mask |= kWithoutByteForm;
    if (IsWholeFunction(info.live)) return mask | used_;
    if (!info.live.empty()) mask |= takenThroughout_;
    for (const Span& span : info.live) {
      Moment moment = span.first;
      for (; span.last - moment >= kWordMoments && mask != kMaskRegisters; moment += kWordMoments) {
        uint64_t word;
        std::memcpy(&word, &taken_[moment], kWordMoments);
        mask |= Folded(word);
      }
      for (; moment <= span.last && mask != kMaskRegisters; ++moment) mask |= taken_[moment];
    }
    return mask;
  }

  uint8_t Used() const { return used_; }

 private:
  static constexpr Moment kWordMoments = sizeof(uint64_t);
  static constexpr uint64_t kEveryMoment = 0x0101010101010101;

  // What the moments of a word have taken together.
  static uint8_t Folded(uint64_t word) {
    word |= word >> 32;
    word |= word >> 16;
    word |= word >> 8;
    return uint8_t(word);
  }

  static bool IsWholeFunction(const LiveSet& live) {
    return !live.empty() && live.front() == allocation.WholeFunction();
  }

  static inline std::vector<uint8_t> spareMoments_;
  std::vector<uint8_t> taken_;
  uint8_t takenThroughout_ = 0;  // these are left out of `taken_`
  uint8_t used_ = 0;
};

int32_t ChooseColour(const RegInfo& info, uint8_t forbidden) {
  for (int32_t partner : info.partners) {
    if (partner == kNoRegister || InfoOf(partner).state != RegState::Coloured) continue;
    if (!(forbidden & MaskOf(InfoOf(partner).location))) return InfoOf(partner).location;
  }
  return kFirstFreeColour[forbidden];
}

// Each round's order takes the room of the round before, rather than a block of its own.
std::vector<int32_t> spareOrder;

std::vector<int32_t> OrderOfColouring(Allocator allocator, const Occupancy& occupancy) {
  if (allocator == Allocator::Simple)
    return ColouringOrder_ByPriority(allocation, std::move(spareOrder));
  std::vector<uint8_t> forbidden(allocation.registers.size());
  for (size_t reg = kFirstVirtualRegister; reg < forbidden.size(); ++reg)
    forbidden[reg] = occupancy.ForbiddenFor(InfoOf(reg));
  return ColouringOrder_ByGraph(allocation, forbidden);
}

// Returns whether every register found a colour.
bool ColourRegisters(Allocator allocator) {
  Occupancy occupancy;
  bool isComplete = true;
  std::vector<int32_t> order = OrderOfColouring(allocator, occupancy);
  for (int32_t reg : order) {
    RegInfo& info = InfoOf(reg);
    info.location = ChooseColour(info, occupancy.ForbiddenFor(info));
    if (info.location != kNoRegister) {
      info.state = RegState::Coloured;
      occupancy.Take(info.location, info.live);
      continue;
    }
    CError_Assert(!info.isScratch);
    info.state = RegState::Spilled;
    info.location = info.home ? info.home : NewCG_AllocateFrameSlot(kWordBytes);
    if (allocator == Allocator::Colouring) unitSpillTotal += info.spillCost;
    isComplete = false;
  }
  gNewCG.usedRegisters = occupancy.Used();
  spareOrder = std::move(order);
  return isComplete;
}

// The frame

void LayOutFrame() {
  const unsigned saved = gNewCG.usedRegisters & (kMaskEbx | kMaskEsi | kMaskEdi | kMaskEbp);
  gNewCG.calleeSavedBytes = kWordBytes * std::popcount(saved);
  gNewCG.frameSize = -AlignUp(-gNewCG.frameSize, kWordBytes);
  if (gNewCG.useFramePointer) gNewCG.usedRegisters |= kMaskEbp;
}

int32_t BytesPushedBy(const X86Instr& instr) {
  const X86Operand &first = instr.operands[0], &second = instr.operands[1];
  switch (instr.opcode) {
    case X86Opcode::Push: return 1 << int(instr.size);
    case X86Opcode::Pop: return -(1 << int(instr.size));
    case X86Opcode::Call: return second.Is(Immediate) ? -second.disp : 0;
    case X86Opcode::Add:
    case X86Opcode::Sub:
      if (!first.Is(Register) || Effects_WholeRegister(instr, 0) != kEsp) return 0;
      CError_Assert(second.Is(Immediate));
      return instr.opcode == X86Opcode::Sub ? second.disp : -second.disp;
    default: return 0;
  }
}

// What placing does with an operand of each kind: which of its fields come from the colour of its
// register and from its frame slot, as masks, and what kind it becomes. The kinds are as good as
// random from one operand to the next, so the masks select the fields without a branch: any other
// operand reads the colour of register 0, EAX, and keeps its own register and offset.
struct Placement {
  int32_t fromColour, fromSlot, kept;
  X86OperandKind kind;
};

constexpr auto kPlacements = [] {
  std::array<Placement, size_t(LabelRef) + 1> placements{};
  for (size_t kind = 0; kind < placements.size(); ++kind)
    placements[kind] = {0, 0, -1, X86OperandKind(kind)};
  placements[size_t(VirtualRegister)] = {-1, 0, 0, Register};
  placements[size_t(VirtualMemory)] = {-1, 0, 0, RegisterMemory};
  placements[size_t(FrameSlot)] = {0, -1, 0, RegisterMemory};
  return placements;
}();

// Where the frame slots are, at one instruction: the register they are based on, and how far they
// move from the offsets they were given.
struct FramePlace {
  int32_t base;
  int32_t localShift, parameterShift;
};

[[gnu::always_inline]] inline void PlaceOperand(X86Operand& operand, const FramePlace& frame) {
  static_assert(kEax == 0);
  if (operand.Is(None)) return;
  if (operand.HasIndex()) operand.index = InfoOf(operand.index).location;
  const Placement& placement = kPlacements[size_t(operand.kind)];
  const int32_t colour = InfoOf(operand.reg & placement.fromColour).location;
  const int32_t shift = operand.isParameter ? frame.parameterShift : frame.localShift;
  operand.reg = (colour & placement.fromColour) | (frame.base & placement.fromSlot) |
                (operand.reg & placement.kept);
  operand.disp = int32_t(uint32_t(operand.disp) + uint32_t(shift & placement.fromSlot));
  operand.kind = placement.kind;
}

// Gives each register operand its colour and each frame slot its place, in one walk, and unlinks
// the moves that then do nothing.
void PlaceOperands() {
  static_assert(kX86OperandCount == 3);
  const bool tracksPushes = !gNewCG.useFramePointer;
  // Without a frame pointer, no saved EBP lies between the frame and the parameters, and a slot
  // moves with what is pushed.
  FramePlace function = {kEbp, -gNewCG.calleeSavedBytes, 0};
  if (tracksPushes) {
    function.base = kEsp;
    function.localShift += gNewCG.calleeSavedBytes - gNewCG.frameSize;
    function.parameterShift += gNewCG.calleeSavedBytes - gNewCG.frameSize - kWordBytes;
  }
  int32_t depth = 0;
  X86Instr* tail = nullptr;
  for (X86Instr** link = &gInstrList.head; X86Instr* instr = *link;) {
    const int32_t depthBefore = depth;
    if (tracksPushes) depth += BytesPushedBy(*instr);
    // POP works out its address after it has moved ESP.
    const int32_t slotDepth = instr->opcode == X86Opcode::Pop ? depth : depthBefore;
    const FramePlace frame = {function.base, function.localShift + slotDepth,
                              function.parameterShift + slotDepth};
    PlaceOperand(instr->operands[0], frame);
    PlaceOperand(instr->operands[1], frame);
    PlaceOperand(instr->operands[2], frame);
    if (DoesNothing(*instr)) {
      *link = instr->next;
    } else {
      tail = instr;
      link = &instr->next;
    }
  }
  gInstrList.tail = tail;
}

void Allocate(Allocator allocator) {
  DescribeVariables();
  Liveness_ComputeAndMeasure(allocation);
  Coalesce();
  while (!ColourRegisters(allocator)) {
    SpillCode_Insert(allocation);
    Liveness_Compute(allocation);
    ResetColours();
  }
  Liveness_Discard();
  LayOutFrame();
  PlaceOperands();
}

}  // namespace

void NewRegAll_AssignVariableRegisters() {
  for (const VariableList* cell = gBody.locals; cell; cell = cell->next) {
    const ObjectRecord* local = cell->object;
    VarInfo* info = local->varInfo;
    if (info->useWeight <= 0 && !info->namedInAssembly) continue;
    if (FitsRegister(local)) {
      info->reg = NewRegAll_NewVirtualRegister();
    } else {
      const int32_t alignment =
          std::clamp<int32_t>(CMachine_TypeAlignment(local->type), 1, kWordBytes);
      info->frameOffset = NewCG_AllocateFrameSlot(std::max(local->type->size, 1), alignment);
    }
  }
  for (const VariableList* cell = gBody.arguments; cell; cell = cell->next) {
    VarInfo* info = cell->object->varInfo;
    if (info->useWeight > 1 && FitsRegister(cell->object))
      info->reg = NewRegAll_NewVirtualRegister();
  }
}

void NewRegAll_ColourAllocate() { Allocate(Allocator::Colouring); }

void NewRegAll_SimpleAllocate() { Allocate(Allocator::Simple); }

X86Operand NewRegAll_Location(int32_t virtualRegister) {
  const RegInfo& info = InfoOf(Representative(virtualRegister));
  return info.state == RegState::Spilled ? Oper_MakeFrameSlot(info.location)
                                         : Oper_MakeRegister(info.location);
}

void NewRegAll_ReportSpillTotal() {
  const long long total = std::exchange(unitSpillTotal, 0);
  if (ListingX86_IsOpen())
    ListingX86_String(Text_Format("Total cost of all spills: %lld\n", total));
}
