// Each processor is a row of stages and a table of timings. A unit is known by its first stage;
// an instruction moves from there through the following ones.

#include "compiler/ppc/passes/ProcessorModels.h"

#include "compiler/frontend/driver/CompilerOptions.h"

namespace {

using enum Opcode;

// Latency and occupancy are separate: the 601 row that ends at Cmpl has latency 3 but holds its
// stage for one cycle, so another integer instruction can start while a reader of the result still
// waits.
struct Timing {
  uint8_t unit;
  uint8_t latency;
  // Indexed from the unit's first stage, not from stage 0 of the processor. Entries left out are
  // zero.
  std::array<uint8_t, 4> cycles;  // in each stage of the unit
};

// The timing of the opcodes after the previous row's, up to `last`.
struct TimingRow {
  Opcode last;
  Timing timing;
};

using TimingTable = std::array<Timing, kOpcodeCount>;

// Rows must follow the order of the Opcode enumeration, because the fill position only moves
// forward: a row whose last opcode is already covered fills nothing. Opcodes after the final row
// keep a zeroed timing, which means unit 0 with latency 0.
constexpr TimingTable Expand(std::initializer_list<TimingRow> rows) {
  TimingTable table = {};
  size_t opcode = 0;
  for (const TimingRow& row : rows) {
    while (opcode <= static_cast<size_t>(row.last)) table[opcode++] = row.timing;
  }
  return table;
}

// Makes a set with one bit per stage. For the 601, Stages(0, 4, 5) is 1 + 16 + 32 = 49.
template <typename... Stage>
constexpr uint32_t Stages(Stage... stage) {
  return ((1u << stage) | ...);
}

// Stage and unit numbers start at 0, so comparing one with this value always fails and switches
// the rule off.
constexpr int kNoStage = -1;
// Added to the latency only; a record form holds its stages no longer than the plain form.
constexpr int kRecordFormDelay = 2;

}  // namespace

// A queueLength of 0 turns off all the bookkeeping of the completion queue: CanIssue doesn't test
// it, Issue and Finish don't update it, and Retire does nothing because retireWidth is 0 as well.
struct ProcessorModel {
  int issueWidth;
  bool renaming;
  int queueLength = 0;  // of the completion queue, if there is one
  int retireWidth = 0;
  // The highest stage a model uses must be in this set, since Advance looks at stage i + 1 for an
  // instruction that doesn't leave.
  uint32_t lastStages;         // an instruction leaves from these, and moves on from the others
  int divideStage = kNoStage;  // a floating division leaves from here
  int storeStage = kNoStage;   // while a store is here, no other can start
  // Both stages of the pair must be in lastStages, or an instruction in the first would move on
  // into the second.
  int doubledUnit = kNoStage;  // the next stage is a second unit of this kind
  TimingTable timings;
};

