// A post-link builder for the build tests: each of the project's ".sh" files runs through the shell
// after the link, and each line "error: TEXT" of its output is an error.
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "ide/addons/KzPlugInBuilder.h"
#include "ide/addons/ToolMessage.h"
#include "platform/app/List.h"

namespace {

// The builder takes part only in the post-link step: BuildPostLinkArgs names the script for the
// shell from GetToolName, and ParseMessages turns the output into ToolMessage records. The compile
// hooks answer QO_ERROR.
class PostLinkBuilder : public KzPlugInBuilder {
 public:
  status_t GetToolName(char* buffer, int32_t size, int32_t, int32_t) override {
    // The name takes seven characters and a terminator, so 8 is the smallest size strcpy can't
    // overrun.
    if (size < 8) return QO_ERROR;
    std::strcpy(buffer, "/bin/sh");
    return QO_OK;
  }
  const char* GetLinkerName() override { return ""; }
  int32_t GetActions() override { return ToolAction::PostLink; }
  int32_t GetActions2() override { return 0; }
  uint32_t IsIDEAware() override { return 0; }
  uint32_t GetPrefsType() override { return 'PLtt'; }
  bool ValidatePrefs(QoMessage*) override { return false; }
  status_t BuildPrecompileArgs(QoList*, const ProjectFileRecord*) override { return QO_ERROR; }
  status_t BuildCompileArgs(QoList*, int32_t, const ProjectFileRecord*) override {
    return QO_ERROR;
  }
  status_t BuildPostLinkArgs(QoList* args, const ProjectFileRecord* file) override {
    // The list gets a heap copy, so it holds no pointer into the project's record.
    args->AddItem(strdup(file->path));
    return QO_OK;
  }
  bool NeedsBuild(const ProjectFileRecord*, int32_t, int32_t, time_t) override { return false; }
  status_t ParseMessages(const char* text, QoList* messages) override {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      // A backward search from position 0 can match only at the start: "error: x" is kept, "an
      // error: x" passed over.
      if (line.rfind("error: ", 0) != 0) continue;
      auto* record = new ToolMessage{};
      record->textOnly = 1;
      // The text begins after the 7 characters of "error: ". The record starts zeroed and the last
      // byte is never written, so a longer text is cut but still terminated.
      std::strncpy(record->text, line.c_str() + 7, sizeof record->text - 1);
      messages->AddItem(record);
    }
    return QO_OK;
  }
  status_t GetCodeDataSizes(const char*, int32_t* code, int32_t* data) override {
    *code = *data = -1;
    return QO_OK;
  }
  status_t GetDependencies(const char*, QoList*) override { return QO_ERROR; }
  void GetObjectFileRef(const ProjectFileRecord*, QoList*) override {}
  void ProjectChanged(int32_t, KzProject*) override {}
};

}  // namespace

extern "C" __attribute__((visibility("default"))) status_t MakePlugInBuilder(
    int32_t index, KzPlugInBuilder** out) {
  // For any other index the call fails before out is written.
  if (index != 0) return QO_ERROR;
  *out = new PostLinkBuilder;
  return QO_OK;
}
