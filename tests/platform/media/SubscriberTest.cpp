/*
 * Tests sound streams without listening to them: Captured collects the buffers that a stream
 * plays, and Source leaves its mark in them. The stream calls Stream and Done while the test waits
 * in WaitDone, so those three share the fields under the source's lock. In the tests that play,
 * the capture and the sources are declared before the stream, so they outlive it and its last
 * callbacks.
 */
#include "platform/media/Subscriber.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// Takes every buffer that the streams play, for the length of a test.
class Captured {
 public:
  Captured() {
    SetSoundCapture([this](const int16_t* slots, size_t count, float rate, int32_t channels) {
      std::lock_guard lock(lock_);
      // Copies the slots, as the test looks at them after this call has returned.
      buffers_.emplace_back(slots, slots + count);
      rate_ = rate;
      channels_ = channels;
    });
  }
  ~Captured() { SetSoundCapture(nullptr); }
  std::vector<std::vector<int16_t>> Buffers() {
    std::lock_guard lock(lock_);
    return buffers_;
  }
  float Rate() {
    std::lock_guard lock(lock_);
    return rate_;
  }
  int32_t Channels() {
    std::lock_guard lock(lock_);
    return channels_;
  }

 private:
  std::mutex lock_;
  std::vector<std::vector<int16_t>> buffers_;
  float rate_ = 0;
  int32_t channels_ = 0;
};

// A subscriber that writes its mark into the first slot a number of times, then leaves.
struct Source {
  std::mutex lock;
  std::condition_variable doneChanged;
  int16_t mark = 0;
  int32_t callsLeft = 0;
  int32_t calls = 0;
  int32_t completions = 0;
  size_t bufferBytes = 0;

  static bool Stream(void* data, char* buffer, size_t count, void*) {
    auto* source = static_cast<Source*>(data);
    std::lock_guard lock(source->lock);
    source->bufferBytes = count;
    auto* slots = reinterpret_cast<int16_t*>(buffer);
    // Appends the mark as a decimal digit, so the slot tells who wrote and in which order: from 0,
    // the marks 1, 2 and 3 make 1, 12 and 123.
    slots[0] = static_cast<int16_t>(slots[0] * 10 + source->mark);
    ++source->calls;
    // False makes the subscriber leave: a callsLeft of 3 gives true, true, false.
    return --source->callsLeft > 0;
  }
  static status_t Done(void* data, status_t status) {
    auto* source = static_cast<Source*>(data);
    std::lock_guard lock(source->lock);
    ++source->completions;
    source->doneChanged.notify_all();
    return status;
  }
  void WaitDone() {
    std::unique_lock held(lock);
    // Looks at completions before it sleeps, so a Done that came earlier isn't missed.
    doneChanged.wait(held, [this] { return completions > 0; });
  }
};