namespace {

// clang-format off
namespace ppc601 {
// Each value is the index of the unit's first stage, so the gaps give the lengths: FPU takes
// stages 1 to 4 and BPU starts at 5.
enum : uint8_t { IU = 0, FPU = 1, BPU = 5 };
constexpr Timing kInteger = {IU, 1, {1}}, kFloat = {FPU, 4, {1, 1, 1, 1}};
constexpr Timing kMultiply = {FPU, 5, {1, 1, 2, 1}};
// With no divideStage, a division passes through all four FPU stages and holds the third one
// longest; the cycles of Fdiv, 1 + 1 + 28 + 1, add up to its latency of 31.
constexpr ProcessorModel kModel = {
    .issueWidth = 2,
    .renaming = false,
    .lastStages = Stages(IU, FPU + 3, BPU),
    .timings = Expand({
        {Blrl, {BPU, 0, {0}}},
        {Lwbrx, {IU, 2, {1}}},
        {Stmw, kInteger},
        {Dcbz, {IU, 2, {1}}},
        {Addze, kInteger},
        {Divwu, {IU, 36, {36}}},
        {Mullw, {IU, 5, {5}}},
        {Subfze, kInteger},
        {Cmpl, {IU, 3, {1}}},
        {Mcrf, kInteger},
        {Mtlr, {IU, 4, {1}}},
        {Mtcrf, {IU, 2, {1}}},
        {Mfcr, kInteger},
        {Mtfsf, kFloat},
        {Not, kInteger},
        {Lfdux, {IU, 3, {1}}},
        {Stfdux, kInteger},
        {Fsubs, kFloat},
        {Fmul, kMultiply}, {Fmuls, kFloat},
        {Fdiv, {FPU, 31, {1, 1, 28, 1}}},
        {Fdivs, {FPU, 17, {1, 1, 14, 1}}},
        {Fmadd, kMultiply}, {Fmadds, kFloat},
        {Fmsub, kMultiply}, {Fmsubs, kFloat},
        {Fnmadd, kMultiply}, {Fnmadds, kFloat},
        {Fnmsub, kMultiply}, {Fctiwz, kFloat},
        {Fcmpo, {FPU, 6, {1, 1, 1, 1}}},
    })};
}  // namespace ppc601

namespace ppc603 {
// LSU takes stages 2 and 3, FPU stages 4 to 6.
enum : uint8_t { BPU = 0, IU = 1, LSU = 2, FPU = 4, SRU = 7 };
constexpr Timing kInteger = {IU, 1, {1}}, kFloat = {FPU, 3, {1, 1, 1}};
constexpr Timing kMultiply = {FPU, 4, {2, 1, 1}};
// Divisions have a single cycle count because they leave from the first FPU stage. They block that
// stage for the whole time, while earlier instructions further down the unit go on.
constexpr ProcessorModel kModel = {
    .issueWidth = 2,
    .renaming = true,
    .queueLength = 5,
    .retireWidth = 2,
    .lastStages = Stages(BPU, IU, LSU + 1, FPU + 2, SRU),
    .divideStage = FPU,
    .storeStage = LSU + 1,
    .timings = Expand({
        {Blrl, {BPU, 0, {0}}},
        {Dcbz, {LSU, 2, {1, 1}}},
        {Addze, kInteger},
        {Divwu, {IU, 37, {37}}},
        {Mulhwu, {IU, 5, {5}}},
        {Mulli, {IU, 3, {3}}},
        {Mullw, {IU, 5, {5}}},
        {Subfze, kInteger},
        {Cmpl, {IU, 3, {1}}},
        {Sraw, kInteger},
        {Mcrf, {SRU, 1, {1}}},
        {Mtlr, {SRU, 2, {2}}},
        {Mfcr, {SRU, 1, {1}}},
        {Mtfsf, kFloat},
        {Sync, {SRU, 1, {1}}},
        {Not, kInteger},
        {Stfdux, {LSU, 2, {1, 1}}},
        {Fsubs, kFloat},
        {Fmul, kMultiply}, {Fmuls, kFloat},
        {Fdiv, {FPU, 33, {33}}},
        {Fdivs, {FPU, 18, {18}}},
        {Fmadd, kMultiply}, {Fmadds, kFloat},
        {Fmsub, kMultiply}, {Fmsubs, kFloat},
        {Fnmadd, kMultiply}, {Fnmadds, kFloat},
        {Fnmsub, kMultiply}, {Fnmsubs, kFloat},
        {Fres, {FPU, 18, {18}}},
        {Fctiwz, kFloat},
        {Fcmpo, {FPU, 5, {1, 1, 1}}},
    })};
}  // namespace ppc603

namespace ppc604 {
// SCIU covers stages 0 and 1, which are two parallel units and not two steps. BPU at 8 is the last
// index that kMaxStages allows.
enum : uint8_t { SCIU = 0, MCIU = 2, FPU = 3, LSU = 6, BPU = 8 };
constexpr Timing kInteger = {SCIU, 1, {1}}, kFloat = {FPU, 3, {1, 1, 1}};
constexpr ProcessorModel kModel = {
    .issueWidth = 4,
    .renaming = true,
    .queueLength = 16,
    .retireWidth = 5,
    .lastStages = Stages(SCIU, SCIU + 1, MCIU, FPU + 2, LSU + 1, BPU),
    .divideStage = FPU,
    .doubledUnit = SCIU,
    .timings = Expand({
        {Blrl, {BPU, 0, {0}}},
        {Lmw, {LSU, 2, {1, 1}}},
        {Stwbrx, {LSU, 3, {1, 1}}},
        {Dcbz, {LSU, 2, {1, 1}}},
        {Addze, kInteger},
        {Divwu, {MCIU, 20, {20}}},
        {Mulhwu, {MCIU, 4, {4}}},
        {Mulli, {MCIU, 3, {3}}},
        {Mullw, {MCIU, 4, {4}}},
        {Subfze, kInteger},
        {Cmpl, {SCIU, 3, {1}}},
        {Sraw, kInteger},
        {Mcrf, {BPU, 1, {1}}},
        {Mtcrf, {MCIU, 1, {1}}},
        {Mfcr, {MCIU, 3, {3}}},
        {Mtfsf, kFloat},
        {Sync, {LSU, 0, {0, 0}}},
        {Not, kInteger},
        {Stfdux, {LSU, 3, {1, 1}}},
        {Fmuls, kFloat},
        {Fdiv, {FPU, 32, {32}}},
        {Fdivs, {FPU, 18, {18}}},
        {Fnmsubs, kFloat},
        {Fres, {FPU, 18, {18}}},
        {Fctiwz, kFloat},
        {Fcmpo, {FPU, 5, {1, 1, 1}}},
    })};
}  // namespace ppc604
// clang-format on

const ProcessorModel& ModelOf(SchedulingModel model) {
  // Every model other than the 603 and 604 is scheduled as a 601.
  switch (model) {
    case SchedulingModel::Ppc603: return ppc603::kModel;
    case SchedulingModel::Ppc604: return ppc604::kModel;
    default: return ppc601::kModel;
  }
}

const Timing& TimingOf(const ProcessorModel& model, const PCode* instr) {
  return model.timings[static_cast<size_t>(instr->opcode)];
}

// Accepts null, because CanIssue passes the content of a stage that may be empty.
bool IsStore(const PCode* instr) { return instr && (instr->flags & kPCodeStore); }

}  // namespace

