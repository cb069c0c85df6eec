// The Installer's two windows.
#pragma once

#include "apps/installer/InstallEngine.h"
#include "platform/interface/TextView.h"
#include "platform/interface/Window.h"

class LicenseWindow : public QoWindow {
 public:
  explicit LicenseWindow(const std::string& license);

  void MessageReceived(QoMessage* message) override;
  bool QuitRequested() override;
};

// A log, and a button for each script. One stage runs at a time.
class InstallerWindow : public QoWindow {
 public:
  explicit InstallerWindow(std::shared_ptr<const InstallEngine> engine);

  void MessageReceived(QoMessage* message) override;
  bool QuitRequested() override;

 private:
  void StartStage(int32_t stage);
  // Adds a line to the log, and writes it to standard error.
  void Log(const char* text);

  std::shared_ptr<const InstallEngine> engine_;
  QoTextView* log_ = nullptr;
  std::optional<int32_t> runningStage_;
};
