// The application's settings against a settings file of the test's own: what a fresh start, an
// older file and a damaged file give, what is written back, and what the settings window gets
// and gives through settings messages.
#include "ide/app/application/AppSettings.h"
#include "ide/app/application/StoredKeyBindings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "ide/app/commands/KzKeyBindingManager.h"
#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/prefs/SettingsFile.h"
#include "platform/app/Message.h"
#include "platform/storage/Stream.h"
#include "tests/platform/driver/Driver.h"

namespace {

namespace fs = std::filesystem;

// Each test runs against a settings file in a new directory of its own, so what one test stores
// can't reach the next. Most tests put records in that file or in a message, let AppSettings load
// or take them, and then check both the object and the file.
class AppSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in the string's own buffer, so root_ holds the real
    // path only after the next line has run.
    root_ = testing::TempDir() + "appsettings-XXXXXX";
    ASSERT_TRUE(mkdtemp(root_.data()));
    // The variable has to be set before PrefsFileInit, so that the settings file is looked for
    // under this test's directory and not under the user's own configuration.
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    ASSERT_EQ(PrefsFileInit(kSettingsFileName), QO_OK);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Takes the record by value because the swap to big-endian changes it in place; the caller's
  // copy stays in host order. A failed ASSERT here leaves only this helper, and the test goes on.
  template <class Record>
  void Store(Record record) {
    record.SwapHostToBig();
    ASSERT_EQ(PrefsFileWrite(Record::kName, kSettingsType, &record, sizeof record), QO_OK);
  }

  Driver driver_;  // the factory font wants a display
  std::string root_;
};

AccessPathData Path(const char* text) {
  // The braces zero the whole record, and strncpy copies at most one byte less than the field
  // holds, so a longer text is cut but still ends in a NUL.
  AccessPathData path{};
  std::strncpy(path.path, text, sizeof path.path - 1);
  return path;
}

TEST_F(AppSettingsTest, FreshStartTakesTheFactoryValuesAndWritesThemBack) {
  AppSettings settings;
  settings.Load();
  FontPrefs font;
  FontPrefsDefaults(&font);
  EXPECT_EQ(std::memcmp(&settings.font, &font, sizeof font), 0);
  EXPECT_EQ(settings.systemAccessPaths.CountItems(), int32_t(FactorySystemAccessPaths().size()));
  ASSERT_EQ(settings.projectAccessPaths.CountItems(), 1);
  EXPECT_STREQ(settings.projectAccessPaths.ItemAt(0)->path, FactoryProjectAccessPath().path);
  EXPECT_EQ(settings.targetRows.size(), FactoryTargetRows().size());

  // One value is changed and one row dropped, so the second object can match only if it read the
  // file: the factory values would give the old size and one row more.
  settings.font.size = 17;
  settings.targetRows.pop_back();
  settings.Save();
  AppSettings again;
  again.Load();
  EXPECT_EQ(again.font.size, 17);
  EXPECT_EQ(again.targetRows.size(), FactoryTargetRows().size() - 1);
  // Only the vector was shortened above, never target.rowCount, so this holds only if saving or
  // loading brings the count in the record into line with the rows.
  EXPECT_EQ(again.target.rowCount, int32_t(again.targetRows.size()));
  EXPECT_EQ(again.accessPaths.systemPathCount, again.systemAccessPaths.CountItems());

  // With no paths at all the record goes.
  for (auto* list : {&again.systemAccessPaths, &again.projectAccessPaths}) {
    // System and project paths share one stored list that the two counts divide, so both lists
    // must be empty before that record can go. The lists hold pointers, hence the delete for each
    // item first.
    for (int32_t i = 0; i < list->CountItems(); ++i) delete list->ItemAt(i);
    list->MakeEmpty();
  }
  again.Save();
  EXPECT_FALSE(PrefsFileHas(AccessPathData::kListName, kSettingsType));
}

TEST_F(AppSettingsTest, AFreshStartWritesTheSameBytesWhateverTheMemoryHeld) {
  // The editor record's factory values leave some bytes alone; the settings hold them as 0.
  alignas(AppSettings) unsigned char memory[sizeof(AppSettings)];
  // Filling the memory with a value other than 0 makes a byte that nobody sets show up as 0x5a;
  // fresh memory might hold 0 by chance and let the test pass.
  std::memset(memory, 0x5a, sizeof memory);
  // There are no parentheses after the type on purpose to be kept: with them, value initialization
  // could zero the memory first and hide a byte that was left unset.
  auto* settings = new (memory) AppSettings;
  settings->Load();
  settings->Save();
  // The object lives in a local array, so its destructor is called by hand and there is no delete.
  settings->~AppSettings();
  unsigned char stored[sizeof(EditorPrefs)];
  ssize_t size = sizeof stored;
  ASSERT_EQ(PrefsFileRead(EditorPrefs::kName, kSettingsType, stored, &size), QO_OK);
  EXPECT_EQ(stored[7], 0);
  EXPECT_EQ(stored[17], 0);
  EXPECT_EQ(stored[19], 0);
}

