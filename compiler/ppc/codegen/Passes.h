// The passes that improve a function's PCode between selection and the layout of its frame.
#pragma once

struct ObjectRecord;

// Optimizes PCode that uses virtual registers, and maps those onto physical ones.
void GlobalOptimizer_Optimize(ObjectRecord* function);
// Deletes dead instructions and rewrites short sequences. The registers must be physical.
void Peephole_Function(ObjectRecord* function);
// Reorders the instructions of each block for the processor that the options name.
void Scheduler_Function();
