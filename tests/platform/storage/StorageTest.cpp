// Entries, folders, nodes, streams and resources, each test in an empty folder of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/Interrupt.h"
#include "platform/storage/Directory.h"
#include "platform/storage/File.h"
#include "platform/storage/FindDirectory.h"
#include "platform/storage/FolderCache.h"
#include "platform/storage/HostFiles.h"
#include "platform/storage/NodeInfo.h"
#include "platform/storage/PendingFile.h"
#include "platform/storage/Resources.h"
#include "platform/storage/Volume.h"

// What reaches the disk while a test listens, in order: "sync" and the node of each file or folder
// that the program syncs, "name" and the node of each file that takes a name. These stand in for
// the host's calls in the whole program.
namespace disk {

std::mutex mutex;
std::vector<std::string>* heard = nullptr;

std::string NodeOf(int descriptor) {
  struct stat status;
  return fstat(descriptor, &status) == 0 ? std::to_string(status.st_ino) : "?";
}

std::string NodeAt(const char* path) {
  struct stat status;
  return lstat(path, &status) == 0 ? std::to_string(status.st_ino) : "?";
}

void Note(const std::string& event) {
  std::lock_guard hold(mutex);
  if (heard) heard->push_back(event);
}

// Listens for as long as it lives.
struct Listener {
  Listener() {
    std::lock_guard hold(mutex);
    heard = &events;
  }
  ~Listener() {
    std::lock_guard hold(mutex);
    heard = nullptr;
  }
  std::vector<std::string> events;
};

}  // namespace disk

extern "C" int fsync(int descriptor) {
  disk::Note("sync " + disk::NodeOf(descriptor));
  return int(syscall(SYS_fsync, descriptor));
}

extern "C" int rename(const char* from, const char* to) {
  const int result = int(syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
  if (result == 0) disk::Note("name " + disk::NodeAt(to));
  return result;
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  const int result = int(syscall(SYS_linkat, fromFolder, from, toFolder, to, flags));
  if (result == 0) disk::Note("name " + disk::NodeAt(to));
  return result;
}

namespace {

constexpr type_code kType = FourCC("TEST");

class StorageTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = std::filesystem::current_path() / "storage-XXXXXX";
    ASSERT_EQ(folder.SetTo(mkdtemp(name.data())), QO_OK);
    setenv("XDG_DATA_HOME", PathOf(".data").c_str(), true);
  }
  void TearDown() override { std::filesystem::remove_all(folder.HostPath()); }

  std::string PathOf(const char* name) { return folder.HostPath() + '/' + name; }

  QoFile Write(const char* name, std::string_view text) {
    QoFile file;
    EXPECT_EQ(folder.CreateFile(name, &file), QO_OK);
    EXPECT_EQ(file.Write(text.data(), text.size()), ssize_t(text.size()));
    return file;
  }

  std::string Read(const char* name) {
    std::string text;
    EXPECT_EQ(QoFile(&folder, name, QO_READ_ONLY).ReadAll(&text), QO_OK);
    return text;
  }

  QoDirectory folder;
};

TEST_F(StorageTest, AReferenceNamesAPlace) {
  entry_ref before, after;
  ASSERT_EQ(get_ref_for_path(PathOf("text").c_str(), &before), QO_OK);
  EXPECT_FALSE(QoEntry(&before).Exists());
  EXPECT_EQ(get_ref_for_path(PathOf("missing/text").c_str(), &after), QO_ENTRY_NOT_FOUND);

  Write("text", "old");
  Write("saved", "new");
  QoEntry saved(&folder, "saved");
  EXPECT_EQ(saved.Rename("text"), QO_FILE_EXISTS);
  ASSERT_EQ(saved.MoveTo(&folder, "text", true), QO_OK);
  ASSERT_EQ(saved.GetRef(&after), QO_OK);
  EXPECT_EQ(before, after);
  EXPECT_EQ(Read("text"), "new");

  after.name = "../text";
  EXPECT_EQ(QoEntry(&after).InitCheck(), QO_BAD_VALUE);
  entry_ref empty;
  EXPECT_LT(QoEntry(&empty).InitCheck(), 0);
}