TEST_F(AppSettingsTest, OlderFilesAreUpgraded) {
  EditorPrefs editor;
  EditorPrefsDefaults(&editor);
  // These two values sit in the editor record but are expected in appEditor after loading: 123 as
  // flashDelay and 1 as balanceWhileTyping.
  editor.legacyFlashDelay = 123;
  editor.legacyBalanceWhileTyping = 1;
  Store(editor);
  // The colours are read from the fifth byte on: 10, 20, 30, 255 becomes the background, with red
  // 10, and 40, 50, 60, 255 the hilite colour, with blue 60.
  const uint8_t colors[12] = {0, 0, 0, 5, 10, 20, 30, 255, 40, 50, 60, 255};
  ASSERT_EQ(PrefsFileWrite("ColorPrefs", kSettingsType, colors, sizeof colors), QO_OK);

  Target target{};
  target.version = 6;
  TargetBlock rows(2);
  std::strcpy(rows[0].toolName, "kzld");
  // The second name begins with the first one, which shows that the upgrade compares whole names:
  // replacing a mere prefix would turn "kzldx86" into "kzldppcx86".
  std::strcpy(rows[1].toolName, "kzldx86");
  std::strcpy(target.linkerName, "kzld");
  ASSERT_EQ(PrefsFileWriteTarget(target, rows), QO_OK);

  AppSettings settings;
  settings.Load();
  EXPECT_EQ(settings.appEditor.backgroundColor.red, 10);
  EXPECT_EQ(settings.appEditor.hiliteColor.blue, 60);
  EXPECT_EQ(settings.appEditor.flashDelay, 123);
  EXPECT_EQ(settings.appEditor.balanceWhileTyping, 1);
  EXPECT_EQ(settings.appEditor.version, kSettingsVersion);
  ASSERT_EQ(settings.targetRows.size(), 2u);
  EXPECT_STREQ(settings.targetRows[0].toolName, "kzldppc");
  EXPECT_STREQ(settings.targetRows[1].toolName, "kzldx86");
  EXPECT_STREQ(settings.target.linkerName, "kzldppc");
  EXPECT_EQ(settings.target.version, kSettingsVersion);
}

TEST_F(AppSettingsTest, PathCountsThatTheDataDoesNotCoverGiveNoPaths) {
  // Two paths are stored below. A count of -1 is negative and a count of 3 asks for one more than
  // there is; in both cases the whole list is dropped, not cut down to the two paths present.
  for (int32_t systemCount : {-1, 3}) {
    SCOPED_TRACE(systemCount);
    AccessPathsPrefs prefs;
    AccessPathsPrefsDefaults(&prefs);
    prefs.systemPathCount = systemCount;
    prefs.projectPathCount = 0;
    Store(prefs);
    AccessPathData two[2] = {Path("/a"), Path("/b")};
    ASSERT_EQ(PrefsFileWriteAccessPaths(two), QO_OK);
    AppSettings settings;
    settings.Load();
    EXPECT_EQ(settings.systemAccessPaths.CountItems(), 0);
    // The counts are reset together with the lists, so the record never claims paths that the
    // lists don't hold.
    EXPECT_EQ(settings.accessPaths.systemPathCount, 0);
    EXPECT_EQ(settings.accessPaths.projectPathCount, 0);
  }
}

TEST_F(AppSettingsTest, OldProjectSettingsAreConvertedOnce) {
  ProjectPrefs old;
  ProjectPrefsDefaults(&old);
  old.debuggerEnabled = 1;
  Store(old);
  AppSettings settings;
  settings.Load();
  EXPECT_EQ(settings.privatePrefs.debuggerEnabled, 1);
  const void* block;
  ssize_t size;
  // Besides setting the flag in privatePrefs, loading also places the old record, in its full
  // size, among the generic blocks under another name and type.
  ASSERT_EQ(
      settings.genericPrefs.Prefs().FindData("ProjectNamePrefs", kLinkerRecordType, &block, &size),
      QO_OK);
  EXPECT_EQ(size, ssize_t(sizeof old));

  // A later change of the converted block survives the next start.
  settings.privatePrefs.debuggerEnabled = 0;
  // The old record stays in the file, as the last check shows, so its presence alone must not
  // start the conversion again. If it did, the stored 1 would overwrite the 0 saved here.
  settings.Save();
  AppSettings again;
  again.Load();
  EXPECT_EQ(again.privatePrefs.debuggerEnabled, 0);
  EXPECT_TRUE(PrefsFileHas(ProjectPrefs::kName, kSettingsType));
}

