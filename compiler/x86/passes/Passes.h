// The passes over the instruction list that follow register allocation.
#pragma once

// Rewrites short patterns, removes moves whose work is already done, and merges tails.
void Oper_OptimizeInstructions();
// Merges equal sequences that lead to the same place, and tidies the jumps.
void Peephole_Optimize();
// Numbers the instructions, and reorders them to fill both pipes of the Pentium.
void Schedule_Function();
