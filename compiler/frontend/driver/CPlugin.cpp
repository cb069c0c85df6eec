// The compiler's entry. For each source file the host makes one compile request; the options and
// the context are built afresh from it, so nothing of one file reaches the next.
#include "common/host/Panels.h"
#include "common/host/plugin/PluginHost.h"
#include "common/support/Text.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/target/TargetTraits.h"

// Both are shared by the whole compiler and hold the state of one request. Compile fills the
// context first, because the options are partly derived from it.
CompilerOptions gOptions;
CompileContext gContext;

namespace {

// What the host can't tell stays empty; the unit then fails for want of a main file.
void GetParams(PluginContext& host) {
  // The results of the calls below are not looked at, so this reset is what gives a field its
  // value when the host supplies none. It also drops the handles and counts of the previous
  // request.
  gContext = {};
  gContext.host = &host;
  PrecompileMode mode = PrecompileMode::None;
  FileText main;
  PluginHost_GetFileIndex(host, gContext.fileIndex);
  PluginHost_GetSourceSpec(host, gContext.sourceSpec);
  PluginHost_GetMainText(host, main);
  PluginHost_GetPrecompileFlag(host, mode);
  PluginHost_GetPreprocessFlag(host, gContext.preprocessOnly);
  PluginHost_GetTargetByte(host, gContext.symbolics);
  PluginHost_GetCacheAllowed(host, gContext.cacheAllowed);
  PluginHost_GetFileFlags(host, gContext.fileFlags);
  // Text of another kind is not taken over; the view then keeps having no data, which marks a main
  // file that could not be read.
  if (main.kind == TextKind::Text) gContext.mainText = main.text;
  gContext.precompiling = mode == PrecompileMode::Precompile;
}

// A leading dot begins no extension.
bool HasCExtension(std::string_view name) {
  for (std::string_view extension : {".c", ".h", ".pch"}) {
    // The name has to be longer than the extension, so a file called just ".c" has none. Case is
    // ignored: "main.C" counts as C, while "main.cp" does not.
    if (name.size() > extension.size() && Text_EndsWithNoCase(name, extension)) return true;
  }
  return false;
}

void ApplyPanel(const CompilerPanel& panel) {
  // The panel can turn C++ on for a C file, but can't turn it off for others: "main.cpp" is C++
  // whatever the panel says, and "main.c" follows the panel. The source name must already be in
  // the context.
  gOptions.cplusplus = panel.cplusplus || !HasCExtension(gContext.sourceSpec.Leaf());
  gOptions.require_prototypes = panel.requirePrototypes;
  gOptions.ARM_conform = panel.armConformance;
  gOptions.trigraphs = panel.trigraphs;
  gOptions.only_std_keywords = panel.onlyStandardKeywords;
  gOptions.enumsalwaysint = panel.enumsAlwaysInt;
  gOptions.mpwc_relax = panel.relaxedPointers;
  gOptions.prefixFileName = panel.prefixFileName;
  gOptions.ANSI_strict = panel.ansiStrict;
  gOptions.mpwc_newline = panel.swapNewlines;
  gOptions.exceptions = panel.exceptions;
  gOptions.dont_reuse_strings = panel.dontReuseStrings;
  gOptions.pool_strings = panel.poolStrings;
  gOptions.dont_inline = panel.dontInline;
  gOptions.RTTI = panel.rtti;
  gOptions.multibyteaware = panel.multibyteAware;
  gOptions.unsigned_char = panel.unsignedChar;
  gOptions.auto_inline = panel.autoInline;
  gOptions.bool_ = panel.boolKeywords;
  gOptions.direct_to_som = panel.directToSom;
  gOptions.SOMCheckEnvironment = panel.somCheckEnvironment;
  gOptions.inlineDepth = panel.inlineDepth;
}

void ApplyPanel(const WarningsPanel& panel) {
  gOptions.warn_illpragma = panel.illegalPragmas;
  gOptions.warn_emptydecl = panel.emptyDeclarations;
  gOptions.warn_possunwant = panel.possibleErrors;
  gOptions.warn_unusedvar = panel.unusedVariables;
  gOptions.warn_unusedarg = panel.unusedArguments;
  gOptions.warn_extracomma = panel.extraCommas;
  gOptions.extended_errorcheck = panel.extendedChecks;
  gOptions.warning_errors = panel.warningsAreErrors;
  gOptions.warn_hidevirtual = panel.hiddenVirtuals;
}

void ApplyPanel(const OptimizerPanel& panel) {
  // The whole group is replaced at once, so a member not named here goes back to its default.
  gOptions.optimizer = {.size = panel.optimizeForSize,
                        .speed = panel.optimizeForSpeed,
                        .cse = panel.commonSubexpressions,
                        .loopinvariants = panel.loopInvariants,
                        .propagation = panel.propagation,
                        .deadstore = panel.deadStores,
                        .strength = panel.strengthReduction,
                        .deadcode = panel.deadCode,
                        .lifetimes = panel.lifetimes,
                        .log = panel.log};
}

// Fetches one panel from the host and lets the overload of ApplyPanel for its type copy it into
// the options. Each panel type has its own static copy, which must outlive the call because the
// prefix file name is still read when the source is opened.
template <class Panel>
void LoadPanel() {
  static Panel panel;  // the options point into it
  // The copy survives from one request to the next, so it is cleared first; otherwise a panel the
  // host fails to deliver would bring back the settings of the previous file.
  panel = {};
  PluginHost_GetPanel(*gContext.host, panel);
  ApplyPanel(panel);
}

// Options that start as true although the reset makes the rest false or empty. No panel sets them.
constexpr bool CompilerOptions::*kInitiallyOn[] = {
    &CompilerOptions::delete_exception,   &CompilerOptions::SOMCallOptimization,
    &CompilerOptions::template_patch,     &CompilerOptions::template_friends,
    &CompilerOptions::simple_class_byval, &CompilerOptions::array_new_delete,
    &CompilerOptions::syspath_once,       &CompilerOptions::longlong,
    &CompilerOptions::vbase_ctor_offset,  &CompilerOptions::vbase_abi_v2,
};

// Later steps override earlier ones: the reset, the fixed defaults, target and context, the
// panels, and last the back end, which finds the panel settings in place.
void SetupOptions() {
  gOptions = {};
  for (auto option : kInitiallyOn) gOptions.*option = true;
  gOptions.little_endian = kTarget.littleEndian;
  gOptions.sym = gContext.symbolics;
  LoadPanel<CompilerPanel>();
  LoadPanel<WarningsPanel>();
  LoadPanel<OptimizerPanel>();
  BackEnd_SetupOptions();
}

PluginStatus Compile(PluginContext& host) {
  GetParams(host);
  SetupOptions();
  if (!CPrep_CompileUnit()) {
    // A failed unit can still have left results, for instance preprocessed text detached before an
    // error was noticed. Nothing is stored in that case, so the handles are released here.
    CLHandle_Dispose(gContext.results.objectData);
    CLHandle_Dispose(gContext.results.browseData);
    return PluginStatus::Failed;
  }
  // After a preprocess-only run the object handle holds text rather than object code, so it goes
  // back by a different call.
  if (gContext.preprocessOnly)
    return PluginHost_StorePreprocessedText(host, gContext.results.objectData);
  return PluginHost_StoreObjectData(host, gContext.fileIndex, gContext.results);
}

}  // namespace

int32_t CPlugin_Main(PluginContext& context) {
  // Starting with Terminate means that a request which can't be read compiles nothing. Requests
  // other than Compile need no work and are answered with Ok.
  PluginRequest request = PluginRequest::Terminate;
  PluginHost_GetRequest(context, request);
  return PluginHost_Finish(context,
                           request == PluginRequest::Compile ? Compile(context) : PluginStatus::Ok);
}

// Asks the host through the context, so it may be called only once GetParams has set the host. Any
// status but Ok counts as a wish to stop.
bool CPlugin_UserBrokeOff() {
  return PluginHost_CheckUserBreak(*gContext.host) != PluginStatus::Ok;
}
