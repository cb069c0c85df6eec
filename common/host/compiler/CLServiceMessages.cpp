// The messages of a plug-in: their forms, and the count of errors that ends a compile.
#include <algorithm>

#include "common/host/CLIDEPort.h"
#include "common/host/CLMain.h"
#include "common/host/CLMessages.h"
#include "common/host/compiler/CLServices.h"
#include "common/host/compiler/CompilerSettings.h"
#include "common/support/Text.h"

namespace {

// Formats what a plug-in reports and returns the status that tells it whether to go on. Each
// report is built as one string and then goes through a printer that first checks for a user
// break; errors are also counted against gSettings.maxErrors. Positioned messages take another
// route in IDE mode, where the IDE gets the raw position and text. CLServices_BeginFile must run
// before each file, because the count and the source name belong to the current one.
constexpr size_t kLongestSourceLine = 128;
constexpr int kLongestMark = 61;
constexpr size_t kMostPlainLines = 4;
constexpr char kRule[] = "#----------------------------------------------------------\n";

struct SourceWords {
  const char* header;
  const char* work;
};

// By MessageSource.
constexpr SourceWords kSourceWords[] = {
    {"Compiler", "compile"},
    {"Linker", "link"},
    {"Info", "info"},
};

struct FileMessages {
  std::string sourceName;
  int64_t errorCount = 0;
};

FileMessages current;

std::string Header(MessageSource source, bool warning) {
  return Text_Format("### %s %s %s:\n", gTool.name, kSourceWords[size_t(source)].header,
                     warning ? "Warning" : "Error");
}

std::string PlainHeader() { return Text_Format("### %s Error:\n", gTool.name); }

std::string Line(std::string_view text) { return "# " + std::string(text) + "\n"; }

std::string OSErrorLine(std::string_view text, status_t error) {
  return Line(std::string(text) + ": " + CLMessages_FormatOSError(error) + ".");
}

status_t PrintCountedError(const std::string& message) {
  // After a user break nothing is printed or counted, and the error status tells the plug-in to
  // stop.
  if (CLMain_UserBreakPending()) return QO_ERROR;
  // The count is compared before it is raised. With maxErrors at 2, errors one and two return
  // QO_OK, and the third is printed with "too many errors" and returns QO_ERROR.
  bool tooMany = current.errorCount++ >= gSettings.maxErrors;
  CLMessages_PrintError(stderr, "%s%s", message.c_str(), tooMany ? "# too many errors\n" : "");
  return tooMany ? QO_ERROR : QO_OK;
}

status_t PrintWarning(const std::string& message) {
  if (CLMain_UserBreakPending()) return QO_ERROR;
  CLMessages_PrintWarning(stderr, "%s", message.c_str());
  return QO_OK;
}

std::string MarkedSourceLine(const MessagePosition& position, std::string_view sourceLine) {
  std::string line(sourceLine.substr(0, kLongestSourceLine));
  std::erase(line, '\r');
  // The clamp keeps a negative length from turning into a huge size_t.
  std::string mark(size_t(std::clamp<int>(position.markLength, 0, kLongestMark)), '^');
  // The carets are right-aligned in this width, so column 4 and length 3 give width 7: four
  // spaces, then "^^^". A negative width would make printf align to the left, hence the floor of
  // 0.
  int width = std::max(position.markColumn + position.markLength, 0);
  return Text_Format("#\t%s\n#\t%*s\n", line.c_str(), width, mark.c_str());
}

// The source being compiled is named only if the message lies in another file, such as an included
// header.
std::string Place(const MessagePosition& position, const FileSpec& source) {
  std::string whileCompiling =
      position.path == source.Path() ? "" : "; # while compiling \"" + current.sourceName + "\"";
  return Text_Format("%sFile \"%s\"; Line %d%s\n%s", kRule, position.path.c_str(), position.line,
                     whileCompiling.c_str(), kRule);
}

// The IDE has the compile stop at the last error allowed, one earlier than a shell does.
status_t SendToIde(MessagePosition position, std::string_view text, bool warning,
                   MessageSource source) {
  // `position` is a copy, so the flag can be brought into line with `warning`, which the caller
  // may have turned into an error.
  position.warning = warning;
  if (CLMain_UserBreakPending() || CLIDEPort_SendText(&position, text, warning)) return QO_ERROR;
  // The count is raised before it is compared: with maxErrors at 2, the second error already ends
  // the compile. Warnings are never counted.
  if (warning || ++current.errorCount < gSettings.maxErrors) return QO_OK;
  CLMessages_PrintError(stderr, "%s aborted - too many errors", kSourceWords[size_t(source)].work);
  return QO_ERROR;
}

}  // namespace

// Assigning a new record also puts errorCount back to 0. The name is copied, so the caller's text
// needn't outlive the call.
void CLServices_BeginFile(std::string_view name) { current = {std::string(name)}; }

status_t CLServices_ReportError(PluginParamBlock&, std::string_view text, std::string_view detail,
                                MessageSource source) {
  // An empty text is refused before anything is printed or counted.
  if (text.empty()) return QO_BAD_VALUE;
  return PrintCountedError(Header(source, false) + Line(text) +
                           (detail.empty() ? "" : Line(detail)));
}

status_t CLServices_ReportWarning(PluginParamBlock&, std::string_view text, std::string_view detail,
                                  MessageSource source) {
  return PrintWarning(Header(source, true) + Line(text) + (detail.empty() ? "" : Line(detail)));
}

status_t CLServices_ReportMessageAtPosition(PluginParamBlock& block,
                                            const MessagePosition& position, std::string_view text,
                                            std::string_view sourceLine, MessageSource source) {
  // With warningsAreErrors set, a warning gets the "Error" header and counts towards the limit.
  bool warning = position.warning && !gSettings.warnings.warningsAreErrors;
  if (gTool.ideMode) return SendToIde(position, text, warning, source);

  std::string message =
      Header(source, warning) + MarkedSourceLine(position, sourceLine) + Line(text);
  // Linker and info messages carry no file and line.
  if (source == MessageSource::Compiler) message += Place(position, block.sourceSpec);
  return warning ? PrintWarning(message) : PrintCountedError(message);
}

status_t CLServices_ReportErrorLine(PluginParamBlock& block, std::string_view text,
                                    MessageSource source) {
  return CLServices_ReportError(block, text, {}, source);
}

status_t CLServices_ReportOSErrorLine(PluginParamBlock&, std::string_view text, status_t error,
                                      MessageSource source) {
  // A status of 0 means there is nothing to report, so no message is printed or counted.
  return error ? PrintCountedError(Header(source, false) + OSErrorLine(text, error)) : QO_OK;
}

status_t CLServices_ReportPascalStrings(PluginParamBlock&,
                                        std::span<const std::string_view> lines) {
  std::string body;
  // Stops at the first empty line or after four: "a", "b", "", "c" prints just "a" and "b". If the
  // first is empty, not even the header appears. These messages don't count as errors, unlike
  // those of CLServices_ReportPascalOSError.
  for (size_t i = 0; i < std::min(lines.size(), kMostPlainLines) && !lines[i].empty(); ++i) {
    body += Line(lines[i]);
  }
  if (!body.empty()) CLMessages_PrintError(stderr, "%s%s", PlainHeader().c_str(), body.c_str());
  return QO_OK;
}

status_t CLServices_ReportPascalOSError(PluginParamBlock&, std::string_view text, status_t error) {
  return PrintCountedError(PlainHeader() + OSErrorLine(text, error));
}
