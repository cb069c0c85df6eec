// Handles, buffers, pools, the name table, and the byte reader and writer.
#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "common/support/ByteReader.h"
#include "common/support/ByteWriter.h"
#include "common/support/GrowingArray.h"
#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "common/support/ScopeGuards.h"
#include "common/support/Text.h"

using namespace std::literals;

namespace {

struct Exhausted {};

class Support : public testing::Test {
  void SetUp() override {
    MemPool_InitAll([] { throw Exhausted(); });
    NameTable_Init();
  }
  void TearDown() override { MemPool_FreeAll(); }
};

TEST_F(Support, AHandleThatCantBeMadeSetsTheMemoryError) {
  for (MemHandle (*make)(size_t) : {CLHandle_New, CLHandle_NewCleared}) {
    EXPECT_EQ(make(kMaxHandleSize + 1), nullptr);
    EXPECT_EQ(CLMemory_LastError(), QO_NO_MEMORY);
  }
}

TEST_F(Support, AFailedResizeKeepsTheHandle) {
  OwnedHandle handle(CLHandle_New(0));
  EXPECT_EQ(CLHandle_Append("abc", handle.get(), 3), QO_OK);
  EXPECT_FALSE(CLHandle_SetSize(handle.get(), kMaxHandleSize + 1));
  EXPECT_EQ(CLMemory_LastError(), QO_NO_MEMORY);
  EXPECT_EQ(AsText(handle->Bytes()), "abc");

  EXPECT_TRUE(CLHandle_SetSize(handle.get(), 0));
  EXPECT_NE(handle->data, nullptr);
  EXPECT_EQ(CLHandle_GetSize(nullptr), 0u);
  EXPECT_EQ(CLMemory_LastError(), QO_BAD_ADDRESS);
}

// The flags that the system keeps for the mapping that holds an address, from /proc/self/smaps.
std::string MappingFlags(const void* address) {
  std::ifstream maps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(maps, line);) {
    uintptr_t start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &start, &end) == 2)
      inside = uintptr_t(address) >= start && uintptr_t(address) < end;
    else if (inside && line.starts_with("VmFlags:"))
      return line;
  }
  return "";
}

// A compiler's heap has a reserve, beside which large blocks are mapped on their own; resizing or
// freeing one must find it, whether it is a pool's block or a handle's data. A large block takes
// no huge pages, even where the system gives them unasked, so that it holds only what it writes.
TEST_F(Support, LargeBlocksKeepTheirBytesWhenResizedOrFreed) {
  CLMemory_ReserveHeap();
  auto filledWith = [](const uint8_t* bytes, size_t size, uint8_t value) {
    return std::all_of(bytes, bytes + size, [value](uint8_t byte) { return byte == value; });
  };

  size_t size = 0x180000;
  auto* block = static_cast<uint8_t*>(CLMemory_AllocAtLeast(size));
  ASSERT_NE(block, nullptr);
  EXPECT_GE(size, 0x180000u);
  std::memset(block, 0x5A, size);
  const std::string flags = MappingFlags(block);
  EXPECT_NE(flags.find(" nh"), std::string::npos) << flags;
  EXPECT_EQ(flags.find(" hg"), std::string::npos) << flags;
  block = static_cast<uint8_t*>(CLMemory_Reallocate(block, 2 * size));
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(filledWith(block, size, 0x5A));
  CLMemory_Free(block);

  OwnedHandle handle(CLHandle_New(0x300000));
  ASSERT_NE(handle, nullptr);
  std::memset(handle->data, 0x3C, 0x300000);
  ASSERT_TRUE(CLHandle_SetSize(handle.get(), 0x10));
  ASSERT_TRUE(CLHandle_SetSize(handle.get(), 0x400000));
  EXPECT_TRUE(filledWith(handle->data, 0x10, 0x3C));

  for (int round = 0; round < 3; ++round) {
    const std::string large(0x500000, char('k' + round));
    EXPECT_TRUE(permanentPool.CopyText(large) == large);
    EXPECT_TRUE(scratchPool.CopyText(large) == large);
    MemPool_ResetScratchPool();
  }
}

