// Live sets, from the flow graph of the instruction list. Each register is followed backwards from
// its uses to its definitions, so the work is proportional to the size of the result.
//
// Allocation asks for them again after every round of spills. The spill code only takes the spilled
// registers out of their instructions, brings in scratch registers, and adds moves that neither
// start nor end a block, so the flow graph and every other register's occurrences stay as they
// were. The later rounds therefore take the numbers that the spill code gave the instructions, move
// the occurrences they kept to them, and read only the instructions that name a scratch register,
// for its occurrences.
// Coalescing, which renames registers and unlinks moves, makes the next round read every
// instruction again.
#include <algorithm>
#include <bit>
#include <unordered_map>
#include <vector>

#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/ExceptionAction.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/x86/codegen/NewCG.h"
#include "compiler/x86/passes/Allocation.h"
#include "compiler/x86/passes/Measures.h"

namespace {

constexpr int32_t kNone = -1;
constexpr Moment kNever = INT32_MAX;
constexpr int kMaxWrittenOperands = 2;  // of an exchange

template <class T>
using List = std::vector<T>;

struct Block {
  Span span;
  int32_t firstEdge = kNone;  // of those that lead to it

  // For the register being followed; each is valid when it holds that register's number.
  int32_t liveOut = kNone;
  int32_t liveIn = kNone;
  int32_t defines = kNone;
  Moment lastDefinition = 0;
};

struct Edge {
  int32_t from;
  int32_t next;
};

// It names its instruction rather than a moment, so that it keeps its place when a later round
// renumbers the instructions.
struct Occurrence {
  enum Kind : uint8_t { Use, Definition, Touch };  // Touch: occupies the register, and no more

  Occurrence* next;  // of the same register
  const X86Instr* instr;
  int32_t block;
  Kind kind;

  Moment moment() const {
    return kind == Definition ? WriteMoment(instr->position) : ReadMoment(instr->position);
  }
};

// The opcodes that NoteControlFlow looks at; most instructions are none of them.
constexpr bool IsFlowOpcode(X86Opcode opcode) {
  return opcode == X86Opcode::Label || opcode == X86Opcode::ExceptionMark ||
         opcode == X86Opcode::Dd || Opcode_IsJump(opcode) || Opcode_IsReturn(opcode);
}
constexpr bool kIsFlowOpcode[] = {
#define X86_OPCODE(name, ...) IsFlowOpcode(X86Opcode::name),
#include "compiler/x86/instructions/Opcodes.def"
#undef X86_OPCODE
};

// What the occurrences in the prologue name.
const X86Instr kPrologue = {};

// What the scan does with a register that an instruction names.
enum class Tracking : uint8_t {
  Ignored,      // ESP, EBP as the frame pointer, and later all but the new scratch registers
  Occurs,       // a variable that is live throughout wherever it occurs
  Occurrences,  // the rest, followed one occurrence at a time
};

// The occurrences of one register, in code order, and what the scan does with the next.
struct Chain {
  Occurrence* first = nullptr;
  Occurrence* last = nullptr;
  Moment firstDefinition = kNever;
  bool occurs = false;  // also where the occurrences are not kept
  // Every span of a virtual register runs from a definition in its block: the register is never
  // live where a block starts.
  bool staysInBlocks = false;
  Tracking tracking = Tracking::Occurrences;
};

// Only the optimizer's lifetime analysis lets variables share a register, so that a debugger can
// show them at any point of an unoptimized function.
bool VariablesHaveLifetimes() {
  const OptimizerOptions& optimizer = gOptions.optimizer;
  return (optimizer.size || optimizer.speed) && (optimizer.lifetimes || optimizer.deadstore);
}

class LivenessFinder {
 public:
  void Run(Allocation& allocation, bool measures) {
    measures_ = measures;
    const bool isRenumbered = allocation.keepsLiveness;
    if (isRenumbered) {
      Renumber(allocation);
    } else {
      Reset(allocation);
      ScanFunction();
      for (const auto& [from, label] : jumps_)
        if (blockOfLabel_[label] != kNone) AddEdge(from, blockOfLabel_[label]);
    }
    FollowRegisters(isRenumbered);
    allocation.keepsLiveness = true;
  }

