// Exception tables: for each call of a function, what the unwinder must do when an exception passes
// through it.
#pragma once

#include "compiler/ppc/pcode/PCode.h"

struct ExceptionAction;

// Starts a function without action records.
void Exceptions_InitFunction();
// The actions of the statement that is being selected, or null.
ExceptionAction* Exceptions_CurrentActions();
// How many of the variables that the actions read are in registers.
int32_t Exceptions_CountCallRegisters(const ExceptionAction* actions);
// Fills that many arguments of a call, so that those registers stay live across it.
void Exceptions_AddCallRegisters(const ExceptionAction* actions, PCodeArg* arguments);
// Attaches the actions to a call in the current block, which gets edges to their handlers.
void Exceptions_RecordCall(PCode* call, ExceptionAction* actions);
// Notes a call as the assembler encodes it, in code order, with the offset that it returns to.
void Exceptions_NoteCall(const PCode* call, int32_t returnAddress);
// Writes the table for the calls noted since the function began.
void Exceptions_WriteTable(ObjectRecord* function, int32_t codeSize);