// A block that is filled at once may take huge pages. A handle of a mapped file holds the file's
// bytes, keeps them when resized, and writing it leaves the file alone.
TEST_F(Support, FilledBlocksAndMappedFiles) {
  CLMemory_ReserveHeap();
  auto* image = static_cast<uint8_t*>(permanentPool.AllocFilled(0x500000));
  std::memset(image, 0x6B, 0x500000);
  EXPECT_NE(MappingFlags(image).find(" hg"), std::string::npos) << MappingFlags(image);

  char path[] = "/tmp/mappedXXXXXX";
  const int descriptor = mkstemp(path);
  ASSERT_GE(descriptor, 0);
  const ScopeExit removeFile([&] {
    close(descriptor);
    unlink(path);
  });
  std::string text(0x123457, 'm');
  text.back() = 'z';
  ASSERT_EQ(write(descriptor, text.data(), text.size()), ssize_t(text.size()));

  OwnedHandle handle(CLHandle_MapFile(descriptor, text.size()));
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(AsText(handle->Bytes()), text);
  handle->data[0] = 'w';
  char first = 0;
  ASSERT_EQ(pread(descriptor, &first, 1, 0), 1);
  EXPECT_EQ(first, 'm');
  ASSERT_TRUE(CLHandle_SetSize(handle.get(), text.size() + 3));
  EXPECT_EQ(AsText(handle->Bytes().first(text.size())), "w" + text.substr(1));
  EXPECT_EQ(CLHandle_MapFile(descriptor, 0), nullptr);
}

TEST_F(Support, BuffersKnowByteOrderAndSkipWithZeros) {
  ByteBuffer buffer;
  ByteBuffer_AppendText(buffer, "old contents that must not show");
  buffer.Clear();
  ByteBuffer_AppendLongBE(buffer, 0x01020304);
  ByteBuffer_AppendLong(buffer, 0x01020304);
  ByteBuffer_Skip(buffer, 2);
  ByteBuffer_AppendFormat(buffer, "%300d", 7);
  ByteBuffer_Shrink(buffer, 299);
  OwnedHandle handle(ByteBuffer_Detach(buffer));
  EXPECT_EQ(AsText(handle->Bytes()), "\1\2\3\4\4\3\2\1\0\0 "sv);
  EXPECT_EQ(buffer.size, 0u);
}

TEST_F(Support, ExhaustionRaisesTheHandlerOrEndsTheProcess) {
  ByteBuffer buffer;
  ByteBuffer_AppendByte(buffer, 1);
  EXPECT_THROW(ByteBuffer_Skip(buffer, kMaxHandleSize), Exhausted);
  EXPECT_THROW(permanentPool.Alloc(SIZE_MAX - 3), Exhausted);
  EXPECT_THROW(permanentPool.NewArray<int64_t>(SIZE_MAX / 4), Exhausted);
  OutOfMemory_SetHandler(nullptr);
  EXPECT_EXIT(ByteBuffer_Skip(buffer, kMaxHandleSize), testing::ExitedWithCode(1), "memory");
}

TEST_F(Support, PoolsKeepTheirDataAcrossBlocksAndResets) {
  for (size_t round = 1; round <= 3; ++round) {
    std::vector<std::string> texts;
    std::vector<char*> copies;
    // Short records that cross many of a block's steps of ready pages, which a reset leaves part
    // ready, then ever larger ones.
    for (size_t i = 0; i < 40000 / round; ++i) {
      texts.emplace_back(i % 41, char('A' + i % 26));
      copies.push_back(scratchPool.CopyText(texts.back()));
    }
    for (size_t size = 0; size < 0x200000; size = size * (round + 1) + 1) {
      texts.emplace_back(size, char('a' + texts.size()));
      copies.push_back(scratchPool.CopyText(texts.back()));
      EXPECT_EQ(uintptr_t(copies.back()) % MemPool::kAlignment, 0u);
    }
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_TRUE(copies[i] == texts[i]);
    MemPool_ResetScratchPool();
    EXPECT_EQ(*scratchPool.New<int64_t>(), 0);
  }
}