TEST(DACStream, PlaysBuffersAtItsRateUntilTheSubscriberLeaves) {
  Captured captured;
  Source source;
  source.mark = 7;
  source.callsLeft = 3;
  {
    QoDACStream stream;
    ASSERT_EQ(stream.SetSamplingRate(8000), QO_OK);
    ASSERT_EQ(stream.SetChannelCount(1), QO_OK);
    QoSubscriber subscriber("test");
    ASSERT_EQ(subscriber.Subscribe(&stream), QO_OK);
    ASSERT_EQ(subscriber.EnterStream(nullptr, false, &source, Source::Stream, Source::Done, true),
              QO_OK);
    source.WaitDone();
    // The subscriber is out of the stream by the time WaitDone returns, so there is nothing left
    // to exit.
    EXPECT_FALSE(subscriber.IsInStream());
    EXPECT_EQ(subscriber.ExitStream(), QO_NO_INIT);
    EXPECT_EQ(source.bufferBytes, stream.BufferSize());
  }
  EXPECT_EQ(source.calls, 3);
  EXPECT_EQ(source.completions, 1);
  auto buffers = captured.Buffers();
  // The stream may play more buffers after these three. Each starts from silence: the slot is 7
  // again, not 77.
  ASSERT_GE(buffers.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(buffers[i][0], 7);
  EXPECT_EQ(captured.Rate(), 8000);
  EXPECT_EQ(captured.Channels(), 1);
}

TEST(DACStream, MixesSubscribersInTheirOrderAndLetsThemGo) {
  Captured captured;
  Source first, second, third;
  first.mark = 1;
  second.mark = 2;
  third.mark = 3;
  for (Source* source : {&first, &second, &third}) source->callsLeft = 1000000;
  QoDACStream stream;
  QoSubscriber a, b, c;
  for (QoSubscriber* subscriber : {&a, &b, &c}) ASSERT_EQ(subscriber->Subscribe(&stream), QO_OK);
  ASSERT_EQ(a.EnterStream(nullptr, false, &first, Source::Stream, Source::Done, true), QO_OK);
  ASSERT_EQ(c.EnterStream(&a, false, &third, Source::Stream, Source::Done, true), QO_OK);
  // The flag means before, not after, so the order is a, b, c and the slot reads 123. After c it
  // would read 132.
  ASSERT_EQ(b.EnterStream(&c, true, &second, Source::Stream, Source::Done, true), QO_OK);
  ASSERT_EQ(b.EnterStream(nullptr, false, &second, Source::Stream, Source::Done, true), QO_BUSY);
  // The three in one buffer, in order, after the first that held fewer.
  for (;;) {
    auto buffers = captured.Buffers();
    if (!buffers.empty() && buffers.back()[0] == 123) break;
  }
  // With true it returns only when Done has run, so the count can be checked at once.
  ASSERT_EQ(b.ExitStream(true), QO_OK);
  EXPECT_EQ(second.completions, 1);
  EXPECT_FALSE(b.IsInStream());
  EXPECT_TRUE(a.IsInStream());
  EXPECT_EQ(a.Unsubscribe(), QO_OK);
  first.WaitDone();
  EXPECT_EQ(third.completions, 0);
}

TEST(DACStream, RefusesWhatItCannotPlay) {
  QoDACStream stream;
  QoSubscriber subscriber;
  Source source;
  EXPECT_EQ(subscriber.EnterStream(nullptr, false, &source, Source::Stream, nullptr, true),
            QO_NO_INIT);
  EXPECT_EQ(subscriber.Unsubscribe(), QO_NO_INIT);
  ASSERT_EQ(subscriber.Subscribe(&stream), QO_OK);
  EXPECT_EQ(subscriber.Subscribe(&stream), QO_BUSY);
  EXPECT_EQ(subscriber.EnterStream(nullptr, false, &source, nullptr, nullptr, true), QO_BAD_VALUE);
  // Never enters the stream, so it marks no place in the order.
  QoSubscriber stranger;
  EXPECT_EQ(subscriber.EnterStream(&stranger, false, &source, Source::Stream, nullptr, true),
            QO_BAD_VALUE);
  // NaN makes every ordered comparison false, so a check such as rate <= 0 alone would let it in.
  for (float rate : {0.0f, -8000.0f, 1e9f, __builtin_nanf("")})
    EXPECT_EQ(stream.SetSamplingRate(rate), QO_BAD_VALUE) << rate;
  EXPECT_EQ(stream.SetChannelCount(3), QO_BAD_VALUE);
  float rate = 0;
  stream.SamplingRate(&rate);
  // The refused rates have left the initial one in place.
  EXPECT_EQ(rate, 44100);
}

TEST(DACStream, LetsItsSubscribersGoWhenDestroyed) {
  Captured captured;
  Source source;
  source.callsLeft = 1000000;
  QoSubscriber subscriber;
  {
    QoDACStream stream;
    ASSERT_EQ(subscriber.Subscribe(&stream), QO_OK);
    ASSERT_EQ(subscriber.EnterStream(nullptr, false, &source, Source::Stream, Source::Done, true),
              QO_OK);
  }
  // Needs no WaitDone: the stream's destructor returns only after Done has run.
  EXPECT_EQ(source.completions, 1);
  // The subscriber has been let go with the stream.
  EXPECT_FALSE(subscriber.IsInStream());
  EXPECT_EQ(subscriber.Unsubscribe(), QO_NO_INIT);
}

}  // namespace
