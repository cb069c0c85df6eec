// The about box's animation decoder, its AIFF reader and the player that mixes the samples into
// the sound output stream.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ide/settings/AboutMedia.h"
#include "platform/media/Subscriber.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the highest byte first: 22050 becomes 00 00 56 22. Negative arguments arrive as their
// two's complement, so a height of -3 is stored as ff ff ff fd.
void Put32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}
void Put16(Bytes& out, uint16_t value) {
  out.push_back(uint8_t(value >> 8));
  out.push_back(uint8_t(value));
}
// Writes four tag characters, the length and the payload. A length of 0 or more replaces the true
// one, which lets a test state a size that the payload doesn't have; the default of -1 uses the
// real size. No pad byte is added after an odd payload, so a caller that needs one appends it.
void Chunk(Bytes& out, const char* tag, const Bytes& payload, int64_t length = -1) {
  out.insert(out.end(), tag, tag + 4);
  Put32(out, uint32_t(length < 0 ? payload.size() : length));
  out.insert(out.end(), payload.begin(), payload.end());
}
// Makes a chunk of 20 bytes: 8 of tag and length, then version, width and height at 4 bytes each.
// The decoder accepts version 100, the default, and refuses 99.
Bytes Head(int32_t width, int32_t height, int32_t version = 100) {
  Bytes head, out;
  Put32(head, version);
  Put32(head, width);
  Put32(head, height);
  Chunk(out, "head", head);
  return out;
}

// A reader over a copy of the bytes, as the about box makes one over its resource.
std::unique_ptr<MemoryReader> ReaderOf(const Bytes& bytes) {
  // At least one byte is asked for, since malloc(0) may return null and MemoryReader throws on a
  // null pointer. The block isn't freed here; it is handed to the reader.
  void* data = std::malloc(std::max<size_t>(bytes.size(), 1));
  std::memcpy(data, bytes.data(), bytes.size());
  return std::make_unique<MemoryReader>(data, int32_t(bytes.size()));
}

// The decoder reads the head in its constructor and reports a bad one by throwing, so the status
// is taken from the exception and 0 means that none came. The reader is made outside the try block
// because the decoder holds only a plain pointer to it.
status_t HeadStatus(const Bytes& bytes) {
  auto reader = ReaderOf(bytes);
  try {
    VideoCoder coder(reader.get(), false, 0, 0);
    return 0;
  } catch (const AboutFailure& failure) {
    return failure.status;
  }
}

TEST(VideoCoder, RefusesABadHead) {
  Bytes notHead = Head(4, 2);
  std::memcpy(notHead.data(), "heed", 4);
  // The sides multiply to 2 to the power of 40, which would wrap to 0 in 32 bits, so a check on a
  // 32-bit product would let this size through.
  Bytes huge = Head(1 << 20, 1 << 20);
  Bytes good = Head(4, 2);
  // Keeps the 8 bytes of tag and length and only 5 of the 12 payload bytes, so the data ends
  // inside the width.
  Bytes cut(good.begin(), good.begin() + 13);
  struct Case {
    const char* what;
    Bytes bytes;
    status_t status;
  } cases[] = {
      {"good", Head(4, 2), 0},
      {"another tag", notHead, kVideoBadData},
      {"version", Head(4, 2, 99), kVideoBadData},
      {"no width", Head(0, 2), kVideoBadData},
      {"negative height", Head(4, -3), kVideoBadData},
      {"too large to hold", huge, kVideoBadData},
      {"cut short", cut, kVideoBadData},
  };
  for (const Case& test : cases) EXPECT_EQ(HeadStatus(test.bytes), test.status) << test.what;
  EXPECT_THROW(MemoryReader(nullptr, 0), AboutFailure);
}

