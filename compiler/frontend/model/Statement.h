// A function body as it leaves the front end: one linked list of statements, each with at most one
// expression and one jump target. Structured control flow is already lowered to labels and jumps.
// The list starts with a no-op, its head. All records come from the per-function pool.
#pragma once

#include <cstdint>

#include "compiler/frontend/model/CInt64.h"

struct ExceptionAction;
struct ExprNode;
struct LinearNode;
struct NameEntry;
struct Statement;
struct TypeRecord;

enum class StatementKind : uint8_t {
  Nop = 1,
  Label,
  Goto,
  Expression,
  Switch,
  IfGoto,
  IfNotGoto,
  // `expr` may be null. A result that travels through a hidden pointer has been built by an
  // earlier statement, and `expr` is then the constant 0.
  Return,
  // The expression of these three is the EOBJREF of a try statement's exception-state object.
  TryEntry = 12,
  EndHandler,
  EndHandlerDestroy,  // Destroys the caught object first.
  Asm,                // `expr` and `asmData` belong to the code generator.
};

// Statement::flags.
constexpr uint8_t kStatementExternalEntry = 0x01;  // A label reached by unwinding, not by a jump.
constexpr uint8_t kStatementConstructs = 0x02;     // Builds the object of its own first action.
constexpr uint8_t kStatementLoopTest = 0x04;       // The conditional jump that closes a loop.
constexpr uint8_t kStatementAfterNoReturn = 0x08;  // A return reached only past no-return calls.
// What the walk that marks the objects of a body finds in a statement's tree, for the passes that
// come next to ask without a walk of their own. The first says that no node is of a kind that moves
// control (IsControlFlowKind): a pass that adds such nodes clears it, and so does the optimizer's
// split, which reads it. The second says that no node's type is an 8-byte integer.
constexpr uint8_t kStatementNoControlFlow = 0x10;
constexpr uint8_t kStatementNoEightByteIntegers = 0x20;

struct CodeLabel {
  Statement* statement;    // Null until the label is defined.
  NameEntry* sourceName;   // Null for a label that the compiler made.
  void* backEndBlock;      // The code generator's label; null until it makes one.
  LinearNode* linearNode;  // Where the optimizer's linear code defines it, while that exists.
  uint32_t number;         // Unique in the unit.
};

struct SwitchCase {
  SwitchCase* next;
  CodeLabel* label;
  CInt64 value;  // Converted to the type of the switch.
};

struct SwitchInfo {
  SwitchCase* cases;        // The last case of the source comes first.
  CodeLabel* defaultLabel;  // Without a `default`, the label after the switch.
  TypeRecord* type;         // Of the promoted value.
};

struct Statement {
  Statement* next;
  StatementKind kind;
  uint8_t flags : 7;
  bool mark : 1;    // Scratch space for passes over the list.
  uint16_t weight;  // How often it is expected to run; grows with the depth of loops.
  int32_t sourceOffset;
  ExprNode* expr;
  union {
    CodeLabel* label;        // Label, Goto, IfGoto, IfNotGoto
    SwitchInfo* switchInfo;  // Switch
    void* asmData;           // Asm
  };
  ExceptionAction* actions;  // What an exception that passes this statement must do.

  bool IsConditionalJump() const {
    return kind == StatementKind::IfGoto || kind == StatementKind::IfNotGoto;
  }

  // Whether control can go on to `next`.
  bool FallsThrough() const {
    return kind != StatementKind::Goto && kind != StatementKind::Switch &&
           kind != StatementKind::Return;
  }

  // Whether `expr` is an expression tree.
  bool HasExpression() const {
    return kind >= StatementKind::Expression && kind != StatementKind::Asm && expr;
  }
};

// IfGoto for IfNotGoto, and the reverse.
constexpr StatementKind InvertedJump(StatementKind kind) {
  return kind == StatementKind::IfGoto ? StatementKind::IfNotGoto : StatementKind::IfGoto;
}

// Calls `visit(CodeLabel*&)` for each label to which the statement can jump.
template <typename Visitor>
void ForEachJumpTarget(Statement* statement, Visitor&& visit) {
  if (statement->kind == StatementKind::Goto || statement->IsConditionalJump()) {
    visit(statement->label);
  } else if (statement->kind == StatementKind::Switch) {
    visit(statement->switchInfo->defaultLabel);
    for (SwitchCase* entry = statement->switchInfo->cases; entry; entry = entry->next)
      visit(entry->label);
  }
}
