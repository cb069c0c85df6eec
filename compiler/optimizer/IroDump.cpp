// Writes the optimizer's log: the linear code after each pass, and the tables behind it.

#include "compiler/optimizer/IroDump.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "common/support/Text.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/optimizer/IrOptimizer.h"
#include "compiler/optimizer/IroFlowgraph.h"
#include "compiler/optimizer/IroTarget.h"
#include "compiler/optimizer/IroUtil.h"

namespace {

using enum LinearKind;

// Formats blocks, nodes, sets and variables as text in one log file. IrOptimizer_OpenLog sets the
// shared logFile when the log option is on, and IroDump_Log, through which all the text passes,
// drops it while that pointer is null. IroDump_AfterPass writes a title and calls
// IroDump_FlowGraph, which goes from blocks to nodes and then to the operation and usage marks of
// each node. A node names its operands by index, so its line is read together with the lines that
// carry those numbers.
constexpr int kRuleWidth = 80;

std::FILE* logFile = nullptr;

// An object without a name gives empty text, because a null pointer must not reach a %s.
const char* NameOf(const ObjectRecord* object) { return object->name ? object->name->name : ""; }

const char* FunctionName() { return gIro.object ? NameOf(gIro.object) : "Init-code"; }

void DumpRule() { IroDump_Log("%s\n", std::string(kRuleWidth, '-').c_str()); }

// Constants of other kinds and other expressions print nothing, which leaves just the word Operand
// on the line.
void IroDump_Operand(const ExprNode* operand) {
  if (operand->kind == EINTCONST) {
    char digits[kCInt64TextSize];
    CInt64_PrintDec(digits, operand->intValue);
    IroDump_Log("%s", digits);
  } else if (operand->kind == EFLOATCONST) {
    IroDump_Log("%g", operand->floatValue);
  } else if (operand->kind == EOBJREF) {
    IroDump_Log("%s", NameOf(operand->object));
  }
}

void DumpCall(const LinearNode* call) {
  IroDump_Log("Funccall %d(", call->left->index);
  // Empty before the first argument and a comma from then on: left operand 3 with arguments 5 and
  // 7 gives `Funccall 3(5,7)`.
  const char* separator = "";
  for (const LinearNode* argument : call->call->arguments)
    IroDump_Log("%s%d", std::exchange(separator, ","), argument->index);
  IroDump_Log(")");
}

void DumpOperation(const LinearNode* node) {
  // Zero is printed where a node has no left operand. Return tests the pointer itself and then
  // prints no number.
  const uint32_t left = node->left ? node->left->index : 0;
  switch (node->kind) {
    case Nop: return IroDump_Log("Nop");
    case Operand: IroDump_Log("Operand "); return IroDump_Operand(node->expr);
    case Unary: return IroDump_Log("%s %d", ExprKindName(node->op), left);
    case Binary: return IroDump_Log("%s %d %d", ExprKindName(node->op), left, node->right->index);
    case Funccall: return DumpCall(node);
    case Goto: return IroDump_Log("Goto %s", IroDump_LabelName(node->label));
    case If: return IroDump_Log("If %d %s", left, IroDump_LabelName(node->label));
    case IfNot: return IroDump_Log("IfNot %d %s", left, IroDump_LabelName(node->label));
    case Return: return node->left ? IroDump_Log("Return %d", left) : IroDump_Log("Return ");
    case Label: return IroDump_Log("Label %s", IroDump_LabelName(node->label));
    case Switch: return IroDump_Log("Switch %d", left);
    case BeginCatch: return IroDump_Log("BeginCatch %d", left);
    case EndCatch: return IroDump_Log("EndCatch %d", left);
    case EndCatchDtor: return IroDump_Log("EndCatchDtor %d", left);
    case Passthrough: return;
    case End: return IroDump_Log("End");
  }
}

bool IsAddress(const LinearNode* node) { return node->consumer && node->consumer->Is(EINDIRECT); }

// A sum that forms an address, or a load or a scaled index that is one of its terms.
bool IsSubscript(const LinearNode* node) {
  // The climb ends at the node directly under the EINDIRECT. In `*(p + i * 4)` the sum qualifies,
  // and through the recursion below so does the scaled index; an address that is itself a load
  // does not.
  if (IsAddress(node)) return node->Is(EADD);
  return (node->Is(EADD) || node->Is(EINDIRECT) || IrOptimizer_IsScaledIndex(node)) &&
         node->consumer && node->consumer->Is(EADD) && IsSubscript(node->consumer);
}

void DumpUsage(const LinearNode* node) {
  // An operand that serves as an address is judged by the load or store above it, so the line of
  // an assigned variable carries the mark as well as the line of its EINDIRECT.
  const LinearNode* access = node->kind == Operand && IsAddress(node) ? node->consumer : node;
  if (access->Is(EINDIRECT) && IroUtil_IsAssigned(access))
    IroDump_Log(IroUtil_IsRead(access) ? " <assigned> <used>" : " <assigned>");
  if (IsAddress(node) || (node->var && IroUtil_DirectAccessOf(node))) IroDump_Log(" <ind>");
  if (IsSubscript(node)) IroDump_Log(" <subs>");
}

void IroDump_Node(const LinearNode* node) {
  IroDump_Log("%4d: ", node->index);
  DumpOperation(node);
  DumpUsage(node);
  IroDump_Log("\n");
}

void IroDump_IdList(const char* title, std::span<FlowNode*> blocks) {
  IroDump_Log("%s", title);
  for (const FlowNode* block : blocks) IroDump_Log("%d ", block->id);
  IroDump_Log("\n");
}

void DumpBlock(const FlowNode* block) {
  IroDump_Log("Flowgraph node %d  First=%d, Last=%d\n", block->id, block->first->index,
              block->last->index);
  IroDump_IdList("Succ = ", block->succ);
  IroDump_IdList("Pred = ", block->pred);
  IroDump_Log("MustReach = %d\nLoopDepth = %d\n", block->mustReach, block->loopDepth);
  // The set is rebuilt from the dominator tree by climbing from the block itself to the root. A
  // block that is not reached has no dominator, so it lists only itself.
  IroBitVect* dominators;
  IroBitVect_Alloc(&dominators, static_cast<uint32_t>(gIro.blocks.size()));
  for (const FlowNode* above = block; above; above = above->dominator)
    IroBitVect_Set(above->id, dominators);
  IroDump_BitVect("Dom: ", dominators);
  for (const LinearNode* node : NodesOf(block)) IroDump_Node(node);
  IroDump_Log("\n\n");
}

}  // namespace

