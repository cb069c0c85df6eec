// The options that both compilers have: a handler for each that does more than set a flag, then
// the table. An argument is matched against the target's rows, then against these, and last
// against the forms with attached text, such as -Dname.
#include <algorithm>

#include "common/host/CLFileOps.h"
#include "common/host/CLMain.h"
#include "common/host/CLMessages.h"
#include "common/host/compiler/CLOptions.h"
#include "common/host/compiler/CompilerSettings.h"
#include "common/host/compiler/CompilerTool.h"
#include "common/support/ScopeGuards.h"
#include "common/support/Text.h"

namespace {

// Turns command-line arguments into settings, one at a time. CLOptions_ParseOption finds the row
// that fits, fetches the parameter the row asks for and calls the row's handler with an OptionUse:
// the name, the value, the cursor and, for plain switches, the flag to write. Handlers store into
// gSettings and gTool, add lines to the prefix text, pass words on to the linker or act at once,
// as -help does. The order of options matters, since a later one can overwrite what an earlier one
// set. Handlers that look ahead move the shared cursor themselves.
constexpr int32_t kDeepestInlining = 8;
constexpr int32_t kManyErrors = 10000;

constexpr CompilerPanel& language = gSettings.compiler;

// Being noreturn, it lets a handler go on as if the value were good: SetMaxErrors reads the count
// after it without another test.
[[noreturn]] void Reject(const OptionUse& use, std::string_view expected) {
  CLOptions_ReportBadParameter(use.option, use.value, expected);
}

// True for the word `yes`, false for `no`.
bool Choose(const OptionUse& use, std::string_view yes, std::string_view no,
            std::string_view expected) {
  if (!CLOptions_ValueIs(use, {yes, no})) Reject(use, expected);
  return CLOptions_ValueIs(use, {yes});
}

// The language

void SetAnsi(const OptionUse& use) {
  if (!CLOptions_ValueIs(use, {"off", "on", "relaxed", "strict"})) {
    Reject(use, "'off', 'on', 'relaxed' or 'strict'");
  }
  // All three settings are written each time: "on" and "relaxed" give true, true and false,
  // "strict" gives true for all, "off" gives false for all. An -enum, -strict or -appleext
  // therefore has to come after -ansi to count.
  language.onlyStandardKeywords = language.ansiStrict = !CLOptions_ValueIs(use, {"off"});
  language.enumsAlwaysInt = CLOptions_ValueIs(use, {"strict"});
}

void SetExtensions(const OptionUse& use) {
  language.onlyStandardKeywords = !CLOptions_ParseOnOff(use.option, use.value);
}

void SetChar(const OptionUse& use) {
  if (CLOptions_ValueIs(use, {"unsignedx"})) return CLOptions_Ignore(use);
  language.unsignedChar = Choose(use, "unsigned", "signed", "'signed' or 'unsigned'");
}

void SetDialect(const OptionUse& use) {
  language.cplusplus =
      !CLOptions_ValueIs(use, {"ansic"}) && Choose(use, "cplus", "c", "'c' or 'cplus'");
}

void SetEnum(const OptionUse& use) {
  language.enumsAlwaysInt = Choose(use, "int", "min", "'int' or 'min'");
}

void SetTypeChecking(const OptionUse& use) {
  language.relaxedPointers = Choose(use, "relaxed", "strict", "'relaxed' or 'strict'");
  if (!language.relaxedPointers) return;
  CLMessages_UsageWarning(
      "with '%s %s', typechecking _may_ not be as 'relaxed' as with other compilers",
      use.option.data(), use.value.data());
}

void SetRtti(const OptionUse& use) {
  // The table gives -rtti no parameter, so a bare one means on. The next argument is used up only
  // if it is "on" or "off": -rtti off takes both words, while -rtti x.c leaves x.c in place for
  // the parser.
  language.rtti = true;
  if (!use.arguments.HasNext()) return;
  OptionUse next = {use.option, use.arguments.Next(), use.arguments, nullptr};
  if (!CLOptions_ValueIs(next, {"on", "off"})) return;
  language.rtti = CLOptions_ValueIs(next, {"on"});
  use.arguments.Advance();
}

void SetNoDirectDestruction(const OptionUse& use) {
  language.exceptions = true;
  CLOptions_WarnSubstituted("-Cpp_exceptions on", use.option);
}

void SetSomChecks(const OptionUse&) { language.directToSom = language.somCheckEnvironment = true; }

// Code generation

void SetInlineDepth(const OptionUse& use, int32_t depth) {
  // A depth of 3 is stored as it is. 0 turns inlining off, and 12, being beyond kDeepestInlining,
  // is stored as 0 with inlining left on. Those two go on to the warning, which names the option
  // used instead. The limit also makes the value fit int16_t.
  language.dontInline = depth == 0;
  language.inlineDepth = int16_t(depth > kDeepestInlining ? 0 : depth);
  if (language.inlineDepth != 0) return;
  CLOptions_WarnSubstitutedWithValue(depth ? "-inline on" : "-inline off", use.option, use.value);
}

void SetInlining(const OptionUse& use) {
  if (CLOptions_ValueIs(use, {"all", "on", "smart", "none", "off"})) {
    language.dontInline = CLOptions_ValueIs(use, {"none", "off"});
    language.inlineDepth = 0;
  } else if (CLOptions_ValueIs(use, {"static"})) {
    CLOptions_AppendPrefixText("#pragma static_inlines on");
  } else if (CLOptions_ValueIs(use, {"auto"})) {
    language.autoInline = true;
  } else if (std::optional<int32_t> depth = CLOptions_ParseCount(use.value)) {
    SetInlineDepth(use, *depth);
  } else {
    Reject(use, "'on', 'off', 'smart', 'auto',\n#  'static' or '1'-'8'");
  }
}

void SetStrings(const OptionUse& use) {
  if (CLOptions_ValueIs(use, {"readonly", "ro"})) return kCompilerTool.setReadOnlyStrings(use);
  bool pool = Choose(use, "pool", "dontreuse", "'dontreuse', 'pool' or 'ro'");
  (pool ? language.poolStrings : language.dontReuseStrings) = true;
}

void Optimize(const OptionUse& use) {
  // A bare -O means -O2. It needs its own row, because the attached form -O would hand on an empty
  // level, which is rejected.
  CLOptions_ParseOptLevel({use.option, "2", use.arguments, nullptr});
}

void SetSymbolics(const OptionUse& use) {
  gSettings.symbolics = true;
  if (kCompilerTool.noteSymbolics) kCompilerTool.noteSymbolics();
  CLOptions_PassToLinker(use);
}

// The prefix text

bool IsIdentifier(std::string_view text) {
  // isalnum is defined for the values of unsigned char, hence the parameter's type: a plain char
  // may be negative for bytes above 127.
  auto isPart = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
  return !text.empty() && !(text[0] >= '0' && text[0] <= '9') && std::ranges::all_of(text, isPart);
}

void RequireSymbol(std::string_view name, std::string_view parameter) {
  if (IsIdentifier(name)) return;
  CLMessages_UsageError("the parameter '%s'\n# is not a valid preprocessor symbol",
                        CLString_Abbreviate(parameter).c_str());
}

// name | name=value
void CLOptions_DefineSymbol(const OptionUse& use) {
  std::string name(use.value.substr(0, use.value.find('=')));
  RequireSymbol(name, use.value);
  // For N=5 the name is N and the value 5. For N alone find gives npos, the name is the whole text
  // and the value becomes 1. N= has nothing after its equals sign, so N is defined as empty.
  std::string value(name.size() < use.value.size() ? use.value.substr(name.size() + 1) : "1");
  CLOptions_AppendPrefixText("#define " + name + " " + value);
}

void CLOptions_UndefineSymbol(const OptionUse& use) {
  RequireSymbol(use.value, use.value);
  CLOptions_AppendPrefixText("#undef " + std::string(use.value));
}

// The row takes no parameter, so a -u with no name after it gets here and ends in a warning, and
// the option is skipped.
void UndefineNextSymbol(const OptionUse& use) {
  if (CLOptions_HasNextValue(use.arguments)) {
    return CLOptions_UndefineSymbol(
        {use.option, CLOptions_RequireParameter(use.arguments), use.arguments});
  }
  const char* option = use.option.data();
  CLMessages_UsageWarning(
      "option '%s' requires an additional parameter; option '%s' ignored;\n"
      "# use '%s symbol' to undefine each symbol",
      option, option, option);
}

void AddPragma(const OptionUse& use) {
  CLOptions_AppendPrefixText("#pragma " + std::string(use.value));
}

void AddPrefixFile(const OptionUse& use) {
  CLOptions_ReportBadPath(use.value, use.option, true, false, use.value.size() > kMaxPathLength);
  CLOptions_AppendPrefixText("#include \"" + std::string(use.value) + "\"");
}

template <bool once>
void SetOnce(const OptionUse&) {
  CLOptions_AppendPrefixText(once ? "#pragma once on" : "#pragma once off");
}

// The search for includes

void AddIncludePaths(const OptionUse& use) {
  // Serves both -i and -I. Where a directory goes depends on the options before it: in -i a -i- -i
  // b, a joins the user paths and b the system paths.
  CLOptions_AddIncludePaths(gSettings.addingSystemPaths ? gProject.systemPaths : gProject.userPaths,
                            use.value);
}

void BeginSystemPaths(const OptionUse&) {
  gSettings.addingSystemPaths = gSettings.explicitPathsOnly = true;
}

void SetFirstDirectory(const OptionUse& use) {
  gSettings.explicitPathsOnly = CLOptions_ValueIs(use, {"explicit"});
  // With "explicit" the choice between working and source directory stays as it was. A later -cwd
  // proj or -cwd source also clears the explicitPathsOnly that -i- had set.
  if (gSettings.explicitPathsOnly) return;
  gSettings.workingDirectoryFirst = Choose(use, "proj", "source", "'proj', 'source' or 'explicit'");
}

void DropDefaults(const OptionUse& use) {
  gSettings.useSystemIncludes = false;
  CLOptions_PassToLinker(use);
}

// The run and its output

template <RunMode mode>
void RunWithoutLinking(const OptionUse&) {
  gSettings.mode = mode;
  gSettings.link = false;
}

void CheckSyntax(const OptionUse&) { gSettings.mode = RunMode::SyntaxCheck; }

void Precompile(const OptionUse& use) {
  ResolvedPath target = CLFileOps_ResolvePath(use.value);
  CLOptions_ReportBadPath(use.value, use.option, true, target.isDirectory, target.TooLong());
  gSettings.precompileTarget = target.spec;
  RunWithoutLinking<RunMode::Precompile>(use);
}

void AddOutputName(const OptionUse& use) {
  CLOptions_CheckComponentLengths(use.value, "-o");
  CLOptions_ReportBadPath(use.value, "-o", true, false, use.value.size() > kMaxPathLength);
  gSettings.outputNames.push_back(use.value);
}

void SetProjectType(const OptionUse& use) {
  if (!CLOptions_ValueIs(use, {"a", "l", "s", "application", "library", "sharedlibrary"})) {
    Reject(use, "'a', 'l', or 's'");
  }
  CLOptions_PassToLinker(use);
}

void ServeIde(const OptionUse& use) {
  CLOptions_ParseIdePorts(use.option, use.value);
  gSettings.link = gSettings.useSystemIncludes = false;
}

// Messages

void SetWarnings(const OptionUse& use) {
  // The row takes no parameter, so that a bare -w can be told apart and read as -w off. The list
  // is fetched only after CLOptions_HasNextValue has seen one.
  bool hasList = CLOptions_HasNextValue(use.arguments);
  if (!hasList) {
    CLMessages_UsageWarning("%s accepted _this_ time; correct usage is '%s off'", use.option.data(),
                            use.option.data());
  }
  std::string_view list = hasList ? CLOptions_RequireParameter(use.arguments) : "off";
  CLOptions_ParseWarnKeywords({use.option, list, use.arguments});
}

void SetMaxErrors(const OptionUse& use) {
  std::optional<int32_t> count = CLOptions_ParseCount(use.value);
  if (!count) Reject(use, "a number");
  gSettings.maxErrors = *count;
}

void AllowManyErrors(const OptionUse&) { gSettings.maxErrors = kManyErrors; }

void ShowProgress(const OptionUse& use) {
  gTool.verbose = gSettings.timing = true;
  CLMain_PrintVersion();
  CLOptions_PassToLinker(use);
}

void ShowVersion(const OptionUse& use) {
  // Holds for this function only, so that -version doesn't leave gTool.verbose set for a compile
  // that follows, as -p does.
  ScopedValue verbose(gTool.verbose, true);
  CLMain_PrintVersion();
  // Ends the run only if nothing else was asked for: -version x.c prints the banner and goes on.
  if (use.arguments.IsOnlyArgument()) CLMain_Exit(ExitStatus::Success);
}

void ShowHelp(const OptionUse& use) {
  CLMain_PrintHelp();
  if (use.arguments.IsOnlyArgument()) CLMain_Exit(ExitStatus::Success);
}

using enum Takes;

// The first row that matches wins, so a second row with the same name and casing would never be
// reached. Rows marked Nothing whose handlers read ahead, such as -u, -w and -rtti, have an
// optional parameter. The names here are tried before the attached forms, so -warn isn't read as
// -w with the level "arn".
constexpr Option kOptions[] = {
    // The language
    {"-ansi", Parameter, SetAnsi},
    {"-appleext", Parameter, SetExtensions},
    OnOff("-arm", language.armConformance),
    OnOff("-bool", language.boolKeywords),
    {"-char", Parameter, SetChar},
    OnOff("-cpp_exceptions", language.exceptions),
    {"-dialect", Parameter, SetDialect},
    {"-enum", Parameter, SetEnum},
    {"-nodirectdestruction", Nothing, SetNoDirectDestruction},
    Sets("-r", language.requirePrototypes),
    Sets("-relax_pointers", language.relaxedPointers),
    Sets("-requireprotos", language.requirePrototypes),
    {"-rtti", Nothing, SetRtti},
    Sets("-som", language.directToSom),
    {"-som_env_check", Nothing, SetSomChecks},
    OnOff("-strict", language.ansiStrict),
    OnOff("-trigraphs", language.trigraphs),
    {"-typecheck", Parameter, SetTypeChecking},

    // Code generation
    Cased({"-g", Nothing, SetSymbolics}),
    {"-inline", Parameter, SetInlining},
    Cased({"-O", Nothing, Optimize}),
    {"-opt", Parameter, CLOptions_ParseOptKeywords},
    {"-str", Parameter, SetStrings},
    {"-strings", Parameter, SetStrings},
    {"-sym", Parameter, CLOptions_ParseSymKeywords},

    // The prefix text
    {"-d", Parameter, CLOptions_DefineSymbol},
    {"-define", Parameter, CLOptions_DefineSymbol},
    {"-notonce", Nothing, SetOnce<false>},
    {"-once", Nothing, SetOnce<true>},
    {"-pragma", Parameter, AddPragma},
    {"-prefix", Value, AddPrefixFile},
    {"-u", Nothing, UndefineNextSymbol},

    // The search for includes
    {"-cwd", Parameter, SetFirstDirectory},
    {"-i", Parameter, AddIncludePaths},
    {"-i-", Nothing, BeginSystemPaths},
    {"-nodefaults", Nothing, DropDefaults},
    Clears("-nostdinc", gSettings.useSystemIncludes),
    Sets("-nosyspath", gSettings.noSystemPath),

    // The run and its output
    Clears("-c", gSettings.link),
    {"-e", Nothing, RunWithoutLinking<RunMode::Preprocess>},
    {"-e2", Nothing, RunWithoutLinking<RunMode::Preprocess>},
    Sets("-fatext", gSettings.fatExtension),
    Cased({"-Hmake", Nothing, RunWithoutLinking<RunMode::Dependencies>}),
    {"-make", Nothing, RunWithoutLinking<RunMode::Dependencies>},
    {"-nocodegen", Nothing, CheckSyntax},
    Sets("-nofail", gSettings.keepGoing),
    {"-o", Value, AddOutputName},
    {"-precompile", Value, Precompile},
    {"-vorrel", Parameter, ServeIde},

    // Messages
    {"-help", Nothing, ShowHelp},
    {"-maxerrors", Parameter, SetMaxErrors},
    {"-p", Nothing, ShowProgress},
    Sets("-t", gSettings.timing),
    {"-version", Nothing, ShowVersion},
    {"-w", Nothing, SetWarnings},
    {"-warnings", Nothing, SetWarnings},
    {"-x", Nothing, AllowManyErrors},

    // The linker's
    ForLinker("-application"),
    Cased(ForLinker("-G")),
    ForLinker("-l", Parameter),
    ForLinker("-m", Parameter),
    ForLinker("-main", Parameter),
    ForLinker("-map", Parameter),
    ForLinker("-msg", Parameter),
    ForLinker("-osym", Parameter),
    ForLinker("-sharedlibrary"),
    ForLinker("-shlib"),
    ForLinker("-warn"),
    {"-xm", Parameter, SetProjectType},
    ForLinker("-xma"),
    ForLinker("-xml"),
    ForLinker("-xms"),
};

// The linker gets -lm or -Ldir in one piece. This relies on the cursor still standing at the
// argument, as it does because the attached forms fetch no parameter.
void PassWholeArgument(const OptionUse& use) { CLOptions_AddLinkerArg(use.arguments.Current()); }

// The forms whose parameter is attached. Their names are cased.
constexpr Option kAttachedForms[] = {
    {"-D", Nothing, CLOptions_DefineSymbol},   {"-H", Nothing, [](const OptionUse&) {}},
    {"-I", Nothing, AddIncludePaths},          {"-L", Nothing, PassWholeArgument},
    {"-l", Nothing, PassWholeArgument},        {"-O", Nothing, CLOptions_ParseOptLevel},
    {"-U", Nothing, CLOptions_UndefineSymbol}, {"-w", Nothing, CLOptions_ParseWarnLevel},
};

bool Matches(const Option& option, std::string_view argument) {
  if (option.casing == Casing::Exact) return argument == option.name;
  // Here case is ignored, but unless the row says Any, the letter after the dash must agree in
  // case, so -Map would not match -map. Equal names have equal length, which makes argument[1]
  // valid for names of two characters or more.
  return Text_EqualNoCase(argument, option.name) &&
         (option.casing == Casing::Any || argument[1] == option.name[1]);
}

std::string_view TakeParameter(Takes takes, ArgumentCursor& arguments) {
  if (takes == Nothing) return {};
  return takes == Value ? CLOptions_RequireParameterValue(arguments)
                        : CLOptions_RequireParameter(arguments);
}

// The parameter of an option that takes none has no text at all; one that is given may be empty.
bool HasParameter(const OptionUse& use) { return use.value.data() != nullptr; }

}  // namespace

