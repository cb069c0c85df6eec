// What every tool's command-line parser needs: a cursor over the arguments, the checks on an
// option's parameter, and the usage messages that they give.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/kernel/Status.h"

// Walks the arguments after the tool's name. Every view that it gives is followed by a NUL.
//
//   for (ArgumentCursor arguments(argc, argv); !arguments.AtEnd(); arguments.Advance()) ...
class ArgumentCursor {
 public:
  ArgumentCursor(int argc, char** argv) : count_(argc), arguments_(argv) {}

  bool AtEnd() const { return index_ >= count_; }
  bool HasNext() const { return index_ + 1 < count_; }
  bool IsOnlyArgument() const { return count_ == 2; }
  std::string_view Current() const { return arguments_[index_]; }
  std::string_view Next() const { return arguments_[index_ + 1]; }
  void Advance() { ++index_; }

 private:
  int count_;
  char** arguments_;
  int index_ = 1;
};

// Whether another argument follows that doesn't begin with '-'.
bool CLOptions_HasNextValue(const ArgumentCursor& arguments);
// Moves from an option to its parameter and returns that; a missing one is a usage error.
std::string_view CLOptions_RequireParameter(ArgumentCursor& arguments);
// The same, and the parameter may neither be empty nor begin with '-'.
std::string_view CLOptions_RequireParameterValue(ArgumentCursor& arguments);

// True for "on" and false for "off", in any case; any other value is a usage error.
bool CLOptions_ParseOnOff(std::string_view option, std::string_view value);
// The decimal number that a text begins with, INT32_MAX if it is larger; nothing without a digit.
std::optional<int32_t> CLOptions_ParseCount(std::string_view text);
// Takes the two port numbers of -vorrel and turns IDE mode on.
void CLOptions_ParseIdePorts(std::string_view option, std::string_view value);
// The items of a list, without the empty ones.
std::vector<std::string_view> CLOptions_SplitList(std::string_view list, char separator);
// A component of the path that is too long is a usage error.
void CLOptions_CheckComponentLengths(std::string_view path, std::string_view option);

// The usage error for an argument that means nothing to the tool.
[[noreturn]] void CLOptions_ReportUnexpectedParameter(std::string_view argument);

// The usage error "`option` expected `expected` but found 'value'", with `suffix` at its end. With
// `repeatOption` the option is shown in front of the value, as the user wrote it.
[[noreturn]] void CLOptions_ReportBadParameter(std::string_view option, std::string_view value,
                                               std::string_view expected,
                                               std::string_view suffix = {},
                                               bool repeatOption = false);
// The same text as a usage warning, which shows even when those are off.
struct WarningOnly {};
inline constexpr WarningOnly kWarningOnly;
void CLOptions_ReportBadParameter(std::string_view option, std::string_view value,
                                  std::string_view expected, WarningOnly,
                                  std::string_view suffix = {}, bool repeatOption = false);

// The OS error for a path that can't be resolved; `option` may be empty. The caller ends the run.
void CLOptions_ReportPathError(std::string_view option, std::string_view path, status_t error);

// The usage error for a path that is a directory or too long, if it is either; `option` may be
// empty. It ends the run when `fatal`.
void CLOptions_ReportBadPath(std::string_view path, std::string_view option, bool fatal,
                             bool isDirectory, bool tooLong);

// Usage warnings: an option is ignored, or `replacement` is taken in its place.
void CLOptions_WarnUnsupported(std::string_view option,
                               std::optional<std::string_view> value = std::nullopt);
void CLOptions_WarnSubstituted(std::string_view replacement, std::string_view option);
void CLOptions_WarnSubstitutedWithValue(std::string_view replacement, std::string_view option,
                                        std::string_view value);
