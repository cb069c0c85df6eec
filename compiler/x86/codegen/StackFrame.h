// The frame of a function. From high addresses to low: the parameters, the return address, the
// saved EBP when there is a frame pointer, the saved registers, and then locals and slots.
#pragma once

#include <cstdint>

// Leaves room for the saved registers and the pushes of calls within 32-bit offsets.
inline constexpr int64_t kLargestFrame = INT32_MAX / 2;

// Gives the parameters of the current function their offsets, and finds the one that is in ECX.
void NewCG_LayoutParameters();
// Puts the prologue in front of the allocated instructions.
void NewCG_GenPrologue();
// Appends an epilogue.
void NewCG_GenEpilogue();
// An estimate of the epilogue's bytes.
int NewCG_EpilogueSize();
// Replaces each jump to the exit label by a copy of the epilogue.
void NewCG_ReplicateEpilogue();
