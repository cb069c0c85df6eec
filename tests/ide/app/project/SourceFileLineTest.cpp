// File lines: their blocks in the project file, their build tests, the booking of finished jobs
// while the window thread writes the project, and the lines of the other stages.
#include "ide/app/project/SourceFileLine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ide/addons/KzPlugInBuilder.h"
#include "ide/app/project/FileLines.h"
#include "ide/app/project/KzBlockFile.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/PlugInKeeper.h"
#include "platform/kernel/FourCC.h"
#include "platform/storage/Entry.h"
#include "tests/platform/driver/Driver.h"

namespace {

// A builder that answers the build test as told and counts the questions.
class FakeBuilder : public KzPlugInBuilder {
 public:
  // Calls the tests have no use for give a fixed refusal or nothing; what they steer are the build
  // test and the dependencies.
  status_t GetToolName(char*, int32_t, int32_t, int32_t) override { return QO_ERROR; }
  const char* GetLinkerName() override { return ""; }
  int32_t GetActions() override { return ToolAction::Compile; }
  int32_t GetActions2() override { return 0; }
  uint32_t IsIDEAware() override { return 0; }
  uint32_t GetPrefsType() override { return 0; }
  bool ValidatePrefs(QoMessage*) override { return false; }
  status_t BuildPrecompileArgs(QoList*, const ProjectFileRecord*) override { return QO_ERROR; }
  status_t BuildCompileArgs(QoList*, int32_t, const ProjectFileRecord*) override {
    return QO_ERROR;
  }
  status_t BuildPostLinkArgs(QoList*, const ProjectFileRecord*) override { return QO_ERROR; }
  // The hook runs after the question was put and before the answer goes back, so a test can change
  // the line at just that moment without a second thread. The count tells a "no" of the builder
  // from a question it was not asked.
  bool NeedsBuild(const ProjectFileRecord*, int32_t, int32_t, time_t) override {
    ++questions;
    if (whileAsked) whileAsked();
    return answer;
  }
  status_t ParseMessages(const char*, QoList*) override { return QO_ERROR; }
  status_t GetCodeDataSizes(const char*, int32_t*, int32_t*) override { return QO_ERROR; }
  // Fills the list whatever it answers, so that a test can see results ignored that came with an
  // error. The references are allocated here and left to the caller.
  status_t GetDependencies(const char*, QoList* refs) override {
    for (const std::string& path : dependencies) {
      auto* ref = new entry_ref;
      get_ref_for_path(path.c_str(), ref);
      refs->AddItem(ref);
    }
    return dependencyAnswer;
  }
  void GetObjectFileRef(const ProjectFileRecord*, QoList*) override {}
  void ProjectChanged(int32_t, KzProject*) override {}

