// A small scriptable object model for the tests, served in this process and by the scripting peer
// in another: a document looper with properties of every stored type, and a root handler in
// another looper that leads to it, so that a path into the document is forwarded.
#pragma once

#include "ide/app/scripting/ScriptHandler.h"
#include "platform/app/Geometry.h"
#include "platform/app/Looper.h"

constexpr char kScriptPeerSignature[] = "application/x-kz-test-scripting";

// To the document: answers the deferred request, if one waits, with int32 "status" and string
// "text".
constexpr uint32_t kFinishDeferred = FourCC("fini");
// To the document: answers with the document's values.
constexpr uint32_t kReport = FourCC("rprt");
// What a looper answers to a message that isn't scripting for it.
constexpr uint32_t kNotScripting = FourCC("nscr");

// Each property is one member, of the type that it names.
struct DocumentValues {
  int32_t count = 5;
  uint32_t size = 4000000000u;
  int16_t small = 0;
  uint16_t wide = 0;
  bool flag = false;
  uint8_t byte = 0;
  char letter = 'a';
  float scale = 1;
  double ratio = 0.5;
  QoRect frame{1, 2, 3, 4};
  QoPoint where{5, 6};
  rgb_color color{1, 2, 3, 4};
  char title[16] = "Report";
  int32_t deferred = 0;  // how many requests were handed to "later"
};

// "refuse": a handler that puts its own "error" into the reply and returns another status.
constexpr status_t kRefusalInReply = 7;
constexpr status_t kRefusalReturned = 9;

class ScriptedDocument : public QoLooper, public ScriptHandler {
 public:
  ScriptedDocument();

  ScriptHandler* GetSubHandler(const char* property, int32_t form, const void* data) override;
  void MessageReceived(QoMessage* message) override;

  DocumentValues values;  // under the looper's lock

 private:
  KzDeferredScriptHandler deferred_;
};

// The outer object: "document" leads into the document's looper.
class ScriptedRoot : public ScriptHandler {
 public:
  ScriptedRoot(QoLooper* looper, ScriptedDocument* document);

  ScriptHandler* GetSubHandler(const char* property, int32_t form, const void* data) override;

 private:
  ScriptedDocument* document_;
};

// The root's verbs, which list 'cre+' in place of 'mak+'.
extern const uint32_t kRootVerbs[];
constexpr int32_t kRootVerbCount = 8;
