// Each line of the probe's source is a command:
//
//   include "name", include <name>   runs that file, unless it was included before
//   error TEXT, warning TEXT         a message that marks TEXT
//   say TEXT                         adds a line to the output, which is the object or the text
//   pad N, browse N                  adds N bytes to the output, or to the browse data
//   hex NAME                         prints the bytes of an included file
//   settings                         prints the panels, the request and the prefix text
//   services                         calls the services that a compiler has no use for
//   interrupt, hang                  interrupts itself, or waits for someone else to
#include "tests/common/host/probe/Probe.h"

#include <csignal>

#include "common/host/CLArguments.h"
#include "common/host/Panels.h"
#include "common/host/plugin/PluginParamBlock.h"
#include "platform/kernel/Thread.h"

namespace {

// Thrown to leave the script from inside nested includes. It carries nothing, because Compile
// answers Failed whatever the cause was.
struct Stop {};

// Lets a host call end the script on any status but Ok; the status itself is dropped.
void Require(PluginStatus status) {
  if (status != PluginStatus::Ok) throw Stop();
}

// SHOW reads a variable called panel, so the parameter must keep that name here and in the
// functions below.
void ShowLanguage(const CompilerPanel& panel) {
  SHOW(cplusplus), SHOW(requirePrototypes), SHOW(armConformance), SHOW(trigraphs);
  SHOW(onlyStandardKeywords), SHOW(enumsAlwaysInt), SHOW(relaxedPointers), SHOW(ansiStrict);
  SHOW(exceptions), SHOW(dontReuseStrings), SHOW(poolStrings), SHOW(dontInline), SHOW(rtti);
  SHOW(unsignedChar), SHOW(autoInline), SHOW(boolKeywords), SHOW(directToSom);
  SHOW(somCheckEnvironment), SHOW(inlineDepth);
}

void ShowWarnings(const WarningsPanel& panel) {
  SHOW(illegalPragmas), SHOW(emptyDeclarations), SHOW(possibleErrors), SHOW(unusedVariables);
  SHOW(unusedArguments), SHOW(extraCommas), SHOW(extendedChecks), SHOW(warningsAreErrors);
  SHOW(hiddenVirtuals), SHOW(largeArguments);
}

void ShowOptimizer(const OptimizerPanel& panel) {
  SHOW(optimizeForSize), SHOW(optimizeForSpeed), SHOW(commonSubexpressions), SHOW(loopInvariants);
  SHOW(propagation), SHOW(deadStores), SHOW(strengthReduction), SHOW(deadCode), SHOW(lifetimes);
}

// The context is called panel only so that SHOW can read the request's fields.
void ShowRequest(const PluginContext& panel) {
  SHOW(precompile), SHOW(isPchSource), SHOW(preprocess), SHOW(symbolics);
}

// Calls the host's table directly. Its results go to standard output, so they don't become part of
// the object.
void CallRareServices(const HostCallbackTable& host) {
  FileInfo file;
  SegmentInfo segment;
  FileSpec target;
  host.getFileInfo(0, file);
  // Needs the segment number that getFileInfo has just filled in, so the two calls can't be
  // swapped.
  host.getSegmentInfo(file.segment, segment);
  host.getPrecompileTarget(target, "ignored");
  std::printf("file %s %s, segment %x, target '%s'\n", file.spec.Leaf().data(),
              FourCC_Spell(file.type).text, segment.attributes, target.Leaf().data());
  OwnedHandle object(CLHandle_New(0));
  // These calls are arguments of one printf, so C++ doesn't fix the order in which they are made.
  std::printf("refusals %d %d %d %d %d %x\n", host.getSegmentInfo(2, segment),
              host.getNamedPrefs("c/c++ compiler") != nullptr,
              host.storeObjectData(1, {object.get()}), host.unsupported4(0, 0),
              host.checkUserBreak(), host.findFile("x"));
  std::printf("cached %d %d\n", host.findCachedFileText(file.spec.Path()) != nullptr,
              host.findCachedPrecompiledHeader(file.spec.Path()) != nullptr);
  // Empties the stdio buffer, so that the lines above come before the messages below even if the
  // host writes those by another way.
  std::fflush(stdout);

  const std::string_view lines[] = {"one", "two", "", "four"};
  host.showStatus("status", "detail");
  host.reportWarning("careful", "second line", MessageSource::Linker);
  host.reportPascalStrings(std::span(lines));
  host.reportOSErrorLine("no failure", QO_OK, MessageSource::Other);
  host.reportOSErrorLine("no file", QO_NO_MORE_FDS, MessageSource::Other);
  host.reportErrorLine("one line", MessageSource::Compiler);
  host.reportPascalOSError("last", QO_IO_ERROR);
}

// Runs one script and gathers its results across nested includes. Compile gives the buffers away,
// so an object serves for one compile. The context is held by reference and must outlive it.
class Probe {
 public:
  explicit Probe(PluginContext& context) : context_(context) {}

  // Fails if Stop was thrown or an error command ran, and then stores nothing.
  PluginStatus Compile() {
    try {
      FileText main;
      Require(PluginHost_GetMainText(context_, main));
      Run(context_.sourceSpec, main.text);
    } catch (const Stop&) {
      failed_ = true;
    }
    if (failed_) return PluginStatus::Failed;
    if (context_.preprocess) {
      // The text result ends with a zero byte; an object gets none.
      ByteBuffer_AppendByte(output_, 0);
      return PluginHost_StorePreprocessedText(context_, ByteBuffer_Detach(output_));
    }
    // Taken before ByteBuffer_Detach, which leaves the buffer's size at 0. Read later in the
    // braced list, which runs from left to right, it would be 0.
    uint32_t size = output_.size;
    return PluginHost_StoreObjectData(
        context_, context_.fileIndex,
        {ByteBuffer_Detach(output_), browse_.size ? ByteBuffer_Detach(browse_) : nullptr, size,
         0x10, 0x20, lineCount_});
  }

