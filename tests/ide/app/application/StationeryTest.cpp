// The stationery tree as the "New Project" window lists it, and what making a project from it
// writes, keeps and refuses.
#include "ide/app/application/Stationery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ide/app/project/FileLines.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/ProjectLines.h"
#include "ide/app/project/SourceFile.h"
#include "ide/app/project/SourceFileLine.h"
#include "platform/app/AppDefs.h"
#include "platform/storage/Entry.h"
#include "tests/ide/app/project/ProjectFixtures.h"
#include "tests/platform/driver/Driver.h"

namespace {

namespace fs = std::filesystem;

// Each test works in its own temporary folder, with the stationery under stationery/ and new
// projects made in work/. Create makes both folders when they are missing, so a test writes only
// the files it is about.
class StationeryTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::TempDir() + "stationery-XXXXXX";
    // mkdtemp writes the real name over the six X's in the string's own buffer, so root_ is the
    // path of the folder from here on.
    ASSERT_TRUE(mkdtemp(root_.data()));
  }
  void TearDown() override {
    // Tests leave files that their owner may only read, so access is given back before the tree is
    // removed. The iterator enters a folder only on its next step, by which time the loop body has
    // already opened that folder up.
    for (auto& entry : fs::recursive_directory_iterator(root_)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    }
    fs::remove_all(root_);
  }

  // Missing parent folders are made and an existing file is overwritten. The stream is a temporary
  // that closes at the end of its statement, so the text is in the file before the path is
  // returned.
  std::string Write(const std::string& path, const std::string& text = "x") {
    std::string full = root_ + "/" + path;
    fs::create_directories(fs::path(full).parent_path());
    std::ofstream(full) << text;
    return full;
  }
  // The path has to exist already. A failure is recorded with EXPECT, since ASSERT can't be used
  // in a function that returns a value, and the unset ref is returned.
  entry_ref Ref(const std::string& path) {
    entry_ref ref;
    EXPECT_EQ(get_ref_for_path((root_ + "/" + path).c_str(), &ref), QO_OK);
    return ref;
  }
  // A missing file reads as an empty string, so comparing with a text that isn't empty also proves
  // that the file is there.
  std::string Read(const std::string& path) {
    std::ifstream in(root_ + "/" + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Both folders are made first because Ref needs paths that exist. An empty optional means that
  // the project was refused. "into" may also lie inside the stationery, which one test uses.
  std::optional<QoMessage> Create(const char* name, const char* stationeryName, bool newFolder,
                                  bool empty = false, const char* into = "work") {
    fs::create_directories(root_ + "/" + into);
    fs::create_directories(root_ + "/stationery/C");
    return CreateProjectFromStationery(name, stationeryName, Ref(into), Ref("stationery/C"),
                                       newFolder, empty);
  }
  // Turns the ref in the message back into a host path, so that it can be compared with a path
  // built from root_.
  std::string PathOf(const QoMessage& message, const char* field) {
    entry_ref ref;
    EXPECT_EQ(message.FindRef(field, &ref), QO_OK);
    QoEntry entry(&ref);
    return entry.HostPath();
  }

  Driver driver_;  // a refusal beeps
  std::string root_;
};

TEST_F(StationeryTest, TheTreeHoldsFoldersWithProjectsAndTheirParents) {
  Write("stationery/C/a.proj");
  Write("stationery/C/b.proj");
  Write("stationery/C/main.c");
  Write("stationery/Group/Inner/x.proj");
  Write("stationery/Nothing/readme.txt");
  StationeryFolderItem root;
  ASSERT_EQ(ReadStationeryTree(Ref("stationery"), &root), QO_OK);
  // "Nothing" has no project at any depth, so two of the three folders remain. The ASSERT also
  // guards the ItemAt calls below.
  ASSERT_EQ(root.children.CountItems(), 2);
  StationeryFolderItem* c = root.children.ItemAt(0);
  EXPECT_TRUE(c->hasProject);
  EXPECT_FALSE(c->hasSubfolders);
  EXPECT_TRUE(c->name == "a.proj");  // the first in reading order
  EXPECT_EQ(c->ref, Ref("stationery/C"));
  StationeryFolderItem* group = root.children.ItemAt(1);
  // Group holds no project itself and is listed only for the sake of Inner, so the two flags are
  // the reverse of those of C.
  EXPECT_FALSE(group->hasProject);
  EXPECT_TRUE(group->hasSubfolders);
  ASSERT_EQ(group->children.CountItems(), 1);
  EXPECT_TRUE(group->children.ItemAt(0)->name == "x.proj");
}

TEST_F(StationeryTest, ACopyGetsTheTypedNameAndAFolderOfItsOwn) {
  Write("stationery/C/C.proj", "project");
  Write("stationery/C/main.c", "int main;");
  Write("stationery/C/src/util.c");
  // The source is readable by its owner alone, so any write permission on the copy must have been
  // added while copying.
  fs::permissions(root_ + "/stationery/C/main.c", fs::perms::owner_read);
  // The folder name, "Tool.proj" without its ending, is already taken. The three runs must
  // therefore make "Tool copy", "Tool copy 1" and "Tool copy 2".
  fs::create_directories(root_ + "/work/Tool");

  std::optional<QoMessage> made = Create("Tool.proj", "C.proj", true);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->what, QO_REFS_RECEIVED);
  // Two renames meet here: the folder takes a free name, while C.proj inside it takes the typed
  // name unchanged.
  EXPECT_EQ(PathOf(*made, "refs"), root_ + "/work/Tool copy/Tool.proj");
  EXPECT_EQ(Read("work/Tool copy/Tool.proj"), "project");
  EXPECT_EQ(Read("work/Tool copy/src/util.c"), "x");
  auto perms = fs::status(root_ + "/work/Tool copy/main.c").permissions();
  EXPECT_EQ(perms & fs::perms::others_write, fs::perms::others_write);

  ASSERT_TRUE(Create("Tool.proj", "C.proj", true));
  EXPECT_TRUE(fs::exists(root_ + "/work/Tool copy 1/Tool.proj"));
  ASSERT_TRUE(Create("Tool.proj", "C.proj", true));
  EXPECT_TRUE(fs::exists(root_ + "/work/Tool copy 2/Tool.proj"));
}

