// The sound output stream and its subscribers. A subscriber enters the stream with a stream
// function, which the stream's thread calls for each output buffer, at the pace at which the
// buffers play, to mix its sound into the buffer; and a completion function, called on the same
// thread once the subscriber has left the stream, whether its stream function asked to leave or
// someone called ExitStream.
//
// A buffer holds interleaved signed 16-bit slots, in the host's byte order, at the stream's
// sampling rate and channel count. It goes to the host's audio output when there is one, and is
// dropped otherwise; while a capture is set (SetSoundCapture), it goes to the capture instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/kernel/Status.h"

// Mixes into the buffer; false leaves the stream.
using stream_func = bool (*)(void* userData, char* buffer, size_t count, void* header);
// Answers the status it is given, or another.
using completion_func = status_t (*)(void* userData, status_t status);

class QoSubscriber;
struct DACStreamState;

// The sound output stream. Each object has its own thread, which runs while it exists.
class QoDACStream {
 public:
  QoDACStream();
  // Lets every subscriber go, with its completion function, and ends the thread.
  ~QoDACStream();
  QoDACStream(const QoDACStream&) = delete;
  QoDACStream& operator=(const QoDACStream&) = delete;

  // QO_BAD_VALUE for a rate that is not a positive number of at most 192000.
  status_t SetSamplingRate(float rate);
  status_t SamplingRate(float* rate) const;
  // 1 or 2 channels, else QO_BAD_VALUE.
  status_t SetChannelCount(int32_t channels);
  int32_t ChannelCount() const;
  // The bytes of each buffer at the present rate and channel count.
  size_t BufferSize() const;

 private:
  friend class QoSubscriber;
  DACStreamState* state_;
};

class QoSubscriber {
 public:
  explicit QoSubscriber(const char* name = nullptr);
  // Leaves the stream it is in, without waiting, and unsubscribes. A stream that is destroyed
  // first unsubscribes its subscribers.
  virtual ~QoSubscriber();
  QoSubscriber(const QoSubscriber&) = delete;
  QoSubscriber& operator=(const QoSubscriber&) = delete;

  const char* Name() const { return name_; }

  // QO_BAD_VALUE for no stream, QO_BUSY when already subscribed.
  status_t Subscribe(QoDACStream* stream);
  // QO_NO_INIT when not subscribed; leaves the stream first.
  status_t Unsubscribe();
  // Enters the stream before or after a neighbour, or with none at the end (or, `before`, at the
  // start). QO_NO_INIT unsubscribed, QO_BUSY when in the stream already, QO_BAD_VALUE without a
  // stream function or for a neighbour that is not in the stream.
  status_t EnterStream(QoSubscriber* neighbor, bool before, void* userData, stream_func streamFunc,
                       completion_func completionFunc, bool background);
  // Asks to leave; the completion function follows on the stream's thread. Synchronous, it waits
  // for that, unless it is called on the stream's thread. QO_NO_INIT when not in the stream.
  status_t ExitStream(bool synchronous = false);
  bool IsInStream() const;

 private:
  friend class QoDACStream;
  char name_[64];
  QoDACStream* stream_ = nullptr;
};

// While set, every buffer of every stream goes to the capture, with its count of slots, rate and
// channels, and none to the host. An empty function ends the capture.
using SoundCapture =
    std::function<void(const int16_t* slots, size_t count, float rate, int32_t channels)>;
void SetSoundCapture(SoundCapture capture);
