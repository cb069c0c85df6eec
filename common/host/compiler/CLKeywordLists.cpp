// The options that take a level or a list of keywords: -O and -opt, -w, and -sym.
#include "common/host/CLMain.h"
#include "common/host/CLMessages.h"
#include "common/host/compiler/CLOptions.h"
#include "common/host/compiler/CompilerSettings.h"
#include "common/host/compiler/CompilerTool.h"
#include "common/support/Text.h"

namespace {

using Keywords = std::span<const Keyword>;

// These name parts of the global settings, so a matched keyword in the tables below writes
// straight into gSettings.
constexpr OptimizerPanel& optimizer = gSettings.optimizer;
constexpr WarningsPanel& warnings = gSettings.warnings;

// The list it returns is never empty, because CLOptions_ReportBadParameter doesn't return.
std::vector<std::string_view> SplitItems(const OptionUse& use, std::string_view expected) {
  std::vector<std::string_view> items = CLOptions_SplitList(use.value, ',');
  if (items.empty()) CLOptions_ReportBadParameter(use.option, use.value, expected);
  return items;
}

// Returns false when the table doesn't have the keyword.
bool Apply(Keywords table, const KeywordUse& use) {
  for (const Keyword& keyword : table) {
    if (!Text_EqualNoCase(keyword.name, use.keyword)) continue;
    // A row works through its flag or, without one, through its handler. The flag takes use.on, so
    // nocse clears what cse sets.
    if (keyword.flag) {
      *keyword.flag = use.on;
    } else {
      keyword.apply(use);
    }
    return true;
  }
  return false;
}

// list: ["no"] keyword {"," ["no"] keyword}
void ApplyList(const OptionUse& use, Keywords first, Keywords second, std::string_view expected) {
  constexpr std::string_view kNo = "no";
  for (std::string_view item : SplitItems(use, expected)) {
    // An item that begins with "no" is taken as negated: nocse looks up cse with `on` false. A
    // keyword that itself begins with "no" could therefore never be matched through this function.
    bool on = !Text_StartsWithNoCase(item, kNo);
    KeywordUse keyword = {use.option, item.substr(on ? 0 : kNo.size()), on};
    // The first table wins when both have the keyword, which lets a target replace a common -opt
    // keyword.
    if (!Apply(first, keyword) && !Apply(second, keyword)) {
      CLOptions_ReportBadParameter(use.option, item, expected);
    }
  }
}

char RequireLevel(const OptionUse& use, std::string_view levels, std::string_view expected) {
  if (use.value.size() != 1 || levels.find(use.value[0]) == std::string_view::npos) {
    CLOptions_ReportBadParameter(use.option, use.value, expected, {}, true);
  }
  return use.value[0];
}

// Optimization

void SetOptimizer(OptimizationPreset preset) {
  // Off clears all the flags written here, On sets size and speed but none of the passes below,
  // and All sets everything.
  optimizer.optimizeForSize = optimizer.optimizeForSpeed = preset != OptimizationPreset::Off;
  for (bool* pass : {&optimizer.commonSubexpressions, &optimizer.loopInvariants,
                     &optimizer.propagation, &optimizer.deadStores, &optimizer.strengthReduction,
                     &optimizer.deadCode, &optimizer.lifetimes}) {
    *pass = preset == OptimizationPreset::All;
  }
}

template <OptimizationPreset preset>
void SetPreset(const KeywordUse& use) {
  if (!use.on) {
    // The hint offers the opposite preset: -opt nooff is told to use on, -opt noall to use off.
    CLMessages_UsageWarning("'%s %s' does not make any sense; use '%s %s'", use.option.data(),
                            std::string(use.keyword).c_str(), use.option.data(),
                            preset == OptimizationPreset::Off ? "on" : "off");
  }
  SetOptimizer(preset);
  kCompilerTool.setOptPreset(preset);
}

// Keywords missing here, such as color and peep, have to come from the target's own table; if
// neither table has them they are rejected.
constexpr Keyword kOptKeywords[] = {
    {"all", SetPreset<OptimizationPreset::All>}, {"full", SetPreset<OptimizationPreset::All>},
    {"on", SetPreset<OptimizationPreset::On>},   {"off", SetPreset<OptimizationPreset::Off>},
    {"cse", optimizer.commonSubexpressions},     {"deadcode", optimizer.deadCode},
    {"deadstore", optimizer.deadStores},         {"lifetimes", optimizer.lifetimes},
    {"loop", optimizer.loopInvariants},          {"loopinvariants", optimizer.loopInvariants},
    {"propagation", optimizer.propagation},      {"size", optimizer.optimizeForSize},
    {"space", optimizer.optimizeForSize},        {"speed", optimizer.optimizeForSpeed},
    {"time", optimizer.optimizeForSpeed},        {"strength", optimizer.strengthReduction},
};

// Warnings

constexpr Keyword kSingleWarnings[] = {
    {"pragmas", warnings.illegalPragmas},    {"emptydecl", warnings.emptyDeclarations},
    {"possible", warnings.possibleErrors},   {"unusedvar", warnings.unusedVariables},
    {"unusedarg", warnings.unusedArguments}, {"extracomma", warnings.extraCommas},
    {"extended", warnings.extendedChecks},   {"hidevirtual", warnings.hiddenVirtuals},
    {"largeargs", warnings.largeArguments},
};

void SetEveryWarning(bool on) {
  // Follows the flag of each row without a test, so a row with a handler belongs in kWarningGroups
  // and must not go into kSingleWarnings.
  for (const Keyword& warning : kSingleWarnings) *warning.flag = on;
  // Inverted, since this flag says that warnings about the command line are off.
  gTool.usageWarningsOff = !on;
}

void WarnOn(const KeywordUse& use) { SetEveryWarning(use.on); }

// The item "off" arrives with `on` true, hence the negation.
void WarnOff(const KeywordUse& use) { SetEveryWarning(!use.on); }

void WarnOfAll(const KeywordUse& use) {
  SetEveryWarning(use.on);
  gSettings.compiler.requirePrototypes = true;
}

void WarnOfUsage(const KeywordUse& use) { gTool.usageWarningsOff = !use.on; }

// Because warningsAreErrors stands here and not among the single warnings, the items on, off and
// all leave it as it was.
constexpr Keyword kWarningGroups[] = {
    {"all", WarnOfAll},
    {"full", WarnOfAll},
    {"on", WarnOn},
    {"conformance", WarnOn},
    {"usage", WarnOn},
    {"off", WarnOff},
    {"params", WarnOfUsage},
    {"err", warnings.warningsAreErrors},
    {"error", warnings.warningsAreErrors},
    {"iserr", warnings.warningsAreErrors},
    {"iserror", warnings.warningsAreErrors},
};

// Symbolics

constexpr Keyword kSymKeywords[] = {
    {"on", gSettings.symbolics},
    {"full", gSettings.symbolics},
    {"fullpath", gSettings.symbolics},
    {"off", [](const KeywordUse&) { gSettings.symbolics = false; }},
};

}  // namespace

