// The settings records in the settings file: their stored sizes and byte orders, read back by a
// reader of the test's own; the store's rules for short, long and retyped attributes; and what a
// record that can't be used gives.
#include "ide/app/prefs/SettingsFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/prefs/KzGenericPrefs.h"
#include "platform/kernel/Attribute.h"
#include "platform/storage/HostFiles.h"
#include "tests/platform/driver/Driver.h"

namespace {

namespace fs = std::filesystem;

// The factory fonts are the system's fixed font, which wants a display.
class WithFonts : public testing::Test {
  Driver driver_;
};

class SettingsFileTest : public WithFonts {
 protected:
  void SetUp() override {
    root_ = testing::TempDir() + "settings-XXXXXX";
    ASSERT_TRUE(mkdtemp(root_.data()));
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    ASSERT_EQ(PrefsFileInit(kSettingsFileName), QO_OK);
    int probe = open(SettingsPath().c_str(), O_RDWR);
    if (write_attribute(probe, "probe", FourCC("TEXT"), "") == QO_NOT_SUPPORTED) {
      close(probe);
      GTEST_SKIP() << "this file system has no attributes";
    }
    remove_attribute(probe, "probe");
    close(probe);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string SettingsPath() const { return root_ + "/config/qoos/Orvane/Vorrel_Prefs"; }

  // Every attribute of the settings file, read by the kit alone.
  std::map<std::string, QoAttribute> StoredAttributes() const {
    std::map<std::string, QoAttribute> attributes;
    int file = open(SettingsPath().c_str(), O_RDONLY);
    std::vector<std::string> names;
    EXPECT_EQ(list_attributes(file, names), QO_OK);
    // The file's creation time, which a save keeps, is no record.
    std::erase(names, kCreationTimeAttribute);
    for (const std::string& name : names)
      EXPECT_EQ(read_attribute(file, name, attributes[name]), 0);
    close(file);
    return attributes;
  }

  // The values that the attribute store keeps apart from the file.
  size_t StoredValues() const {
    size_t count = 0;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(root_ + "/data/qoos/attributes", ignored)) {
      count +=
          entry.path().filename().string().find_first_not_of("0123456789") == std::string::npos;
    }
    return count;
  }

