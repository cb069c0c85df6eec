// The host's audio output, found when first asked for: interleaved signed 16-bit frames in the
// host's byte order. Without one, Open fails and the stream drops its buffers.
#pragma once

#include <cstddef>
#include <cstdint>

class HostAudio {
 public:
  HostAudio() = default;
  ~HostAudio() { Close(); }
  HostAudio(const HostAudio&) = delete;
  HostAudio& operator=(const HostAudio&) = delete;

  // Whether the output plays at that rate and channel count; it is opened again when they change.
  bool Open(int32_t rate, int32_t channels);
  // Plays the frames, waiting while the output is full: false when it failed.
  bool Write(const int16_t* slots, size_t frames);
  // Lets what was written play out, and closes the output.
  void Close();

 private:
  void* device_ = nullptr;
  int32_t rate_ = 0;
  int32_t channels_ = 0;
};