TEST_F(AppSettingsTest, GetReplacesOnlyTheNamedRecords) {
  AppSettings settings;
  settings.Load();
  QoMessage generic;
  int32_t block = 7;
  generic.AddData("AddOnBlock", FourCC("addn"), &block, sizeof block);
  settings.genericPrefs.SetPrefs(&generic);

  QoMessage message(FourCC("SetD"));
  // The record in the message acts as a request: Get overwrites this zeroed one with the current
  // font, while the editor and target records, which the message doesn't name, are not added. The
  // generic block arrives without being named.
  FontPrefs stale{};
  message.AddData(FontPrefs::kName, kSettingsType, &stale, sizeof stale);
  settings.Get(&message);
  const void* data;
  ssize_t size;
  ASSERT_EQ(message.FindData(FontPrefs::kName, kSettingsType, &data, &size), QO_OK);
  EXPECT_EQ(std::memcmp(data, &settings.font, sizeof settings.font), 0);
  EXPECT_TRUE(message.HasData("AddOnBlock", FourCC("addn")));
  EXPECT_FALSE(message.HasData(EditorPrefs::kName, kSettingsType));
  EXPECT_FALSE(message.HasData(Target::kName, kSettingsType));

  // The rows replace those that the message already holds.
  QoMessage target(FourCC("SetD"));
  Target record{};
  target.AddData(Target::kName, kSettingsType, &record, sizeof record);
  TargetRec oldRow{};
  target.AddData(Target::kRowsName, kSettingsType, &oldRow, sizeof oldRow);
  settings.Get(&target);
  int32_t count = 0;
  type_code type;
  // All rows travel as one data item. A count of 1 with the size of the full table means that the
  // old row was replaced; adding to it would give 2 items.
  ASSERT_EQ(target.GetInfo(Target::kRowsName, &type, &count), QO_OK);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(target.FindData(Target::kRowsName, kSettingsType, &data, &size), QO_OK);
  EXPECT_EQ(size_t(size), settings.targetRows.size() * sizeof(TargetRec));
}

TEST_F(AppSettingsTest, SetTakesOnlyWholeRecords) {
  AppSettings settings;
  settings.Load();
  FontPrefs before = settings.font;
  size_t rowsBefore = settings.targetRows.size();
  int32_t pathsBefore = settings.systemAccessPaths.CountItems();

  QoMessage message(FourCC("SetD"));
  // One byte short, so the font record is refused.
  message.AddData(FontPrefs::kName, kSettingsType, &before, sizeof before - 1);
  AppEditorPrefs colors = settings.appEditor;
  colors.balanceWhileTyping = 0;
  colors.hiliteColor = {1, 2, 3, 255};
  message.AddData(AppEditorPrefs::kName, kSettingsType, &colors, sizeof colors);
  Target target = settings.target;
  // The count in the record must agree with the data beside it: 3 rows are claimed and 1 is sent,
  // so neither the target nor its rows are taken. The paths below fail likewise, with 2 claimed
  // and 1 sent.
  target.rowCount = 3;  // one row sent
  message.AddData(Target::kName, kSettingsType, &target, sizeof target);
  message.AddData(Target::kRowsName, kSettingsType, settings.targetRows.data(), sizeof(TargetRec));
  AccessPathsPrefs paths = settings.accessPaths;
  paths.systemPathCount = 2;
  paths.projectPathCount = 0;
  message.AddData(AccessPathsPrefs::kName, kSettingsType, &paths, sizeof paths);
  AccessPathData one = Path("/one");
  message.AddData(AccessPathData::kListName, kSettingsType, &one, sizeof one);
  int32_t block = 9;
  message.AddData("AddOnBlock", FourCC("addn"), &block, sizeof block);

  // Seven names go in and one is left, so Set removes the refused records from the message too.
  // Left there, they would end up among the generic blocks.
  AppSettings::Changes changes = settings.Set(&message);
  EXPECT_TRUE(changes.appEditor);
  EXPECT_FALSE(changes.accessPaths);
  EXPECT_EQ(std::memcmp(&settings.font, &before, sizeof before), 0);
  EXPECT_EQ(settings.appEditor.hiliteColor.green, 2);
  EXPECT_EQ(settings.targetRows.size(), rowsBefore);
  EXPECT_EQ(settings.systemAccessPaths.CountItems(), pathsBefore);
  // What is left went into the generic container.
  EXPECT_EQ(message.CountNames(), 1);
  EXPECT_TRUE(settings.genericPrefs.Prefs().HasData("AddOnBlock", FourCC("addn")));

  // Whole records are taken.
  QoMessage whole(FourCC("SetD"));
  paths.systemPathCount = 1;
  whole.AddData(AccessPathsPrefs::kName, kSettingsType, &paths, sizeof paths);
  whole.AddData(AccessPathData::kListName, kSettingsType, &one, sizeof one);
  target.rowCount = 1;
  whole.AddData(Target::kName, kSettingsType, &target, sizeof target);
  whole.AddData(Target::kRowsName, kSettingsType, settings.targetRows.data(), sizeof(TargetRec));
  // Now each count matches its data, 1 path and 1 row, and the lists are replaced, not merged: the
  // earlier paths and the other rows are gone.
  EXPECT_TRUE(settings.Set(&whole).accessPaths);
  ASSERT_EQ(settings.systemAccessPaths.CountItems(), 1);
  EXPECT_STREQ(settings.systemAccessPaths.ItemAt(0)->path, "/one");
  EXPECT_EQ(settings.accessPaths.projectPathCount, 0);
  EXPECT_EQ(settings.targetRows.size(), 1u);
  EXPECT_TRUE(whole.IsEmpty());
}

