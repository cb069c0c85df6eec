// What makes the shared frame into kzccppc: its options, its panels and its object files.
#include "common/formats/ObjContainer.h"
#include "common/host/CLFileOps.h"
#include "common/host/CLMessages.h"
#include "common/host/compiler/CLObjectFile.h"
#include "common/host/compiler/CLOptions.h"
#include "common/host/compiler/CompilerSettings.h"
#include "common/host/compiler/CompilerTool.h"
#include "common/support/ByteReader.h"
#include "compiler/ppc/driver/PPCPanels.h"

namespace {

constexpr uint8_t kPowerAlignment = 2;
constexpr uint8_t kHighestLevel = 3;
constexpr PPCScheduling kDefaultScheduling = PPCScheduling::For603;

PPCCodeGenPanel codeGen;
constexpr PPCDisassemblerPanel kDisassembler;
constexpr PPCLinkerPanel kLinker;
constexpr PPCProjectPanel kProject;
constexpr PPCPefPanel kPef;

constexpr PrefPanelRow kPanels[] = {codeGen, kDisassembler, kLinker, kProject, kPef};

void SetCommandLineDefaults() {
  codeGen.structAlignment = kPowerAlignment;
  codeGen.peephole = false;
  CLOptions_AppendPrefixText("#pragma side_effects off");
}

// Optimization

// In place of a level of the global optimizer.
constexpr int kNoGlobalOptimizer = -1;

void SetGlobalOptimizer(int level) {
  codeGen.globalOptimizer = level != kNoGlobalOptimizer;
  codeGen.optimizationLevel = codeGen.globalOptimizer ? uint8_t(level) : 0;
}

void SetPasses(bool peephole, PPCScheduling scheduling, int globalLevel) {
  codeGen.peephole = peephole;
  codeGen.scheduling = scheduling;
  codeGen.optimizeForSize = false;
  SetGlobalOptimizer(globalLevel);
}

void SetOptLevel(char level) {
  switch (level) {
    case '0': return SetPasses(false, PPCScheduling::None, kNoGlobalOptimizer);
    case '1': return SetPasses(true, PPCScheduling::None, kNoGlobalOptimizer);
    case '2': return SetPasses(true, kDefaultScheduling, kNoGlobalOptimizer);
    case '3': return SetPasses(true, kDefaultScheduling, 0);
    case 'p':
    case 's': codeGen.optimizeForSize = level == 's'; return;
    default: return SetPasses(true, kDefaultScheduling, level - '4');
  }
}

void SetOptPreset(OptimizationPreset preset) {
  if (preset == OptimizationPreset::Off) return SetOptLevel('0');
  SetPasses(true, kDefaultScheduling, preset == OptimizationPreset::All ? kHighestLevel : 0);
}

template <int level>
void GlobalLevel(const KeywordUse&) {
  SetGlobalOptimizer(level);
}

template <int level>
void AllPassesAtLevel(const KeywordUse&) {
  SetPasses(true, PPCScheduling::For601, level);
}

template <PPCScheduling processor>
void Schedule(const KeywordUse& use) {
  codeGen.scheduling = use.on ? processor : PPCScheduling::None;
}

void PreferSize(const KeywordUse& use) {
  gSettings.optimizer.optimizeForSize = codeGen.optimizeForSize = use.on;
}

void PreferSpeed(const KeywordUse& use) {
  gSettings.optimizer.optimizeForSpeed = use.on;
  codeGen.optimizeForSize = !use.on;
}

constexpr Keyword kOptKeywords[] = {
    {"color", CLOptions_IgnoreKeyword},
    {"intrinsics", CLOptions_IgnoreKeyword},
    {"global", codeGen.globalOptimizer},
    {"l0", GlobalLevel<kNoGlobalOptimizer>},
    {"l1", GlobalLevel<0>},
    {"l2", GlobalLevel<1>},
    {"l3", GlobalLevel<2>},
    {"l4", GlobalLevel<3>},
    {"inter", AllPassesAtLevel<1>},
    {"local", AllPassesAtLevel<1>},
    {"unroll", AllPassesAtLevel<1>},
    {"rep", AllPassesAtLevel<2>},
    {"peep", codeGen.peephole},
    {"peephole", codeGen.peephole},
    {"schedule", Schedule<PPCScheduling::For601>},
    {"schedule601", Schedule<PPCScheduling::For601>},
    {"schedule603", Schedule<PPCScheduling::For603>},
    {"schedule604", Schedule<PPCScheduling::For604>},
    {"size", PreferSize},
    {"space", PreferSize},
    {"speed", PreferSpeed},
    {"time", PreferSpeed},
};

// Other options

constexpr Keyword kSymKeywords[] = {
    {"traceback", codeGen.traceback},
    {"linetrace", CLOptions_IgnoreKeyword},
};

void PassInitBefore(const OptionUse& use) {
  CLOptions_PassToLinker(use);
  if (CLOptions_HasNextValue(use.arguments)) {
    return CLOptions_AddLinkerArg(CLOptions_RequireParameter(use.arguments));
  }
  CLMessages_UsageWarning(
      "obsolete version of -initbefore accepted _this_ time\n"
      "# To set the initbefore flag in the next shared library, use -ib instead;\n"
      "# please see docs for explanation of how -initbefore and -ib differ");
}

constexpr Option kOptions[] = {
    OnOff("-fp_contract", codeGen.fpContract),
    OnOff("-profile", codeGen.profile),
    Sets("-readonlystrings", codeGen.readOnlyStrings),
    Sets("-rostr", codeGen.readOnlyStrings),
    Unsupported("-save-temps"),
    OnOff("-toc_data", codeGen.tocData),
    Sets("-traceback", codeGen.traceback),

    ForLinker("-b"),
    ForLinker("-cv", Takes::Parameter),
    Cased(ForLinker("-dead", Takes::Parameter), Casing::FirstLetter),  // -DEAD defines EAD
    ForLinker("-export", Takes::Parameter),
    ForLinker("-f", Takes::Parameter),
    ForLinker("-ib"),
    ForLinker("-init", Takes::Parameter),
    {"-initbefore", Takes::Nothing, PassInitBefore},
    ForLinker("-link", Takes::Parameter),
    ForLinker("-multidefs"),
    ForLinker("-nodup"),
    ForLinker("-sharedata"),
    ForLinker("-sortcode"),
    ForLinker("-term", Takes::Parameter),
    ForLinker("-weakimport"),
    ForLinker("-weaklib", Takes::Parameter),
    ForLinker("-wi"),
};

// Files

constexpr type_code kLinkerInputKinds[] = {kFileKindApplication, kFileKindContainer, kFileKindXcoff,
                                           kFileKindPef, kFileKindStub};

constexpr type_code kUselessKinds[] = {kFileKindPrecompiledHeader,
                                       kFileKindPeImage,
                                       kFileKindArchive,
                                       FourCC("KKLB"),
                                       FourCC("KKPR"),
                                       FourCC("OBJ "),
                                       FourCC("PWPC"),
                                       FourCC("rsrc")};

// The object data goes into a container, with the name, path and time of its source. The data is
// written from where it is, and only the container's heading is made.
void WriteObjectFile(const FileRecord& file, const ObjectDataRecord& results) {
  ObjContainerMember member = {CLFileOps_GetModificationTime(file.source), file.source.Leaf(),
                               file.source.Path(), results.objectData->Bytes()};
  ByteBuffer heading = ObjContainer_WriteHeading(
      {.codeSize = results.codeSize, .dataSize = results.DataSize()}, {&member, 1});

  ByteReader rest(heading.Bytes(), Endian::Big);
  CLObjectFile_Write(
      file, kFileKindContainer,
      {{rest.Bytes(kObjContainerHeaderSize), "could not write the object file header"},
       {rest.Bytes(kObjContainerEntrySize), "could not write the object file info"},
       {rest.Bytes(member.name.size() + 1), "could not write the object file source path"},
       {rest.Bytes(member.path.size() + 1), "could not write the object file full source path"},
       {rest.Bytes(rest.Remaining()), "could not write padding before object code"},
       {member.data}});
}

}  // namespace

