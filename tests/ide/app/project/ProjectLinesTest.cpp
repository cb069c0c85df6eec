// The rows that every project line shares, and the group rows: their texts, their records in the
// project file, their counts, and what they draw.
#include "ide/app/project/ProjectLines.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ide/app/project/FileLines.h"
#include "ide/app/project/KzBlockFile.h"
#include "ide/app/project/KzProjectView.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/Menu.h"
#include "platform/storage/Entry.h"
#include "tests/platform/driver/Driver.h"

namespace {

// The switch to kilobytes comes one step before six digits: 99998 still shows in full, while 99999
// / 1024 = 97.6 is cut, not rounded, to "97K". A size of -1 means not known, so it must not reach
// the division.
TEST(ProjectLineTest, SizesShowAsNumbersKilobytesOrNotKnown) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "0"}, {99998, "99998"}, {99999, "97K"}, {1 << 20, "1024K"}, {-1, "n/a"},
  };
  for (auto [size, text] : cases) EXPECT_STREQ(ProjectLine_SizeText(size).data, text) << size;
}

// The test owns every file line and its source file through fileLines, and frees them in TearDown.
// Groups are made in the test bodies, so they are gone by then, and the cleanup must not follow a
// line's group pointer.
class ProjectLinesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = std::filesystem::temp_directory_path() / "lines-XXXXXX";
    // mkdtemp replaces the six X's inside the buffer of name and returns a pointer to it, so root
    // has to take its copy before name goes out of scope.
    root = mkdtemp(name.data());
  }
  void TearDown() override {
    for (int32_t i = 0; i < fileLines.CountItems(); ++i) {
      auto* line = static_cast<KzSourceFileLine*>(fileLines.ItemAt(i));
      // The file goes first because its pointer is read out of the line.
      delete line->file;
      delete line;
    }
    std::filesystem::remove_all(root);
  }

  // Appends at the end of fileLines, so a test with several groups must add all lines of one group
  // before those of the next, or the groups' runs would interleave.
  KzSourceFileLine* AddLine(KzSectionLine* group, const std::string& name) {
    const std::string path = root + "/" + name;
    std::ofstream(path) << "int x;\n";
    QoEntry entry(path.c_str());
    auto* line = new KzSourceFileLine(&entry, false, group, &view, nullptr, nullptr);
    // The line goes into the list before the group hears of it: AddLine gets only the line, and
    // whether it is the group's first depends on its place in the list.
    fileLines.AddItem(line);
    group->AddLine(line);
    return line;
  }

  // The group as the reader gets it back from its 'Sect' block.
  std::unique_ptr<KzSectionLine> RoundTrip(KzSectionLine* group) {
    // Checks here are EXPECT, not ASSERT, since a fatal check can only return from a function
    // without a result.
    const std::string path = root + "/groups.proj";
    // Creates the file, or empties the one left by an earlier call. The braces matter: with
    // parentheses this would declare a new variable called path.
    std::ofstream{path};
    entry_ref ref;
    EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), QO_OK);
    {
      // The writer has a scope of its own, so it is closed and destroyed before a second block
      // file opens the same path.
      KzBlockFile file(&ref);
      EXPECT_EQ(file.CreateFile(), 0);
      EXPECT_EQ(file.OpenForWrite(0, 0), 0);
      EXPECT_EQ(group->Write(&file), 0);
      EXPECT_EQ(file.Close(), 0);
    }
    KzBlockFile file(&ref);
    EXPECT_EQ(file.CreateFile(), 0);
    EXPECT_EQ(file.OpenForRead(0), 0);
    uint32_t tag = 0;
    // NextBlock must come before the constructor below, which reads the group from the block the
    // file then stands at.
    EXPECT_EQ(file.NextBlock(&tag), 0);
    EXPECT_EQ(tag, FourCC("Sect"));
    return std::make_unique<KzSectionLine>(&view, &fileLines, &file);
  }

  Driver driver;  // before the project view, which is a view
  std::string root;
  KzProjectView view{QoRect(0, 0, 300, 300), "", true};
  KzList<KzProjectLine*> fileLines{50};
};

// A name of 64 characters fills its field in the record with no room for a NUL, yet it is compared
// as a C string, so the group read back must end it itself. The 67-character case loses just its
// "cut".
TEST_F(ProjectLinesTest, AGroupsNameComesBackWholeUpTo64Characters) {
  const std::string longest(64, 'g');
  const std::pair<std::string, std::string> cases[] = {
      {"Sources", "Sources"},
      {longest, longest},
      {longest + "cut", longest},
  };
  for (const auto& [name, stored] : cases) {
    KzSectionLine group(&view, &fileLines);
    group.SetName(name.c_str());
    // A new group is expanded, so only false shows that the flag was really read; -1 likewise
    // checks that an unknown size keeps its sign.
    group.expanded = false;
    group.codeSize = 4096;
    group.dataSize = -1;
    auto copy = RoundTrip(&group);
    EXPECT_EQ(copy->name.data, stored);
    EXPECT_FALSE(copy->expanded);
    EXPECT_EQ(copy->codeSize, 4096);
    EXPECT_EQ(copy->dataSize, -1);
    EXPECT_EQ(copy->fileCount, 0);  // the reader counts the lines that follow
    EXPECT_EQ(copy->group, copy.get());
  }
}