TEST_F(StorageTest, ReferencesAndOpenFoldersFollowARenamedFolder) {
  QoDirectory inner;
  ASSERT_EQ(folder.CreateDirectory("old", &inner), QO_OK);
  Write("old/file", "");
  entry_ref ref;
  ASSERT_EQ(inner.GetNextRef(&ref), QO_OK);
  ASSERT_EQ(QoEntry(&folder, "old").Rename("new"), QO_OK);
  EXPECT_EQ(QoPath(&ref).Path(), PathOf("new/file"));
  EXPECT_TRUE(inner.Contains("file"));
}

TEST_F(StorageTest, LinksAreFollowedOnRequest) {
  Write("file", "");
  folder.CreateSymLink("link", "./file");
  folder.CreateSymLink("loop", "loop");
  folder.CreateSymLink("here", ".");
  EXPECT_TRUE(QoEntry(&folder, "link").IsSymLink());
  EXPECT_EQ(QoEntry(&folder, "link", true), QoEntry(&folder, "here/file"));
  EXPECT_EQ(QoEntry(&folder, "loop", true).InitCheck(), QO_LINK_LIMIT);
  EXPECT_EQ(QoEntry(&folder, "file/below").InitCheck(), QO_NOT_A_DIRECTORY);
}

// A path that was resolved before is confirmed in one step; whatever it meets on the way, the
// answer is the host's own.
TEST_F(StorageTest, PathsResolveAsTheHostResolvesThem) {
  ASSERT_EQ(folder.CreateDirectory("real", nullptr), QO_OK);
  Write("real/file", "");
  folder.CreateSymLink("link", "real");
  folder.CreateSymLink("real/back", "..");
  const std::string base = folder.HostPath();
  const char* const kNames[] = {
      "",
      "/",
      "/real",
      "/real/",
      "/real/file",
      "/real/file/",
      "/link",
      "/link/",
      "/link/file",
      "/real/back",
      "/real//file",
      "/real/./file",
      "/real/..",
      "/real/back/real/file",
      "/missing",
      "/missing/",
      "/real/missing",
  };
  auto resolve = [](const std::string& path) {
    std::string resolved;
    status_t status = HostFiles_Resolve(path, &resolved);
    char buffer[PATH_MAX];
    const char* host = realpath(path.c_str(), buffer);
    EXPECT_EQ(status, host ? QO_OK : status_from_errno(errno)) << path;
    if (host) {
      EXPECT_EQ(resolved, host) << path;
    }
  };
  for (const char* name : kNames) resolve(base + name);
  resolve("/");

  // A folder that became a link is no longer its own resolution.
  resolve(base + "/real/file");
  ASSERT_EQ(QoEntry(&folder, "real").Rename("moved"), QO_OK);
  folder.CreateSymLink("real", "moved");
  resolve(base + "/real/file");
  resolve(base + "/real/");
  EXPECT_EQ(QoEntry((base + "/real/file").c_str()).HostPath(), base + "/moved/file");
}

