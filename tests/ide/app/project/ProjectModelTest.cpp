// The project document's lists and the queries over them. A seeded sequence of random projects,
// with closed and empty groups among them, is read, queried against a model of its own, edited by
// every edit operation there is, and kept in step throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/ProjectMessages.h"
#include "ide/app/services/FindDefinition.h"
#include "platform/app/Message.h"
#include "platform/storage/EntryRef.h"
#include "tests/ide/app/project/ProjectFixtures.h"
#include "tests/platform/driver/Driver.h"

using namespace project_fixtures;

namespace {

// Makes one to six groups: the edits below draw a group by a remainder of the group count, and the
// row checks clamp to the last row, so a project without a group would not do. The generator is
// shared with the edits, so a draw added or dropped here changes the rest of the seeded sequence.
FixtureProject RandomProject(std::mt19937& random) {
  FixtureProject project;
  const int groups = 1 + int(random() % 6);
  int number = 0;
  for (int g = 0; g < groups; ++g) {
    FixtureGroup group;
    group.name = "G" + std::to_string(g);
    group.expanded = random() % 3 != 0;
    // Two draws can leave a group empty: the first in one of four cases, the second in one of
    // eight of the others, together 1/4 + 3/4 * 1/8 = 11/32.
    const int files = random() % 4 == 0 ? 0 : int(random() % 8);
    for (int i = 0; i < files; ++i) {
      FixtureFile file;
      // The number runs on across the groups, so no two files share a name and a lookup by name
      // has one right answer.
      file.name = "f" + std::to_string(number++) + ".c";
      file.touched = random() % 2;
      group.files.push_back(file);
    }
    project.groups.push_back(group);
  }
  return project;
}

// What the project holds, as the model sees it: per group its row and its first file's index.
struct Layout {
  // The row is that of the group's own line; firstIndex counts in project order, where the files
  // of closed groups keep their places.
  struct Group {
    int32_t row;
    int32_t firstIndex;
    int32_t count;
    bool expanded;
  };
  std::vector<Group> groups;
  std::vector<int32_t> rowOfFile;   // -1 for a file of a closed group
  std::vector<int32_t> groupOfRow;  // the group index of each row
  std::vector<bool> rowIsGroup;
  int32_t files = 0;
};

// Lays the project out independently of the view. A closed group of 3 files followed by an open
// one of 2 gives the groups rows 0 and 1 and first indexes 0 and 3, rowOfFile {-1, -1, -1, 2, 3}
// and groupOfRow {0, 1, 1, 1}.
Layout LayoutOf(const FixtureProject& project) {
  Layout layout;
  for (size_t g = 0; g < project.groups.size(); ++g) {
    const FixtureGroup& group = project.groups[g];
    const int32_t count = int32_t(group.files.size());
    // The size is read before the group's own entry goes in, which makes it the group's row; a
    // file's row below is found the same way.
    layout.groups.push_back(
        {int32_t(layout.groupOfRow.size()), layout.files, count, group.expanded});
    layout.groupOfRow.push_back(int32_t(g));
    layout.rowIsGroup.push_back(true);
    for (int32_t i = 0; i < count; ++i) {
      layout.rowOfFile.push_back(group.expanded ? int32_t(layout.groupOfRow.size()) : -1);
      if (group.expanded) {
        layout.groupOfRow.push_back(int32_t(g));
        layout.rowIsGroup.push_back(false);
      }
    }
    layout.files += count;
  }
  return layout;
}

// Asks each query for arguments inside and just outside its range and compares the answers with
// the layout. The lock is held throughout, so the expected pointers and the answers come from one
// state of the lists. The project needs a group: with no rows the clamp's upper bound would be -1,
// below its lower one.
void ExpectQueriesFollow(KzProjectView& view, const FixtureProject& project) {
  const QoAutolock held(view.FileListLock());
  const Layout layout = LayoutOf(project);
  const int32_t rows = int32_t(layout.groupOfRow.size());
  // A failure here leaves this function but not its caller; the loops below index the layout by
  // row and rely on the count.
  ASSERT_EQ(view.CountRows(), rows);

  for (int32_t i = -3; i < layout.files + 3; ++i) {
    // An index out of range means the nearest file: with 5 files, -3 gives file 0 and 7 gives file
    // 4. Without files there is nothing to clamp to, and the answer is null.
    KzProjectLine* expected =
        layout.files ? view.FileLines().ItemAt(std::clamp(i, 0, layout.files - 1)) : nullptr;
    EXPECT_EQ(view.FileAt(i), expected) << "file " << i;
  }
  for (int32_t i = 0; i < layout.files; ++i) {
    EXPECT_EQ(view.RowOfFile(i), layout.rowOfFile[i]) << "row of file " << i;
  }
  for (int32_t row = -1; row < rows + 2; ++row) {
    const int32_t clamped = std::clamp(row, 0, rows - 1);
    KzSectionLine* group = view.Groups().ItemAt(layout.groupOfRow[clamped]);
    EXPECT_EQ(view.GroupOfRow(row), group) << "group of row " << row;
    // Unlike the group of a row, which clamps, the group line is looked up at the exact row: -1
    // and rows give null.
    const bool isGroup = row >= 0 && row < rows && layout.rowIsGroup[row];
    EXPECT_EQ(view.GroupLineAtRow(row), isGroup ? group : nullptr) << "group line " << row;
  }

  // Where a file inserted at a row of a group goes in project order.
  for (size_t g = 0; g < layout.groups.size(); ++g) {
    const Layout::Group& group = layout.groups[g];
    KzSectionLine* line = view.Groups().ItemAt(int32_t(g));
    // Runs from the row below the group line to the one after its last file. A closed group is
    // asked about as many rows, though they show other lines or none.
    for (int32_t row = group.row + 1; row <= group.row + 1 + group.count; ++row) {
      int32_t expected = group.firstIndex;  // a closed or an empty group
      if (group.count > 0 && group.expanded) {
        // With an open group at row 4 whose 3 files start at index 6, rows 5 to 8 give 6 to 9, and
        // 9 is the place after its last file.
        expected = std::clamp(row - (group.row + 1) + group.firstIndex, 0, layout.files);
      }
      EXPECT_EQ(view.FilePositionForRow(line, row), expected) << "group " << g << " row " << row;
    }
  }

  for (const FixtureGroup& group : project.groups) {
    for (const FixtureFile& file : group.files) {
      KzProjectLine* found = nullptr;
      EXPECT_TRUE(view.FindLineByName(file.name.c_str(), &found));
      EXPECT_STREQ(found ? found->Name() : "", file.name.c_str());
    }
  }
  EXPECT_FALSE(view.FindLineByName("nowhere.c", nullptr));
}

class ProjectModelTest : public ::testing::Test {
 protected:
  std::unique_ptr<KzProjectView> Open(const std::string& bytes) {
    return OpenProject(folder_, bytes);
  }

