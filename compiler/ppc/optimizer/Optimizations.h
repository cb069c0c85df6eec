// The passes of the global optimizer. They work on PCode with virtual registers, take their memory
// from the optimizer pool, and say whether they changed anything.
#pragma once

class LoopTree;
struct ObjectRecord;

// Replaces computations and loads by copies where a register has the value already. Compares and
// constants are left alone unless `fullMode` is set.
bool ValueNumbering_Run(bool fullMode);
// Removes the copies whose readers can all read the source instead.
bool CopyPropagation_Run();
// Folds small constants into addresses, additions and copies.
bool ConstantPropagation_Run();

// Moves what doesn't change within a loop to its preheader.
bool CodeMotion_Run(LoopTree& loops);
// Turns multiples of a loop's induction variables into running sums.
bool StrengthReduction_Run(LoopTree& loops);
// Unrolls counted loops, lets the count register control them, and removes needless steps.
bool LoopOptimization_Run(LoopTree& loops);

// Gives every virtual register a physical one, or a place in the frame.
void Coloring_ColorRegisters();