// A folder cache remembers how folders resolved, never files, and forgets what this process moves
// or removes; what others do shows once the last cache has gone.
TEST_F(StorageTest, AFolderCacheForgetsWhatMovesFolders) {
  ASSERT_EQ(folder.CreateDirectory("a", nullptr), QO_OK);
  ASSERT_EQ(folder.CreateDirectory("b", nullptr), QO_OK);
  Write("a/file", "");
  Write("b/file", "");
  auto resolved = [&](const char* path) { return QoEntry(PathOf(path).c_str()).HostPath(); };
  {
    QoFolderCache outer;
    QoFolderCache inner;
    EXPECT_EQ(resolved("a/file"), PathOf("a/file"));
    // Files come and go as they do, in a known folder, and a folder that was missing is found.
    QoEntry added(PathOf("a/new").c_str());
    EXPECT_FALSE(added.Exists());
    Write("a/new", "");
    EXPECT_TRUE(added.Exists());
    std::filesystem::remove(PathOf("a/new"));
    EXPECT_FALSE(added.Exists());
    EXPECT_EQ(resolved("c/file"), "");
    ASSERT_EQ(folder.CreateDirectory("c", nullptr), QO_OK);
    Write("c/file", "");
    EXPECT_EQ(resolved("c/file"), PathOf("c/file"));

    // This process moves a folder and puts a link in its place.
    ASSERT_EQ(QoEntry(&folder, "a").Rename("moved"), QO_OK);
    ASSERT_EQ(folder.CreateSymLink("a", "b"), QO_OK);
    EXPECT_EQ(resolved("a/file"), PathOf("b/file"));
    // It removes the link and puts a folder there.
    ASSERT_EQ(QoEntry(&folder, "a").Remove(), QO_OK);
    ASSERT_EQ(folder.CreateDirectory("a", nullptr), QO_OK);
    EXPECT_EQ(resolved("a/file"), PathOf("a/file"));

    // Another process does the same behind the caches' backs, and nothing forgets.
    std::filesystem::remove(PathOf("a"));
    std::filesystem::create_directory_symlink("b", PathOf("a"));
    EXPECT_EQ(resolved("a/file"), PathOf("a/file"));
  }
  EXPECT_EQ(resolved("a/file"), PathOf("b/file"));
}

// Work that starts, such as the next make, looks at the folders as they are now, also while other
// work that began earlier, such as a long search, still holds its cache.
TEST_F(StorageTest, ANewFolderCacheSeesWhatOthersChanged) {
  ASSERT_EQ(folder.CreateDirectory("a", nullptr), QO_OK);
  ASSERT_EQ(folder.CreateDirectory("b", nullptr), QO_OK);
  Write("a/file", "a");
  Write("b/file", "b");
  auto resolved = [&](const char* path) { return QoEntry(PathOf(path).c_str()).HostPath(); };
  auto sizeOf = [&](const char* path) {
    struct stat status {};
    return QoEntry(PathOf(path).c_str()).GetStat(&status) == QO_OK ? int64_t(status.st_size) : -1;
  };
  QoFolderCache search;
  {
    QoFolderCache firstMake;
    EXPECT_EQ(resolved("a/file"), PathOf("a/file"));
    EXPECT_EQ(sizeOf("a/file"), 1);
  }
  // Another process moves the folder away and puts a link to a folder of larger files there.
  Write("b/file", "bigger");
  std::filesystem::rename(PathOf("a"), PathOf("a.old"));
  std::filesystem::create_directory_symlink("b", PathOf("a"));
  QoFolderCache nextMake;
  EXPECT_EQ(resolved("a/file"), PathOf("b/file"));
  EXPECT_EQ(sizeOf("a/file"), 6);
}

