/*
 * Plays an animation and a sound that are held in memory. VideoCoder reads chunks from a
 * MemoryReader, each led by a 4-byte tag and a 4-byte big-endian length, and DecodeNextFrame
 * unpacks one frame per call; a delta frame builds on the one before, so frames must be decoded in
 * order. AiffSound finds the format and the samples in an AIFF block and hands them to a
 * KzBufferPlayer, which mixes them into an audio stream through callbacks. The semaphore done_
 * ties those callbacks to the owner: Completion releases it, and the destructor waits for it.
 */
#include "ide/settings/AboutMedia.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

uint32_t BigEndian32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}
// The cast makes the value signed: bytes FF FE give -2.
int16_t BigEndian16(const uint8_t* bytes) { return int16_t(bytes[0] << 8 | bytes[1]); }
void PutBigEndian32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(value >> (24 - 8 * i));
}

// Meant for values of 0 or more: RoundUp(13, 8) is 20 / 8 * 8 = 16, and an exact multiple stays as
// it is.
constexpr int64_t RoundUp(int64_t value, int64_t unit) { return (value + unit - 1) / unit * unit; }
// The largest animation that the box will hold.
constexpr int64_t kLargestStorage = int64_t(64) << 20;

}  // namespace

// MemoryReader

MemoryReader::MemoryReader(void* data, int32_t size) : data_(data), size_(size) {
  // A constructor that throws runs no destructor, so after a failure the block still belongs to
  // the caller.
  if (!data || size < 0) throw AboutFailure{kReadOnlyStream};
}

// The reader owns the block, which must therefore come from malloc or its relatives, not from new.
MemoryReader::~MemoryReader() { std::free(data_); }

// Returns -1 at the end of the data, otherwise the number of bytes copied, which may be less than
// count. A negative count is clamped to 0 and copies nothing.
int32_t MemoryReader::Read(void* buffer, int32_t count) {
  if (position_ >= size_) return -1;
  int32_t taken = std::clamp(count, 0, size_ - position_);
  std::memcpy(buffer, static_cast<const uint8_t*>(data_) + position_, taken);
  position_ += taken;
  return taken;
}

int32_t MemoryReader::Write(const void*, int32_t) { throw AboutFailure{kReadOnlyStream}; }

// VideoCoder

VideoCoder::VideoCoder(MemoryReader* stream, bool writing, int32_t width, int32_t height)
    : writing_(writing), stream_(stream) {
  if (writing) {
    if (width < 1 || height < 1) throw AboutFailure{kVideoBadData};
    width_ = width;
    height_ = height;
    // Version, width and height, in the order in which the reading branch below takes them.
    uint8_t head[12];
    PutBigEndian32(head, kVideoHeadVersion);
    PutBigEndian32(head + 4, width);
    PutBigEndian32(head + 8, height);
    WriteChunkHeader("head", sizeof head);
    stream_->Write(head, sizeof head);
    Allocate();
    return;
  }
  uint8_t header[8];
  uint8_t head[12];
  status_t status = ReadFully(header, sizeof header);
  if (status == 0) status = ReadFully(head, sizeof head);
  // An error of the stream itself, such as the -1 that ReadFully hands on when no byte is left, is
  // thrown unchanged. A piece cut off part way counts as bad data.
  if (status < 0 && status != kVideoBadData) throw AboutFailure{status};
  if (status != 0 || std::memcmp(header, "head", 4) != 0 ||
      int32_t(BigEndian32(head)) != kVideoHeadVersion)
    throw AboutFailure{kVideoBadData};
  width_ = int32_t(BigEndian32(head + 4));
  height_ = int32_t(BigEndian32(head + 8));
  if (width_ < 1 || height_ < 1) throw AboutFailure{kVideoBadData};
  Allocate();
}

// Lays out two frames and the chunk buffers in one area. A row at its worst is all literals: width
// bytes, one count byte for every 127 of them or part of that, and the closing 0. For 100 by 10,
// rowBytes is 104, chunk is 102 * 10 = 1020 rounded up to 1024, and size is 2080 + 3072 = 5152
// rounded up to 8192.
void VideoCoder::Allocate() {
  int64_t rowBytes = RoundUp(width_, 8);
  int64_t chunk = RoundUp((int64_t(width_) + (int64_t(width_) + 126) / 127 + 1) * height_, 8);
  int64_t size = RoundUp(2 * rowBytes * height_ + 3 * chunk, 4096);
  // Must come before the narrowing to int32_t. With a frame of at most 64 MiB, the int32_t
  // products that place the buffers below cannot overflow.
  if (rowBytes * height_ > kLargestStorage || chunk > kLargestStorage || size > 4 * kLargestStorage)
    throw AboutFailure{kVideoBadData};
  rowBytes_ = int32_t(rowBytes);
  chunkBufferSize_ = int32_t(chunk);
  void* address = nullptr;
  area_ = create_area("VideoCoder storage", &address, size_t(size), AreaAccess::ReadWrite);
  if (area_ < 0) throw AboutFailure{area_};
  auto* bytes = static_cast<uint8_t*>(address);
  // A delta frame may come first; the bytes it keeps are then 0.
  std::memset(bytes, 0, size_t(size));
  frameA_ = bytes;
  frameB_ = frameA_ + rowBytes_ * height_;
  chunkBuffer_ = frameB_ + rowBytes_ * height_;
  secondChunkBuffer_ = chunkBuffer_ + chunkBufferSize_;
}

