// What makes the shared frame into kzccx86: its options, its panels and its object files.
#include "common/host/compiler/CLObjectFile.h"
#include "common/host/compiler/CLOptions.h"
#include "common/host/compiler/CompilerSettings.h"
#include "common/host/compiler/CompilerTool.h"
#include "compiler/x86/driver/X86Panels.h"

namespace {

// Describes the x86 compiler to the shared driver in one constant record, kCompilerTool, which
// gathers the tables and callbacks above it. Options and keywords write their results into
// codeGen, the only mutable state defined here, and into gSettings. SetCommandLineDefaults has to
// run before the options are read, since it would overwrite what -align has set, and NoteSymbolics
// after gSettings.symbolics is settled, since it copies that value.
X86CodeGenPanel codeGen;
constexpr X86LinkerPanel kLinker;
constexpr X86ProjectPanel kProject;

// The rows are compile-time constants while codeGen changes at run time, so its row can only refer
// to codeGen, not hold its values.
constexpr PrefPanelRow kPanels[] = {codeGen, kLinker, kProject};

void SetCommandLineDefaults() {
  // The panel's built-in 3 allows 8 bytes; the command line starts from Log2(4) = 2, which allows
  // 1 << 2 = 4.
  codeGen.structAlignment = uint8_t(BitUtil_Log2(4));
  codeGen.symSymbolics = false;
  gSettings.optimizer.optimizeForSize = gSettings.optimizer.optimizeForSpeed = false;
}

// Optimization

void SetPasses(bool on) { codeGen.peephole = codeGen.registerColoring = codeGen.intrinsics = on; }

void SetOptLevel(char level) {
  // 'p' and 's' leave the passes as they are. Of the other levels, '0' switches all three off and
  // any other character switches them on.
  if (level != 'p' && level != 's') SetPasses(level != '0');
}

void SetOptPreset(OptimizationPreset preset) { SetPasses(preset != OptimizationPreset::Off); }

// The first entries are bound to the same flags that SetPasses writes, so between a keyword and a
// level the later one wins.
constexpr Keyword kOptKeywords[] = {
    {"color", codeGen.registerColoring},
    {"intrinsics", codeGen.intrinsics},
    {"peep", codeGen.peephole},
    {"peephole", codeGen.peephole},
    // Those of kzccppc
    {"global", CLOptions_IgnoreKeyword},
    {"inter", CLOptions_IgnoreKeyword},
    {"l0", CLOptions_IgnoreKeyword},
    {"l1", CLOptions_IgnoreKeyword},
    {"l2", CLOptions_IgnoreKeyword},
    {"l3", CLOptions_IgnoreKeyword},
    {"l4", CLOptions_IgnoreKeyword},
    {"local", CLOptions_IgnoreKeyword},
    {"rep", CLOptions_IgnoreKeyword},
    {"schedule", CLOptions_IgnoreKeyword},
    {"schedule601", CLOptions_IgnoreKeyword},
    {"schedule603", CLOptions_IgnoreKeyword},
    {"schedule604", CLOptions_IgnoreKeyword},
    {"unroll", CLOptions_IgnoreKeyword},
};

// Other options

constexpr Keyword kSymKeywords[] = {
    {"traceback", CLOptions_IgnoreKeyword},
    {"linetrace", [](const KeywordUse&) { gSettings.symbolics = codeGen.lineTrace = true; }},
};

// From the command line, debugging information is always CodeView.
void NoteSymbolics() {
  codeGen.symSymbolics = false;
  // This is a copy, so a later change of gSettings.symbolics needs another call. The linetrace
  // keyword turns that setting on and thereby asks for CodeView too.
  codeGen.codeViewSymbolics = gSettings.symbolics;
}

struct AlignmentWord {
  std::string_view word;
  uint32_t bytes;
};

// Each size is a power of two, so its logarithm is exact: 16 is stored as 4, and both byte and
// packed as 0.
constexpr AlignmentWord kAlignmentWords[] = {
    {"1", 1}, {"2", 2}, {"4", 4}, {"8", 8}, {"16", 16}, {"byte", 1}, {"packed", 1},
};

void SetAlignment(const OptionUse& use) {
  if (CLOptions_ValueIs(use, {"array", "arraymembers"})) {
    return CLOptions_AppendPrefixText("#pragma align_array_members on");
  }
  for (const AlignmentWord& alignment : kAlignmentWords) {
    if (!CLOptions_ValueIs(use, {alignment.word})) continue;
    codeGen.structAlignment = uint8_t(BitUtil_Log2(alignment.bytes));
    return;
  }
  // Reached only when no word matched; structAlignment then keeps its earlier value.
  CLOptions_ReportBadParameter(use.option, use.value,
                               "'1', '2', '4', '8', '16',\n# 'packed' or 'array[members]'");
}

// For an option of kzccppc that would otherwise be read as -lname or -wN.
constexpr Option Rejected(std::string_view name) {
  // Without its own entry, -link would be read as -l with the name ink.
  return {name, Takes::Nothing,
          [](const OptionUse& use) { CLOptions_ReportUnexpectedParameter(use.option); }};
}

constexpr Option kOptions[] = {
    {"-align", Takes::Parameter, SetAlignment},
    Sets("-machinecodelist", codeGen.machineCodeListing),
    Sets("-save-temps", codeGen.machineCodeListing),

    ForLinker("-commandfile", Takes::Parameter),
    ForLinker("-heapcommit", Takes::Parameter),
    ForLinker("-heapreserve", Takes::Parameter),
    ForLinker("-imagebase", Takes::Parameter),
    ForLinker("-noentry"),
    ForLinker("-stackcommit", Takes::Parameter),
    ForLinker("-stackreserve", Takes::Parameter),
    ForLinker("-subsysmajor", Takes::Parameter),
    ForLinker("-subsysminor", Takes::Parameter),
    ForLinker("-subsystem", Takes::Parameter),
    ForLinker("-usermajor", Takes::Parameter),
    ForLinker("-userminor", Takes::Parameter),

    Unsupported("-profile", Takes::Parameter),
    Unsupported("-readonlystrings"),
    Unsupported("-rostr"),
    Unsupported("-toc_data", Takes::Parameter),
    Unsupported("-traceback"),

    Rejected("-link"),
    Rejected("-weakimport"),
    Rejected("-weaklib"),
    Rejected("-wi"),
};

// Files

constexpr type_code kLinkerInputKinds[] = {kFileKindCoffObject, kFileKindPeImage, kFileKindArchive};

constexpr type_code kUselessKinds[] = {kFileKindApplication, kFileKindPrecompiledHeader,
                                       kFileKindContainer,   kFileKindXcoff,
                                       kFileKindPef,         kFileKindStub,
                                       FourCC("KKLB"),       FourCC("KKPR"),
                                       FourCC("OBJ "),       FourCC("PWPC"),
                                       FourCC("rsrc")};

// The back end has made the whole COFF file.
void WriteObjectFile(const FileRecord& file, const ObjectDataRecord& results) {
  CLObjectFile_Write(file, kFileKindCoffObject, {{results.objectData->Bytes()}});
}

}  // namespace

