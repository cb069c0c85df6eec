// The driver of the intermediate-code optimizer.
#pragma once

struct ObjectRecord;
struct Statement;

// Optimizes the statements after `head` and returns the head of the rebuilt list. The function is
// null for a static initializer.
Statement* IrOptimizer_OptimizeFunction(ObjectRecord* function, Statement* head);

// Starts the unit's log, OPT.LOG in the working folder, if the options ask for one.
void IrOptimizer_OpenLog();
// Closes the log if it is open.
void IrOptimizer_CloseLog();
