// Finding a project's files by name, for tools and for the IDE: through the cache first, then the
// project's access paths and the system's, keeping what was found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/SourceFile.h"
#include "ide/app/project/SourceFileLine.h"
#include "tests/ide/app/project/ProjectFixtures.h"
#include "tests/platform/driver/Driver.h"

using namespace project_fixtures;

namespace {

class FileLookupTest : public ::testing::Test {
 protected:
  FileLookupTest() {
    folder_.File("sources/util.h", "// the project's util.h\n");
    folder_.File("sources/stdio.h", "// the project's own stdio.h\n");
    folder_.File("sources/main.c", "int main() { return 0; }\n");
    folder_.File("system/stdio.h", "// the system's stdio.h\n");
    folder_.File("system/sys/types.h", "typedef int size;\n");
    std::string deep = "system";
    while (deep.size() < 300) deep += "/deeper";
    folder_.File(deep + "/far.h", "// too far for a tool\n");
  }

  // A project whose access paths are the two folders, with the option on or off.
  std::unique_ptr<KzProjectView> Open(bool includesAsQuoted) {
    FixtureProject project;
    project.systemPaths = {(folder_.Path() / "system").string()};
    project.projectPaths = {(folder_.Path() / "sources").string()};
    FixtureGroup group;
    FixtureFile main;
    main.name = "main.c";
    group.files.push_back(main);
    project.groups.push_back(group);
    std::string bytes = ProjectV3(project);
    if (includesAsQuoted) {
      // The option is the byte after the version of 'DAcc'.
      const size_t record = bytes.find("DAcc") + 8;
      bytes[record + 4] = 1;
    }
    auto view = std::make_unique<KzProjectView>(QoRect(0, 0, 300, 400), "Project List");
    ReadProject(*view, folder_.File("project.proj", bytes));
    return view;
  }

  // The tool's request as it comes from the port.
  static status_t Ask(KzProjectView& view, const std::string& name, bool system, std::string* path,
                      KzSourceFile** file = nullptr, bool* inSystemTree = nullptr) {
    // The records as the tool port lays them out.
    struct {
      char name[256];
      uint8_t system;
    } request;
    std::memset(request.name, 'x', sizeof request.name);  // a name may fill its field unended
    std::memcpy(request.name, name.data(), std::min(name.size(), sizeof request.name));
    if (name.size() < sizeof request.name) request.name[name.size()] = '\0';
    request.system = system;
    struct {
      int32_t status;
      char path[256];
    } reply = {12345, {}};
    KzSourceFile* found = nullptr;
    bool systemTree = false;
    const status_t status = view.FindFileByName(&request, &reply, &found, &systemTree);
    EXPECT_EQ(reply.status, status) << "the reply and the result disagree for " << name;
    if (path) *path = reply.path;
    if (file) *file = found;
    if (inSystemTree) *inSystemTree = systemTree;
    return status;
  }

  std::string PathOf(const std::string& name) { return (folder_.Path() / name).string(); }

  Driver driver_;
  TempFolder folder_;
};

TEST_F(FileLookupTest, SystemIncludesSearchTheProjectOnlyWithTheOption) {
  struct Case {
    bool includesAsQuoted;
    bool system;
    const char* found;
    bool inSystemTree;
  };
  const Case cases[] = {
      {false, true, "system/stdio.h", true},
      {true, true, "sources/stdio.h", false},
      {false, false, "sources/stdio.h", false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.found) + (test.includesAsQuoted ? " with" : " without"));
    auto view = Open(test.includesAsQuoted);
    std::string path;
    bool inSystemTree = !test.inSystemTree;
    ASSERT_EQ(Ask(*view, "stdio.h", test.system, &path, nullptr, &inSystemTree), QO_OK);
    EXPECT_EQ(path, PathOf(test.found));
    EXPECT_EQ(inSystemTree, test.inSystemTree);
  }
}

TEST_F(FileLookupTest, WhatIsFoundOnceIsFoundAgainInTheCache) {
  auto view = Open(false);
  KzSourceFile* first = nullptr;
  ASSERT_EQ(Ask(*view, "util.h", false, nullptr, &first), QO_OK);
  int32_t cached;
  {
    const QoAutolock held(view->FileListLock());
    cached = view->SourceFiles().CountItems();
  }
  KzSourceFile* again = nullptr;
  ASSERT_EQ(Ask(*view, "util.h", false, nullptr, &again), QO_OK);
  EXPECT_EQ(again, first);
  {
    const QoAutolock held(view->FileListLock());
    EXPECT_EQ(view->SourceFiles().CountItems(), cached);
  }

  // A file of the system folders asked for without angle brackets is of the system tree, and an
  // include with them finds the same record.
  KzSourceFile* types = nullptr;
  bool inSystemTree = false;
  ASSERT_EQ(Ask(*view, "sys/types.h", false, nullptr, &types, &inSystemTree), QO_OK);
  EXPECT_TRUE(inSystemTree);
  KzSourceFile* system = nullptr;
  ASSERT_EQ(Ask(*view, "sys/types.h", true, nullptr, &system), QO_OK);
  EXPECT_EQ(system, types);

  // Reset File Paths forgets every location; the next lookup searches and finds the file again.
  view->ResetFilePaths();
  std::string path;
  ASSERT_EQ(Ask(*view, "util.h", false, &path), QO_OK);
  EXPECT_EQ(path, PathOf("sources/util.h"));
}