bool IsResident(const void* address) {
  const auto page = reinterpret_cast<uintptr_t>(address) & ~uintptr_t(getpagesize() - 1);
  unsigned char state = 0;
  EXPECT_EQ(mincore(reinterpret_cast<void*>(page), 1, &state), 0);
  return state & 1;
}

// After a large use the pool keeps the pages of its start alone, and then serves the same records
// as before, cleared where they are new.
TEST_F(Support, ATrimmedPoolGivesBackThePagesBeyondWhatItKeeps) {
  constexpr size_t kPage = 0x1000;
  std::vector<char*> records;
  for (size_t i = 0; i < 0x200; ++i) {
    records.push_back(static_cast<char*>(optimizerPool.Alloc(kPage)));
    std::memset(records.back(), 0xA5, kPage);
  }
  optimizerPool.Trim(0x30000);
  for (size_t i = 0; i < 0x28; ++i) EXPECT_TRUE(IsResident(records[i] + kPage / 2)) << i;
  // Beyond them, only the pages that a block's header or end shares with records stay.
  const auto later = std::span(records).subspan(0x40);
  EXPECT_LE(
      std::ranges::count_if(later, [](char* record) { return IsResident(record + kPage / 2); }), 6);

  for (char* record : records) {
    auto* again = static_cast<unsigned char*>(optimizerPool.AllocZeroed(kPage));
    EXPECT_EQ(reinterpret_cast<char*>(again), record);
    EXPECT_TRUE(std::all_of(again, again + kPage, [](unsigned char byte) { return byte == 0; }));
  }
}

// A new handle is read into at once, so its pages are ready before it is written; those of a large
// block's room beyond the handle's end are not, since nothing writes them.
TEST_F(Support, ANewHandleHasItsPagesReadyAndNoMore) {
  CLMemory_ReserveHeap();
  constexpr size_t kPage = 0x1000;
  for (size_t size : {size_t(0x40000), size_t(0x180000)}) {
    OwnedHandle handle(CLHandle_New(size));
    ASSERT_NE(handle, nullptr);
    for (size_t offset = 0; offset < size; offset += kPage)
      ASSERT_TRUE(IsResident(handle->data + offset)) << size << " " << offset;
    if (size < 0x100000) continue;
    for (size_t offset = AlignUp(size, kPage); offset < 0x200000; offset += kPage)
      ASSERT_FALSE(IsResident(handle->data + offset)) << size << " " << offset;
  }
}

// A sanitizer's heap is its own, and beside it the process maps no blocks on their own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kBlocksOfTheirOwn = false;
#else
constexpr bool kBlocksOfTheirOwn = true;
#endif

