// The stored body of an inline function. Its variables, labels and exception actions are named by
// index, so that each expansion can supply its own. All records come from the whole-compile pool.
#pragma once

#include <cstdint>

#include "compiler/frontend/model/ExceptionAction.h"
#include "compiler/frontend/model/Statement.h"
#include "compiler/frontend/statements/BodyPositions.h"

enum class StorageClass : uint8_t;

// Stands where an index would, and means that there is none.
constexpr int32_t kNoIndex = -1;

enum class InlineKind : uint8_t {
  NotExpandable,
  Statements,  // Can only be expanded where statements can be inserted.
  Expression,  // A run of expressions, which fits anywhere.
};

struct InlineVar {
  NameEntry* name;
  TypeRecord* type;
  uint32_t qualifiers;
  StorageClass storage;
  bool used;
  bool neverWritten;  // An argument that is only ever read whole.
};

struct InlineAction {
  ExceptionAction action;  // Without its link, its variables and its handler.
  int32_t next;            // An earlier entry of the function's actions.
  int32_t handler;         // A statement.
  // For InlineFunction::Variable, in the order of ExceptionAction::Variables.
  int32_t variables[ExceptionAction::kVariableCount];
};

struct InlineCase {
  int32_t label;
  CInt64 value;
};

struct InlineSwitch {
  TypeRecord* type;
  int32_t defaultLabel;
  int32_t count;
  InlineCase* cases;
};

// An instruction of inline assembly, as the code generator stored it: bytes that hold no address,
// and the objects that they name by their index here.
struct StoredAsm {
  uint8_t* bytes;
  ObjectRecord** objects;
  int32_t length;
  int32_t objectCount;
  bool isTiedToFrame;  // It reaches the frame of its function, which no expansion has.
};

// A label is the index of the statement that defines it.
struct InlineStatement {
  StatementKind kind;
  uint8_t flags;
  uint16_t weight;
  int32_t sourceOffset;
  int32_t actions;  // The first of its entries in the function's actions.
  int32_t label;
  ExprNode* expr;  // With EARGOBJ and ELOCOBJ in place of the variables.
  InlineSwitch* switchInfo;
};

struct InlineFunction {
  InlineVar* args;
  InlineVar* locals;
  InlineStatement* statements;
  InlineAction* actions;
  int32_t argCount;
  int32_t localCount;
  int32_t statementCount;
  int32_t actionCount;
  BodyPositions positions;  // Empty unless it was compiled with symbolics.
  InlineKind inlineKind;
  bool oldStyle;
  bool queued;  // It has been generated out of line, or will be.

  // The locals are counted after the arguments.
  InlineVar& Variable(int32_t index) const {
    return index < argCount ? args[index] : locals[index - argCount];
  }
};
