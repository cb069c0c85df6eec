// The scripting object model. A scripting message carries a verb as its code and, in "target", a
// stack of property specifiers that names the object to act on: the client adds them innermost
// first, and they are resolved from the last to the first, each by the handler that the one before
// led to. Every scriptable object of the IDE is a ScriptHandler; small objects made for a single
// request are reference-counted LazyScriptHandlers. A path that leads into the objects of another
// looper is handed to that looper, which resolves the rest and replies.
//
// The reply is a 'done' message with the results in "data" and a non-zero status as int32 "error".
// A field of a message has one type, so an explanatory text goes beside it as string "errorText".
#pragma once

#include <cstddef>
#include <cstdint>

#include "ide/app/support/IdeStatus.h"
#include "platform/kernel/FourCC.h"

class Coercions;
class QoHandler;
class QoList;
class QoLooper;
class QoMessage;

// One specifier: an item of a field of type 'prop', in host byte order like every message field.
struct PropertySpecifier {
  char property[64];  // NUL-terminated
  int32_t form;
  char data[64];  // by the form
};

static_assert(sizeof(PropertySpecifier) == 132);
static_assert(offsetof(PropertySpecifier, form) == 64);
static_assert(offsetof(PropertySpecifier, data) == 68);

constexpr type_code kPropertySpecifierType = FourCC("prop");

// The forms that the IDE's objects answer.
constexpr int32_t kFormDirect = 0;  // the property itself; the data is not used
constexpr int32_t kFormIndex = 3;   // the data begins with an int32 index, counted from 1
constexpr int32_t kFormName = 7;    // the data holds a NUL-terminated name

// Verbs
constexpr uint32_t kVerbSsm = FourCC("ssm!");
constexpr uint32_t kVerbSave = FourCC("sav!");
constexpr uint32_t kVerbQuit = FourCC("bye!");
constexpr uint32_t kVerbSet = FourCC("set!");
constexpr uint32_t kVerbGet = FourCC("get?");
constexpr uint32_t kVerbMake = FourCC("mak+");  // makes an object
constexpr uint32_t kVerbDelete = FourCC("del-");
constexpr uint32_t kVerbCount = FourCC("num?");
constexpr uint32_t kVerbCreate = FourCC("cre+");       // the application's and projects' 'mak+'
constexpr uint32_t kVerbMakeProject = FourCC("KKak");  // builds the project

// The verbs of an object that passes no list of its own, in this order.
constexpr uint32_t kDefaultScriptVerbs[] = {kVerbSsm, kVerbSave, kVerbQuit,   kVerbSet,
                                            kVerbGet, kVerbMake, kVerbDelete, kVerbCount};

constexpr uint32_t kScriptReply = FourCC("done");
constexpr char kScriptTargetField[] = "target";
constexpr char kScriptDataField[] = "data";
constexpr char kScriptErrorField[] = "error";
constexpr char kScriptErrorTextField[] = "errorText";

class ScriptHandler {
 public:
  // The first handler of the process also makes the registry of coercions.
  ScriptHandler(int32_t id, const char* name, QoLooper* looper = nullptr);
  ScriptHandler(const ScriptHandler&) = delete;
  ScriptHandler& operator=(const ScriptHandler&) = delete;
  virtual ~ScriptHandler();

  // Acts on the request. A handler may make the reply; one that answers later sets `deferred` and
  // keeps the request. The base handles no verb.
  virtual status_t PerformScriptAction(QoMessage* request, QoMessage** reply, bool* deferred);
  virtual const char* GetName();
  virtual void SetName(const char* name);
  // Plain handlers live as long as their objects, and don't count references.
  virtual ScriptHandler* Reference();
  virtual void Release();
  virtual Coercions* GetCoercions();
  // The handler of a property, with a reference that the caller gives back; null when there is
  // none. The base answers "name" and "id", and a property named in the data.
  virtual ScriptHandler* GetSubHandler(const char* property, int32_t form, const void* data);

