/*
 * Mixes the sound of several subscribers into one buffer after another on a thread of the stream's
 * own, and hands each buffer to a capture function or else to the host's audio. EnterStream adds
 * an entry and starts the thread if need be; Loop calls the entries' stream functions in order
 * over the same buffer. Entries that leave are only marked, and LetGo later removes them and calls
 * their completion functions. The stream and its subscribers share one DACStreamState, whose lock
 * is released around those functions so that they can call back into this code.
 */
#include "platform/media/Subscriber.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/kernel/Thread.h"
#include "platform/media/HostAudio.h"

namespace {

// Held while the capture function runs, so once SetSoundCapture returns, the old function is no
// longer in use. The capture function must therefore not call SetSoundCapture itself.
std::mutex captureLock;
SoundCapture capture;

constexpr float kDefaultRate = 44100;
constexpr float kHighestRate = 192000;
// A buffer plays for this long.
constexpr int32_t kBuffersPerSecond = 50;

}  // namespace

void SetSoundCapture(SoundCapture newCapture) {
  std::lock_guard lock(captureLock);
  capture = std::move(newCapture);
}

struct DACStreamState {
  struct Entry {
    QoSubscriber* subscriber;
    void* userData;
    stream_func streamFunc;
    completion_func completionFunc;
    // Set by ExitStream, or by Loop when the stream function returns false. The entry stays in the
    // list until LetGo takes it out.
    bool exiting;
  };

  // Guards everything below; never held while a subscriber's function runs.
  mutable std::mutex lock;
  std::condition_variable changed;
  float rate = kDefaultRate;
  int32_t channels = 2;
  // The order is the order of the calls, so a later entry finds in the buffer what earlier ones
  // wrote.
  std::vector<Entry> entries;
  // Includes subscribers that have no entry; the stream's destructor clears the stream_ of each.
  std::vector<QoSubscriber*> subscribed;
  bool quit = false;
  thread_id thread = -1;
  thread_id running = -1;  // the thread, once it runs

  size_t FramesPerBuffer() const {
    // At 44100 Hz this is 882 frames. The minimum of 64 takes over below 3200 Hz and keeps a
    // buffer from being empty at tiny rates.
    return std::max<size_t>(64, static_cast<size_t>(rate) / kBuffersPerSecond);
  }
  bool Contains(const QoSubscriber* subscriber) const {
    return std::any_of(entries.begin(), entries.end(),
                       [subscriber](const Entry& entry) { return entry.subscriber == subscriber; });
  }
  void StartThread();
  static int32_t Run(void* data);
  void Loop();
  // Removes the entries that leave and calls their completion functions, with the lock released.
  void LetGo(std::unique_lock<std::mutex>& held);
};

void DACStreamState::StartThread() {
  // The thread outlasts its entries and sleeps while there are none. If spawning failed, the id is
  // negative and the next EnterStream tries again.
  if (thread >= 0) return;
  thread = spawn_thread(Run, "dac stream", QO_DISPLAY_PRIORITY, this);
  if (thread >= 0) resume_thread(thread);
}

int32_t DACStreamState::Run(void* data) {
  static_cast<DACStreamState*>(data)->Loop();
  return 0;
}

void DACStreamState::LetGo(std::unique_lock<std::mutex>& held) {
  // The leaving entries are copied out first, because the list may change while the lock is
  // released. For the same reason a caller must look at the state afresh afterwards, as Loop does
  // with `quit`.
  std::vector<Entry> leaving;
  for (auto entry = entries.begin(); entry != entries.end();) {
    if (entry->exiting || quit) {
      leaving.push_back(*entry);
      entry = entries.erase(entry);
    } else {
      ++entry;
    }
  }
  if (leaving.empty()) return;
  held.unlock();
  for (const Entry& entry : leaving) {
    if (entry.completionFunc) entry.completionFunc(entry.userData, QO_OK);
  }
  held.lock();
  changed.notify_all();
}

