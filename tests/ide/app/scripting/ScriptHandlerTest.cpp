// Scripting requests, answered in this process and by a peer in another: one table of requests
// runs through both. The path into the document is forwarded from the root's looper to the
// document's, as a window's objects are reached through the application.
#include "ide/app/scripting/ScriptHandler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <thread>

#include "platform/app/Locker.h"
#include "platform/app/Roster.h"
#include "platform/kernel/Image.h"
#include "tests/ide/app/scripting/ScriptedObjects.h"
#include "tests/ide/scriptrequests/Specifiers.h"

namespace {

// Test programs that run at the same time must not find each other's applications.
const int kOwnSession = setenv("QOOS_SESSION", std::to_string(getpid()).c_str(), true);

// The path is listed from the innermost specifier outwards, so "document" is appended last and is
// the first step taken from the root. Document(kVerbGet, {Specifier("x"), Specifier("count")})
// asks for x of count of the document.
QoMessage Document(uint32_t verb, std::initializer_list<PropertySpecifier> path) {
  QoMessage request = Request(verb, path);
  PropertySpecifier document = Specifier("document");
  request.AddData(kScriptTargetField, kPropertySpecifierType, &document, sizeof document);
  return request;
}

QoMessage Ask(const QoMessenger& messenger, const QoMessage& request) {
  QoMessage reply;
  EXPECT_EQ(messenger.SendMessage(&request, &reply), QO_OK);
  return reply;
}

// The reply's status: 0 when it has no "error".
status_t StatusOf(const QoMessage& reply) {
  // A looper's kNotScripting answer has no "error" either and would read as success, so the kind
  // of reply is checked as well.
  EXPECT_EQ(reply.what, kScriptReply);
  return reply.GetInt32(kScriptErrorField, QO_OK);
}

template <class Value>
Value DataOf(const QoMessage& reply, type_code type) {
  Value value{};
  EXPECT_EQ(reply.FindValue(kScriptDataField, type, 0, &value), QO_OK);
  return value;
}

// The root looper of this process: the outer object, whose "document" lives in another looper.
class RootLooper : public QoLooper {
 public:
  explicit RootLooper(ScriptedDocument* document) : QoLooper("root"), root_(this, document) {}

  void MessageReceived(QoMessage* message) override {
    if (!ScriptHandler::Dispatch(message, &root_, kRootVerbs, kRootVerbCount)) {
      message->SendReply(kNotScripting);
    }
  }

 private:
  ScriptedRoot root_;
};

// Where the objects are served.
enum class Server { InProcess, Peer };

// Each test runs once per Server value. SetUp hides the difference: after it, `root` reaches the
// root object wherever that lives, and the tests get at the document only through it.
class Scripting : public testing::TestWithParam<Server> {
 protected:
  void SetUp() override {
    if (GetParam() == Server::InProcess) {
      // The document runs before the root exists, since the root is built around its pointer and
      // may forward to it from the first message on.
      document_ = new ScriptedDocument;
      document_->Run();
      root_ = new RootLooper(document_);
      root_->Run();
      root = QoMessenger(root_);
      return;
    }
    ASSERT_FALSE(QoMessenger(kScriptPeerSignature).IsValid());
    const char* arguments[] = {SCRIPT_PEER_PATH};
    peer_ = load_image(1, arguments, environ);
    ASSERT_GE(peer_, 0);
    ASSERT_EQ(resume_thread(peer_), QO_OK);
    // Waits until the peer is registered, but gives up once its thread is gone, so a peer that
    // dies at startup fails the IsValid check below and doesn't hang the test.
    while (!QoRoster::IsRunning(kScriptPeerSignature) && find_thread("ide_script_peer") >= 0) {
      snooze(1000);
    }
    root = QoMessenger(kScriptPeerSignature);
    ASSERT_TRUE(root.IsValid());
  }