void CLOptions_ParseOptKeywords(const OptionUse& use) {
  ApplyList(use, kCompilerTool.optKeywords, kOptKeywords, kCompilerTool.expectedOptKeywords);
}

void CLOptions_ParseOptLevel(const OptionUse& use) {
  char level = RequireLevel(use, "01234567ps", "-O[0-7, p or s]");
  switch (level) {
    case '0': SetOptimizer(OptimizationPreset::Off); break;
    case '1': SetOptimizer(OptimizationPreset::On); break;
    // Op and Os add one preference and leave the other common flags alone, so after -O0 -Op speed
    // is preferred while the passes of SetOptimizer stay off.
    case 'p': optimizer.optimizeForSpeed = true; break;
    case 's': optimizer.optimizeForSize = true; break;
    default: SetOptimizer(OptimizationPreset::All); break;
  }
  // The target gets the character itself, '2' and not the number 2.
  kCompilerTool.setOptLevel(level);
}

void CLOptions_ParseWarnKeywords(const OptionUse& use) {
  ApplyList(use, kWarningGroups, kSingleWarnings,
            "'off', 'on', 'full', 'all', '[no]pragmas', \n"
            "# '[no]emptydecl', '[no]possible', '[no]unusedvar', '[no]unusedarg', "
            "'[no]extracomma', \n"
            "# '[no]extended', '[no]params' or '[no]iserr[or]'");
}

void CLOptions_ParseWarnLevel(const OptionUse& use) {
  char level = RequireLevel(use, "0123456789", "-w0-9");
  SetEveryWarning(level != '0');
  // Must follow SetEveryWarning, which also writes this flag: for -w1 it has just been made false
  // and now becomes true, for -w2 it stays false.
  gTool.usageWarningsOff = level <= '1';
  if (level == '9') gSettings.compiler.requirePrototypes = true;
}

void CLOptions_ParseSymKeywords(const OptionUse& use) {
  constexpr std::string_view kExpected = "'on', 'off', 'full' or 'fullpath'";
  constexpr size_t kLongestKeyword = 39;
  std::string forLinker;
  for (std::string_view item : SplitItems(use, kExpected)) {
    KeywordUse keyword = {use.option, item.substr(0, kLongestKeyword), true};
    if (Apply(kSymKeywords, keyword)) {
      // Only keywords of the common table go to the linker, gathered into one parameter: -sym
      // on,full sends "on,full" once. Those of the target's table stay with the compiler.
      forLinker.append(forLinker.empty() ? "" : ",").append(item);
    } else if (!Apply(kCompilerTool.symKeywords, keyword)) {
      CLOptions_ReportBadParameter(use.option, keyword.keyword, kExpected);
    }
  }
  if (!forLinker.empty()) CLOptions_PassToLinker({use.option, forLinker, use.arguments});
  // Comes after all the items, so the target sees the final state, and runs for "off" too. A
  // target may leave the hook null.
  if (kCompilerTool.noteSymbolics) kCompilerTool.noteSymbolics();
}

// Serves as the handler of a keyword that is accepted without effect; the user gets a warning and
// no setting changes.
void CLOptions_IgnoreKeyword(const KeywordUse& use) {
  CLOptions_WarnUnsupported(use.option, use.keyword);
}
