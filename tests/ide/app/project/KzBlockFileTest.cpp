// The block file: nested blocks through the window and straight to the file, the limits of a read
// within its block, files that claim more than they hold, and write failures that must reach the
// caller.
#include "ide/app/project/KzBlockFile.h"

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/storage/File.h"

namespace {

constexpr uint32_t kOuter = FourCC("KIDE");
constexpr uint32_t kRecords = FourCC("DPrf");
constexpr uint32_t kLine = FourCC("KSFl");
constexpr uint32_t kBrowse = FourCC("Brws");

class BlockFileTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::TempDir() + "blockfile-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder_.data()));
    chmod(folder_.c_str(), 0755);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // An empty file, or one holding `bytes`, and a reference to it.
  entry_ref MakeFile(const std::string& bytes = {}, const char* name = "file.proj") {
    std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    entry_ref ref;
    EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), QO_OK);
    return ref;
  }
  std::string Contents(const char* name = "file.proj") {
    std::ifstream file(folder_ + "/" + name, std::ios::binary);
    return (std::ostringstream() << file.rdbuf()).str();
  }

  std::string folder_;
};

std::string Pattern(size_t size, uint8_t seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = char(uint8_t(i * 131 + seed));
  return bytes;
}

uint32_t BigWord(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

std::string Header(uint32_t tag, uint32_t length) {
  std::string header(8, '\0');
  for (int i = 0; i < 4; ++i) {
    header[i] = char(tag >> (24 - 8 * i));
    header[4 + i] = char(length >> (24 - 8 * i));
  }
  return header;
}

// A reader of our own: the tags and lengths of the blocks at [start, end), nested as listed.
struct Block {
  uint32_t tag;
  size_t content;
  uint32_t length;
};
std::vector<Block> BlocksAt(const std::string& bytes, size_t start, size_t end) {
  std::vector<Block> blocks;
  while (start + 8 <= end) {
    blocks.push_back({BigWord(bytes, start), start + 8, BigWord(bytes, start + 4)});
    start += 8 + blocks.back().length;
  }
  EXPECT_EQ(start, end) << "blocks run past their parent";
  return blocks;
}

// Builds a project-like file whose browse data is larger than the window, several times over.
void WriteSample(KzBlockFile& file, const std::string& browse, const std::string& big) {
  ASSERT_EQ(file.CreateFile(), KzBlockFile::kOk);
  ASSERT_EQ(file.OpenForWrite(0, 0), KzBlockFile::kOk);
  ASSERT_EQ(file.BeginBlock(kRecords), KzBlockFile::kOk);
  ASSERT_EQ(file.WriteInt32(-2), KzBlockFile::kOk);
  ASSERT_EQ(file.WriteString("Application"), KzBlockFile::kOk);
  ASSERT_EQ(file.EndBlock(0), KzBlockFile::kOk);
  for (int line = 0; line < 3; ++line) {
    ASSERT_EQ(file.BeginBlock(kLine), KzBlockFile::kOk);
    ASSERT_EQ(file.WriteInt32(line), KzBlockFile::kOk);
    ASSERT_EQ(file.BeginBlock(kBrowse), KzBlockFile::kOk);
    const std::string& data = line == 1 ? big : browse;
    ASSERT_EQ(file.WriteBytes(uint32_t(data.size()), data.data()), KzBlockFile::kOk);
    ASSERT_EQ(file.EndBlock(kLine), KzBlockFile::kOk);
  }
  ASSERT_EQ(file.Close(), KzBlockFile::kOk);
}

TEST_F(BlockFileTest, AnEmptyFileIsItsOutermostBlock) {
  entry_ref ref = MakeFile("stale bytes that the writer cuts off");
  KzBlockFile file(&ref);
  ASSERT_EQ(file.CreateFile(), KzBlockFile::kOk);
  EXPECT_EQ(file.CreateFile(), KzBlockFile::kSeekFailed);
  ASSERT_EQ(file.OpenForWrite(0, 0), KzBlockFile::kOk);
  ASSERT_EQ(file.Close(), KzBlockFile::kOk);
  EXPECT_EQ(Contents(), std::string("KIDE\0\0\0\0", 8));
}

TEST_F(BlockFileTest, NestedBlocksRoundTripThroughAndPastTheWindow) {
  const std::string browse = Pattern(5000, 1);
  const std::string big = Pattern(40000, 7);
  entry_ref ref = MakeFile();
  {
    KzBlockFile file(&ref);
    WriteSample(file, browse, big);
  }

  // Every length is right, by a reader that shares nothing with the block file.
  const std::string bytes = Contents();
  std::vector<Block> outer = BlocksAt(bytes, 0, bytes.size());
  ASSERT_EQ(outer.size(), 1u);
  EXPECT_EQ(outer[0].tag, kOuter);
  std::vector<Block> inner = BlocksAt(bytes, outer[0].content, bytes.size());
  ASSERT_EQ(inner.size(), 4u);
  EXPECT_EQ(inner[0].tag, kRecords);
  EXPECT_EQ(inner[0].length, 4u + 4u + 12u);
  EXPECT_EQ(BigWord(bytes, inner[0].content), uint32_t(-2));
  for (size_t line = 1; line < 4; ++line) {
    EXPECT_EQ(inner[line].tag, kLine);
    std::vector<Block> data =
        BlocksAt(bytes, inner[line].content + 4, inner[line].content + inner[line].length);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(bytes.substr(data[0].content, data[0].length), line == 2 ? big : browse);
  }

  // Read back, with small reads before each large one, so that the large ones begin in the
  // window and end far past it.
  KzBlockFile file(&ref);
  ASSERT_EQ(file.CreateFile(), KzBlockFile::kOk);
  ASSERT_EQ(file.OpenForRead(0), KzBlockFile::kOk);
  EXPECT_EQ(file.CurrentTag(), kOuter);
  uint32_t tag;
  ASSERT_EQ(file.NextBlock(&tag), KzBlockFile::kOk);
  int32_t value;
  char text[64];
  ASSERT_EQ(file.ReadInt32(&value), KzBlockFile::kOk);
  EXPECT_EQ(value, -2);
  ASSERT_EQ(file.ReadString(text, sizeof text), KzBlockFile::kOk);
  EXPECT_STREQ(text, "Application");
  ASSERT_EQ(file.ExitBlock(tag), KzBlockFile::kOk);
  for (int line = 0; file.NextBlock(&tag) == KzBlockFile::kOk; ++line) {
    EXPECT_EQ(tag, kLine);
    ASSERT_EQ(file.ReadInt32(&value), KzBlockFile::kOk);
    EXPECT_EQ(value, line);
    ASSERT_EQ(file.NextBlock(&tag), KzBlockFile::kOk);
    const std::string& expected = line == 1 ? big : browse;
    ASSERT_EQ(file.CurrentLength(), expected.size());
    std::string data(expected.size(), '\0');
    ASSERT_EQ(file.ReadBytes(10, data.data()), KzBlockFile::kOk);
    ASSERT_EQ(file.ReadBytes(uint32_t(data.size() - 10), data.data() + 10), KzBlockFile::kOk);
    EXPECT_EQ(data, expected) << "line " << line;
    EXPECT_EQ(file.ReadBytes(1, data.data()), KzBlockFile::kShortBlock);
    ASSERT_EQ(file.ExitBlock(kLine), KzBlockFile::kOk);
  }
  EXPECT_FALSE(file.IsDamaged());
  EXPECT_EQ(file.Close(), KzBlockFile::kOk);
}

TEST_F(BlockFileTest, EndingATagClosesTheBlocksUpToIt) {
  entry_ref ref = MakeFile();
  KzBlockFile file(&ref);
  ASSERT_EQ(file.CreateFile(), KzBlockFile::kOk);
  ASSERT_EQ(file.OpenForWrite(0, kOuter), KzBlockFile::kOk);
  ASSERT_EQ(file.BeginBlock(kLine), KzBlockFile::kOk);
  ASSERT_EQ(file.BeginBlock(kBrowse), KzBlockFile::kOk);
  ASSERT_EQ(file.BeginBlock(kRecords), KzBlockFile::kOk);
  ASSERT_EQ(file.EndBlock(kBrowse), KzBlockFile::kOk);         // ends 'DPrf' and 'Brws'
  ASSERT_EQ(file.WriteInt32(7), KzBlockFile::kOk);             // in 'KSFl'
  ASSERT_EQ(file.EndBlock(FourCC("none")), KzBlockFile::kOk);  // ends everything
  EXPECT_EQ(file.WriteInt32(1), KzBlockFile::kOk);             // still writing, outside all blocks
  ASSERT_EQ(file.Close(), KzBlockFile::kOk);

  const std::string bytes = Contents();
  EXPECT_EQ(bytes.size(), 8u + 8 + 8 + 8 + 4 + 4);
  EXPECT_EQ(BigWord(bytes, 4), 8u + 8 + 8 + 4);  // outer
  EXPECT_EQ(BigWord(bytes, 12), 8u + 8 + 4);     // 'KSFl'
  EXPECT_EQ(BigWord(bytes, 20), 8u);             // 'Brws'
  EXPECT_EQ(BigWord(bytes, 28), 0u);             // 'DPrf'
}

TEST_F(BlockFileTest, ReadsStayWithinTheirBlock) {
  // A block of a 20-character string and 5 bytes more, and a string that lacks its NUL.
  std::string inner = Header(kLine, 4 + 21 + 5) + std::string("\0\0\0\x15", 4) +
                      "twenty characters!!!" + std::string(1, '\0') + "12345";
  std::string unended = Header(kRecords, 4 + 3) + std::string("\0\0\0\x03", 4) + "abc";
  entry_ref ref = MakeFile(Header(kOuter, uint32_t(inner.size() + unended.size())) + inner +
                           unended + "trailing");
  KzBlockFile file(&ref);
  uint32_t tag;
  EXPECT_EQ(file.NextBlock(&tag), KzBlockFile::kWrongMode);
  ASSERT_EQ(file.CreateFile(), KzBlockFile::kOk);
  ASSERT_EQ(file.OpenForRead(0), KzBlockFile::kOk);
  EXPECT_EQ(file.WriteInt32(1), KzBlockFile::kWrongMode);
  ASSERT_EQ(file.NextBlock(&tag), KzBlockFile::kOk);

  char text[8];
  ASSERT_EQ(file.ReadString(text, sizeof text), KzBlockFile::kOk);
  EXPECT_STREQ(text, "twenty ");
  ASSERT_EQ(file.ExitBlock(0), KzBlockFile::kOk);
  ASSERT_EQ(file.NextBlock(&tag), KzBlockFile::kOk);
  EXPECT_EQ(tag, kRecords);
  std::memset(text, 'x', sizeof text);
  ASSERT_EQ(file.ReadString(text, sizeof text), KzBlockFile::kOk);
  EXPECT_STREQ(text, "abc");
  ASSERT_EQ(file.ExitBlock(0), KzBlockFile::kOk);

  // Back in the first block, the 5 bytes after the string hold no block.
  ASSERT_EQ(file.Seek(8), KzBlockFile::kOk);
  ASSERT_EQ(file.NextBlock(&tag), KzBlockFile::kOk);
  char skipped[25];
  ASSERT_EQ(file.ReadBytes(sizeof skipped, skipped), KzBlockFile::kOk);
  const int64_t where = file.Position();
  EXPECT_EQ(file.BytesLeft(), 5u);
  EXPECT_EQ(file.NextBlock(&tag), KzBlockFile::kNoMoreBlocks);
  EXPECT_EQ(tag, 0u);
  EXPECT_EQ(file.Position(), where);
  int32_t value;
  EXPECT_EQ(file.ReadInt32(&value), KzBlockFile::kOk);
  EXPECT_EQ(file.ReadInt32(&value), KzBlockFile::kShortBlock);
  ASSERT_EQ(file.ExitBlock(kOuter), KzBlockFile::kOk);
  EXPECT_EQ(file.Position(), int64_t(8 + inner.size() + unended.size()));
  EXPECT_FALSE(file.IsDamaged());
}

TEST_F(BlockFileTest, AStringThatFillsItsBufferIsReadWhole) {
  // Seven characters and the NUL fill 8 bytes: the reader stands after the string, at the word.
  std::string inner = Header(kLine, 4 + 8 + 4) + std::string("\0\0\0\x08", 4) + "seventy" +
                      std::string(1, '\0') + std::string("\0\0\0\x2a", 4);
  entry_ref ref = MakeFile(Header(kOuter, uint32_t(inner.size())) + inner);
  KzBlockFile file(&ref);
  ASSERT_EQ(file.CreateFile(), KzBlockFile::kOk);
  ASSERT_EQ(file.OpenForRead(0), KzBlockFile::kOk);
  uint32_t tag;
  ASSERT_EQ(file.NextBlock(&tag), KzBlockFile::kOk);
  char text[8];
  ASSERT_EQ(file.ReadString(text, sizeof text), KzBlockFile::kOk);
  EXPECT_STREQ(text, "seventy");
  int32_t value = 0;
  ASSERT_EQ(file.ReadInt32(&value), KzBlockFile::kOk);
  EXPECT_EQ(value, 42);
}

TEST_F(BlockFileTest, ALengthBeyondItsParentIsCutAndMarksTheFileDamaged) {
  // The outer block claims more than the file holds; the inner, more than the outer.
  std::string inner = Header(kLine, 1000) + "abcd";
  entry_ref ref = MakeFile(Header(kOuter, 50000) + inner);
  KzBlockFile file(&ref);
  ASSERT_EQ(file.CreateFile(), KzBlockFile::kOk);
  ASSERT_EQ(file.OpenForRead(0), KzBlockFile::kOk);
  EXPECT_TRUE(file.IsDamaged());
  EXPECT_EQ(file.CurrentLength(), inner.size());
  uint32_t tag;
  ASSERT_EQ(file.NextBlock(&tag), KzBlockFile::kOk);
  EXPECT_EQ(file.CurrentLength(), 4u);
  char data[8];
  EXPECT_EQ(file.ReadBytes(5, data), KzBlockFile::kShortBlock);
  ASSERT_EQ(file.ReadBytes(4, data), KzBlockFile::kOk);
  EXPECT_EQ(file.BytesLeft(), 0u);
  ASSERT_EQ(file.ExitBlock(0), KzBlockFile::kOk);
  EXPECT_EQ(file.BytesLeft(), 0u);
  EXPECT_EQ(file.NextBlock(&tag), KzBlockFile::kNoMoreBlocks);

  // A file too short for a header has no block at all.
  entry_ref shortRef = MakeFile("KID", "cut.proj");
  KzBlockFile cut(&shortRef);
  ASSERT_EQ(cut.CreateFile(), KzBlockFile::kOk);
  EXPECT_EQ(cut.OpenForRead(0), KzBlockFile::kNoMoreBlocks);
}

// Runs `open` as a user who may not write the file, even when the tests run as root.
template <class Open>
void AsAnotherUser(Open open) {
  const int previous = setfsuid(65534);
  open();
  setfsuid(previous);
}

TEST_F(BlockFileTest, AFileThatMayOnlyBeReadIsReadAndNotWritten) {
  std::string bytes = Header(kOuter, 4) + "data";
  entry_ref ref = MakeFile(bytes);
  chmod((folder_ + "/file.proj").c_str(), 0444);
  KzBlockFile file(&ref);
  AsAnotherUser([&] { ASSERT_EQ(file.CreateFile(), KzBlockFile::kOk); });
  ASSERT_FALSE(file.File()->IsWritable());
  ASSERT_EQ(file.OpenForRead(0), KzBlockFile::kOk);
  EXPECT_EQ(file.OpenForWrite(0, 0), QO_PERMISSION_DENIED);
  EXPECT_EQ(file.Close(), KzBlockFile::kOk);
  EXPECT_EQ(Contents(), bytes);
}

// Lets files grow to `limit` bytes only, as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    signal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered{limit, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, signal_);
  }

 private:
  rlimit saved_;
  void (*signal_)(int);
};

