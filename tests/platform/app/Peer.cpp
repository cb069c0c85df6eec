// An application for the tests to talk to.
#include "tests/platform/app/Peer.h"

#include <unistd.h>

#include <csignal>

#include "platform/app/Application.h"
#include "platform/storage/Path.h"

namespace {

class Peer : public QoApplication {
 public:
  Peer() : QoApplication(kPeerSignature) {}

  void ArgvReceived(int32_t count, char** arguments) override {
    // ReadyToRun adds to "start" as well, so the first item tells which of the two calls came
    // first.
    history_.AddString("start", arguments[count - 1]);
    history_.AddString("cwd", CurrentMessage()->GetString("cwd"));
  }

  void ReadyToRun() override { history_.AddString("start", "ready"); }

  void MessageReceived(QoMessage* message) override {
    if (message->what == kEcho) Echo(message);
    if (message->what == kNote) history_.AddInt32("number", message->GetInt32("number"));
    if (message->what == kHistory) message->SendReply(&history_);
    // SIGKILL can't be caught, so the sender gets no reply and the peer has no chance to tidy up.
    if (message->what == kDie) std::raise(SIGKILL);
  }

 private:
  void Echo(QoMessage* message) {
    entry_ref ref;
    // A request without a usable "refs" simply comes back without "path".
    if (message->FindRef("refs", &ref) == QO_OK) message->AddString("path", QoPath(&ref).Path());
    message->AddBool("remote", message->IsSourceRemote());
    message->AddBool("pointer", message->CountNames(QO_POINTER_TYPE) > 0);
    message->AddMessenger("peer", this);
    // The request itself goes back as the reply, so whatever other fields the sender put in return
    // with it.
    message->SendReply(message);
  }

  QoMessage history_;
};

}  // namespace

int main() {
  // A test that crashes must not leave its peer behind.
  alarm(120);
  Peer().Run();
}
