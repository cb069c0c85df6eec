// The scripting peer: an application whose root leads into a document looper, for requests from
// another process.
#include <unistd.h>

#include "platform/app/Application.h"
#include "tests/ide/app/scripting/ScriptedObjects.h"

namespace {

class ScriptPeer : public QoApplication {
 public:
  ScriptPeer()
      : QoApplication(kScriptPeerSignature),
        document_(new ScriptedDocument),
        root_(this, document_) {
    document_->Run();
  }

  void MessageReceived(QoMessage* message) override {
    if (ScriptHandler::Dispatch(message, &root_, kRootVerbs, kRootVerbCount)) return;
    message->SendReply(kNotScripting);
  }

  bool QuitRequested() override {
    if (document_->Lock()) document_->Quit();
    return true;
  }

 private:
  ScriptedDocument* document_;
  ScriptedRoot root_;
};

}  // namespace

int main() {
  // A test that crashes must not leave its peer behind.
  alarm(120);
  ScriptPeer().Run();
}
