#include "apps/installer/InstallEngine.h"

#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "platform/kernel/Image.h"
#include "platform/storage/Directory.h"
#include "platform/storage/File.h"
#include "platform/storage/FindDirectory.h"
#include "platform/storage/Volume.h"

namespace {

constexpr size_t kMostScripts = 100;

void ReportUnreadable(const std::string& name) {
  std::fprintf(stderr, "Error reading %s\n", name.c_str());
}

void post_to_window(const QoMessenger& window, uint32_t what, std::string_view text) {
  QoMessage message(what);
  message.AddString("message", text);
  window.SendMessage(&message);
}

status_t Fail(const QoMessenger& window, std::string_view reason) {
  post_to_window(window, kStageFailed, reason);
  return QO_ERROR;
}

// The command's exit status, or the error that kept it from running.
status_t RunInShell(const std::string& command) {
  QoPath shell;
  if (status_t error = find_directory(QO_BIN_DIRECTORY, &shell, true)) return error;
  shell.Append("sh");
  const char* arguments[] = {shell.Path(), "-noprofile", "-c", "--", command.c_str()};
  const thread_id program = load_image(std::size(arguments), arguments, environ);
  if (program < 0) return program;
  status_t result;
  const status_t error = wait_for_thread(program, &result);
  return error ? error : result;
}

// A command that fails doesn't stop the script. Returns the report of the first that did.
std::optional<std::string> RunLines(const std::string& script, const QoMessenger& window) {
  std::optional<std::string> firstError;
  std::istringstream lines(script);
  std::string line;
  for (int32_t number = 1; std::getline(lines, line); number++) {
    if (line.starts_with('#')) {
      post_to_window(window, kStageProgress, line.substr(1));
    } else if (const status_t result = line.empty() ? QO_OK : RunInShell(line)) {
      char report[64];
      std::snprintf(report, sizeof report, "system error: %08x line %d", result, number);
      std::fprintf(stderr, "%s\n", report);
      if (!firstError) firstError = report;
    }
  }
  return firstError;
}

}  // namespace

InstallEngine::InstallEngine(std::string folder) : folder_(std::move(folder)) {
  if (QoFile((folder_ + "/LICENSE").c_str(), QO_READ_ONLY).ReadAll(&license_) != QO_OK) {
    license_.clear();
    ReportUnreadable("LICENSE");
  }
  ReadScripts();
}

void InstallEngine::ReadScripts() {
  QoDirectory scripts((folder_ + "/scripts").c_str());
  for (QoEntry entry; scripts.GetNextEntry(&entry) == QO_OK;) {
    if (!entry.IsFile()) continue;
    Script script{entry.Name()};
    if (scripts_.size() < kMostScripts &&
        QoFile(&entry, QO_READ_ONLY).ReadAll(&script.text) == QO_OK) {
      scripts_.push_back(std::move(script));
    } else {
      ReportUnreadable(script.name);
    }
  }
}

status_t InstallEngine::Run(int32_t stage, const QoMessenger& window) const {
  const QoVolume boot("/boot");
  if (boot.InitCheck() != QO_OK) return Fail(window, "Cannot find boot disk to install on.");
  if (size_t(stage) >= scripts_.size()) {
    return Fail(window, "Unknown install number: " + std::to_string(stage));
  }
  QoDirectory root;
  if (boot.GetRootDirectory(&root) != QO_OK || chdir(folder_.c_str()) != 0) {
    return Fail(window, "Internal installer error InstallEngine " + std::to_string(__LINE__));
  }

  const Script& script = scripts_[stage];
  if (const auto error = RunLines(script.text, window)) return Fail(window, *error);
  post_to_window(window, kStageDone, "Install of " + script.name + " completed");
  return QO_OK;
}