// Pages written elsewhere move into a buffer's block with their bytes, in place of pages that it
// never wrote, and the buffer hands its block over as it is once it is full.
TEST_F(Support, AMappedBufferTakesMovedPagesAndKeepsItsBlock) {
  CLMemory_ReserveHeap();
  constexpr size_t kPage = 0x1000;
  ByteBuffer buffer;
  ASSERT_EQ(ByteBuffer_InitMapped(buffer, 3 * kPage + 5), kBlocksOfTheirOwn);
  if (!kBlocksOfTheirOwn) GTEST_SKIP();
  uint8_t* const block = buffer.data;
  ByteBuffer_Skip(buffer, 10);
  EXPECT_FALSE(IsResident(block + kPage));

  size_t size = 0x100000;
  auto* written = static_cast<uint8_t*>(CLMemory_AllocAtLeast(size));
  ASSERT_NE(written, nullptr);
  std::memset(written, 0x77, 2 * kPage);
  ASSERT_TRUE(CLMemory_MovePages(written, 2 * kPage, block + kPage));
  EXPECT_TRUE(IsResident(block + kPage));
  EXPECT_EQ(block[kPage], 0x77);
  EXPECT_EQ(block[3 * kPage - 1], 0x77);
  // The block that gave its pages keeps their range, so that nothing else is mapped there for its
  // release to take along.
  void* const other =
      mmap(written, 2 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(other, MAP_FAILED);
  EXPECT_NE(other, written);
  CLMemory_Free(written);
  EXPECT_EQ(msync(other, 2 * kPage, MS_ASYNC), 0);
  munmap(other, 2 * kPage);

  ByteBuffer_Skip(buffer, 3 * kPage - 5);
  OwnedHandle handle(ByteBuffer_Detach(buffer));
  EXPECT_EQ(handle->data, block);
  EXPECT_EQ(handle->size, 3 * kPage + 5);
  EXPECT_TRUE(std::all_of(handle->data, handle->data + handle->size, [](uint8_t b) { return !b; }));
}

// An array keeps its records as it grows from the heap into a mapped block and on to larger ones,
// even when the record that it appends lies in it, and so does a buffer its bytes.
TEST_F(Support, AGrowingArrayKeepsItsRecords) {
  CLMemory_ReserveHeap();
  struct Record {
    uint64_t number, twice, thrice;
    bool operator==(const Record&) const = default;
  };
  GrowingArray<Record> records;
  std::vector<Record> expected;
  for (uint64_t number = 0; number < 200'000; ++number) {  // past two blocks of 2 MB
    if (number % 4099 == 1) {
      records.push_back(records[records.size() - 1]);
      expected.push_back(expected.back());
    }
    records.push_back({number, 2 * number, 3 * number});
    expected.push_back({number, 2 * number, 3 * number});
  }
  ASSERT_EQ(records.size(), expected.size());
  EXPECT_TRUE(std::equal(records.begin(), records.end(), expected.begin()));

  // A buffer grows the same way, and hands its block over as it is.
  ByteBuffer buffer;
  std::string text;
  for (int line = 0; text.size() < 0x500000; ++line) {
    const std::string row = std::to_string(line) + " of the lines\n";
    ByteBuffer_AppendText(buffer, row);
    text += row;
  }
  const uint8_t* const data = buffer.data;
  EXPECT_EQ(CLMemory_IsMapped(data), kBlocksOfTheirOwn);
  OwnedHandle handle(ByteBuffer_Detach(buffer));
  if (kBlocksOfTheirOwn) {
    EXPECT_EQ(handle->data, data);
  }
  EXPECT_EQ(AsText(handle->Bytes()), text);
}

// Records of every size class, some not a multiple of the alignment, and one with a default value.
template <size_t Size>
struct Bytes {
  unsigned char bytes[Size];
};
struct Defaulted {
  int32_t fields[23];
  int32_t marked = 7;
};

template <class T>
bool HasZeroBytes(const T* record, size_t size = sizeof(T)) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(record);
  return std::all_of(bytes, bytes + size, [](unsigned char byte) { return byte == 0; });
}

TEST_F(Support, NewRecordsAreZeroWhateverTheirSize) {
  auto dirty = [] {
    MemPool_ResetScratchPool();
    std::memset(scratchPool.Alloc(0x8000), 0xA5, 0x8000);
    MemPool_ResetScratchPool();
  };
  dirty();
  EXPECT_TRUE(HasZeroBytes(scratchPool.New<Bytes<1>>()));
  EXPECT_TRUE(HasZeroBytes(scratchPool.New<Bytes<64>>()));
  EXPECT_TRUE(HasZeroBytes(scratchPool.New<Bytes<65>>()));
  EXPECT_TRUE(HasZeroBytes(scratchPool.New<Bytes<100>>()));
  EXPECT_TRUE(HasZeroBytes(scratchPool.New<Bytes<255>>()));
  EXPECT_TRUE(HasZeroBytes(scratchPool.New<Bytes<256>>()));
  EXPECT_TRUE(HasZeroBytes(scratchPool.New<Bytes<257>>()));
  EXPECT_TRUE(HasZeroBytes(scratchPool.New<Bytes<96>>(13), 96 + 13));
  dirty();
  const Defaulted* defaulted = scratchPool.New<Defaulted>();
  EXPECT_TRUE(HasZeroBytes(&defaulted->fields));
  EXPECT_EQ(defaulted->marked, 7);
}

