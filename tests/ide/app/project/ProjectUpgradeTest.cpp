// Projects of formats 0 to 2, written as those formats lay them out: their records, their older
// file line blocks and their upgrade, and that they are saved in the current format.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ide/app/prefs/KzGenericPrefs.h"
#include "ide/app/project/FileLines.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/services/BuildCommander.h"
#include "platform/app/Message.h"
#include "tests/ide/app/project/ProjectFixtures.h"
#include "tests/platform/driver/Driver.h"

using namespace project_fixtures;

namespace {

class ProjectUpgradeTest : public ::testing::Test {
 protected:
  std::unique_ptr<KzProjectView> Open(const std::string& bytes) {
    return OpenProject(folder_, bytes);
  }

  // What the project handed the add-ons under that name, as stored: big-endian.
  static std::string PlugInRecord(KzProjectView& view, const char* name, type_code type) {
    // Yields an empty string when there is no such record. The bytes are copied with their size,
    // so zeros inside the record stay in the string.
    const void* data = nullptr;
    ssize_t size = 0;
    if (view.BuildCommander()->plugInPrefs.Prefs().FindData(name, type, &data, &size) != QO_OK) {
      return {};
    }
    return std::string(static_cast<const char*>(data), size_t(size));
  }

  // Bytes 00 00 00 07 give 7. Each byte passes through uint8_t first, because a signed char from
  // 0x80 up would spread its sign over the higher bytes. All four bytes must lie within the
  // string.
  static int32_t BigEndianAt(const std::string& bytes, size_t offset) {
    return int32_t(uint32_t(uint8_t(bytes[offset])) << 24 |
                   uint32_t(uint8_t(bytes[offset + 1])) << 16 |
                   uint32_t(uint8_t(bytes[offset + 2])) << 8 | uint8_t(bytes[offset + 3]));
  }

  // May be called again in a test, as creating a folder that exists does no harm.
  std::string SystemFolder() {
    std::filesystem::create_directories(folder_.Path() / "system");
    return (folder_.Path() / "system").string();
  }

  Driver driver_;
  TempFolder folder_;
};

TEST_F(ProjectUpgradeTest, Version1RecordsGoToTheAddOnsAndTheLinesAreSavedAsVersion3) {
  OldFile source{"Fil1", "main.c", true, false, 120, 8, true, 1600000000, {"util.h", "stdio.h"}};
  // Browse data of a length that can't be mistaken for another field: 300 must come back from the
  // old block, and again after the project was saved and reopened.
  source.browse = std::string(300, '\7');
  auto view = Open(OldProject(1, SystemFolder(), {source}));
  EXPECT_FALSE(view->ReadWasDamaged());
  EXPECT_TRUE(ProjectIsInStep(*view));
  {
    const QoAutolock held(view->FileListLock());
    // The debugger switch and the concurrency came with the output settings.
    EXPECT_EQ(view->PrivateRecord().debuggerEnabled, 0);
    EXPECT_EQ(view->BuildExtrasRecord().concurrentCompiles, 3);
    auto* line = static_cast<KzSourceFileLine*>(view->FileAt(0));
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line->Name(), "main.c");
    EXPECT_EQ(line->codeSize, 120);
    EXPECT_TRUE(line->touched);
    EXPECT_EQ(line->dependencies.CountItems(), 2);
    EXPECT_EQ(line->browseSize, 300);
  }

  const std::string language = PlugInRecord(*view, "LanguagePrefs", FourCC("kzcc"));
  // The size is asserted first, since the fixed offsets below would otherwise reach past a short
  // record.
  ASSERT_EQ(language.size(), 88u);
  EXPECT_EQ(BigEndianAt(language, 0), 7);
  EXPECT_EQ(language.substr(4, 13), "FixturePrefix");
  // The option bytes lie at offsets 68 to 85. The third and fourth, at 70 and 71, are the
  // exception and RTTI switches that the version 0 test looks at.
  const uint8_t factoryOptions[] = {1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0};
  EXPECT_EQ(language.substr(68, 18),
            std::string(std::begin(factoryOptions), std::end(factoryOptions)));
  EXPECT_EQ(BigEndianAt(PlugInRecord(*view, "ProcessorPrefs", FourCC("kzcc")), 4), 5);
  EXPECT_EQ(PlugInRecord(*view, "WarningsPrefs", FourCC("kzcc")).size(), 16u);
  EXPECT_EQ(PlugInRecord(*view, "PEFPrefs", FourCC("kzld")).size(), 280u);
  const std::string output = PlugInRecord(*view, "ProjectNamePrefs", FourCC("kzld"));
  ASSERT_EQ(output.size(), 152u);
  // The name follows a first word of four bytes.
  EXPECT_EQ(output.substr(4, 7), "Fixture");

