// Editing a project's list: adding files, links and folders where they are dropped, the access
// paths that new files need, the refusals and their texts, removing, splitting, moving files and
// groups, the scripting verbs and the settings records. Every edit keeps the lists in step.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ide/addons/KzPlugInBuilder.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/ProjectLines.h"
#include "ide/app/project/ProjectMessages.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/Folders.h"
#include "ide/app/services/PlugInKeeper.h"
#include "ide/app/support/IdeStatus.h"
#include "ide/app/support/KzList.h"
#include "ide/build/folders/IdeDirectories.h"
#include "platform/app/Message.h"
#include "platform/kernel/Thread.h"
#include "platform/storage/Directory.h"
#include "platform/storage/EntryRef.h"
#include "tests/ide/app/project/ProjectFixtures.h"
#include "tests/platform/driver/Driver.h"

using namespace project_fixtures;

namespace {

// The IDE's tool add-ons, loaded once for the whole program as the IDE loads them at its start, so
// that a project's target rows have records; the IDE's folders are the system's again afterwards.
class ToolAddOns : public ::testing::Environment {
 public:
  // The keeper has to be made between the two calls: only there do the IDE's folders point at
  // IDE_APPS_FOLDER. Made after the second call, it would look in the system's folders.
  void SetUp() override {
    InitIDEDirectoriesAt(IDE_APPS_FOLDER, "/bin", "/tmp");
    keeper_ = std::make_unique<KzPlugInKeeper>();
    InitIDEDirectories();
  }
  // Resetting here ends the keeper while the program is still whole. The environment object itself
  // lives until googletest deletes it.
  void TearDown() override { keeper_.reset(); }

 private:
  std::unique_ptr<KzPlugInKeeper> keeper_;
};
// The initializer runs before main, so the environment is registered before any test starts.
// Googletest owns the object from then on; nothing here may delete it.
const auto* const kToolAddOns = ::testing::AddGlobalTestEnvironment(new ToolAddOns);

// A project makes its folder the working one, and a test's folder goes with the test: each test
// gets the program's working folder back, so that the next can start programs and find paths.
class WorkingFolder : public ::testing::EmptyTestEventListener {
 public:
  // Googletest destroys the fixture before it sends this event, so the working folder may already
  // have been deleted. Going back still works, because folder_ is an absolute path.
  void OnTestEnd(const ::testing::TestInfo&) override { std::filesystem::current_path(folder_); }

 private:
  // Read when the listener is made, during static initialization, and so before a test has opened
  // a project and changed the folder.
  const std::filesystem::path folder_ = std::filesystem::current_path();
};
// The constant exists for the side effect of its initializer, which appends the listener before
// main runs. The listener list takes ownership of it.
const bool kWorkingFolderKept = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new WorkingFolder);
  return true;
}();

// Each group as its name and the names of its files; closed groups marked with a '-'.
std::vector<std::string> GroupsOf(KzProjectView& view) {
  std::vector<std::string> groups;
  const QoAutolock held(view.FileListLock());
  // The file lines form one flat list over all groups, and a group knows only how many are its
  // own. With groups of two and one files, the second group's file is item 2, so position must
  // grow by fileCount after each group.
  int32_t position = 0;
  for (int32_t g = 0; g < view.Groups().CountItems(); ++g) {
    KzSectionLine* group = view.Groups().ItemAt(g);
    std::string text = std::string(group->expanded ? "" : "-") + group->Name() + ":";
    for (int32_t i = 0; i < group->fileCount; ++i) {
      text += std::string(i ? "," : "") + view.FileLines().ItemAt(position + i)->Name();
    }
    position += group->fileCount;
    groups.push_back(text);
  }
  return groups;
}

std::vector<int32_t> SelectedRows(KzProjectView& view) {
  std::vector<int32_t> rows;
  // NextSelected looks behind the row it is given, so the walk starts at -1; starting at 0 would
  // pass over a selected first row.
  for (int32_t row = -1; view.NextSelected(&row);) rows.push_back(row);
  return rows;
}

// Each test opens a small project with Open, sends it one kind of edit, and compares GroupsOf with
// the expected text. ProjectIsInStep is asked after the edits, since a list can read correctly
// while the rows or counts beside it have drifted.
class ProjectEditingTest : public ::testing::Test {
 protected:
  // A project whose files lie in "src", its one project path: groups of the given names and
  // files, each name ending in '-' for a closed group.
  std::unique_ptr<KzProjectView> Open(const std::vector<std::vector<std::string>>& groups) {
    FixtureProject project;
    project.projectPaths = {(folder_.Path() / "src").string()};
    for (const auto& names : groups) {
      FixtureGroup group;
      group.name = names.front();
      // The mark is taken off before the name is stored, so "B-" opens as a closed group named
      // "B". GroupsOf puts the mark in front instead, which gives "-B:".
      if (group.name.ends_with('-')) {
        group.name.pop_back();
        group.expanded = false;
      }
      for (size_t i = 1; i < names.size(); ++i) {
        folder_.File("src/" + names[i], "int x;\n");
        FixtureFile file;
        file.name = names[i];
        group.files.push_back(file);
      }
      project.groups.push_back(group);
    }
    auto view = OpenProject(folder_, ProjectV3(project));
    // New access paths are written relative to this folder, so it must be set before a test adds
    // files. A file in "other" below it gives the path "/other".
    view->ProjectFolder().SetTo(folder_.Path().c_str());
    // Checked before the view is handed out, so that a later failure of the same check belongs to
    // the edit under test.
    EXPECT_TRUE(ProjectIsInStep(*view));
    return view;
  }