 private:
  void Reset(Allocation& allocation) {
    MemPool_ResetOptimizerPool();
    allocation_ = &allocation;
    number_ = 0;
    currentBlock_ = kNone;
    unreadWrites_ = 0;
    hasUnknownFlow_ = false;
    variablesHaveLifetimes_ = VariablesHaveLifetimes();
    blocks_.clear();
    edges_.clear();
    blockOfLabel_.assign(gNewCG.labelCount, kNone);
    jumps_.clear();
    chains_.assign(allocation.registers.size(), {});
    nextRelevant_.clear();
    if (!variablesHaveLifetimes_)
      for (size_t reg = 0; reg < chains_.size(); ++reg)
        if (allocation.registers[reg].variableSize != 0) chains_[reg].tracking = Tracking::Occurs;
    chains_[kEsp].tracking = Tracking::Ignored;
    if (gNewCG.useFramePointer) chains_[kEbp].tracking = Tracking::Ignored;
  }

  // The flow graph and the occurrences

  void AddEdge(int32_t from, int32_t to) {
    edges_.push_back({from, blocks_[to].firstEdge});
    blocks_[to].firstEdge = int32_t(edges_.size()) - 1;
  }

  void StartBlock(bool isFallenInto) {
    // Made in place, field by field: a copy of a record just put together on the stack would wait
    // for the narrower stores that made it.
    Block& block = blocks_.emplace_back();
    block.span.first = block.span.last = ReadMoment(number_);
    ++currentBlock_;
    if (isFallenInto) AddEdge(currentBlock_ - 1, currentBlock_);
    unreadWrites_ = 0;
  }

  void Note(Occurrence::Kind kind, int32_t reg, Moment moment) {
    Chain& chain = chains_[reg];
    chain.occurs |= chain.tracking != Tracking::Ignored;
    if (chain.tracking != Tracking::Occurrences) return;
    auto* occurrence = optimizerPool.Copy(Occurrence{nullptr, instr_, currentBlock_, kind});
    chain.last = (chain.last ? chain.last->next : chain.first) = occurrence;
    if (kind == Occurrence::Definition)
      chain.firstDefinition = std::min(chain.firstDefinition, moment);
  }
  void NoteUse(int32_t reg) {
    Note(Occurrence::Use, reg, ReadMoment(number_));
    if (reg < kFirstVirtualRegister) unreadWrites_ &= ~MaskOf(reg);
  }
  void NoteDefinition(int32_t reg) { Note(Occurrence::Definition, reg, WriteMoment(number_)); }

  // Whether a write leaves a part of the register that may still be wanted. The upper bits of a
  // char or short are garbage unless something has just set them.
  bool KeepsRest(int32_t reg, X86SizeCode size) const {
    if (size != X86SizeCode::Byte && size != X86SizeCode::Word) return false;
    if (reg < kFirstVirtualRegister) return unreadWrites_ & MaskOf(reg);
    const int32_t variableSize = allocation_->registers[reg].variableSize;
    return variableSize == 0 || variableSize > 1 << int(size);
  }

  // What the operands of an instruction leave for its writes.
  struct OperandNotes {
    int32_t written[kMaxWrittenOperands];
    int writtenCount = 0;
    bool namesLabel = false;
  };

  // Notes what an operand reads, and keeps what it writes. Each register operand is decoded once
  // for both, and each operand by its own copy, since their accesses differ by their places.
  template <int index>
  [[gnu::always_inline]] void NoteOperand(const X86Instr& instr, const OpcodeInfo& info,
                                          bool clears, bool onlySaves, OperandNotes& notes) {
    const X86Operand& operand = instr.operands[index];
    if (operand.Is(X86OperandKind::None)) return;
    if (operand.HasIndex()) NoteUse(operand.index);
    int32_t reg;
    switch (operand.kind) {
      case X86OperandKind::Label: notes.namesLabel = true; return;
      case X86OperandKind::RegisterMemory:
      case X86OperandKind::VirtualMemory: return NoteUse(operand.reg);
      case X86OperandKind::VirtualRegister: reg = operand.reg; break;
      case X86OperandKind::Register: reg = Effects_WholeRegister(instr, info, index); break;
      default: return;
    }
    const OperandAccess access = Effects_Access(instr, info, index);
    const bool isRead = access != OperandAccess::Write && !clears;
    if (isRead || KeepsRest(reg, Effects_OperandSize(instr, info, index))) NoteRead(reg, onlySaves);
    if (index < kMaxWrittenOperands && access != OperandAccess::Read)
      notes.written[notes.writtenCount++] = reg;
  }

