/*
 * Describes the PowerPC to the shared compiler code as one constant record, with nothing computed
 * at run time.
 */
#include "compiler/frontend/target/TargetTraits.h"
#include "compiler/ppc/codegen/StackFrame.h"

namespace {
constexpr std::string_view kProcessorMacros[] = {"powerc", "__powerc", "__POWERPC__"};
}

// The code symbol prefix must agree with the point that CMangler.cpp puts before the names of
// functions and thunks.
const TargetTraits kTarget = {
    .littleEndian = false,
    .bitfieldsFromHighBit = true,
    .nativeAlignMode = AlignMode::Power,
    .nameHashBits = 11,
    .precompiledHeaderCode = 2,
    .processorMacros = kProcessorMacros,
    .unknownOptions = {},
    .hasTuningPragmas = true,
    .hasCallingConventions = false,
    .hasAsmBlocks = false,
    .hasExcessPrecision = false,
    .codeSymbolPrefix = ".",
    .memberCallTakesObjectFirst = false,
    .hasMemberCallForResult = true,
    .memberSlotBias = 0,
    .largestInlinedVariables = kLargestFrame / 2,
    .notesStatementContents = false,
};
