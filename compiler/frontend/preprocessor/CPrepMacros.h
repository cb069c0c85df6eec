// Macros. A name's entry points straight at its macro, so an identifier that is no macro costs one
// test. Expansion works on text: a body is stored with its parameters marked, and an invocation is
// expanded completely before the tokenizer reads any of it.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/support/NameTable.h"

constexpr int kMaxMacroParameters = 64;
constexpr size_t kMaxMacroTextSize = 32767;

// In a body, outside its literals, each of these is followed by a parameter's number, from 1.
constexpr char kExpandedArgument = 1;
constexpr char kPastedArgument = 2;
constexpr char kStringizedArgument = 3;

struct MacroRecord {
  NameEntry* name;
  const char* body;  // ends in a NUL
  NameEntry** parameters;
  uint16_t bodyLength;
  uint8_t parameterCount;
  bool isFunctionLike;
  bool hasNames;       // the body holds something that could be expanded further
  uint8_t predefined;  // its row in the table of predefined macros plus 1; 0 for the user's
  bool isBeingExpanded;

  std::string_view Body() const { return {body, bodyLength}; }
};

// The macro bound to a name, visible or not, or null.
inline MacroRecord* CPrep_BoundMacro(const NameEntry* name) {
  return static_cast<MacroRecord*>(name->binding);
}

// Whether a predefined macro exists in the language being read.
bool CPrep_IsPredefinedMacroVisible(const MacroRecord* macro);

// The visible macro of a name, or null.
inline MacroRecord* CPrep_FindMacro(const NameEntry* name) {
  MacroRecord* macro = CPrep_BoundMacro(name);
  return macro && macro->predefined && !CPrep_IsPredefinedMacroVisible(macro) ? nullptr : macro;
}

// Binds a new object-like macro with an empty body to the name, in place of any other.
MacroRecord* CPrep_NewMacro(NameEntry* name);

// Handles the rest of a #define line, whose '#' is at that offset.
void CPrep_DefineMacro(int32_t directiveOffset);

// Handles the rest of an #undef line.
void CPrep_UndefineMacro();

// When the name just read from a file invokes a macro, makes its expansion the text being read.
bool CPrep_TryExpandMacro(const NameEntry* name);

// Reads the clock for __DATE__ and __TIME__, once for a unit.
void CPrep_TakeTimeStamp();

// Defines the predefined macros; needed again after a precompiled header has been read.
void CPrep_InitPredefinedMacros();

// Unbinds them, so that a precompiled header holds the user's macros only.
void CPrep_RemovePredefinedMacros();

// The present text of a predefined macro, with a NUL after it. __option reads its operand.
std::string_view CPrep_PredefinedMacroText(const MacroRecord* macro);
