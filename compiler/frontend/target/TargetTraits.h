// The facts in which the targets differ and which shared code reads. Each compiler links one
// constant record; anything that takes more than a value to say is a hook in BackEnd.h,
// CMachine.h, CMangler.h or ClassAbi.h.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "compiler/frontend/driver/CompilerOptions.h"

struct TargetTraits {
  // Data

  bool littleEndian;
  // Data is written with the first bit-field of a unit in its most significant bits.
  bool bitfieldsFromHighBit;

  // The preprocessor

  // What "#pragma options align=native" selects.
  AlignMode nativeAlignMode;
  // The width of the hash that is stored with each name.
  int nameHashBits;
  // The byte by which a compiler knows its own precompiled headers.
  uint8_t precompiledHeaderCode;
  // The predefined macros that name the processor.
  std::span<const std::string_view> processorMacros;
  // The boolean pragmas of the shared table that this target doesn't know.
  std::span<const std::string_view> unknownOptions;
  // The pragmas "scheduling" and "optimization_level" exist, and so does __option(scheduling).
  bool hasTuningPragmas;

  // Declarations and expressions

  // __stdcall, __cdecl, __fastcall and the dll, naked and thread words of __declspec have meaning.
  bool hasCallingConventions;
  // `asm { ... }` may hold instructions, and needs no semicolon after it.
  bool hasAsmBlocks;
  // Floating operators yield more digits than their type has, and only a conversion drops them.
  bool hasExcessPrecision;
  // What precedes a run-time routine's name in the symbol of its code.
  std::string_view codeSymbolPrefix;
  // A call through a pointer to member passes the object ahead of the pointer.
  bool memberCallTakesObjectFirst;
  // Such a call has a run-time routine of its own when it has a hidden result argument.
  bool hasMemberCallForResult;
  // Added to the slot's offset in a pointer to a virtual function, so that it never equals null.
  int memberSlotBias;

  // Inlining

  // The most bytes of variables that expansions may leave in one function. It is below the largest
  // frame, so that saved registers, spills and outgoing arguments still find room.
  int64_t largestInlinedVariables;
  // The walk that marks a body's objects notes in each statement's flags whether its tree holds
  // control flow or 8-byte integers, for a code generator that asks before the optimizer runs.
  bool notesStatementContents;
};

extern const TargetTraits kTarget;