VideoCoder::~VideoCoder() {
  if (writing_) {
    // An exception that leaves a destructor ends the program, so a failed write has to be caught
    // here.
    try {
      WriteChunkHeader("end ", 0);
    } catch (const AboutFailure&) {
      // The stream took no more; the animation ends where it stopped.
    }
  }
  if (area_ >= 0) delete_area(area_);
}

void VideoCoder::WriteChunkHeader(const char* tag, uint32_t length) {
  uint8_t header[8];
  // Copies exactly four characters, so a tag needs its trailing space, as in "end ".
  std::memcpy(header, tag, 4);
  PutBigEndian32(header + 4, length);
  stream_->Write(header, sizeof header);
}

// Loops because Read may return less than it was asked for. A negative result is passed on only if
// nothing was read yet, which lets the caller tell an end between chunks from a chunk cut short.
status_t VideoCoder::ReadFully(void* buffer, int32_t count) {
  int32_t done = 0;
  while (done < count) {
    int32_t read = stream_->Read(static_cast<uint8_t*>(buffer) + done, count - done);
    if (read <= 0) return done == 0 && read < 0 ? read : kVideoBadData;
    done += read;
  }
  return 0;
}

// A frame is coded row by row as counted runs, each row ended by a count of 0: a positive count is
// that many literal bytes. A negative count n is either 2 - n copies of the next byte (a whole
// frame, whose rows are then cleared past their end) or 1 - n bytes kept from the frame before (a
// delta frame).
bool VideoCoder::DecodeRows(const uint8_t* data, int32_t length, bool delta) {
  const uint8_t* end = data + length;
  for (int32_t y = 0; y < height_; ++y) {
    // Decodes in place over the frame before, which is what lets a delta frame skip bytes. After a
    // failure the buffer holds a mix of both frames.
    uint8_t* row = frameB_ + y * rowBytes_;
    int32_t x = 0;
    for (;;) {
      if (data >= end) return false;
      // The count is signed: byte FD is -3, which means 5 copies in a whole frame and 4 kept bytes
      // in a delta frame.
      int32_t count = int8_t(*data++);
      if (count == 0) break;
      if (count > 0) {
        // Both bounds are checked before the copy: x never passes width_, and the literals must
        // lie within the chunk.
        if (x + count > width_ || end - data < count) return false;
        std::memcpy(row + x, data, count);
        data += count;
        x += count;
      } else if (delta) {
        int32_t skip = 1 - count;
        if (x + skip > width_) return false;
        x += skip;
      } else {
        int32_t fill = 2 - count;
        if (x + fill > width_ || data >= end) return false;
        std::memset(row + x, *data++, fill);
        x += fill;
      }
    }
    // With a width of 10, a row coded as 3 literals, FD with its byte, and 0 stops at x = 8, so
    // the last 2 bytes are cleared. In a delta frame they keep their old values.
    if (!delta) std::memset(row + x, 0, width_ - x);
  }
  return true;
}

// Returns 0 for a frame, kVideoEnd at the closing chunk, and otherwise an error. The caller's bits
// must have room for height_ rows of bytesPerRow each.
status_t VideoCoder::DecodeNextFrame(void* bits, int32_t bytesPerRow) {
  uint8_t header[8];
  status_t status = ReadFully(header, sizeof header);
  if (status != 0) return status;
  uint32_t length = BigEndian32(header + 4);
  if (std::memcmp(header, "end ", 4) == 0) return kVideoEnd;
  bool runs = std::memcmp(header, "rle ", 4) == 0;
  bool delta = std::memcmp(header, "delt", 4) == 0;
  if (!runs && !delta) return kVideoBadData;
  // The length comes from the stream and must be checked before that many bytes are read into the
  // buffer.
  if (length > uint32_t(chunkBufferSize_)) return kVideoBadData;
  status = ReadFully(chunkBuffer_, int32_t(length));
  // Once a header has promised data, even a plain end of stream is bad data.
  if (status != 0) return kVideoBadData;
  if (!DecodeRows(chunkBuffer_, int32_t(length), !runs)) return kVideoBadData;
  auto* out = static_cast<uint8_t*>(bits);
  if (bytesPerRow == rowBytes_) {
    std::memcpy(out, frameB_, size_t(rowBytes_) * height_);
  } else {
    // The two row sizes differ, so each row is copied by itself, cut to the shorter: 104 into 100
    // copies 100.
    int32_t copied = std::min(rowBytes_, bytesPerRow);
    for (int32_t y = 0; y < height_; ++y)
      std::memcpy(out + int64_t(y) * bytesPerRow, frameB_ + int64_t(y) * rowBytes_, copied);
  }
  return 0;
}