void IrOptimizer_OpenLog() {
  // Closing first keeps a second call from losing an open file. Mode "w" then empties the old log.
  // If the option is off or the open fails, logFile stays null and logging does nothing.
  IrOptimizer_CloseLog();
  if (gOptions.optimizer.log) logFile = std::fopen("OPT.LOG", "w");
}

void IrOptimizer_CloseLog() {
  // The pointer is cleared as the file is closed, so closing twice is harmless.
  if (logFile) std::fclose(std::exchange(logFile, nullptr));
}

bool IroDump_IsOpen() { return logFile; }

void IroDump_Log(const char* format, ...) {
  // Callers may log without asking whether the log is open, but their arguments are still
  // evaluated. Functions that would walk a set or a table therefore test logFile themselves first.
  if (!logFile) return;
  std::va_list arguments;
  va_start(arguments, format);
  std::vfprintf(logFile, format, arguments);
  va_end(arguments);
}

void IroDump_BitVect(const char* title, const IroBitVect* set) {
  if (!logFile) return;
  IroDump_Log("%s", title);
  IroBitVect_ForEach(set, [](uint32_t bit) { IroDump_Log("%d ", bit); });
  IroDump_Log("\n");
}

void IroDump_StartFunction() {
  if (!logFile) return;
  IroDump_Log("Starting function %s\n", FunctionName());
  DumpRule();
}

void IroDump_AfterPass(const char* pass) {
  if (!logFile) return;
  IroDump_Log("Dumping function %s after %s \n", FunctionName(), pass);
  DumpRule();
  IroDump_FlowGraph();
}

void IroDump_FlowGraph() {
  if (!logFile) return;
  // DumpBlock follows the dominator links, which may be out of date after a pass has changed
  // jumps. The computation reads predecessors and gIro.reachedBlocks, so the edges must have been
  // built with gIro.findsPredecessors set.
  IroFlowgraph_ComputeDominators();
  IroDump_Log("\nFlowgraph\n");
  for (const FlowNode* block : gIro.blocks) DumpBlock(block);
  IroDump_Log("\n");
  // Hands the buffered text to the system, so that a crash in a later pass still leaves this graph
  // in the file.
  std::fflush(logFile);
}

void IroDump_Variables() {
  if (!logFile) return;
  IroDump_Log("\nVariables\n");
  for (const IroVar* var : gIro.vars)
    IroDump_Log("%5d %s %s\n", var->index, NameOf(var->object),
                var->addressed ? "<addressed>" : "");
  IroDump_Log("\n");
}

const char* IroDump_LabelName(const CodeLabel* label) {
  if (label->sourceName) return label->sourceName->name;
  // A label without a source name is called by its number, such as `@12`. The text is copied into
  // optimizerPool, so the caller frees nothing, and it does not outlive the pool's contents.
  return optimizerPool.CopyText(Text_Format("@%u", label->number));
}
