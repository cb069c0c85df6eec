// Checks on options and their parameters, and the usage messages of all the tools.
#include "common/host/CLArguments.h"

#include <algorithm>
#include <charconv>

#include "common/host/CLFileOps.h"
#include "common/host/CLMain.h"
#include "common/host/CLMessages.h"
#include "common/support/Text.h"

namespace {

constexpr size_t kLongestSubstitutedValue = 200;

// "'option value'", or "'value'" without an option.
std::string Quote(std::string_view option, std::string_view value) {
  return "'" + CLString_Abbreviate(option) + (option.empty() ? "" : " ") +
         CLString_Abbreviate(value) + "'";
}

std::string DescribePath(std::string_view option, std::string_view path) {
  return (option.empty() ? "" : "option ") + Quote(option, path);
}

std::string DescribeBadParameter(std::string_view option, std::string_view value,
                                 std::string_view expected, std::string_view suffix,
                                 bool repeatOption) {
  std::string shown = CLString_Abbreviate(option);
  return "unexpected parameter: " + shown + " expected " + std::string(expected) +
         "\n# but found '" + (repeatOption ? shown : "") + CLString_Abbreviate(value) + "'" +
         std::string(suffix);
}

// The port number that a text begins with, after any blanks; 0 when it has none that fits.
port_id TakePortNumber(std::string_view& text) {
  text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
  port_id port = 0;
  const char* end = std::from_chars(text.data(), text.data() + text.size(), port).ptr;
  text.remove_prefix(size_t(end - text.data()));
  return port;
}

}  // namespace

bool CLOptions_HasNextValue(const ArgumentCursor& arguments) {
  return arguments.HasNext() && !arguments.Next().starts_with('-');
}

std::string_view CLOptions_RequireParameter(ArgumentCursor& arguments) {
  if (!arguments.HasNext()) {
    CLMessages_UsageError("option %s requires an additional parameter",
                          Quote({}, arguments.Current()).c_str());
  }
  arguments.Advance();
  return arguments.Current();
}

std::string_view CLOptions_RequireParameterValue(ArgumentCursor& arguments) {
  std::string_view option = arguments.Current();
  std::string_view value = CLOptions_RequireParameter(arguments);
  if (value.empty() || value.starts_with('-')) {
    CLMessages_UsageError(
        "option %s requires an additional parameter\n"
        "# but found %s (additional parameter can not %s)",
        Quote({}, option).c_str(), Quote({}, value).c_str(),
        value.empty() ? "be NULL" : "begin with '-'");
  }
  return value;
}

bool CLOptions_ParseOnOff(std::string_view option, std::string_view value) {
  if (Text_EqualNoCase(value, "on")) return true;
  if (Text_EqualNoCase(value, "off")) return false;
  CLOptions_ReportBadParameter(option, value, "'on' or 'off'");
}

std::optional<int32_t> CLOptions_ParseCount(std::string_view text) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  int32_t count = INT32_MAX;  // stays when the number is out of range
  std::from_chars(text.data(), text.data() + text.size(), count);
  return count;
}

void CLOptions_ParseIdePorts(std::string_view option, std::string_view value) {
  std::string_view rest = value;
  port_id toIde = TakePortNumber(rest);
  port_id fromIde = 0;
  if (rest.starts_with(',')) {
    rest.remove_prefix(1);
    fromIde = TakePortNumber(rest);
  }
  if (toIde <= 0 || fromIde <= 0) CLOptions_ReportBadParameter(option, value, "'port1, port2'");
  gTool.ideMode = true;
  gTool.toIde = toIde;
  gTool.fromIde = fromIde;
}

std::vector<std::string_view> CLOptions_SplitList(std::string_view list, char separator) {
  std::vector<std::string_view> items;
  for (size_t start = 0; start < list.size();) {
    size_t end = std::min(list.find(separator, start), list.size());
    if (end > start) items.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

void CLOptions_CheckComponentLengths(std::string_view path, std::string_view option) {
  if (!CLFileOps_HasLongComponent(path)) return;
  CLMessages_UsageError("files/directories must have length <= %zu;\n# %s not accepted",
                        kMaxPathComponentLength, Quote(option, path).c_str());
}

void CLOptions_ReportUnexpectedParameter(std::string_view argument) {
  CLMessages_UsageError("unexpected parameter: %s", CLString_Abbreviate(argument).c_str());
}

void CLOptions_ReportBadParameter(std::string_view option, std::string_view value,
                                  std::string_view expected, std::string_view suffix,
                                  bool repeatOption) {
  CLMessages_UsageError(
      "%s", DescribeBadParameter(option, value, expected, suffix, repeatOption).c_str());
}

void CLOptions_ReportBadParameter(std::string_view option, std::string_view value,
                                  std::string_view expected, WarningOnly, std::string_view suffix,
                                  bool repeatOption) {
  CLMessages_PrintWarning(
      stderr, "### %s Usage Warning:\n# %s\n", gTool.name,
      DescribeBadParameter(option, value, expected, suffix, repeatOption).c_str());
}

void CLOptions_ReportPathError(std::string_view option, std::string_view path, status_t error) {
  CLMessages_OSError("can't resolve file path for %s\n# %s", DescribePath(option, path).c_str(),
                     CLMessages_FormatOSError(error).c_str());
}

void CLOptions_ReportBadPath(std::string_view path, std::string_view option, bool fatal,
                             bool isDirectory, bool tooLong) {
  if (!isDirectory && !tooLong) return;
  std::string reason = isDirectory ? "directory found instead of file"
                                   : Text_Format(
                                         "some component of pathname is too long;\n"
                                         "# files/directories <= %zu and full pathname <= %zu",
                                         kMaxPathComponentLength, kMaxPathLength);
  CLMessages_PrintError(stderr, "### %s Usage Error:\n# %s;\n# %s not accepted\n", gTool.name,
                        reason.c_str(), DescribePath(option, path).c_str());
  if (fatal) CLMain_Exit(ExitStatus::Errors);
}

void CLOptions_WarnUnsupported(std::string_view option, std::optional<std::string_view> value) {
  std::string shown = value ? Quote(option, value->empty() ? "\"\"" : *value) : Quote({}, option);
  CLMessages_UsageWarning("option %s not supported; option ignored", shown.c_str());
}

void CLOptions_WarnSubstituted(std::string_view replacement, std::string_view option) {
  CLOptions_WarnSubstitutedWithValue(replacement, {}, option);
}

void CLOptions_WarnSubstitutedWithValue(std::string_view replacement, std::string_view option,
                                        std::string_view value) {
  CLMessages_UsageWarning(
      "option %s substituted for %s", Quote({}, replacement).c_str(),
      Quote(option, CLString_AbbreviateTo(value, kLongestSubstitutedValue)).c_str());
}
