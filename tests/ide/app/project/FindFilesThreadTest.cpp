// The finder's search of one access-path folder, and its end when the project closes.
#include "ide/app/project/FindFilesThread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/SourceFile.h"
#include "ide/app/project/SourceFileLine.h"
#include "platform/interface/Window.h"
#include "platform/storage/Directory.h"
#include "platform/storage/Entry.h"
#include "tests/platform/driver/Driver.h"

namespace {

class FindFilesThreadTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = std::filesystem::temp_directory_path() / "finder-XXXXXX";
    root = mkdtemp(name.data());
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  std::string Make(const std::string& relative) {
    const std::string path = root + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << relative;
    return path;
  }
  void Link(const std::string& target, const std::string& link) {
    ASSERT_EQ(symlink(target.c_str(), (root + "/" + link).c_str()), 0);
  }

  KzSourceFile* Reference(const char* name, bool systemTree,
                          SourceKind kind = SourceKind::Unknown) {
    const SourceFileRecord record{systemTree, kind};
    files.push_back(std::make_unique<KzSourceFile>(name, &record, nullptr));
    KzSourceFile* file = files.back().get();
    if (std::strchr(name, '/')) {
      withSlash.AddItem(file);
    } else {
      byName.AddFile(file);
    }
    return file;
  }

  // Searches one folder as the project view does for each access path.
  void Search(const std::string& folder, bool recursive, bool systemTree) {
    KzFindFilesThread finder(&view);
    QoDirectory directory((root + "/" + folder).c_str());
    ASSERT_EQ(directory.InitCheck(), QO_OK);
    finder.SearchFolder(&byName, &withSlash, &directory, &visited, recursive, systemTree);
  }

  // The path a reference was bound to, from the root.
  std::string BoundTo(KzSourceFile* file) {
    if (file->path.InitCheck() != QO_OK) return "";
    return std::filesystem::relative(file->path.Path(), std::filesystem::canonical(root));
  }

  Driver driver;  // before the project view, which is a view
  std::string root;
  KzProjectView view{QoRect(0, 0, 100, 100), "", true};
  std::vector<std::unique_ptr<KzSourceFile>> files;
  KzSourceFileList byName{50, true};
  QoList withSlash{20};
  VisitedNodes visited;
};

TEST_F(FindFilesThreadTest, AFoldersOwnFilesComeBeforeItsSubfolders) {
  // "backup" is read before "main.c": the copy below must not win over the file itself.
  Make("src/backup/main.c");
  Make("src/backup/only.c");
  Make("src/main.c");
  Make("src/(old)/hidden.c");
  KzSourceFile* main = Reference("main.c", false);
  KzSourceFile* only = Reference("only.c", false);
  KzSourceFile* hidden = Reference("hidden.c", false);
  Search("src", true, false);
  EXPECT_EQ(BoundTo(main), "src/main.c");
  EXPECT_EQ(BoundTo(only), "src/backup/only.c");
  EXPECT_EQ(BoundTo(hidden), "");
  EXPECT_EQ(byName.CountItems(), 1);  // only the unbound one is left
}

TEST_F(FindFilesThreadTest, ASystemFolderTakesAProjectFileOnlyWhileItsKindIsUnknown) {
  Make("system/util.c");
  Make("system/known.c");
  KzSourceFile* util = Reference("util.c", false);
  KzSourceFile* known = Reference("known.c", false, SourceKind::Plain);
  Search("system", true, true);
  EXPECT_EQ(BoundTo(util), "system/util.c");
  EXPECT_EQ(BoundTo(known), "");
}

TEST_F(FindFilesThreadTest, RelativePathsAreFoundInAFolderThatIsNotRecursive) {
  Make("include/sys/types.h");
  Make("include/deep/more/x.h");
  KzSourceFile* types = Reference("sys/types.h", true);
  KzSourceFile* x = Reference("x.h", true);
  Search("include", false, true);
  EXPECT_EQ(BoundTo(types), "include/sys/types.h");
  EXPECT_EQ(BoundTo(x), "");
  EXPECT_EQ(withSlash.CountItems(), 0);
}

TEST_F(FindFilesThreadTest, LinksAreFollowedOnceAndBindByTheirOwnNames) {
  Make("tree/shared/lib.c");
  Make("target/real.c");
  Make("(private)/secret.c");
  Link(root + "/tree/shared", "tree/a");
  Link(root + "/tree/shared", "tree/b");
  Link(root + "/tree", "tree/shared/up");  // back to the parent
  Link(root + "/target/real.c", "tree/alias.c");
  Link(root + "/(private)", "tree/private");
  KzSourceFile* lib = Reference("lib.c", false);
  KzSourceFile* alias = Reference("alias.c", false);
  KzSourceFile* real = Reference("real.c", false);
  KzSourceFile* secret = Reference("secret.c", false);
  Search("tree", true, false);
  EXPECT_EQ(BoundTo(lib), "tree/shared/lib.c");
  EXPECT_TRUE(alias->isLink);
  EXPECT_EQ(BoundTo(alias), "target/real.c");
  EXPECT_EQ(BoundTo(real), "");
  EXPECT_EQ(BoundTo(secret), "");
  // tree, a (the shared folder) and nothing more: b and up lead where the walk has been.
  EXPECT_EQ(visited.size(), 2u);
}

// A finder whose walk never ends by itself: only a cancel stops it.
class EndlessFinder : public KzFindFilesThread {
 public:
  EndlessFinder(KzProjectView* view, std::string folder)
      : KzFindFilesThread(view), folder_(std::move(folder)) {}
  ~EndlessFinder() override { Kill(); }

