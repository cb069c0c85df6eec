// The builder of the tool "sh": it runs each file of its rows as a shell script, with the options
// of the project's "ShellData" before the script's path, and reads every line that the script
// prints as a message of its own. The shell speaks no port, so the IDE runs it through the shell
// and hands back what it printed.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "ide/addons/KzPlugInBuilder.h"
#include "ide/addons/KzProject.h"
#include "ide/addons/ToolMessage.h"
#include "platform/app/List.h"
#include "platform/app/Message.h"
#include "plugins/shelltool/ShellData.h"

namespace {

constexpr char kToolName[] = "sh";
constexpr std::string_view kBlanks = " \t\n\v\f\r";
// What a line of output may hold, and the prefix that makes it a warning.
constexpr size_t kLongestLine = sizeof ToolMessage::text;
constexpr std::string_view kWarningPrefix = ";;";

// One record for a line of output; none for a line shorter than two bytes.
ToolMessage* RecordOfLine(std::string_view line) {
  line = line.substr(0, kLongestLine);
  if (line.size() < 2) return nullptr;
  auto* record = new ToolMessage();
  record->textOnly = 1;
  if (kShellToolBuild.readsWarnings && line.starts_with(kWarningPrefix)) {
    line.remove_prefix(kWarningPrefix.size());
    record->isWarning = 1;
  }
  line = line.substr(0, sizeof record->text - 1);
  line.copy(record->text, line.size());
  return record;
}

class KzShellBuilder : public KzPlugInBuilder {
 public:
  status_t GetToolName(char* buffer, int32_t size, int32_t, int32_t) override {
    if (size < int32_t(sizeof kToolName)) return QO_ERROR;
    std::memcpy(buffer, kToolName, sizeof kToolName);
    return QO_OK;
  }
  // It works with every linker.
  const char* GetLinkerName() override { return ""; }
  int32_t GetActions() override {
    return ToolAction::Precompile | ToolAction::Compile | ToolAction::PostLink;
  }
  int32_t GetActions2() override { return GetActions(); }
  uint32_t IsIDEAware() override { return 0; }
  uint32_t GetPrefsType() override { return kShellToolBuild.settingsType; }

  // A record that is missing, of another size or of another version becomes the factory one.
  bool ValidatePrefs(QoMessage* settings) override {
    std::optional<ShellData> record = ShellData_Find(*settings);
    if (record && record->version == kShellDataVersion) return false;
    ShellData_Put(settings, ShellData_Factory());
    return true;
  }

  status_t BuildPrecompileArgs(QoList* args, const ProjectFileRecord* file) override {
    return SplitOptions(args, file);
  }
  status_t BuildCompileArgs(QoList* args, int32_t, const ProjectFileRecord* file) override {
    return SplitOptions(args, file);
  }
  status_t BuildPostLinkArgs(QoList* args, const ProjectFileRecord* file) override {
    return SplitOptions(args, file);
  }

  // A script has no object to compare times with, so it runs on every make.
  bool NeedsBuild(const ProjectFileRecord*, int32_t, int32_t, time_t) override { return true; }

  status_t ParseMessages(const char* text, QoList* messages) override {
    std::string_view rest = text ? text : "";
    while (!rest.empty()) {
      size_t end = rest.find('\n');
      if (ToolMessage* record = RecordOfLine(rest.substr(0, end))) messages->AddItem(record);
      rest.remove_prefix(end == rest.npos ? rest.size() : end + 1);
    }
    return QO_OK;
  }

  status_t GetCodeDataSizes(const char*, int32_t* code, int32_t* data) override {
    *code = -1;
    *data = -1;
    return QO_OK;
  }
  status_t GetDependencies(const char*, QoList*) override { return QO_ERROR; }
  void GetObjectFileRef(const ProjectFileRecord*, QoList*) override {}

  void ProjectChanged(int32_t kind, KzProject* changed) override {
    switch (kind) {
      case KzProjectEvent::Opened:
        project = changed;
        LoadPrefs();
        break;
      case KzProjectEvent::Closing: project = nullptr; break;
      case KzProjectEvent::PrefsChanged:
        if (kShellToolBuild.reloadsOnNewSettings) LoadPrefs();
        break;
      default: break;
    }
  }

 private:
  // The options' words, then the file's path, each a string of the C library's, which the IDE
  // frees.
  status_t SplitOptions(QoList* args, const ProjectFileRecord* file) {
    ShellData record;
    {
      std::lock_guard hold(lock);
      record = data;
    }
    std::string_view options = record.options;
    while (!options.empty()) {
      size_t start = options.find_first_not_of(kBlanks);
      if (start == options.npos) break;
      options.remove_prefix(start);
      size_t end = std::min(options.find_first_of(kBlanks), options.size());
      args->AddItem(strndup(options.data(), end));
      options.remove_prefix(end);
    }
    args->AddItem(strdup(file->path));
    return QO_OK;
  }

  // The project's record, when it has one; without a project there is nothing to load.
  void LoadPrefs() {
    if (!project) return;
    QoMessage settings;
    project->GetPrefs(kShellToolBuild.settingsType, &settings);
    if (std::optional<ShellData> record = ShellData_Find(settings)) {
      std::lock_guard hold(lock);
      data = *record;
    }
  }

  KzProject* project = nullptr;
  ShellData data = {kShellDataVersion, {}};
  // The record is replaced on the events of a project while a build may be reading it.
  std::mutex lock;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) status_t MakePlugInBuilder(
    int32_t index, KzPlugInBuilder** out) {
  if (index != 0) return QO_ERROR;
  *out = new KzShellBuilder;
  return QO_OK;
}