TEST(VideoCoder, DecodesRunsAndDeltasIntoTheCallersRows) {
  // A frame of 5 by 2: a literal, a fill and a short row; then a delta that changes one pixel
  // and skips the rest, and one that skips every pixel.
  Bytes video = Head(5, 2);
  // A positive count is followed by that many literal pixels, a count of -n by one pixel to be
  // repeated n + 2 times, and 0 ends the row. So 2, 7, 8 gives 7 8, then -1, 9 gives 9 9 9, which
  // fills the 5 pixels. The second row has one literal 4, and its other pixels are expected to be
  // 0.
  Chunk(video, "rle ", {2, 7, 8, uint8_t(-1), 9, 0, 1, 4, 0});
  // In a delta, -n skips n + 1 pixels. So -1 passes over two, the literal 5 replaces the third,
  // and the two zeros end both rows, leaving 7 8 5 9 9.
  Chunk(video, "delt", {uint8_t(-1), 1, 5, 0, 0});
  // -4 skips 5 pixels, the full width.
  Chunk(video, "delt", {uint8_t(-4), 0, 0});
  Chunk(video, "end ", {});
  auto reader = ReaderOf(video);
  VideoCoder coder(reader.get(), false, 0, 0);
  EXPECT_EQ(coder.Width(), 5);
  // The coder's rows hold 8 bytes; the caller's hold 10, of which the last two must stay.
  auto row = [](std::vector<uint8_t> pixels) {
    // Five pixels are padded with zeros to the 8 bytes of a decoder row, then with 0xee to the
    // caller's 10. The row {4} becomes 4, seven zeros and two 0xee.
    pixels.resize(8, 0);
    pixels.resize(10, 0xee);
    return pixels;
  };
  auto frame = [&](std::vector<uint8_t> first, std::vector<uint8_t> second) {
    std::vector<uint8_t> both = row(first), rest = row(second);
    both.insert(both.end(), rest.begin(), rest.end());
    return both;
  };
  // Filled with 0xee beforehand, so that a write beyond the 8 bytes of a decoder row shows up in
  // the comparison.
  std::vector<uint8_t> bits(20, 0xee);
  ASSERT_EQ(coder.DecodeNextFrame(bits.data(), 10), 0);
  EXPECT_EQ(bits, frame({7, 8, 9, 9, 9}, {4}));
  ASSERT_EQ(coder.DecodeNextFrame(bits.data(), 10), 0);
  EXPECT_EQ(bits, frame({7, 8, 5, 9, 9}, {4}));
  ASSERT_EQ(coder.DecodeNextFrame(bits.data(), 10), 0);
  EXPECT_EQ(bits, frame({7, 8, 5, 9, 9}, {4}));
  EXPECT_EQ(coder.DecodeNextFrame(bits.data(), 10), kVideoEnd);
}

// The statuses tell three endings apart: an "end " chunk gives kVideoEnd, data that stops exactly
// between chunks gives -1, and a chunk that is broken or only begun gives kVideoBadData.
TEST(VideoCoder, EndsAtDataThatDoesNotFit) {
  struct Case {
    const char* what;
    Bytes chunks;
    status_t status;
  } cases[] = {
      {"end at once",
       [] {
         Bytes b;
         Chunk(b, "end ", {});
         return b;
       }(),
       kVideoEnd},
      {"no more data", {}, -1},
      {"unknown tag",
       [] {
         Bytes b;
         Chunk(b, "snd ", {0, 0});
         return b;
       }(),
       kVideoBadData},
      {"literal past the row",
       [] {
         Bytes b;
         // Six literals for a row of 5, one more than fits.
         Chunk(b, "rle ", {6, 1, 1, 1, 1, 1, 1, 0, 0});
         return b;
       }(),
       kVideoBadData},
      {"fill past the row",
       [] {
         Bytes b;
         // -4 repeats its pixel 4 + 2 = 6 times, one past the row.
         Chunk(b, "rle ", {uint8_t(-4), 1, 0, 0});
         return b;
       }(),
       kVideoBadData},
      {"skip past the row",
       [] {
         Bytes b;
         // -5 skips 5 + 1 = 6 pixels, one past the row. Nothing would be written there, yet the
         // chunk is still refused.
         Chunk(b, "delt", {uint8_t(-5), 0, 0});
         return b;
       }(),
       kVideoBadData},
      {"frame without its last row",
       [] {
         Bytes b;
         // Ends the first row and then stops, although the head promises two.
         Chunk(b, "rle ", {1, 3, 0});
         return b;
       }(),
       kVideoBadData},
      {"payload longer than the buffer",
       [] {
         Bytes b;
         Chunk(b, "rle ", Bytes(200, 0));
         return b;
       }(),
       kVideoBadData},
      {"payload cut short",
       [] {
         Bytes b;
         // States 9 bytes where only 3 follow.
         Chunk(b, "rle ", {1, 3, 0}, 9);
         return b;
       }(),
       kVideoBadData},
      {"header cut short", {'r', 'l', 'e'}, kVideoBadData},
  };
  for (const Case& test : cases) {
    // Each case gets its own head, reader and decoder, so a failure in one can't affect the next.
    Bytes video = Head(5, 2);
    video.insert(video.end(), test.chunks.begin(), test.chunks.end());
    auto reader = ReaderOf(video);
    VideoCoder coder(reader.get(), false, 0, 0);
    std::vector<uint8_t> bits(10);
    EXPECT_EQ(coder.DecodeNextFrame(bits.data(), 5), test.status) << test.what;
  }
}