TEST_F(ProjectLinesTest, AGroupNamesTheFirstOfItsRunOfLines) {
  KzSectionLine first(&view, &fileLines);
  KzSectionLine second(&view, &fileLines);
  EXPECT_STREQ(first.Name(), "New Group");
  EXPECT_TRUE(first.expanded);
  KzSourceFileLine* a = AddLine(&first, "a.c");
  KzSourceFileLine* b = AddLine(&first, "b.c");
  KzSourceFileLine* c = AddLine(&second, "c.c");
  EXPECT_EQ(first.firstLine, a);
  EXPECT_EQ(first.fileCount, 2);
  EXPECT_EQ(c->group, &second);
  // A line put before the first becomes the first.
  const std::string path = root + "/z.c";
  std::ofstream(path) << "";
  QoEntry entry(path.c_str());
  auto* z = new KzSourceFileLine(&entry, false, &first, &view, nullptr, nullptr);
  fileLines.AddItem(z, 0);
  first.AddLine(z);
  EXPECT_EQ(first.firstLine, z);
  // RemoveLine changes the group alone. The line stays in fileLines, from which the next line of
  // the run becomes the first: z gives way to a, then a to b, and the count goes 3, 2, 1. TearDown
  // still frees z and a.
  first.RemoveLine(z);
  EXPECT_EQ(first.firstLine, a);
  first.RemoveLine(a);
  EXPECT_EQ(first.firstLine, b);
  EXPECT_EQ(first.fileCount, 1);
}

// The labels of a pop-up menu, "-" for a separator.
std::vector<std::string> Labels(const QoMenu& menu) {
  std::vector<std::string> labels;
  for (int32_t i = 0; i < menu.CountItems(); ++i) {
    labels.push_back(dynamic_cast<QoSeparatorItem*>(menu.ItemAt(i)) ? "-"
                                                                    : menu.ItemAt(i)->Label());
  }
  return labels;
}

TEST_F(ProjectLinesTest, PopupMenusListTheFilesThatCanBeLocated) {
  KzSectionLine group(&view, &fileLines);
  KzSourceFileLine* main = AddLine(&group, "main.c");
  AddLine(&group, "gone.c");
  AddLine(&group, "util.c");
  // Removed only after its line was made, so the group still counts three lines while the menu can
  // offer two.
  std::filesystem::remove(root + "/gone.c");
  QoMenu groupMenu("header");
  group.FillPopupMenu(&groupMenu);
  EXPECT_EQ(Labels(groupMenu), (std::vector<std::string>{"main.c", "util.c"}));
  EXPECT_EQ(groupMenu.ItemAt(0)->Message()->what, FourCC("OpFi"));

  // A file's menu: Touch, then its headers, the system's first and between '<' and '>'.
  std::vector<std::unique_ptr<KzSourceFile>> headers;
  for (const auto& [name, system] : {std::pair{"a.h", false}, {"stdio.h", true}, {"b.h", false}}) {
    const std::string path = root + "/" + name;
    std::ofstream(path) << "";
    // The headers belong to this vector; the dependency list of main.c only points at them.
    headers.push_back(std::make_unique<KzSourceFile>(path.c_str(), system, false, name, nullptr));
    main->dependencies.AddFile(headers.back().get());
  }
  std::filesystem::remove(root + "/b.h");
  QoMenu fileMenu("header");
  main->FillPopupMenu(&fileMenu);
  EXPECT_EQ(Labels(fileMenu), (std::vector<std::string>{"Touch", "-", "<stdio.h>", "a.h"}));
  const char* touched = nullptr;
  EXPECT_EQ(fileMenu.ItemAt(0)->Message()->FindString("File", &touched), QO_OK);
  EXPECT_STREQ(touched, "main.c");
  // main.c's line lives until TearDown, but the headers are freed when this test returns, so its
  // list must let go of them first.
  main->dependencies.MakeEmpty();
}

