// The passes over a function's statement list that surround the optimizer proper. The front end's
// entry, COptimizer_CheckFunction, is declared with the hooks in BackEnd.h.
#pragma once

struct CodeLabel;
struct ObjectRecord;
struct Statement;

// Readies a body for code generation and returns its new head: optimizes it if the options say so,
// tidies its jumps, weights the uses of its locals and splits its commas. The function is null for
// a static initializer. Jumps may come to lead to `exitLabel`, which no statement defines.
Statement* COptimizer_PrepareFunction(ObjectRecord* function, Statement* head,
                                      CodeLabel* exitLabel);

// Where the debug_listing option could list the statements. It prints nothing.
inline void COptimizer_DumpStatements(const Statement*) {}
// Called at the end of a unit. The optimizer keeps nothing between functions.
inline void COptimizer_Cleanup() {}
