// The preference panels that both compilers have: named records of settings, which the host fills
// from the command line and the compiler fetches with PluginHost_GetPanel. The values here are the
// built-in ones; the command line has defaults of its own. Each target adds its panels in
// compiler/<target>/driver/.
#pragma once

#include <cstdint>
#include <string_view>

// The pseudo-file that holds the command line's defines, pragmas and prefix includes.
constexpr char kCommandLineDefinesName[] = "///Command Line Defines///";

struct CompilerPanel {
  static constexpr std::string_view kName = "C/C++ Compiler";

  uint16_t version = 10;
  bool cplusplus = false;  // every source is C++
  bool requirePrototypes = true;
  bool armConformance = false;
  bool trigraphs = false;
  bool onlyStandardKeywords = false;
  bool enumsAlwaysInt = false;
  bool relaxedPointers = false;
  char prefixFileName[32] = "QoOSPrefix.h";  // NUL-terminated
  bool ansiStrict = false;
  bool swapNewlines = false;
  bool exceptions = false;
  bool dontReuseStrings = false;
  bool poolStrings = false;
  bool dontInline = false;
  bool rtti = false;
  bool multibyteAware = false;
  bool unsignedChar = false;
  bool autoInline = false;
  bool boolKeywords = false;
  bool directToSom = false;
  bool somCheckEnvironment = false;
  int16_t inlineDepth = 0;  // 0 leaves it to the compiler
};

struct WarningsPanel {
  static constexpr std::string_view kName = "C/C++ Warnings";

  uint16_t version = 3;
  bool illegalPragmas = false;
  bool emptyDeclarations = false;
  bool possibleErrors = false;
  bool unusedVariables = false;
  bool unusedArguments = false;
  bool extraCommas = false;
  bool extendedChecks = false;
  bool warningsAreErrors = false;
  bool hiddenVirtuals = false;
  bool largeArguments = false;
};

struct OptimizerPanel {
  static constexpr std::string_view kName = "IR Optimizer";

  uint16_t version = 1;
  bool optimizeForSize = true;
  bool optimizeForSpeed = true;
  bool commonSubexpressions = false;
  bool loopInvariants = false;
  bool propagation = false;
  bool deadStores = false;
  bool strengthReduction = false;
  bool deadCode = false;
  bool lifetimes = false;
  bool log = false;  // no option sets it
};