  std::string root_;
};

uint32_t BigWord(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

int32_t HostWord(const std::string& bytes, size_t at) {
  int32_t word;
  std::memcpy(&word, bytes.data() + at, sizeof word);
  return word;
}

// What a first start stores: every record from its factory values.
void WriteFactorySettings() {
  EditorPrefs editor;
  FontPrefs font;
  AppEditorPrefs app;
  SyntaxPrefs syntax;
  PrivatePrefs hidden;
  BuildExtrasPrefs extras;
  AccessPathsPrefs paths;
  OpenSelectionPrefs selection;
  std::memset(&editor, 0, sizeof editor);
  EditorPrefsDefaults(&editor);
  FontPrefsDefaults(&font);
  AppEditorPrefsDefaults(&app);
  SyntaxPrefsDefaults(&syntax);
  PrivatePrefsDefaults(&hidden);
  BuildExtrasPrefsDefaults(&extras);
  AccessPathsPrefsDefaults(&paths);
  OpenSelectionPrefsDefaults(&selection);
  std::vector<AccessPathData> pathList(FactorySystemAccessPaths().begin(),
                                       FactorySystemAccessPaths().end());
  pathList.push_back(FactoryProjectAccessPath());
  paths.systemPathCount = int32_t(FactorySystemAccessPaths().size());
  paths.projectPathCount = 1;
  Target target;
  TargetBlock rows;
  TargetDefaults(&target, &rows);

  EXPECT_EQ(PrefsFileWriteRecord(editor), QO_OK);
  EXPECT_EQ(PrefsFileWriteRecord(font), QO_OK);
  EXPECT_EQ(PrefsFileWriteRecord(app), QO_OK);
  EXPECT_EQ(PrefsFileWriteRecord(syntax), QO_OK);
  EXPECT_EQ(PrefsFileWriteRecord(hidden), QO_OK);
  EXPECT_EQ(PrefsFileWriteRecord(extras), QO_OK);
  EXPECT_EQ(PrefsFileWriteRecord(paths), QO_OK);
  EXPECT_EQ(PrefsFileWriteAccessPaths(pathList), QO_OK);
  EXPECT_EQ(PrefsFileWriteTarget(target, rows), QO_OK);
  EXPECT_EQ(PrefsFileWriteRecord(selection, kWindowRecordType), QO_OK);
  std::string generic = KzGenericPrefs().Flatten();
  EXPECT_EQ(PrefsFileWrite(kGenericPrefsRecordName, kSettingsType, generic.data(),
                           ssize_t(generic.size())),
            QO_OK);
}

TEST_F(SettingsFileTest, AFirstStartStoresEveryRecordAtItsSizeInItsByteOrder) {
  WriteFactorySettings();
  std::map<std::string, QoAttribute> stored = StoredAttributes();
  const std::map<std::string, size_t> sizes = {
      {"EditorPrefs", 20},       {"FontPrefs", 144},           {"AppEditorPrefs", 24},
      {"SyntaxPrefs", 688},      {"PrivatePrefs", 8},          {"BuildExtrasPrefs", 8},
      {"AccessPathsPrefs", 16},  {"AccessPathsData", 6 * 264}, {"Target", 76},
      {"TargetBlock", 26 * 140}, {"GenericPrefs", 9},          {"OpenSelection", 68},
  };
  ASSERT_EQ(stored.size(), sizes.size());
  for (const auto& [name, size] : sizes) {
    SCOPED_TRACE(name);
    const QoAttribute& attribute = stored[name];
    EXPECT_EQ(attribute.bytes.size(), size);
    // The type codes lie in memory as their four characters in reading order.
    char type[4];
    std::memcpy(type, &attribute.type, sizeof type);
    EXPECT_EQ(std::string(type, 4), name == "OpenSelection" ? "pref" : "KZPr");
    if (name != "AccessPathsData" && name != "TargetBlock" && name != "GenericPrefs") {
      EXPECT_EQ(BigWord(attribute.bytes, 0), name == "AccessPathsPrefs" ? 6u : 7u);
    }
  }

  const std::string& editor = stored["EditorPrefs"].bytes;
  EXPECT_EQ(editor.substr(4, 3), std::string("\1\0\0", 3));
  EXPECT_EQ(HostWord(editor, 8), 10) << "the legacy delay keeps the host's order";
  EXPECT_EQ(editor.substr(12, 5), std::string("\1\0\1\1\1", 5));

  const std::string& font = stored["FontPrefs"].bytes;
  EXPECT_EQ(BigWord(font, 4), 0x41400000u);  // 12.0
  EXPECT_EQ(BigWord(font, 8), 4u);
  EXPECT_EQ(font[12], 1);
  EXPECT_NE(font[16], '\0') << "the fixed font's family";

  const std::string& app = stored["AppEditorPrefs"].bytes;
  EXPECT_EQ(app.substr(4, 8), "\xff\xff\xff\xff\xd8\xd8\xd8\xff");
  EXPECT_EQ(BigWord(app, 12), 10u);
  EXPECT_EQ(app.substr(16, 8), std::string("\1\1\0\1\1\1\1\0", 8));

  const std::string& syntax = stored["SyntaxPrefs"].bytes;
  for (int style = 0; style < 4; ++style) EXPECT_EQ(BigWord(syntax, 8 + 136 * style), 0x41400000u);
  EXPECT_EQ(syntax.substr(8 + 136 + 4, 4), std::string("\xff\0\0\xff", 4));
  EXPECT_EQ(syntax.substr(688 - 136), std::string(136, '\0'));

  EXPECT_EQ(BigWord(stored["BuildExtrasPrefs"].bytes, 4), 1u);
  EXPECT_EQ(stored["PrivatePrefs"].bytes[4], 1);
  const std::string& paths = stored["AccessPathsPrefs"].bytes;
  EXPECT_EQ(BigWord(paths, 8), 5u);
  EXPECT_EQ(BigWord(paths, 12), 1u);

  // The paths keep the host's order, the project path last.
  const std::string& pathData = stored["AccessPathsData"].bytes;
  EXPECT_EQ(HostWord(pathData, 5 * 264), 3);
  EXPECT_EQ(pathData[5 * 264 + 4], 1);
  EXPECT_STREQ(pathData.c_str() + 5 * 264 + 5, "{project}");
  EXPECT_STREQ(pathData.c_str() + 5, "/boot/develop/headers/qo");

  const std::string& target = stored["Target"].bytes;
  EXPECT_EQ(BigWord(target, 4), 26u);
  EXPECT_EQ(BigWord(target, 8), 0u);
  EXPECT_STREQ(target.c_str() + 12, "kzldx86");
  const std::string& rows = stored["TargetBlock"].bytes;
  EXPECT_EQ(rows.substr(25 * 140, 4), std::string("\0\4\0\1", 4)) << "flags 1 is stored 0, 1";
  EXPECT_EQ(rows.substr(140 * 5, 12), std::string("\0\2\0\0c\0\0\0\0\0\0\0", 12));

  EXPECT_EQ(stored["GenericPrefs"].bytes, std::string("\xff\xff\xff\xff\xff\xff\xff\xff\0", 9));
}

TEST_F(SettingsFileTest, RecordsComeBackAsTheyWereWritten) {
  WriteFactorySettings();
  FontPrefs font, factoryFont;
  FontPrefsDefaults(&factoryFont);
  ASSERT_TRUE(PrefsFileReadRecord(&font));
  EXPECT_EQ(std::memcmp(&font, &factoryFont, sizeof font), 0);

  Target target;
  TargetBlock rows;
  ASSERT_TRUE(PrefsFileReadTarget(&target, &rows));
  EXPECT_EQ(target.rowCount, 26);
  ASSERT_EQ(rows.size(), 26u);
  EXPECT_EQ(std::memcmp(rows.data(), FactoryTargetRows().data(), 26 * sizeof(TargetRec)), 0);

  std::vector<AccessPathData> paths;
  ASSERT_TRUE(PrefsFileReadAccessPaths(5, 1, &paths));
  EXPECT_EQ(paths[5].kind, 3);
  EXPECT_FALSE(PrefsFileReadAccessPaths(5, 2, &paths)) << "more paths than stored";

  // A table without rows removes its rows' record.
  ASSERT_EQ(PrefsFileWriteTarget(target, {}), QO_OK);
  EXPECT_FALSE(PrefsFileHas("TargetBlock", kSettingsType));
  ASSERT_TRUE(PrefsFileReadTarget(&target, &rows));
  EXPECT_EQ(target.rowCount, 0);
  EXPECT_TRUE(rows.empty());
}

TEST_F(SettingsFileTest, ShortLongAndRetypedAttributes) {
  const std::string bytes(24, 'x');
  ASSERT_EQ(PrefsFileWrite("Record", kSettingsType, bytes.data(), 24), QO_OK);
  char buffer[32] = {};
  ssize_t size = 20;
  EXPECT_EQ(PrefsFileRead("Record", kSettingsType, buffer, &size), QO_OK);
  EXPECT_EQ(size, 20);
  EXPECT_EQ(std::string(buffer, 21), std::string(20, 'x') + '\0');
  size = 32;
  EXPECT_EQ(PrefsFileRead("Record", kSettingsType, buffer, &size), kPrefsMismatch);
  EXPECT_EQ(size, 24);
  size = 20;
  EXPECT_EQ(PrefsFileRead("Record", kWindowRecordType, buffer, &size), kPrefsMismatch);
  size = 0;
  EXPECT_FALSE(PrefsFileHas("Record", kWindowRecordType, &size));
  EXPECT_EQ(size, 24) << "the size of an attribute of another type";
  EXPECT_EQ(PrefsFileRemove("Record", kWindowRecordType), kPrefsMismatch);
  EXPECT_TRUE(PrefsFileHas("Record", kSettingsType));

  // Shrinking replaces the value; growing overwrites it.
  ASSERT_EQ(PrefsFileWrite("Record", kSettingsType, "0123456789abcdef", 16), QO_OK);
  EXPECT_TRUE(PrefsFileHas("Record", kSettingsType, &size));
  EXPECT_EQ(size, 16);
  ASSERT_EQ(PrefsFileWrite("Small", kSettingsType, "01234567", 8), QO_OK);
  ASSERT_EQ(PrefsFileWrite("Small", kSettingsType, "0123456789abcdef", 16), QO_OK);
  EXPECT_TRUE(PrefsFileHas("Small", kSettingsType, &size));
  EXPECT_EQ(size, 16);
  EXPECT_EQ(PrefsFileRemove("Small", kSettingsType), QO_OK);
  EXPECT_EQ(PrefsFileRemove("Small", kSettingsType), QO_ENTRY_NOT_FOUND);
}

// Stores a FontPrefs record as `edit` leaves it, in stored form.
template <class Edit>
void StoreFont(Edit edit, type_code type = kSettingsType) {
  FontPrefs font;
  FontPrefsDefaults(&font);
  font.size = 9;
  std::memset(font.family, 'f', sizeof font.family);
  std::string bytes(sizeof font, '\0');
  font.SwapHostToBig();
  std::memcpy(bytes.data(), &font, sizeof font);
  edit(bytes);
  PrefsFileRemove(FontPrefs::kName, kSettingsType);
  PrefsFileRemove(FontPrefs::kName, kWindowRecordType);
  ASSERT_EQ(PrefsFileWrite(FontPrefs::kName, type, bytes.data(), ssize_t(bytes.size())), QO_OK);
}

TEST_F(SettingsFileTest, ARecordThatCantBeUsedGivesWay) {
  struct Case {
    const char* what;
    void (*edit)(std::string&);
    type_code type;
    bool taken;
  };
  const Case cases[] = {
      {"whole", [](std::string&) {}, kSettingsType, true},
      {"longer", [](std::string& bytes) { bytes += std::string(40, 'z'); }, kSettingsType, true},
      {"short", [](std::string& bytes) { bytes.resize(100); }, kSettingsType, false},
      {"of another type", [](std::string&) {}, kWindowRecordType, false},
      {"with no size", [](std::string& bytes) { bytes.replace(4, 4, "\x7f\xc0\0\0", 4); },
       kSettingsType, false},
      {"with no tab width", [](std::string& bytes) { bytes.replace(8, 4, 4, '\0'); }, kSettingsType,
       false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    StoreFont(test.edit, test.type);
    FontPrefs font;
    FontPrefsDefaults(&font);
    EXPECT_EQ(PrefsFileReadRecord(&font), test.taken);
    EXPECT_EQ(font.size, test.taken ? 9.0f : 12.0f);
    if (test.taken) {
      EXPECT_EQ(std::string(font.family), std::string(63, 'f')) << "the family is ended";
    }
  }

  // Counts that no list can have.
  AccessPathsPrefs paths{};
  AccessPathsPrefsDefaults(&paths);
  paths.systemPathCount = -1;
  ASSERT_EQ(PrefsFileWriteRecord(paths), QO_OK);
  EXPECT_FALSE(PrefsFileReadRecord(&paths));
  EXPECT_EQ(paths.systemPathCount, -1) << "left to the caller, who takes the factory record";
}

TEST_F(SettingsFileTest, ATargetTableThatCantBeReadGivesTheFactoryTable) {
  Target target;
  TargetBlock rows;
  TargetDefaults(&target, &rows);
  struct Case {
    const char* what;
    int32_t version;
    int32_t rowCount;
    size_t storedRows;
  };
  const Case cases[] = {
      {"older than version 5", 4, 26, 26},
      {"more rows than stored", 7, 27, 26},
      {"a count that nothing could hold", 7, 0x7fffffff, 26},
      {"a negative count", 7, -3, 26},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Target stored = target;
    stored.version = test.version;
    TargetBlock storedRows(rows.begin(), rows.begin() + test.storedRows);
    ASSERT_EQ(PrefsFileWriteTarget(stored, storedRows), QO_OK);
    // The count written is that of the rows; store the one of the case over it.
    stored.rowCount = test.rowCount;
    stored.SwapHostToBig({});
    ASSERT_EQ(PrefsFileWrite(Target::kName, kSettingsType, &stored, sizeof stored), QO_OK);
    Target read;
    TargetBlock readRows;
    EXPECT_FALSE(PrefsFileReadTarget(&read, &readRows));
  }

  // Version 6 is kept, for the caller to upgrade.
  Target older = target;
  older.version = 6;
  std::strcpy(rows[3].toolName, "kzld");
  ASSERT_EQ(PrefsFileWriteTarget(older, rows), QO_OK);
  Target read;
  TargetBlock readRows;
  ASSERT_TRUE(PrefsFileReadTarget(&read, &readRows));
  EXPECT_EQ(read.version, 6);
  EXPECT_STREQ(readRows[3].toolName, "kzld");
}

TEST_F(SettingsFileTest, RewritingTheSettingsKeepsOnlyTheValuesInUse) {
  WriteFactorySettings();
  const size_t inUse = StoredValues();
  SyntaxPrefs syntax;
  SyntaxPrefsDefaults(&syntax);
  for (int round = 0; round < 1000; ++round) {
    syntax.styles[1].size = float(round);
    ASSERT_EQ(PrefsFileWriteRecord(syntax), QO_OK);
  }
  EXPECT_EQ(StoredValues(), inUse);
  SyntaxPrefs read;
  ASSERT_TRUE(PrefsFileReadRecord(&read));
  EXPECT_EQ(read.styles[1].size, 999.0f);
}

TEST_F(SettingsFileTest, RecordsSavedTogetherReplaceTheFileWholeOrNotAtAll) {
  WriteFactorySettings();
  std::ofstream(SettingsPath(), std::ios::app) << "the file's own data";
  const std::string saving = root_ + "/config/qoos/Orvane/.Vorrel_Prefs.saving";
  const auto values = [](const std::map<std::string, QoAttribute>& attributes) {
    std::map<std::string, std::string> flat;
    for (const auto& [name, attribute] : attributes) {
      flat[name] = std::to_string(attribute.type) + ':' + attribute.bytes;
    }
    return flat;
  };
  const auto before = values(StoredAttributes());
  const size_t inUse = StoredValues();
  SyntaxPrefs syntax;
  SyntaxPrefsDefaults(&syntax);
  syntax.styles[1].size = 30;

  // A save that fails leaves the file as it was, though it read its own writes.
  EXPECT_EQ(PrefsFileSaveTogether([&] {
              EXPECT_EQ(PrefsFileWriteRecord(syntax), QO_OK);
              EXPECT_EQ(PrefsFileRemove(EditorPrefs::kName, kSettingsType), QO_OK);
              SyntaxPrefs read;
              EXPECT_TRUE(PrefsFileReadRecord(&read));
              EXPECT_EQ(read.styles[1].size, 30.0f);
              return QO_DEVICE_FULL;
            }),
            QO_DEVICE_FULL);
  EXPECT_EQ(values(StoredAttributes()), before);
  EXPECT_FALSE(fs::exists(saving));
  EXPECT_EQ(StoredValues(), inUse);

  // One left by a save that was cut short gives way; the file keeps its data and its other
  // records, and the store only the values in use.
  std::ofstream(saving) << "cut short";
  EXPECT_EQ(PrefsFileSaveTogether([&] { return PrefsFileWriteRecord(syntax); }), QO_OK);
  EXPECT_FALSE(fs::exists(saving));
  auto after = values(StoredAttributes());
  EXPECT_NE(after[SyntaxPrefs::kName], before.at(SyntaxPrefs::kName));
  after[SyntaxPrefs::kName] = before.at(SyntaxPrefs::kName);
  EXPECT_EQ(after, before);
  std::ifstream in(SettingsPath());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the file's own data");
  EXPECT_EQ(StoredValues(), inUse);
}

TEST_F(SettingsFileTest, ThreadsShareTheStore) {
  WriteFactorySettings();
  const size_t inUse = StoredValues();
  std::vector<std::thread> threads;
  for (int thread = 0; thread < 4; ++thread) {
    threads.emplace_back([thread] {
      SyntaxPrefs syntax;
      SyntaxPrefsDefaults(&syntax);
      const std::string name = "Copy" + std::to_string(thread);
      for (int round = 0; round < 50; ++round) {
        syntax.styles[0].size = float(round);
        syntax.SwapHostToBig();
        EXPECT_EQ(PrefsFileWrite(name.c_str(), kSettingsType, &syntax, sizeof syntax), QO_OK);
        syntax.SwapBigToHost();
        SyntaxPrefs read;
        EXPECT_TRUE(PrefsFileReadRecord(&read));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(StoredValues(), inUse + 1) << "the four copies end with one value";
}

TEST_F(WithFonts, ConversionsTouchExactlyTheConvertedFields) {
  // A table converted to big-endian and back is unchanged, and a row's flags 1 is 0, 1.
  Target target;
  TargetBlock rows;
  TargetDefaults(&target, &rows);
  const TargetBlock original = rows;
  const Target header = target;
  target.SwapHostToBig(rows);
  EXPECT_EQ(std::memcmp(&rows[25].flags, "\0\1", 2), 0);
  EXPECT_EQ(BigWord(std::string(reinterpret_cast<char*>(&target), 8), 4), 26u);
  target.SwapBigToHost(rows);
  EXPECT_EQ(std::memcmp(rows.data(), original.data(), rows.size() * sizeof(TargetRec)), 0);
  EXPECT_EQ(std::memcmp(&target, &header, sizeof target), 0);

  // The legacy delay, the colours and the fifth style stay as they are held.
  EditorPrefs editor{};
  EditorPrefsDefaults(&editor);
  editor.SwapHostToBig();
  EXPECT_EQ(editor.legacyFlashDelay, 10);
  SyntaxPrefs syntax;
  SyntaxPrefsDefaults(&syntax);
  syntax.styles[4].size = 3.5f;
  std::strcpy(syntax.styles[4].family, "stored");
  const SyntaxPrefs before = syntax;
  syntax.SwapHostToBig();
  EXPECT_EQ(std::memcmp(&syntax.styles[2].color, &before.styles[2].color, 4), 0);
  syntax.SwapBigToHost();
  EXPECT_EQ(std::memcmp(&syntax, &before, sizeof syntax), 0);

  // ProjectPrefs converts its version only.
  ProjectPrefs project;
  ProjectPrefsDefaults(&project);
  project.SwapHostToBig();
  EXPECT_EQ(project.concurrentCompiles, 1);
  EXPECT_EQ(BigWord(std::string(reinterpret_cast<char*>(&project), 4), 0), 7u);
}

TEST_F(WithFonts, FactoryTablesAndClearedRecords) {
  SyntaxPrefs syntax;
  std::memset(static_cast<void*>(&syntax), 0xAA, sizeof syntax);
  SyntaxPrefsDefaults(&syntax);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&syntax);
  EXPECT_TRUE(std::all_of(bytes + 688 - 136, bytes + 688, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(syntax.styles[3].color, (rgb_color{144, 144, 144, 255}));

  Target target;
  TargetBlock rows(3);
  TargetDefaults(&target, &rows);
  ASSERT_EQ(rows.size(), 26u);
  EXPECT_EQ(std::memcmp(&rows[7], &rows[9], sizeof(TargetRec)), 0);
  EXPECT_STREQ(rows[19].extension, "pch++");
  EXPECT_EQ(rows[19].stage, uint8_t(MakeStage::Precompile));
  EXPECT_EQ(rows[25].flags, TargetRec::kHasResources);
  EXPECT_STREQ(target.linkerName, "kzldx86");

  // Not cleared: the bytes it doesn't list keep what they held.
  EditorPrefs editor;
  std::memset(&editor, 0x55, sizeof editor);
  EditorPrefsDefaults(&editor);
  EXPECT_EQ(editor.reserved7, 0x55);
  EXPECT_EQ(editor.reserved13[0], 0);
  EXPECT_EQ(editor.reserved17[2], 0x55);

  LanguagePrefs language;
  LanguagePrefsDefaults(&language);
  EXPECT_STREQ(language.prefixFile, "QoHeadersx86");
  EXPECT_EQ(language.options[17], 0);
  EXPECT_EQ(language.options[16], 1);
  ProjectPrefs project;
  ProjectPrefsDefaults(&project);
  EXPECT_EQ(std::memcmp(project.fileType, "QAPP", 4), 0);
  EXPECT_STREQ(project.mimeType, "application/x-qo-executable");
}

}  // namespace
