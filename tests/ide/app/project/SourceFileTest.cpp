// The project's references to files: lookups in the sorted list, paths, links and times.
#include "ide/app/project/SourceFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/Entry.h"

namespace {

// Every test works in a new directory of its own, so files of the same name in two tests never
// meet. SetUp makes it, and TearDown deletes it with whatever the test left inside.
class SourceFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the name must be a writable string and not a literal.
    std::string name = std::filesystem::temp_directory_path() / "sourcefile-XXXXXX";
    root = mkdtemp(name.data());
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  // Creates the folders on the way first, because an ofstream does not. The stream is a temporary
  // that ends with its statement, so the content is written out and the file closed before the
  // path is returned.
  std::string Make(const std::string& relative, const std::string& content = "text") {
    const std::string path = root + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << content;
    return path;
  }

  std::string root;
};

// Builds a reference from a bare name, with no file behind it. The lists take plain pointers, and
// the first test puts the same objects into a new list each round, so the unique_ptr stays the
// owner and must outlive the list's use.
std::unique_ptr<KzSourceFile> Reference(const char* name, bool systemTree) {
  const SourceFileRecord record{systemTree, SourceKind::Unknown};
  return std::make_unique<KzSourceFile>(name, &record, nullptr);
}

TEST(SourceFileListTest, FindsEachOfTwoReferencesOfOneName) {
  // In [a, x of the project, x of the system, z] both x are found by their trees, whichever the
  // binary search meets first.
  auto a = Reference("a", false);
  auto projectX = Reference("x", false);
  auto systemX = Reference("x", true);
  auto z = Reference("z", false);
  for (bool projectFirst : {true, false}) {
    KzSourceFileList list(20, true);
    list.AddFile(a.get());
    list.AddFile(z.get());
    list.AddFile(projectFirst ? projectX.get() : systemX.get());
    list.AddFile(projectFirst ? systemX.get() : projectX.get());
    int32_t index = -1;
    ASSERT_TRUE(list.FindFile("x", true, &index));
    EXPECT_EQ(list.ItemAt(index), systemX.get());
    ASSERT_TRUE(list.FindFile("x", false, &index));
    EXPECT_EQ(list.ItemAt(index), projectX.get());
    // A failed lookup still sets the index, to the place where the name would be inserted: in [a,
    // x, x, z], y belongs at 3.
    EXPECT_FALSE(list.FindFile("y", false, &index));
    EXPECT_EQ(index, 3);  // before z
  }
}

TEST(SourceFileListTest, AddsBeforeAnEqualReferenceAndKeepsTheListSorted) {
  std::vector<std::unique_ptr<KzSourceFile>> files;
  KzSourceFileList list(20, true);
  for (const char* name : {"m", "b", "m", "a", "z", "m", "b"}) {
    // The size is read before the push, so the trees alternate from false: the names m and b each
    // turn up in both trees.
    files.push_back(Reference(name, files.size() % 2 == 1));
    int32_t index = -1;
    // Looked up before the add, because the index must already be the place that AddFile will use,
    // found or not. With [b, m] in the list, the second m is found at 1, goes in at 1 and pushes
    // the older one to 2.
    const bool found = list.FindFile(name, files.back()->systemTree, &index);
    list.AddFile(files.back().get());
    EXPECT_EQ(list.ItemAt(index), files.back().get()) << name << " found " << found;
  }
  // Compares names only and accepts equal neighbours, so the order of the trees within one name is
  // left open here.
  for (int32_t i = 1; i < list.CountItems(); ++i) {
    EXPECT_LE(std::strcmp(list.ItemAt(i - 1)->name.data, list.ItemAt(i)->name.data), 0);
  }
}

TEST(SourceFileListTest, LetterCaseCountsOnlyInACaseSensitiveList) {
  auto file = Reference("Stdio.h", false);
  KzSourceFileList sensitive(20, true);
  KzSourceFileList insensitive(20, false);
  sensitive.AddFile(file.get());
  insensitive.AddFile(file.get());
  int32_t index = -1;
  EXPECT_FALSE(sensitive.FindFile("stdio.h", false, &index));
  EXPECT_TRUE(insensitive.FindFile("stdio.h", false, &index));
  EXPECT_EQ(index, 0);
}

TEST_F(SourceFileTest, APathThatDoesNotFitIsNeverCut) {
  // 300 bytes of path: a tool given the first 255 of them would open another file, or none.
  std::string folder;
  while (root.size() + folder.size() < 300) folder += "folder-of-a-long-name/";
  // The length comes from many folders of 22 bytes each, slash included, so no single name is too
  // long for the file system and only the whole path outgrows the buffer.
  const std::string path = Make(folder + "main.c");
  KzSourceFile file(path.c_str(), false, false, "main.c", nullptr);
  char buffer[kSourcePathSize];
  // The filler shows that a refused path writes nothing, not even an empty string.
  std::memset(buffer, '#', sizeof buffer);
  // The two calls report the same failure differently: GetPath gives -1, GetPathLength gives 0.
  EXPECT_EQ(file.GetPath(buffer), -1);
  EXPECT_EQ(file.GetPathLength(buffer), 0);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_TRUE(file.Exists());

  const std::string shortPath = Make("main.c");
  KzSourceFile near(shortPath.c_str(), false, false, "main.c", nullptr);
  // The length counts the NUL, which is why 0 can't be mistaken for a real path.
  EXPECT_EQ(near.GetPathLength(buffer), int32_t(shortPath.size() + 1));
  EXPECT_STREQ(buffer, shortPath.c_str());
}