TEST_F(Support, AHeldFunctionPoolIsNotReset) {
  void* first = MemPool_AllocFunction(8);
  MemPool_HoldFunctionPool();
  MemPool_ResetFunctionPool();
  EXPECT_NE(MemPool_AllocFunction(8), first);
  MemPool_ReleaseFunctionPool();
  MemPool_ReleaseFunctionPool();
  MemPool_ResetFunctionPool();
  EXPECT_EQ(MemPool_AllocFunction(8), first);
}

TEST_F(Support, TheStoredNameHash) {
  EXPECT_EQ(NameTable_Hash(""), 0);
  EXPECT_EQ(NameTable_Hash("ab"), 0x200 | (0x2C + 'b'));
  EXPECT_EQ(NameTable_Hash("abcde", 10), NameTable_Hash("abcde", 11) & 0x3FF);

  std::string name(300, 'x');
  NameEntry* first = NameTable_Intern(name);
  name.back() = 'y';
  EXPECT_EQ(first->hash, NameTable_Hash(name.substr(0, 44)));
  NameTable_Intern("between");
  NameEntry* second = NameTable_Intern(name);
  EXPECT_EQ(unitNames.Buckets()[first->hash], first);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(second->next, nullptr);
  // A name made later joins the end of its chain at the next look.
  name.back() = 'z';
  NameEntry* third = NameTable_Intern(name);
  EXPECT_EQ(unitNames.Buckets()[first->hash], first);
  EXPECT_EQ(second->next, third);
}

TEST_F(Support, NamesAreWrittenInIdOrder) {
  NameEntry* late = NameTable_Intern("x");
  EXPECT_EQ(NameTable_InternNumbered("x")->id, kNoNameId);
  EXPECT_EQ(NameTable_InternNumbered("ab")->id, 1);
  NameTable_Intern("unused");
  EXPECT_EQ(NameTable_GetId(late), 2);
  EXPECT_EQ(NameTable_GetId(late), 2);

  ByteBuffer buffer;
  NameTable_Write(buffer);
  EXPECT_EQ(buffer.Text(), "\2\216ab\0\1xx\0\0"sv);
}

// The key reads a name's last bytes in pieces, so each name here ends at a page that can't be
// read. An empty name may come with no bytes at all.
TEST_F(Support, NamesThatDifferInTheirLastBytesAreTold) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  auto* pages = static_cast<char*>(
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  ScopeExit unmap([&] { munmap(pages, 2 * page); });
  ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);

  std::vector<std::pair<NameEntry*, std::string>> interned;
  for (size_t length = 0; length <= 20; ++length) {
    char* text = pages + page - length;
    for (size_t changed = 0; changed <= length; ++changed) {
      std::fill_n(text, length, 'n');
      if (changed < length) text[changed] = 'm';
      interned.emplace_back(NameTable_Intern({text, length}), std::string(text, length));
    }
  }
  for (auto& [entry, text] : interned) {
    ASSERT_EQ(entry->Text(), text);
    ASSERT_EQ(unitNames.Find(text), entry);
    // Found again, the name is compared where it ends at the page too.
    char* again = pages + page - text.size();
    text.copy(again, text.size());
    ASSERT_EQ(NameTable_Intern({again, text.size()}), entry);
    ASSERT_EQ(unitNames.Find({again, text.size()}), entry);
  }
  EXPECT_EQ(NameTable_Intern(std::string_view()), NameTable_Intern(""));
}