// constinit makes the compiler reject any initializer that needs run time, so the record is
// complete before dynamic initialization starts. The text of expectedOptKeywords is written by
// hand and has to be kept in step with kOptKeywords.
constinit const CompilerTool kCompilerTool = {
    .name = "kzccx86",
    .processorName = "x86",
    .linkerName = "kzldx86",
    .fatExtension = ".x86.o",
    .fileKindTest = FileKind_ForX86,
    .linkerInputKinds = kLinkerInputKinds,
    .uselessKinds = kUselessKinds,
    .panels = kPanels,
    .setCommandLineDefaults = SetCommandLineDefaults,
    .options = kOptions,
    .optKeywords = kOptKeywords,
    .symKeywords = kSymKeywords,
    .expectedOptKeywords =
        "'on', 'off', 'full', 'all', '[no]peep', '[no]size', '[no]speed', \n"
        "# '[no]cse', '[no]color', '[no]deadcode', '[no]deadstore', '[no]intrinsics', \n"
        "# '[no]lifetimes', '[no]loopinvariants', '[no]propagation' or '[no]strength'",
    .setOptLevel = SetOptLevel,
    .setOptPreset = SetOptPreset,
    .setReadOnlyStrings = CLOptions_Ignore,
    .noteSymbolics = NoteSymbolics,
    .writeObjectFile = WriteObjectFile,
};