TEST_F(SourceFileTest, AMissingFileHasNoPathNoTimeAndIsNotOlder) {
  KzSourceFile file((root + "/gone.c").c_str(), false, false, "gone.c", nullptr);
  char buffer[kSourcePathSize] = "untouched";
  entry_ref ref;
  EXPECT_FALSE(file.Exists());
  EXPECT_EQ(file.GetPathLength(buffer), 0);
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(file.GetRef(&ref), -1);
  EXPECT_EQ(file.ModificationTime(), 0);
  // The time of a missing file is 0, which is below any present time, so a plain comparison would
  // call it older. Absence has to be decided before the times are compared.
  EXPECT_FALSE(file.IsOlderThan(FileTime_Now()));
  // A failed read must not mark the time as cached, or a file that appears later would still count
  // as missing.
  EXPECT_FALSE(file.timeCached);
}

TEST_F(SourceFileTest, TimesKeepNanosecondsAndAreReadOncePerPass) {
  const std::string path = Make("a.c");
  // utimensat takes the access time first and the modification time second, so only the 1000 s and
  // 250 ns matter here.
  const timespec times[2] = {{100, 0}, {1000, 250}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  KzSourceFile file(path.c_str(), false, false, "a.c", nullptr);
  const FileTime modified = FileTime_FromSeconds(1000) + 250;
  EXPECT_EQ(file.ModificationTime(), modified);
  EXPECT_FALSE(file.IsOlderThan(modified));  // equal is not older
  EXPECT_TRUE(file.IsOlderThan(modified + 1));
  // The cached time holds for the pass, whatever happens to the file meanwhile.
  const timespec later[2] = {{100, 0}, {2000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  EXPECT_TRUE(file.IsOlderThan(modified + 1));
  // Clearing the flag starts a new pass: the file is read again, and 2000 s is not older than 1000
  // s and 251 ns.
  file.timeCached = false;
  EXPECT_FALSE(file.IsOlderThan(modified + 1));
}

TEST_F(SourceFileTest, ALinkReportsItselfAndItsTarget) {
  // The target differs from the link in both folder and name, so a mix-up of the two shows in each
  // check.
  const std::string target = Make("real/util.c");
  const std::string link = root + "/util-link.c";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  QoEntry entry(link.c_str());
  KzSourceFile file(&entry, false, nullptr);
  EXPECT_TRUE(file.isLink);
  EXPECT_STREQ(file.name.data, "util-link.c");
  // Compared with the canonical path because the temporary directory may itself be reached through
  // a link.
  EXPECT_STREQ(file.path.Path(), std::filesystem::canonical(target).c_str());

  entry_ref ref;
  ASSERT_EQ(file.GetRef(&ref), 0);
  EXPECT_EQ(ref.name, "util.c");
  ASSERT_EQ(file.GetEntryRef(&ref), 0);
  EXPECT_EQ(ref.name, "util-link.c");

  // Bound again to a plain file, it is no link any more.
  const std::string plain = Make("plain.c");
  QoEntry plainEntry(plain.c_str());
  // Rebinding with false changes the location and the link flag but keeps the old name, as the
  // last check of this step shows.
  file.SetLocation(&plainEntry, false);
  EXPECT_FALSE(file.isLink);
  ASSERT_EQ(file.GetEntryRef(&ref), 0);
  EXPECT_EQ(ref.name, "plain.c");
  EXPECT_STREQ(file.name.data, "util-link.c");

  entry_ref linkRef;
  ASSERT_EQ(get_ref_for_path(link.c_str(), &linkRef), QO_OK);
  // With true the name changes too, and to the target's name, whereas the constructor above took
  // the link's own.
  file.SetRef(&linkRef, true);
  EXPECT_TRUE(file.isLink);
  EXPECT_STREQ(file.name.data, "util.c");  // the target's name
  // This ref still holds plain.c from the last GetEntryRef, so the reference leaves the link
  // again.
  file.SetRef(&ref, false);
  EXPECT_FALSE(file.isLink);
}

TEST_F(SourceFileTest, ReadsAWholeFileOnlyIntoRoomForItsNul) {
  const std::string path = Make("data.txt", "0123456789");
  KzSourceFile file(path.c_str(), false, true, "data.txt", nullptr);
  EXPECT_EQ(file.kind, SourceKind::Plain);
  char buffer[16];
  // The size goes in as the room in the buffer and comes out as the bytes read. Ten bytes of
  // content need room for eleven, so 10 is refused, while 16 is enough and comes back as 10,
  // without the NUL.
  int64_t size = 10;
  EXPECT_EQ(file.ReadWholeFile(buffer, &size), -1);
  size = sizeof buffer;
  ASSERT_EQ(file.ReadWholeFile(buffer, &size), 0);
  EXPECT_EQ(size, 10);
  EXPECT_STREQ(buffer, "0123456789");
}

TEST_F(SourceFileTest, SniffingTellsAPrecompiledHeader) {
  const uint32_t magic = 0xBEEFFACE;
  const std::string path = Make("pch.h", std::string(reinterpret_cast<const char*>(&magic), 4));
  // Without a name, the reference takes the last part of its path.
  KzSourceFile file(path.c_str(), true, true, nullptr, nullptr);
  EXPECT_TRUE(file.IsPrecompiledHeader());
  EXPECT_STREQ(file.name.data, "pch.h");
  // An unknown stored kind counts as not yet known.
  const uint8_t stored[SourceFileRecord::kSize] = {0, 0, 0, 0, 1, 7, 0, 0};
  const SourceFileRecord record = SourceFileRecord::FromDisk(stored);
  EXPECT_TRUE(record.systemTree);
  EXPECT_EQ(record.kind, SourceKind::Unknown);
}

}  // namespace