  void TearDown() override {
    if (GetParam() == Server::InProcess) {
      // The root goes first because it holds a plain pointer to the document. Quit needs the
      // looper locked and also disposes of it, so nothing is deleted here.
      for (QoLooper* looper : {static_cast<QoLooper*>(root_), static_cast<QoLooper*>(document_)}) {
        if (looper->Lock()) looper->Quit();
      }
      return;
    }
    EXPECT_EQ(root.SendMessage(QO_QUIT_REQUESTED), QO_OK);
    // Starts as an error, so that a wait that doesn't fill it in can't pass for a normal exit.
    status_t exitValue = QO_ERROR;
    wait_for_thread(peer_, &exitValue);
    EXPECT_EQ(exitValue, QO_OK);
  }

  // Asks in two steps: the path through the root yields a messenger to the document, and kReport
  // then goes straight to it. The struct comes back as raw bytes, so a test sees what is stored
  // without relying on the property handlers that it checks.
  DocumentValues Values() {
    QoMessage report =
        Ask(DataOf<QoMessenger>(Ask(root, Document(kVerbGet, {Specifier("messenger")})),
                                QO_MESSENGER_TYPE),
            QoMessage(kReport));
    DocumentValues values;
    EXPECT_EQ(report.FindValue("values", FourCC("RAW "), 0, &values), QO_OK);
    return values;
  }

  QoMessenger root;

 private:
  ScriptedDocument* document_ = nullptr;
  RootLooper* root_ = nullptr;
  thread_id peer_ = -1;
};

TEST_P(Scripting, ReadsTheBaseProperties) {
  QoMessage name = Ask(root, Document(kVerbGet, {Specifier("name")}));
  EXPECT_EQ(StatusOf(name), QO_OK);
  const void* text;
  ssize_t size;
  ASSERT_EQ(name.FindData(kScriptDataField, QO_TEXT_TYPE, &text, &size), QO_OK);
  EXPECT_EQ(std::string(static_cast<const char*>(text), size), "Report");  // without a NUL

  // The same through a numbered property and through a property named in the data.
  QoMessage byIndex = Ask(root, Document(kVerbGet, {ByIndex("property", 1)}));
  QoMessage byName = Ask(root, Document(kVerbGet, {ByName("property", "name")}));
  for (const QoMessage* reply : {&byIndex, &byName}) {
    ASSERT_EQ(reply->FindData(kScriptDataField, QO_TEXT_TYPE, &text, &size), QO_OK);
    EXPECT_EQ(std::string(static_cast<const char*>(text), size), "Report");
  }
  // Number 2 is the id. It is handed out at run time, so the two ways of reading it are compared
  // with each other and not with a constant.
  int32_t id =
      DataOf<int32_t>(Ask(root, Document(kVerbGet, {ByIndex("property", 2)})), QO_INT32_TYPE);
  EXPECT_EQ(DataOf<int32_t>(Ask(root, Document(kVerbGet, {Specifier("id")})), QO_INT32_TYPE), id);

  // The root itself, when there is no "target".
  QoMessage rootName = Ask(root, Request(kVerbGet, {Specifier("name")}));
  ASSERT_EQ(rootName.FindData(kScriptDataField, QO_TEXT_TYPE, &text, &size), QO_OK);
  EXPECT_EQ(std::string(static_cast<const char*>(text), size), "root");
  EXPECT_EQ(StatusOf(Ask(root, QoMessage(kVerbGet))), kStatusVerbNotHandled);
}

TEST_P(Scripting, AnswersEachRequestWithItsStatus) {
  QoMessage setText = Document(kVerbSet, {Specifier("title")});
  setText.AddString(kScriptDataField, "x");
  QoMessage setName = Document(kVerbSet, {Specifier("name")});
  setName.AddString(kScriptDataField, "x");
  QoMessage setLocked = Document(kVerbSet, {Specifier("locked")});
  setLocked.AddInt32(kScriptDataField, 1);
  QoMessage setFromText = Document(kVerbSet, {Specifier("count")});
  setFromText.AddString(kScriptDataField, "12");
  QoMessage setWithout = Document(kVerbSet, {Specifier("count")});
  QoMessage setNaN = Document(kVerbSet, {Specifier("count")});
  double notANumber = std::nan("");
  setNaN.AddData(kScriptDataField, QO_DOUBLE_TYPE, &notANumber, sizeof notANumber);

  struct Case {
    const char* what;
    QoMessage request;
    status_t status;
  };
  // The statuses tell apart a path that leads nowhere, a verb that the object doesn't take, a
  // value that can't be written and data that doesn't convert. In the last row the handler returns
  // 9 but puts 7 into the reply, and 7 is what the sender must see.
  const Case cases[] = {
      {"a property of no object", Document(kVerbGet, {Specifier("nothing")}), kStatusNoSuchObject},
      {"past the numbered properties", Document(kVerbGet, {ByIndex("property", 3)}),
       kStatusNoSuchObject},
      {"a property of a property", Document(kVerbGet, {Specifier("x"), Specifier("count")}),
       kStatusNoSuchObject},
      {"a verb that a value doesn't take", Document(kVerbDelete, {Specifier("count")}),
       kStatusVerbNotHandled},
      {"a read-only value", std::move(setLocked), kStatusReadOnlyProperty},
      {"the name", std::move(setName), kStatusReadOnlyProperty},
      {"a text", std::move(setText), kStatusReadOnlyProperty},
      {"a text for a number", std::move(setFromText), kStatusBadScriptData},
      {"no data", std::move(setWithout), kStatusBadScriptData},
      {"NaN for an integer", std::move(setNaN), kStatusBadScriptData},
      {"setting a messenger", Document(kVerbSet, {Specifier("messenger")}),
       kStatusReadOnlyProperty},
      {"setting file references", Document(kVerbSet, {Specifier("files")}), QO_ERROR},
      {"a handler's own error", Document(kVerbGet, {Specifier("refuse")}), kRefusalInReply},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatusOf(Ask(root, c.request)), c.status) << c.what;
  }
  // The count still has its initial 5. The refused requests carried "12", NaN and, through
  // "locked", which shares the count's storage, 1, so a value that got through would show here.
  EXPECT_EQ(Values().count, 5);
}

