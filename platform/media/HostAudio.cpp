/*
 * Plays 16-bit frames through ALSA, which is loaded at run time, so a host without it merely makes
 * Open fail. Library() resolves the functions once for the whole process, and the three methods
 * call through that table. A device_ that isn't null means an output that is open and configured;
 * Write needs that, and Close ends it. Nothing here locks device_, so calls on one object must not
 * overlap.
 */
#include "platform/media/HostAudio.h"

#include <dlfcn.h>

#include <bit>
#include <mutex>
#include <type_traits>

namespace {

// The few calls of the host's sound library that the stream needs, looked up in it by name so
// that the kit does not depend on it.
struct SoundLibrary {
  // The compiler can't check these signatures against the library, so they must match ALSA's by
  // hand.
  int (*open)(void** device, const char* name, int stream, int mode) = nullptr;
  int (*setParams)(void* device, int format, int access, unsigned channels, unsigned rate,
                   int resample, unsigned latency) = nullptr;
  long (*writeFrames)(void* device, const void* buffer, unsigned long frames) = nullptr;
  int (*recover)(void* device, int error, int silent) = nullptr;
  int (*drain)(void* device) = nullptr;
  int (*close)(void* device) = nullptr;
  bool loaded = false;
};

constexpr int kPlayback = 0;
constexpr int kSigned16Little = 2;
constexpr int kSigned16Big = 3;
constexpr int kInterleaved = 3;
constexpr unsigned kLatencyMicroseconds = 100000;

const SoundLibrary& Library() {
  static SoundLibrary library;
  static std::once_flag once;
  // One attempt serves the whole process: if the library isn't found now, later calls don't look
  // again.
  std::call_once(once, [] {
    void* image = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!image) return;
    auto find = [image](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(image, name));
      return function != nullptr;
    };
    // The chain stops at the first missing function, so `loaded` means that all six pointers are
    // set.
    library.loaded =
        find(library.open, "snd_pcm_open") && find(library.setParams, "snd_pcm_set_params") &&
        find(library.writeFrames, "snd_pcm_writei") && find(library.recover, "snd_pcm_recover") &&
        find(library.drain, "snd_pcm_drain") && find(library.close, "snd_pcm_close");
  });
  return library;
}

}  // namespace

bool HostAudio::Open(int32_t rate, int32_t channels) {
  if (device_ && rate == rate_ && channels == channels_) return true;
  Close();
  const SoundLibrary& library = Library();
  if (!library.loaded) return false;
  if (library.open(&device_, "default", kPlayback, 0) < 0) {
    // The other methods take any non-null device_ for an open one, so each failure has to reset
    // it.
    device_ = nullptr;
    return false;
  }
  int format = std::endian::native == std::endian::little ? kSigned16Little : kSigned16Big;
  // The 1 lets ALSA convert the rate if the device lacks it. The latency comes to a tenth of a
  // second.
  if (library.setParams(device_, format, kInterleaved, channels, rate, 1, kLatencyMicroseconds) <
      0) {
    library.close(device_);
    device_ = nullptr;
    return false;
  }
  rate_ = rate;
  channels_ = channels;
  return true;
}

bool HostAudio::Write(const int16_t* slots, size_t frames) {
  if (!device_) return false;
  const SoundLibrary& library = Library();
  while (frames > 0) {
    long written = library.writeFrames(device_, slots, frames);
    if (written < 0) {
      // An underrun, for example, shows up as a negative count. After a successful recovery the
      // loop offers the same frames again; the last 1 keeps ALSA from printing a message.
      if (library.recover(device_, static_cast<int>(written), 1) < 0) return false;
      continue;
    }
    frames -= written;
    // Counts are in frames but the pointer moves in samples: if 500 of 882 stereo frames are
    // taken, it advances by 1000 and 382 frames remain.
    slots += written * channels_;
  }
  return true;
}

void HostAudio::Close() {
  if (!device_) return;
  const SoundLibrary& library = Library();
  // Draining blocks until the queued sound has played; closing at once would cut it off.
  library.drain(device_);
  library.close(device_);
  device_ = nullptr;
}
