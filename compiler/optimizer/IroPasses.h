// The passes of the intermediate-code optimizer, in the order in which they first run. Those that
// return a value tell whether they changed the code. All leave the flow graph's edges right.
#pragma once

struct LinearNode;
struct Statement;

// Puts constants to the right and gathers them, in the trees of statements.
void IroMath_SimplifyTrees(Statement* head);
// Replaces operators by cheaper ones and drops unused loads.
void IroMath_SimplifyLinear();

// Within each block, replaces reads of variables by the constants, variables or once-read
// expressions that were assigned to them.
void IRO_CopyAndConstantPropagation();
// The same across blocks, for constants and variables.
void IroProp_GlobalPropagation();

// Finds the variables that are live at the start and the end of each block.
void IroLife_ComputeLifetimes();
// Removes the assignments to locals that are not live after them. It needs fresh lifetimes.
bool IRO_RemoveDeadAssignments();

// Gives the members of local structures temporaries of their own.
void IRO_ScalarizeClassDataMembers();

// Folds the node, if it is an operator on integer constants.
void IroEval_FoldNode(LinearNode* node);
// Folds all such nodes.
void IroEval_FoldConstants();
// Decides the conditional jumps on constants.
bool IRO_EvaluateConditionals();

// Gives every loop a preheader and its blocks their depth, then moves invariants out of it and
// turns products of induction variables into sums, as far as the options ask for these.
void IRO_FindLoops();

// Logs the expressions that may be shared or moved.
void IroDump_Expressions();
// Keeps values in temporaries rather than computing them again.
void IRO_CommonSubs();

// Empties the blocks that nothing reaches.
bool IRO_RemoveUnreachable();
// Removes jumps to the next statement, and inverts conditional jumps around a goto.
bool IRO_RemoveRedundantJumps();
// Removes the labels that nothing names.
bool IRO_RemoveLabels();
// Sends jumps that lead to a goto on to its label.
bool IRO_DoJumpChaining();
