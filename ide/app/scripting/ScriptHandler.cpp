// Resolution walks the specifiers from the outermost object inwards. Each step hands over one
// reference: the handler of the step before is given back as soon as it has given the next one.
// Specifiers may come from any program, so each is copied in only when it has its exact size and
// its names end within their fields.
#include "ide/app/scripting/ScriptHandler.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "ide/app/scripting/Coercions.h"
#include "platform/app/Looper.h"

namespace {

std::atomic<int32_t> nextHandlerId = 0;
// Property handlers draw on a counter of their own, so an id from here may equal one from
// NewScriptHandlerID().
std::atomic<int32_t> nextPropHandlerId = 0;

constexpr int32_t kNameIndex = 1;  // the base's numbered properties
constexpr int32_t kIdIndex = 2;

// A null name becomes an empty string, so a handler's name can be passed to strlen and delete[]
// without a null test.
char* CopyName(const char* name) {
  if (!name) name = "";
  size_t size = std::strlen(name) + 1;
  return static_cast<char*>(std::memcpy(new char[size], name, size));
}

// A text of 63 characters and its NUL just fits; 64 characters without a NUL fail. strcmp relies
// on this later.
bool EndsWithin(const char (&text)[64]) { return std::memchr(text, '\0', sizeof text) != nullptr; }

// Specifier i of the field, when it is one that can be trusted.
bool ReadSpecifier(const QoMessage& request, const char* field, int32_t index,
                   PropertySpecifier* specifier) {
  const void* data;
  ssize_t size;
  if (request.FindData(field, kPropertySpecifierType, index, &data, &size) != QO_OK ||
      size != sizeof *specifier) {
    return false;
  }
  std::memcpy(specifier, data, sizeof *specifier);
  // The data is checked as text for the name form alone, because an index form starts with an
  // int32 and its bytes need not contain a zero.
  return EndsWithin(specifier->property) &&
         (specifier->form != kFormName || EndsWithin(specifier->data));
}

bool IsVerb(uint32_t what, const uint32_t* verbs, int32_t count) {
  // The count passed in is overwritten here, so Dispatch's default count of 0 still means the
  // whole default list. With a list of the caller's own, a count of 0 matches nothing.
  if (!verbs) {
    verbs = kDefaultScriptVerbs;
    count = std::size(kDefaultScriptVerbs);
  }
  for (int32_t i = 0; count < 0 ? verbs[i] != 0 : i < count; ++i) {
    if (verbs[i] == what) return true;
  }
  return false;
}

// Puts a non-zero status in place of the reply's int32 "error", or adds it.
void SetReplyStatus(QoMessage* reply, status_t status) {
  // A status of QO_OK leaves an error that is already in the reply as it was.
  if (status == QO_OK) return;
  if (reply->HasInt32(kScriptErrorField)) {
    reply->ReplaceInt32(kScriptErrorField, status);
  } else {
    reply->AddInt32(kScriptErrorField, status);
  }
}

// The new message is stored through the caller's pointer, so later calls add to the same reply,
// and whoever holds that pointer has to delete it.
QoMessage* ReplyOf(QoMessage** reply) {
  if (!*reply) *reply = new QoMessage(kScriptReply);
  return *reply;
}

}  // namespace

ScriptHandler::ScriptHandler(int32_t id, const char* name, QoLooper* looper)
    : id(id), name(CopyName(name)), looper(looper) {
  ScriptCoercions();
}

ScriptHandler::~ScriptHandler() { delete[] name; }

status_t ScriptHandler::PerformScriptAction(QoMessage*, QoMessage**, bool*) {
  return kStatusVerbNotHandled;
}

const char* ScriptHandler::GetName() { return name; }

void ScriptHandler::SetName(const char* newName) {
  // The copy is made before the old name is deleted, because newName may point into the old name,
  // as in SetName(GetName()).
  char* copy = CopyName(newName);
  delete[] name;
  name = copy;
}

ScriptHandler* ScriptHandler::Reference() { return this; }

void ScriptHandler::Release() {}

Coercions* ScriptHandler::GetCoercions() { return ScriptCoercions(); }

