// Temporary files, copies of files, attributes and folders, and walks over a folder.
#include <sys/stat.h>

#include <map>
#include <vector>

#include "ide/app/services/Folders.h"
#include "ide/build/folders/IdeDirectories.h"
#include "platform/storage/Volume.h"
#include "tests/ide/build/ScratchFolder.h"

namespace {

constexpr type_code kType = FourCC("TEST");

class FileSystemTest : public testing::Test {
 protected:
  // CreateTempFile takes no folder argument; it works in the folder set here. GoogleTest builds a
  // new fixture for each test, so this runs before each one and leads it to its own scratch
  // folder.
  void SetUp() override {
    scratch.MakeFolder("tmp");
    InitIDEDirectoriesAt(scratch.Path().c_str(), scratch.Path().c_str(),
                         scratch.Path("tmp").c_str());
  }

  // An ASSERT that fails in here leaves only this helper; the calling test runs on and fails too.
  static void WriteAttribute(QoNode& node, const char* name, size_t size, char fill) {
    std::string value(size, fill);
    ASSERT_EQ(node.WriteAttr(name, kType, 0, value.data(), value.size()), ssize_t(size));
  }

  // Asks the node for size and type first, so a copy with the wrong length shows as a wrong value.
  // A missing attribute gives "(none)". The read is checked with EXPECT because ASSERT can't be
  // used in a function that returns a value.
  static std::string ReadAttribute(const QoNode& node, const char* name) {
    attr_info info;
    if (node.GetAttrInfo(name, &info) != QO_OK) return "(none)";
    std::string value(size_t(info.size), '\0');
    EXPECT_EQ(node.ReadAttr(name, info.type, 0, value.data(), value.size()), info.size);
    return value;
  }

