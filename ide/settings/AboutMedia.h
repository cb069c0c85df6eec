// What the about box plays: its animation format, read through a byte stream over the resource,
// and a small AIFF reader with a player that mixes the samples into the sound output stream.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/kernel/Area.h"
#include "platform/kernel/Status.h"
#include "platform/kernel/Thread.h"
#include "platform/media/Subscriber.h"

// The animation has ended, or holds something it can't use.
constexpr status_t kVideoEnd = static_cast<status_t>(0xffd00001);
constexpr status_t kVideoBadData = static_cast<status_t>(0xffd00002);
// The application file or its animation is missing.
constexpr status_t kAboutResourceMissing = static_cast<status_t>(0x80006001);
constexpr status_t kReadOnlyStream = static_cast<status_t>(0x80000005);

// What the about box's pieces raise.
struct AboutFailure {
  status_t status;
};

// A read-only byte stream over data that it owns (made with malloc).
class MemoryReader {
 public:
  // Raises kReadOnlyStream over no data.
  MemoryReader(void* data, int32_t size);
  ~MemoryReader();
  MemoryReader(const MemoryReader&) = delete;
  MemoryReader& operator=(const MemoryReader&) = delete;

  // Copies what is left of `count`, and -1 once the end was reached.
  int32_t Read(void* buffer, int32_t count);
  // Always raises kReadOnlyStream.
  int32_t Write(const void* buffer, int32_t count);

 private:
  void* data_;
  int32_t size_;
  int32_t position_ = 0;
};

// Decodes the animation: a "head" chunk, then whole frames ("rle ") and changes against the
// previous frame ("delt"), until "end ". Its buffers lie in one area.
class VideoCoder {
 public:
  // Reading takes width and height from "head"; it raises kVideoBadData for a bad head or a size
  // that can't be held, the reader's status for a failed read and the area's status when it can't
  // be made. Writing checks the size and writes "head" at once, and "end " when destroyed.
  VideoCoder(MemoryReader* stream, bool writing, int32_t width, int32_t height);
  ~VideoCoder();
  VideoCoder(const VideoCoder&) = delete;
  VideoCoder& operator=(const VideoCoder&) = delete;

  // 0 with the next frame copied into the bits; kVideoEnd at "end "; kVideoBadData for an unknown
  // tag or data that does not fit; the reader's status when it runs out.
  status_t DecodeNextFrame(void* bits, int32_t bytesPerRow);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

 private:
  // Reads exactly `count` bytes: 0, the reader's status when it had nothing left, or kVideoBadData
  // when it ended inside them.
  status_t ReadFully(void* buffer, int32_t count);
  void WriteChunkHeader(const char* tag, uint32_t length);
  void Allocate();
  bool DecodeRows(const uint8_t* data, int32_t length, bool delta);

  area_id area_ = -1;
  uint8_t* frameA_ = nullptr;
  uint8_t* frameB_ = nullptr;
  int32_t chunkBufferSize_ = 0;
  uint8_t* chunkBuffer_ = nullptr;
  uint8_t* secondChunkBuffer_ = nullptr;
  int32_t rowBytes_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool writing_ = false;
  MemoryReader* stream_;
};

constexpr int32_t kVideoHeadVersion = 100;

// Plays sampled sound once through the sound output stream, mixed into its buffers.
class KzBufferPlayer : public QoSubscriber {
 public:
  // Called with the position played, and with -1 at the end; false leaves the stream.
  using ProgressHook = bool (*)(void* cookie, int32_t position);

  // Sample format: 1 integer, 2 floating point.
  KzBufferPlayer(const void* samples, int32_t length, int32_t bytesPerSample, int32_t sampleFormat,
                 int32_t channels, int32_t samplingRate);
  // Stops a playing player and waits until the stream has let it go.
  ~KzBufferPlayer() override;

  status_t Play(bool wait, ProgressHook hook = nullptr, void* cookie = nullptr);
  void Stop();
  void WaitUntilDone();

  int32_t SamplingRate() const { return samplingRate_; }
  bool IsIdle() const;

  // Mixes the next frames into a buffer of interleaved 16-bit slots; false when nothing is left.
  bool MixInto(int16_t* slots, size_t byteCount);

 private:
  static bool StreamFunction(void* user, char* buffer, size_t count, void* header);
  static status_t Completion(void* user, status_t status);

  const uint8_t* samples_;
  int32_t length_;
  int32_t position_ = 0;
  int32_t sampleFormat_;
  int32_t bytesPerSample_;
  int32_t channels_;
  int32_t samplingRate_;
  sem_id done_;
  ProgressHook progressHook_ = nullptr;
  void* hookCookie_ = nullptr;
  std::atomic<bool> idle_{true};
  QoDACStream stream_;
};

// A sound in AIFF form: usable when it has 1 or 2 channels of 8 or 16 bits, in one COMM and one
// SSND chunk that lie inside the data.
class AiffSound {
 public:
  // The data must outlive the sound.
  AiffSound(const void* data, int32_t size);
  ~AiffSound();
  AiffSound(const AiffSound&) = delete;
  AiffSound& operator=(const AiffSound&) = delete;

  // Starts playing without waiting; nothing for a sound that isn't usable.
  void Play();
  // Null for a sound that isn't usable.
  KzBufferPlayer* Player() const { return player_; }

  // The COMM chunk's rate, or 8000 when that is no usable positive number.
  static int32_t SamplingRate(const uint8_t* extended);

 private:
  KzBufferPlayer* player_ = nullptr;
};