Pipeline::Pipeline(SchedulingModel model) : model_(ModelOf(model)) {}

int Pipeline::IssueWidth() const { return model_.issueWidth; }

bool Pipeline::RenamesRegisters() const { return model_.renaming; }

// A multiple load or store takes one more cycle for each argument past the second: on the 603, an
// lmw with 6 arguments has latency 2 + 4 = 6.
int Pipeline::Latency(const PCode* instr) const {
  int latency = TimingOf(model_, instr).latency;
  if (instr->flags & kPCodeRecord) latency += kRecordFormDelay;
  if (instr->opcode == Lmw || instr->opcode == Stmw) latency += instr->argCount - 2;
  return latency;
}

// Needed before each run, since the stages may still hold instructions of the previous one.
void Pipeline::Reset() {
  stages_ = {};
  queued_ = 0;
  finished_ = 0;
}

// The second unit of a doubled pair is chosen only while the first is busy. If both are busy, the
// result is the second, and CanIssue then finds it occupied.
int Pipeline::FirstStage(const PCode* instr) const {
  const int unit = TimingOf(model_, instr).unit;
  return unit == model_.doubledUnit && stages_[unit].instr ? unit + 1 : unit;
}

bool Pipeline::CanIssue(const PCode* instr) const {
  if (model_.queueLength && queued_ == model_.queueLength) return false;
  // A store in this stage holds back only other stores; a load can still enter the unit if its
  // first stage is free.
  if (model_.storeStage != kNoStage && IsStore(instr) && IsStore(stages_[model_.storeStage].instr))
    return false;
  return !stages_[FirstStage(instr)].instr;
}

// The caller must have checked CanIssue in the same state, because the stage is overwritten
// without a test. The entry is the queue's length before this instruction joins: with three
// queued, it gets entry 3.
void Pipeline::Issue(const PCode* instr) {
  stages_[FirstStage(instr)] = {instr, TimingOf(model_, instr).cycles[0], queued_};
  if (model_.queueLength) ++queued_;
}

// Instructions may finish out of order, so this only marks the queue entry; the entry stays taken
// until Retire reaches it.
void Pipeline::Finish(int stage) {
  if (model_.queueLength) finished_ |= 1u << stages_[stage].entry;
  stages_[stage].instr = nullptr;
}

// Retires from the head and stops at the first unfinished entry. With finished_ at binary 101, one
// instruction retires and 10 remains, so the finished one behind the gap waits.
void Pipeline::Retire() {
  for (int count = 0; count < model_.retireWidth && (finished_ & 1); ++count) {
    finished_ >>= 1;
    --queued_;
    // The head has moved by one, so the entries of instructions still in their stages must follow,
    // or Finish would set the wrong bit. Empty stages are changed too, which doesn't matter
    // because Issue or Advance sets the entry anew.
    for (Stage& stage : stages_) --stage.entry;
  }
}

void Pipeline::Advance() {
  // Retiring comes before the stages move, so an instruction that finishes in this cycle keeps its
  // queue entry at least until the next call.
  Retire();
  // From the end of each unit, so that an instruction can follow the one ahead of it.
  for (int i = kMaxStages; i--;) {
    Stage& stage = stages_[i];
    // An instruction that has used up its cycles but found the next stage full stays at 0 and
    // tries again each cycle. The first test keeps its count from going below zero.
    if (!stage.instr || (stage.cyclesLeft && --stage.cyclesLeft)) continue;
    const bool divides = stage.instr->opcode == Fdiv || stage.instr->opcode == Fdivs;
    if ((model_.lastStages & Stages(i)) || (divides && i == model_.divideStage)) {
      Finish(i);
    } else if (!stages_[i + 1].instr) {
      // Going down through the stages also means that the instruction moved to i + 1 isn't visited
      // again in this cycle. On the 601, an fdiv that goes from stage 2 to 3 takes cycles[3 - 1],
      // which is 28.
      const Timing& timing = TimingOf(model_, stage.instr);
      stages_[i + 1] = {stage.instr, timing.cycles[i + 1 - timing.unit], stage.entry};
      stage.instr = nullptr;
    }
  }
}
