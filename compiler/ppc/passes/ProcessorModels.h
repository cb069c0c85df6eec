// The pipelines of the PowerPC 601, 603 and 604, as far as the scheduler needs to know them.
#pragma once

#include "compiler/ppc/pcode/PCode.h"

enum class SchedulingModel : uint8_t;
struct ProcessorModel;

// A processor that is executing one block, cycle by cycle.
class Pipeline {
 public:
  explicit Pipeline(SchedulingModel model);

  // Instructions per cycle.
  int IssueWidth() const;
  // Whether overwriting a GPR or FPR need not wait for its earlier readers and writers.
  bool RenamesRegisters() const;
  // The cycles until the instruction's results can be read.
  int Latency(const PCode* instr) const;

  // Empties every stage.
  void Reset();
  // Whether the instruction could start in this cycle.
  bool CanIssue(const PCode* instr) const;
  // Starts it.
  void Issue(const PCode* instr);
  // Ends the cycle.
  void Advance();

 private:
  static constexpr int kMaxStages = 9;

  struct Stage {
    const PCode* instr;
    int cyclesLeft;
    int entry;  // in the completion queue, counted from its head
  };

  int FirstStage(const PCode* instr) const;
  void Finish(int stage);
  void Retire();

  const ProcessorModel& model_;
  std::array<Stage, kMaxStages> stages_ = {};
  int queued_ = 0;         // the instructions that are issued and not retired
  uint32_t finished_ = 0;  // bit n: the nth of them has left its unit
};
