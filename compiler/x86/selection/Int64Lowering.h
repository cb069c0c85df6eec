// Selection only moves integers of 8 bytes around. Every operation on them becomes a call of the
// run-time library before the optimizer sees the function.
#pragma once

struct Statement;

// Forgets the routines' objects; called for each unit.
void CInt64_Init();
// Rewrites the statements after `head`.
void CIRTransform_LowerFunction(Statement* head);