// Each pair has one length and one look-up key, so the second name is first compared with the
// first one in place. From the third on, they differ only at the start, at the end or in the
// middle, which different words of that comparison read.
TEST_F(Support, NamesOfOneKeyAreTold) {
  constexpr std::pair<std::string_view, std::string_view> kSameKeys[] = {
      {"EOW", "Rdz"},
      {"aio5", "aszK"},
      {"e3Adefg", "rGQdefg"},
      {"abcagZw", "abcaCI6"},
      {"abcauQkhij", "abcaM0khij"},
      {"abcdefghaeWa", "abcdefgharjo"},
      {"aegUefghijklmnop", "anhtefghijklmnop"},
      {"abcdefghijkgNEop", "abcdefghijktkNop"},
  };
  for (auto [first, second] : kSameKeys) {
    NameEntry* entry = NameTable_Intern(first);
    EXPECT_EQ(unitNames.Find(second), nullptr) << second;
    NameEntry* other = NameTable_Intern(second);
    EXPECT_EQ(other->Text(), second);
    EXPECT_EQ(unitNames.Find(first), entry);
    EXPECT_EQ(NameTable_Intern(second), other);
  }
}

// The tokenizer's look-up, which moves a name found past its own slot into that slot.
NameEntry* InternShort(std::string_view text) {
  uint64_t words[2] = {};
  text.copy(reinterpret_cast<char*>(words), text.size());
  return unitNames.InternShort(text, words[0], words[1]);
}

TEST_F(Support, ShortNamesOfOneKeyAreFoundWhereverTheyMove) {
  std::vector<std::pair<std::string, NameEntry*>> interned;
  for (auto [first, second] : {std::pair{"EOW", "Rdz"}, {"aio5", "aszK"}, {"e3Adefg", "rGQdefg"}}) {
    interned.emplace_back(first, InternShort(first));
    interned.emplace_back(second, InternShort(second));
  }
  for (int i = 0; i < 3000; ++i) {
    const std::string text = Text_Format("n%d", i);
    interned.emplace_back(text, InternShort(text));
  }
  for (int round = 0; round < 2; ++round) {
    for (auto it = interned.rbegin(); it != interned.rend(); ++it) {
      ASSERT_EQ(InternShort(it->first), it->second) << it->first;
      ASSERT_EQ(NameTable_Intern(it->first), it->second) << it->first;
      ASSERT_EQ(unitNames.Find(it->first), it->second) << it->first;
    }
  }
  for (const auto& [text, entry] : interned) ASSERT_EQ(entry->Text(), text);
}

// Names of '@' and a number, which the compiler gives its temporaries, are kept apart from the
// others; every way to a name reaches them all the same.
TEST_F(Support, SerialNamesAreOneEntryEach) {
  NameEntry* twelve = NameTable_Intern("@12");
  NameEntry* five = NameTable_Intern("@5");
  EXPECT_EQ(twelve->Text(), "@12");
  EXPECT_EQ(NameTable_Intern("@12"), twelve);
  EXPECT_EQ(unitNames.Find("@5"), five);
  EXPECT_EQ(unitNames.Find("@6"), nullptr);
  EXPECT_EQ(NameTable_InternNumbered("@5"), five);
  EXPECT_EQ(five->id, kNoNameId);
  EXPECT_EQ(five->hash, NameTable_Hash("@5"));

  // Each text at the edges of that form has one entry too, whichever way it is kept.
  for (std::string_view text : {"@", "@012", "@0", "@1x", "@4294967295", "@4294967296", "@-1"}) {
    NameEntry* entry = NameTable_Intern(text);
    EXPECT_EQ(entry->Text(), text);
    EXPECT_EQ(NameTable_Intern(std::string(text)), entry) << text;
    EXPECT_EQ(unitNames.Find(text), entry) << text;
  }
  EXPECT_NE(NameTable_Intern("@012"), twelve);

  NameEntry* numbered = NameTable_InternNumbered("@7");
  EXPECT_EQ(numbered->id, 1);
  EXPECT_EQ(NameTable_Intern("@7"), numbered);

  NameTable header(permanentPool);
  EXPECT_EQ(unitNames.Adopt(header.Intern("@12")), twelve);
  NameEntry* stored = header.Intern("@9");
  EXPECT_EQ(unitNames.Adopt(stored), stored);
  EXPECT_EQ(NameTable_Intern("@9"), stored);

  // They are in the chains of their hashes, in the order in which they came.
  NameEntry* chained = unitNames.Buckets()[twelve->hash];
  while (chained && chained != twelve) chained = chained->next;
  EXPECT_EQ(chained, twelve);
}

