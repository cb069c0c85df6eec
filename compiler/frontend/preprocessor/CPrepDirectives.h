// Directives: the lines that begin with '#'. While one is read, its line end is the end of the
// input.
#pragma once

#include "compiler/frontend/preprocessor/CPrep.h"

// Carries out the directive whose '#' has just been read, and skips any group that it turns off.
void CPrep_DoDirective();

// Reports the token that a directive can't use, or the end of its line, and skips the line.
void CPrep_RejectLine(TokenCode found, ErrorCode code);

// Reads a name as it is written; null, with the line rejected, when there is none.
NameEntry* CPrep_ExpectDirectiveName();

// --- Conditionals

// Starts a unit outside every group.
void CPrep_InitConditionals();

// Whether a group is still open.
bool CPrep_InConditional();

// Carries out the directive if it is one of the six conditionals; false when it is not.
bool CPrep_DoConditional(const NameEntry* name);

// Moves on until the text is no longer turned off.
void CPrep_SkipFalseBlock();

// Evaluates the rest of an #if or #elif line.
bool CPrep_EvalIfExpression();

// --- Pragmas

// Takes the options in force as those that "reset" returns to, and forgets all earlier pragmas.
void CPrep_InitPragmas();

// Handles the rest of a #pragma line.
void CPrep_DoPragma();