// Turns a set into bytes so that two sets can be compared with ==. The length is passed explicitly
// because the stream may contain NUL bytes.
std::string HostStream(const KzKeyBindingManager& set) {
  QoMallocIO stream;
  set.WriteHost(&stream);
  return std::string(static_cast<const char*>(stream.Buffer()), stream.BufferLength());
}

// Gives the record's bytes as they lie in the file. PrefsFileHas supplies the size for the buffer,
// and the checks are EXPECT because ASSERT can't be used in a function that returns a value.
std::string StoredKeyBindings() {
  ssize_t size = 0;
  EXPECT_TRUE(PrefsFileHas(kKeyBindingsRecordName, kSettingsType, &size));
  std::string bytes(size_t(size), '\0');
  EXPECT_EQ(PrefsFileRead(kKeyBindingsRecordName, kSettingsType, bytes.data(), &size), QO_OK);
  return bytes;
}

TEST_F(AppSettingsTest, KeyBindingsMissingOrDamagedAreTheBuiltInSet) {
  std::unique_ptr<KzKeyBindingManager> fresh = LoadStoredKeyBindings(false);
  const std::string factory = HostStream(*fresh);
  // This must come after the load above, which writes the built-in set to the file when no record
  // is there.
  const std::string stored = StoredKeyBindings();
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(StoredKeyBindingsInHostOrder(), factory);

  ASSERT_EQ(PrefsFileWrite(kKeyBindingsRecordName, kSettingsType, "abc", 3), QO_OK);
  std::unique_ptr<KzKeyBindingManager> damaged = LoadStoredKeyBindings(false);
  EXPECT_EQ(HostStream(*damaged), factory);
  // The three damaged bytes were not just ignored: loading put the built-in set back in their
  // place.
  EXPECT_EQ(StoredKeyBindings(), stored);
}

TEST_F(AppSettingsTest, KeyBindingsFromTheSettingsWindowAreStoredWhenWhole) {
  std::unique_ptr<KzKeyBindingManager> set = LoadStoredKeyBindings(false);
  const std::string before = StoredKeyBindings();
  BindInfo info{1000, {0, kBindingCommand | kBindingOption, 'P', 0, 0}, {}};
  set->SetBindInfo(kGlobalContext, &info);
  // Changing the set doesn't store it; the edit exists only in these bytes until TakeKeyBindings
  // accepts them.
  const std::string changed = HostStream(*set);

  std::unique_ptr<KzKeyBindingManager> current = LoadStoredKeyBindings(false);
  status_t stored = QO_OK;
  // Three bytes are missing at the end, so the stream is refused before anything is written, and
  // the file keeps the earlier set.
  EXPECT_FALSE(TakeKeyBindings(current.get(), changed.data(), changed.size() - 3, &stored));
  EXPECT_EQ(StoredKeyBindings(), before);
  EXPECT_TRUE(TakeKeyBindings(current.get(), changed.data(), changed.size(), &stored));
  EXPECT_EQ(stored, QO_OK);
  EXPECT_EQ(HostStream(*current), changed);
  EXPECT_EQ(StoredKeyBindingsInHostOrder(), changed);
  KeyBinding key;
  // The bindings are loaded anew from the file, so the key found here comes from what was stored
  // and not from an object in memory.
  ASSERT_TRUE(LoadStoredKeyBindings(false)->GetKeyForCommand(kGlobalContext, 1000, &key));
  EXPECT_EQ(key.key, 'P');
}

}  // namespace
