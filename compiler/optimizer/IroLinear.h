// The optimizer's view of one function: its linear code, flow graph and variables.
//
// The linear code is one list of nodes in the order of evaluation. A node stands after its operands
// and is known to them as their consumer; a node without a consumer is the root of a statement, and
// the nodes of two statements never mix. Expressions hold no control flow. A deleted node stays in
// the list as a Nop. All records come from the optimizer pool.
//
// A code generator may evaluate the operands of one statement in another order than the list's.
// So all that a pass may rely on within a statement is that its root acts last.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "common/support/PoolVector.h"
#include "compiler/frontend/model/ExprNode.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/model/Statement.h"
#include "compiler/optimizer/IroBitVect.h"

struct FlowNode;

// A moment of the clock that orders the changes to variables and memory; see IroAvailable.h.
using Stamp = uint32_t;

// A variable that the function names.
struct IroVar {
  ObjectRecord* object;
  uint32_t index;  // from 1; in sets, 0 stands for the memory that pointers reach
  bool isGlobal;
  bool addressed;         // used other than by a direct access
  bool pinned;            // always addressed: named by an exception action, or placed in memory
  bool isVolatile;        // declared so, or accessed so somewhere
  bool declaredVolatile;  // its object is
  Stamp changedAt;
  VarInfo* localInfo;  // of a local that has one, where its uses are counted

  // The type and flags of the last direct access that was found neither to reinterpret the
  // variable nor to be volatile; most of its accesses are alike.
  const TypeRecord* plainAccessType;
  uint8_t plainAccessFlags;

  // Whether a call or a store through a pointer may change it.
  bool IsAliased() const { return isGlobal || addressed; }
  // Whether only the accesses in the linear code can reach it.
  bool IsRegisterLocal() const { return !IsAliased() && !isVolatile; }
};

enum class LinearKind : uint8_t {
  Nop,
  Operand,   // expr, var
  Unary,     // op, left
  Binary,    // op, left, right
  Funccall,  // op, left (the function), call
  Goto,      // label
  If,        // left, label
  IfNot,     // left, label
  Return,    // left or null
  Label,     // label
  Switch,    // left, switchInfo
  BeginCatch,
  EndCatch,
  EndCatchDtor,  // these three: left
  Passthrough,   // an asm statement
  End,
};
inline constexpr size_t kLinearKinds = static_cast<size_t>(LinearKind::End) + 1;

struct LinearCall {
  std::span<LinearNode*> arguments;  // in the order of the source
  FunctionType* type;
};

struct LinearNode {
  LinearKind kind;
  ExprKind op;  // of an Operand: its expression's kind
  uint8_t exprFlags;
  bool rightFirst : 1;  // a Binary evaluates `right` before `left`

  // What IroCSE_ScanExpr last found out about the expression below this node; the rest of it is
  // in IroFunction::scans.
  bool canTrap : 1;      // it divides, or loads through a pointer
  bool notSuitable : 1;  // it may not be moved, copied or shared

  uint32_t index;
  LinearNode* next;
  LinearNode* previous;
  LinearNode* consumer;
  FlowNode* block;
  Statement* statement;  // the source; null for code that was moved out of a loop
  TypeRecord* type;
  LinearNode* left;
  LinearNode* right;
  IroVar* var;  // of an EOBJREF that names a variable
  union {
    ExprNode* expr;
    CodeLabel* label;
    SwitchInfo* switchInfo;
    LinearCall* call;
  };

  // The operator first, which rules out most nodes at once.
  bool Is(ExprKind operation) const { return op == operation && IsExpression(); }
  constexpr bool IsExpression() const {
    return kind >= LinearKind::Operand && kind <= LinearKind::Funccall;
  }
  constexpr bool IsConditionalJump() const {
    return kind == LinearKind::If || kind == LinearKind::IfNot;
  }
  bool IsStatementRoot() const { return !consumer && kind != LinearKind::Nop; }
  // Whether it runs code that the optimizer can't see.
  bool IsCall() const { return kind == LinearKind::Funccall || kind == LinearKind::EndCatchDtor; }
  // Whether control can go on to `next`.
  constexpr bool FallsThrough() const {
    return kind != LinearKind::Goto && kind != LinearKind::Return && kind != LinearKind::Switch &&
           kind != LinearKind::End;
  }
};

// A basic block. A call that can throw to a handler ends one, even in the middle of a statement;
// the statement then belongs to the block of its root.
struct FlowNode {
  uint32_t id;
  uint32_t loopDepth;
  LinearNode* first;
  LinearNode* last;
  FlowNode* next;
  LinearNode* throwingCall;
  std::span<FlowNode*> succ;
  std::span<FlowNode*> pred;

