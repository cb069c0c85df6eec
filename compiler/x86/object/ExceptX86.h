// The exception table of a function, which tells the unwinder what to do at each of its calls.
#pragma once

#include <cstdint>

struct ExceptionAction;

// Starts a function without ranges.
void ExceptX86_ClearRanges();
// Notes the actions of the call that returns to `offset`.
void ExceptX86_AddRange(uint32_t offset, ExceptionAction* actions);
// Appends the table to the code that was just assembled, and enters it in the unit's index.
void ExceptX86_WriteTables();