TEST_P(Scripting, StoresValuesThroughCoercions) {
  struct Case {
    const char* property;
    std::function<void(QoMessage&)> data;
  };
  auto add = [](type_code type, auto value) {
    return [type, value](QoMessage& request) {
      request.AddData(kScriptDataField, type, &value, sizeof value);
    };
  };
  // Fractions are cut towards zero: -2.7 becomes -2 and 3.7 becomes 3. A whole number too big for
  // "wide" keeps its low bits: 65535 + 65536 is 131071, which leaves 65535 in 16 bits. The flag
  // doesn't work that way: 256 has a zero low byte, yet must be stored as true.
  const Case cases[] = {
      {"count", add(QO_DOUBLE_TYPE, -2.7)},
      {"size", add(QO_UINT32_TYPE, 4000000001u)},
      {"small", add(QO_DOUBLE_TYPE, 3.7)},
      {"wide", add(QO_INT32_TYPE, 65535 + 65536)},
      {"flag", add(QO_INT32_TYPE, 256)},
      {"byte", add(QO_UINT8_TYPE, uint8_t(200))},
      {"letter", add(QO_INT32_TYPE, int32_t('z'))},
      {"scale", add(QO_INT32_TYPE, 3)},
      {"ratio", add(QO_FLOAT_TYPE, 0.25f)},
      {"frame",
       [](QoMessage& request) {
         for (int32_t side : {10, 20, 110, 220}) request.AddInt32(kScriptDataField, side);
       }},
      {"where", add(QO_POINT_TYPE, QoPoint(7, 8))},
      {"color",
       [](QoMessage& request) {
         // Three channels are enough for a color. 300 wraps to 300 - 256 = 44, and the alpha that
         // isn't given ends as 0, though the initial color has 4.
         for (int32_t channel : {255, 300, 0}) request.AddInt32(kScriptDataField, channel);
       }},
  };
  for (const Case& c : cases) {
    QoMessage request = Document(kVerbSet, {Specifier(c.property)});
    c.data(request);
    EXPECT_EQ(StatusOf(Ask(root, request)), QO_OK) << c.property;
  }
  DocumentValues values = Values();
  EXPECT_EQ(values.count, -2);
  // Too big for an int32 and only 1 above the initial value, so a detour through a signed number
  // or a float would show.
  EXPECT_EQ(values.size, 4000000001u);
  EXPECT_EQ(values.small, 3);
  EXPECT_EQ(values.wide, 65535);
  EXPECT_TRUE(values.flag);
  EXPECT_EQ(values.byte, 200);
  EXPECT_EQ(values.letter, 'z');
  EXPECT_EQ(values.scale, 3.0f);
  EXPECT_EQ(values.ratio, 0.25);
  EXPECT_EQ(values.frame, QoRect(10, 20, 110, 220));
  EXPECT_EQ(values.where, QoPoint(7, 8));
  EXPECT_EQ(values.color, (rgb_color{255, 44, 0, 0}));

  // And reads them back as they are stored.
  EXPECT_EQ(DataOf<int32_t>(Ask(root, Document(kVerbGet, {Specifier("count")})), QO_INT32_TYPE),
            -2);
  EXPECT_EQ(DataOf<QoRect>(Ask(root, Document(kVerbGet, {Specifier("frame")})), QO_RECT_TYPE),
            QoRect(10, 20, 110, 220));
}

