// The names of the compiler's errors and warnings. Messages.def lists each with its number and
// text.
#pragma once

#include <cstdint>

enum class ErrorCode : int16_t {
#define MESSAGE(number, name, text) name = number,
#include "compiler/frontend/diagnostics/Messages.def"
#undef MESSAGE
};

// The text of a message with its directives unfilled; null for a number that names no message.
constexpr const char* CError_GetMessageText(ErrorCode code) {
  switch (code) {
#define MESSAGE(number, name, text) \
  case ErrorCode::name:             \
    return text;
#include "compiler/frontend/diagnostics/Messages.def"
#undef MESSAGE
  }
  return nullptr;
}

// Messages about the compile as a whole, which have no place in the source.
namespace GeneralMessage {
inline constexpr char kAbortedAtEndOfFile[] = "### Error: Compilation aborted at end of file ###";
inline constexpr char kSavePrecompiledHeaderAs[] = "Save precompiled header as...";
inline constexpr char kCannotCreatePrecompiledHeader[] =
    "### Error while creating precompiled headerfile (OSErr %d) ###";
inline constexpr char kCannotWritePrecompiledHeader[] =
    "### Error while writing precompiled headerfile (OSErr %d) ### ";
inline constexpr char kInternalError[] = "internal compiler error: File: '%s' Line: %d";
inline constexpr char kOutOfRegisters[] =
    "ran out of registers--turn on Global Optimization for this function";
inline constexpr char kTooManyCallSites[] =
    "a function's exception table holds at most 65,535 call sites";
inline constexpr char kActionsOutOfReach[] =
    "a function's exception table reaches at most 65,535 bytes of clean-up actions: split the "
    "function";
inline constexpr char kCodeOutOfReach[] =
    "a function's exception table reaches at most the first 65,535 bytes of its code: split the "
    "function";
inline constexpr char kTableTooLarge[] =
    "a function's exception table holds at most 65,535 bytes: split the function";
inline constexpr char kTooManySections[] =
    "an object holds at most 32,767 sections: split the file";
inline constexpr char kTooManyLineNumbers[] =
    "a section holds at most 65,535 line numbers: split the function";
inline constexpr char kTooManyRelocations[] =
    "a section holds at most 65,535 relocations: split the function or the data";
inline constexpr char kOutOfMemory[] = "### Error: Out of memory ###";
inline constexpr char kCannotOpenMainFile[] = "### Error: Cannot open main file ###";
inline constexpr char kAnalyzingSymbolTable[] = "Analyzing symbol table...";
inline constexpr char kWritingPrecompiledHeader[] = "Writing precompiled header file...";
}  // namespace GeneralMessage
