// The generic settings container: its two stored forms, read back whole and, when damaged, as far
// as they are whole; and the merging of settings messages item by item.
#include "ide/app/prefs/KzGenericPrefs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ide/app/project/KzBlockFile.h"
#include "platform/app/Message.h"

namespace {

constexpr type_code kLong = FourCC("LONG");
constexpr type_code kRaw = FourCC("RAWT");

std::span<const std::byte> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

std::string Item(const QoMessage& message, const char* name, type_code type, int32_t index = 0) {
  const void* data = nullptr;
  ssize_t size = 0;
  if (message.FindData(name, type, index, &data, &size) != QO_OK) return "(none)";
  return {static_cast<const char*>(data), size_t(size)};
}

std::string HostType(type_code type) { return {reinterpret_cast<const char*>(&type), 4}; }

TEST(GenericPrefs, FlattensToEntriesPaddedToWords) {
  KzGenericPrefs prefs;
  EXPECT_EQ(prefs.Flatten(), std::string("\xff\xff\xff\xff\xff\xff\xff\xff\0", 9));

  QoMessage settings;
  settings.AddData("a", kLong, "\1\2\3\4", 4);
  settings.AddData("bc", kRaw, "hello", 5);
  prefs.SetPrefs(&settings);
  const std::string record = prefs.Flatten();
  ASSERT_EQ(record.size(), 41u);
  EXPECT_EQ(record, HostType(kLong) + std::string("\0\0\0\4a\0\1\2\3\4\0\0", 12) + HostType(kRaw) +
                        std::string("\0\0\0\5bc\0hello", 12) +
                        std::string("\xff\xff\xff\xff\xff\xff\xff\xff\0", 9));

  KzGenericPrefs read;
  read.Unflatten(Bytes(record));
  EXPECT_EQ(read.Flatten(), record);
  EXPECT_EQ(Item(read.Prefs(), "bc", kRaw), "hello");
}

TEST(GenericPrefs, ADamagedRecordGivesTheEntriesBeforeTheDamage) {
  QoMessage settings;
  settings.AddData("first", kRaw, "1234", 4);
  settings.AddData("second", kRaw, "abcdefgh", 8);
  KzGenericPrefs prefs;
  prefs.SetPrefs(&settings);
  const std::string whole = prefs.Flatten();
  const size_t second = 20;  // 8 + "first" + NUL + 4 data bytes, padded

  struct Case {
    const char* what;
    std::string record;
  };
  std::string longer = whole;
  longer.replace(second + 4, 4, std::string("\0\1\0\0", 4));  // 65536 data bytes
  std::string unnamed = whole.substr(0, second + 8) + std::string(40, 'n');
  const Case cases[] = {
      {"cut inside its second entry", whole.substr(0, whole.size() - 9 - 3)},
      {"with data past its end", longer},
      {"with a name that has no end", unnamed},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    KzGenericPrefs read;
    read.Unflatten(Bytes(test.record));
    EXPECT_EQ(Item(read.Prefs(), "first", kRaw), "1234");
    EXPECT_EQ(read.Prefs().CountNames(), 1);
  }
}

TEST(GenericPrefs, MergingReplacesEachItemByItsIndex) {
  QoMessage to;
  to.AddData("list", kRaw, "old0", 4, false);
  to.AddData("list", kRaw, "old1", 4, false);
  to.AddData("other", kRaw, "keep", 4);
  QoMessage from;
  from.AddData("list", kRaw, "new0", 4, false);
  from.AddData("list", kRaw, "new1", 4, false);
  from.AddData("list", kRaw, "new2", 4, false);
  KzGenericPrefs::MergeFields(&from, &to);
  EXPECT_EQ(Item(to, "list", kRaw, 0), "new0");
  EXPECT_EQ(Item(to, "list", kRaw, 1), "new1");
  EXPECT_EQ(Item(to, "list", kRaw, 2), "new2");
  EXPECT_EQ(Item(to, "other", kRaw), "keep");

  // Fewer items leave the rest alone.
  QoMessage fewer;
  fewer.AddData("list", kRaw, "two0", 4, false);
  KzGenericPrefs::MergeFields(&fewer, &to);
  EXPECT_EQ(Item(to, "list", kRaw, 0), "two0");
  EXPECT_EQ(Item(to, "list", kRaw, 2), "new2");

  // Items of a fixed size give way to items of another size, each in its place.
  QoMessage fixed;
  fixed.AddData("sized", kRaw, "ab", 2);
  fixed.AddData("sized", kRaw, "cd", 2);
  QoMessage grown;
  grown.AddData("sized", kRaw, "wxyz", 4);
  grown.AddData("sized", kRaw, "WXYZ", 4);
  KzGenericPrefs::MergeFields(&grown, &fixed);
  EXPECT_EQ(Item(fixed, "sized", kRaw, 0), "wxyz");
  EXPECT_EQ(Item(fixed, "sized", kRaw, 1), "WXYZ");

  // The container's block replaces a message's item of another size.
  KzGenericPrefs prefs;
  prefs.SetPrefs(&from);
  QoMessage asked;
  asked.AddData("list", kRaw, "x", 1);
  prefs.GetPrefs(&asked);
  EXPECT_EQ(Item(asked, "list", kRaw), "new0");

  QoMessage copied;
  prefs.CopyFieldsOfType(&copied, kRaw);
  EXPECT_EQ(Item(copied, "list", kRaw, 2), "new2");
  KzGenericPrefs::CopyMessageFieldsOfType(&to, &copied, kLong);
  EXPECT_EQ(copied.CountNames(), 1);
  prefs.RemoveName("list");
  EXPECT_EQ(prefs.Prefs().CountNames(), 0);
}

class GenericBlocksTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = testing::TempDir() + "generic-blocks-" + std::to_string(getpid());
    std::ofstream(path_, std::ios::trunc);
    ASSERT_EQ(get_ref_for_path(path_.c_str(), &ref_), QO_OK);
  }
  void TearDown() override { std::filesystem::remove(path_); }

  std::string path_;
  entry_ref ref_;
};

