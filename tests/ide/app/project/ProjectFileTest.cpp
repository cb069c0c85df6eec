// The project file: a project is read and written to the byte, the older formats are read and
// brought up to date, and a damaged or foreign file is reported once and never saved over.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

#include "ide/app/project/FileLines.h"
#include "ide/app/project/KzBlockFile.h"
#include "ide/app/project/KzProjectView.h"
#include "tests/ide/app/project/ProjectFixtures.h"
#include "tests/platform/driver/Driver.h"

using namespace project_fixtures;

namespace {

// The whole text of the alert; AnswerAlert returns what it found, and the comparison is exact.
constexpr char kCorrupt[] = "This project may be corrupt.";

// 300 lines in seven groups, a closed one and an empty one among them; two lines carry browse
// data of 40,000 bytes, more than the block file's window and the tools' area.
FixtureProject LargeProject(const TempFolder& folder) {
  FixtureProject project;
  // The folders are created so that the access paths lead to something when the project is read.
  std::filesystem::create_directories(folder.Path() / "system");
  std::filesystem::create_directories(folder.Path() / "sources");
  project.systemPaths = {(folder.Path() / "system").string()};
  project.projectPaths = {(folder.Path() / "sources").string()};
  // The block is 104 bytes long, and the third number of its header is that same length. The
  // filler is not zero, so lost bytes would be noticed.
  std::string fileSets(80 + 24, '\x5a');
  const int32_t header[3] = {2, 1, int32_t(fileSets.size())};
  std::memcpy(fileSets.data(), header, sizeof header);
  project.fileSets = fileSets;

  // The sizes add up to 300. Groups 2 and 5 are closed, the one empty and the other with 45 files,
  // which is where the row count in the first test comes from.
  const int sizes[] = {60, 50, 0, 80, 40, 45, 25};
  // Runs on across the groups, so every name is different and a file's number is also its index in
  // the flat list.
  int number = 0;
  for (int g = 0; g < 7; ++g) {
    FixtureGroup group;
    group.name = "Group " + std::to_string(g);
    group.expanded = g != 2 && g != 5;
    group.codeSize = g * 100;
    for (int i = 0; i < sizes[g]; ++i, ++number) {
      FixtureFile file;
      file.name = "file" + std::to_string(number) + ".c";
      // Every seventeenth file, beginning with number 0, has a negative size, so that the sign has
      // to survive reading and writing too.
      file.codeSize = number % 17 == 0 ? -1 : number * 13;
      file.dataSize = number * 3;
      file.touched = number % 3 == 0;
      file.lastCompile = 1700000000 + number;
      if (number % 4 == 0) file.dependencies = {{"common.h", false}, {"stdio.h", true}};
      // File 7 is in the first group. File 250 is in group 5, which holds 230 to 274 and is
      // closed, so the large data is also read for a line without a row.
      if (number == 7 || number == 250) {
        file.browse.resize(40000);
        // Neighbouring bytes differ and the pattern repeats only after 256, while the file's
        // number shifts its start. Data that is displaced or given to the wrong file therefore
        // shows.
        for (size_t b = 0; b < file.browse.size(); ++b) file.browse[b] = char(b * 7 + number);
      }
      group.files.push_back(file);
    }
    project.groups.push_back(group);
  }
  return project;
}

// Two ways in: Open for files that should be read without complaint, OpenDamaged for those that
// must raise the alert. Save writes the view again, so that the bytes can be compared.
class ProjectFileTest : public ::testing::Test {
 protected:
  std::unique_ptr<KzProjectView> NewView() {
    return std::make_unique<KzProjectView>(QoRect(0, 0, 300, 400), "Project List");
  }

  std::unique_ptr<KzProjectView> Open(const std::string& bytes) {
    return OpenProject(folder_, bytes);
  }

  // Opens a file that is not a sound project: it must say so once, and only once.
  std::unique_ptr<KzProjectView> OpenDamaged(const std::string& bytes) {
    const std::string path = folder_.File("damaged.proj", bytes);
    auto view = NewView();
    // The alert waits for an answer, so the reading runs on a thread of its own while this one
    // presses the button. On a single thread the two would wait for each other.
    std::thread reader([&] { ReadProject(*view, path); });
    EXPECT_EQ(driver_.AnswerAlert("OK"), kCorrupt);
    reader.join();
    // Lets the windows come to rest first; a second alert that was still on its way would
    // otherwise be overlooked.
    driver_.Settle();
    EXPECT_EQ(driver_.FindWindow("Alert"), nullptr);
    return view;
  }