// One property can be reached in three ways: "id" itself, "property" with index 2, and "property"
// with the name form and "id" as data. The handler returned points at the value instead of copying
// it, so the value must outlive the request.
ScriptHandler* ScriptHandler::GetSubHandler(const char* property, int32_t form, const void* data) {
  int32_t index = -1;
  if (std::strcmp(property, "property") == 0 && form == kFormIndex && data) {
    std::memcpy(&index, data, sizeof index);
  }
  LazyPropHandler* value = nullptr;
  if (std::strcmp(property, "name") == 0 || index == kNameIndex) {
    // GetName() is virtual, so an override decides what is answered. The const_cast below does no
    // harm because the handler is made read-only, and a set is refused before it writes.
    const char* text = GetName();
    value = new LazyPropHandler("name", const_cast<char*>(text), int32_t(std::strlen(text)),
                                QO_TEXT_TYPE, false);
  } else if (std::strcmp(property, "id") == 0 || index == kIdIndex) {
    value = new LazyPropHandler("id", &id, sizeof id, QO_INT32_TYPE, false);
  } else if (std::strcmp(property, "property") == 0 && form == kFormName && data) {
    // The direct form ends the recursion: a nested "property" then matches no branch here and
    // gives null. The call is virtual, so an override sees the inner name first.
    return GetSubHandler(static_cast<const char*>(data), kFormDirect, data);
  }
  // The parent reference keeps the object behind the value alive. Resolve releases this handler
  // right after the call; a lazy one goes from 1 reference to 2 and back to 1 instead of being
  // deleted.
  if (value) value->SetParent(this);
  return value;
}

bool ScriptHandler::Dispatch(QoMessage* request, ScriptHandler* root, const uint32_t* verbs,
                             int32_t count) {
  if (!IsVerb(request->what, verbs, count)) return false;
  bool forwarded = false;
  ScriptHandler* handler = root->Resolve(request, kScriptTargetField, &forwarded);
  // The other looper answers its own copy of the request, so a reply from here would be a second
  // one.
  if (forwarded) return true;

  QoMessage* reply = nullptr;
  bool deferred = false;
  status_t status = kStatusNoSuchObject;
  if (handler) {
    status = handler->PerformScriptAction(request, &reply, &deferred);
    // This may delete the handler, so nothing below uses it.
    handler->Release();
  }
  // The handler now keeps the request and may already have answered it, so neither request nor
  // reply is touched from here on.
  if (deferred) return true;

  std::unique_ptr<QoMessage> answer(reply ? reply : new QoMessage(kScriptReply));
  type_code type;
  // An "error" field that the handler put in itself, of whatever type, takes precedence over the
  // returned status.
  if (status != QO_OK && answer->GetInfo(kScriptErrorField, &type) != QO_OK) {
    answer->AddInt32(kScriptErrorField, status);
  }
  request->SendReply(answer.get());
  return true;
}

ScriptHandler* ScriptHandler::Resolve(QoMessage* request, const char* field, bool* forwarded) {
  if (!field) field = kScriptTargetField;
  *forwarded = false;
  type_code type;
  // The count stays 0 when the field is missing; the loops are then skipped and the result is this
  // handler itself.
  int32_t count = 0;
  status_t status = request->GetInfo(field, &type, &count);
  if (status == QO_OK && type != kPropertySpecifierType) return nullptr;
  if (status != QO_OK && status != QO_NAME_NOT_FOUND) return nullptr;

  // One bad specifier spoils the path, wherever it lies, so they are all read first.
  std::vector<PropertySpecifier> specifiers(count);
  for (int32_t i = 0; i < count; ++i) {
    if (!ReadSpecifier(*request, field, i, &specifiers[i])) return nullptr;
  }

  // Taking a reference here lets the loop release every handler alike, and gives the caller one to
  // give back even when the path is empty.
  ScriptHandler* handler = Reference();
  QoLooper* currentLooper = looper;
  // With two specifiers, item 1 is asked of this handler and item 0 of the handler that item 1
  // gave.
  for (int32_t i = count - 1; i >= 0; --i) {
    const PropertySpecifier& specifier = specifiers[i];
    ScriptHandler* next =
        handler->GetSubHandler(specifier.property, specifier.form, specifier.data);
    // The release comes after GetSubHandler because the new handler may need to take its own
    // reference to this one first. It also comes before the null test, so a failed step leaks
    // nothing.
    handler->Release();
    if (!next) return nullptr;
    // Both loopers must be known for a step to count as a crossing; a handler without one, such as
    // a lazy handler, is used on the current thread.
    if (currentLooper && next->looper && next->looper != currentLooper) {
      // The rest of the path belongs to the objects of another thread.
      Forward(request, next->looper, field, i);
      next->Release();
      *forwarded = true;
      return nullptr;
    }
    currentLooper = next->looper;
    handler = next;
  }
  return handler;
}

// If item 2 of three led to the other looper, keep is 2: items 0 and 1 stay and the resolved item
// 2 goes. With keep 0 the field disappears, which Resolve reads as the receiving root itself.
void ScriptHandler::Forward(QoMessage* request, QoLooper* looper, const char* field, int32_t keep) {
  // The items are copied out before RemoveName discards them, and added again in the same order,
  // so the innermost stays at index 0.
  std::vector<PropertySpecifier> kept;
  for (int32_t i = 0; i < keep; ++i) {
    PropertySpecifier specifier;
    if (!ReadSpecifier(*request, field, i, &specifier)) return;
    kept.push_back(specifier);
  }
  request->RemoveName(field);
  for (const PropertySpecifier& specifier : kept) {
    request->AddData(field, kPropertySpecifierType, &specifier, sizeof specifier);
  }
  // The posted copy carries the way back to the sender.
  looper->PostMessage(request);
}

