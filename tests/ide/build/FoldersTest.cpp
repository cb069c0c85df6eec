// Tool lookup, access paths and the searches through them.
#include <cstring>
#include <memory>

#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/services/Folders.h"
#include "ide/app/support/KzList.h"
#include "ide/build/folders/IdeDirectories.h"
#include "platform/app/Message.h"
#include "platform/storage/Path.h"
#include "tests/ide/build/ScratchFolder.h"

namespace {

// The braces zero the whole record, and the copy leaves out the last byte of the path, so even a
// path that is too long ends in a zero byte. The caller owns the record; here that is mostly a
// Records list.
AccessPathData* Record(int32_t kind, const char* path, bool recursive = false) {
  auto* record = new AccessPathData{};
  record->kind = kind;
  record->recursive = recursive;
  std::strncpy(record->path, path, sizeof record->path - 1);
  return record;
}

// A list of access-path records that deletes them.
struct Records : KzList<AccessPathData*> {
  Records(std::initializer_list<AccessPathData*> records) {
    for (AccessPathData* record : records) AddItem(record);
  }
  // The list holds plain pointers, so whatever is in it at the end is deleted here, including
  // records that AccessPathsFromMessage added.
  ~Records() {
    for (int32_t i = 0; i < CountItems(); ++i) delete ItemAt(i);
  }
};

// Resolved folders, emptied at the end but for `keep`.
struct Folders : KzList<DirRec*> {
  // `keep` is a folder that the list may point to but doesn't own, such as a project folder on the
  // stack. It must outlive the list, so tests declare it first.
  explicit Folders(const QoDirectory* keep = nullptr) : keep(keep) {}
  ~Folders() { EmptyDirectoryList(this, keep); }
  // Both objects are made with new and left for EmptyDirectoryList to release.
  void Add(const std::string& path, bool recursive) {
    AddItem(new DirRec{new QoDirectory(path.c_str()), recursive});
  }
  const QoDirectory* keep;
};

// Gives a null folder a printable value, so a failed lookup can be compared like any path.
std::string PathOf(const QoDirectory* folder) { return folder ? folder->HostPath() : "(none)"; }

std::string PathOf(const entry_ref& ref) { return QoPath(&ref).Path(); }

class FoldersTest : public testing::Test {
 protected:
  // Three separate folders, so the path a lookup returns tells which of them it came from.
  void SetUp() override {
    scratch.MakeFolder("ide/tools");
    scratch.MakeFolder("bin");
    scratch.MakeFolder("tmp");
    InitIDEDirectoriesAt(scratch.Path("ide").c_str(), scratch.Path("bin").c_str(),
                         scratch.Path("tmp").c_str());
  }

  // The buffer starts full of 'x', so an output left untouched can't pass for an empty one. A
  // failure is marked with "! " in front; "! " alone means that the lookup failed and also emptied
  // the buffer.
  std::string Tool(const char* name, size_t size = 256) {
    char out[1000];
    std::memset(out, 'x', sizeof out);
    bool found = LocateTool(name, out, size);
    return (found ? "" : "! ") + std::string(out);
  }

  std::string Find(const char* name, const KzList<DirRec*>& folders) {
    entry_ref ref;
    return FindFileInDirectories(name, &folders, &ref) ? PathOf(ref) : "(none)";
  }