  std::string Save(KzProjectView& view) {
    const std::string path = (folder_.Path() / "saved.proj").string();
    // The callers hold the view's file list lock across this call, so that the lists stand still
    // while they are written.
    EXPECT_EQ(WriteProject(view, path), QO_OK);
    return ReadBytes(path);
  }

  Driver driver_;
  TempFolder folder_;
};

TEST_F(ProjectFileTest, SavingAnOpenedProjectGivesItsBytes) {
  const std::string original = ProjectV3(LargeProject(folder_));
  auto view = Open(original);
  EXPECT_TRUE(ProjectIsInStep(*view));
  EXPECT_FALSE(view->ReadWasDamaged());
  {
    const QoAutolock held(view->FileListLock());
    EXPECT_EQ(view->FileLines().CountItems(), 300);
    EXPECT_EQ(view->Groups().CountItems(), 7);
    EXPECT_EQ(view->Groups().ItemAt(3)->fileCount, 80);
    EXPECT_EQ(view->Groups().ItemAt(2)->fileCount, 0);
    // The files of the closed groups have no rows.
    EXPECT_EQ(view->CountRows(), 7 + 300 - 45);
    auto* browsed = static_cast<KzSourceFileLine*>(view->FileAt(250));
    EXPECT_EQ(browsed->browseSize, 40000);
    EXPECT_EQ(view->SystemPaths().CountItems(), 1);
    EXPECT_EQ(view->FileSetSize(), 104);
    EXPECT_EQ(view->TargetRows().size(), SourceRows().size());
    EXPECT_EQ(view->BuildExtrasRecord().concurrentCompiles, 2);
    EXPECT_STREQ(view->FontRecord().family, "Fixture Mono");
  }
  // The inner block has let go of the lock by now; it is taken again for the writing.
  const QoAutolock held(view->FileListLock());
  const std::string saved = Save(*view);
  ASSERT_EQ(saved.size(), original.size());
  // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both files in full when they
  // differ.
  EXPECT_TRUE(saved == original) << "the saved project differs from the one opened";
}

TEST_F(ProjectFileTest, ProjectWithoutGroupsIsTheSettingsBlockAlone) {
  FixtureProject project;
  project.groups.push_back({});  // read back as its one group
  auto view = Open(ProjectV3(project));
  EXPECT_TRUE(ProjectIsInStep(*view));
  EXPECT_EQ(view->CountRows(), 1);

  // The writer of a project whose every group went writes 'KIDE' { 'DPrf' { ... } } only.
  FixtureProject bare;
  const std::string settingsOnly = ProjectV3(bare);
  auto empty = NewView();
  ReadProject(*empty, folder_.File("bare.proj", settingsOnly));
  EXPECT_EQ(empty->CountRows(), 0);
  const QoAutolock held(empty->FileListLock());
  EXPECT_EQ(Save(*empty), settingsOnly);
}

// A settings block with the records that the table names replaced, and one group with a file.
std::string ProjectWithSettings(const std::string& settings) {
  Bytes out;
  // The settings are put in as finished blocks and are not checked here, which lets a case supply
  // a short or contradictory one. The group follows after DPrf is closed, as its neighbour inside
  // KIDE.
  out.Begin("KIDE").Begin("DPrf").Raw(settings).End();
  FixtureGroup group;
  FixtureFile file;
  file.name = "main.c";
  group.files.push_back(file);
  AddGroup(out, group);
  return out.End().str();
}

// Each case damages one settings record in a way that the reader must put up with: no alert, no
// damage mark, and a value for every field. What the block holds is kept where it can be used.
TEST_F(ProjectFileTest, ShortAndUntrustedRecordsKeepTheirFactoryValues) {
  struct Case {
    const char* what;
    std::string settings;
    std::function<void(KzProjectView&)> expect;
  };
  Bytes shortEditor;
  // Four bytes, four single bytes and four more make the 12. Every field behind them has to come
  // from the factory record.
  shortEditor.Begin("PrVr").Int(3).End().Begin("DEdt").Int(7).Byte(0).Byte(1).Byte(0).Byte(0);
  shortEditor.HostInt(33).End();
  Bytes shortFont;
  // The size and tab width are complete, but the block ends within the family name. The view keeps
  // the numbers and takes family and style from the fixed-width font instead of half a name.
  shortFont.Begin("PrVr").Int(3).End().Begin("DFnt").Int(7).Float(20).Int(8).Byte(1).Zeros(3);
  shortFont.Text("Cut Fam", 7).End();
  Bytes lyingCounts;
  // The counts claim 9 system paths and -4 project paths, while one project path block follows.
  // The view must count the blocks, which gives 0 and 1.
  lyingCounts.Begin("PrVr").Int(3).End().Begin("DAcc").Int(6).Byte(1).Zeros(3).Int(9).Int(-4);
  lyingCounts.End();
  AddAccessPath(lyingCounts, "PPth", "/nowhere");
  Bytes shortPath;
  // The path has no closing zero byte in the block. The reader has to supply it, or the string
  // would run on into whatever lies behind.
  shortPath.Begin("PrVr").Int(3).End().Begin("SPth").Int(0).Byte(1).Raw("/sh").End();
  Bytes negativeRows;
  negativeRows.Begin("PrVr").Int(3).End().Begin("Trgg").Int(7).Int(-1).Int(0);
  negativeRows.Text("kzldx86", 64).End();
  Bytes uncoveredRows;
  // The record announces 100 rows and the block ends long before that many, so none of them are
  // used.
  uncoveredRows.Begin("PrVr").Int(3).End().Begin("Trgg").Int(7).Int(100).Int(0);
  uncoveredRows.Text("kzldx86", 64).Zeros(140).End();

  const Case cases[] = {
      {"a 12-byte editor record takes 12 bytes, the rest factory", shortEditor.str(),
       [](KzProjectView& view) {
         const EditorPrefs& editor = view.EditorRecord();
         EXPECT_EQ(editor.useDocumentFont, 0);
         EXPECT_EQ(editor.useProjectFont, 1);
         EXPECT_EQ(editor.legacyFlashDelay, 33);
         EXPECT_EQ(editor.legacyBalanceWhileTyping, 1);  // factory
         EXPECT_EQ(editor.reserved13[1], 1);
         EXPECT_EQ(editor.version, 7);
       }},
      {"a short font record gets the fixed-width font", shortFont.str(),
       [](KzProjectView& view) {
         const FontPrefs& font = view.FontRecord();
         EXPECT_EQ(font.size, 20);
         EXPECT_EQ(font.tabSize, 8);
         EXPECT_STREQ(font.family, QoFont::Fixed().Family());
         EXPECT_STREQ(font.style, QoFont::Fixed().Style());
       }},
      {"the path counts are those of the blocks read", lyingCounts.str(),
       [](KzProjectView& view) {
         EXPECT_EQ(view.AccessPathsRecord().systemPathCount, 0);
         EXPECT_EQ(view.AccessPathsRecord().projectPathCount, 1);
         EXPECT_EQ(view.AccessPathsRecord().treatIncludesAsQuoted, 1);
       }},
      {"a short access path is zeros past its end", shortPath.str(),
       [](KzProjectView& view) {
         ASSERT_EQ(view.SystemPaths().CountItems(), 1);
         EXPECT_STREQ(view.SystemPaths().ItemAt(0)->path, "/sh");
         EXPECT_EQ(view.SystemPaths().ItemAt(0)->recursive, 1);
       }},
      {"a negative row count gives the factory table", negativeRows.str(),
       [](KzProjectView& view) { EXPECT_EQ(view.TargetRows().size(), 26u); }},
      {"rows that the block does not hold give the factory table", uncoveredRows.str(),
       [](KzProjectView& view) { EXPECT_EQ(view.TargetRows().size(), 26u); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    auto view = Open(ProjectWithSettings(test.settings));
    EXPECT_FALSE(view->ReadWasDamaged());
    EXPECT_TRUE(ProjectIsInStep(*view));
    const QoAutolock held(view->FileListLock());
    // The lock is already held here, so the checks can read the lists without taking it.
    test.expect(*view);
  }
}

TEST_F(ProjectFileTest, DamagedOrForeignFilesAreReportedOnceAndKeepWhatWasRead) {
  FixtureProject project;
  FixtureGroup group;
  for (const char* name : {"a.c", "b.c"}) {
    FixtureFile file;
    file.name = name;
    group.files.push_back(file);
  }
  project.groups.push_back(group);
  const std::string sound = ProjectV3(project);

  Bytes foreign;  // the settings, then a block that no project holds, then the group
  foreign.Begin("KIDE");
  AddSettings(foreign, project);
  foreign.Block("XXXX", "stranger");
  // This group is sound, but it stands behind the unknown block. Reading stops there, which is why
  // its two files are not expected.
  AddGroup(foreign, group);
  const std::string withForeign = foreign.End().str();
  Bytes noSettings;
  noSettings.Begin("KIDE");
  AddGroup(noSettings, group);
  noSettings.End();

  struct Case {
    const char* what;
    std::string bytes;
    int32_t lines;  // what was read before the damage
  };
  const Case cases[] = {
      {"an empty file", "", 0},
      {"a foreign block after the settings", withForeign, 0},
      // The last line loses its file reference, and with it its place in the project.
      {"a file cut in its last line", sound.substr(0, sound.size() - 40), 1},
      {"no settings block", noSettings.str(), 2},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // Each case gets a new view, but they all use the same path, so every file replaces the one
    // before.
    auto view = OpenDamaged(test.bytes);
    EXPECT_TRUE(view->ReadWasDamaged());
    const QoAutolock held(view->FileListLock());
    EXPECT_EQ(view->FileLines().CountItems(), test.lines);
  }
}

TEST_F(ProjectFileTest, ALineBeforeAnyGroupGetsOne) {
  FixtureProject project;
  Bytes out;
  out.Begin("KIDE");
  AddSettings(out, project);
  FixtureFile file;
  file.name = "stray.c";
  AddFileLine(out, file);
  auto view = Open(out.End().str());
  // A line without a group is put right while reading and is not damage, so no alert appears.
  EXPECT_FALSE(view->ReadWasDamaged());
  EXPECT_TRUE(ProjectIsInStep(*view));
  ASSERT_EQ(view->Groups().CountItems(), 1);
  // The group made for the line has the same name as one made by splitting a group in the list.
  EXPECT_STREQ(view->Groups().ItemAt(0)->Name(), "New Group");
  EXPECT_EQ(view->Groups().ItemAt(0)->fileCount, 1);
}

TEST_F(ProjectFileTest, ResolvingThePathsAgainReplacesTheFolders) {
  std::filesystem::create_directories(folder_.Path() / "system");
  FixtureProject project;
  project.systemPaths = {(folder_.Path() / "system").string()};
  project.groups.push_back({});
  auto view = Open(ProjectV3(project));
  const QoAutolock held(view->FileListLock());
  const int32_t folders = view->SystemFolders().CountItems();
  EXPECT_EQ(folders, 1);
  // Called twice on purpose: if the folders were added to the list instead of replacing it, the
  // one folder would have become three.
  view->ResolveProjectPaths();
  view->ResolveProjectPaths();
  EXPECT_EQ(view->SystemFolders().CountItems(), folders);
}

TEST_F(ProjectFileTest, WritingStopsAtTheFirstFailure) {
  FixtureProject project;
  project.groups.push_back({});
  auto view = Open(ProjectV3(project));
  // A block file that is not open for writing refuses the first block, and nothing follows.
  entry_ref ref;
  const std::string path = folder_.File("read.proj", "unchanged");
  ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), QO_OK);
  KzBlockFile file(&ref);
  // CreateFile succeeds without opening the file for writing, so the refusal comes only with the
  // first block.
  ASSERT_EQ(file.CreateFile(), KzBlockFile::kOk);
  const QoAutolock held(view->FileListLock());
  EXPECT_EQ(view->WriteProjectFile(&file), KzBlockFile::kWrongMode);
  // Closed before the bytes are read back, so that the comparison sees the finished file.
  file.Close();
  EXPECT_EQ(ReadBytes(path), "unchanged");
}

}  // namespace
