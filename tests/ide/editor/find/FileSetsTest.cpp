// File sets: made from a file list, stored in the settings file or a project's stream and read
// back, damaged streams read only as far as they fit, and the menu of sets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ide/app/prefs/SettingsFile.h"
#include "ide/app/project/SourceFile.h"
#include "ide/editor/find/FileSets.h"
#include "platform/interface/Menu.h"
#include "tests/platform/driver/Driver.h"

namespace {

// Checks KzFileSetList with real files in a fresh temporary directory and with byte streams put
// together by hand. SetUp points the settings at that directory, Write makes a file and lists it
// in files_, and the tests turn files_ into sets and compare what Paths reads back. What is stored
// is read through a second KzFileSetList, so the comparison covers the stored bytes and not just
// the objects in memory. StreamBuilder writes the project stream's layout itself, which lets the
// last test break single fields.
class FileSetsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = std::filesystem::temp_directory_path() / "filesets-XXXXXX";
    root_ = mkdtemp(name.data());
    // Has to come before PrefsFileInit, so that the settings file is made below root_ and not in
    // the user's own configuration.
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    ASSERT_EQ(PrefsFileInit(kSettingsFileName), QO_OK);
  }
  void TearDown() override {
    // Write allocates the source files and nothing else here frees them, so the fixture deletes
    // them before the list itself goes.
    for (int32_t i = 0; i < files_.CountItems(); i++) delete files_.ItemAt(i);
    std::filesystem::remove_all(root_);
  }
  std::string Write(const std::string& name) {
    const std::string path = root_ + "/" + name;
    std::ofstream(path) << "text";
    files_.AddFile(new KzSourceFile(path.c_str(), false, false, name.c_str(), nullptr));
    return path;
  }
  // Also checks the flags of each entry, so it suits just sets made of files that belong to no
  // project, as Write's are.
  static std::vector<std::string> Paths(const KzFileSet* set) {
    std::vector<std::string> paths;
    for (const FileSetEntry& entry : set->Entries()) {
      EXPECT_EQ(entry.flags, kFileSetNoProject);
      paths.push_back(entry.path);
    }
    return paths;
  }

  Driver driver_;
  std::string root_;
  KzSourceFileList files_{50, false};
};

TEST_F(FileSetsTest, SavesTheFilesThatStillExist) {
  const std::string a = Write("a.c"), b = Write("b.h"), c = Write("c.c");
  // b.h is still in files_ but no longer on disk when the set is made, so two of the three listed
  // files are kept.
  std::filesystem::remove(b);
  KzFileSetList store;
  store.AddFileSet("mine", true, &files_);
  KzFileSet* set = store.FindSet("mine");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->fileCount, 2);
  EXPECT_EQ(Paths(set), (std::vector<std::string>{a, c}));

  // The project's stream gives the same set back.
  const std::vector<uint8_t> stream = store.WriteProjectSets();
  // One header of 80 bytes for the stream and one of 80 for its single set, then that set's
  // entries.
  EXPECT_EQ(stream.size(), size_t(80 * 2 + set->dataLength));
  KzFileSetList other;
  other.SetProjectSets(stream.data(), int32_t(stream.size()));
  ASSERT_EQ(other.projectSets.CountItems(), 1);
  EXPECT_EQ(Paths(other.FindSet("mine")), (std::vector<std::string>{a, c}));
  EXPECT_TRUE(other.RemoveSet("mine"));
  EXPECT_EQ(other.FindSet("mine"), nullptr);
}

TEST_F(FileSetsTest, KeepsGlobalSetsInTheSettingsFile) {
  const std::string a = Write("a.c");
  {
    // This list is gone before the next one is made, so what the next one holds can come just from
    // the settings file.
    KzFileSetList store;
    store.AddFileSet("everywhere", false, &files_);
    store.AddFileSet("here", true, &files_);
  }
  KzFileSetList store;
  ASSERT_EQ(store.globalSets.CountItems(), 1);
  EXPECT_EQ(store.projectSets.CountItems(), 0);
  EXPECT_EQ(Paths(store.FindSet("everywhere")), std::vector<std::string>{a});

  // The menu lists the project's sets first, after its three fixed items.
  store.AddFileSet("here", true, &files_);
  QoMenu menu("filesets");
  menu.AddItem(new QoMenuItem("Save this File Set...", nullptr));
  menu.AddItem(new QoMenuItem("Remove a File Set", nullptr));
  menu.AddSeparatorItem();
  // Stands at index 3, where the sets begin. RebuildMenu has to drop it: three fixed items and two
  // sets make the five counted below.
  menu.AddItem(new QoMenuItem("stale", nullptr));
  store.RebuildMenu(&menu, KzFileSetList::kFirstSetItem);
  ASSERT_EQ(menu.CountItems(), 5);
  EXPECT_STREQ(menu.ItemAt(3)->Label(), "here");
  EXPECT_STREQ(menu.ItemAt(4)->Label(), "everywhere");
  EXPECT_EQ(menu.ItemAt(4)->Message()->what, kFileSetChosen);

  // False although the set is removed, as the next line shows; for the project set in the test
  // above the result was true.
  EXPECT_FALSE(store.RemoveSet("everywhere"));
  // The first list is still alive here, so the removal must already be in the settings file and
  // can't wait for its destructor.
  EXPECT_EQ(KzFileSetList().globalSets.CountItems(), 0);
}

