// The pool allocator and the file cache built on it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ide/app/project/KzFileGetter.h"
#include "ide/build/filecache/FileCache.h"

namespace {

using pool_alloc::kBlockOverhead;

// The pool works only in the fixed 4096 bytes of `memory`: no `grow` function is set here, so a
// request that doesn't fit returns null and the region's limits can be tested.
class PoolTest : public testing::Test {
 protected:
  void SetUp() override {
    pool_init(&pool);
    pool_add_region(&pool, memory.data(), int32_t(memory.size()));
  }

  // Aligned to eight because the tests expect every block's address to be a multiple of eight,
  // which the region's own start must allow.
  alignas(8) std::array<unsigned char, 4096> memory{};
  Pool pool;
};

TEST_F(PoolTest, BlocksHoldTheRequestAndTheirTagRoundedToEight) {
  struct Case {
    // A block is the request plus a tag of 4 bytes, rounded up to eight: 13 + 4 = 17 gives 24, 20
    // + 4 = 24 fits exactly, and 21 + 4 = 25 gives 32. A request of 1 gets the smallest block,
    // kBlockOverhead.
    uint32_t request, block;
  } cases[] = {{1, kBlockOverhead}, {13, 24}, {20, 24}, {21, 32}, {100, 104}};
  for (const Case& test : cases) {
    void* block = pool_alloc_block(&pool, test.request);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
    EXPECT_EQ(pool_block_size(block), test.block) << test.request;
    // Fills the request to its last byte, so a block too short for it would have its neighbour's
    // bookkeeping overwritten before the free.
    std::memset(block, 0xEE, test.request);
    pool_free_block(&pool, block);
  }
  EXPECT_EQ(pool_alloc_block(&pool, 0), nullptr);
  // Adding the tag and rounding up would wrap 32 bits: 0xFFFFFFF5 + 4 + 7 is 0 again. The pool has
  // to refuse this, not hand out a tiny block.
  EXPECT_EQ(pool_alloc_block(&pool, 0xFFFFFFF5), nullptr);
  pool_free_block(&pool, nullptr);
}

TEST_F(PoolTest, FreedNeighboursJoinSoTheWholeRegionCanBeHadAgain) {
  std::vector<void*> blocks;
  while (void* block = pool_alloc_block(&pool, 100)) blocks.push_back(block);
  // Each request of 100 takes a block of 104, so at most 39 fit in 4096 bytes.
  ASSERT_GT(blocks.size(), 30u);
  EXPECT_EQ(pool_alloc_block(&pool, 100), nullptr) << "the region is full and can't grow";
  // Free every other block, then the ones between: each joins free blocks on both sides.
  for (size_t i = 0; i < blocks.size(); i += 2) pool_free_block(&pool, blocks[i]);
  // A request of 300 needs 304 bytes in one run, but the free blocks of 104 still have used ones
  // between them.
  EXPECT_EQ(pool_alloc_block(&pool, 300), nullptr) << "no free run is that long yet";
  for (size_t i = 1; i < blocks.size(); i += 2) pool_free_block(&pool, blocks[i]);
  // 4080 bytes and the tag round up to a block of 4088, which with 8 bytes for the region itself
  // is all 4096. It succeeds only if every free block has been joined into one.
  void* whole = pool_alloc_block(&pool, uint32_t(memory.size() - 16));
  ASSERT_NE(whole, nullptr);
  pool_free_block(&pool, whole);
}

TEST(PoolGrowth, LargeRequestsGetRegionsOfTheirOwnThatAreGivenBack) {
  // Static, so that the `release` lambda can reach it without a capture. It outlives one run of
  // the test, hence the clear.
  static std::vector<std::pair<void*, size_t>> released;
  released.clear();
  Pool pool;
  pool_init(&pool);
  // Allocates in units of uint64_t, rounded up, so that the region starts on a multiple of eight;
  // `release` must delete it as the same type.
  pool.grow = [](size_t size) { return static_cast<void*>(new uint64_t[(size + 7) / 8]); };
  pool.release = [](void* region, size_t size) {
    released.emplace_back(region, size);
    delete[] static_cast<uint64_t*>(region);
  };
  void* small = pool_alloc_block(&pool, 40);
  void* large = pool_alloc_block(&pool, 0x9000);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  pool_free_block(&pool, large);
  ASSERT_EQ(released.size(), 1u);
  // The request, its tag of 4, 4 more to round up to eight, and 8 for the region itself.
  EXPECT_EQ(released[0].second, size_t(0x9000 + 4 + 4 + 8));
  pool_free_block(&pool, small);
  ASSERT_EQ(released.size(), 2u);
  // The small request of 40 got a region of the standard 0x8000 bytes plus the same 8, given back
  // once its last block is free.
  EXPECT_EQ(released[1].second, size_t(0x8000 + 8));
}

// Files by name, each with its text; counts what the cache asks for.
class Getter : public KzFileGetter {
 public:
  int64_t GetFileSize(const char* name, bool system) override {
    std::lock_guard hold(mutex);
    ++sizeRequests;
    // A size set in `sizes` wins over the text's real length, and is told again however often the
    // cache asks.
    if (auto reported = sizes.find(Key(name, system)); reported != sizes.end())
      return reported->second;
    auto file = files.find(Key(name, system));
    return file == files.end() ? -1 : int64_t(file->second.size());
  }
  // `size` holds the buffer's capacity on entry and the text's length on success. A text that is
  // too long gives QO_ERROR and leaves `size` alone, so the caller learns that it needs more room
  // but not how much.
  status_t GetFileText(char* buffer, int64_t* size, const char* name, bool system) override {
    std::lock_guard hold(mutex);
    auto file = files.find(Key(name, system));
    if (file == files.end() || failReads) return -1;
    if (int64_t(file->second.size()) > *size) return QO_ERROR;
    std::memcpy(buffer, file->second.data(), file->second.size());
    *size = int64_t(file->second.size());
    return QO_OK;
  }

