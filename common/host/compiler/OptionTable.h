// The rows of a compiler's option tables. An option's name matches in any case, unless its row says
// otherwise.
#pragma once

#include <span>
#include <string_view>

#include "common/host/CLArguments.h"

// An option as the user wrote it.
struct OptionUse {
  std::string_view option;
  std::string_view value;
  ArgumentCursor& arguments;
  bool* flag;  // of its row
};

enum class Takes {
  Nothing,
  Parameter,  // the next argument
  Value,      // the next argument, which may neither be empty nor begin with '-'
};

enum class Casing { Any, Exact, FirstLetter };

using OptionHandler = void (*)(const OptionUse&);

struct Option {
  std::string_view name;
  Takes takes;
  OptionHandler apply;
  bool* flag = nullptr;
  Casing casing = Casing::Any;
};

// Handlers that many rows share.
void CLOptions_SetFlag(const OptionUse& use);
void CLOptions_ClearFlag(const OptionUse& use);
void CLOptions_SetFlagOnOff(const OptionUse& use);
void CLOptions_PassToLinker(const OptionUse& use);
void CLOptions_Ignore(const OptionUse& use);  // with a warning

constexpr Option Sets(std::string_view name, bool& flag) {
  return {name, Takes::Nothing, CLOptions_SetFlag, &flag};
}
constexpr Option Clears(std::string_view name, bool& flag) {
  return {name, Takes::Nothing, CLOptions_ClearFlag, &flag};
}
constexpr Option OnOff(std::string_view name, bool& flag) {
  return {name, Takes::Parameter, CLOptions_SetFlagOnOff, &flag};
}
constexpr Option ForLinker(std::string_view name, Takes takes = Takes::Nothing) {
  return {name, takes, CLOptions_PassToLinker};
}
constexpr Option Unsupported(std::string_view name, Takes takes = Takes::Nothing) {
  return {name, takes, CLOptions_Ignore};
}
constexpr Option Cased(Option option, Casing casing = Casing::Exact) {
  option.casing = casing;
  return option;
}

// Whether an option's parameter is one of the given words, in any case.
bool CLOptions_ValueIs(const OptionUse& use, std::initializer_list<std::string_view> words);

// An item in the comma-separated list of -opt, -w or -sym.
struct KeywordUse {
  std::string_view option;
  std::string_view keyword;  // without its "no"
  bool on;
};

// A keyword sets a flag, or has a handler.
struct Keyword {
  constexpr Keyword(std::string_view name, bool& flag) : name(name), flag(&flag) {}
  constexpr Keyword(std::string_view name, void (*apply)(const KeywordUse&))
      : name(name), apply(apply) {}

  std::string_view name;
  bool* flag = nullptr;
  void (*apply)(const KeywordUse&) = nullptr;
};

// The handler of a keyword that is ignored with a warning.
void CLOptions_IgnoreKeyword(const KeywordUse& use);
