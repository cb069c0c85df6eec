// The block file. Writing keeps the bytes of the file's growing end in the window and writes them
// out when the window is full or the file is flushed; a block's length is patched into its header
// when the block ends, in the window while the header is still there and straight into the file
// once it has been written out. Reading fills the window with 16384 bytes at a time.
//
// Once a write has failed, what is on the disk is not what the caller wrote, so every later flush
// and close reports that failure: a cut file is never taken for a complete one.
#include "ide/app/project/KzBlockFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/storage/File.h"

namespace {

// Integers of the file are big-endian.
uint32_t LoadBig(const uint8_t* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return std::endian::native == std::endian::little ? __builtin_bswap32(value) : value;
}

void StoreBig(uint8_t* bytes, uint32_t value) {
  if (std::endian::native == std::endian::little) value = __builtin_bswap32(value);
  std::memcpy(bytes, &value, sizeof value);
}

// A block header as it lies in the file: the tag's characters in reading order, then the length.
void StoreHeader(uint8_t (&header)[KzBlockFile::kHeaderSize], uint32_t tag, uint32_t length) {
  StoreBig(header, tag);
  StoreBig(header + 4, length);
}

bool MayOnlyRead(status_t status) {
  return status == QO_PERMISSION_DENIED || status == QO_READ_ONLY_DEVICE;
}

}  // namespace

KzBlockFile::KzBlockFile() = default;

KzBlockFile::KzBlockFile(const entry_ref* ref) : QoEntry(ref, false) {}

KzBlockFile::~KzBlockFile() { Close(); }

// Transfers

int32_t KzBlockFile::ReadAt(int64_t offset, uint32_t size, void* dst) {
  ssize_t read = file_->ReadAt(offset, dst, size);
  if (read < 0) return int32_t(read);
  return read == ssize_t(size) ? kOk : kShortBlock;
}

int32_t KzBlockFile::WriteAt(int64_t offset, uint32_t size, const void* src) {
  ssize_t written = file_->WriteAt(offset, src, size);
  if (written < 0) return int32_t(written);
  return written == ssize_t(size) ? kOk : kShortWrite;
}

// Keeps the first failure of a write, which every later flush then reports.
int32_t KzBlockFile::Remember(int32_t status) {
  if (status != kOk && writing_ && writeError_ == kOk) writeError_ = status;
  return status;
}

void KzBlockFile::MoveWindow(int64_t start) {
  windowStart_ = start;
  windowEnd_ = writing_ ? start + kWindowSize : start;
  filledEnd_ = start;
}

int64_t KzBlockFile::FileSize() const {
  off_t size = 0;
  return file_ && file_->GetSize(&size) == QO_OK ? size : 0;
}

int32_t KzBlockFile::ReadBuffered(uint32_t size, void* dst) {
  if (!file_ || !buffer_) return kWrongMode;
  auto* out = static_cast<uint8_t*>(dst);
  const int64_t start = position_;
  int64_t next = start;
  uint32_t left = size;

  // What the window holds of the request.
  if (next >= windowStart_ && next < windowEnd_) {
    uint32_t held = uint32_t(std::min<int64_t>(left, windowEnd_ - next));
    std::memcpy(out, buffer_.get() + (next - windowStart_), held);
    out += held;
    next += held;
    left -= held;
  }
  int32_t status = kOk;
  if (left > kWindowSize) {
    status = ReadAt(next, left, out);
  } else if (left > 0) {
    ssize_t read = file_->ReadAt(next, buffer_.get(), kWindowSize);
    if (read < 0) return int32_t(read);
    windowStart_ = next;
    windowEnd_ = next + read;
    if (read >= ssize_t(left)) {
      std::memcpy(out, buffer_.get(), left);
    } else {
      status = kShortBlock;
    }
  }
  if (status == kOk) position_ = start + size;
  return status;
}

int32_t KzBlockFile::WriteBuffered(uint32_t size, const void* src) {
  if (!file_ || !buffer_) return kWrongMode;
  const int64_t start = position_;
  const int64_t end = start + size;
  int32_t status = kOk;
  if (end <= windowStart_) {
    // A header patch behind the window: those bytes are in the file already.
    status = WriteAt(start, size, src);
  } else if (start >= windowStart_ && start <= filledEnd_ && end <= windowEnd_) {
    std::memcpy(buffer_.get() + (start - windowStart_), src, size);
    filledEnd_ = std::max(filledEnd_, end);
  } else {
    status = WriteWindow();
    const int64_t writtenEnd = filledEnd_;
    if (status == kOk && (size > kWindowSize || start < writtenEnd)) {
      status = WriteAt(start, size, src);
      if (status == kOk) MoveWindow(std::max(end, writtenEnd));
    } else if (status == kOk) {
      MoveWindow(start);
      std::memcpy(buffer_.get(), src, size);
      filledEnd_ = end;
    }
  }
  if (status == kOk) position_ = end;
  return Remember(status);
}