// Held looks answer for a file until their holder forgets, or this process removes or moves a
// file; without a holder every look is made anew.
TEST_F(StorageTest, HeldLooksAnswerUntilForgotten) {
  Write("object", "");
  const std::string path = PathOf("object");
  QoEntry object(path.c_str());
  auto keptSeconds = [&] {
    struct stat status;
    return object.GetKeptStat(&status) == QO_OK ? status.st_mtim.tv_sec : time_t(-1);
  };
  auto setSeconds = [&](time_t seconds) {
    struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  setSeconds(1000);
  EXPECT_EQ(keptSeconds(), 1000);
  setSeconds(2000);
  EXPECT_EQ(keptSeconds(), 2000) << "nothing is kept without a holder";
  {
    QoFileLooks looks;
    EXPECT_EQ(keptSeconds(), 2000);
    setSeconds(3000);
    EXPECT_EQ(keptSeconds(), 2000);
    struct stat status;
    ASSERT_EQ(object.GetStat(&status), QO_OK);
    EXPECT_EQ(status.st_mtim.tv_sec, 3000) << "a plain look is never answered from a kept one";
    looks.Forget();
    EXPECT_EQ(keptSeconds(), 3000);

    // What is done behind the holder's back shows once it forgets; a missing file is looked for
    // again; what this process removes or moves is forgotten at once.
    std::filesystem::remove(path);
    EXPECT_EQ(keptSeconds(), 3000);
    looks.Forget();
    EXPECT_EQ(keptSeconds(), -1);
    Write("object", "");
    setSeconds(4000);
    EXPECT_EQ(keptSeconds(), 4000);
    ASSERT_EQ(QoEntry(path.c_str()).Remove(), QO_OK);
    EXPECT_EQ(keptSeconds(), -1);
    Write("object", "");
    setSeconds(5000);
    EXPECT_EQ(keptSeconds(), 5000);
    Write("other", "");
    ASSERT_EQ(QoEntry(PathOf("other").c_str()).Rename("object", true), QO_OK);
    EXPECT_NE(keptSeconds(), 5000);
    setSeconds(6000);
  }
  // The last holder's end forgets.
  {
    QoFileLooks looks;
    EXPECT_EQ(keptSeconds(), 6000);
  }
}

TEST_F(StorageTest, ParentsEndAtTheRoot) {
  QoEntry entry(&folder, "missing");
  while (entry.GetParent(&entry) == QO_OK) {
  }
  EXPECT_EQ(entry.HostPath(), "/");
  entry_ref ref;
  ASSERT_EQ(entry.GetRef(&ref), QO_OK);
  EXPECT_TRUE(QoDirectory(&ref).IsRootDirectory());
  EXPECT_FALSE(folder.IsRootDirectory());

  QoPath path("/a/b/", "c");
  EXPECT_STREQ(path.Leaf(), "c");
  ASSERT_EQ(path.GetParent(&path), QO_OK);
  ASSERT_EQ(path.Append(path.Leaf()), QO_OK);
  EXPECT_STREQ(path.Path(), "/a/b/b");
}

TEST_F(StorageTest, FoldersListInNameOrder) {
  for (const char* name : {"c", "a", "d"}) Write(name, "");
  folder.CreateSymLink("b", "no/where");
  EXPECT_EQ(folder.CreateFile("a", nullptr, true), QO_FILE_EXISTS);
  EXPECT_EQ(folder.CreateDirectory("a", nullptr), QO_FILE_EXISTS);

  std::string names;
  for (QoEntry entry; folder.GetNextEntry(&entry, true) == QO_OK; entry.Remove()) {
    names += entry.Name();
  }
  EXPECT_EQ(names, "abcd");
  folder.Rewind();
  QoEntry entry;
  EXPECT_EQ(folder.GetNextEntry(&entry), QO_ENTRY_NOT_FOUND);
  EXPECT_EQ(folder.FindEntry("a", &entry), QO_ENTRY_NOT_FOUND);
}

TEST_F(StorageTest, OpenModes) {
  Write("file", "abcdef");
  QoFile file(&folder, "file", QO_WRITE_ONLY);
  char byte;
  EXPECT_LT(file.Read(&byte, 1), 0);
  file.Write("XY", 2);
  EXPECT_EQ(Read("file"), "XYcdef");
  EXPECT_EQ(file.SetTo(&folder, "file", QO_READ_WRITE | QO_ERASE_FILE), QO_OK);
  EXPECT_EQ(Read("file"), "");
  EXPECT_EQ(file.SetTo(&folder, "missing", QO_READ_WRITE), QO_ENTRY_NOT_FOUND);
  EXPECT_EQ(file.SetTo(&folder, ".", QO_READ_ONLY), QO_IS_A_DIRECTORY);
}

TEST_F(StorageTest, AllStreamsBehaveAlike) {
  char memory[8] = {};
  QoMemoryIO fixed(memory, sizeof memory);
  QoMallocIO growing;
  QoFile file = Write("file", "");
  for (QoPositionIO* stream : std::initializer_list<QoPositionIO*>{&fixed, &growing, &file}) {
    EXPECT_EQ(stream->Write("abcdef", 6), 6);
    EXPECT_EQ(stream->SetSize(4), QO_OK);
    EXPECT_EQ(stream->Seek(-2, SEEK_END), 2);
    EXPECT_EQ(stream->Seek(-3, SEEK_CUR), QO_BAD_VALUE);
    char text[8] = {};
    EXPECT_EQ(stream->Read(text, sizeof text), 2);
    EXPECT_STREQ(text, "cd");
    EXPECT_EQ(stream->ReadAt(100, text, 1), 0);
  }
  EXPECT_EQ(fixed.WriteAt(6, "1234", 4), 2);
  EXPECT_LT(QoMemoryIO("text", 4).Write("x", 1), 0);
}

TEST_F(StorageTest, AttributesMoveWithTheFile) {
  QoFile file = Write("file", "");
  std::string type, name, large(8000, 'x');
  EXPECT_EQ(QoNodeInfo(&file).GetType(&type), QO_ENTRY_NOT_FOUND);
  ASSERT_EQ(QoNodeInfo(&file).SetType("text/plain"), QO_OK);
  ASSERT_EQ(file.WriteAttr("Prefs", kType, 0, large.data(), large.size()), 8000);
  ASSERT_EQ(file.WriteAttr("Prefs", kType, 0, "ab", 2), 2);
  ASSERT_EQ(file.SetCreationTime(1234), QO_OK);
  QoEntry entry(&folder, "file");
  ASSERT_EQ(entry.Rename("moved"), QO_OK);

  QoNode node(&entry);
  attr_info info;
  ASSERT_EQ(node.GetAttrInfo("Prefs", &info), QO_OK);
  EXPECT_EQ(std::pair(info.type, info.size), std::pair(kType, off_t(8000)));
  char start[4] = {};
  EXPECT_EQ(node.ReadAttr("Prefs", kType, 0, start, 3), 3);
  EXPECT_STREQ(start, "abx");
  time_t created = 0;
  entry.GetCreationTime(&created);
  EXPECT_EQ(created, 1234);

  std::string names;
  while (node.GetNextAttrName(&name) == QO_OK) names += name + ' ';
  EXPECT_EQ(names, "Prefs QOOS:TYPE ");
}

// A new type replaces the old one whole, and in one step: another thread that reads the type
// meanwhile finds the old or the new one, never none.
TEST_F(StorageTest, RetypingAFileNeverLeavesItUntyped) {
  QoFile file = Write("typed", "");
  ASSERT_EQ(QoNodeInfo(&file).SetType("application/x-longer-type"), QO_OK);
  ASSERT_EQ(QoNodeInfo(&file).SetType("text/plain"), QO_OK);
  std::string type;
  ASSERT_EQ(QoNodeInfo(&file).GetType(&type), QO_OK);
  EXPECT_EQ(type, "text/plain");

  const QoEntry entry(&folder, "typed");
  std::atomic<bool> done = false;
  std::thread retyper([&] {
    QoNode node(&entry);
    for (int i = 0; i < 2000; ++i) QoNodeInfo(&node).SetType(i % 2 ? "text/plain" : "text/x-c");
    done = true;
  });
  QoNode reader(&entry);
  int untyped = 0;
  while (!done) untyped += QoNodeInfo(&reader).GetType(&type) != QO_OK;
  retyper.join();
  EXPECT_EQ(untyped, 0);
}

// The values that the attribute store keeps apart from the files.
size_t StoredValues(const std::string& store) {
  size_t count = 0;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(store, ignored)) {
    count += entry.path().filename().string().find_first_not_of("0123456789") == std::string::npos;
  }
  return count;
}

