// Inline functions: a finished body is stored instead of compiled, copied into its callers, and
// generated out of line only when something still refers to it. The same module copies expressions
// and marks the objects that generated code needs.
#pragma once

#include <cstdint>

enum class InlineKind : uint8_t;
struct ExprNode;
struct ObjectRecord;
struct Statement;

// The pool that receives a copy.
enum class CopyMode : uint8_t {
  Function,
  // For a tree that outlives the function. Each later copy of it gets temporaries of its own.
  Permanent,
};

// Resets the module for a new translation unit.
void CInline_Init();

// A deep copy of the tree.
ExprNode* CInline_CopyExpression(const ExprNode* expression, CopyMode mode = CopyMode::Function);
// Whether the expression has side effects, or reads memory that a call may change.
bool CInline_HasSideEffects(const ExprNode* expression);
// Folds the constants of a tree, bottom up.
ExprNode* CInline_FoldExpression(ExprNode* expression);

// Whether the statements from `first` on hold inline assembly.
bool CInline_ContainsAssembly(const Statement* first);
// How the body that starts with `first` can be expanded.
InlineKind CInline_Classify(ObjectRecord* function, const Statement* first);
// Stores the current body. It is generated at once with `mustGenerate`, or if it is already needed.
void CInline_StoreFunction(Statement* head, ObjectRecord* function, bool mustGenerate,
                           bool oldStyle);
// Notes that bodies are stored, by this unit or by a precompiled header that it reads.
void CInline_NoteStoredBodies();
// Whether a body is stored, without which no call can be expanded.
bool CInline_HasStoredBodies();
// Expands the inline calls of the current body, and marks the objects that it then refers to.
void CInline_ExpandFunction(Statement* head);

// Notes that generated code or data refers to the object, which is then sure to be emitted.
void CInline_MarkObjectUsed(ObjectRecord* object);
// Does so for every object of the tree.
void CInline_MarkExpressionObjects(ExprNode* expression, bool valueIsUsed = true);
// Does so for the tree of a statement, and notes in its flags what the tree holds, for a target
// that asks (TargetTraits::notesStatementContents).
void CInline_MarkStatementObjects(Statement* statement);
// Takes the newest stored function that is needed out of line; null when there is none.
ObjectRecord* CInline_PopNeededFunction();
// Generates a stored function out of line.
void CInline_GenerateDeferredFunction(ObjectRecord* function);