  // The views are locals of the test bodies, so the driver and the folder are still there when a
  // view is torn down.
  Driver driver_;
  TempFolder folder_;
  // Numbers the files made by both adding edits, so their names stay unique within a test, as the
  // lookup by name needs.
  int added_ = 0;
};

TEST_F(ProjectModelTest, NewProjectHasOneEmptyGroup) {
  KzProjectView view(QoRect(0, 0, 300, 400), "Project List");
  view.InitNewProject();
  EXPECT_TRUE(ProjectIsInStep(view));
  ASSERT_EQ(view.Groups().CountItems(), 1);
  EXPECT_STREQ(view.Groups().ItemAt(0)->Name(), "New Group");
  EXPECT_EQ(view.FileAt(0), nullptr);
  EXPECT_EQ(view.FileAt(-5), nullptr);
  // The project has the one row 0, so row 7 falls back to its last group.
  EXPECT_EQ(view.GroupOfRow(7), view.Groups().ItemAt(0));
  EXPECT_EQ(view.FilePositionForRow(view.Groups().ItemAt(0), 1), 0);
}

// Nothing is expected in so many words: the test passes when five views can be destroyed, without
// a crash or a hang, right after their workers were given 200 files to look for and a text to
// search that none of them holds.
TEST_F(ProjectModelTest, ClosingWhileItsWorkersRunEndsThemBeforeTheLists) {
  std::filesystem::create_directories(folder_.Path() / "sources");
  for (int i = 0; i < 200; ++i) folder_.File("sources/f" + std::to_string(i) + ".c", "int x;\n");
  FixtureProject project;
  project.projectPaths = {(folder_.Path() / "sources").string()};
  FixtureGroup group;
  for (int i = 0; i < 200; ++i) {
    FixtureFile file;
    file.name = "f" + std::to_string(i) + ".c";
    group.files.push_back(file);
  }
  project.groups.push_back(group);
  const std::string bytes = ProjectV3(project);
  for (int round = 0; round < 5; ++round) {
    auto view = Open(bytes);  // the finder runs
    QoMessage find(kFindDefinition);
    find.AddString("Text", "undefined_anywhere");
    view->StartFindDefinition(&find);
    // A second request while the search runs is not taken.
    view->StartFindDefinition(&find);
    view.reset();
  }
}

// Every edit operation of the project, applied to the view at a random place. Each must leave
// the lists in step.
using Edit = std::function<void(std::unique_ptr<KzProjectView>&, std::mt19937&)>;

// The project as the view holds it now, for the queries to be checked against.
FixtureProject ModelOf(KzProjectView& view) {
  // Reads the files group by group with one running position, because the view keeps them in a
  // single list in group order. As the model comes from the view, checks against it show that the
  // queries agree with the lists, not that an edit did what its name says. The touched flags are
  // left out, since the layout does not use them.
  FixtureProject project;
  const QoAutolock held(view.FileListLock());
  int32_t position = 0;
  for (int32_t g = 0; g < view.Groups().CountItems(); ++g) {
    KzSectionLine* line = view.Groups().ItemAt(g);
    FixtureGroup group;
    group.name = line->Name();
    group.expanded = line->expanded;
    for (int32_t i = 0; i < line->fileCount; ++i) {
      FixtureFile file;
      file.name = view.FileLines().ItemAt(position++)->Name();
      group.files.push_back(file);
    }
    project.groups.push_back(group);
  }
  return project;
}

// Gives -1 up to the row count, so with 5 rows -1 to 5: the places before the first and after the
// last row are drawn too.
int32_t RandomRow(KzProjectView& view, std::mt19937& random) {
  return int32_t(random() % uint32_t(view.CountRows() + 1)) - (random() % 8 == 0 ? 1 : 0);
}

// Some files or groups of the project, or both, each once, in a random order.
std::vector<KzProjectLine*> RandomLines(KzProjectView& view, std::mt19937& random, bool files,
                                        bool groups) {
  std::vector<KzProjectLine*> lines;
  if (files) {
    for (int32_t i = 0; i < view.FileLines().CountItems(); ++i) {
      if (random() % 3 == 0) lines.push_back(view.FileLines().ItemAt(i));
    }
  }
  if (groups) {
    for (int32_t i = 0; i < view.Groups().CountItems(); ++i) {
      if (random() % 3 == 0) lines.push_back(view.Groups().ItemAt(i));
    }
  }
  std::shuffle(lines.begin(), lines.end(), random);
  return lines;
}

void DropLines(KzProjectView& view, std::mt19937& random, bool files, bool groups) {
  const std::vector<KzProjectLine*> lines = RandomLines(view, random, files, groups);
  if (lines.empty()) return;
  QoMessage drag(kRowDragMessage);
  for (KzProjectLine* line : lines) drag.AddPointer("ProjLine", line);
  // The type follows from what was asked for, not from what was drawn, so a drag of type 3 may
  // turn out to hold files alone or groups alone.
  drag.AddInt32("DragType", files && groups ? 3 : groups ? 2 : 1);
  view.DropRows(&drag, RandomRow(view, random));
}

TEST_F(ProjectModelTest, RandomProjectsAndEditsStayInStep) {
  // Each edit gets the owning pointer by reference, so that reopening can put another view in its
  // place.
  const std::vector<std::pair<const char*, Edit>> edits = {
      {"save and reopen",
       [this](std::unique_ptr<KzProjectView>& view, std::mt19937&) {
         const std::string path = (folder_.Path() / "saved.proj").string();
         {
           // The old view's lock is released before the project is opened again.
           const QoAutolock held(view->FileListLock());
           ASSERT_EQ(WriteProject(*view, path), QO_OK);
         }
         const std::string saved = ReadBytes(path);
         auto reopened = Open(saved);
         const QoAutolock held(reopened->FileListLock());
         ASSERT_EQ(WriteProject(*reopened, path), QO_OK);
         // Writing what was just read must give the same bytes, so nothing is lost or reordered on
         // the way through the reader.
         EXPECT_EQ(ReadBytes(path), saved);
         // Destroys the old view. The lock still held belongs to the reopened one, which lives on
         // in the caller's pointer and so outlasts the guard.
         view = std::move(reopened);
       }},
      {"reset file paths",
       [](std::unique_ptr<KzProjectView>& view, std::mt19937&) { view->ResetFilePaths(); }},
      {"drop new files",
       [this](std::unique_ptr<KzProjectView>& view, std::mt19937& random) {
         QoMessage drop(kFileDropMessage);
         for (uint32_t i = 0, n = 1 + random() % 3; i < n; ++i) {
           entry_ref ref;
           const std::string name = "added/n" + std::to_string(added_++) + ".c";
           ASSERT_EQ(get_ref_for_path(folder_.File(name, "int n;\n").c_str(), &ref), QO_OK);
           drop.AddRef("refs", &ref);
         }
         const int32_t row = RandomRow(*view, random);
         // Row -1 becomes a point above the list; other rows are hit one unit below their top
         // edge, and the row may be the one after the last.
         view->AddRefsAt(&drop, QoPoint(3, row < 0 ? -5 : view->RowFrame(row).top + 1));
       }},
      {"add a file by script",
       [this](std::unique_ptr<KzProjectView>& view, std::mt19937& random) {
         QoMessage create(FourCC("cre+"));
         const std::string name = "added/s" + std::to_string(added_++) + ".c";
         create.AddString("data", folder_.File(name, "int s;\n").c_str());
         // Ranges from -1 to the file count: with 5 files, a remainder of 0 to 6 less one gives -1
         // to 5.
         const int32_t index = int32_t(random() % uint32_t(view->FileLines().CountItems() + 2)) - 1;
         EXPECT_EQ(view->CreateFileByScript(&create, nullptr, index), QO_OK);
       }},
      {"remove the selection",
       [](std::unique_ptr<KzProjectView>& view, std::mt19937& random) {
         // Opening or closing a group leaves a row selected, so the selection is cleared before a
         // new one is drawn. The new one may mix groups with their own files, or be empty.
         view->SelectAll(false);
         for (int32_t row = 0; row < view->CountRows(); ++row) {
           if (random() % 4 == 0) view->SelectRow(row, true, true);
         }
         view->RemoveSelectedItems();
       }},
      {"remove a file",
       [](std::unique_ptr<KzProjectView>& view, std::mt19937& random) {
         // An index past the end means the last file, so with 12 files the draws 11 to 49 all
         // remove that one. Null comes back when the project has no file.
         if (KzProjectLine* line = view->FileAt(int32_t(random() % 50))) {
           view->RemoveFileLine(line, true);
         }
       }},
      {"remove a group",
       [](std::unique_ptr<KzProjectView>& view, std::mt19937& random) {
         // The remainder needs a count above zero, so the project must still have a group after
         // its last one was removed.
         const int32_t count = view->Groups().CountItems();
         view->RemoveGroup(view->Groups().ItemAt(int32_t(random() % uint32_t(count))), true);
       }},
      {"split a group", [](std::unique_ptr<KzProjectView>& view,
                           std::mt19937& random) { view->SplitGroupAt(RandomRow(*view, random)); }},
      {"open or close a group",
       [](std::unique_ptr<KzProjectView>& view, std::mt19937& random) {
         KzSectionLine* group =
             view->Groups().ItemAt(int32_t(random() % uint32_t(view->Groups().CountItems())));
         // The command works on the selection, so the group is selected first. Which command is
         // sent does not depend on the group's state, so a closed group may be told to close.
         view->SelectRow(view->Items()->IndexOf(group), false, true);
         view->ExpandOrCollapseGroup(random() % 2 ? FourCC("CMLa") : FourCC("CMRa"));
       }},
      {"move files", [](std::unique_ptr<KzProjectView>& view,
                        std::mt19937& random) { DropLines(*view, random, true, false); }},
      {"move groups", [](std::unique_ptr<KzProjectView>& view,
                         std::mt19937& random) { DropLines(*view, random, false, true); }},
      {"move files and groups", [](std::unique_ptr<KzProjectView>& view,
                                   std::mt19937& random) { DropLines(*view, random, true, true); }},
  };

  // The fixed seed repeats the same sequence on each run, and the traces name the round and the
  // edit at which it failed.
  std::mt19937 random(20261229);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    const FixtureProject project = RandomProject(random);
    auto view = Open(ProjectV3(project));
    ASSERT_TRUE(ProjectIsInStep(*view));
    // Here the expectation is the project as it was written, so this check covers the reader as
    // well; after an edit the model is read from the view.
    ExpectQueriesFollow(*view, project);
    for (int step = 0; step < 12; ++step) {
      const auto& [what, edit] = edits[random() % edits.size()];
      SCOPED_TRACE(what);
      edit(view, random);
      // Comes before the model is built, which walks the file list by the groups' counts and would
      // go wrong on lists out of step.
      ASSERT_TRUE(ProjectIsInStep(*view));
      ExpectQueriesFollow(*view, ModelOf(*view));
    }
  }
}

}  // namespace