  // Assembly saves registers without caring what they hold.
  [[gnu::always_inline]] void NoteRead(int32_t reg, bool onlySaves) {
    if (onlySaves && reg < kFirstVirtualRegister)
      return Note(Occurrence::Touch, reg, ReadMoment(number_));
    NoteUse(reg);
  }

  // Notes what an instruction reads, and then what it writes. Returns whether an operand is a
  // label. Both the scan and the later rounds run it for each instruction that they read, so it
  // stays inline in both.
  [[gnu::always_inline]] bool NoteInstruction(const X86Instr& instr, const OpcodeInfo& info) {
    static_assert(kX86OperandCount == 3);
    const ImplicitEffects implicit = Effects_Implicit(instr, info);
    const bool onlySaves =
        instr.keep && (instr.opcode == X86Opcode::Push || instr.opcode == X86Opcode::Pusha);
    const bool clears = Effects_ClearsRegister(instr);
    OperandNotes notes;
    NoteOperand<0>(instr, info, clears, onlySaves, notes);
    NoteOperand<1>(instr, info, clears, onlySaves, notes);
    NoteOperand<2>(instr, info, clears, onlySaves, notes);
    for (unsigned rest = implicit.reads & kMaskRegisters; rest; rest &= rest - 1)
      NoteRead(std::countr_zero(rest), onlySaves);

    for (unsigned rest = implicit.writes & kMaskRegisters; rest; rest &= rest - 1)
      NoteDefinition(std::countr_zero(rest));
    unreadWrites_ &= ~implicit.writes;
    for (int k = 0; k < notes.writtenCount; ++k) {
      NoteDefinition(notes.written[k]);
      if (notes.written[k] < kFirstVirtualRegister) unreadWrites_ |= MaskOf(notes.written[k]);
    }
    return notes.namesLabel;
  }

  // The register of a variable, unless it lives in the frame.
  int32_t RegisterOf(const ObjectRecord* variable) const {
    int32_t reg = variable ? variable->varInfo->reg : 0;
    if (!reg) return kNoRegister;
    const std::vector<RegInfo>& registers = allocation_->registers;
    while (registers[reg].state == RegState::Coalesced) reg = registers[reg].location;
    return registers[reg].state == RegState::Spilled ? kNoRegister : reg;
  }

  // The first action from here on with a handler or a register variable. Most have neither, and
  // chains can be as long as the function, so the answers are kept.
  ExceptionAction* NextRelevant(ExceptionAction* start) {
    const auto isRelevant = [&](ExceptionAction* action) {
      return action->handler ||
             std::ranges::any_of(action->Variables(), [&](ObjectRecord** variable) {
               return RegisterOf(*variable) != kNoRegister;
             });
    };
    ExceptionAction* action = start;
    while (action && !isRelevant(action)) {
      const auto known = nextRelevant_.find(action);
      action = known == nextRelevant_.end() ? action->next : known->second;
    }
    if (action != start) nextRelevant_[start] = action;
    return action;
  }

  // The unwinder reads the variables that the actions name, and may go on at their handlers.
  bool NoteUnwinding(ExceptionAction* actions) {
    bool hasHandler = false;
    for (auto* action = NextRelevant(actions); action; action = NextRelevant(action->next)) {
      for (ObjectRecord** variable : action->Variables())
        if (const int32_t reg = RegisterOf(*variable); reg != kNoRegister) NoteUse(reg);
      if (!action->handler) continue;
      jumps_.emplace_back(currentBlock_, NewCG_LabelOperand(action->handler).reg);
      hasHandler = true;
    }
    return hasHandler;
  }