TEST_F(Support, AdoptedNamesJoinTheOldOnes) {
  NameTable header(permanentPool);
  NameEntry* known = NameTable_Intern("known");
  EXPECT_EQ(unitNames.Adopt(header.Intern("known")), known);

  for (int i = 0; i < 20000; ++i) header.InternNumbered(Text_Format("name%d", i));
  unitNames.Reserve(5000);
  for (NameEntry* entry : header.Numbered()) unitNames.Adopt(entry);
  for (NameEntry* entry : header.Numbered()) {
    ASSERT_EQ(NameTable_Intern(entry->name), entry);
    ASSERT_EQ(entry->id, kNoNameId);
  }
  EXPECT_EQ(unitNames.Find("known"), known);
}

TEST_F(Support, WhatIsWrittenIsReadBack) {
  for (Endian order : {Endian::Big, Endian::Little}) {
    ByteBuffer buffer;
    ByteWriter writer(buffer, order);
    writer.U16(0);
    writer.CString("abc");
    writer.Align(8);
    writer.U64(0x0102030405060708);
    writer.FixedString("too long", 3);
    writer.PascalString("too long", 4);
    writer.Patch16(0, uint16_t(-2));
    EXPECT_THROW(writer.Patch32(buffer.size - 3, 0), std::out_of_range);
    EXPECT_EQ(buffer.data[8], order == Endian::Big ? 1 : 8);

    ByteReader reader(buffer.Bytes(), order);
    EXPECT_EQ(reader.S16(), -2);
    EXPECT_EQ(reader.CString(), "abc");
    reader.Align(8);
    EXPECT_EQ(reader.U64(), 0x0102030405060708u);
    EXPECT_EQ(reader.FixedString(3), "too");
    EXPECT_EQ(reader.PascalString(4), "too");
    EXPECT_TRUE(reader.AtEnd());
  }
}

TEST_F(Support, AReaderStaysInsideItsInput) {
  ByteReader reader(AsBytes("abc"), Endian::Big);
  EXPECT_THROW(reader.U32(), MalformedInput);
  EXPECT_THROW(reader.CString(), MalformedInput);
  EXPECT_THROW(reader.At(4), MalformedInput);
  EXPECT_THROW(reader.Slice(2, UINT64_MAX), MalformedInput);
  EXPECT_THROW(reader.Slice(0, 1).U16(), MalformedInput);
  EXPECT_THROW(reader.PascalString(), MalformedInput);
}

TEST_F(Support, SmallUtilities) {
  EXPECT_EQ(BitUtil_Log2(1), 0);
  EXPECT_EQ(BitUtil_Log2(0x80000000), 31);
  EXPECT_EQ(BitUtil_Log2(0), -1);
  EXPECT_EQ(BitUtil_Log2(6), -2);

  std::string text = std::string(150, 'a') + std::string(150, 'b');
  EXPECT_EQ(CLString_Abbreviate(text), text.substr(0, 125) + " ... " + text.substr(175));
  EXPECT_EQ(CLString_AbbreviateTo(text, 14), "aa ... bb");

  int value = 1;
  { ScopedValue changed(value, 2); }
  EXPECT_EQ(value, 1);
}

}  // namespace