TEST_F(BlockFileTest, AFailedWriteReachesFlushAndEveryClose) {
  // Everything fits in the window, so only the last write, at the close, meets the full disk.
  entry_ref ref = MakeFile();
  KzBlockFile file(&ref);
  {
    FileSizeLimit limit(100);
    ASSERT_EQ(file.CreateFile(), KzBlockFile::kOk);
    ASSERT_EQ(file.OpenForWrite(0, 0), KzBlockFile::kOk);
    const std::string record = Pattern(1000, 3);
    ASSERT_EQ(file.WriteBytes(uint32_t(record.size()), record.data()), KzBlockFile::kOk);
    EXPECT_NE(file.Flush(), KzBlockFile::kOk);
    EXPECT_NE(file.Close(), KzBlockFile::kOk);
    EXPECT_NE(file.File(), nullptr);
  }
  // Room again, but what the disk holds is cut: the failure stays.
  EXPECT_NE(file.Close(), KzBlockFile::kOk);

  // Writes that pass the window meet it on the way, and say so.
  entry_ref second = MakeFile({}, "large.proj");
  KzBlockFile large(&second);
  FileSizeLimit limit(20000);
  ASSERT_EQ(large.CreateFile(), KzBlockFile::kOk);
  ASSERT_EQ(large.OpenForWrite(0, 0), KzBlockFile::kOk);
  const std::string browse = Pattern(30000, 5);
  EXPECT_NE(large.WriteBytes(uint32_t(browse.size()), browse.data()), KzBlockFile::kOk);
  EXPECT_NE(large.Close(), KzBlockFile::kOk);
  EXPECT_NE(large.Close(), KzBlockFile::kOk);
}

}  // namespace