  // Returns whether the instruction ends its block. A jump table is a block that leads to each of
  // its entries.
  bool NoteControlFlow(const X86Instr& instr, bool namesLabel) {
    if (!kIsFlowOpcode[int(instr.opcode)]) {
      hasUnknownFlow_ |= namesLabel;
      return false;
    }
    const X86Operand& target = instr.operands[0];
    if (instr.opcode == X86Opcode::Label) return blockOfLabel_[target.reg] = currentBlock_, false;
    if (instr.opcode == X86Opcode::ExceptionMark) return NoteUnwinding(Oper_ActionsOf(target));
    const bool isJump = Opcode_IsJump(instr.opcode);
    if ((isJump || instr.opcode == X86Opcode::Dd) && target.Is(X86OperandKind::Label)) {
      jumps_.emplace_back(currentBlock_, target.reg);
      hasUnknownFlow_ |= target.disp != 0 || (instr.keep && target.HasIndex());
    } else {
      hasUnknownFlow_ |= namesLabel;
    }
    return isJump || Opcode_IsReturn(instr.opcode);
  }

  // The prologue loads all register parameters while ECX may still hold `this`.
  void ScanEntry() {
    instr_ = &kPrologue;
    StartBlock(false);
    if (gNewCG.ecxParameter) NoteDefinition(kEcx);
    for (int32_t reg = kFirstVirtualRegister; reg < gNewCG.firstTemporary; ++reg) {
      const RegInfo& info = allocation_->registers[reg];
      if (info.home && info.state != RegState::Spilled) NoteDefinition(reg);
    }
    blocks_.back().span.last = WriteMoment(number_);
  }

  static bool FallsThrough(const X86Instr& instr) {
    return instr.opcode != X86Opcode::Jmp && instr.opcode != X86Opcode::Dd &&
           !Opcode_IsReturn(instr.opcode);
  }

  // A block's last moment, and whether the one before falls into the next, are asked only where
  // the next block starts.
  void ScanFunction() {
    ScanEntry();
    bool endsBlock = false;
    const X86Instr* previous = nullptr;
    for (X86Instr* instr = gInstrList.head; instr; previous = instr, instr = instr->next) {
      instr->position = ++number_;
      instr_ = instr;
      if (endsBlock || instr->opcode == X86Opcode::Label) {
        blocks_.back().span.last = WriteMoment(number_ - 1);
        StartBlock(!previous || FallsThrough(*previous));
      }
      if (measures_) Measure_Instruction(*allocation_, *instr, Measure_IsRegisterMove(*instr));
      const bool namesLabel = NoteInstruction(*instr, Opcode_Info(instr->opcode));
      endsBlock = NoteControlFlow(*instr, namesLabel);
    }
    blocks_.back().span.last = WriteMoment(number_);
    allocation_->instructionCount = number_;
  }

  // A later round

  // Notes the occurrences of the scratch registers alone; every other register is left out.
  void ScanScratchRegisters(const X86Instr& instr) {
    instr_ = &instr;
    NoteInstruction(instr, Opcode_Info(instr.opcode));
  }

  // A block starts where the moves in front of its first instruction start, and ends where the
  // next one starts. What it noted of the registers of the round before goes.
  void RenumberBlocks() {
    const std::vector<int32_t>& newStarts = allocation_->newStarts;
    blocks_[0].liveOut = blocks_[0].liveIn = blocks_[0].defines = kNone;
    for (size_t index = 1; index < blocks_.size(); ++index) {
      Block& block = blocks_[index];
      block.liveOut = block.liveIn = block.defines = kNone;
      block.span.first = ReadMoment(newStarts[block.span.first / 2]);
      blocks_[index - 1].span.last = block.span.first - 1;
    }
    blocks_.back().span.last = WriteMoment(number_);
  }

  // The stretches come in code order, and so do their blocks.
  void ScanScratchStretches() {
    currentBlock_ = 0;
    const int32_t lastBlock = int32_t(blocks_.size()) - 1;
    for (const auto& [first, last] : allocation_->scratchStretches) {
      for (const X86Instr* instr = first;; instr = instr->next) {
        number_ = instr->position;
        while (currentBlock_ < lastBlock &&
               blocks_[currentBlock_ + 1].span.first <= ReadMoment(number_))
          ++currentBlock_;
        ScanScratchRegisters(*instr);
        if (instr == last) break;
      }
    }
    number_ = allocation_->instructionCount;
  }

  Moment NewMoment(Moment moment) const {
    return 2 * allocation_->newNumbers[uint32_t(moment) / 2] + (moment & 1);
  }

