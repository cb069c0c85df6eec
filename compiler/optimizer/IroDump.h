// The optimizer's log, OPT.LOG. Nothing here does anything while the log is closed.
#pragma once

struct CodeLabel;
struct IroBitVect;

// Whether the log is open.
bool IroDump_IsOpen();
// What the log calls a label.
const char* IroDump_LabelName(const CodeLabel* label);
// Writes formatted text.
[[gnu::format(printf, 1, 2)]] void IroDump_Log(const char* format, ...);
// Writes the title and the members of the set, on one line.
void IroDump_BitVect(const char* title, const IroBitVect* set);
// Writes the line that opens a function.
void IroDump_StartFunction();
// Writes a title that names the pass, and the flow graph.
void IroDump_AfterPass(const char* pass);
// Writes each block with its nodes.
void IroDump_FlowGraph();
// Writes the variable table.
void IroDump_Variables();