TEST_F(StorageTest, AFileThatIsGoneNoLongerHoldsItsValues) {
  const std::string store = PathOf(".data") + "/qoos/attributes";
  const std::string before(300, 'b'), after(300, 'a');
  QoFile old = Write("old", "");
  ASSERT_EQ(old.WriteAttr("State", kType, 0, before.data(), before.size()), 300);

  // A safe save: the new file takes the value, and its own, and replaces the old one.
  QoFile saved = Write("saved", "");
  ASSERT_EQ(saved.WriteAttr("State", kType, 0, before.data(), before.size()), 300);
  ASSERT_EQ(saved.WriteAttr("Other", kType, 0, after.data(), after.size()), 300);
  QoEntry entry(&folder, "saved");
  ASSERT_EQ(entry.Rename("old", true), QO_OK);
  EXPECT_EQ(StoredValues(store), 2u);
  ASSERT_EQ(saved.WriteAttr("State", kType, 0, after.data(), after.size()), 300);
  EXPECT_EQ(StoredValues(store), 1u) << "nothing holds the first value any more";

  // A second name keeps the file, and its values, alive.
  ASSERT_EQ(link(PathOf("old").c_str(), PathOf("twin").c_str()), 0);
  ASSERT_EQ(entry.Remove(), QO_OK);
  EXPECT_EQ(StoredValues(store), 1u);
  ASSERT_EQ(QoEntry(&folder, "twin").Remove(), QO_OK);
  EXPECT_EQ(StoredValues(store), 0u);
}