  // The registers that the spill code took out no longer occur. The occurrences of the others
  // follow their instructions to the new numbers, and the scan leaves them out.
  void MoveOccurrences() {
    for (int32_t reg = 0; reg < firstScratch_; ++reg) {
      Chain& chain = chains_[reg];
      if (allocation_->registers[reg].state == RegState::Spilled)
        chain = {};
      else if (chain.firstDefinition != kNever)
        chain.firstDefinition = NewMoment(chain.firstDefinition);
      chain.tracking = Tracking::Ignored;
    }
  }

  void Renumber(Allocation& allocation) {
    allocation_ = &allocation;
    firstScratch_ = int32_t(chains_.size());
    const int32_t registerCount = int32_t(allocation.registers.size());
    chains_.resize(registerCount);
    number_ = allocation.instructionCount;
    MoveOccurrences();
    RenumberBlocks();
    ScanScratchStretches();
  }

  // The live set of one register

  // Most spans start within or just behind the one before, and only lengthen it. It runs for
  // nearly every occurrence, so it stays inline.
  [[gnu::always_inline]] void AppendSpan(Span span) {
    if (!spans_.empty() && span.first >= spans_.back().first &&
        span.first <= spans_.back().last + 1)
      spans_.back().last = std::max(spans_.back().last, span.last);
    else
      spans_.push_back(span);
  }

  [[gnu::always_inline]] void AddSpan(Moment first, Moment last) {
    if (last >= earliest_) AppendSpan({std::max(first, earliest_), last});
  }

  void ReachBlockStart(int32_t reg, int32_t index) {
    Block& block = blocks_[index];
    if (block.liveIn == reg || block.span.first <= earliest_) return;
    block.liveIn = reg;
    work_.push_back(index);
  }

  void FollowWithinBlocks(int32_t reg) {
    for (const Occurrence* next = chains_[reg].first; next; next = next->next) {
      const Occurrence& occurrence = *next;
      const Moment moment = occurrence.moment();
      Block& block = blocks_[occurrence.block];
      if (occurrence.kind == Occurrence::Definition) {
        block.defines = reg;
        block.lastDefinition = moment;
      }
      if (occurrence.kind != Occurrence::Use || moment < earliest_) {
        // Only the first write of a part of a temporary comes here, and it needs no old value.
        if (occurrence.kind != Occurrence::Use || reg < kFirstVirtualRegister)
          AppendSpan({moment, moment});
      } else if (block.defines == reg) {
        AddSpan(block.lastDefinition, moment);
      } else {
        AddSpan(block.span.first, moment);
        ReachBlockStart(reg, occurrence.block);
        chains_[reg].staysInBlocks = false;
      }
    }
  }

  // The spans are added in code order, so that neighbours join and few are left to sort.
  void FollowAcrossBlocks(int32_t reg) {
    int32_t lowest = INT32_MAX, highest = kNone;
    while (!work_.empty()) {
      const int32_t index = work_.back();
      work_.pop_back();
      for (int32_t edge = blocks_[index].firstEdge; edge != kNone; edge = edges_[edge].next) {
        const int32_t from = edges_[edge].from;
        lowest = std::min(lowest, from);
        highest = std::max(highest, from);
        blocks_[from].liveOut = reg;
        if (blocks_[from].defines != reg) ReachBlockStart(reg, from);
      }
    }
    for (int32_t index = lowest; index <= highest; ++index) {
      const Block& block = blocks_[index];
      if (block.liveOut == reg)
        AddSpan(block.defines == reg ? block.lastDefinition : block.span.first, block.span.last);
    }
  }

  void StoreSpans(LiveSet& live) {
    // Most temporaries live in one span.
    if (spans_.size() == 1) {
      live.assign(1, spans_.front());
      spans_.clear();
      return;
    }
    std::ranges::sort(spans_, {}, &Span::first);
    live.reserve(spans_.size());
    for (const Span& span : spans_) {
      if (live.empty() || span.first > live.back().last + 1)
        live.push_back(span);
      else
        live.back().last = std::max(live.back().last, span.last);
    }
    spans_.clear();
  }

  void FollowRegister(int32_t reg) {
    RegInfo& info = allocation_->registers[reg];
    const bool isVariable = info.variableSize != 0;
    if (isVariable && (hasUnknownFlow_ || !variablesHaveLifetimes_))
      return info.live.push_back(allocation_->WholeFunction());

    // Only a variable can bring a value round a loop to a place before its first definition.
    earliest_ = chains_[reg].firstDefinition;
    if (isVariable || (earliest_ == kNever && reg >= kFirstVirtualRegister)) earliest_ = 0;
    chains_[reg].staysInBlocks = reg >= kFirstVirtualRegister;
    FollowWithinBlocks(reg);
    FollowAcrossBlocks(reg);
    StoreSpans(info.live);
  }