TEST_F(FileLookupTest, WhatCantBeGivenWholeIsNotFound) {
  auto view = Open(false);
  int32_t cached;
  {
    const QoAutolock held(view->FileListLock());
    cached = view->SourceFiles().CountItems();
  }
  EXPECT_EQ(Ask(*view, "missing.h", false, nullptr), QO_FILE_NOT_FOUND);
  // A name longer than the request holds is cut to it, and finds nothing here.
  EXPECT_EQ(Ask(*view, std::string(300, 'x'), false, nullptr), QO_FILE_NOT_FOUND);
  {
    const QoAutolock held(view->FileListLock());
    EXPECT_EQ(view->SourceFiles().CountItems(), cached);
  }
  // The file exists, but its path is longer than the 256 bytes of the reply.
  EXPECT_EQ(Ask(*view, "far.h", true, nullptr), QO_FILE_NOT_FOUND);
  EXPECT_EQ(view->FindFileForTool("far.h", true), nullptr);
}

TEST_F(FileLookupTest, ToolsReadSizesAndTextsOfFoundFiles) {
  auto view = Open(false);
  const std::string text = "// the project's util.h\n";
  EXPECT_EQ(view->GetFileSize("util.h", false), int64_t(text.size()));
  EXPECT_EQ(view->GetFileSize("missing.h", false), -1);

  char buffer[64];
  int64_t size = sizeof buffer;
  ASSERT_EQ(view->GetFileText(buffer, &size, "util.h", false), QO_OK);
  EXPECT_EQ(std::string(buffer, size_t(size)), text);
  int64_t missing = sizeof buffer;
  EXPECT_EQ(view->GetFileText(buffer, &missing, "missing.h", false), -1);
}

TEST_F(FileLookupTest, CacheRecordsAreSharedByNameAndTree) {
  auto view = Open(false);
  KzSourceFile* made = view->FindSourceFile("shared.h", false, true);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(view->FindSourceFile("shared.h", false, false), made);
  EXPECT_EQ(view->FindSourceFile("shared.h", true, false), nullptr);
  SourceFileRecord record;
  record.systemTree = true;
  KzSourceFile* system = view->FindSourceFileFromRecord("shared.h", &record);
  EXPECT_NE(system, made);
  EXPECT_TRUE(system->systemTree);
  EXPECT_EQ(view->FindSourceFileFromRecord("shared.h", &record), system);
  EXPECT_TRUE(ProjectIsInStep(*view));

  // A precompiled header's location is forgotten by the name of its source.
  entry_ref ref;
  ASSERT_EQ(get_ref_for_path(PathOf("sources/util.h").c_str(), &ref), QO_OK);
  KzSourceFile* header = view->FindSourceFile("Headers", false, true);
  header->SetRef(&ref, false);
  view->ForgetFileLocation("Headers.pch");
  EXPECT_EQ(header->location.device, QO_NO_DEVICE);
}

TEST_F(FileLookupTest, MultiFileSearchListsCopiesByKind) {
  auto view = Open(false);
  ASSERT_EQ(Ask(*view, "util.h", false, nullptr), QO_OK);
  ASSERT_EQ(Ask(*view, "stdio.h", true, nullptr), QO_OK);
  for (const auto& [kind, name] : {std::pair{0, "main.c"}, {1, "util.h"}, {2, "stdio.h"}}) {
    KzSourceFileList files(20, true);
    view->MultiFileSearchFiles(&files, kind);
    int32_t index;
    EXPECT_TRUE(files.FindFile(name, kind == 2, &index)) << "kind " << kind;
    for (int32_t i = 0; i < files.CountItems(); ++i) delete files.ItemAt(i);
  }
}

TEST_F(FileLookupTest, TheFinderTypesTheFilesOfItsLines) {
  // A line stored without a MIME type, in a closed group: the finder types its file from the
  // target rows, and the line keeps its place.
  folder_.File("sources/untyped.c", "int untyped;\n");
  FixtureProject project;
  project.projectPaths = {(folder_.Path() / "sources").string()};
  FixtureGroup group;
  group.expanded = false;
  FixtureFile file;
  file.name = "untyped.c";
  file.mime = "";
  group.files.push_back(file);
  project.groups.push_back(group);
  auto view = OpenProject(folder_, ProjectV3(project));
  auto* line = static_cast<KzSourceFileLine*>(view->FileAt(0));
  driver_.WaitFor("the finder to type the file", [&] {
    const QoAutolock held(view->FileListLock());
    return line->mimeType == "text/x-source-code";
  });
  const QoAutolock held(view->FileListLock());
  EXPECT_EQ(view->FileAt(0), line);
  EXPECT_TRUE(ProjectIsInStep(*view));
}

}  // namespace