// An AIFF sound of the given form, with its chunks in order.
struct Aiff {
  int16_t channels = 1;
  int16_t bits = 16;
  uint32_t blockSize = 0;
  // Make also writes this many filler bytes of 0xaa ahead of the samples, so an offset set here
  // agrees with the data.
  uint32_t offset = 0;
  // The exponent 0x400d less the bias 16383 is 14, and the mantissa starts with 0xac44, which is
  // 44100 with its top bit standing for 2 to the power of 15. One power less gives 44100 / 2 =
  // 22050.
  std::array<uint8_t, 10> rate = {0x40, 0x0d, 0xac, 0x44, 0, 0, 0, 0, 0, 0};  // 22050
  Bytes samples = {0x01, 0x00, 0x00, 0x02};
  bool oddChunkFirst = false;

  Bytes Make() const {
    Bytes form = {'A', 'I', 'F', 'F'};
    if (oddChunkFirst) {
      Chunk(form, "ANNO", {'x', 'y', 'z'});
      form.push_back(0);  // the pad byte after a chunk of odd length
    }
    Bytes comm;
    Put16(comm, channels);
    // The frame count stays 2 whatever samples holds. The streaming test below passes 600 samples
    // and expects to hear all of them, so the length played can't come from this field.
    Put32(comm, 2);
    Put16(comm, bits);
    comm.insert(comm.end(), rate.begin(), rate.end());
    Chunk(form, "COMM", comm);
    Bytes ssnd;
    Put32(ssnd, offset);
    Put32(ssnd, blockSize);
    ssnd.insert(ssnd.end(), offset, 0xaa);
    ssnd.insert(ssnd.end(), samples.begin(), samples.end());
    Chunk(form, "SSND", ssnd);
    Bytes out;
    // Wrapped last, when form is complete, so the outer length covers each chunk and pad byte.
    Chunk(out, "FORM", form);
    return out;
  }
};