  // A later round

  // The new number of an instruction of the round before, one past the last included.
  int32_t NewNumber(int32_t old) const {
    const std::vector<int32_t>& newNumbers = allocation_->newNumbers;
    return old < int32_t(newNumbers.size()) ? newNumbers[old] : number_ + 1;
  }

  // Following a register again gives its spans of the round before at the new numbers, as long as
  // the spill code added nothing within them or next to them: a span that starts where a block
  // starts, or ends where one ends, would take in the moves at that end of the block, and two
  // spans that touch would part at a move between them. The spans of a register that stays in
  // its blocks start and end at its own instructions, and touch only within one, so they move
  // with the numbers wherever the spill code added moves.
  bool MovesWithNumbers(const Chain& chain, const LiveSet& live) const {
    if (chain.staysInBlocks) return true;
    if (live.empty()) return false;
    const int32_t first = live.front().first / 2 - 1, last = live.back().last / 2 + 1;
    return first >= 0 && NewNumber(last) - NewNumber(first) == last - first;
  }

  void RenumberSpans(LiveSet& live) const {
    for (Span& span : live) span = {NewMoment(span.first), NewMoment(span.last)};
  }

  // Only the registers of the round before can keep their spans; a spilled one no longer occurs.
  void FollowRegisters(bool isRenumbered) {
    for (size_t reg = 0; reg < chains_.size(); ++reg) {
      LiveSet& live = allocation_->registers[reg].live;
      const bool isKept = isRenumbered && int32_t(reg) < firstScratch_ && chains_[reg].occurs;
      if (isKept && MovesWithNumbers(chains_[reg], live)) {
        RenumberSpans(live);
        continue;
      }
      live.clear();
      if (chains_[reg].occurs) FollowRegister(int32_t(reg));
    }
  }

  Allocation* allocation_ = nullptr;
  const X86Instr* instr_ = nullptr;  // being scanned
  int32_t number_ = 0;               // of the instruction being scanned
  int32_t currentBlock_ = kNone;
  ResourceMask unreadWrites_ = 0;  // the physical registers that this block has set but not read
  bool hasUnknownFlow_ = false;    // assembly computes with the address of a label
  bool variablesHaveLifetimes_ = false;
  bool measures_ = false;  // the registers, as the scan reads each instruction

  List<Block> blocks_;
  List<Edge> edges_;
  List<int32_t> blockOfLabel_;
  List<std::pair<int32_t, int32_t>> jumps_;  // from a block to a label
  List<Chain> chains_;                       // by register
  int32_t firstScratch_ = 0;                 // the first register that the last spills added
  std::unordered_map<const ExceptionAction*, ExceptionAction*> nextRelevant_;

  Moment earliest_ = 0;  // the register being followed holds nothing before this moment
  List<Span> spans_;
  List<int32_t> work_;
};

LivenessFinder finder;

LiveSet::const_iterator FirstEndingAtOrAfter(const LiveSet& live, Moment moment) {
  return std::ranges::lower_bound(live, moment, {}, &Span::last);
}

}  // namespace

void Liveness_Compute(Allocation& allocation) { finder.Run(allocation, false); }

void Liveness_ComputeAndMeasure(Allocation& allocation) { finder.Run(allocation, true); }

void Liveness_Discard() { MemPool_ResetOptimizerPool(); }

bool Liveness_Intersect(const LiveSet& a, const LiveSet& b) {
  if (a.size() > b.size()) return Liveness_Intersect(b, a);
  return std::ranges::any_of(a, [&](const Span& span) {
    const auto other = FirstEndingAtOrAfter(b, span.first);
    return other != b.end() && other->first <= span.last;
  });
}

void Liveness_Merge(const LiveSet& source, LiveSet& destination) {
  for (const Span& span : source) {
    auto place =
        destination.begin() + (FirstEndingAtOrAfter(destination, span.first) - destination.begin());
    if (place != destination.end() && place->first == span.last + 1)
      place->first = span.first;
    else
      destination.insert(place, span);
  }
}
