// C++ exceptions. `try`, `catch` and `throw` become ordinary statements and calls, and whatever
// unwinding must do is described by the exception actions of the statements.
#pragma once

#include <cstdint>

#include "compiler/frontend/model/ExceptionAction.h"

struct ClassType;
struct ExprNode;
struct FunctionType;
struct Statement;
struct StatementContext;

// Actions. A destructor is passed as its class declares it; the variant to call is chosen here.

// An action of a kind that runs a destructor; it is in no list.
ExceptionAction CException_DestroyAction(ActionKind kind, ObjectRecord* object,
                                         ObjectRecord* destructor, int32_t offset = 0);
// Makes a copy of `action` the innermost action of the statements that are appended from now on.
ExceptionAction* CException_PushAction(const ExceptionAction& action);
// The local, or its part at `offset`, has just been built and is destroyed when its scope ends.
void CException_RegisterLocalObject(ObjectRecord* object, int32_t offset, ObjectRecord* destructor);
// The same for a whole array.
void CException_RegisterLocalArray(ObjectRecord* object, ObjectRecord* destructor, int32_t count,
                                   int32_t elementSize);
// From here on, `function` is called with the value of the pointer `object` when its scope ends.
void CException_RegisterCleanupCall(ObjectRecord* object, ObjectRecord* function);
// `statement` of a constructor builds a member, a base, or with `flagObject` a virtual base.
void CException_RegisterSubobject(Statement* statement, ObjectRecord* thisObject, int32_t offset,
                                  ObjectRecord* destructor, ObjectRecord* flagObject,
                                  bool isMember);
// The same for a member array.
void CException_RegisterMemberArray(Statement* statement, ObjectRecord* thisObject, int32_t offset,
                                    ObjectRecord* destructor, int32_t count, int32_t elementSize);
// Whether two actions do the same, whatever follows them.
bool CException_IsSameAction(const ExceptionAction* a, const ExceptionAction* b);
// How many actions `longer` has in front of a tail that equals `tail`; -1 when it has no such tail.
int32_t CException_CommonActionTail(const ExceptionAction* tail, const ExceptionAction* longer);
// Marks the functions that the actions call as needed.
void CException_MarkActionsUsed(const ExceptionAction* actions);
// Whether the action is also performed when its scope is left normally.
bool CException_ActionNeedsCleanup(const ExceptionAction* action);
// Inserts the statements that perform the action, and returns the last one.
Statement* CException_InsertActionCleanup(ExceptionAction* action, Statement* after);
// What the run-time library is passed to destroy a complete object: 0 without a destructor.
ExprNode* CException_MakeDestructorRef(ObjectRecord* destructor);
// Has the run-time library destroy the elements of an array, from the last.
ExprNode* CException_MakeDestroyArrayCall(ExprNode* address, ObjectRecord* destructor,
                                          int32_t count, int32_t elementSize);

// Pragmas, which the run-time library uses inside its functions.

// An exception that gets this far ends the program.
void CException_HandlePragmaTerminate();
// The locals `ptr`, `i`, `dtor` and `size` describe an array under construction.
void CException_HandlePragmaArrayInit();
// The following try statements call their state object `__exception_magic`.
void CException_HandlePragmaMagic();

// Parsing. The current token is the keyword.

// At the `throw` of a function declarator; reads past the `)`.
void CException_ParseExceptionSpec(FunctionType* type);
// Reports two declarations of one function whose specifications differ.
void CException_CheckSpecificationMatch(const ExceptionSpec* a, const ExceptionSpec* b);
// At the `throw` of an expression.
ExprNode* CException_ParseThrow();
// At `try`; reads the block and all its handlers.
void CException_ParseTryBlock(const StatementContext& context);

// The ESTRINGCONST by which the run time matches a thrown type (`withBases`) with a handler.
ExprNode* CException_MakeTypeString(TypeRecord* type, uint32_t qualifiers, bool withBases);
// The string object that describes a handler's type.
ObjectRecord* CException_MakeTypeStringObject(TypeRecord* type, uint32_t qualifiers);

// Resets the module for a new translation unit.
void CException_ResetUnit();
// Notes that the unit has made a temporary, a new expression with a clean-up or an alias: until it
// has, no tree holds anything that the lowering of temporaries changes.
void CException_NoteTemporaries();
// Gives the temporaries of a finished body their objects, actions and destructor calls, and adds
// the check of the function's exception specification.
void CException_LowerFunction(Statement* head);