 private:
  // Runs a file's lines in order, and calls itself through Execute and Include for nested files.
  // The text must be the whole view that the host lent, since its start is what is handed back.
  void Run(const FileSpec& file, std::string_view text) {
    CompilerMessage where = {file};
    for (std::string_view line : CLOptions_SplitList(text, '\r')) {
      ++where.line, ++lineCount_;
      std::string_view command = line.substr(0, line.find(' '));
      // In "say hi" the command has 3 characters, so the operand starts at 4. "hang" has no
      // operand: min gives 4, an empty view at the line's end, where substr(5) would throw. Either
      // way the operand points into the text, which the position arithmetic below relies on.
      std::string_view operand = line.substr(std::min(command.size() + 1, line.size()));
      where.column = int16_t(operand.data() - line.data());
      where.fileOffset = int32_t(operand.data() - text.data());
      where.tokenLength = where.fileLength = int16_t(operand.size());
      Execute(command, operand, line, where);
    }
    // Comes last, since the commands and operands are views of this text.
    Require(PluginHost_ReleaseFileText(context_, text.data()));
  }

  // A line that matches no command is ignored.
  void Execute(std::string_view command, std::string_view operand, std::string_view line,
               const CompilerMessage& where) {
    if (command == "include") Include(operand);
    if (command == "error" || command == "warning") {
      // An error doesn't stop the script: later lines still run, and only the final status
      // changes.
      failed_ |= command == "error";
      auto level = command == "error" ? MessageLevel::Error : MessageLevel::Warning;
      Require(PluginHost_ReportMessage(context_, &where, operand, line, level, 0));
    }
    // The operand isn't zero-terminated, so %s needs a copy.
    if (command == "say") ByteBuffer_AppendFormat(output_, "%s\n", std::string(operand).c_str());
    if (command == "pad") Fill(output_, operand);
    if (command == "browse") Fill(browse_, operand);
    if (command == "hex") {
      for (char c : Load(operand, true).text) std::printf("%02x", c);
      std::puts("");
    }
    if (command == "settings") ShowSettings();
    // The callbacks belong to PluginParamBlock, so the cast holds only for a context that was made
    // as one.
    if (command == "services")
      CallRareServices(*static_cast<PluginParamBlock&>(context_).callbacks);
    if (command == "interrupt") std::raise(SIGINT);
    // The command never changes, so the loop ends only when Require throws because the host
    // reports a break. The snooze keeps it from spinning.
    while (command == "hang") {
      Require(PluginHost_CheckUserBreak(context_));
      snooze(1000);
    }
  }

  // Repeats the letters a to w: byte 22 is 'w' and byte 23 is 'a' again. Each call starts at 'a',
  // and a count of 0 adds nothing.
  static void Fill(ByteBuffer& buffer, std::string_view count) {
    for (int32_t i = 0, n = *CLOptions_ParseCount(count); i < n; ++i) {
      ByteBuffer_AppendByte(buffer, uint8_t('a' + i % 23));
    }
  }

  // Returns only a file that was loaded. Any other status is reported as a missing include and
  // ends the script, so callers check nothing.
  IncludeFileResult Load(std::string_view name, bool quoted) {
    IncludeFileResult file;
    if (PluginHost_FindAndLoadInclude(context_, name, quoted, file) == PluginStatus::Ok)
      return file;
    PluginHost_ReportMessage(context_, nullptr, "no such include", name, MessageLevel::Error, 0);
    throw Stop();
  }

  void Include(std::string_view operand) {
    // The operand still has its delimiters: "a.h" with quotes has 5 characters, of which substr(1,
    // 3) keeps a.h. The first one selects the quoted search.
    IncludeFileResult file = Load(operand.substr(1, operand.size() - 2), operand[0] == '"');
    if (file.browse) ByteBuffer_AppendFormat(output_, "browse file %d\n", file.browseFileNumber);
    // Skipping a file that was already included also ends a cycle of includes.
    if (!file.alreadyIncluded) Run(file.spec, file.text);
  }

  template <class Panel>
  Panel Get() {
    Panel panel;
    Require(PluginHost_GetPanel(context_, panel));
    return panel;
  }

  void ShowSettings() {
    ShowLanguage(Get<CompilerPanel>());
    ShowWarnings(Get<WarningsPanel>());
    ShowOptimizer(Get<OptimizerPanel>());
    ShowRequest(context_);
    Probe_ShowCodeGen(context_);
    // The prefix goes through Load like an include, so one that can't be found ends the script
    // with an error.
    std::string_view prefix = Load(Get<CompilerPanel>().prefixFileName, true).text;
    for (auto line : CLOptions_SplitList(prefix, '\r')) std::puts(std::string(line).c_str());
  }

  PluginContext& context_;
  ByteBuffer output_;
  ByteBuffer browse_;
  // Counts the lines of the main file and of each included file that is run.
  uint32_t lineCount_ = 0;
  bool failed_ = false;
};

}  // namespace

// Requests other than Compile do nothing and succeed, but they too go through PluginHost_Finish.
int32_t CPlugin_Main(PluginContext& context) {
  bool compile = context.request == PluginRequest::Compile;
  return PluginHost_Finish(context, compile ? Probe(context).Compile() : PluginStatus::Ok);
}