  // Handles a scripting message for the object whose handler is `root`. False when the message's
  // code is not among the verbs, and the caller handles it otherwise. With no verbs the default
  // list is taken; a negative count means that the list ends at a 0.
  static bool Dispatch(QoMessage* request, ScriptHandler* root, const uint32_t* verbs = nullptr,
                       int32_t count = 0);
  // Follows the specifiers of the field (by default "target") from this handler: the handler
  // found, with a reference, or null. Null with `forwarded` set when the request went on to
  // another looper.
  ScriptHandler* Resolve(QoMessage* request, const char* field, bool* forwarded);
  // Keeps the first `keep` specifiers of the field and posts the request to the looper.
  static void Forward(QoMessage* request, QoLooper* looper, const char* field, int32_t keep);

  int32_t Id() const { return id; }

 protected:
  int32_t id;
  char* name;
  QoLooper* looper;  // whose thread owns the object; null for none
};

// The next of the process's handler ids, counted from 0.
int32_t NewScriptHandlerID();
// Makes the reply when there is none, and puts in a non-zero status as int32 "error" (in place of
// one that is there) and a text as string "errorText".
void AddReplyError(QoMessage** reply, status_t status, const char* text);

// A handler made for one request, which deletes itself when the last reference goes.
class LazyScriptHandler : public ScriptHandler {
 public:
  // Holds one reference.
  LazyScriptHandler(int32_t id, const char* name);

  ScriptHandler* Reference() override;
  void Release() override;

 protected:
  ~LazyScriptHandler() override = default;

  int32_t refCount = 1;  // one thread at a time uses such a handler
};

// One value of an object, read and perhaps written by scripting.
class LazyPropHandler : public LazyScriptHandler {
 public:
  // The value is not owned; its object is kept alive through the parent.
  LazyPropHandler(const char* name, void* value, int32_t size, uint32_t type, bool writable);

  status_t PerformScriptAction(QoMessage* request, QoMessage** reply, bool* deferred) override;
  // Converts the request's "data" to the value's type and stores it.
  virtual status_t SetValue(QoMessage* request);
  // Adds the value to the reply as "data".
  virtual status_t GetValue(QoMessage* request, QoMessage** reply);

  // Keeps a reference to the handler that made this one, and gives back the one before.
  void SetParent(ScriptHandler* parent);

 protected:
  ~LazyPropHandler() override;

 private:
  void* value;
  int32_t size;
  uint32_t type;
  bool writable;
  ScriptHandler* parent = nullptr;
};

// Answers 'get?' with a messenger to a handler.
class MessengerHandler : public LazyScriptHandler {
 public:
  MessengerHandler(const char* name, QoHandler* target);

  status_t PerformScriptAction(QoMessage* request, QoMessage** reply, bool* deferred) override;
  virtual status_t GetData(QoMessage* request, QoMessage** reply);

 private:
  QoHandler* target;
};

// Keeps a request and answers it when the work that it started ends.
class KzDeferredScriptHandler : public ScriptHandler {
 public:
  KzDeferredScriptHandler(int32_t id, const char* name, QoLooper* looper);
  // Deletes what is still kept; the sender then hears that nobody answered.
  ~KzDeferredScriptHandler() override;

  // Keeps the request, which the looper then no longer deletes, and the reply.
  status_t PerformScriptAction(QoMessage* request, QoMessage** reply, bool* deferred) override;
  // Answers the kept request as AddReplyError would, and forgets it. Sends nothing when no
  // request is kept.
  virtual void SendReply(status_t status, const char* text);

 private:
  QoMessage* message = nullptr;
  QoMessage* reply = nullptr;
};

// A list of file references, as "entry_ref" items.
class KzEntryRefHandler : public LazyScriptHandler {
 public:
  // Takes the list and the entry_refs in it.
  KzEntryRefHandler(const char* name, QoList* refs);

  ScriptHandler* GetSubHandler(const char* property, int32_t form, const void* data) override;
  status_t PerformScriptAction(QoMessage* request, QoMessage** reply, bool* deferred) override;
  virtual status_t GetData(QoMessage* request, QoMessage** reply);
  // The list can't be set.
  virtual status_t SetData(QoMessage* request, QoMessage** reply);

 protected:
  ~KzEntryRefHandler() override;

 private:
  QoList* refs;
};
