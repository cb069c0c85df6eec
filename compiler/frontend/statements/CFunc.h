// Function bodies: the statement list under construction, the statement parser, and the hand-off
// of a finished body to inline storage or to the code generator.
#pragma once

#include <cstdint>

#include "compiler/frontend/model/Qualifiers.h"
#include "compiler/frontend/model/Statement.h"

struct BaseClass;
struct ClassType;
struct DeclInfo;
struct FunctionArgument;
struct MemberVar;
struct NameSpace;
struct ObjectRecord;
struct SavedBodyState;
struct VirtualBase;

// One entry of a constructor's initializer list. The last one of the source comes first.
struct CtorInitializer {
  enum class Kind : uint8_t { Base, VirtualBase, Member };

  CtorInitializer* next;
  Kind kind;
  ExprNode* expression;
  union {
    BaseClass* base;
    VirtualBase* virtualBase;
    MemberVar* member;
  };
};

// What must be done for an object when the program starts.
struct StaticInitializer {
  StaticInitializer* next;
  ExprNode* expression;
  ObjectRecord* object;
};

// What a statement needs to know of the statements around it.
struct StatementContext {
  TypeRecord* returnType = nullptr;
  uint32_t returnQualifiers = 0;
  struct SwitchBuilder* currentSwitch = nullptr;
  CodeLabel* continueLabel = nullptr;
  CodeLabel* breakLabel = nullptr;
};

// Resets the module for a new translation unit.
void CFunc_Init();

// Statements, labels and variables of the current function.

// A new statement at the end of the list, with the current weight, actions and position.
Statement* CFunc_AppendStatement(StatementKind kind);
// Appends an expression statement.
Statement* CFunc_AppendExpression(ExprNode* expr);
// Appends the statement that defines the label.
Statement* CFunc_AppendLabel(CodeLabel* label);
// Appends a goto, or with a condition an IfGoto or IfNotGoto.
Statement* CFunc_AppendJump(StatementKind kind, CodeLabel* target, ExprNode* condition = nullptr);
// A new statement after `after`, with its weight, actions and position. The tail doesn't move.
Statement* CFunc_InsertStatement(StatementKind kind, Statement* after);
// Inserts an expression statement.
Statement* CFunc_InsertExpression(ExprNode* expr, Statement* after);
// Inserts the statement that defines the label.
Statement* CFunc_InsertLabel(CodeLabel* label, Statement* after);
// Inserts a goto, or with a condition an IfGoto or IfNotGoto.
Statement* CFunc_InsertJump(StatementKind kind, CodeLabel* target, ExprNode* condition,
                            Statement* after);
// Inserts a copy of the statement right after it.
Statement* CFunc_DuplicateStatement(Statement* statement);
// Makes the statement evaluate `first`, and returns a copy of it, inserted next, that uses `rest`.
Statement* CFunc_SplitStatement(Statement* statement, ExprNode* first, ExprNode* rest);
// A label with an internal name.
CodeLabel* CFunc_NewLabel();
// The source label that the current identifier names, or null.
CodeLabel* CFunc_FindLabel();
// The same, but a label that hasn't been met yet is made.
CodeLabel* CFunc_GetSourceLabel();
// Reports the source labels that were never defined.
void CFunc_CheckLabels();
// Raises the weight of the statements that follow.
void CFunc_EnterLoop();
// Lowers it again.
void CFunc_ExitLoop();
// A local or an argument that is on no list yet.
ObjectRecord* CFunc_NewVariable(NameEntry* name, TypeRecord* type, Qualifiers qualifiers = 0,
                                StorageClass storage = StorageClass::None);
