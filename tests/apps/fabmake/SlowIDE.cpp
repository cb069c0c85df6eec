// An IDE for fabmake's tests that answers no request until a file "answer" appears in its working
// folder, and then answers each with nothing: a project without a name or files. The file "asked"
// tells that a request has come.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/kernel/FourCC.h"

namespace {

class SlowIDE : public QoApplication {
 public:
  SlowIDE() : QoApplication("application/x-kz-Vorrel") {}
  void MessageReceived(QoMessage* message) override {
    if (message->what != FourCC("get?")) return QoApplication::MessageReceived(message);
    std::ofstream("asked").close();
    while (!std::filesystem::exists("answer"))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    message->SendReply(FourCC("done"));
  }
};

}  // namespace

int main() {
  // A test that crashes must not leave it behind.
  alarm(120);
  SlowIDE().Run();
}