TEST_F(StorageTest, TheBootVolumeAndTheSystemFolders) {
  QoVolume boot("/boot");
  QoDirectory root;
  ASSERT_EQ(boot.GetRootDirectory(&root), QO_OK);
  EXPECT_EQ(root, QoDirectory("/boot"));
  EXPECT_EQ(QoVolume(boot.Device()).InitCheck(), QO_OK);

  QoPath path;
  ASSERT_EQ(find_directory(QO_BIN_DIRECTORY, &path, true), QO_OK);
  path.Append("sh");
  EXPECT_EQ(std::system((std::string(path.Path()) + " -noprofile -c 'true &>/dev/null'").c_str()),
            0);

  // What somebody has put in the place of the temporary folder isn't used.
  setenv("TMPDIR", folder.HostPath().c_str(), true);
  ASSERT_EQ(find_directory(QO_TEMP_DIRECTORY, &path, true), QO_OK);
  QoEntry(path.Path()).Remove();
  folder.CreateSymLink(path.Path(), ".");
  EXPECT_EQ(find_directory(QO_TEMP_DIRECTORY, &path, true), QO_PERMISSION_DENIED);
  unsetenv("TMPDIR");
}

// Made without a name or under a hidden one, a new file leaves its name as it was until it is
// committed, and one that is dropped, or refused after an interrupt, leaves nothing behind.
TEST_F(StorageTest, APendingFileTakesItsNameOnlyWhenCommitted) {
  const auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder.HostPath())) {
      found.push_back(entry.path().filename());
    }
    return found;
  };
  for (auto open : {&PendingFile::Open, &PendingFile::OpenNamed}) {
    Write("out", "old");
    PendingFile file;
    for (bool interrupted : {false, true}) {
      ASSERT_EQ((file.*open)(PathOf("out"), 0640), QO_OK);
      ASSERT_EQ(file.Write("new"), QO_OK);
      EXPECT_EQ(Read("out"), "old");
      gInterruptReceived = interrupted;
      if (interrupted) {
        EXPECT_EQ(file.Commit(), QO_INTERRUPTED);
      } else {
        file.Discard();
      }
      gInterruptReceived = false;
      EXPECT_EQ(Read("out"), "old");
      EXPECT_EQ(names(), std::vector<std::string>{"out"});
    }

    for (bool taken : {true, false}) {
      if (!taken) QoEntry(PathOf("out").c_str()).Remove();
      ASSERT_EQ((file.*open)(PathOf("out"), 0640), QO_OK);
      ASSERT_EQ(file.Write("new"), QO_OK);
      ASSERT_EQ(file.Commit(), QO_OK);
      EXPECT_EQ(Read("out"), "new");
      EXPECT_EQ(names(), std::vector<std::string>{"out"});
    }
    mode_t permissions;
    QoEntry(PathOf("out").c_str()).GetPermissions(&permissions);
    EXPECT_EQ(permissions, 0640u & ~umask(umask(0)));
    QoEntry(PathOf("out").c_str()).Remove();
  }
}