  bool answer = false;
  int32_t questions = 0;
  std::function<void()> whileAsked;  // what happens elsewhere while the builder decides
  std::vector<std::string> dependencies;
  status_t dependencyAnswer = QO_ERROR;
};

// File times count nanoseconds: 1'700'000'000'000'000'500 is split into 1'700'000'000 seconds and
// 500 nanoseconds. The access time is left as it is. The file must exist, and writing it again
// afterwards would undo the time.
void SetModified(const std::string& path, FileTime time) {
  const timespec times[2] = {{0, UTIME_OMIT},
                             {time_t(FileTime_ToSeconds(time)), long(time % 1'000'000'000)}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class SourceFileLineTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = std::filesystem::temp_directory_path() / "fileline-XXXXXX";
    root = mkdtemp(name.data());
    // A line reaches the builder through its target record and that record's chain. The record is
    // shared, so a test that changes its stage or flags changes them for the lines made earlier
    // too.
    chain.plugIn = &builder;
    record.chain = &chain;
    record.row = {};
    record.row.stage = TargetStage::Compile;
  }
  void TearDown() override {
    // Runs after the test body, when the lines that point to these files are gone.
    for (KzSourceFile* file : owned) delete file;
    std::filesystem::remove_all(root);
  }

  // Writes the file anew if it exists, which also resets its modification time.
  std::string Make(const std::string& name, const std::string& content = "int x;\n") {
    const std::string path = root + "/" + name;
    std::ofstream(path) << content;
    return path;
  }

  // The line owns no file: the project's cache does, which is the test here.
  template <class Line = KzSourceFileLine>
  std::unique_ptr<Line> MakeLine(const std::string& name) {
    QoEntry entry(Make(name).c_str());
    auto line = std::make_unique<Line>(&entry, false, nullptr, &view, &record, nullptr);
    // The line makes its file in the constructor. A test that makes a line in another way has to
    // add the file to this list itself.
    owned.push_back(line->file);
    return line;
  }

  // The fixture keeps ownership; the dependency lists just borrow the pointer.
  KzSourceFile* Dependency(const std::string& name) {
    const std::string path = Make(name);
    owned.push_back(new KzSourceFile(path.c_str(), false, false, name.c_str(), nullptr));
    return owned.back();
  }

  Driver driver;  // before the project view, which is a view
  std::string root;
  KzProjectView view{QoRect(0, 0, 300, 300), "", true};
  FakeBuilder builder;
  BuilderRec chain;
  ProjectTargetRec record;
  std::vector<KzSourceFile*> owned;
};

TEST_F(SourceFileLineTest, AFileSavedAsItsCompileStartedIsBuiltAgain) {
  // The 500 nanoseconds keep the start off a whole second, so that a nanosecond earlier is still
  // the same second. A comparison in seconds would take the second case for a change.
  const FileTime start = FileTime_FromSeconds(1'700'000'000) + 500;
  struct Case {
    const char* what;
    FileTime fileTime;
    FileTime dependencyTime;  // 0: no dependency
    bool builderSays;
    bool needed;
    bool builderAsked;
  };
  // The builder is asked when the times leave the matter open. A file or dependency as new as the
  // compile's start settles it, since the compile may have read the text from before the save.
  const Case cases[] = {
      {"file at the start", start, 0, false, true, false},
      {"file a nanosecond before", start - 1, 0, false, false, true},
      {"file a second before, builder wants it", start - 1'000'000'000, 0, true, true, true},
      {"dependency at the start", start - 1, start, false, true, false},
      {"dependency before", start - 1, start - 1, false, false, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    auto line = MakeLine("main.c");
    SetModified(root + "/main.c", test.fileTime);
    if (test.dependencyTime) {
      KzSourceFile* header = Dependency("main.h");
      SetModified(root + "/main.h", test.dependencyTime);
      line->dependencies.AddFile(header);
    }
    // A new line is touched, which would decide the test before a time was compared.
    line->Untouch();
    line->lastCompile = start;
    builder.answer = test.builderSays;
    builder.questions = 0;
    EXPECT_EQ(line->NeedsCompile(), test.needed);
    // The answer is kept in the line: what needs a compile is touched afterwards.
    EXPECT_EQ(line->touched.load(), test.needed);
    EXPECT_EQ(builder.questions > 0, test.builderAsked);
  }
}

TEST_F(SourceFileLineTest, TheOtherTestsCountAnEqualTimeAsChangedToo) {
  const FileTime start = FileTime_FromSeconds(1'700'000'000);
  // The resource test is tried on a row that has this flag, with the times alone left to decide.
  record.row.flags = TargetRec::kHasResources;
  auto line = MakeLine("app.r");
  SetModified(root + "/app.r", start);
  line->Untouch();
  line->lastCompile = start;
  EXPECT_TRUE(line->ResourcesChanged());
  line->lastCompile = start + 1;
  EXPECT_FALSE(line->ResourcesChanged());

  record.row.stage = TargetStage::Precompile;
  auto header = MakeLine<KzPCHFileLine>("prefix.pch");
  SetModified(root + "/prefix.pch", start);
  header->Untouch();
  header->lastCompile = start;
  EXPECT_TRUE(header->NeedsPrecompile());
  EXPECT_TRUE(header->touched);  // the answer is kept
  // The answer before was kept as a touch, which has to go before the times can decide again.
  header->Untouch();
  header->lastCompile = start + 1;
  EXPECT_FALSE(header->NeedsPrecompile());
}

// Settings that ask for a recompile touch the lines from the window thread while a make asks
// the builder whether a line needs building; the touch must outlast the builder's "no".
TEST_F(SourceFileLineTest, ATouchWhileTheBuilderIsAskedStays) {
  // With the last compile a minute ahead, no file time can ask for a build, and the builder's "no"
  // and the touch are what remains.
  const FileTime later = FileTime_Now() + FileTime_FromSeconds(60);
  auto line = MakeLine("main.c");
  line->Untouch();
  line->lastCompile = later;
  builder.whileAsked = [&] { line->Touch(); };
  // The question under way is still answered with the builder's "no", but it must not clear the
  // touch that came meanwhile.
  EXPECT_FALSE(line->NeedsCompile());
  EXPECT_TRUE(line->touched);
  // Without the hook, the next "yes" can come from nothing but the touch that was kept.
  builder.whileAsked = nullptr;
  EXPECT_TRUE(line->NeedsCompile());

  record.row.stage = TargetStage::Precompile;
  auto header = MakeLine<KzPCHFileLine>("prefix.pch");
  header->Untouch();
  header->lastCompile = later;
  builder.whileAsked = [&] { header->Touch(); };
  EXPECT_FALSE(header->NeedsPrecompile());
  EXPECT_TRUE(header->touched);
  builder.whileAsked = nullptr;
  EXPECT_TRUE(header->NeedsPrecompile());
}

TEST_F(SourceFileLineTest, StagesAndMissingFilesDecideTheBuild) {
  auto line = MakeLine("main.c");
  line->Untouch();
  line->lastCompile = FileTime_Now() + FileTime_FromSeconds(60);
  // The target row is of the compile stage, so a precompile has nothing to do with this line, and
  // the builder is not even asked.
  EXPECT_FALSE(line->NeedsBuild(ToolAction::Precompile, ToolAction::Precompile));
  EXPECT_EQ(builder.questions, 0);
  // A dependency that is gone can't be older than the compile.
  const std::string path = root + "/gone.h";
  // Made by hand, because Dependency() would put the file on disk.
  owned.push_back(new KzSourceFile(path.c_str(), false, false, "gone.h", nullptr));
  line->dependencies.AddFile(owned.back());
  EXPECT_TRUE(line->NeedsCompile());
  // Without a builder nothing is built.
  line->targetRecord = nullptr;
  // The missing record outweighs the dependency that called for a compile just before.
  EXPECT_FALSE(line->NeedsCompile());
  EXPECT_FALSE(line->HasResources());
}

TEST_F(SourceFileLineTest, OnlyASuccessfulCompileIsBooked) {
  auto line = MakeLine("main.c");
  KzSourceFileList includes(50, true);
  includes.AddFile(Dependency("a.h"));
  // Sets by hand what the start of a job leaves in the line, as the booking goes by the kind of
  // job and its start.
  line->jobKind = ToolAction::Compile;
  line->jobStart = FileTime_FromSeconds(5000);
  // A status other than 0 books neither time, sizes nor dependencies, and the line stays touched.
  line->CompileDone(-1, 10, 20, &includes);
  EXPECT_TRUE(line->touched);
  EXPECT_EQ(line->lastCompile, 0);
  EXPECT_EQ(line->dependencies.CountItems(), 0);
  line->CompileDone(0, 10, 20, &includes);
  EXPECT_FALSE(line->touched);
  // The time booked is the start of the job and not its end, so a file saved while the compiler
  // ran counts as changed at the next make.
  EXPECT_EQ(line->lastCompile, FileTime_FromSeconds(5000));
  EXPECT_EQ(line->codeSize, 10);
  EXPECT_EQ(line->dependencies.CountItems(), 1);

  // A preprocess books nothing and keeps no browse data.
  line->jobKind = ToolAction::Preprocess;
  // Touched on purpose, so that a preprocess which cleared the mark would show.
  line->Touch();
  line->CompileDone(0, 99, 99, nullptr);
  EXPECT_TRUE(line->touched);
  EXPECT_EQ(line->codeSize, 10);
  // The block passes to the line with this call, and the test does not free it, though after a
  // preprocess the line does not keep it.
  line->SetBrowseData(std::malloc(8), 8);
  EXPECT_EQ(line->browseData, nullptr);
  EXPECT_FALSE(line->compiling);
}

// Writes the line into a project file and reads it back as the reader would.
template <class Line>
std::unique_ptr<Line> RoundTrip(KzSourceFileLine* line, const std::string& path,
                                KzProjectView* view, uint32_t* tag) {
  std::ofstream{path};  // the block file writes into a file that exists
  entry_ref ref;
  // Expectations here don't end the function, since it returns a value and the asserting macros
  // need one that returns nothing.
  EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), QO_OK);
  {
    KzBlockFile file(&ref);
    EXPECT_EQ(file.CreateFile(), 0);
    EXPECT_EQ(file.OpenForWrite(0, 0), 0);
    EXPECT_EQ(line->Write(&file), 0);
    EXPECT_EQ(file.Close(), 0);
  }
  KzBlockFile file(&ref);
  EXPECT_EQ(file.CreateFile(), 0);
  EXPECT_EQ(file.OpenForRead(0), 0);
  EXPECT_EQ(file.NextBlock(tag), 0);
  // The constructor reads the rest of the block that NextBlock() has found, in the layout of
  // format 3. The caller has to put the new line's file among the owned ones.
  return std::make_unique<Line>(nullptr, view, &file, *tag, 3);
}

TEST_F(SourceFileLineTest, ALineComesBackFromItsBlockAsItWasWritten) {
  auto line = MakeLine("main.c");
  line->codeSize = 1234;
  // A negative size shows that the sign survives the file.
  line->dataSize = -1;
  line->lastCompile = FileTime_FromSeconds(1'600'000'000);
  line->mimeType = "text/x-source-code";
  // Added out of order: the copy is expected to have a.h in front of b.h.
  line->dependencies.AddFile(Dependency("b.h"));
  line->dependencies.AddFile(Dependency("a.h"));
  const char browse[] = "browse data";
  void* data = std::malloc(sizeof browse);
  std::memcpy(data, browse, sizeof browse);
  // Browse data is dropped after a preprocess, so the kind of job is set before it is handed over.
  line->jobKind = ToolAction::Compile;
  line->SetBrowseData(data, sizeof browse);

  uint32_t tag = 0;
  auto copy = RoundTrip<KzSourceFileLine>(line.get(), root + "/p.proj", &view, &tag);
  EXPECT_EQ(tag, FourCC("Fil1"));
  ASSERT_NE(copy->file, nullptr);
  owned.push_back(copy->file);
  EXPECT_STREQ(copy->file->name.data, "main.c");
  EXPECT_TRUE(copy->touched);  // a new line must be built
  EXPECT_EQ(copy->codeSize, 1234);
  EXPECT_EQ(copy->dataSize, -1);
  EXPECT_EQ(copy->lastCompile, line->lastCompile);
  EXPECT_STREQ(copy->mimeType.data, "text/x-source-code");
  ASSERT_EQ(copy->dependencies.CountItems(), 2);
  EXPECT_STREQ(copy->dependencies.ItemAt(0)->name.data, "a.h");
  ASSERT_EQ(copy->browseSize, int32_t(sizeof browse));
  EXPECT_EQ(std::memcmp(copy->browseData, browse, sizeof browse), 0);

  // The header of the block: sizes, the dependency count, 0, the flags, the time.
  std::ifstream stored(root + "/p.proj", std::ios::binary);
  // The line's own header starts 16 bytes into the file.
  uint8_t bytes[16 + FileLineHeader::kSize];
  stored.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  // Big-endian words: 0x04D2 is 1234, all ones are -1, then 2 dependencies. The time is stored in
  // whole seconds, 0x5F5E1000 being 1'600'000'000, though the line holds nanoseconds.
  const uint8_t expected[FileLineHeader::kSize] = {0,    0, 0x04, 0xD2, 0xFF, 0xFF, 0xFF, 0xFF,
                                                   0,    0, 0,    2,    0,    0,    0,    0,
                                                   0x80, 0, 0,    1,    0x5F, 0x5E, 0x10, 0x00};
  EXPECT_EQ(std::memcmp(bytes + 16, expected, sizeof expected), 0);
}

TEST_F(SourceFileLineTest, DependenciesOfOneNameInBothTreesComeBackInTheirOrder) {
  // A project header and a system header of one name: saving what was opened gives its bytes.
  auto line = MakeLine("main.c");
  KzSourceFile* project = Dependency("types.h");
  // Two files in one folder can't share a name, so the second is made under another one and
  // renamed in memory.
  KzSourceFile* system = Dependency("sys-types.h");
  system->name = "types.h";
  system->systemTree = true;
  line->dependencies.AddFile(project);
  line->dependencies.AddFile(system);
  line->dependencies.AddFile(Dependency("a.h"));
  uint32_t tag = 0;
  auto copy = RoundTrip<KzSourceFileLine>(line.get(), root + "/p.proj", &view, &tag);
  owned.push_back(copy->file);
  ASSERT_EQ(copy->dependencies.CountItems(), line->dependencies.CountItems());
  // Compares with the list that was written and not with the order of adding, as the list has an
  // order of its own.
  for (int32_t i = 0; i < line->dependencies.CountItems(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(copy->dependencies.ItemAt(i)->name.data, line->dependencies.ItemAt(i)->name.data);
    EXPECT_EQ(copy->dependencies.ItemAt(i)->systemTree, line->dependencies.ItemAt(i)->systemTree);
  }
  int32_t index = -1;
  // The tree is part of the key: the same name is found once in each.
  EXPECT_TRUE(copy->dependencies.FindFile("types.h", true, &index));
  EXPECT_TRUE(copy->dependencies.FindFile("types.h", false, &index));
}

TEST_F(SourceFileLineTest, TheLinesOfOtherStagesKeepTheirTagsAndSizes) {
  uint32_t tag = 0;
  auto ignored = MakeLine<KzIgnoreFileLine>("notes.txt");
  EXPECT_EQ(ignored->codeSize, kUnknownSize);
  // A line that is not built has no job to start.
  EXPECT_EQ(ignored->StartCompile(ToolAction::Compile), nullptr);
  auto ignoredCopy = RoundTrip<KzIgnoreFileLine>(ignored.get(), root + "/i.proj", &view, &tag);
  owned.push_back(ignoredCopy->file);
  EXPECT_EQ(tag, FourCC("IgFl"));
  EXPECT_EQ(ignoredCopy->dataSize, kUnknownSize);

  auto postLink = MakeLine<KzPostLinkFileLine>("post.sh");
  // Removing the objects sets a known size to 0 and leaves an unknown one unknown.
  postLink->codeSize = 300;
  postLink->RemoveObjects();
  EXPECT_EQ(postLink->codeSize, 0);
  EXPECT_EQ(postLink->dataSize, kUnknownSize);
  auto postCopy = RoundTrip<KzPostLinkFileLine>(postLink.get(), root + "/l.proj", &view, &tag);
  owned.push_back(postCopy->file);
  EXPECT_EQ(tag, FourCC("PLnk"));
  EXPECT_EQ(postCopy->dataSize, kUnknownSize);
}

TEST_F(SourceFileLineTest, ALibraryTakesItsSizesFromAnObjectContainer) {
  // The sizes are big-endian words: 0x012C at offset 16 is the code size 300, and 64 at offset 20
  // the data size.
  const uint8_t header[28] = {'K', 'Z', 'O', 'B', 0, 0,    0, 1, 0, 0,  0, 0, 0, 0,
                              0,   1,   0,   0,   1, 0x2C, 0, 0, 0, 64, 0, 0, 0, 3};
  std::ofstream(root + "/lib.a", std::ios::binary)
      .write(reinterpret_cast<const char*>(header), sizeof header);
  // Starts like a container and ends after the four letters, so its sizes must come out as 0.
  std::ofstream(root + "/short.a") << "KZOB";
  QoEntry entry((root + "/lib.a").c_str());
  KzLibraryFileLine library(&entry, false, nullptr, &view, &record, nullptr);
  owned.push_back(library.file);
  EXPECT_EQ(library.codeSize, 300);
  EXPECT_EQ(library.dataSize, 64);
  library.RemoveObjects();
  EXPECT_EQ(library.codeSize, 0);
  // A library is not compiled, but asking reads its sizes again: the code size goes from 0 back to
  // 300.
  EXPECT_FALSE(library.NeedsCompile());
  EXPECT_EQ(library.codeSize, 300);
  EXPECT_EQ(library.StartCompile(ToolAction::Compile), nullptr);

  QoEntry shortEntry((root + "/short.a").c_str());
  KzLibraryFileLine shortLibrary(&shortEntry, false, nullptr, &view, &record, nullptr);
  owned.push_back(shortLibrary.file);
  EXPECT_EQ(shortLibrary.codeSize, 0);
}

TEST_F(SourceFileLineTest, JobsBookTheirResultsWhileTheProjectIsWritten) {
  // A job thread replaces the dependencies and the browse data as fast as it can while this
  // thread writes the line, as the window thread saves the project; both go through "filelist".
  auto line = MakeLine("main.c");
  // The job thread uses both lists by address, so they have to outlive it; it is joined before
  // they go. Their lengths differ, so that a write that mixed two states could go wrong.
  KzSourceFileList first(50, true);
  KzSourceFileList second(50, true);
  first.AddFile(Dependency("a.h"));
  second.AddFile(Dependency("b.h"));
  second.AddFile(Dependency("c.h"));
  line->jobKind = ToolAction::Compile;
  // Set before the thread starts, so the first copy below finds browse data even if the job has
  // not got that far.
  line->SetBrowseData(std::malloc(1), 1);
  std::atomic<bool> done = false;
  std::thread job([&] {
    for (int32_t i = 0; !done; ++i) {
      line->CompileDone(0, i, i, i % 2 ? &first : &second);
      // From 1 to 100 bytes and never 0, so that the copies are never empty.
      const int32_t size = 1 + i % 100;
      void* data = std::malloc(size);
      std::memset(data, 'b', size);
      line->SetBrowseData(data, size);
    }
  });
  std::ofstream{root + "/p.proj"};
  entry_ref ref;
  ASSERT_EQ(get_ref_for_path((root + "/p.proj").c_str(), &ref), QO_OK);
  for (int32_t i = 0; i < 200; ++i) {
    KzBlockFile file(&ref);
    ASSERT_EQ(file.CreateFile(), 0);
    ASSERT_EQ(file.OpenForWrite(0, 0), 0);
    ASSERT_EQ(line->Write(&file), 0);
    ASSERT_EQ(file.Close(), 0);
    // Takes a copy of the browse data, which can be looked at while the job replaces the original.
    DefinitionSource source = line->CopyDefinitionSource();
    EXPECT_FALSE(source.browseData.empty());
  }
  // Has to come before the join, as the job runs until it sees this.
  done = true;
  job.join();
}

}  // namespace

namespace {

TEST_F(SourceFileLineTest, ALineOfAnOldProjectIsReadWithinItsBlock) {
  // A version-2 'PCHF' line: a 12-byte header, then 80-byte records of format 1 whose count says 5
  // though the block holds one dependency.
  const std::string path = root + "/old.proj";
  std::ofstream{path};
  entry_ref ref;
  ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), QO_OK);
  {
    KzBlockFile file(&ref);
    ASSERT_EQ(file.CreateFile(), 0);
    ASSERT_EQ(file.OpenForWrite(0, 0), 0);
    file.BeginBlock(FourCC("PCHF"));
    // The third word is the count. The block is 12 + 2 * 80 = 172 bytes long; after the header and
    // the line's own record 80 are left, which is one dependency, and the reader must stop there
    // whatever the count says.
    for (int32_t word : {77, 88, 5}) file.WriteInt32(word);
    for (const char* name : {"prefix.h", "dep.h"}) {
      uint8_t record[80] = {};
      record[4] = name[0] == 'd';         // the dependency is of the system tree
      std::memset(record + 16, 'x', 64);  // a name that fills its field without a NUL
      // The name and its NUL cover the start of the field, 9 bytes for prefix.h, and the x's stay
      // behind them, so a reader that took the whole field would get a wrong name.
      std::memcpy(record + 16, name, std::strlen(name) + 1);
      file.WriteBytes(sizeof record, record);
    }
    file.EndBlock(0);
    ASSERT_EQ(file.Close(), 0);
  }
  KzBlockFile file(&ref);
  ASSERT_EQ(file.CreateFile(), 0);
  ASSERT_EQ(file.OpenForRead(0), 0);
  uint32_t tag = 0;
  ASSERT_EQ(file.NextBlock(&tag), 0);
  // The last argument is the project's format; with 2 and this tag the block is read in the old
  // layout.
  KzPCHFileLine line(nullptr, &view, &file, tag, 2);
  ASSERT_NE(line.file, nullptr);
  owned.push_back(line.file);
  EXPECT_STREQ(line.file->name.data, "prefix.h");
  EXPECT_EQ(line.file->kind, SourceKind::Unknown);
  EXPECT_FALSE(line.touched);
  EXPECT_EQ(line.lastCompile, 0);
  EXPECT_EQ(line.tag, FourCC("PreF"));  // saved in today's form
  // The header's first two words, 77 and 88, are not taken over as sizes.
  EXPECT_EQ(line.codeSize, kUnknownSize);
  ASSERT_EQ(line.dependencies.CountItems(), 1);
  EXPECT_STREQ(line.dependencies.ItemAt(0)->name.data, "dep.h");
  EXPECT_TRUE(line.dependencies.ItemAt(0)->systemTree);
}

}  // namespace

namespace {

TEST_F(SourceFileLineTest, AFileWithoutATypeTakesItsTargetRowsType) {
  auto line = MakeLine("tool.zz");
  // Zeroed, so the row says nothing but its extension, which is given without the dot, and its
  // type.
  TargetRec rows[1] = {};
  std::strcpy(rows[0].extension, "zz");
  std::strcpy(rows[0].fileType, "text/x-zz");
  EXPECT_TRUE(line->UpdateMimeType(rows, 1));
  EXPECT_STREQ(line->mimeType.data, "text/x-zz");
  EXPECT_FALSE(line->UpdateMimeType(rows, 1));  // nothing changed the second time
}

TEST_F(SourceFileLineTest, TheRecordOfALinkNamesTheLastPartOfItsTargetsPath) {
  Make("real-name.c");
  // The line is made from the link, yet the path and the name in its record are those of the file
  // it leads to.
  ASSERT_EQ(symlink((root + "/real-name.c").c_str(), (root + "/a.c").c_str()), 0);
  QoEntry link((root + "/a.c").c_str());
  KzSourceFileLine line(&link, false, nullptr, &view, &record, nullptr);
  owned.push_back(line.file);
  ProjectFileRecord file;
  line.GetFileRecord(&file);
  // Compared with the canonical path, because the temporary folder may itself be reached through a
  // link.
  EXPECT_STREQ(file.path, std::filesystem::canonical(root + "/real-name.c").c_str());
  EXPECT_STREQ(file.name, "real-name.c");
  EXPECT_EQ(file.fileKind, ProjectFileKind::Source);

  auto plain = MakeLine("main.c");
  plain->GetFileRecord(&file);
  EXPECT_STREQ(file.name, "main.c");
  // Both strings end at the same byte: the name is a pointer into the record's own path, and is
  // good for as long as that record.
  EXPECT_EQ(file.name + std::strlen(file.name), file.path + std::strlen(file.path));
  std::filesystem::remove(root + "/main.c");
  // The record is used again on purpose: once the file is gone, the path is emptied and the name
  // points at that empty string, with nothing left of the earlier answer.
  plain->GetFileRecord(&file);
  EXPECT_STREQ(file.path, "");
  EXPECT_EQ(file.name, file.path);
}

}  // namespace

namespace {

TEST_F(SourceFileLineTest, TheBuildersDependenciesReplaceTheLinesOnlyWhenItAnswers) {
  auto line = MakeLine("main.c");
  line->dependencies.AddFile(Dependency("old.h"));
  Make("util.h");
  builder.dependencies = {root + "/util.h", root + "/gone.h"};
  // The builder fills its list but still answers with an error, so the line keeps the dependency
  // it had.
  line->UpdateDependencies();
  ASSERT_EQ(line->dependencies.CountItems(), 1);
  EXPECT_STREQ(line->dependencies.ItemAt(0)->name.data, "old.h");

  builder.dependencyAnswer = QO_OK;
  line->UpdateDependencies();
  // The file that is gone is left out; the one there is shared with the project's cache.
  ASSERT_EQ(line->dependencies.CountItems(), 1);
  KzSourceFile* util = line->dependencies.ItemAt(0);
  EXPECT_STREQ(util->name.data, "util.h");
  const QoAutolock held(view.FileListLock());
  // Compares pointers and not names: the file belongs to the project's cache. That is why it is
  // not among the owned files, which TearDown() deletes.
  EXPECT_EQ(view.FindSourceFile("util.h", util->systemTree, false), util);
}

}  // namespace