int32_t KzBlockFile::WriteWindow() {
  if (!file_ || !buffer_ || filledEnd_ <= windowStart_) return kOk;
  return Remember(WriteAt(windowStart_, uint32_t(filledEnd_ - windowStart_), buffer_.get()));
}

int32_t KzBlockFile::Seek(int64_t offset) {
  if (!file_) return kSeekFailed;
  if (file_->Seek(offset, SEEK_SET) < 0) {
    file_->Seek(position_, SEEK_SET);
    return kSeekFailed;
  }
  position_ = offset;
  return kOk;
}

int64_t KzBlockFile::Position() { return position_; }

// The file and its modes

int32_t KzBlockFile::CreateFile() {
  if (file_) return kSeekFailed;
  auto file = std::make_unique<QoFile>(this, QO_READ_WRITE);
  // A project that may only be read can still be opened.
  if (MayOnlyRead(file->InitCheck())) file->SetTo(this, QO_READ_ONLY);
  if (status_t error = file->InitCheck()) return error;
  file_ = std::move(file);
  return kOk;
}

int32_t KzBlockFile::Flush() {
  int32_t status = writeError_;
  if (writing_) {
    while (status == kOk && !frames_.empty()) status = EndBlock(0);
    if (status == kOk) status = WriteWindow();
    Remember(status);
  } else if (reading_) {
    while (status == kOk && !frames_.empty()) status = ExitBlock(0);
    frames_.clear();
  }
  if (status == kOk) {
    if (file_) file_->Seek(0, SEEK_SET);
    reading_ = false;
    writing_ = false;
  }
  if (!buffer_) buffer_ = std::make_unique<uint8_t[]>(kWindowSize);
  return status;
}

int32_t KzBlockFile::Close() {
  int32_t status = kOk;
  if (file_) {
    status = Flush();
    if (status == kOk) file_.reset();
  }
  buffer_.reset();
  return status;
}

// Writing

int32_t KzBlockFile::OpenForWrite(uint32_t offset, uint32_t tag) {
  int32_t status = Flush();
  if (status != kOk) return status;
  if (!file_) return kWrongMode;
  if (!file_->IsWritable()) return QO_PERMISSION_DENIED;
  writing_ = true;
  damaged_ = false;
  MoveWindow(offset);
  if ((status = file_->SetSize(offset)) != kOk || (status = Seek(offset)) != kOk) {
    return Remember(status);
  }
  return BeginBlock(tag ? tag : kDefaultTag);
}

int32_t KzBlockFile::BeginBlock(uint32_t tag) {
  if (!writing_) return kWrongMode;
  uint8_t header[kHeaderSize];
  StoreHeader(header, tag, kOpenLength);
  const int64_t headerPosition = position_;
  int32_t status = WriteBuffered(kHeaderSize, header);
  if (status == kOk) frames_.push_back({tag, headerPosition, 0});
  return status;
}

int32_t KzBlockFile::WriteBytes(uint32_t size, const void* data) {
  if (!writing_) return kWrongMode;
  return WriteBuffered(size, data);
}

int32_t KzBlockFile::WriteInt32(int32_t value) {
  if (!writing_) return kWrongMode;
  uint8_t bytes[4];
  StoreBig(bytes, uint32_t(value));
  return WriteBuffered(sizeof bytes, bytes);
}

int32_t KzBlockFile::WriteString(const char* text) {
  if (!writing_) return kWrongMode;
  const uint32_t count = uint32_t(std::strlen(text) + 1);
  int32_t status = WriteInt32(int32_t(count));
  return status == kOk ? WriteBuffered(count, text) : status;
}

int32_t KzBlockFile::PatchLength(BlockFrame& frame) {
  const int64_t end = position_;
  const int64_t length = end - (frame.headerPosition + kHeaderSize);
  if (length < 0 || length >= kOpenLength) return Remember(QO_BAD_VALUE);
  frame.length = uint32_t(length);
  uint8_t header[kHeaderSize];
  StoreHeader(header, frame.tag, frame.length);
  int32_t status = Seek(frame.headerPosition);
  if (status == kOk) status = WriteBuffered(kHeaderSize, header);
  int32_t back = Seek(end);
  return Remember(status != kOk ? status : back);
}