TEST_F(GenericBlocksTest, BlocksOfEveryTypeRoundTripThroughTheBlockFile) {
  QoMessage settings;
  settings.AddData("LinkerPrefs", FourCC("kzld"), std::string(204, 'l').data(), 204);
  settings.AddData("Unknown", FourCC("what"), "kept as it came", 15);
  KzGenericPrefs prefs;
  prefs.SetPrefs(&settings);
  {
    KzBlockFile file(&ref_);
    ASSERT_EQ(file.CreateFile(), KzBlockFile::kOk);
    ASSERT_EQ(file.OpenForWrite(0, 0), KzBlockFile::kOk);
    ASSERT_EQ(prefs.WriteToBlockFile(&file), KzBlockFile::kOk);
    ASSERT_EQ(file.Close(), KzBlockFile::kOk);
  }
  KzBlockFile file(&ref_);
  ASSERT_EQ(file.CreateFile(), KzBlockFile::kOk);
  ASSERT_EQ(file.OpenForRead(0), KzBlockFile::kOk);
  uint32_t tag;
  ASSERT_EQ(file.NextBlock(&tag), KzBlockFile::kOk);
  ASSERT_EQ(tag, kGenericPrefsBlock);
  KzGenericPrefs read;
  read.ReadFromBlockFile(&file);
  EXPECT_EQ(read.Flatten(), prefs.Flatten());
}

TEST_F(GenericBlocksTest, ABlockThatIsNotWholeIsSkipped) {
  auto block = [](const char* tag, const std::string& body) {
    std::string bytes(tag, 4);
    for (int shift = 24; shift >= 0; shift -= 8) bytes += char(body.size() >> shift);
    return bytes + body;
  };
  auto body = [](uint32_t size, const std::string& name, const std::string& data) {
    std::string bytes = HostType(kRaw);
    for (int shift = 24; shift >= 0; shift -= 8) bytes += char(size >> shift);
    return bytes + name + data;
  };
  const std::string blocks =
      block("GenB", body(4, std::string("good\0", 5), "1234")) +
      block("GenB", body(400, std::string("big\0", 4), "1234")) +     // data past it
      block("GenB", body(4, std::string(300, 'n') + '\0', "1234")) +  // name too long
      block("GenB", body(2, "noend", "12")) +                         // name without NUL
      block("Othr", "whatever") + block("GenB", body(0, std::string("empty\0", 6), ""));
  std::ofstream(path_, std::ios::binary) << block("KIDE", block("GPrf", blocks));

  KzBlockFile file(&ref_);
  ASSERT_EQ(file.CreateFile(), KzBlockFile::kOk);
  ASSERT_EQ(file.OpenForRead(0), KzBlockFile::kOk);
  uint32_t tag;
  ASSERT_EQ(file.NextBlock(&tag), KzBlockFile::kOk);
  KzGenericPrefs read;
  read.ReadFromBlockFile(&file);
  EXPECT_EQ(read.Prefs().CountNames(), 2);
  EXPECT_EQ(Item(read.Prefs(), "good", kRaw), "1234");
  EXPECT_EQ(Item(read.Prefs(), "empty", kRaw), "");
  EXPECT_FALSE(file.IsDamaged());
}

}  // namespace
