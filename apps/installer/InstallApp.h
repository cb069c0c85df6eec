// The Installer's application, which goes from the licence to the window of the scripts.
#pragma once

#include "apps/installer/InstallEngine.h"
#include "platform/app/Application.h"

constexpr uint32_t kLicenseAccepted = FourCC("usr+");

class InstallApp : public QoApplication {
 public:
  // Works from the folder that holds the program, unless it is given another.
  explicit InstallApp(const char* folder = nullptr);

  void MessageReceived(QoMessage* message) override;

  // Runs a stage in a thread of its own, which reports to a window.
  static status_t StartInstallThread(std::shared_ptr<const InstallEngine> engine, int32_t stage,
                                     QoMessenger window);

 private:
  std::shared_ptr<const InstallEngine> engine_;
};