void DACStreamState::Loop() {
  HostAudio host;
  std::vector<int16_t> slots;
  auto deadline = std::chrono::steady_clock::now();
  std::unique_lock held(lock);
  running = find_thread(nullptr);
  for (;;) {
    // Comes before the check of `quit`, so that entries get their completion call when the stream
    // shuts down too.
    LetGo(held);
    if (quit) break;
    if (entries.empty()) {
      host.Close();
      changed.wait(held, [this] { return quit || !entries.empty(); });
      // Without this reset the idle time would count as delay, and buffers would rush out unpaced
      // to catch up.
      deadline = std::chrono::steady_clock::now();
      continue;
    }
    // Rate and channels are copied for the whole buffer, so a change made meanwhile applies from
    // the next one.
    float bufferRate = rate;
    int32_t bufferChannels = channels;
    size_t frames = FramesPerBuffer();
    std::vector<Entry> playing;
    for (const Entry& entry : entries) {
      if (!entry.exiting) playing.push_back(entry);
    }
    held.unlock();

    slots.assign(frames * bufferChannels, 0);
    std::vector<QoSubscriber*> done;
    for (const Entry& entry : playing) {
      if (!entry.streamFunc(entry.userData, reinterpret_cast<char*>(slots.data()),
                            slots.size() * sizeof(int16_t), nullptr)) {
        // What it wrote into this buffer is still played; it just isn't called for another.
        done.push_back(entry.subscriber);
      }
    }

    // True when the host took the buffer: its Write blocks while the output is full, which sets
    // the pace. Otherwise the deadline does.
    bool paced = false;
    {
      std::lock_guard captured(captureLock);
      if (capture) {
        capture(slots.data(), slots.size(), bufferRate, bufferChannels);
      } else if (host.Open(static_cast<int32_t>(bufferRate), bufferChannels)) {
        paced = host.Write(slots.data(), frames);
      }
    }
    // 882 frames at 44100 Hz add 20000 microseconds. Adding to the previous deadline rather than
    // to the present time keeps small delays from piling up.
    deadline += std::chrono::microseconds(
        static_cast<int64_t>(frames * 1000000.0 / static_cast<double>(bufferRate)));

    held.lock();
    // Entries are matched by subscriber, since the list may have changed while the lock was
    // released.
    for (Entry& entry : entries) {
      if (std::find(done.begin(), done.end(), entry.subscriber) != done.end()) entry.exiting = true;
    }
    if (paced) {
      deadline = std::chrono::steady_clock::now();
    } else {
      // Only `quit` cuts this wait short; an entry that leaves is removed when the buffer's time
      // is over.
      changed.wait_until(held, deadline, [this] { return quit; });
    }
  }
  held.unlock();
  host.Close();
}

QoDACStream::QoDACStream() : state_(new DACStreamState) {}

QoDACStream::~QoDACStream() {
  thread_id thread;
  {
    std::lock_guard lock(state_->lock);
    state_->quit = true;
    thread = state_->thread;
  }
  state_->changed.notify_all();
  // The thread works on state_, so it has to end before the delete below.
  if (thread >= 0) wait_for_thread(thread, nullptr);
  std::unique_lock held(state_->lock);
  // Serves entries that the thread didn't get to, for instance because it never started.
  state_->LetGo(held);
  for (QoSubscriber* subscriber : state_->subscribed) subscriber->stream_ = nullptr;
  held.unlock();
  delete state_;
}

status_t QoDACStream::SetSamplingRate(float rate) {
  // Written as a negation so that NaN, for which every comparison is false, is refused too.
  if (!(rate > 0 && rate <= kHighestRate)) return QO_BAD_VALUE;
  std::lock_guard lock(state_->lock);
  state_->rate = rate;
  return QO_OK;
}

status_t QoDACStream::SamplingRate(float* rate) const {
  std::lock_guard lock(state_->lock);
  *rate = state_->rate;
  return QO_OK;
}

status_t QoDACStream::SetChannelCount(int32_t channels) {
  if (channels != 1 && channels != 2) return QO_BAD_VALUE;
  std::lock_guard lock(state_->lock);
  state_->channels = channels;
  return QO_OK;
}

