// The driver of the intermediate-code optimizer.
#pragma once

struct ObjectRecord;
struct Statement;

// Optimizes the statements after `head` and returns the head of the rebuilt list. The function is
// null for a static initializer.
Statement* IrOptimizer_OptimizeFunction(ObjectRecord* function, Statement* head);
