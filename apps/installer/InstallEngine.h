// The Installer's licence and scripts, and the running of a script. A line that begins with '#' is
// a progress text, and any other goes to a shell of its own.
#pragma once

#include <string>
#include <vector>

#include "platform/app/Message.h"

// What a stage reports to its window, each with string "message".
constexpr uint32_t kStageProgress = FourCC("ipro");
constexpr uint32_t kStageDone = FourCC("idon");
constexpr uint32_t kStageFailed = FourCC("itrm");

class InstallEngine {
 public:
  struct Script {
    std::string name;
    std::string text;
  };

  // Reads the files of the Installer's folder, reporting those that it can't on standard error.
  explicit InstallEngine(std::string folder);

  const std::string& License() const { return license_; }
  const std::vector<Script>& Scripts() const { return scripts_; }

  // Runs the script of a stage. The last message to the window is kStageDone or kStageFailed.
  status_t Run(int32_t stage, const QoMessenger& window) const;

 private:
  void ReadScripts();

  std::string folder_;
  std::string license_;
  std::vector<Script> scripts_;
};