// A file that must outlast a power loss is on the disk before it takes its name, and its name is
// on the disk before the commit returns; a file that a build makes again waits for neither.
TEST_F(StorageTest, APendingFileOnTheDiskIsSyncedBeforeItsNameAndTheNameAfter) {
  const std::string folderNode = disk::NodeAt(folder.HostPath().c_str());
  for (auto open : {&PendingFile::Open, &PendingFile::OpenNamed}) {
    for (bool taken : {false, true}) {
      for (auto durability : {PendingFile::Durability::Cached, PendingFile::Durability::OnDisk}) {
        SCOPED_TRACE(std::string(open == &PendingFile::Open ? "unnamed" : "named") +
                     (taken ? ", over a file" : ", a new name"));
        if (taken) Write("out", "old");
        PendingFile file;
        ASSERT_EQ((file.*open)(PathOf("out"), 0640), QO_OK);
        ASSERT_EQ(file.Write("new"), QO_OK);
        disk::Listener listener;
        ASSERT_EQ(file.Commit(durability), QO_OK);
        EXPECT_EQ(Read("out"), "new");
        const std::string fileNode = disk::NodeAt(PathOf("out").c_str());
        std::vector<std::string> expected;
        if (durability == PendingFile::Durability::OnDisk) expected.push_back("sync " + fileNode);
        // An unnamed file whose name is taken is linked under a hidden name and moved from there.
        expected.push_back("name " + fileNode);
        if (taken && open == &PendingFile::Open) expected.push_back("name " + fileNode);
        if (durability == PendingFile::Durability::OnDisk) expected.push_back("sync " + folderNode);
        EXPECT_EQ(listener.events, expected);
        QoEntry(PathOf("out").c_str()).Remove();
      }
    }
  }
}

TEST_F(StorageTest, ResourcesLeaveTheRestOfTheFileAlone) {
  QoFile file = Write("program", "code");
  file.SetPermissions(0751);
  QoNodeInfo(&file).SetType("application/x-qo-executable");
  {
    QoResources resources;
    ASSERT_EQ(resources.SetTo(&file), QO_OK);
    EXPECT_EQ(resources.AddResource(kType, 2, "old", 3), QO_OK);
    EXPECT_EQ(resources.AddResource(kType, 2, "new", 3, "name"), QO_RESOURCE_REPLACED);
    EXPECT_EQ(resources.AddResource(kType, 1, nullptr, 0), QO_OK);
    EXPECT_EQ(resources.AddResource(kType, 3, "", 1), QO_OK);
    EXPECT_EQ(resources.RemoveResource(kType, 3), QO_OK);
  }
  EXPECT_TRUE(Read("program").starts_with("code"));

  file.SetTo(&folder, "program", QO_READ_ONLY);
  mode_t permissions;
  file.GetPermissions(&permissions);
  EXPECT_EQ(permissions, 0751u);
  std::string type;
  EXPECT_EQ(QoNodeInfo(&file).GetType(&type), QO_OK);

  QoResources resources;
  ASSERT_EQ(resources.SetTo(&file), QO_OK);
  size_t size = 1;
  void* empty = resources.FindResource(kType, 1, &size);
  EXPECT_TRUE(empty && size == 0);
  std::free(empty);
  EXPECT_EQ(resources.Find(kType, "name")->bytes, "new");
  EXPECT_EQ(resources.ResourceAt(2), nullptr);
  EXPECT_LT(resources.AddResource(kType, 4, "", 1), 0);
}

TEST_F(StorageTest, EveryCutOrChangedByteOfAResourceFileIsNoticed) {
  QoFile file = Write("good", "");
  QoResources resources;
  resources.SetTo(&file);
  resources.AddResource(kType, 1, "bytes", 5, "name");
  ASSERT_EQ(resources.Sync(), QO_OK);

  constexpr size_t kOpeningMarkSize = 8;
  std::string good = Read("good");
  for (size_t index = 0; index < good.size(); ++index) {
    std::string changed = good;
    changed[index] ^= 0x40;
    file = Write("bad", changed);
    EXPECT_EQ(resources.SetTo(&file), QO_BAD_VALUE) << index;
    if (index < kOpeningMarkSize) continue;
    file = Write("bad", good.substr(0, index));
    EXPECT_EQ(resources.SetTo(&file), QO_BAD_VALUE) << index;
  }
}

}  // namespace
