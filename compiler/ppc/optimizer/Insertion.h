// Lets a pass use the emitters of selection in the middle of a block.
#pragma once

#include "compiler/ppc/pcode/PCode.h"

// While it exists, what is emitted goes in front of an instruction, or else to the end of a block.
class InsertionPoint {
 public:
  InsertionPoint(PCodeBlock* block, PCode* follower)
      : block_(block), follower_(follower), exit_(gPCode.current) {
    gPCode.current = &emitted_;
  }
  explicit InsertionPoint(PCode* follower) : InsertionPoint(follower->block, follower) {}
  InsertionPoint(const InsertionPoint&) = delete;

  ~InsertionPoint() {
    gPCode.current = exit_;
    while (PCode* instr = emitted_.first) {
      PCode_RemoveInstruction(instr);
      follower_ ? PCode_InsertBefore(follower_, instr) : PCode_AppendInstruction(block_, instr);
    }
  }

 private:
  PCodeBlock* block_;
  PCode* follower_;
  PCodeBlock* exit_;
  PCodeBlock emitted_ = {};
};