// KzBufferPlayer

KzBufferPlayer::KzBufferPlayer(const void* samples, int32_t length, int32_t bytesPerSample,
                               int32_t sampleFormat, int32_t channels, int32_t samplingRate)
    : QoSubscriber("KzBufferPlayer"),
      samples_(static_cast<const uint8_t*>(samples)),
      length_(length),
      sampleFormat_(sampleFormat),
      bytesPerSample_(bytesPerSample),
      channels_(channels),
      samplingRate_(samplingRate),
      done_(create_sem(1, "KzBufferPlayer done")) {}

KzBufferPlayer::~KzBufferPlayer() {
  // The order matters: Completion still uses done_ and the player, so the semaphore goes last.
  Stop();
  // The stream's thread may still be reading the samples until the completion function has run.
  WaitUntilDone();
  Unsubscribe();
  delete_sem(done_);
}

bool KzBufferPlayer::IsIdle() const { return idle_; }

status_t KzBufferPlayer::Play(bool wait, ProgressHook hook, void* cookie) {
  // If the player is already running, it stays in the stream and starts again from the first
  // sample, with the new hook.
  position_ = 0;
  progressHook_ = hook;
  hookCookie_ = cookie;
  if (idle_) {
    status_t status = Subscribe(&stream_);
    if (status != QO_OK) return status;
    status = stream_.SetSamplingRate(float(samplingRate_));
    if (status == QO_OK) status = stream_.SetChannelCount(channels_);
    if (status == QO_OK)
      status = EnterStream(nullptr, false, this, StreamFunction, Completion, true);
    if (status != QO_OK) {
      Unsubscribe();
      return status;
    }
    idle_ = false;
    // done_ stands at 1 while nothing plays. Taking it here makes WaitUntilDone block until
    // Completion gives it back.
    acquire_sem(done_);
  }
  if (wait) WaitUntilDone();
  return QO_OK;
}

void KzBufferPlayer::Stop() {
  // Leaves idle_ alone; Completion is what sets it.
  if (!idle_) ExitStream(false);
}

void KzBufferPlayer::WaitUntilDone() {
  // Gives the semaphore straight back, so that further waiters get through and the next Play can
  // take it.
  if (acquire_sem(done_) == QO_OK) release_sem(done_);
}

// Adds the next samples to what the buffer already holds and returns false when no whole frame is
// left. With 16-bit stereo a frame is 4 bytes, so of 10 bytes two frames are played and the last 2
// bytes are ignored.
bool KzBufferPlayer::MixInto(int16_t* slots, size_t byteCount) {
  int32_t frameBytes = bytesPerSample_ * channels_;
  if (frameBytes <= 0) return false;
  int32_t framesLeft = (length_ - position_) / frameBytes;
  if (framesLeft <= 0) return false;
  // The stream's slots are 16 bits wide whatever the sample size: 4096 bytes hold 1024 stereo
  // frames. Slots past the last sample are left untouched.
  int32_t frames = std::min<int64_t>(byteCount / (2 * channels_), framesLeft);
  const uint8_t* sample = samples_ + position_;
  for (int32_t slot = 0; slot < frames * channels_; ++slot, sample += bytesPerSample_) {
    if (sampleFormat_ == 2 && bytesPerSample_ == 4) {
      float value;
      // Copied bytewise because the sample may not be aligned for a float.
      std::memcpy(&value, sample, sizeof value);
      float mixed = std::clamp(slots[slot] + value * 32767.0f, -32768.0f, 32767.0f);
      slots[slot] = int16_t(mixed);
    } else if (bytesPerSample_ == 2) {
      slots[slot] = int16_t(uint16_t(slots[slot]) + uint16_t(BigEndian16(sample)));
    } else {
      // 8-bit samples are signed; times 256 they span the 16-bit range, so byte 80 becomes -32768.
      slots[slot] = int16_t(uint16_t(slots[slot]) + uint16_t(int16_t(int8_t(*sample)) * 256));
    }
  }
  position_ += frames * frameBytes;
  return true;
}