  // The key of a system header starts with "<>", so "a.h" and "<>a.h" are two files of one name.
  static std::string Key(const char* name, bool system) {
    return (system ? "<>" : "") + std::string(name);
  }

  std::mutex mutex;
  std::map<std::string, std::string> files;
  // Sizes that differ from the texts, as a file's on disk does from its window's unsaved text.
  std::map<std::string, int64_t> sizes;
  int sizeRequests = 0;
  bool failReads = false;
};

class FileCacheTest : public testing::Test {
 protected:
  // The text of a block, as a tool that clones the area reads it.
  std::string TextAt(const KzFileCache& cache, const FileCacheRef& ref) {
    area_info info;
    EXPECT_EQ(get_area_info(cache.Area(), &info), QO_OK);
    const auto* block = static_cast<const char*>(info.address) + ref.offset;
    FileCacheBlock header;
    std::memcpy(&header, block, sizeof header);
    // The text follows the header directly and is read up to its terminating zero. The result
    // looks like "int a;|a.h|0": text, name and system flag.
    return std::string(block + sizeof header) + "|" + header.name + "|" +
           std::to_string(header.system);
  }

  Getter getter;
};

TEST_F(FileCacheTest, JobsAskingForOneHeaderShareOneCopy) {
  getter.files["a.h"] = "int a;";
  getter.files["<>a.h"] = "int system_a;";
  KzFileCache cache(0x10000, &getter);
  FileCacheRef first, second, system;
  ASSERT_EQ(cache.Lookup(&first, "a.h", false), QO_OK);
  ASSERT_EQ(cache.Lookup(&system, "a.h", true), QO_OK);
  ASSERT_EQ(cache.Lookup(&second, "a.h", false), QO_OK);
  EXPECT_EQ(first.area, cache.Area());
  EXPECT_EQ(first.offset, second.offset);
  EXPECT_NE(first.offset, system.offset);
  // Three lookups but two requests: the second one for the local "a.h" was answered from the
  // cache.
  EXPECT_EQ(getter.sizeRequests, 2);
  EXPECT_EQ(TextAt(cache, first), "int a;|a.h|0");
  EXPECT_EQ(TextAt(cache, system), "int system_a;|a.h|1");
  // Both of one name stay found, whatever order they came in.
  FileCacheRef again;
  ASSERT_EQ(cache.Lookup(&again, "a.h", true), QO_OK);
  EXPECT_EQ(again.offset, system.offset);
  EXPECT_EQ(getter.sizeRequests, 2);
}

TEST_F(FileCacheTest, UnusedTextsAreEvictedOldestFirstWhenRoomIsNeeded) {
  std::string text(1500, 't');
  for (const char* name : {"1.h", "2.h", "3.h", "4.h"}) getter.files[name] = text;
  KzFileCache cache(4096, &getter);  // room for two texts of 1500 bytes
  FileCacheRef one, two, three;
  ASSERT_EQ(cache.Lookup(&one, "1.h", false), QO_OK);
  ASSERT_EQ(cache.Lookup(&two, "2.h", false), QO_OK);
  EXPECT_EQ(cache.Lookup(&three, "3.h", false), QO_NO_MEMORY) << "both are in use";

  cache.Release(&one);
  cache.Release(&two);
  FileCacheRef again;
  ASSERT_EQ(cache.Lookup(&again, "1.h", false), QO_OK);  // 2.h is now the oldest use
  ASSERT_EQ(cache.Lookup(&three, "3.h", false), QO_OK);
  // 1.h is in use again, so only 2.h can make way, and 3.h, of equal length, lands at its offset.
  EXPECT_EQ(three.offset, two.offset);
  int before = getter.sizeRequests;
  ASSERT_EQ(cache.Lookup(&again, "1.h", false), QO_OK);
  EXPECT_EQ(getter.sizeRequests, before) << "1.h stayed cached";

  // Neither offset came from a lookup: one lies past the area's 4096 bytes, the other before its
  // start. Release has to ignore both.
  FileCacheRef stranger = {cache.Area(), 12345};
  cache.Release(&stranger);
  FileCacheRef outside = {cache.Area(), -8};
  cache.Release(&outside);
}

TEST_F(FileCacheTest, FailuresLeaveTheCacheAsItWas) {
  getter.files["big.h"] = std::string(5000, 'b');
  getter.files["small.h"] = "small";
  KzFileCache cache(4096, &getter);
  FileCacheRef small, ref;
  ASSERT_EQ(cache.Lookup(&small, "small.h", false), QO_OK);
  cache.Release(&small);
  EXPECT_EQ(cache.Lookup(&ref, "big.h", false), QO_NO_MEMORY);
  EXPECT_EQ(cache.Lookup(&ref, "none.h", false), QO_FILE_NOT_FOUND);
  getter.failReads = true;
  // The getter doesn't know the file yet, so its size of -1 ends the lookup before any read. Once
  // the file exists, the size is told and the failing read gives QO_ERROR instead.
  EXPECT_EQ(cache.Lookup(&ref, "other.h", false), QO_FILE_NOT_FOUND);
  getter.files["other.h"] = "x";
  EXPECT_EQ(cache.Lookup(&ref, "other.h", false), QO_ERROR);
  EXPECT_EQ(ref.area, -1);
  getter.failReads = false;
  int before = getter.sizeRequests;
  // small.h was released and could have been evicted, so finding it at its old offset without a
  // new request shows that no failed lookup touched it.
  ASSERT_EQ(cache.Lookup(&ref, "small.h", false), QO_OK);
  EXPECT_EQ(ref.offset, small.offset) << "the big file evicted nothing";
  EXPECT_EQ(getter.sizeRequests, before);

  KzFileCache none(100, &getter);  // smaller than a page: no area
  EXPECT_EQ(none.Lookup(&ref, "small.h", false), QO_ERROR);
}

// A window's unsaved text may be longer than its file on disk, whose size the getter tells first:
// the tool gets the whole text all the same, never a failed lookup.
TEST_F(FileCacheTest, TextsLongerThanTheirFirstSizeAreCachedWhole) {
  std::string longer = "int edited;\n" + std::string(3000, 'e');
  getter.files["w.h"] = longer;
  // The text has 12 + 3000 bytes but 12 are reported, so the first read is refused and the cache
  // must try again with a larger buffer.
  getter.sizes["w.h"] = 12;
  KzFileCache cache(0x10000, &getter);
  FileCacheRef ref;
  ASSERT_EQ(cache.Lookup(&ref, "w.h", false), QO_OK);
  EXPECT_EQ(TextAt(cache, ref), longer + "|w.h|0");
  area_info info;
  ASSERT_EQ(get_area_info(cache.Area(), &info), QO_OK);
  FileCacheBlock header;
  std::memcpy(&header, static_cast<const char*>(info.address) + ref.offset, sizeof header);
  // Greater, not equal, because the terminating zero needs a byte too.
  EXPECT_GT(header.capacity, int32_t(longer.size()));

  // One that can't fit the area at all fails as one that can't be read.
  getter.files["huge.h"] = std::string(0x20000, 'h');
  getter.sizes["huge.h"] = 10;
  FileCacheRef huge;
  // The reported 10 bytes would fit, so the failure comes from reading and is QO_ERROR, where
  // big.h with its true size gave QO_NO_MEMORY.
  EXPECT_EQ(cache.Lookup(&huge, "huge.h", false), QO_ERROR);
  EXPECT_EQ(huge.area, -1);
}

TEST_F(FileCacheTest, ConcurrentReadersEachSeeTheirFilesText) {
  constexpr int kFiles = 24, kThreads = 4, kRounds = 300;
  for (int i = 0; i < kFiles; ++i) {
    getter.files["f" + std::to_string(i) + ".h"] = std::string(200 + 37 * i, char('a' + i));
  }
  // The texts alone, of 200 to 1051 bytes, come to 15012, so the threads keep evicting each
  // other's released files.
  KzFileCache cache(8192, &getter);  // far less than all of them
  std::atomic<int> wrong = 0, cached = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      area_info info;
      get_area_info(cache.Area(), &info);
      for (int round = 0; round < kRounds; ++round) {
        // 7 and 24 share no factor, so each thread goes through all the files every 24 rounds,
        // starting 5 files apart from the next.
        int i = (round * 7 + t * 5) % kFiles;
        std::string name = "f" + std::to_string(i) + ".h";
        FileCacheRef ref;
        // Texts in use by other threads can leave no room, so a failed lookup is skipped; it holds
        // nothing to release.
        if (cache.Lookup(&ref, name.c_str(), false) != QO_OK) continue;
        ++cached;
        // 264 is the size of the FileCacheBlock header before the text.
        const char* text = static_cast<const char*>(info.address) + ref.offset + 264;
        // `files` is read without the getter's mutex, which works because nothing changes it while
        // the threads run. The text must be compared before the release, after which it may be
        // evicted.
        if (std::string(text) != getter.files.at(name)) ++wrong;
        cache.Release(&ref);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  // More than 600 of the 1200 lookups must succeed, or the check for wrong texts would prove
  // little.
  EXPECT_GT(cached, kThreads * kRounds / 2);
}

}  // namespace