TEST_F(StationeryTest, TheUsersOwnFilesAreLeftAlone) {
  Write("stationery/C/C.proj", "project");
  Write("stationery/C/main.c", "stationery");
  Write("work/main.c", "mine");
  // With no new folder the stationery is copied straight into work, where a main.c already exists.
  // The exact permissions are compared below, because a copy that skipped the text could still
  // have changed the mode.
  fs::permissions(root_ + "/work/main.c", fs::perms::owner_read);

  std::optional<QoMessage> made = Create("Mine.proj", "C.proj", false);
  ASSERT_TRUE(made);
  EXPECT_EQ(PathOf(*made, "refs"), root_ + "/work/Mine.proj");
  EXPECT_EQ(Read("work/main.c"), "mine");
  EXPECT_EQ(fs::status(root_ + "/work/main.c").permissions(), fs::perms::owner_read);

  // A project of the user's own under the stationery project's name is neither renamed nor
  // opened as the new one, and nothing is copied beside it.
  Write("work/C.proj", "mine");
  // The results of the first run are cleared away, so the checks for absent files below can only
  // speak of the second run.
  fs::remove(root_ + "/work/Mine.proj");
  fs::remove(root_ + "/work/main.c");
  EXPECT_FALSE(Create("Other.proj", "C.proj", false));
  EXPECT_EQ(Read("work/C.proj"), "mine");
  EXPECT_FALSE(fs::exists(root_ + "/work/Other.proj"));
  EXPECT_FALSE(fs::exists(root_ + "/work/main.c"));
}

TEST_F(StationeryTest, AnEmptyProjectIsOneTypedFile) {
  std::optional<QoMessage> made = Create("Empty.proj", "", false, true);
  ASSERT_TRUE(made);
  // An empty project is announced by a message of its own, with the ref in "EmptyProject" instead
  // of "refs". No stationery project is named, and the stationery folder that Create made is
  // empty.
  EXPECT_EQ(made->what, FourCC("CrEP"));
  EXPECT_EQ(PathOf(*made, "EmptyProject"), root_ + "/work/Empty.proj");
  QoEntry entry((root_ + "/work/Empty.proj").c_str());
  EXPECT_TRUE(IsProjectFile(&entry));
}