  // A message of entry_refs to new files, made in `sub`.
  QoMessage Refs(uint32_t what, const std::string& sub, const std::vector<std::string>& names) {
    QoMessage message(what);
    for (const std::string& name : names) {
      entry_ref ref;
      EXPECT_EQ(get_ref_for_path(folder_.File(sub + "/" + name, "int y;\n").c_str(), &ref), QO_OK);
      // The refs keep the order of `names`, which the tests rely on when they expect the files in
      // the order of the drop.
      message.AddRef("refs", &ref);
    }
    return message;
  }

  QoPoint PointAtRow(KzProjectView& view, int32_t row) {
    // One unit below the row's top edge, so that the point belongs to this row and not to the
    // border with the one above.
    return QoPoint(5, view.RowFrame(row).top + 1);
  }

  static QoMessage Drag(const std::vector<KzProjectLine*>& lines, int32_t type) {
    // The message carries bare pointers to the view's own lines, so it is good only while those
    // lines exist. The tests send type 1 for files, 2 for groups and 3 for a mixture.
    QoMessage drag(kRowDragMessage);
    for (KzProjectLine* line : lines) drag.AddPointer("ProjLine", line);
    drag.AddInt32("DragType", type);
    return drag;
  }

  static KzProjectLine* Line(KzProjectView& view, const char* name) {
    // Starts as null, so that a name which is not found gives null as long as the view leaves the
    // pointer alone.
    KzProjectLine* line = nullptr;
    view.FindLineByName(name, &line);
    return line;
  }

  // Members are destroyed in reverse order, so the folder goes before the driver. The views are
  // locals of the test bodies and are gone before either.
  Driver driver_;
  TempFolder folder_;
};

