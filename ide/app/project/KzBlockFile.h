// A file of nested, tagged blocks: the container of project files and of the generic settings
// blocks. A block is an 8-byte header, its four-character tag (in reading order on every host) and
// the big-endian length of what follows, then raw bytes, big-endian integers, counted strings and
// further blocks. A block being written holds the length 0xFFFFFFFF until it is ended.
//
// Small reads and writes go through one 16384-byte window of the file; larger ones go straight to
// the file. Every transfer names its own offset, so the window and the file never disagree on
// where the next byte belongs. One thread uses a block file at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/kernel/FourCC.h"
#include "platform/storage/Entry.h"

class QoFile;

// An open block: its tag, where its header lies and the length of its content (for a block being
// written, known when it ends).
struct BlockFrame {
  uint32_t tag = 0;
  int64_t headerPosition = 0;
  uint32_t length = 0;
};

class KzBlockFile : public QoEntry {
 public:
  // Statuses of its own; any other negative value is the file system's.
  static constexpr int32_t kOk = 0;
  static constexpr int32_t kNoMoreBlocks = 1;  // fewer than 8 bytes left
  static constexpr int32_t kShortBlock = 2;    // not enough bytes left in the block, or short read
  static constexpr int32_t kWrongMode = 3;     // not open for reading, or for writing
  static constexpr int32_t kShortWrite = 5;
  static constexpr int32_t kSeekFailed = -1;  // also: a file is already open
  static constexpr uint32_t kDefaultTag = FourCC("KIDE");
  static constexpr uint32_t kOpenLength = 0xFFFFFFFF;
  static constexpr uint32_t kHeaderSize = 8;
  static constexpr uint32_t kWindowSize = 16384;

  KzBlockFile();
  explicit KzBlockFile(const entry_ref* ref);
  ~KzBlockFile() override;
  KzBlockFile(const KzBlockFile&) = delete;
  KzBlockFile& operator=(const KzBlockFile&) = delete;

  // Transfers at the position through the window.
  virtual int32_t ReadBuffered(uint32_t size, void* dst);
  virtual int32_t WriteBuffered(uint32_t size, const void* src);
  // Moves the file and the position: 0, or -1 with both left where they were.
  virtual int32_t Seek(int64_t offset);
  virtual int64_t Position();
  // Writes a closed block's length into its header.
  virtual int32_t PatchLength(BlockFrame& frame);
  // Moves to the end of a block.
  virtual int32_t SkipBlock(BlockFrame& frame);
  // Opens the file read-write, or else read-only; -1 when one is open already.
  virtual int32_t CreateFile();
  // Flushes and closes the file; a file whose flush failed stays open, and fails again.
  virtual int32_t Close();

  // Writing: cuts the file at `offset` and begins the outermost block ('KIDE' for tag 0).
  virtual int32_t OpenForWrite(uint32_t offset, uint32_t tag);
  virtual int32_t BeginBlock(uint32_t tag);
  virtual int32_t WriteBytes(uint32_t size, const void* data);
  virtual int32_t WriteInt32(int32_t value);
  // The count strlen + 1, big-endian, then the text and its NUL.
  virtual int32_t WriteString(const char* text);
  // Ends the innermost block for tag 0, else every block up to the innermost with that tag (all
  // of them when none has it).
  virtual int32_t EndBlock(uint32_t tag);

  // Reading: enters the outermost block at `offset`, whatever its tag.
  virtual int32_t OpenForRead(uint32_t offset);
  // Enters the next block of the current one, and gives its tag (0 when there is none).
  virtual int32_t NextBlock(uint32_t* tag);
  virtual uint32_t CurrentLength();
  virtual uint32_t CurrentTag();
  // What is left of the innermost block, or of the file outside all blocks.
  virtual uint32_t BytesLeft();
  virtual int32_t ReadBytes(uint32_t size, void* dst);
  virtual int32_t ReadInt32(int32_t* value);
  // At most size - 1 characters, always ended; the rest of a longer string stays unread.
  virtual int32_t ReadString(char* buffer, uint32_t size);
  // Leaves blocks as EndBlock ends them, skipping what was not read of them.
  virtual int32_t ExitBlock(uint32_t tag);

  // The open file; null when none.
  QoFile* File() const { return file_.get(); }
  // Ends the current mode: closes the open blocks and writes out the window.
  int32_t Flush();
  // Writes the window's filled part to the file.
  int32_t WriteWindow();
  // Whether a block read so far claimed more bytes than its parent or the file holds; its length
  // was cut to what is there.
  bool IsDamaged() const { return damaged_; }

 private:
  int32_t ReadAt(int64_t offset, uint32_t size, void* dst);
  int32_t WriteAt(int64_t offset, uint32_t size, const void* src);
  int32_t Remember(int32_t status);
  void MoveWindow(int64_t start);
  int64_t FileSize() const;

  int64_t position_ = 0;
  bool reading_ = false;
  bool writing_ = false;
  std::unique_ptr<QoFile> file_;
  std::unique_ptr<uint8_t[]> buffer_;
  int64_t windowStart_ = 0;
  int64_t windowEnd_ = 0;
  int64_t filledEnd_ = 0;
  std::vector<BlockFrame> frames_;
  // The first write that failed since the file was opened for writing: what is on the disk is not
  // what was written, so every later flush reports it.
  int32_t writeError_ = kOk;
  bool damaged_ = false;
};