TEST_F(ProjectLinesTest, FileRowsClaimTheirBoxAndContextClicks) {
  // The columns must be set before the layout is read, as the box's place follows from the width.
  SetProjectColumns(300);
  KzSectionLine group(&view, &fileLines);
  KzSourceFileLine* line = AddLine(&group, "main.c");
  const QoRect row(0, 32, 299, 47);
  // The box in the layout is relative to its row. At width 300 its left is 284, so this point is
  // (286, 35), three pixels below the row's top at 32. The last case, (286, 3), would hit the box
  // if the row's top were not taken into account.
  const QoPoint box(ProjectLine_Layout().popupBox.left + 2, 32 + 3);
  const QoPoint name(40, 40);
  const struct {
    QoPoint where;
    uint32_t modifiers, buttons;
    bool claimed;
  } cases[] = {
      {box, 0, 1, true},         {name, 0, 1, false},
      {name, 0, 2, true},        {name, 0x01, 2, false},  // shift with the secondary button
      {name, 0x04, 1, true},                              // Control with the primary button
      {{box.x, 3}, 0, 1, false},                          // the box of another row
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.where.x << "," << test.where.y << " " << test.modifiers
                                    << " " << test.buttons);
    EXPECT_EQ(line->ClaimsClick(row, test.where, false, test.modifiers, test.buttons),
              test.claimed);
  }
  // A group row shares the box but, unlike a file row, leaves a secondary click on its name
  // unclaimed.
  EXPECT_TRUE(group.ClaimsClick(row, box, false, 0, 1));
  EXPECT_FALSE(group.ClaimsClick(row, name, false, 0, 2));
}

// The rows drawn into a bitmap, as the project list draws them: what lands where.
class ProjectRowDrawingTest : public ProjectLinesTest {
 protected:
  // The base fixture is built first, so the driver already exists when the bitmap and its view are
  // made.
  ProjectRowDrawingTest() { bitmap.AddChild(canvas); }

  rgb_color At(float x, float y) {
    // Each pixel takes four bytes, stored blue, green, red, and the fourth is ignored. Nothing
    // checks the range, so the point must lie within the bitmap.
    const uint8_t* bits = bitmap.Bits() + int(y) * bitmap.BytesPerRow() + 4 * int(x);
    return {bits[2], bits[1], bits[0]};
  }
  // Both edges are included: {0, 0, 7, 11} covers 8 by 12 pixels. Any shade other than pure white
  // counts as ink.
  bool InkIn(QoRect area) {
    for (float y = area.top; y <= area.bottom; ++y) {
      for (float x = area.left; x <= area.right; ++x) {
        if (At(x, y) != kWhite) return true;
      }
    }
    return false;
  }

  static constexpr rgb_color kWhite = {255, 255, 255};
  static constexpr float kWidth = 300;
  // Room for three rows of 16 pixels; the tests draw two and leave the third to show that nothing
  // spills over.
  QoBitmap bitmap{{0, 0, kWidth - 1, 47}, QO_RGB_32_BIT, true};
  QoView* canvas = new QoView(bitmap.Bounds(), "", QO_FOLLOW_NONE, 0);
};

TEST_F(ProjectRowDrawingTest, RowsDrawNamesSizesBoxesAndTriangles) {
  SetProjectColumns(kWidth);
  const ProjectLineLayout& layout = ProjectLine_Layout();
  EXPECT_EQ(layout.dataRight, kWidth - 20);
  EXPECT_EQ(layout.codeRight, kWidth - 60);
  EXPECT_EQ(layout.nameRight, kWidth - 100);
  EXPECT_EQ(layout.popupBox, QoRect(kWidth - 16, 1, kWidth - 7, 10));

  KzSectionLine group(&view, &fileLines);
  group.SetName("Sources");
  // At 82 characters the name cannot fit between x = 22 and the name column's edge at 200, so it
  // has to be cut.
  KzSourceFileLine* line = AddLine(&group, std::string(80, 'n') + ".c");
  line->codeSize = 123456;
  line->dataSize = -1;
  line->compiling = true;
  const QoRect groupRow(0, 0, kWidth - 1, 15);
  const QoRect fileRow(0, 16, kWidth - 1, 31);
  const QoRect update = bitmap.Bounds();
  group.Draw(groupRow, update, canvas);
  line->Draw(fileRow, update, canvas);
  bitmap.Lock();
  bitmap.Unlock();

  // The group's triangle, its name and its box.
  EXPECT_TRUE(InkIn({0, 0, 7, 11}));
  EXPECT_TRUE(InkIn({12, 4, 60, 12}));
  EXPECT_EQ(At(layout.popupBox.left, layout.popupBox.top), rgb_color({0, 0, 0, 255}));
  // The file's compile mark, its name cut at the name column, its sizes, its box.
  EXPECT_TRUE(InkIn({5, 17, 14, 26}));
  EXPECT_TRUE(InkIn({22, 18, layout.nameRight, 29}));
  // These eight pixels, 201 to 208, must be blank, so the ink found by the next check can only
  // come from the code size, between 209 and 240, and not from an overlong name.
  EXPECT_FALSE(InkIn({layout.nameRight + 1, 18, layout.nameRight + 8, 29}));
  EXPECT_TRUE(InkIn({layout.nameRight + 1, 18, layout.codeRight, 29}));  // "120K"
  EXPECT_TRUE(InkIn({layout.codeRight + 1, 18, layout.dataRight, 29}));  // "n/a"
  EXPECT_TRUE(InkIn({layout.popupBox.left, 18, layout.popupBox.right, 27}));
  // Nothing below the rows.
  EXPECT_FALSE(InkIn({0, 33, kWidth - 1, 47}));
}

}  // namespace