TEST(AiffSound, PlaysOnlyWhatItCanRead) {
  struct Case {
    const char* what;
    Aiff sound;
    bool usable;
  } cases[] = {
      {"mono 16-bit", {}, true},
      {"stereo 8-bit", {.channels = 2, .bits = 8}, true},
      {"three channels", {.channels = 3}, false},
      {"24-bit samples", {.bits = 24}, false},
      {"a block size", {.blockSize = 4}, false},
      {"an offset into the samples", {.offset = 3}, true},
      {"a chunk of odd length before", {.oddChunkFirst = true}, true},
  };
  for (const Case& test : cases) {
    Bytes bytes = test.sound.Make();
    // The sound is given a pointer into bytes, so bytes is declared first and outlives it. A null
    // Player is how an unusable sound shows itself.
    AiffSound sound(bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(sound.Player() != nullptr, test.usable) << test.what;
  }
  Bytes bytes = Aiff().Make();
  // An SSND chunk that claims more than the data holds, an offset past its samples, and data too
  // short to be a sound.
  Bytes longer = bytes;
  longer[longer.size() - 4 - 8 - 4 - 1] += 1;
  Aiff farOffset;
  Bytes far = farOffset.Make();
  // The last 12 bytes are offset, block size and 4 bytes of samples; adding 3 hits the low byte of
  // the offset, which becomes 9, beyond the 4 sample bytes.
  far[far.size() - 4 - 8 + 3] = 9;
  // The 12-byte piece ends right after the form type, before the first chunk.
  for (const Bytes& bad : {longer, far, Bytes(bytes.begin(), bytes.begin() + 12)}) {
    AiffSound sound(bad.data(), int32_t(bad.size()));
    EXPECT_EQ(sound.Player(), nullptr);
  }
}

// A rate that is negative, zero or not a number still gives a player, but at the fallback of 8000.
TEST(AiffSound, GivesThePlayerTheRateOfItsHeader) {
  struct Case {
    std::array<uint8_t, 10> rate;
    int32_t expected;
  } cases[] = {
      {{0x40, 0x0d, 0xac, 0x44, 0, 0, 0, 0, 0, 0}, 22050},
      {{0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0}, 44100},
      {{0x40, 0x0b, 0xfa, 0, 0, 0, 0, 0, 0, 0}, 8000},
      {{0xc0, 0x0d, 0xac, 0x44, 0, 0, 0, 0, 0, 0}, 8000},  // negative
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8000},              // zero
      {{0x7f, 0xff, 0xc0, 0, 0, 0, 0, 0, 0, 0}, 8000},     // not a number
  };
  for (const Case& test : cases) {
    Aiff aiff;
    aiff.rate = test.rate;
    Bytes bytes = aiff.Make();
    AiffSound sound(bytes.data(), int32_t(bytes.size()));
    ASSERT_NE(sound.Player(), nullptr);
    EXPECT_EQ(sound.Player()->SamplingRate(), test.expected);
  }
}

TEST(KzBufferPlayer, MixesEachKindOfSampleIntoTheSlots) {
  struct Case {
    const char* what;
    Bytes samples;
    int32_t bytesPerSample, format;
    // The slots before and after: samples are added to what is there. The bytes ff ff are -1, so
    // 10 becomes 9. Integer sums wrap, so 32767 + 1 gives -32768, and 8-bit samples are first
    // multiplied by 256.
    std::vector<int16_t> slots, expected;
  } cases[] = {
      {"16-bit, big-endian", {0x01, 0x00, 0xff, 0xff}, 2, 1, {0, 10}, {256, 9}},
      {"16-bit wraps", {0x7f, 0xff}, 2, 1, {1}, {-32768}},
      {"8-bit, scaled", {0xff, 0x01}, 1, 1, {0, 0}, {-256, 256}},
  };
  for (const Case& test : cases) {
    KzBufferPlayer player(test.samples.data(), int32_t(test.samples.size()), test.bytesPerSample,
                          test.format, 1, 8000);
    std::vector<int16_t> slots = test.slots;
    // The size is given in bytes, two for each slot. The call returns true when it had samples to
    // mix and false once they are used up, as the repeated call shows.
    EXPECT_TRUE(player.MixInto(slots.data(), slots.size() * 2)) << test.what;
    EXPECT_EQ(slots, test.expected) << test.what;
    EXPECT_FALSE(player.MixInto(slots.data(), slots.size() * 2)) << test.what;
  }
  float floats[] = {0.5f, 2.0f, -3.0f};
  // Floats are scaled by 32767 and cut to whole numbers, 0.5 giving 16383. Values out of range are
  // held at the limits and don't wrap.
  KzBufferPlayer player(floats, sizeof floats, 4, 2, 1, 8000);
  std::vector<int16_t> slots = {0, 0, 0};
  EXPECT_TRUE(player.MixInto(slots.data(), 6));
  EXPECT_EQ(slots, (std::vector<int16_t>{16383, 32767, -32768}));
  // A buffer smaller than what is left takes what fits, and the rest comes next.
  Bytes stereo = {0, 1, 0, 2, 0, 3, 0, 4};
  KzBufferPlayer pairs(stereo.data(), int32_t(stereo.size()), 2, 1, 2, 8000);
  std::vector<int16_t> first(3, 0), second(4, 0);
  // Six bytes hold one stereo pair of 4 bytes and half of another. Only whole pairs are taken, so
  // the third slot stays 0 and the next call starts at 3.
  EXPECT_TRUE(pairs.MixInto(first.data(), 6));
  EXPECT_EQ(first, (std::vector<int16_t>{1, 2, 0}));
  EXPECT_TRUE(pairs.MixInto(second.data(), 8));
  EXPECT_EQ(second, (std::vector<int16_t>{3, 4, 0, 0}));
}

