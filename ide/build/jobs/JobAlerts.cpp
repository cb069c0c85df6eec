/*
 * Hands a heap copy of the text to a new thread, which owns and frees it.
 */
#include "ide/build/jobs/JobAlerts.h"

#include <memory>

#include "ide/app/widgets/KzAlert.h"
#include "platform/kernel/Thread.h"

namespace {

int32_t RunAlert(void* data) {
  std::unique_ptr<std::string> text(static_cast<std::string*>(data));
  KzAlert(text->c_str()).Go();
  return 0;
}

}  // namespace

void JobAlerts_Show(std::string text) {
  auto* owned = new std::string(std::move(text));
  thread_id thread = spawn_thread(RunAlert, "toolalert", QO_NORMAL_PRIORITY, owned);
  // No thread took the text over, so it is freed here.
  if (thread < 0) {
    delete owned;
    return;
  }
  resume_thread(thread);
}
