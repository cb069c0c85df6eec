/*
 * Serves a small tree of scriptable objects whose state is one DocumentValues struct. Dispatch
 * walks a request's path by calling GetSubHandler for each step, and the handler it ends at reads
 * or writes the struct. The document's handlers work in its own looper, so the values need no
 * other guard than that looper's lock. The root holds no values and only leads on to the document.
 * Two messages beside scripting let a test finish the deferred request and fetch the whole struct.
 */
#include "tests/ide/app/scripting/ScriptedObjects.h"

#include <cstring>

#include "ide/app/support/KzList.h"
#include "platform/storage/EntryRef.h"

// The header can't see the length of this list, so kRootVerbCount there must be changed along with
// it.
const uint32_t kRootVerbs[] = {kVerbSsm, kVerbSave,   kVerbQuit,   kVerbSet,
                               kVerbGet, kVerbCreate, kVerbDelete, kVerbCount};

namespace {

struct Property {
  const char* name;
  size_t offset;
  int32_t size;
  type_code type;
  bool writable;
};

// The property's name is the member's own spelling, so renaming a member also renames what
// requests must ask for.
#define PROPERTY(member, type, writable) \
  { #member, offsetof(DocumentValues, member), sizeof(DocumentValues::member), type, writable }

const Property kProperties[] = {
    PROPERTY(count, QO_INT32_TYPE, true),
    PROPERTY(size, QO_UINT32_TYPE, true),
    PROPERTY(small, QO_INT16_TYPE, true),
    PROPERTY(wide, QO_UINT16_TYPE, true),
    PROPERTY(flag, QO_BOOL_TYPE, true),
    PROPERTY(byte, QO_UINT8_TYPE, true),
    PROPERTY(letter, QO_CHAR_TYPE, true),
    PROPERTY(scale, QO_FLOAT_TYPE, true),
    PROPERTY(ratio, QO_DOUBLE_TYPE, true),
    PROPERTY(frame, QO_RECT_TYPE, true),
    PROPERTY(where, QO_POINT_TYPE, true),
    PROPERTY(color, QO_RGB_COLOR_TYPE, true),
    PROPERTY(title, QO_STRING_TYPE, true),
    {"locked", offsetof(DocumentValues, count), 4, QO_INT32_TYPE, false},
};

#undef PROPERTY

// The status put into the reply and the one returned differ, so a test can tell which of them
// reaches the sender.
struct Refusal : LazyScriptHandler {
  Refusal() : LazyScriptHandler(NewScriptHandlerID(), "refuse") {}
  status_t PerformScriptAction(QoMessage*, QoMessage** reply, bool*) override {
    AddReplyError(reply, kRefusalInReply, "refused");
    return kRefusalReturned;
  }
};

}  // namespace

ScriptedDocument::ScriptedDocument()
    : QoLooper("document"),
      ScriptHandler(NewScriptHandlerID(), "Report", this),
      deferred_(NewScriptHandlerID(), "later", this) {}

ScriptHandler* ScriptedDocument::GetSubHandler(const char* property, int32_t form,
                                               const void* data) {
  for (const Property& entry : kProperties) {
    if (std::strcmp(property, entry.name) != 0) continue;
    // The offset counts bytes, hence the cast to char* before it is added. The handler works
    // directly on the live member and not on a copy.
    auto* value = new LazyPropHandler(entry.name, reinterpret_cast<char*>(&values) + entry.offset,
                                      entry.size, entry.type, entry.writable);
    value->SetParent(this);
    return value;
  }
  if (std::strcmp(property, "messenger") == 0) return new MessengerHandler("messenger", this);
  if (std::strcmp(property, "files") == 0) {
    auto* refs = new KzList<entry_ref*>;
    for (const char* path : {"/tmp/first.c", "/tmp/second.h"}) {
      auto* ref = new entry_ref;
      get_ref_for_path(path, ref);
      refs->AddItem(ref);
    }
    return new KzEntryRefHandler("files", refs);
  }
  if (std::strcmp(property, "nofiles") == 0) {
    return new KzEntryRefHandler("nofiles", new KzList<entry_ref*>);
  }
  if (std::strcmp(property, "later") == 0) {
    // Counted when the path is resolved, before the action runs. Tests poll this to learn that a
    // request has arrived.
    ++values.deferred;
    return &deferred_;
  }
  if (std::strcmp(property, "refuse") == 0) return new Refusal;
  // No specifier can hold so long a name: it is found only when a name is read past its field.
  if (std::strlen(property) >= sizeof PropertySpecifier::property) {
    return ScriptHandler::GetSubHandler("id", kFormDirect, nullptr);
  }
  return ScriptHandler::GetSubHandler(property, form, data);
}

void ScriptedDocument::MessageReceived(QoMessage* message) {
  if (ScriptHandler::Dispatch(message, this)) return;
  if (message->what == kFinishDeferred) {
    // Sends nothing when no request waits yet.
    deferred_.SendReply(message->GetInt32("status"), message->GetString("text", nullptr));
    // Acknowledged in either case, so the sender doesn't wait when there was no request to finish.
    message->SendReply(kFinishDeferred);
  } else if (message->what == kReport) {
    QoMessage answer(kReport);
    answer.AddData("values", FourCC("RAW "), &values, sizeof values);
    message->SendReply(&answer);
  } else {
    message->SendReply(kNotScripting);
  }
}

ScriptedRoot::ScriptedRoot(QoLooper* looper, ScriptedDocument* document)
    : ScriptHandler(NewScriptHandlerID(), "root", looper), document_(document) {}

ScriptHandler* ScriptedRoot::GetSubHandler(const char* property, int32_t form, const void* data) {
  // The document belongs to another looper, so the path goes on through a reference and not
  // through the object itself.
  if (std::strcmp(property, "document") == 0) return document_->Reference();
  return ScriptHandler::GetSubHandler(property, form, data);
}
