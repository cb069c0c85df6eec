// Messages to another process, and the roster.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "platform/app/Roster.h"
#include "platform/kernel/Image.h"
#include "platform/storage/Directory.h"
#include "platform/storage/File.h"
#include "platform/storage/Resources.h"
#include "tests/platform/app/Peer.h"

namespace {

// Test programs that run at the same time must not find each other's applications.
const int kOwnSession = setenv("QOOS_SESSION", std::to_string(getpid()).c_str(), true);

// The request is taken by value, so threads that share one captured messenger still send messages
// of their own. A failed send is recorded as a test failure, and the reply is returned all the
// same.
QoMessage Ask(QoMessenger messenger, QoMessage request) {
  QoMessage reply;
  EXPECT_EQ(messenger.SendMessage(&request, &reply), QO_OK);
  return reply;
}

class RemoteTest : public testing::Test {
 protected:
  void SetUp() override {
    // A peer left over from an earlier test would answer to the same signature and be mistaken for
    // the new one.
    ASSERT_FALSE(QoMessenger(kPeerSignature).IsValid());
    const char* arguments[] = {PEER_PATH, "argument"};
    program = load_image(2, arguments, environ);
    // The loaded program doesn't run until it is resumed. The loop below ends when the roster
    // knows the peer or when its thread is gone, so a peer that dies at the start can't hang the
    // test.
    ASSERT_EQ(resume_thread(program), QO_OK);
    while (!QoRoster::IsRunning(kPeerSignature) && find_thread("app_peer") >= 0) snooze(1000);
    peer = QoMessenger(kPeerSignature);
  }

  void TearDown() override {
    // A peer that still takes the request quits with QO_OK. If sending fails, it has been killed,
    // as in the test of kDie, and the wait has to report QO_INTERRUPTED.
    status_t expected = peer.SendMessage(QO_QUIT_REQUESTED) == QO_OK ? QO_OK : QO_INTERRUPTED;
    status_t exitValue = QO_ERROR;
    wait_for_thread(program, &exitValue);
    EXPECT_EQ(exitValue, expected);
  }

  thread_id program = -1;
  QoMessenger peer;
};

TEST_F(RemoteTest, ReferencesAndMessengersCrossButPointersDont) {
  QoMessage request(kEcho);
  entry_ref ref;
  get_ref_for_path("some file", &ref);
  request.AddRef("refs", &ref);
  request.AddPointer("source", this);
  std::string large(3'000'000, 'x');
  request.AddString("large", large);

  QoMessage reply = Ask(peer, request);
  EXPECT_EQ(reply.GetString("path"), QoEntry(&ref).HostPath());
  EXPECT_TRUE(reply.GetBool("remote"));
  // The fallback is true, so a reply that lacks the field fails too.
  EXPECT_FALSE(reply.GetBool("pointer", true));
  // Comparing inside EXPECT_TRUE keeps a failure from printing three million characters twice.
  EXPECT_TRUE(reply.GetString("large") == large);
  // The messenger that came back must reach the peer. A note is taken without an answer, so the
  // waiting sender gets QO_NO_REPLY.
  EXPECT_EQ(Ask(reply.GetMessenger("peer"), QoMessage(kNote)).what, QO_NO_REPLY);
}

TEST_F(RemoteTest, ArgumentsComeFirstAndMessagesInOrder) {
  constexpr int32_t kCount = 200;
  for (int32_t number = 0; number < kCount; ++number) {
    QoMessage note(kNote);
    note.AddInt32("number", number);
    ASSERT_EQ(peer.SendMessage(&note), QO_OK);
  }
  QoMessage history = Ask(peer, QoMessage(kHistory));
  // A lookup that fails leaves the previous number in "noted", starting with -1, so a gap shows up
  // as a mismatch.
  for (int32_t number = 0, noted = -1; number < kCount; ++number) {
    history.FindInt32("number", number, &noted);
    ASSERT_EQ(noted, number);
  }
  EXPECT_STREQ(history.GetString("start"), "argument");
  EXPECT_EQ(history.GetString("cwd"), std::filesystem::current_path());
}

TEST_F(RemoteTest, EachThreadGetsItsOwnAnswers) {
  // The threads are joined when this vector goes out of scope, which is before TearDown asks the
  // peer to quit.
  std::vector<std::jthread> threads;
  for (int32_t number = 0; number < 4; ++number) {
    threads.emplace_back([this, number] {
      QoMessage request(kEcho);
      request.AddInt32("number", number);
      for (int turn = 0; turn < 50; ++turn)
        EXPECT_EQ(Ask(peer, request).GetInt32("number"), number);
    });
  }
}

TEST_F(RemoteTest, AWaitFailsWhenThePeerDies) {
  QoMessage request(kDie), reply;
  EXPECT_EQ(peer.SendMessage(&request, &reply), QO_BAD_PORT_ID);
  // The reply can fail before the process is quite gone, so the messenger is checked only after
  // its end.
  wait_for_thread(program, nullptr);
  EXPECT_FALSE(peer.IsValid());
}

TEST(Roster, LaunchesBySignature) {
  QoMessage note(kNote);
  note.AddInt32("number", 7);
  EXPECT_EQ(QoRoster::Launch("application/x-kz-nobody", &note), QO_LAUNCH_FAILED);

  ASSERT_EQ(create_directory("/boot/apps"), QO_OK);
  QoEntry installed("/boot/apps/TestPeer");
  std::filesystem::copy_file(PEER_PATH, installed.HostPath(),
                             std::filesystem::copy_options::overwrite_existing);
  QoFile file(&installed, QO_READ_WRITE);
  QoResources resources;
  resources.SetTo(&file);
  // The size counts the closing zero of the signature.
  resources.AddResource(FourCC("SIGN"), 1, kPeerSignature, sizeof kPeerSignature);
  ASSERT_EQ(resources.Sync(), QO_OK);

  EXPECT_EQ(QoRoster::Launch(kPeerSignature, &note), QO_OK);
  // The note is delivered although the peer already runs: the history then holds a second number,
  // at index 1.
  EXPECT_EQ(QoRoster::Launch(kPeerSignature, &note), QO_ALREADY_RUNNING);
  QoMessenger peer(kPeerSignature);
  EXPECT_TRUE(Ask(peer, QoMessage(kHistory)).HasInt32("number", 1));
  // The thread has to be looked up before the peer is told to quit, as its name may be gone
  // afterwards.
  thread_id program = find_thread("TestPeer");
  peer.SendMessage(QO_QUIT_REQUESTED);
  wait_for_thread(program, nullptr);
  installed.Remove();
}

}  // namespace