  ScratchFolder scratch;
};

TEST_F(FileSystemTest, TemporaryFilesTakeConsecutiveNumbers) {
  QoEntry first, second, unmade;
  int32_t a = CreateTempFile(&first, nullptr, true);
  int32_t b = CreateTempFile(&second, nullptr, true);
  ASSERT_GE(a, 0);
  // The first number isn't fixed, only its being zero or more; later expectations are counted from
  // it.
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(first.HostPath(), scratch.Path("tmp/kztmp" + std::to_string(a)));
  EXPECT_TRUE(first.IsFile());
  EXPECT_TRUE(second.IsFile());

  // A name that is taken is skipped; without create nothing is made.
  scratch.Write("tmp/kztmp" + std::to_string(b + 1));
  // If a is 0, the calls above made kztmp0 and kztmp1 and the line before put kztmp2 in the way,
  // so the number given here is 3. Without create, the number is the only result: the entry stays
  // uninitialized.
  int32_t c = CreateTempFile(&unmade, nullptr, false);
  EXPECT_EQ(c, b + 2);
  EXPECT_FALSE(QoEntry(scratch.Path("tmp/kztmp" + std::to_string(c)).c_str()).Exists());
  EXPECT_EQ(unmade.InitCheck(), QO_NO_INIT);

  // Beside a file on the temporary folder's volume, the temporary folder serves.
  scratch.Write("near");
  // This file lies in the scratch folder itself, not in tmp, so the result shows that only the
  // volume of the near file counts, not its folder.
  QoEntry near(scratch.Path("near").c_str()), beside;
  int32_t d = CreateTempFile(&beside, &near, true);
  EXPECT_EQ(beside.HostPath(), scratch.Path("tmp/kztmp" + std::to_string(d)));
}

TEST_F(FileSystemTest, ATemporaryFileNearAFileOnAnotherVolumeLiesInThatVolumesTmp) {
  struct stat shm, here;
  // Two paths are on different volumes when their st_dev values differ. Both stat calls must come
  // first, since the comparison reads what they fill in.
  if (stat("/dev/shm", &shm) != 0 || stat(scratch.Path().c_str(), &here) != 0 ||
      shm.st_dev == here.st_dev || access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second writable volume";
  }
  // The process id keeps test runs that overlap from sharing a folder.
  std::string folder = "/dev/shm/ide-build-" + std::to_string(getpid());
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // The unnamed object lasts for this statement only; it is there to create the file.
  QoFile((folder + "/near").c_str(), QO_READ_WRITE | QO_CREATE_FILE);
  // Must be asked before CreateTempFile, which may make this folder. The cleanup then removes tmp
  // only if it wasn't there before.
  bool hadTmp = access("/dev/shm/tmp", F_OK) == 0;
  QoEntry near((folder + "/near").c_str()), out;
  int32_t number = CreateTempFile(&out, &near, true);
  EXPECT_GE(number, 0);
  EXPECT_EQ(out.HostPath(), "/dev/shm/tmp/kztmp" + std::to_string(number));
  // Has to go before the rmdir below, which fails on a folder that still holds something.
  out.Remove();
  std::filesystem::remove_all(folder);
  if (!hadTmp) rmdir("/dev/shm/tmp");
}

TEST_F(FileSystemTest, AttributesAreCopiedWholeAndReplaceThoseOfTheSameName) {
  scratch.Write("from");
  scratch.Write("to");
  QoNode from(scratch.Path("from").c_str()), to(scratch.Path("to").c_str());
  WriteAttribute(from, "big", 3000, 'b');
  WriteAttribute(from, "small", 10, 's');
  // The old values differ in length both ways: "big" shrinks from 5000 to 3000 bytes and "small"
  // grows from 4 to 10. Writing over the old "big" without dropping it would leave 2000 bytes of
  // 'x' at its end.
  WriteAttribute(to, "big", 5000, 'x');
  WriteAttribute(to, "small", 4, 'y');
  // Only the destination has this one, and the copy must leave it alone.
  WriteAttribute(to, "own", 3, 'o');

  EXPECT_EQ(CopyAttributes(&from, &to), QO_OK);
  EXPECT_EQ(ReadAttribute(to, "big"), std::string(3000, 'b'));
  EXPECT_EQ(ReadAttribute(to, "small"), std::string(10, 's'));
  EXPECT_EQ(ReadAttribute(to, "own"), "ooo");
}

TEST_F(FileSystemTest, AFolderTreeIsCopiedWithFilesAttributesFoldersAndLinks) {
  std::string big(200000, 'z');
  scratch.Write("from/a.c", "int a;");
  scratch.Write("from/sub/big", big);
  scratch.Link("from/link", "sub/big");
  // The umask doesn't apply to chmod, so the source has exactly this mode when the copy's mode is
  // compared with it.
  chmod(scratch.Path("from/a.c").c_str(), 0640);
  QoNode attributed(scratch.Path("from/a.c").c_str());
  WriteAttribute(attributed, "note", 20, 'n');
  // The old text has 39 characters and the new one 6, so a copy that only wrote over the start
  // would leave 33 old ones behind.
  scratch.Write("to/a.c", "a much longer old text than the new one");
  // A destination folder that already exists must be filled, not refused.
  scratch.MakeFolder("to/sub");

  QoDirectory from(scratch.Path("from").c_str()), to(scratch.Path("to").c_str());
  EXPECT_EQ(CopyDirectoryTree(&from, &to), QO_OK);
  EXPECT_EQ(scratch.Read("to/a.c"), "int a;") << "an old file is emptied first";
  EXPECT_EQ(scratch.Read("to/sub/big"), big);
  // The link's own text is compared: the copy must be a link with the same relative target, not
  // the file it leads to.
  EXPECT_EQ(std::filesystem::read_symlink(scratch.Path("to/link")), "sub/big");
  EXPECT_EQ(ReadAttribute(QoNode(scratch.Path("to/a.c").c_str()), "note"), std::string(20, 'n'));
  struct stat status;
  ASSERT_EQ(stat(scratch.Path("to/a.c").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST_F(FileSystemTest, ACopyGoesOnPastAFailureAndReportsIt) {
  scratch.Write("from/a");
  scratch.Write("from/b");
  scratch.MakeFolder("to/a");  // a folder where the file "a" would go
  QoDirectory from(scratch.Path("from").c_str()), to(scratch.Path("to").c_str());
  EXPECT_NE(CopyDirectoryTree(&from, &to), QO_OK);
  // Write without a text argument puts "text" into the file.
  EXPECT_EQ(scratch.Read("to/b"), "text");
}

// Records the kind reported for each name and answers whether to go on. The map sorts by name, so
// expectations don't depend on the order in which the folder lists its entries.
struct Visit : KzDirIteratorFunc {
  bool operator()(const QoEntry* entry, int32_t kind, QoDirectory*) override {
    seen[entry->Name()] = kind;
    // With stopAfter at 1, the first entry brings the size to 1, and 1 < 1 ends the walk.
    return int32_t(seen.size()) < stopAfter;
  }
  std::map<std::string, int32_t> seen;
  int32_t stopAfter = 100;
};

TEST_F(FileSystemTest, IteratingReportsTheKindsAskedFor) {
  scratch.Write("dir/file");
  scratch.MakeFolder("dir/sub");
  scratch.Write("target");
  scratch.Link("dir/link", scratch.Path("target"));
  scratch.Link("dir/sublink", scratch.Path("dir/sub"));
  QoDirectory folder(scratch.Path("dir").c_str());

  Visit files;
  // The last argument asks for links to be followed. "sublink" then counts as a folder, so it is
  // missing from a walk for files only.
  EXPECT_EQ(IterateDirectory(&folder, &files, kIterateFiles, true), QO_OK);
  EXPECT_EQ(files.seen, (std::map<std::string, int32_t>{{"file", 1}, {"target", 1}}))
      << "a link to a file counts as that file";

  Visit all;
  IterateDirectory(&folder, &all, kIterateFiles | kIterateFolders, false);
  // Without following, neither link is reported, not even under its own name.
  EXPECT_EQ(all.seen, (std::map<std::string, int32_t>{{"file", 1}, {"sub", 4}}));

  Visit first;
  first.stopAfter = 1;
  IterateDirectory(&folder, &first, kIterateFiles | kIterateFolders, true);
  EXPECT_EQ(first.seen.size(), 1u);
}

TEST_F(FileSystemTest, OpeningANamedEntryChecksItsKind) {
  scratch.Write("dir/file");
  scratch.MakeFolder("dir/sub");
  QoDirectory folder(scratch.Path("dir").c_str()), sub;
  QoEntry entry;
  EXPECT_EQ(OpenSubdirectory(&folder, "sub", &sub), QO_OK);
  EXPECT_EQ(sub.HostPath(), scratch.Path("dir/sub"));
  // An entry of the wrong kind is answered with "not found", just as for the folder passed to
  // FindFileEntry below. For a name that doesn't exist, only some error is expected.
  EXPECT_EQ(OpenSubdirectory(&folder, "file", &sub), QO_FILE_NOT_FOUND);
  EXPECT_EQ(FindFileEntry(&folder, "file", &entry), QO_OK);
  EXPECT_EQ(FindFileEntry(&folder, "sub", &entry), QO_FILE_NOT_FOUND);
  EXPECT_NE(FindFileEntry(&folder, "none", &entry), QO_OK);
}

TEST_F(FileSystemTest, ALockedFileHasNoWritePermission) {
  scratch.Write("file");
  QoEntry file(scratch.Path("file").c_str());
  EXPECT_EQ(GetFileLockState(&file), kFileWritable);
  chmod(scratch.Path("file").c_str(), 0444);
  EXPECT_EQ(GetFileLockState(&file), kFileLocked);
  // The owner may only read here, but the group may write. One write bit is enough, so the state
  // comes from the mode bits and not from what the owner may do.
  chmod(scratch.Path("file").c_str(), 0464);
  EXPECT_EQ(GetFileLockState(&file), kFileWritable);
}

}  // namespace