int32_t NewScriptHandlerID() { return nextHandlerId.fetch_add(1); }

void AddReplyError(QoMessage** reply, status_t status, const char* text) {
  QoMessage* answer = ReplyOf(reply);
  SetReplyStatus(answer, status);
  if (text) answer->AddString(kScriptErrorTextField, text);
}

LazyScriptHandler::LazyScriptHandler(int32_t id, const char* name) : ScriptHandler(id, name) {}

ScriptHandler* LazyScriptHandler::Reference() {
  ++refCount;
  return this;
}

void LazyScriptHandler::Release() {
  // The object may be gone after this call, so a caller must not use a handler that it has
  // released.
  if (--refCount == 0) delete this;
}

LazyPropHandler::LazyPropHandler(const char* name, void* value, int32_t size, uint32_t type,
                                 bool writable)
    : LazyScriptHandler(nextPropHandlerId.fetch_add(1), name),
      value(value),
      size(size),
      type(type),
      writable(writable) {}

LazyPropHandler::~LazyPropHandler() {
  // This can delete the parent as well, and so on up a chain of lazy handlers.
  if (parent) parent->Release();
}

void LazyPropHandler::SetParent(ScriptHandler* newParent) {
  // The new parent is referenced before the old one is released, so setting the same parent again
  // can't drop its last reference.
  if (newParent) newParent = newParent->Reference();
  if (parent) parent->Release();
  parent = newParent;
}

status_t LazyPropHandler::PerformScriptAction(QoMessage* request, QoMessage** reply, bool*) {
  if (request->what == kVerbSet) return writable ? SetValue(request) : kStatusReadOnlyProperty;
  if (request->what == kVerbGet) return GetValue(request, reply);
  return kStatusVerbNotHandled;
}

status_t LazyPropHandler::SetValue(QoMessage* request) {
  // Each type of value is converted through the type that holds its range, and keeps its own
  // number of bytes of the result.
  struct Storage {
    type_code type;
    type_code convertTo;
    int32_t bytes;
  };
  static constexpr Storage kStorage[] = {
      {QO_INT32_TYPE, QO_INT32_TYPE, 4},   {QO_UINT32_TYPE, QO_INT32_TYPE, 4},
      {QO_INT16_TYPE, QO_INT32_TYPE, 2},   {QO_UINT16_TYPE, QO_INT32_TYPE, 2},
      {QO_BOOL_TYPE, QO_INT32_TYPE, 1},    {QO_CHAR_TYPE, QO_INT32_TYPE, 1},
      {QO_UINT8_TYPE, QO_INT32_TYPE, 1},   {QO_FLOAT_TYPE, QO_FLOAT_TYPE, 4},
      {QO_DOUBLE_TYPE, QO_DOUBLE_TYPE, 8}, {QO_RECT_TYPE, QO_RECT_TYPE, 16},
      {QO_POINT_TYPE, QO_POINT_TYPE, 8},   {QO_RGB_COLOR_TYPE, QO_RGB_COLOR_TYPE, 4},
  };
  // Text has no row in the table, and without this test a writable text would be reported as bad
  // data instead of read-only.
  if (type == QO_TEXT_TYPE || type == QO_STRING_TYPE) return kStatusReadOnlyProperty;
  const Storage* storage = nullptr;
  for (const Storage& entry : kStorage) {
    if (entry.type == type) storage = &entry;
  }
  // A value smaller than its type needs is refused, since the copies below would write past its
  // end.
  if (!storage || size < storage->bytes) return kStatusBadScriptData;

  void* converted = nullptr;
  int32_t convertedSize = 0;
  if (!GetCoercions()->Coerce(&converted, &convertedSize, storage->convertTo, request,
                              kScriptDataField, 0)) {
    return kStatusBadScriptData;
  }
  // The converted buffer belongs to this method from here on, and is freed on each return below.
  std::unique_ptr<void, void (*)(void*)> owned(converted, std::free);
  if (convertedSize < storage->bytes) return kStatusBadScriptData;
  // Setting 70000 on a 16-bit value stores 70000 - 65536 = 4464. Setting 256 on a bool stores 1,
  // where its low byte alone would give 0.
  if (storage->convertTo == QO_INT32_TYPE) {
    int32_t number;
    std::memcpy(&number, converted, sizeof number);
    // A bool holds 0 or 1; the narrower integers keep their low bytes, in host order.
    if (type == QO_BOOL_TYPE) number = number != 0;
    if (storage->bytes == 1) *static_cast<uint8_t*>(value) = uint8_t(number);
    if (storage->bytes == 2) {
      auto low = uint16_t(number);
      std::memcpy(value, &low, sizeof low);
    }
    if (storage->bytes == 4) std::memcpy(value, &number, sizeof number);
  } else {
    std::memcpy(value, converted, storage->bytes);
  }
  return QO_OK;
}