int32_t KzBlockFile::EndBlock(uint32_t tag) {
  if (!writing_) return kWrongMode;
  int32_t status = kOk;
  while (status == kOk && !frames_.empty()) {
    BlockFrame frame = frames_.back();
    status = PatchLength(frame);
    frames_.pop_back();
    if (tag == 0 || frame.tag == tag) break;
  }
  return status;
}

// Reading

int32_t KzBlockFile::OpenForRead(uint32_t offset) {
  int32_t status = Flush();
  if (status != kOk) return status;
  if (!file_) return kWrongMode;
  MoveWindow(offset);
  if ((status = Seek(offset)) != kOk) return status;
  reading_ = true;
  damaged_ = false;
  uint32_t tag;
  return NextBlock(&tag);
}

int32_t KzBlockFile::NextBlock(uint32_t* tag) {
  *tag = 0;
  if (!reading_) return kWrongMode;
  const uint32_t left = BytesLeft();
  if (left < kHeaderSize) return kNoMoreBlocks;
  const int64_t headerPosition = position_;
  uint8_t header[kHeaderSize];
  if (int32_t status = ReadBuffered(kHeaderSize, header)) return status;
  BlockFrame frame{LoadBig(header), headerPosition, LoadBig(header + 4)};
  // A block can't hold more than its parent, or the file, has left.
  if (frame.length > left - kHeaderSize) {
    frame.length = left - kHeaderSize;
    damaged_ = true;
  }
  frames_.push_back(frame);
  *tag = frame.tag;
  return kOk;
}

uint32_t KzBlockFile::CurrentLength() {
  return reading_ && !frames_.empty() ? frames_.back().length : 0;
}

uint32_t KzBlockFile::CurrentTag() { return reading_ && !frames_.empty() ? frames_.back().tag : 0; }

uint32_t KzBlockFile::BytesLeft() {
  if (!reading_) return 0;
  if (frames_.empty()) {
    return uint32_t(std::clamp<int64_t>(FileSize() - position_, 0, UINT32_MAX));
  }
  const BlockFrame& frame = frames_.back();
  const int64_t read = position_ - (frame.headerPosition + kHeaderSize);
  return uint32_t(std::clamp<int64_t>(frame.length - read, 0, frame.length));
}

int32_t KzBlockFile::ReadBytes(uint32_t size, void* dst) {
  if (!reading_) return kWrongMode;
  if (size > BytesLeft()) return kShortBlock;
  return ReadBuffered(size, dst);
}

int32_t KzBlockFile::ReadInt32(int32_t* value) {
  if (!reading_) return kWrongMode;
  uint8_t bytes[4];
  if (BytesLeft() < sizeof bytes) return kShortBlock;
  if (int32_t status = ReadBuffered(sizeof bytes, bytes)) return status;
  *value = int32_t(LoadBig(bytes));
  return kOk;
}

int32_t KzBlockFile::ReadString(char* buffer, uint32_t size) {
  if (!reading_) return kWrongMode;
  int32_t count = 0;
  if (int32_t status = ReadInt32(&count)) return status;
  if (count < 0 || uint32_t(count) > BytesLeft()) return kShortBlock;
  if (size == 0) return kOk;
  // A string that fits is read whole, its NUL included, so that what follows it in the block can
  // be read; of a longer one the rest stays unread. The stored NUL is not relied on: the text ends
  // right after what was read.
  const uint32_t taken = uint32_t(count) <= size ? uint32_t(count) : size - 1;
  int32_t status = ReadBuffered(taken, buffer);
  buffer[status == kOk ? std::min(taken, size - 1) : 0] = '\0';
  buffer[size - 1] = '\0';
  return status;
}

int32_t KzBlockFile::SkipBlock(BlockFrame& frame) {
  return Seek(frame.headerPosition + kHeaderSize + frame.length);
}

int32_t KzBlockFile::ExitBlock(uint32_t tag) {
  if (!reading_) return kWrongMode;
  int32_t status = kOk;
  while (status == kOk && !frames_.empty()) {
    BlockFrame frame = frames_.back();
    status = SkipBlock(frame);
    frames_.pop_back();
    if (tag == 0 || frame.tag == tag) break;
  }
  return status;
}