bool KzBufferPlayer::StreamFunction(void* user, char* buffer, size_t count, void*) {
  auto* player = static_cast<KzBufferPlayer*>(user);
  if (!player->MixInto(reinterpret_cast<int16_t*>(buffer), count)) return false;
  // The hook gets the byte position after this buffer, and its answer is returned to the stream in
  // place of true.
  if (player->progressHook_) return player->progressHook_(player->hookCookie_, player->position_);
  return true;
}

status_t KzBufferPlayer::Completion(void* user, status_t status) {
  auto* player = static_cast<KzBufferPlayer*>(user);
  player->ExitStream(false);
  player->idle_ = true;
  // The hook is taken out of the player before the call, so it hears of the end once. The -1
  // cannot be mistaken for a position, as those are never negative.
  ProgressHook hook = player->progressHook_;
  void* cookie = player->hookCookie_;
  player->progressHook_ = nullptr;
  player->hookCookie_ = nullptr;
  if (hook) hook(cookie, -1);
  // Last of all: a waiter may free the player, its samples and the hook's cookie once woken.
  release_sem(player->done_);
  return status;
}

// AiffSound

int32_t AiffSound::SamplingRate(const uint8_t* extended) {
  // An 80-bit IEEE 754 extended number: sign and exponent, then a 64-bit mantissa with its
  // integer bit.
  int32_t exponent = (extended[0] & 0x7f) << 8 | extended[1];
  uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa = mantissa << 8 | extended[2 + i];
  // Negative numbers, infinities, NaNs and zero fall back to 8000, as do rates outside 1 to 192000
  // below.
  if ((extended[0] & 0x80) || exponent == 0x7fff || mantissa == 0) return 8000;
  // For 44100 the exponent is 400E, which is 15 above the bias of 16383, and the mantissa starts
  // with AC44. Scaling by 2 to the power 15 - 63 leaves AC44, or 44100.
  double rate = std::ldexp(double(mantissa), exponent - 16383 - 63);
  if (!(rate >= 1 && rate <= 192000)) return 8000;
  return int32_t(std::lround(rate));
}

// Each early return leaves the sound without a player, and Play then does nothing. The samples are
// not copied, so the data must outlive this object.
AiffSound::AiffSound(const void* data, int32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (!bytes || size <= 12 || std::memcmp(bytes, "FORM", 4) != 0 ||
      std::memcmp(bytes + 8, "AIFF", 4) != 0)
    return;
  const uint8_t* comm = nullptr;
  const uint8_t* ssnd = nullptr;
  uint32_t ssndLength = 0;
  int64_t offset = 12;
  while (offset + 8 <= size) {
    const uint8_t* chunk = bytes + offset;
    uint32_t length = BigEndian32(chunk + 4);
    // The loop condition guarantees that size - offset - 8 is not negative, so the unsigned
    // comparison holds.
    if (length > uint64_t(size - offset - 8)) return;
    const uint8_t* body = chunk + 8;
    if (std::memcmp(chunk, "COMM", 4) == 0) {
      // The fields used are the channel count at 0, the bits per sample at 6 and the 80-bit rate
      // at 8.
      if (length != 18) return;
      int16_t channels = BigEndian16(body);
      int16_t bits = BigEndian16(body + 6);
      if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return;
      comm = body;
    } else if (std::memcmp(chunk, "SSND", 4) == 0) {
      // The body starts with two 4-byte fields, offset and block size. The minimum of 8 also keeps
      // the subtraction ssndLength - 8 below from wrapping.
      if (length < 8 || BigEndian32(body + 4) != 0) return;
      ssnd = body;
      ssndLength = length;
    }
    // A chunk of odd length is followed by a pad byte.
    offset += 8 + int64_t(length) + (length & 1);
  }
  if (!comm || !ssnd) return;
  uint32_t dataOffset = BigEndian32(ssnd);
  if (dataOffset > ssndLength - 8) return;
  int32_t bytesPerSample = BigEndian16(comm + 6) / 8;
  // A chunk length of 1008 with offset 0 leaves 1000 bytes of samples. Format 1 selects the
  // integer branches of MixInto.
  player_ = new KzBufferPlayer(ssnd + 8 + dataOffset, int32_t(ssndLength - 8 - dataOffset),
                               bytesPerSample, 1, BigEndian16(comm), SamplingRate(comm + 8));
}

// Deleting the player stops it and waits until the stream has finished with the samples.
AiffSound::~AiffSound() { delete player_; }

void AiffSound::Play() {
  if (player_) player_->Play(false);
}