// A new local with an internal name.
ObjectRecord* CFunc_NewTempObject(TypeRecord* type);
// Gives a local or an argument its VarInfo.
void CFunc_SetupLocalObject(ObjectRecord* object);
// Puts the object on the list of the function's locals.
void CFunc_AddLocal(ObjectRecord* object);
// The address of a temporary, which is destroyed after use if its class has a destructor. An
// initializer that binds a reference to it finds it in the finished tree and lengthens its life.
ExprNode* CFunc_MakeTempObjectRef(TypeRecord* type);
// Stores a value that is already converted in an object, which may be const.
ExprNode* CFunc_MakeInitialization(ObjectRecord* object, ExprNode* value);
// Whether the call is a constructor's or has a hidden result pointer: it builds an object at its
// first argument, and yields that address.
bool CFunc_BuildsFirstArgument(const ExprNode* call);

// A scope of names and exception actions, which lasts as long as this object.
class BlockScope {
 public:
  BlockScope();
  ~BlockScope();
  BlockScope(const BlockScope&) = delete;
  BlockScope& operator=(const BlockScope&) = delete;

 private:
  ExceptionAction* savedActions_;
  NameSpace* savedNameSpace_;
};

// Parsing. Each function leaves the first token after what it read as the current token.

// One statement of any kind.
void CFunc_ParseStatement(const StatementContext& context);
// A block, or a single statement in a scope of its own.
void CFunc_ParseCompoundStatement(const StatementContext& context);
// Parses declarations for as long as there are any.
void CFunc_ParseLocalDeclarations(bool asmFunction);
// Parses a definition from the token after its declarator to its `}`, which stays current, and
// hands it on. `cls` is the class that defines a friend, or with `explicitClass` the owner of an
// Objective-C method.
void CFunc_ParseFunctionBody(ObjectRecord* function, DeclInfo& declaration,
                             ClassType* cls = nullptr, bool explicitClass = false,
                             bool isStatic = false, bool keepCurrentScope = false);
// Reports the const and reference members of an object that no constructor builds.
void CFunc_CheckNoMemberInitializers(ClassType* cls);

// Building a body without source. The steps are those of CFunc_ParseFunctionBody, in this order.

// Starts an empty body at `head`. Returns its name space, which becomes the current one.
NameSpace* CFunc_SetupFunction(Statement* head, ObjectRecord* function);
// Makes and binds the argument objects of a prototype, the hidden result pointer included.
void CFunc_DeclareArguments(ObjectRecord* function);
// Inserts the destructor calls wherever control leaves a scope.
void CFunc_InsertExceptionCleanups(Statement* head);
// Warns about unused variables, and lowers the temporaries of the finished body.
void CFunc_CheckUnusedVariables(Statement* head);
// Stores the body for inline expansion, or generates its code.
void CFunc_GenerateFunction(Statement* head, ObjectRecord* function, bool oldStyle);
// Expands the inline calls and generates the code; a null function is the static initializer.
void CFunc_EmitFunction(Statement* head, ObjectRecord* function, bool oldStyle);

// Functions that the compiler writes.

// Queues an expression for the unit's static initializer.
void CFunc_AddStaticInitializer(ExprNode* expression, ObjectRecord* object);
// That queue, the newest first. Precompiled headers store and restore it.
StaticInitializer*& CFunc_StaticInitializers();
// Instantiates what the queued expressions call, which may bring static members that queue more.
void CFunc_InstantiateForStaticInitializers();
// Generates the static initializer, if the unit needs one.
void CFunc_GenerateStaticInitFunction();
// Generates a function that does nothing.
void CFunc_GenerateEmptyFunction(ObjectRecord* function);
// Generates a function that evaluates one expression.
void CFunc_GenerateExpressionFunction(ObjectRecord* function, ExprNode* expression);

// Sets aside whatever is being parsed and enters the file scope, so that another function or a
// class can be compiled in the middle of it.
SavedBodyState* CFunc_SaveBodyState();
// Returns to what was set aside.
void CFunc_RestoreBodyState(SavedBodyState* saved);

// Those two for the lifetime of this object.
class SuspendedBody {
 public:
  SuspendedBody() : saved_(CFunc_SaveBodyState()) {}
  ~SuspendedBody() { CFunc_RestoreBodyState(saved_); }
  SuspendedBody(const SuspendedBody&) = delete;
  SuspendedBody& operator=(const SuspendedBody&) = delete;

 private:
  SavedBodyState* saved_;
};