void CLOptions_ParseOption(ArgumentCursor& arguments) {
  // Taken before the parameter is fetched, which moves the cursor, so it goes on naming the
  // option.
  std::string_view argument = arguments.Current();
  // The target's table comes first and can thus replace a common option by a row of the same name.
  for (std::span<const Option> table : {kCompilerTool.options, std::span<const Option>(kOptions)}) {
    for (const Option& option : table) {
      if (!Matches(option, argument)) continue;
      return option.apply(
          {argument, TakeParameter(option.takes, arguments), arguments, option.flag});
    }
  }
  for (const Option& form : kAttachedForms) {
    // An argument with this beginning is taken whatever follows: -DN=5 becomes the name -D and the
    // value N=5. A misspelt -warnin ends up as -w with the level "arnin" and is rejected there,
    // not by the report below.
    if (!argument.starts_with(form.name)) continue;
    return form.apply({form.name, argument.substr(form.name.size()), arguments, nullptr});
  }
  CLOptions_ReportUnexpectedParameter(argument);
}

// Needs a row that carries a flag; the attached forms pass a null one.
void CLOptions_SetFlag(const OptionUse& use) { *use.flag = true; }

void CLOptions_ClearFlag(const OptionUse& use) { *use.flag = false; }

void CLOptions_SetFlagOnOff(const OptionUse& use) {
  *use.flag = CLOptions_ParseOnOff(use.option, use.value);
}

void CLOptions_PassToLinker(const OptionUse& use) {
  // Option and value go as two arguments, so -map x.map stays two words. A parameter that is
  // present but empty is passed as well.
  CLOptions_AddLinkerArg(use.option);
  if (HasParameter(use)) CLOptions_AddLinkerArg(use.value);
}

void CLOptions_Ignore(const OptionUse& use) {
  CLOptions_WarnUnsupported(use.option,
                            HasParameter(use) ? std::optional(use.value) : std::nullopt);
}

bool CLOptions_ValueIs(const OptionUse& use, std::initializer_list<std::string_view> words) {
  // Case doesn't count, so -ansi Strict is accepted. A missing value equals none of the words and
  // gives false.
  return std::ranges::any_of(words, [&](auto word) { return Text_EqualNoCase(use.value, word); });
}
