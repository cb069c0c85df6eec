#include "compiler/frontend/target/TargetTraits.h"
#include "compiler/x86/codegen/StackFrame.h"

namespace {
constexpr std::string_view kProcessorMacros[] = {"__INTEL__"};
constexpr std::string_view kUnknownOptions[] = {
    "readonly_strings", "traceback",   "disable_registers", "fp_contract",      "toc_data",
    "debug_listing",    "objective_c", "objc_strict",       "vbase_ctor_offset"};
}  // namespace

const TargetTraits kTarget = {
    .littleEndian = true,
    .bitfieldsFromHighBit = false,
    .nativeAlignMode = AlignMode::Cap8,
    .nameHashBits = 10,
    .precompiledHeaderCode = 3,
    .processorMacros = kProcessorMacros,
    .unknownOptions = kUnknownOptions,
    .hasTuningPragmas = false,
    .hasCallingConventions = true,
    .hasAsmBlocks = true,
    .hasExcessPrecision = true,
    .codeSymbolPrefix = "",
    .memberCallTakesObjectFirst = true,
    .hasMemberCallForResult = false,
    .memberSlotBias = 8,
    .largestInlinedVariables = kLargestFrame / 2,
    .notesStatementContents = true,
};