status_t LazyPropHandler::GetValue(QoMessage*, QoMessage** reply) {
  ReplyOf(reply)->AddData(kScriptDataField, type, value, size);
  return QO_OK;
}

MessengerHandler::MessengerHandler(const char* name, QoHandler* target)
    : LazyScriptHandler(int32_t(reinterpret_cast<uintptr_t>(target)), name), target(target) {}

status_t MessengerHandler::PerformScriptAction(QoMessage* request, QoMessage** reply, bool*) {
  if (request->what == kVerbGet) return GetData(request, reply);
  if (request->what == kVerbSet) return kStatusReadOnlyProperty;
  return kStatusVerbNotHandled;
}

status_t MessengerHandler::GetData(QoMessage*, QoMessage** reply) {
  ReplyOf(reply)->AddMessenger(kScriptDataField, QoMessenger(target));
  return QO_OK;
}

KzDeferredScriptHandler::KzDeferredScriptHandler(int32_t id, const char* name, QoLooper*)
    : ScriptHandler(id, name) {}

KzDeferredScriptHandler::~KzDeferredScriptHandler() {
  delete message;
  delete reply;
}

status_t KzDeferredScriptHandler::PerformScriptAction(QoMessage* request, QoMessage** keptReply,
                                                      bool* deferred) {
  // Only the message that the looper is handling can be kept past its handling: the way back to
  // its sender goes with it.
  QoLooper* current = QoLooper::Current();
  // The deferred flag is still false here, so Dispatch sends this status to the client at once.
  if (!current || current->CurrentMessage() != request) return QO_BAD_VALUE;
  // One request is kept at a time: a new one displaces a request that is still waiting, along with
  // its reply.
  delete message;
  delete reply;
  message = current->DetachCurrentMessage();
  reply = *keptReply;
  *keptReply = nullptr;
  *deferred = true;
  return QO_OK;
}

void KzDeferredScriptHandler::SendReply(status_t status, const char* text) {
  if (!message) return;
  std::unique_ptr<QoMessage> request(message);
  std::unique_ptr<QoMessage> answer(reply ? reply : new QoMessage(kScriptReply));
  // Both pointers are cleared because the locals own the messages now; a second SendReply does
  // nothing and the destructor has nothing left to delete.
  message = reply = nullptr;
  // AddReplyError wants a pointer that it could fill. This one is not null, so it makes no new
  // message and `answer` stays the owner.
  QoMessage* answerPointer = answer.get();
  AddReplyError(&answerPointer, status, text);
  request->SendReply(answer.get());
}

KzEntryRefHandler::KzEntryRefHandler(const char* name, QoList* refs)
    : LazyScriptHandler(-1, name), refs(refs) {}

KzEntryRefHandler::~KzEntryRefHandler() {
  for (int32_t i = 0; i < refs->CountItems(); ++i) {
    // The list holds untyped pointers, so the cast is needed for the entry_ref destructor to run.
    delete static_cast<entry_ref*>(refs->ItemAtFast(i));
  }
  delete refs;
}

ScriptHandler* KzEntryRefHandler::GetSubHandler(const char* property, int32_t form,
                                                const void* data) {
  // The index is not read: every index leads to this same handler, and a get then returns the
  // whole list. The extra reference balances the release that Resolve makes after the step.
  if (std::strcmp(property, "entry_ref") == 0 && form == kFormIndex) return Reference();
  return ScriptHandler::GetSubHandler(property, form, data);
}

status_t KzEntryRefHandler::PerformScriptAction(QoMessage* request, QoMessage** reply, bool*) {
  if (request->what == kVerbGet) return GetData(request, reply);
  if (request->what == kVerbSet) return SetData(request, reply);
  return kStatusVerbNotHandled;
}

status_t KzEntryRefHandler::GetData(QoMessage*, QoMessage** reply) {
  QoMessage* answer = ReplyOf(reply);
  // Each reference becomes one more item of "data"; an empty list gives a successful reply without
  // that field.
  for (int32_t i = 0; i < refs->CountItems(); ++i) {
    answer->AddRef(kScriptDataField, static_cast<entry_ref*>(refs->ItemAtFast(i)));
  }
  return QO_OK;
}

status_t KzEntryRefHandler::SetData(QoMessage*, QoMessage**) { return QO_ERROR; }