  ScratchFolder scratch;
};

TEST_F(FoldersTest, ToolsAreLookedUpInTheToolsFolderThenAmongTheCommandLinePrograms) {
  scratch.Write("ide/tools/kzccx86");
  scratch.Write("bin/kzccx86");
  scratch.Write("bin/kzldx86");
  // A folder with the tool's name in the first place searched; the lookup must go on to the file
  // in bin.
  scratch.MakeFolder("ide/tools/kzldx86");
  scratch.Write("bin/real");
  scratch.Link("ide/tools/linked", scratch.Path("bin/real"));

  EXPECT_EQ(Tool("kzccx86"), scratch.Path("ide/tools/kzccx86"));
  EXPECT_EQ(Tool("kzldx86"), scratch.Path("bin/kzldx86")) << "a folder is passed over";
  // The result is the file the link leads to, not the path of the link.
  EXPECT_EQ(Tool("linked"), scratch.Path("bin/real"));
  // An absolute name comes back as it is, without a check that the file exists.
  EXPECT_EQ(Tool("/no/such/tool"), "/no/such/tool");
  // A name found in neither folder still succeeds, with a fixed path as the last resort.
  EXPECT_EQ(Tool("missing"), "/boot/apps/Orvane/tools/missing");
  EXPECT_EQ(Tool(""), "! ");
  EXPECT_EQ(Tool(std::string(300, 'a').insert(0, "/").c_str()), "! ") << "never a cut path";
  // "/abc" needs five bytes with its closing zero, so a size of 4 fails and 5 just fits.
  EXPECT_EQ(Tool("/abc", 4), "! ");
  EXPECT_EQ(Tool("/abc", 5), "/abc");
}

TEST_F(FoldersTest, AccessPathsResolveByTheirKinds) {
  scratch.MakeFolder("home/p/src");
  scratch.MakeFolder("home/lib");
  scratch.MakeFolder("ide/headers");
  QoDirectory project(scratch.Path("home/p").c_str());
  // From home/p, "../lib" climbs to home/lib. "/src" means src below the project in spite of its
  // slash, and "headers" is taken below the IDE's folder.
  Records records = {
      Record(kAccessPathAbsolute, scratch.Path("home/lib").c_str(), true),
      Record(kAccessPathProjectRelative, "../lib"),
      Record(kAccessPathProjectRelative, "/src"),
      Record(kAccessPathIDERelative, "headers"),
      Record(kAccessPathProject, ""),
      Record(kAccessPathIDE, ""),
  };
  // The resolved list will hold the address of `project`, which lives on the stack and must not be
  // deleted with the rest.
  Folders folders(&project);
  ResolveAccessPaths(&records, &folders, &project);

  // An ASSERT, because the loop below reads six items.
  ASSERT_EQ(folders.CountItems(), 6);
  const std::string expected[] = {scratch.Path("home/lib"),   scratch.Path("home/lib"),
                                  scratch.Path("home/p/src"), scratch.Path("ide/headers"),
                                  scratch.Path("home/p"),     scratch.Path("ide")};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(PathOf(folders.ItemAt(i)->folder), expected[i]) << i;
  EXPECT_TRUE(folders.ItemAt(0)->recursive);
  EXPECT_FALSE(folders.ItemAt(1)->recursive);
  // Pointers are compared here, not paths: the built-in kinds hand out the existing folder objects
  // instead of new ones. That is why emptying the list has to spare them.
  EXPECT_EQ(folders.ItemAt(4)->folder, &project);
  EXPECT_EQ(folders.ItemAt(5)->folder, IDEDirectory());

  // The destructor of `folders` makes this call again, then on a list that is already empty.
  EmptyDirectoryList(&folders, &project);
  EXPECT_EQ(folders.CountItems(), 0);
  EXPECT_EQ(project.InitCheck(), QO_OK) << "the kept folder outlives the list";
  // The IDE's folder is spared too, although only the project was named as the one to keep.
  EXPECT_EQ(IDEDirectory()->InitCheck(), QO_OK);
}

TEST_F(FoldersTest, PathsThatLeadToNoFolderGiveNone) {
  scratch.Write("home/file");
  // The cases are a missing folder, a file, two paths that need a project, a missing IDE folder
  // and a kind with no meaning, whose path "/" does exist.
  Records records = {
      Record(kAccessPathAbsolute, scratch.Path("home/missing").c_str()),
      Record(kAccessPathAbsolute, scratch.Path("home/file").c_str()),
      Record(kAccessPathProjectRelative, "src"),
      Record(kAccessPathProject, ""),
      Record(kAccessPathIDERelative, "missing"),
      Record(7, "/"),
  };
  Folders folders;
  // Without a project, the project kinds can't be resolved. Paths that fail are left out; they
  // don't leave empty places in the list.
  ResolveAccessPaths(&records, &folders, nullptr);
  EXPECT_EQ(folders.CountItems(), 0);
}

TEST_F(FoldersTest, RelativeFoldersClimbOneComponentForEachLeadingParent) {
  scratch.MakeFolder("a/b/c");
  scratch.MakeFolder("a/x");
  QoDirectory base(scratch.Path("a/b/c").c_str());
  // "../../x" climbs from c to b to a and then enters x. In "/../x" the parent comes after a slash
  // and so isn't a leading one; the result is no folder.
  struct Case {
    const char* relative;
    std::string expected;
  } cases[] = {
      {"", scratch.Path("a/b/c")}, {"../", scratch.Path("a/b")}, {"../../x", scratch.Path("a/x")},
      {"/../x", "(none)"},         {"missing", "(none)"},
  };
  for (const Case& test : cases) {
    // The caller owns the returned folder, and a null result is fine for the pointer and for
    // PathOf.
    std::unique_ptr<QoDirectory> folder(ResolveRelativeDirectory(test.relative, &base));
    EXPECT_EQ(PathOf(folder.get()), test.expected) << test.relative;
  }
  QoDirectory root("/");
  // Both steps up stay at the root, so what is left is "tmp" below it.
  std::unique_ptr<QoDirectory> top(ResolveRelativeDirectory("../../tmp", &root));
  EXPECT_EQ(PathOf(top.get()), "/tmp") << "the root has no parent";
}

TEST_F(FoldersTest, RecursiveSearchesSkipParenthesizedFoldersAndFoldersSeenThroughLinks) {
  scratch.Write("tree/a/b/deep.h");
  scratch.Write("tree/(old)/hidden.h");
  scratch.Write("tree/z.h", "tree");
  scratch.Write("other/target.h");
  // Leads back to the top of the tree. A search that followed it without noting where it had been
  // would never end.
  scratch.Link("tree/a/up", scratch.Path("tree"));
  scratch.Link("tree/a/b/far", scratch.Path("other"));
  // A folder with the name of a header, placed in the folder that is searched first.
  scratch.MakeFolder("plain/z.h");
  scratch.Write("plain2/z.h", "plain");
  scratch.Write("plain2/sys/types.h");

  Folders recursive;
  recursive.Add(scratch.Path("tree"), true);
  EXPECT_EQ(Find("deep.h", recursive), scratch.Path("tree/a/b/deep.h"));
  EXPECT_EQ(Find("target.h", recursive), scratch.Path("other/target.h")) << "through a link";
  EXPECT_EQ(Find("hidden.h", recursive), "(none)");
  EXPECT_EQ(Find("absent.h", recursive), "(none)") << "the loop through tree/a/up ends";

  QoEntry entry;
  QoDirectory tree(scratch.Path("tree").c_str());
  ASSERT_TRUE(FindFileInDirectoryTree("deep.h", &tree, &entry));
  // The variant that takes a single folder must agree with the search through a list, also in
  // passing over "(old)".
  EXPECT_EQ(entry.HostPath(), scratch.Path("tree/a/b/deep.h"));
  EXPECT_FALSE(FindFileInDirectoryTree("hidden.h", &tree, &entry));

  Folders plain;
  plain.Add(scratch.Path("plain"), false);
  plain.Add(scratch.Path("plain2"), false);
  plain.Add(scratch.Path("tree"), true);
  // The folders are searched in list order, so the file in plain2 comes before the one of the same
  // name in tree.
  EXPECT_EQ(Find("z.h", plain), scratch.Path("plain2/z.h")) << "a folder does not hide a file";
  // A name with a folder in it is looked up relative to each listed folder, which works without
  // recursion.
  EXPECT_EQ(Find("sys/types.h", plain), scratch.Path("plain2/sys/types.h"));
  EXPECT_EQ(Find("deep.h", plain), scratch.Path("tree/a/b/deep.h"));
  // An absolute name is found although its folder isn't in the list.
  EXPECT_EQ(Find(scratch.Path("other/target.h").c_str(), plain), scratch.Path("other/target.h"));
  EXPECT_EQ(Find("types.h", plain), "(none)") << "a plain folder is not searched below";
}

TEST_F(FoldersTest, AFolderLinkedFromTwoPlacesIsSearchedOnce) {
  scratch.Write("shared/x/only.h");
  scratch.MakeFolder("first");
  scratch.Link("first/shared", scratch.Path("shared"));
  scratch.MakeFolder("(second)");
  Folders folders;
  folders.Add(scratch.Path("first"), true);
  // The same folder can be reached twice, through the link in "first" and from this entry.
  folders.Add(scratch.Path("shared"), true);
  EXPECT_EQ(Find("only.h", folders), scratch.Path("shared/x/only.h"));
  // A name that isn't there makes the search go through both entries to their end.
  EXPECT_EQ(Find("none.h", folders), "(none)");
}

TEST_F(FoldersTest, AnEntryBelongsToTheNearestListedFolderAboveIt) {
  scratch.Write("root/src/deep/file.c");
  scratch.Write("root/(old)/file.c");
  scratch.Write("elsewhere/file.c");
  Folders folders;
  folders.Add(scratch.Path("root"), true);
  // Stands after root and isn't recursive, yet it must win for a file two levels below it:
  // nearness decides, not list order or the recursive flag.
  folders.Add(scratch.Path("root/src"), false);
  DirRec* found = nullptr;
  QoEntry deep(scratch.Path("root/src/deep/file.c").c_str());
  ASSERT_TRUE(FindAccessPathForEntry(&folders, &deep, &found));
  EXPECT_EQ(found, folders.ItemAt(1));
  // The parenthesized folder between root and the file cuts it off, just as the recursive search
  // would not enter it.
  QoEntry old(scratch.Path("root/(old)/file.c").c_str());
  EXPECT_FALSE(FindAccessPathForEntry(&folders, &old, &found));
  QoEntry outside(scratch.Path("elsewhere/file.c").c_str());
  EXPECT_FALSE(FindAccessPathForEntry(&folders, &outside, &found));
}

TEST_F(FoldersTest, RelativePathsCountTheComponentsBelowTheCommonPart) {
  for (const char* folder : {"home/p/src", "home/lib", "home/pq", "home/p/x/y"}) {
    scratch.MakeFolder(folder);
  }
  // Whole components are compared, so "p" and "pq" share nothing. From home/p/x/y to home/lib the
  // path climbs y, x and p, which gives "../" three times. A folder below the start gets a leading
  // slash, the form that access paths also resolve.
  struct Case {
    const char* from;
    const char* to;
    bool result;
    const char* expected;
  } cases[] = {
      {"home/p", "home/lib", true, "../lib"},           {"home/p", "home/pq", true, "../pq"},
      {"home/p", "home/p/src", true, "/src"},           {"home/p", "home/p", true, ""},
      {"home/p/x/y", "home/lib", true, "../../../lib"},
  };
  for (const Case& test : cases) {
    QoDirectory from(scratch.Path(test.from).c_str()), to(scratch.Path(test.to).c_str());
    char out[kAccessPathSize];
    EXPECT_EQ(MakeRelativePath(&from, &to, out), test.result) << test.from << " " << test.to;
    EXPECT_STREQ(out, test.expected) << test.from << " " << test.to;
  }
  char out[kAccessPathSize];
  QoDirectory root("/"), scratchFolder(scratch.Path().c_str());
  // The root has no component to name, so the call fails and leaves an empty string.
  EXPECT_FALSE(MakeRelativePath(&scratchFolder, &root, out));
  EXPECT_STREQ(out, "");

  // Each name has 200 characters, within the usual limit of 255 for one name, but the relative
  // path comes to 3 + 200 + 1 + 200 = 404.
  std::string longName = "home/" + std::string(200, 'n') + "/" + std::string(200, 'm');
  scratch.MakeFolder(longName);
  QoDirectory from(scratch.Path("home/p").c_str()), deep(scratch.Path(longName).c_str());
  EXPECT_FALSE(MakeRelativePath(&from, &deep, out)) << "longer than the path field";
}

TEST_F(FoldersTest, AccessPathsTravelAsOneFieldOfRecords) {
  Records system = {Record(0, "/boot/develop/headers/qo", true), Record(4, "")};
  Records project = {Record(3, ""), Record(1, "../lib")};
  QoMessage settings;
  AccessPathsToMessage(&settings, &system, &project);
  // Called a second time on purpose: adding to the field would give eight records instead of four.
  AccessPathsToMessage(&settings, &system, &project);
  const void* data;
  ssize_t size;
  ASSERT_EQ(settings.FindData("AccessPathsData", kSettingsType, &data, &size), QO_OK);
  EXPECT_EQ(size, 4 * 264) << "the field is replaced, not added to";

  Records gotSystem = {Record(9, "stale")}, gotProject = {};
  // The records were stored as two and two but are read as one and three. The field doesn't say
  // where the system paths end, so the counts passed here decide, and the second system record
  // becomes the first project one.
  AccessPathsFromMessage(&settings, &gotSystem, &gotProject, 1, 3);
  ASSERT_EQ(gotSystem.CountItems(), 1);
  ASSERT_EQ(gotProject.CountItems(), 3);
  // The record that was in the list before the call has been replaced.
  EXPECT_STREQ(gotSystem.ItemAt(0)->path, "/boot/develop/headers/qo");
  EXPECT_EQ(gotProject.ItemAt(0)->kind, 4);
  EXPECT_STREQ(gotProject.ItemAt(2)->path, "../lib");

  QoMessage empty;
  Records none = {};
  AccessPathsToMessage(&empty, &none, &none);
  // With nothing to store, no field is made, not even an empty one.
  EXPECT_FALSE(empty.HasData("AccessPathsData", kSettingsType));
}

TEST_F(FoldersTest, AccessPathsFromAMessageTakeOnlyWholeRecordsAndEndEachPath) {
  // Two whole records of 264 bytes and 100 bytes of a third, which must be ignored. The 'A's leave
  // the paths without an end of their own.
  std::string bytes(264 * 2 + 100, 'A');
  std::memset(bytes.data(), 0, 4);
  QoMessage settings;
  settings.AddData("AccessPathsData", kSettingsType, bytes.data(), bytes.size());
  struct Case {
    // System paths are served first: with 5 and 5 asked for and two records there, they take both
    // and the project gets none. A negative count means none, so with -3 and 9 both go to the
    // project.
    int32_t systemCount, projectCount, systemGot, projectGot;
  } cases[] = {{1, 1, 1, 1}, {5, 5, 2, 0}, {-3, 9, 0, 2}, {0, -1, 0, 0}};
  for (const Case& test : cases) {
    Records system = {}, project = {};
    AccessPathsFromMessage(&settings, &system, &project, test.systemCount, test.projectCount);
    EXPECT_EQ(system.CountItems(), test.systemGot) << test.systemCount;
    EXPECT_EQ(project.CountItems(), test.projectGot) << test.projectCount;
    for (KzList<AccessPathData*>* list : {&system, &project}) {
      for (int32_t i = 0; i < list->CountItems(); ++i) {
        // The reader puts a zero into the last byte of each path; without that, the length would
        // run on past the field.
        EXPECT_EQ(std::strlen(list->ItemAt(i)->path), 258u);
      }
    }
  }
}

TEST_F(FoldersTest, TheUpgradeDropsIDEPathsAndAddsMissingBuiltIns) {
  // Of these five, the two of kinds 2 and 4 are dropped. The other three keep their order, and
  // four missing built-ins follow them, which makes seven.
  Records system = {Record(2, "headers"), Record(0, "/boot/develop/headers/cpp"), Record(4, ""),
                    Record(1, "mine"), Record(0, "/boot/develop/headers/qo", false)};
  AccessPathsPrefs prefs{};
  prefs.version = 5;
  UpgradeAccessPaths(&prefs, &system);
  const char* expected[] = {"/boot/develop/headers/cpp",   "mine",
                            "/boot/develop/headers/qo",    "/boot/develop/headers/qo",
                            "/boot/develop/headers/posix", "/boot/develop/lib",
                            "/boot/qoos/system/lib"};
  ASSERT_EQ(system.CountItems(), 7);
  for (int32_t i = 0; i < 7; ++i) EXPECT_STREQ(system.ItemAt(i)->path, expected[i]) << i;
  EXPECT_FALSE(system.ItemAt(2)->recursive);
  EXPECT_TRUE(system.ItemAt(3)->recursive) << "a flag that differs makes another record";
  // The count kept in the preferences has to follow the list, since it tells how many of the
  // stored records are system paths.
  EXPECT_EQ(prefs.systemPathCount, 7);
  EXPECT_EQ(prefs.version, 6);
}

TEST(ParenthesizedNames, NeedBothParentheses) {
  // A single "(" is the edge case: "()" is the shortest name that has both, so one character can't
  // serve as both ends.
  struct Case {
    const char* name;
    bool expected;
  } cases[] = {{"(old)", true}, {"()", true}, {"(", false},   {"old)", false},
               {"(old", false}, {"", false},  {"a(b)", false}};
  for (const Case& test : cases)
    EXPECT_EQ(IsParenthesizedName(test.name), test.expected) << test.name;
}

}  // namespace