// Specifiers that another program got wrong name no object, wherever they lie in the path.
TEST_P(Scripting, RefusesMalformedSpecifiers) {
  // The form that follows the name holds NULs.
  PropertySpecifier unended = Specifier("name");
  // A reader that expects the name to end runs on into the next field and gets a name longer than
  // the field. ScriptedDocument answers such a name as "id", so the mistake shows up as a success
  // where a refusal is expected.
  std::memset(unended.property, 'x', sizeof unended.property);
  PropertySpecifier unendedName = ByName("property", "name");
  std::memset(unendedName.data, 'n', sizeof unendedName.data);
  // The data begins with a real property's name but has no NUL after it, so a comparison of the
  // beginning alone would accept it.
  std::memcpy(unendedName.data, "name", 4);

  QoMessage shortItem(kVerbGet);
  // Both items hold the name "name", which the root does have, followed by zeros, so it is their
  // size that must get them refused.
  char bytes[131] = "name";
  shortItem.AddData(kScriptTargetField, kPropertySpecifierType, bytes, sizeof bytes);
  QoMessage longItem(kVerbGet);
  char longBytes[140] = "name";
  longItem.AddData(kScriptTargetField, kPropertySpecifierType, longBytes, sizeof longBytes);
  QoMessage wrongType(kVerbGet);
  wrongType.AddString(kScriptTargetField, "name");

  QoMessage cases[] = {
      Request(kVerbGet, {unended}),
      Document(kVerbGet, {unended}),
      Document(kVerbGet, {unendedName}),
      Request(kVerbGet, {Specifier("id"), unended, Specifier("document")}),
      std::move(shortItem),
      std::move(longItem),
      std::move(wrongType),
  };
  for (const QoMessage& request : cases) {
    EXPECT_EQ(StatusOf(Ask(root, request)), kStatusNoSuchObject);
  }
  // The well-formed twin of unendedName still works, so the refusal above is due to the missing
  // NUL.
  EXPECT_EQ(StatusOf(Ask(root, Document(kVerbGet, {ByName("property", "name")}))), QO_OK);
}

TEST_P(Scripting, LeavesOtherVerbsToTheObject) {
  // The root lists 'cre+' in place of 'mak+'; the document takes the default list.
  EXPECT_EQ(Ask(root, Request(kVerbMake, {})).what, kNotScripting);
  EXPECT_EQ(Ask(root, Request(kVerbMakeProject, {Specifier("document")})).what, kNotScripting);
  EXPECT_EQ(StatusOf(Ask(root, Request(kVerbCreate, {}))), kStatusVerbNotHandled);
  // Asked directly, past the root, the two verbs change places: the one off the document's list is
  // left to the looper, while the listed one is taken and then refused with a status.
  QoMessenger document = DataOf<QoMessenger>(
      Ask(root, Document(kVerbGet, {Specifier("messenger")})), QO_MESSENGER_TYPE);
  EXPECT_EQ(Ask(document, Request(kVerbCreate, {})).what, kNotScripting);
  EXPECT_EQ(StatusOf(Ask(document, Request(kVerbMake, {}))), kStatusVerbNotHandled);
}

