#include "apps/installer/InstallApp.h"

#include <cstdio>

#include "apps/installer/InstallerWindows.h"
#include "platform/storage/Path.h"

namespace {

struct Stage {
  std::shared_ptr<const InstallEngine> engine;
  int32_t index;
  QoMessenger window;
};

int32_t RunStage(void* data) {
  const std::unique_ptr<Stage> stage(static_cast<Stage*>(data));
  return stage->engine->Run(stage->index, stage->window);
}

QoPath FolderOf(const QoApplication& application) {
  entry_ref program;
  QoPath folder;
  if (application.GetAppRef(&program) == QO_OK) QoPath(&program).GetParent(&folder);
  return folder;
}

}  // namespace

InstallApp::InstallApp(const char* folder) : QoApplication("application/x-kz-install-hack") {
  screen_frame();  // without a display, the program ends here
  const QoPath home = folder ? QoPath(folder) : FolderOf(*this);
  std::fprintf(stderr, "Installer at %s\n", home.Path());
  engine_ = std::make_shared<InstallEngine>(home.Path());
  (new LicenseWindow(engine_->License()))->Show();
}

void InstallApp::MessageReceived(QoMessage* message) {
  if (message->what != kLicenseAccepted) return QoApplication::MessageReceived(message);
  (new InstallerWindow(engine_))->Show();
}

status_t InstallApp::StartInstallThread(std::shared_ptr<const InstallEngine> engine, int32_t stage,
                                        QoMessenger window) {
  auto data = std::make_unique<Stage>(Stage{std::move(engine), stage, window});
  const thread_id thread = spawn_thread(RunStage, "Install Thread", QO_NORMAL_PRIORITY, data.get());
  const status_t status = thread < 0 ? thread : resume_thread(thread);
  if (status == QO_OK) data.release();
  return status;
}