int32_t QoDACStream::ChannelCount() const {
  std::lock_guard lock(state_->lock);
  return state_->channels;
}

size_t QoDACStream::BufferSize() const {
  std::lock_guard lock(state_->lock);
  // At 44100 Hz in stereo: 882 * 2 * 2 = 3528 bytes.
  return state_->FramesPerBuffer() * state_->channels * sizeof(int16_t);
}

QoSubscriber::QoSubscriber(const char* name) {
  std::strncpy(name_, name ? name : "", sizeof name_ - 1);
  // strncpy adds no terminator when the name fills the space, so a long name is cut off here.
  name_[sizeof name_ - 1] = '\0';
}

QoSubscriber::~QoSubscriber() {
  if (stream_) Unsubscribe();
}

// This only ties the subscriber to the stream; its sound starts with EnterStream.
status_t QoSubscriber::Subscribe(QoDACStream* stream) {
  if (!stream) return QO_BAD_VALUE;
  if (stream_) return QO_BUSY;
  std::lock_guard lock(stream->state_->lock);
  if (stream->state_->quit) return QO_NO_INIT;
  stream->state_->subscribed.push_back(this);
  stream_ = stream;
  return QO_OK;
}

status_t QoSubscriber::Unsubscribe() {
  if (!stream_) return QO_NO_INIT;
  // Must come before the lock below, which ExitStream takes itself. Its error is ignored, since a
  // subscriber that isn't in the stream can still unsubscribe.
  ExitStream(false);
  std::lock_guard lock(stream_->state_->lock);
  std::erase(stream_->state_->subscribed, this);
  stream_ = nullptr;
  return QO_OK;
}

status_t QoSubscriber::EnterStream(QoSubscriber* neighbor, bool before, void* userData,
                                   stream_func streamFunc, completion_func completionFunc,
                                   bool /*background*/) {
  if (!stream_) return QO_NO_INIT;
  if (!streamFunc) return QO_BAD_VALUE;
  DACStreamState* state = stream_->state_;
  {
    std::lock_guard lock(state->lock);
    if (state->quit) return QO_NO_INIT;
    // An entry that is leaving still counts, so entering again right after ExitStream(false) can
    // give QO_BUSY.
    if (state->Contains(this)) return QO_BUSY;
    // Without a neighbor, `before` means the very front and otherwise the very end. With one, the
    // place is right beside it: after A in the list A, B gives A, this, B.
    auto at = before ? state->entries.begin() : state->entries.end();
    if (neighbor) {
      at = std::find_if(state->entries.begin(), state->entries.end(),
                        [neighbor](const auto& entry) { return entry.subscriber == neighbor; });
      if (at == state->entries.end()) return QO_BAD_VALUE;
      if (!before) ++at;
    }
    state->entries.insert(at, {this, userData, streamFunc, completionFunc, false});
    state->StartThread();
  }
  state->changed.notify_all();
  return QO_OK;
}

// Without `synchronous` this returns while the stream function may still be running, and the
// completion function comes later, so userData has to stay valid until then.
status_t QoSubscriber::ExitStream(bool synchronous) {
  if (!stream_) return QO_NO_INIT;
  DACStreamState* state = stream_->state_;
  std::unique_lock held(state->lock);
  auto entry = std::find_if(state->entries.begin(), state->entries.end(),
                            [this](const auto& each) { return each.subscriber == this; });
  if (entry == state->entries.end()) return QO_NO_INIT;
  entry->exiting = true;
  state->changed.notify_all();
  // The stream's own thread is the one that removes entries, so a stream function that waited here
  // would wait for itself forever.
  if (synchronous && state->running != find_thread(nullptr)) {
    state->changed.wait(held, [this, state] { return !state->Contains(this); });
  }
  return QO_OK;
}

bool QoSubscriber::IsInStream() const {
  if (!stream_) return false;
  std::lock_guard lock(stream_->state_->lock);
  // Stays true after ExitStream(false) until the stream's thread has removed the entry.
  return stream_->state_->Contains(this);
}