// The rows are A 0, a1.c 1, a2.c 2, B 3 and C 4; b1.c has none, as B is closed. A drop on a
// group's row puts the files in front of that group's files, a drop on a file puts them right
// behind it, and a drop below all rows goes to the last group.
TEST_F(ProjectEditingTest, DroppedFilesLandInTheGroupUnderThePointInTheirOrder) {
  struct Case {
    const char* where;
    int32_t row;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"on an open group's row", 0, {"A:n1.c,n2.c,n3.c,a1.c,a2.c", "-B:b1.c", "C:"}},
      {"on a file", 1, {"A:a1.c,n1.c,n2.c,n3.c,a2.c", "-B:b1.c", "C:"}},
      {"on a closed group", 3, {"A:a1.c,a2.c", "-B:n1.c,n2.c,n3.c,b1.c", "C:"}},
      {"on an empty last group", 4, {"A:a1.c,a2.c", "-B:b1.c", "C:n1.c,n2.c,n3.c"}},
      {"below the last row", 40, {"A:a1.c,a2.c", "-B:b1.c", "C:n1.c,n2.c,n3.c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    auto view = Open({{"A", "a1.c", "a2.c"}, {"B-", "b1.c"}, {"C"}});
    // The case's text is also the folder's name, so each case brings a folder that the project has
    // not seen and must add a path for it.
    QoMessage drop = Refs(kFileDropMessage, c.where, {"n1.c", "n2.c", "n3.c"});
    // Row 40 is past the five rows and has no frame to ask for, so that case takes a point 100
    // below the whole list.
    const QoPoint where = c.row < view->CountRows() ? PointAtRow(*view, c.row)
                                                    : QoPoint(5, view->TotalHeight() + 100);
    EXPECT_TRUE(view->AddRefsAt(&drop, where));
    EXPECT_EQ(GroupsOf(*view), c.expected);
    EXPECT_TRUE(ProjectIsInStep(*view));
    // One new project path for the new folder, relative to the project's.
    ASSERT_EQ(view->ProjectPaths().CountItems(), 2);
    EXPECT_EQ(view->ProjectPaths().ItemAt(1)->kind, kAccessPathProjectRelative);
    EXPECT_EQ(view->ProjectPaths().ItemAt(1)->path, "/" + std::string(c.where));
  }
}

// The folder offers four entries: b.c and link.c are taken, a1.c is passed over because the
// project has that name, and the subfolder is not entered, so deep.c stays out. The link is listed
// under its own name, not as target.c.
TEST_F(ProjectEditingTest, AFolderAddsItsFilesAndLinksInOrderAndSkipsKnownNames) {
  auto view = Open({{"A", "a1.c"}});
  folder_.File("drop/b.c", "");
  folder_.File("drop/a1.c", "");  // a name the project holds
  folder_.File("drop/sub/deep.c", "");
  folder_.File("elsewhere/target.c", "");
  ASSERT_EQ(symlink((folder_.Path() / "elsewhere/target.c").c_str(),
                    (folder_.Path() / "drop/link.c").c_str()),
            0);
  QoDirectory drop((folder_.Path() / "drop").c_str());
  std::vector<std::string> order;
  QoEntry entry;
  // A directory gives its entries in no promised order, so the expected order is read from the
  // folder itself. This leaves the directory at its end, and AddFolder has to begin again at the
  // first entry to find the files.
  while (drop.GetNextEntry(&entry) == QO_OK) {
    if (entry.Name() == "b.c" || entry.Name() == "link.c") order.push_back(entry.Name());
  }
  EXPECT_TRUE(view->AddFolder(&drop, PointAtRow(*view, 1)));
  EXPECT_EQ(GroupsOf(*view), std::vector<std::string>{"A:a1.c," + order[0] + "," + order[1]});
  EXPECT_TRUE(ProjectIsInStep(*view));
}

// Three drops in a row: a refused one leaves the single path, two files from one folder add one
// path, and a file outside the project's folder adds a third.
TEST_F(ProjectEditingTest, AnAccessPathIsAddedOnceAndOnlyForAFileThatIsTaken) {
  auto view = Open({{"A", "a1.c"}});
  // A folder of the test's own beside the project's, which other programs' tests don't share.
  const std::string name = "beside-" + folder_.Path().filename().string();
  const std::string beside = (folder_.Path().parent_path() / name).string();
  // A clash refuses the file before its folder becomes a path.
  QoMessage clash = Refs(kFileDropMessage, "other", {"a1.c"});
  EXPECT_FALSE(view->AddRefsAt(&clash, PointAtRow(*view, 0)));
  EXPECT_EQ(view->ProjectPaths().CountItems(), 1);

  QoMessage two = Refs(kFileDropMessage, "other", {"o1.c", "o2.c"});
  // The second file finds the path that the first one brought, so the count goes from 1 to 2 and
  // not to 3.
  EXPECT_TRUE(view->AddRefsAt(&two, PointAtRow(*view, 0)));
  ASSERT_EQ(view->ProjectPaths().CountItems(), 2);
  EXPECT_STREQ(view->ProjectPaths().ItemAt(1)->path, "/other");
  EXPECT_EQ(view->ProjectPaths().ItemAt(1)->recursive, 1);
  // The settings record holds its own count of the paths, which must follow the list because both
  // describe the same paths.
  EXPECT_EQ(view->AccessPathsRecord().projectPathCount, 2);

  // A folder beside the project's is reached with "../".
  std::filesystem::create_directories(beside);
  // The stream is a temporary, so the file is created and closed again by the end of this
  // statement, before a ref to it is asked for.
  std::ofstream(beside + "/b.c") << "";
  QoMessage out(kFileDropMessage);
  entry_ref ref;
  ASSERT_EQ(get_ref_for_path((beside + "/b.c").c_str(), &ref), QO_OK);
  out.AddRef("refs", &ref);
  EXPECT_TRUE(view->AddRefsAt(&out, PointAtRow(*view, 0)));
  ASSERT_EQ(view->ProjectPaths().CountItems(), 3);
  // A path below the project starts with a slash, as "/other" does, while one that climbs out
  // starts with the dots.
  EXPECT_EQ(std::string(view->ProjectPaths().ItemAt(2)->path), "../" + name);
  // This folder lies beside the temporary one, so the fixture's cleanup would not reach it.
  std::filesystem::remove_all(beside);
  EXPECT_TRUE(ProjectIsInStep(*view));
}

// Each refusal has a status and a text, and both are compared. The calls go straight to
// MakeLineForEntry, which only makes the line, so the counts at the end must be those of the
// opened project.
TEST_F(ProjectEditingTest, RefusalsSayWhy) {
  auto view = Open({{"A", "a1.c"}});
  KzSectionLine* group = view->Groups().ItemAt(0);
  const auto make = [&](const std::string& path, KzString* text) {
    QoEntry file(path.c_str());
    KzProjectLine* line = nullptr;
    const status_t status = view->MakeLineForEntry(&file, group, &line, text, nullptr);
    // The caller would own or insert whatever line it got, so a refusal must leave the pointer
    // null.
    EXPECT_EQ(line, nullptr);
    return status;
  };
  KzString text;
  EXPECT_EQ(make(folder_.File("src/a1.c", "int x;\n"), &text), kStatusAlreadyInProject);
  // The literal is split before "a1.c" on purpose: a hex escape takes in every hex digit that
  // follows, so the "a" and the "1" would become part of the last byte. The escapes are the UTF-8
  // bytes of the curly quotation marks.
  EXPECT_STREQ(text.data,
               "The file \xE2\x80\x9C"
               "a1.c\xE2\x80\x9D wasn't added to the project because\n"
               "it's already in the project.");

  const std::string other = folder_.File("other/a1.c", "");
  EXPECT_EQ(make(other, &text), kStatusAlreadyInProject);
  // For a clash of names the text ends with two paths, first the refused file's and then that of
  // the file in the project. The case above needs none, since both are the same file.
  EXPECT_EQ(std::string(text.data),
            "The file \xE2\x80\x9C"
            "a1.c\xE2\x80\x9D wasn't added to the project because\n"
            "another file with the same name is already in the project.\n" +
                other + "\n" + (folder_.Path() / "src/a1.c").string());

  EXPECT_EQ(make(folder_.File("src/notes.zz", ""), &text), kStatusNoTargetRow);
  EXPECT_STREQ(text.data,
               "The file \xE2\x80\x9C"
               "notes.zz\xE2\x80\x9D wasn't added to the project because\n"
               "there is no matching target record in the Targets preferences panel.");

  // Another error is reported with its number.
  QoEntry missing((folder_.Path() / "src/gone.c").c_str());
  // The text is filled beforehand to show that ReportAddError replaces what an earlier check left
  // in it, and does not append to it.
  text = KzString("from the check");
  view->ReportAddError(&missing, QO_ERROR, &text);
  EXPECT_EQ(std::string(text.data),
            "The file \xE2\x80\x9C"
            "gone.c\xE2\x80\x9D wasn't added to the project because an "
            "unexpected error occurred.\n" +
                std::to_string(QO_ERROR));
  // Neither a file nor an access path may remain from the refused attempts, not even one for the
  // folder "other".
  EXPECT_EQ(view->FileLines().CountItems(), 1);
  EXPECT_EQ(view->ProjectPaths().CountItems(), 1);
}

// The new file says nothing of its kind apart from its extension, so its stage has to come from
// the project's target row for "c".
TEST_F(ProjectEditingTest, AnUntypedSourceIsTypedFromTheTargetRowsAndAdded) {
  auto view = Open({{"A"}});
  QoMessage drop = Refs(kFileDropMessage, "src", {"fresh.c"});
  EXPECT_TRUE(view->AddRefsAt(&drop, PointAtRow(*view, 0)));
  // Casting before the null check is harmless, since a cast of null stays null; the ASSERT then
  // guards the use below.
  auto* line = static_cast<KzSourceFileLine*>(Line(*view, "fresh.c"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->StageOfTag(), TargetStage::Compile);
  EXPECT_TRUE(ProjectIsInStep(*view));
}

TEST_F(ProjectEditingTest, RemovingKeepsTheOnlyGroupAndDropsEmptiedOnes) {
  auto view = Open({{"A", "a1.c", "a2.c"}, {"B", "b1.c", "b2.c"}});
  // Removing b1.c leaves B in place with one file; removing b2.c empties it, and B goes with its
  // last file.
  view->RemoveFileLine(Line(*view, "b1.c"), false);
  view->RemoveFileLine(Line(*view, "b2.c"), true);
  EXPECT_EQ(GroupsOf(*view), std::vector<std::string>{"A:a1.c,a2.c"});
  // A is now the only group, so its files go but the group stays. A project in the view keeps at
  // least one group to receive new files.
  view->RemoveGroup(view->Groups().ItemAt(0), true);
  EXPECT_EQ(GroupsOf(*view), std::vector<std::string>{"A:"});
  EXPECT_TRUE(ProjectIsInStep(*view));

  // The files stay in the cache, for tools that may hold them.
  const QoAutolock held(view->FileListLock());
  int32_t index;
  EXPECT_TRUE(view->SourceFiles().FindFile("b1.c", false, &index));
}

// The rows are A 0, a1.c 1, a2.c 2, B 3 and b1.c 4. Removing a2.c and B takes b1.c along, because
// a group goes together with its files.
TEST_F(ProjectEditingTest, RemovingTheSelectionStopsAtTheOnlyGroup) {
  auto view = Open({{"A", "a1.c", "a2.c"}, {"B", "b1.c"}});
  view->SelectRow(2, false, true);  // a2.c
  view->SelectRow(3, true, true);   // B
  view->RemoveSelectedItems();
  EXPECT_EQ(GroupsOf(*view), std::vector<std::string>{"A:a1.c"});
  // Now the only group and its file are both selected. The group's row comes first and ends the
  // removal, so a1.c stays although it is selected too.
  view->SelectRow(0, false, true);
  view->SelectRow(1, true, true);
  view->RemoveSelectedItems();
  EXPECT_EQ(GroupsOf(*view), std::vector<std::string>{"A:a1.c"});
  EXPECT_TRUE(ProjectIsInStep(*view));

  // Nothing is removed while a build holds the lines.
  view->SelectRow(1, false, true);
  // Writing the state is enough to make the view believe that a build runs; nothing is compiled.
  // It is set back to 0 once the calls have been refused.
  view->BuildCommander()->state = int32_t(BuildState::MakeCompile);
  view->RemoveSelectedItems();
  view->RemoveObjects(kCommandRemoveObjects);
  view->BuildCommander()->state = 0;
  EXPECT_EQ(GroupsOf(*view), std::vector<std::string>{"A:a1.c"});
}

TEST_F(ProjectEditingTest, NewGroupSplitsAtAFileThatIsNotTheFirst) {
  auto view = Open({{"A", "f1.c", "f2.c", "f3.c", "f4.c", "f5.c"}, {"B", "b1.c"}});
  // None of these rows can split a group: 0 is A's own row, 1 and 7 are the first files of A and
  // B, where the split would leave an empty group, and 99 is no row at all.
  for (int32_t row : {0, 1, 7, 99}) EXPECT_FALSE(view->SplitGroupAt(row)) << row;
  // Row 3 is f3.c. It becomes the first file of the new group and takes the rest of A with it, so
  // A keeps two files and the new group gets three.
  view->SelectRow(3, false, true);
  EXPECT_TRUE(view->NewGroup());
  EXPECT_EQ(GroupsOf(*view),
            (std::vector<std::string>{"A:f1.c,f2.c", "New Group:f3.c,f4.c,f5.c", "B:b1.c"}));
  EXPECT_TRUE(ProjectIsInStep(*view));

  QoMessage rename(kRenameGroupMessage);
  rename.AddPointer("Section", view->Groups().ItemAt(1));
  rename.AddString("Name", "Tail");
  view->RenameGroup(&rename);
  EXPECT_STREQ(view->Groups().ItemAt(1)->Name(), "Tail");
  // A group that has gone is not renamed.
  QoMessage stale(kRenameGroupMessage);
  int gone;
  // The pointer is the address of a local int, standing for a group that is no longer there.
  // RenameGroup may compare it with the groups it holds, but must not read through it.
  stale.AddPointer("Section", &gone);
  stale.AddString("Name", "x");
  view->RenameGroup(&stale);
}

TEST_F(ProjectEditingTest, DraggedFilesMoveBehindTheDropRowAndEmptiedGroupsGo) {
  {
    SCOPED_TRACE("onto a closed group");
    auto view = Open({{"A", "a1.c", "a2.c", "a3.c"}, {"B-", "b1.c"}});
    QoMessage drag = Drag({Line(*view, "a1.c"), Line(*view, "a2.c"), Line(*view, "a3.c")}, 1);
    // Dragged rows go behind b1.c, the last file of the closed group. Files dropped from outside
    // on a closed group go in front instead.
    view->DropRows(&drag, 4);
    // The group they left goes once they are in place.
    EXPECT_EQ(GroupsOf(*view), (std::vector<std::string>{"-B:b1.c,a1.c,a2.c,a3.c"}));
    EXPECT_TRUE(ProjectIsInStep(*view));
  }
  {
    SCOPED_TRACE("onto an open group's second file");
    auto view = Open({{"A", "a1.c", "a2.c"}, {"B", "b1.c", "b2.c", "b3.c"}});
    QoMessage drag = Drag({Line(*view, "a1.c"), Line(*view, "a2.c")}, 1);
    // Row 5 is b2.c, so the files land behind it. A then goes with its row, which moves everything
    // up: B is row 0, b1.c 1, b2.c 2, and the moved files are rows 3 and 4, still selected.
    view->DropRows(&drag, 5);
    EXPECT_EQ(GroupsOf(*view), std::vector<std::string>{"B:b1.c,b2.c,a1.c,a2.c,b3.c"});
    EXPECT_EQ(SelectedRows(*view), (std::vector<int32_t>{3, 4}));
    EXPECT_TRUE(ProjectIsInStep(*view));
  }
  {
    SCOPED_TRACE("within the group, downwards");
    auto view = Open({{"A", "a1.c", "a2.c", "a3.c"}});
    QoMessage drag = Drag({Line(*view, "a1.c")}, 1);
    // Row 3 is a3.c. Taking a1.c out first moves a3.c up to row 2, and the place must follow it,
    // or the file would land one place off.
    view->DropRows(&drag, 3);
    EXPECT_EQ(GroupsOf(*view), std::vector<std::string>{"A:a2.c,a3.c,a1.c"});
    // Onto its own row nothing moves.
    QoMessage same = Drag({Line(*view, "a2.c")}, 1);
    view->DropRows(&same, 1);
    EXPECT_EQ(GroupsOf(*view), std::vector<std::string>{"A:a2.c,a3.c,a1.c"});
    EXPECT_TRUE(ProjectIsInStep(*view));
  }
}

// The rows are A 0, a1.c 1, B 2, b1.c to b3.c 3 to 5, C 6 and D 7. B covers four rows: row 3 is in
// its upper half and puts the dragged group before B, row 5 is in the lower half and puts it
// after. On the last group the dragged one lands after it, even if that group has a single row.
TEST_F(ProjectEditingTest, DraggedGroupsLandBeforeOrAfterTheGroupUnderThem) {
  const std::vector<std::vector<std::string>> project = {
      {"A", "a1.c"}, {"B", "b1.c", "b2.c", "b3.c"}, {"C-", "c1.c"}, {"D-", "d1.c"}};
  struct Case {
    const char* what;
    const char* group;
    int32_t row;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"upper half of B", "D", 3, {"A:a1.c", "-D:d1.c", "B:b1.c,b2.c,b3.c", "-C:c1.c"}},
      {"lower half of B", "A", 5, {"B:b1.c,b2.c,b3.c", "A:a1.c", "-C:c1.c", "-D:d1.c"}},
      {"the last group", "A", 7, {"B:b1.c,b2.c,b3.c", "-C:c1.c", "-D:d1.c", "A:a1.c"}},
      // A group of one row has no lower half.
      {"a closed group", "D", 6, {"A:a1.c", "B:b1.c,b2.c,b3.c", "-D:d1.c", "-C:c1.c"}},
      {"closed after closed", "C", 7, {"A:a1.c", "B:b1.c,b2.c,b3.c", "-D:d1.c", "-C:c1.c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case opens the project anew, because a drop changes the order on which the row numbers
    // rest.
    auto view = Open(project);
    KzSectionLine* group = nullptr;
    for (int32_t i = 0; i < view->Groups().CountItems(); ++i) {
      if (std::string(view->Groups().ItemAt(i)->Name()) == c.group)
        group = view->Groups().ItemAt(i);
    }
    QoMessage drag = Drag({group}, 2);
    view->DropRows(&drag, c.row);
    EXPECT_EQ(GroupsOf(*view), c.expected);
    EXPECT_TRUE(ProjectIsInStep(*view));
  }
}

// Both kinds of drop are refused, files from outside and rows of the list. Neither may change the
// groups, and the refused file drop must still be usable afterwards.
TEST_F(ProjectEditingTest, DropsAreRefusedWhileABuildRuns) {
  auto view = Open({{"A", "a1.c", "a2.c"}, {"B", "b1.c"}});
  const std::vector<std::string> before = GroupsOf(*view);
  QoMessage files = Refs(kFileDropMessage, "new", {"n1.c"});
  QoMessage rows = Drag({Line(*view, "a1.c")}, 1);
  view->BuildCommander()->state = int32_t(BuildState::MakeCompile);
  EXPECT_FALSE(view->HandleDrop(&files));
  EXPECT_FALSE(view->HandleDrop(&rows));
  EXPECT_EQ(GroupsOf(*view), before);
  view->BuildCommander()->state = 0;
  EXPECT_TRUE(view->HandleDrop(&files));
  // The message was put together here without a drop point, and the file lands as it would on row
  // 0, in front of A's files.
  EXPECT_EQ(GroupsOf(*view), (std::vector<std::string>{"A:n1.c,a1.c,a2.c", "B:b1.c"}));
  EXPECT_TRUE(ProjectIsInStep(*view));
}

TEST_F(ProjectEditingTest, SeveralDraggedGroupsLandInOrderAndAreSelected) {
  auto view = Open({{"A", "a1.c"}, {"B", "b1.c"}, {"C", "c1.c", "c2.c"}, {"D", "d1.c"}});
  // Onto D's last row: C is taken from above A's new place, which moves A up.
  QoMessage drag = Drag({view->Groups().ItemAt(0), view->Groups().ItemAt(2)}, 2);
  view->DropRows(&drag, 8);
  EXPECT_EQ(GroupsOf(*view),
            (std::vector<std::string>{"B:b1.c", "D:d1.c", "A:a1.c", "C:c1.c,c2.c"}));
  // The groups now stand as B 0, D 2, A 4 and C 6. The selection covers the moved groups and also
  // their files, so it is rows 4 to 8 without a gap.
  EXPECT_EQ(SelectedRows(*view), (std::vector<int32_t>{4, 5, 6, 7, 8}));
  EXPECT_TRUE(ProjectIsInStep(*view));
}

TEST_F(ProjectEditingTest, AMixedDragDissolvesItsGroupsAndForeignLinesChangeNothing) {
  auto view = Open({{"A", "a1.c"}, {"B", "b1.c", "b2.c"}, {"C", "c1.c"}});
  QoMessage mixed = Drag({view->Groups().ItemAt(1), Line(*view, "c1.c")}, 3);
  // Row 1 is a1.c. B's files are taken out of their group and follow it in order, then c1.c; B is
  // dissolved, and C goes because it is left empty.
  view->DropRows(&mixed, 1);
  EXPECT_EQ(GroupsOf(*view), std::vector<std::string>{"A:a1.c,b1.c,b2.c,c1.c"});
  EXPECT_TRUE(ProjectIsInStep(*view));

  auto other = Open({{"X", "x1.c"}});
  QoMessage foreign = Drag({Line(*view, "a1.c"), Line(*other, "x1.c")}, 1);
  // One line of the drag belongs to another view, and that refuses the whole drag. Row 4 is c1.c,
  // so had a1.c been moved by itself, it would now be last.
  view->DropRows(&foreign, 4);
  // A mixed drag onto one of its own groups changes nothing either.
  QoMessage own = Drag({view->Groups().ItemAt(0)}, 3);
  // Row 2 is b1.c, a file of the dragged group A. The group cannot be dissolved into itself, so
  // the drop leaves the list as it is.
  view->DropRows(&own, 2);
  EXPECT_EQ(GroupsOf(*view), std::vector<std::string>{"A:a1.c,b1.c,b2.c,c1.c"});
  EXPECT_TRUE(ProjectIsInStep(*view));
}

// The scripting verbs take the file from the field "data", either as a path string or as a ref.
// The status tells the script what happened, so each outcome is checked by its value.
TEST_F(ProjectEditingTest, ScriptingAddsAndRemovesFilesByTheirData) {
  auto view = Open({{"A"}, {"B-"}});
  const auto verb = [&](uint32_t what, const std::function<void(QoMessage&)>& fill) {
    QoMessage request(what);
    fill(request);
    QoMessage* reply = nullptr;
    bool deferred = false;
    const status_t status = view->HandleScriptVerb(&request, &reply, &deferred);
    // The caller owns the reply. It stays null when the verb makes none, and deleting null does
    // nothing.
    delete reply;
    return status;
  };
  const std::string first = folder_.File("src/first.c", "");
  const std::string second = folder_.File("src/second.c", "");
  EXPECT_EQ(verb(FourCC("cre+"), [&](QoMessage& m) { m.AddString("data", first.c_str()); }), QO_OK);
  // Into an empty project, the first group at row 1.
  EXPECT_EQ(view->ItemAtRow(1), Line(*view, "first.c"));
  EXPECT_EQ(verb(FourCC("cre+"), [&](QoMessage& m) { m.AddString("data", second.c_str()); }),
            QO_OK);
  // Once the project has a file, the next one goes to the last group, here B, which is closed and
  // empty.
  EXPECT_EQ(GroupsOf(*view), (std::vector<std::string>{"A:first.c", "-B:second.c"}));
  EXPECT_EQ(verb(FourCC("cre+"), [&](QoMessage& m) { m.AddString("data", first.c_str()); }),
            kStatusAlreadyInProject);
  // The path exists but names a folder, which is an answer different from having no data at all,
  // as in the next call.
  EXPECT_EQ(
      verb(FourCC("cre+"), [&](QoMessage& m) { m.AddString("data", folder_.Path().c_str()); }),
      kStatusBadScriptData);
  EXPECT_EQ(verb(FourCC("cre+"), [](QoMessage&) {}), kStatusNoScriptData);
  EXPECT_EQ(verb(FourCC("xyz!"), [](QoMessage&) {}), kStatusVerbNotHandled);

  entry_ref ref;
  ASSERT_EQ(get_ref_for_path(folder_.File("src/stranger.c", "").c_str(), &ref), QO_OK);
  // The file exists on disk but not in the project, so there is no line to remove.
  EXPECT_EQ(verb(FourCC("del-"), [&](QoMessage& m) { m.AddRef("data", &ref); }), -1);
  EXPECT_EQ(verb(FourCC("del-"), [&](QoMessage& m) { m.AddString("data", first.c_str()); }), QO_OK);
  // Removing first.c empties A, and since B is left, A goes as well.
  EXPECT_EQ(GroupsOf(*view), (std::vector<std::string>{"-B:second.c"}));

  // While a build runs nothing changes.
  view->BuildCommander()->state = int32_t(BuildState::MakeCompile);
  EXPECT_EQ(verb(FourCC("cre+"), [&](QoMessage& m) { m.AddString("data", first.c_str()); }),
            kStatusBuildRunning);
  EXPECT_EQ(verb(FourCC("del-"), [&](QoMessage& m) { m.AddString("data", second.c_str()); }),
            kStatusBuildRunning);
  view->BuildCommander()->state = 0;
  EXPECT_TRUE(ProjectIsInStep(*view));
}

TEST_F(ProjectEditingTest, AddOnsReadTheFilesWhileTheListChangesOnAnotherThread) {
  // A linker walks the files on the build thread while the window thread adds and removes one.
  auto view = Open({{"A", "kept.c"}});
  // Without a builder GetFileAndObjectAt would have no one to ask for the objects, and the walk
  // below would exercise less than it claims to.
  ASSERT_TRUE(static_cast<KzSourceFileLine*>(view->FileLines().ItemAt(0))->HasBuilder())
      << "the builder is asked for the file's objects too";
  const std::string churned = folder_.File("src/churned.c", "");
  const auto verb = [&](uint32_t what) {
    QoMessage request(what);
    request.AddString("data", churned.c_str());
    QoMessage* reply = nullptr;
    bool deferred = false;
    const status_t status = view->HandleScriptVerb(&request, &reply, &deferred);
    delete reply;
    return status;
  };
  // Set from both sides: by the editor when its rounds are over, and by this thread to stop the
  // editor early after a wrong answer. It is atomic because the threads read and write it without
  // a lock.
  std::atomic<bool> done = false;
  std::thread editor([&] {
    // The flag is read only between rounds, so an early stop never falls between adding and
    // removing. The list therefore ends with kept.c alone.
    for (int round = 0; round < 300 && !done; ++round) {
      EXPECT_EQ(verb(FourCC("cre+")), QO_OK);
      EXPECT_EQ(verb(FourCC("del-")), QO_OK);
    }
    done = true;
  });
  // Each answer is a whole record of a file that is in the list, and the first wrong one is kept.
  std::string wrong;
  // Even passes use GetFileAndObjectAt, odd ones GetFileAt. At least two passes run, so that both
  // are called even if the editor finishes first.
  for (int32_t pass = 0; (!done || pass < 2) && wrong.empty(); ++pass) {
    for (int32_t index = 0; index < 3; ++index) {
      ProjectFileRecord record;
      QoList objects;
      const bool found = pass % 2 ? view->GetFileAt(&record, index)
                                  : view->GetFileAndObjectAt(&record, &objects, index);
      // The objects belong to the caller and are freed on every turn, whether or not a file was
      // found.
      FreeListItems(&objects);
      const char* expected = index == 0 ? "kept.c" : index == 1 ? "churned.c" : nullptr;
      // Index 0 must always be there; index 1 may come and go, but if found it must be churned.c;
      // index 2 must never be found. Name and path are both compared, as a record read halfway
      // through a change could mix two files. The test for a null `expected` comes first and keeps
      // strcmp from seeing it.
      if (found ? !expected || std::strcmp(record.name, expected) != 0 ||
                      record.path != (folder_.Path() / "src" / expected).string()
                : index == 0) {
        wrong = "file " + std::to_string(index) + ": " +
                (found ? std::string(record.path) : std::string("none"));
      }
    }
  }
  done = true;
  // The editor uses the view, so it must have ended before the list is compared and the view
  // destroyed.
  editor.join();
  EXPECT_EQ(wrong, "");
  EXPECT_EQ(GroupsOf(*view), std::vector<std::string>{"A:kept.c"});
  EXPECT_TRUE(ProjectIsInStep(*view));
}

TEST_F(ProjectEditingTest, TypeAheadFindsRowsByTheStartOfTheirNames) {
  auto view = Open({{"Sources", "alpha.c", "Beta.c", "bench.c"}});
  EXPECT_EQ(view->FindRowByPrefix(""), 0);
  // Both Beta.c at row 2 and bench.c at row 3 begin with a "b" when case is ignored, and the upper
  // one wins. Group names are searched as well, which is why "so" gives row 0.
  EXPECT_EQ(view->FindRowByPrefix("b"), 2);
  EXPECT_EQ(view->FindRowByPrefix("BEN"), 3);
  EXPECT_EQ(view->FindRowByPrefix("so"), 0);
  EXPECT_EQ(view->FindRowByPrefix("zeta"), -1);
}

TEST_F(ProjectEditingTest, TypedKeysMakeOneTextUntilAPause) {
  auto view = Open({{"Sources", "alpha.c", "Beta.c", "bench.c", "\xC3\xA9t\xC3\xA9.c"}});
  // One call carries one whole character, so the accented letter passes its two bytes together.
  const auto type = [&](const char* text) { view->KeyDown(text, int32_t(std::strlen(text))); };
  const auto selected = [&] { return SelectedRows(*view); };
  // In microseconds, so 0.6 seconds; the tests below rely on its being longer than the view's
  // limit between two keys of one text.
  constexpr bigtime_t kPause = 600000;
  // The text grows from "b" to "bE" and then "bEn". Beta.c matches the first two, and only the
  // third letter moves the selection on to bench.c.
  type("b");
  type("E");
  EXPECT_EQ(selected(), std::vector<int32_t>{2});
  type("n");
  EXPECT_EQ(selected(), std::vector<int32_t>{3});

  // Without the pause the text would be "bEna", which no row begins with.
  snooze(kPause);
  type("a");
  EXPECT_EQ(selected(), std::vector<int32_t>{1});
  snooze(kPause);
  type("\xC3\xA9");
  EXPECT_EQ(selected(), std::vector<int32_t>{4});
  // Backspace takes the whole character, which leaves the empty text and row 0.
  type("\b");
  EXPECT_EQ(selected(), std::vector<int32_t>{0});

  // The selection stands on row 0 from the step before. This key moves it to Beta.c, so that row 0
  // at the end can only come from the control key.
  type("b");
  snooze(kPause);
  // A control key after a pause starts an empty text.
  type("\x05");
  EXPECT_EQ(selected(), std::vector<int32_t>{0});
}

TEST_F(ProjectEditingTest, SettingsGoOutAsAskedForAndComeBackWhole) {
  auto view = Open({{"A", "a1.c"}});
  QoMessage asked;
  FontPrefs placeholder{};
  // GetPrefs fills in only those records that the message already holds, so an empty one under the
  // right name serves as the request.
  asked.AddData(FontPrefs::kName, kSettingsType, &placeholder, sizeof placeholder);
  view->GetPrefs(&asked);
  const void* data;
  ssize_t size;
  ASSERT_EQ(asked.FindData(FontPrefs::kName, kSettingsType, &data, &size), QO_OK);
  ASSERT_EQ(size, ssize_t(sizeof(FontPrefs)));
  EXPECT_EQ(std::memcmp(data, &view->FontRecord(), sizeof(FontPrefs)), 0);
  EXPECT_FALSE(asked.HasData(EditorPrefs::kName, kSettingsType));
  EXPECT_FALSE(asked.HasData(Target::kName, kSettingsType));

  // A target table sent during a build is passed on untouched.
  const size_t rows = view->TargetRows().size();
  Target table = view->TargetRecord();
  // One row is announced and one is sent, so the table is consistent in itself and only the
  // running build keeps it from being taken.
  table.rowCount = 1;
  std::strcpy(table.linkerName, "otherld");
  QoMessage during;
  during.AddData(Target::kName, kSettingsType, &table, sizeof table);
  during.AddData(Target::kRowsName, kSettingsType, view->TargetRows().data(), sizeof(TargetRec));
  view->BuildCommander()->state = int32_t(BuildState::MakeCompile);
  view->SetPrefs(&during);
  view->BuildCommander()->state = 0;
  EXPECT_EQ(view->TargetRows().size(), rows);
  // A table that is taken is removed from the message, so finding it here shows that the view left
  // it for others.
  EXPECT_TRUE(during.HasData(Target::kName, kSettingsType));

  // A short record, or rows that don't cover the count, are not taken.
  QoMessage shortOnes;
  // One byte less than the record is already too short; the view must not fill in part of its
  // fonts.
  shortOnes.AddData(FontPrefs::kName, kSettingsType, &placeholder, sizeof placeholder - 1);
  // Five rows are announced but the bytes of only one are sent. Taking the count at its word would
  // read past the data.
  table.rowCount = 5;
  shortOnes.AddData(Target::kName, kSettingsType, &table, sizeof table);
  shortOnes.AddData(Target::kRowsName, kSettingsType, view->TargetRows().data(), sizeof(TargetRec));
  const FontPrefs before = view->FontRecord();
  view->SetPrefs(&shortOnes);
  EXPECT_EQ(std::memcmp(&before, &view->FontRecord(), sizeof before), 0);
  EXPECT_EQ(view->TargetRows().size(), rows);

  // "UpdateProj" 0 touches every file.
  static_cast<KzSourceFileLine*>(Line(*view, "a1.c"))->Untouch();
  QoMessage update;
  update.AddInt32("UpdateProj", 0);
  view->SetPrefs(&update);
  EXPECT_TRUE(static_cast<KzSourceFileLine*>(Line(*view, "a1.c"))->touched);

  ProjectFileRecord record;
  EXPECT_TRUE(view->GetFileAt(&record, 0));
  // With one file in the project, index 1 is the first past the end and must give false.
  EXPECT_FALSE(view->GetFileAt(&record, 1));
}

TEST_F(ProjectEditingTest, ALineWhoseRowChangesStageIsReplacedInPlaceAndCached) {
  auto view = Open({{"A", "a1.c", "x.h"}, {"B-", "b1.c"}});
  // The ".c" row becomes one of ignored files.
  Target table = view->TargetRecord();
  TargetBlock rows = view->TargetRows();
  for (TargetRec& row : rows) {
    // The target rows hold extensions without the dot, so ".c" is "c" here. The row for x.h is
    // left alone.
    if (std::string(row.extension) == "c") row.stage = TargetStage::Ignored;
  }
  // The count must agree with the rows sent below, or the whole table would be turned down.
  table.rowCount = int32_t(rows.size());
  QoMessage settings;
  settings.AddData(Target::kName, kSettingsType, &table, sizeof table);
  settings.AddData(Target::kRowsName, kSettingsType, rows.data(), rows.size() * sizeof(TargetRec));
  view->SetPrefs(&settings);
  EXPECT_FALSE(settings.HasData(Target::kName, kSettingsType));
  // Each changed line keeps its place, a1.c before x.h, and b1.c stays in its closed group.
  EXPECT_EQ(GroupsOf(*view), (std::vector<std::string>{"A:a1.c,x.h", "-B:b1.c"}));
  for (const char* name : {"a1.c", "b1.c"}) {
    // Looked up again by name after the change, which gives the line that the project holds now.
    auto* line = static_cast<KzSourceFileLine*>(Line(*view, name));
    EXPECT_EQ(line->StageOfTag(), TargetStage::Ignored) << name;
  }
  EXPECT_TRUE(ProjectIsInStep(*view));

  // While a build runs the finder's step passes over the lines.
  view->BuildCommander()->state = int32_t(BuildState::MakeCompile);
  int32_t index = 0;
  while (view->CheckNextLineKind(&index)) {
  }
  // The index counts file lines, not rows, so it ends at 3 with b1.c included, although its group
  // is closed.
  EXPECT_EQ(index, 3);
  view->BuildCommander()->state = 0;
}

}  // namespace