  int32_t Execute() override {
    while (!Cancelled()) {
      KzSourceFileList byName(50, true);
      QoList withSlash(20);
      VisitedNodes visited;
      QoDirectory folder(folder_.c_str());
      SearchFolder(&byName, &withSlash, &folder, &visited, true, false);
      ++walks;
    }
    return 0;
  }

  std::atomic<int32_t> walks = 0;

 private:
  std::string folder_;
};

TEST_F(FindFilesThreadTest, ThePathsMayBeResolvedAgainWhileTheFinderWalksTheirFolders) {
  // Saving to a new place resolves the folders anew while a finder may be between two of them.
  for (int32_t i = 0; i < 30; ++i) {
    const std::string folder = root + "/paths/" + std::to_string(i);
    Make("paths/" + std::to_string(i) + "/file" + std::to_string(i) + ".c");
    auto* path = new AccessPathData{};
    std::strncpy(path->path, folder.c_str(), sizeof path->path - 1);
    view.ProjectPaths().AddItem(path);
  }
  {
    QoAutolock held(view.FileListLock());
    view.FindSourceFile("missing.c", false, true);
  }
  for (int32_t round = 0; round < 20; ++round) {
    view.ResolveProjectPaths();
    view.StartFindFiles();
    for (int32_t again = 0; again < 5; ++again) view.ResolveProjectPaths();
  }
  QoAutolock held(view.FileListLock());
  EXPECT_EQ(view.ProjectFolders().CountItems(), 30);
}

TEST_F(FindFilesThreadTest, DeletingARunningFinderCancelsAndWaitsForIt) {
  for (int32_t i = 0; i < 20; ++i) Make("big/" + std::to_string(i) + "/file.c");
  auto finder = std::make_unique<EndlessFinder>(&view, root + "/big");
  ASSERT_EQ(finder->Run(), QO_OK);
  while (finder->walks < 2) std::this_thread::yield();
  finder.reset();  // returns only once the walk has ended
  // A finder that never ran ends without running.
  EndlessFinder idle(&view, root + "/big");
  EXPECT_EQ(idle.walks, 0);
}

}  // namespace

namespace {

TEST_F(FindFilesThreadTest, TheFinderBindsTheProjectsFilesFromItsFolders) {
  Make("project/main.c");
  Make("project/old/main.c");
  Make("system/stdio.h");
  const std::pair<const char*, bool> folders[] = {{"project", false}, {"system", true}};
  for (auto [name, systemTree] : folders) {
    auto* folder = new DirRec{new QoDirectory((root + "/" + name).c_str()), true};
    (systemTree ? view.SystemFolders() : view.ProjectFolders()).AddItem(folder);
  }
  KzSourceFile* main = nullptr;
  KzSourceFile* stdio = nullptr;
  {
    QoAutolock held(view.FileListLock());
    main = view.FindSourceFile("main.c", false, true);
    stdio = view.FindSourceFile("stdio.h", true, true);
  }
  KzFindFilesThread finder(&view);
  ASSERT_EQ(finder.Run(), QO_OK);
  auto bound = [&] {
    QoAutolock held(view.FileListLock());
    return !BoundTo(main).empty() && !BoundTo(stdio).empty();
  };
  driver.WaitFor("the files to be bound", bound);
  QoAutolock held(view.FileListLock());
  EXPECT_EQ(BoundTo(main), "project/main.c");
  EXPECT_EQ(BoundTo(stdio), "system/stdio.h");
}

}  // namespace

namespace {

TEST(FinderEndTest, AFinderWaitingForTheWindowEndsWhenTheWindowDeletesIt) {
  // The window thread holds its lock while it deletes the finder, which may be waiting for that
  // lock to check a line: the finder must give up its wait rather than both wait for ever.
  Driver driver;
  driver.Launch([] { return std::make_unique<QoApplication>("application/x-kz-test"); });
  std::string name = std::filesystem::temp_directory_path() / "finderend-XXXXXX";
  const std::string root = mkdtemp(name.data());
  std::ofstream(root + "/main.c") << "int main;\n";

  auto* window = new QoWindow(QoRect(0, 0, 199, 199), "Project", QO_DOCUMENT_WINDOW, 0);
  auto* view = new KzProjectView(QoRect(0, 0, 100, 100), "", true);
  KzSourceFile* file = nullptr;
  {
    const QoAutolock locked(window);
    window->AddChild(view);
    view->ProjectFolders().AddItem(new DirRec{new QoDirectory(root.c_str()), false});
    const QoEntry entry((root + "/main.c").c_str());
    auto* line = new KzSourceFileLine(&entry, false, nullptr, view, nullptr, nullptr);
    view->FileLines().AddItem(line);
    const QoAutolock held(view->FileListLock());
    file = line->file;
    view->SourceFiles().AddFile(file);
  }
  for (int32_t run = 0; run < 20; ++run) {
    const QoAutolock locked(window);
    {
      const QoAutolock held(view->FileListLock());
      file->ForgetLocation();
    }
    auto* finder = new KzFindFilesThread(view);
    ASSERT_EQ(finder->Run(), QO_OK);
    // Once the file is bound the finder goes on to the lines, and so to this window's lock.
    driver.WaitFor("the file to be bound", [&] {
      const QoAutolock held(view->FileListLock());
      return file->path.InitCheck() == QO_OK;
    });
    delete finder;
  }
  {
    const QoAutolock locked(window);
    window->Quit();
  }
  std::filesystem::remove_all(root);
}

}  // namespace