TEST(KzBufferPlayer, PlaysThroughTheStreamAtItsRateAndEnds) {
  std::mutex lock;
  std::vector<int16_t> heard;
  float rate = 0;
  // The capture writes to locals of this test, under the lock because the stream may call it from
  // another thread. It has to be removed before those locals go.
  SetSoundCapture([&](const int16_t* slots, size_t count, float bufferRate, int32_t channels) {
    std::lock_guard hold(lock);
    EXPECT_EQ(channels, 1);
    heard.insert(heard.end(), slots, slots + count);
    rate = bufferRate;
  });
  Aiff aiff;
  aiff.samples.clear();
  // The samples count up from 1, so a lost, repeated or swapped one shows, and none can be
  // mistaken for silence. 600 is stored as 02 58.
  for (int i = 1; i <= 600; ++i) {
    aiff.samples.push_back(uint8_t(i >> 8));
    aiff.samples.push_back(uint8_t(i));
  }
  Bytes bytes = aiff.Make();
  {
    AiffSound sound(bytes.data(), int32_t(bytes.size()));
    ASSERT_NE(sound.Player(), nullptr);
    int32_t ends = 0;
    // A negative position marks the end of the sound. The hook captures nothing and reaches the
    // counter through its cookie.
    auto hook = [](void* cookie, int32_t position) {
      if (position < 0) ++*static_cast<int32_t*>(cookie);
      return true;
    };
    // With true, Play returns only after the sound has ended, so the counter and IsIdle can be
    // checked at once without waiting.
    ASSERT_EQ(sound.Player()->Play(true, hook, &ends), QO_OK);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(sound.Player()->IsIdle());
  }
  SetSoundCapture(nullptr);
  std::lock_guard hold(lock);
  EXPECT_EQ(rate, 22050);
  // The stream may deliver more slots than the sound has, so only the first 600 are compared.
  ASSERT_GE(heard.size(), 600u);
  for (int i = 0; i < 600; ++i) ASSERT_EQ(heard[i], i + 1) << i;
}

TEST(KzBufferPlayer, WaitsForTheStreamBeforeItGoes) {
  // Destroyed while it plays, the player lets the stream go first; a sanitizer would see samples
  // read after they were freed.
  SetSoundCapture([](const int16_t*, size_t, float, int32_t) {});
  // 200000 bytes are 100000 samples, more than two seconds at 44100, so the player is still busy
  // when IsIdle is asked. The samples outlive each player.
  auto samples = std::make_unique<Bytes>(200000, 0x11);
  for (int round = 0; round < 3; ++round) {
    auto player =
        std::make_unique<KzBufferPlayer>(samples->data(), int32_t(samples->size()), 2, 1, 1, 44100);
    // With false, Play returns while the sound is still running, so the reset below meets a live
    // stream.
    ASSERT_EQ(player->Play(false), QO_OK);
    EXPECT_FALSE(player->IsIdle());
    player.reset();
  }
  SetSoundCapture(nullptr);
}

}  // namespace