// A stream of sets, built by hand so that it can be damaged.
struct StreamBuilder {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(80, 0);
  int32_t sets = 0;

  void Int32(int32_t value, size_t at) { memcpy(bytes.data() + at, &value, 4); }
  // Appends a set's 80-byte header and its entries. The header holds the file count at 0, the
  // number 1 at 4, the data length at 8 and the name from 12 on. A negative dataLength means the
  // real size, so a negative length in the stream has to be patched in afterwards with Int32.
  void AddSet(const char* name, int32_t fileCount, const std::vector<uint8_t>& data,
              int32_t dataLength = -1) {
    const size_t at = bytes.size();
    bytes.resize(at + 80, 0);
    Int32(fileCount, at);
    Int32(1, at + 4);
    Int32(dataLength < 0 ? int32_t(data.size()) : dataLength, at + 8);
    // The name has 68 bytes, 12 to 79. A shorter one is ended by the zeros from resize; one of 68
    // or more fills the field and leaves no NUL.
    memcpy(bytes.data() + at + 12, name, std::min<size_t>(strlen(name), 68));
    bytes.insert(bytes.end(), data.begin(), data.end());
    Int32(++sets, 0);
  }
  // The 16-bit length counts the whole entry: two bytes for itself, one for the flags, the path
  // and its NUL. "/a/b.c" gives 6 + 4 = 10. A length passed in replaces that count but not the
  // bytes, which makes an entry that lies about its size.
  static std::vector<uint8_t> Entry(const char* path, uint8_t flags, int16_t length = -1) {
    std::vector<uint8_t> entry(2);
    const int16_t entryLength = length < 0 ? int16_t(strlen(path) + 4) : length;
    memcpy(entry.data(), &entryLength, 2);
    entry.push_back(flags);
    entry.insert(entry.end(), path, path + strlen(path) + 1);
    return entry;
  }
};

TEST_F(FileSetsTest, ReadsADamagedStreamOnlyAsFarAsItFits) {
  auto entries = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> data;
    for (const auto& part : parts) data.insert(data.end(), part.begin(), part.end());
    return data;
  };
  struct Case {
    const char* what;
    std::function<void(StreamBuilder&)> damage;
    std::vector<std::string> names;
  };
  // The offsets follow from the two sets built below. The first set's header is at 80 and its 10
  // bytes of data at 160, so the second header is at 170, with its file count there and its data
  // length at 178. Its data takes 8 + 6 bytes, so the stream ends at 264 and losing one byte
  // spoils just the second set.
  const Case cases[] = {
      {"whole", [](StreamBuilder&) {}, {"one", "two"}},
      {"more sets than bytes", [](StreamBuilder& s) { s.Int32(5, 0); }, {"one", "two"}},
      {"a negative count", [](StreamBuilder& s) { s.Int32(-1, 0); }, {}},
      {"cut in the second set", [](StreamBuilder& s) { s.bytes.pop_back(); }, {"one"}},
      {"cut in the header",
       [](StreamBuilder& s) { s.bytes.erase(s.bytes.begin() + 40, s.bytes.end()); },
       {}},
      {"a negative length", [](StreamBuilder& s) { s.Int32(-4, 80 + 80 + 10 + 8); }, {"one"}},
      {"a negative file count", [](StreamBuilder& s) { s.Int32(-1, 80 + 80 + 10); }, {"one"}},
  };
  for (const Case& c : cases) {
    StreamBuilder stream;
    stream.AddSet("one", 1, StreamBuilder::Entry("/a/b.c", 0));
    stream.AddSet("two", 2,
                  entries({StreamBuilder::Entry("/x.h", 1), StreamBuilder::Entry("/y", 4)}));
    c.damage(stream);
    KzFileSetList store;
    store.SetProjectSets(stream.bytes.data(), int32_t(stream.bytes.size()));
    std::vector<std::string> names;
    for (int32_t i = 0; i < store.projectSets.CountItems(); i++) {
      names.push_back(store.projectSets.ItemAt(i)->name.data);
    }
    EXPECT_EQ(names, c.names) << c.what;
  }

  // Entries: a name that fills its field is ended; an entry that overruns its set or lacks its
  // NUL ends the reading, and a count above the entries is no more than what is there.
  StreamBuilder stream;
  std::vector<uint8_t> unterminated = StreamBuilder::Entry("/z", 4);
  // The length still says 6, so the entry fits its set and just the missing NUL can give it away.
  unterminated.back() = 'z';
  stream.AddSet(std::string(70, 'n').c_str(), 9,
                entries({StreamBuilder::Entry("/ok", 0), StreamBuilder::Entry("/long", 0, 200),
                         StreamBuilder::Entry("/never", 0)}));
  stream.AddSet("cut", 3, entries({StreamBuilder::Entry("/ok", 3), unterminated}));
  KzFileSetList store;
  store.SetProjectSets(stream.bytes.data(), int32_t(stream.bytes.size()));
  ASSERT_EQ(store.projectSets.CountItems(), 2);
  const KzFileSet* first = store.projectSets.ItemAt(0);
  EXPECT_EQ(first->name.length, KzFileSet::kNameLength);
  ASSERT_EQ(first->Entries().size(), 1u);
  EXPECT_STREQ(first->Entries()[0].path, "/ok");
  const auto cut = store.projectSets.ItemAt(1)->Entries();
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].flags, kFileSetHeader | kFileSetSystemTree);
}

}  // namespace