  // Saved, the project is of the current format, and reads back as it was.
  const std::string path = (folder_.Path() / "saved.proj").string();
  {
    // The lock goes with this block, before the saved file is opened as a second project.
    const QoAutolock held(view->FileListLock());
    ASSERT_EQ(WriteProject(*view, path), QO_OK);
  }
  const std::string saved = ReadBytes(path);
  // A tag, the length 4 and the version 3, both big-endian. The length 12 is given because the
  // literal contains zeros, at the first of which a plain C string would end.
  EXPECT_NE(saved.find(std::string("PrVr\0\0\0\4\0\0\0\3", 12)), std::string::npos);
  EXPECT_NE(saved.find("KSFl"), std::string::npos);
  auto reopened = Open(saved);
  const QoAutolock held(reopened->FileListLock());
  auto* line = static_cast<KzSourceFileLine*>(reopened->FileAt(0));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->codeSize, 120);
  EXPECT_EQ(line->dependencies.CountItems(), 2);
  EXPECT_EQ(line->browseSize, 300);
}

TEST_F(ProjectUpgradeTest, AConcurrencyNoBuildOffersIsOneCompile) {
  // From 1 to 4 the stored number is kept as it is; 0 and 9 lie outside and become 1. The last
  // value is 1 with its bytes reversed, which is out of range like any other large number.
  for (const auto& [stored, taken] : {std::pair{1, 1}, {4, 4}, {0, 1}, {9, 1}, {0x01000000, 1}}) {
    SCOPED_TRACE(stored);
    auto view = Open(OldProject(1, SystemFolder(), {}, stored));
    const QoAutolock held(view->FileListLock());
    EXPECT_EQ(view->BuildExtrasRecord().concurrentCompiles, taken);
  }
}

TEST_F(ProjectUpgradeTest, Version2LinesOfBothLayoutsAreRead) {
  const OldFile precompiled{"PCHF", "Headers.pch", false, false, 10, 20, false, 0, {}};
  const OldFile source{"Fil1", "main.c", true, true, 30, 40, true, 1650000000, {"util.h"}};
  auto view = Open(OldProject(2, SystemFolder(), {precompiled, source}));
  EXPECT_FALSE(view->ReadWasDamaged());
  EXPECT_TRUE(ProjectIsInStep(*view));
  {
    const QoAutolock held(view->FileListLock());
    ASSERT_EQ(view->FileLines().CountItems(), 2);
    // The cast is checked because the block's tag decides the class of the line: null would mean
    // the PCHF block had become a line of another kind.
    auto* header = dynamic_cast<KzPCHFileLine*>(view->FileAt(0));
    ASSERT_NE(header, nullptr);
    EXPECT_STREQ(header->Name(), "Headers.pch");
    EXPECT_FALSE(header->touched);
    EXPECT_EQ(header->lastCompile, 0);
    auto* line = static_cast<KzSourceFileLine*>(view->FileAt(1));
    EXPECT_STREQ(line->Name(), "main.c");
    EXPECT_TRUE(line->touched);
    EXPECT_EQ(line->dependencies.CountItems(), 1);
    // A project that had its own private record keeps it.
    EXPECT_EQ(view->PrivateRecord().debuggerEnabled, 1);
  }
  const std::string path = (folder_.Path() / "saved.proj").string();
  // Declared after the view, so the lock is released before the view is destroyed.
  const QoAutolock held(view->FileListLock());
  ASSERT_EQ(WriteProject(*view, path), QO_OK);
  const std::string saved = ReadBytes(path);
  // The line that was read from a PCHF block is written under PreF, and the old tag is found
  // nowhere in the saved file.
  EXPECT_NE(saved.find("PreF"), std::string::npos);
  EXPECT_EQ(saved.find("PCHF"), std::string::npos);
}

TEST_F(ProjectUpgradeTest, Version0TurnsOnRttiAndExceptionsAndFindsTheKitLibrary) {
  const std::string system = SystemFolder();
  // The library must lie in the system folder before the project is opened, since the upgrade
  // looks for it then. What the file contains does not matter here.
  folder_.File("system/libqo.so", "a library");
  const OldFile compat{"shlb", "libqocompat.so", false, false, 0, 0, false, 0, {}};
  auto view = Open(OldProject(0, system, {compat}));
  EXPECT_FALSE(view->ReadWasDamaged());
  const std::string language = PlugInRecord(*view, "LanguagePrefs", FourCC("kzcc"));
  ASSERT_EQ(language.size(), 88u);
  EXPECT_EQ(language[70], 1);  // exceptions
  EXPECT_EQ(language[71], 1);  // RTTI
  const QoAutolock held(view->FileListLock());
  // One line still, under the new name: the upgrade replaces the old library's line and does not
  // add a second one beside it.
  ASSERT_EQ(view->FileLines().CountItems(), 1);
  EXPECT_STREQ(view->FileAt(0)->Name(), "libqo.so");
  KzProjectLine* found = nullptr;
  EXPECT_TRUE(view->FindLineByName("libqo.so", &found));
  EXPECT_TRUE(ProjectIsInStep(*view));
}

}  // namespace