  bool reached;          // from the first block
  bool jumpedTo;         // its label is needed
  bool isExternalEntry;  // the exception machinery knows its label
  bool mustReach;        // it runs in every iteration of the loop that was last looked at
  uint32_t rank;         // of a reached block: its place in IroFunction::reachedBlocks
  uint32_t visit;        // see IroFlowgraph_NewVisit

  // Of a reached block: its parent in the dominator tree, and the span of the tree's preorder that
  // it dominates.
  FlowNode* dominator;
  uint32_t domFirst;
  uint32_t domEnd;

  // Sets of variables, whose meaning depends on the pass.
  IroBitVect* inSet;
  IroBitVect* outSet;
  IroBitVect* genSet;
};

// The variables by their objects: an open-addressed table of pointers in the optimizer pool.
// Lookups alone use it, so its order never shows.
class IroVarIndex {
 public:
  // The entry of the object, or null.
  IroVar* Find(const ObjectRecord* object) const {
    if (!slots_) return nullptr;
    for (uint32_t slot = SlotOf(object);; slot = (slot + 1) & mask_) {
      if (!slots_[slot] || slots_[slot]->object == object) return slots_[slot];
    }
  }
  // Adds an entry whose object has none yet.
  void Add(IroVar* var);

 private:
  uint32_t SlotOf(const ObjectRecord* object) const {
    constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
    return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(object) >> 3) * kGoldenRatio >> 32) &
           mask_;
  }
  void Grow();

  IroVar** slots_ = nullptr;
  uint32_t mask_ = 0;  // the slot count less 1
  uint32_t count_ = 0;
};

// A reference to a local as the uninitialized-variable warning sees it: a read, or an assignment or
// the taking of its address.
struct IroLocalUse {
  FlowNode* block;
  uint32_t var;  // the index
  bool reads;
};

// What IroCSE_ScanExpr found out about an expression beyond its node's flags. Only the passes
// above -O0 scan, so the nodes leave these fields to a table of their own.
struct IroScan {
  uint32_t hash;
  Stamp changedAt;  // the last change to anything that it reads
};

// The function's lists grow in the optimizer pool, which is emptied with it.
template <class T>
using IroVector = PoolVector<T, optimizerPool>;

struct IroFunction {
  ObjectRecord* object = nullptr;  // null for a static initializer

  LinearNode* head = nullptr;
  LinearNode* tail = nullptr;
  uint32_t nodeCount = 0;
  bool hasAssembly = false;
  bool hasHandlers = false;
  bool hasActions = false;           // some statement has exception actions
  Statement* linearizing = nullptr;  // the statement whose nodes are being appended
  bool callsSetjmp = false;

  // At -O0 with the log closed, each node goes into its block and each reference into the table of
  // variables as it is appended, while the node is fresh in the cache, and the rebuild notes the
  // uses of locals for the warning, or the walk that annotates the trees lists them. No pass runs
  // that could change the code, and no dump shows the variables before the blocks.
  bool buildsWhileLinearizing = false;
  // Then the linear code of an expression would only be rebuilt, and a target that reads positions
  // has its trees annotated in place instead: only the statements that are no expressions, and the
  // nodes that open or end a block, are made.
  bool takesOverTrees = false;
  // Whether the edges are given predecessors, jump targets and the reached blocks. Only the passes
  // above -O0 and the dump read them.
  bool findsPredecessors = true;
  FlowNode* openBlock = nullptr;  // the block that the next node joins; null when it starts one
  bool blocksFormed = false;      // every node is in its block, and only the edges are missing
  bool handlersSought = false;    // hasHandlers holds for the whole function

  IroVector<FlowNode*> blocks;         // by id, which is the order of the code
  bool hasLoopDepths = false;          // a loop has been found, so a block may lie within one
  IroVector<FlowNode*> reachedBlocks;  // in reverse postorder
  uint32_t visitCount = 0;

  IroVector<IroVar*> vars;  // by index, less 1
  IroVarIndex varOfObject;
  IroVector<IroLocalUse> localUses;  // in the order of the code, until the warning is given
  bool notesLocalUses = false;       // the sets of the uninitialized-variable warning are ready
  IroVector<ExceptionAction*> actionChains;  // of the statement roots, when linearizing finds them
  IroVector<LinearNode*> roots;              // the statements' roots, listed by the same walk
  // When the trees are annotated, the statements that are kept, linked as they are taken over.
  Statement* keptHead = nullptr;
  Statement* keptTail = nullptr;
  IroVector<IroScan> scans;  // by node index; a node never scanned has none

  Stamp now = 0;
  Stamp clobberedAt = 0;      // the last call or store through a pointer
  Stamp memoryChangedAt = 0;  // the same, or the last assignment to an aliased variable
};

// The function that is being optimized.
extern IroFunction gIro;