TEST_F(StationeryTest, NothingIsMadeWhereNoFolderOrNoEndCanBe) {
  Write("stationery/C/C.proj");
  // Without its ending ".proj" leaves nothing to name the new folder with.
  EXPECT_FALSE(Create(".proj", "C.proj", true));                                // no folder name
  // The target lies inside the folder that is to be copied, so the copy would keep meeting its own
  // output. Create has already made sub, so the checks below look for files in it and not for the
  // folder.
  EXPECT_FALSE(Create("In.proj", "C.proj", false, false, "stationery/C/sub"));  // never ends
  EXPECT_FALSE(fs::exists(root_ + "/stationery/C/sub/C.proj"));
  EXPECT_FALSE(fs::exists(root_ + "/stationery/C/sub/In.proj"));
}

// The stationery that the build installs beside the IDE: each project opens sound, with its source
// file, the run-time libraries of its processor, found through the factory access paths, and the
// linker of its processor.
TEST_F(StationeryTest, TheInstalledStationeryOpensWithItsLibraries) {
  using project_fixtures::OpenProject;
  using project_fixtures::ProjectIsInStep;
  using project_fixtures::TempFolder;
  entry_ref folder;
  ASSERT_EQ(get_ref_for_path(IDE_APPS_FOLDER "/stationery", &folder), QO_OK);
  StationeryFolderItem root;
  ASSERT_EQ(ReadStationeryTree(folder, &root), QO_OK);
  struct Expected {
    const char* folder;
    const char* source;
    const char* libraries[2];
    const char* linker;
  };
  // The rows stand in the order in which the tree lists the folders, since the loop pairs them by
  // index.
  const Expected expected[] = {
      {"PowerPC C", "main.c", {"ppc/libqoruntime.a", "ppc/libqocore.so"}, "kzldppc"},
      {"PowerPC C++", "main.cpp", {"ppc/libqoruntime.a", "ppc/libqocore.so"}, "kzldppc"},
      {"x86 C", "main.c", {"x86/libqoruntime.a", "x86/libqocore.so.LIB"}, "kzldx86"},
      {"x86 C++", "main.cpp", {"x86/libqoruntime.a", "x86/libqocore.so.LIB"}, "kzldx86"},
  };
  // Equal counts are required before the loop, which indexes expected by the position of the
  // tree's items.
  ASSERT_EQ(root.children.CountItems(), int32_t(std::size(expected)));
  for (int32_t i = 0; i < root.children.CountItems(); ++i) {
    const StationeryFolderItem* item = root.children.ItemAt(i);
    const Expected& project = expected[i];
    SCOPED_TRACE(project.folder);
    EXPECT_EQ(item->ref.name, project.folder);
    ASSERT_TRUE(item->hasProject);
    QoEntry projectFolder(&item->ref);
    // item->name is the project file inside the folder, while item->ref is the folder itself, so
    // the path is joined from both.
    std::ifstream in(projectFolder.HostPath() + "/" + item->name.data, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The installed project is only read; its bytes are opened by way of a temporary folder. That
    // folder is declared before the view, so it is destroyed after it, in each pass.
    TempFolder copy;
    auto view = OpenProject(copy, bytes);
    EXPECT_FALSE(view->ReadWasDamaged());
    EXPECT_TRUE(ProjectIsInStep(*view));
    // The lock covers every look at the groups and lines below. Being declared after the view, it
    // is released before the view goes.
    const QoAutolock held(view->FileListLock());
    ASSERT_EQ(view->Groups().CountItems(), 2);
    EXPECT_STREQ(view->Groups().ItemAt(0)->Name(), "Sources");
    EXPECT_STREQ(view->Groups().ItemAt(1)->Name(), "Libraries");
    EXPECT_EQ(view->Groups().ItemAt(0)->fileCount, 1);
    ASSERT_EQ(view->FileLines().CountItems(), 3);
    auto* source = static_cast<KzSourceFileLine*>(view->FileAt(0));
    EXPECT_TRUE(source->file->name == project.source);
    // The source must be found through the project's own tree and the libraries through the system
    // one, so the flag is checked both ways.
    EXPECT_FALSE(source->file->systemTree);
    for (int32_t j = 0; j < 2; ++j) {
      auto* library = dynamic_cast<KzLibraryFileLine*>(view->FileAt(1 + j));
      ASSERT_TRUE(library);
      EXPECT_TRUE(library->file->name == project.libraries[j]) << library->file->name.data;
      EXPECT_TRUE(library->file->systemTree);
      EXPECT_TRUE(library->file->Exists()) << project.libraries[j] << " isn't found";
    }
    EXPECT_STREQ(view->TargetRecord().linkerName, project.linker);
    EXPECT_FALSE(view->PrivateRecord().debuggerEnabled);  // so Run runs the program
  }
}

}  // namespace