constinit const CompilerTool kCompilerTool = {
    .name = "kzccppc",
    .processorName = "PPC",
    .linkerName = "kzldppc",
    .fatExtension = ".ppc.o",
    .fileKindTest = FileKind_ForPowerPC,
    .linkerInputKinds = kLinkerInputKinds,
    .uselessKinds = kUselessKinds,
    .panels = kPanels,
    .setCommandLineDefaults = SetCommandLineDefaults,
    .options = kOptions,
    .optKeywords = kOptKeywords,
    .symKeywords = kSymKeywords,
    .expectedOptKeywords =
        "'on', 'off', 'full', 'all', '[no]global',\n"
        "# '[no]peep', 'size', 'speed', '[no]schedule', '[no]schedule601',\n"
        "# '[no]schedule603', '[no]schedule604', 'l1', 'l2', 'l3' or 'l4', \n"
        "# '[no]cse', '[no]deadcode', '[no]deadstore', '[no]lifetimes', '[no]loopinvariants', \n"
        "# '[no]propagation', '[no]size', '[no]speed' or '[no]strength'",
    .setOptLevel = SetOptLevel,
    .setOptPreset = SetOptPreset,
    .setReadOnlyStrings = [](const OptionUse&) { codeGen.readOnlyStrings = true; },
    .noteSymbolics = nullptr,
    .writeObjectFile = WriteObjectFile,
};