// What the last scan of the node found; zero for a node never scanned.
inline IroScan IroScanOf(const LinearNode* node) {
  return node->index < gIro.scans.size() ? gIro.scans[node->index] : IroScan{};
}

// A stretch of the list, for a range-based loop. Nodes that are inserted ahead are visited.
struct NodeRange {
  struct Iterator {
    LinearNode* node;

    LinearNode* operator*() const { return node; }
    void operator++() { node = node->next; }
    bool operator==(const Iterator&) const = default;
  };

  LinearNode* first;
  LinearNode* stop;

  Iterator begin() const { return {first}; }
  Iterator end() const { return {stop}; }
};

inline NodeRange AllNodes() { return {gIro.head, nullptr}; }
inline NodeRange NodesOf(const FlowNode* block) { return {block->first, block->last->next}; }

// Calls `visit(LinearNode*&)` for each direct operand, in the order of evaluation.
template <typename Visitor>
void ForEachOperand(LinearNode* node, Visitor&& visit) {
  if (node->kind == LinearKind::Funccall) {
    for (size_t i = node->call->arguments.size(); i-- > 0;) visit(node->call->arguments[i]);
  }
  if (node->right && node->rightFirst) visit(node->right);
  if (node->left) visit(node->left);
  if (node->right && !node->rightFirst) visit(node->right);
}

// Calls `visit(CodeLabel*&)` for each label to which the node can jump; a switch's default is last.
template <typename Visitor>
void ForEachJumpTarget(LinearNode* node, Visitor&& visit) {
  if (node->kind == LinearKind::Goto || node->IsConditionalJump()) {
    visit(node->label);
  } else if (node->kind == LinearKind::Switch) {
    for (SwitchCase* entry = node->switchInfo->cases; entry; entry = entry->next)
      visit(entry->label);
    visit(node->switchInfo->defaultLabel);
  }
}

// From statements to linear code and back

// Turns `&&`, `||`, `?:`, commas and null checks into statements of their own.
void IrOptimizer_SplitStatements(Statement* head);
// Builds the linear code of statements that have been split. It ends with an End node.
void IrOptimizer_LinearizeFunction(Statement* head);
// Builds statements from the linear code, in the function pool, and returns their head. On the way
// it counts the uses of locals into their VarInfo records, weighted by the depth of loops. Trees
// that were annotated in place have been counted, and their statements are only taken over.
Statement* IrOptimizer_RebuildStatements();

// The cost of a rebuilt binary node, from those of its operands.
inline uint8_t IrOptimizer_BinaryCost(const ExprNode* e) {
  // What a division or a shift needs beyond other operators.
  constexpr int kFixedRegisterCost = 2;
  const int left = e->left->cost, right = e->right->cost;
  int cost = left == right ? left + 1 : left > right ? left : right;
  if (e->kind == EDIV || e->kind == EMODULO || e->kind == ESHL || e->kind == ESHR)
    cost += kFixedRegisterCost;
  return static_cast<uint8_t>(cost < kMaxCost ? cost : kMaxCost);
}

// A numbered node that is not yet in the list, and the consumer of the operands given.
LinearNode* IrOptimizer_NewLinearNode(LinearKind kind, LinearNode* left = nullptr,
                                      LinearNode* right = nullptr);
// Numbers the nodes from 0 in the order of the list.
void IrOptimizer_RenumberNodes();

// The pairs of statement kinds and the node kinds that stand for them.
struct StatementForm {
  StatementKind statement;
  LinearKind node;
};

inline constexpr StatementForm kStatementForms[] = {
    {StatementKind::Label, LinearKind::Label},
    {StatementKind::Goto, LinearKind::Goto},
    {StatementKind::IfGoto, LinearKind::If},
    {StatementKind::IfNotGoto, LinearKind::IfNot},
    {StatementKind::Return, LinearKind::Return},
    {StatementKind::Nop, LinearKind::Nop},
    {StatementKind::Switch, LinearKind::Switch},
    {StatementKind::TryEntry, LinearKind::BeginCatch},
    {StatementKind::EndHandler, LinearKind::EndCatch},
    {StatementKind::EndHandlerDestroy, LinearKind::EndCatchDtor},
    {StatementKind::Asm, LinearKind::Passthrough},
};

// The same pairs, as tables indexed by either kind. A kind that has no form maps to null.
struct StatementFormIndex {
  static constexpr size_t kStatementKinds = static_cast<size_t>(StatementKind::Asm) + 1;

  const StatementForm* ofStatement[kStatementKinds] = {};
  const StatementForm* ofNode[kLinearKinds] = {};

  constexpr StatementFormIndex() {
    for (const StatementForm& form : kStatementForms) {
      ofStatement[static_cast<size_t>(form.statement)] = &form;
      ofNode[static_cast<size_t>(form.node)] = &form;
    }
  }
};
inline constexpr StatementFormIndex kStatementFormIndex;