TEST_P(Scripting, ListsFileReferences) {
  // Picking an entry by index doesn't narrow the answer: both requests must give the whole list.
  for (const QoMessage& request :
       {Document(kVerbGet, {Specifier("files")}),
        Document(kVerbGet, {ByIndex("entry_ref", 1), Specifier("files")})}) {
    QoMessage reply = Ask(root, request);
    EXPECT_EQ(StatusOf(reply), QO_OK);
    entry_ref first, second;
    ASSERT_EQ(reply.FindRef(kScriptDataField, 0, &first), QO_OK);
    ASSERT_EQ(reply.FindRef(kScriptDataField, 1, &second), QO_OK);
    EXPECT_EQ(first.name, "first.c");
    EXPECT_EQ(second.name, "second.h");
  }
  QoMessage none = Ask(root, Document(kVerbGet, {Specifier("nofiles")}));
  EXPECT_EQ(StatusOf(none), QO_OK);
  EXPECT_FALSE(none.HasRef(kScriptDataField));
}

// A deferred request is answered when its work ends; an answer with no request waiting sends
// nothing.
TEST_P(Scripting, AnswersADeferredRequestLater) {
  QoMessage finish(kFinishDeferred);
  finish.AddInt32("status", kStatusBuildErrors);
  finish.AddString("text", "2 errors");
  QoMessenger document = DataOf<QoMessenger>(
      Ask(root, Document(kVerbGet, {Specifier("messenger")})), QO_MESSENGER_TYPE);
  EXPECT_EQ(Ask(document, finish).what, kFinishDeferred);

  QoMessage reply;
  // The send blocks until the deferred answer comes, so it needs a thread of its own. That thread
  // fills `reply`, which may be read here only after the join.
  std::thread client([&] {
    QoMessage request = Document(kVerbSet, {Specifier("later")});
    EXPECT_EQ(root.SendMessage(&request, &reply), QO_OK);
  });
  // The reply goes out once the request has arrived and the work has ended.
  while (Values().deferred == 0) snooze(1000);
  // The count goes up while the document's looper is still handling the request. The finish
  // message goes through the same looper, so it can't overtake the request and find nothing
  // waiting.
  EXPECT_EQ(Ask(document, finish).what, kFinishDeferred);
  client.join();
  EXPECT_EQ(StatusOf(reply), kStatusBuildErrors);
  EXPECT_STREQ(reply.GetString(kScriptErrorTextField), "2 errors");
}

INSTANTIATE_TEST_SUITE_P(, Scripting, testing::Values(Server::InProcess, Server::Peer),
                         [](const testing::TestParamInfo<Server>& info) {
                           return info.param == Server::InProcess ? "InProcess"
                                                                  : "FromAnotherProcess";
                         });

}  // namespace

namespace {

// A deferred request whose object goes away unanswered still ends its sender's wait.
TEST(DeferredScript, ASenderHearsOfARequestThatNobodyWillAnswer) {
  auto* document = new ScriptedDocument;
  document->Run();
  QoMessenger messenger(document);
  QoMessage reply;
  std::thread client([&] {
    QoMessage request = Request(kVerbSet, {Specifier("later")});
    EXPECT_EQ(messenger.SendMessage(&request, &reply), QO_OK);
  });
  // The looper's lock guards the values. Taking it for each look, and letting go while sleeping,
  // leaves the looper free to take the request in.
  auto deferred = [&] {
    QoAutolock held(document);
    return document->values.deferred;
  };
  while (deferred() == 0) snooze(1000);
  ASSERT_TRUE(document->Lock());
  // Quit disposes of the document, and with it the deferred handler whose request is still open.
  // The pointer must not be used after this line.
  document->Quit();
  client.join();
  EXPECT_EQ(reply.what, QO_NO_REPLY);
}

}  // namespace
