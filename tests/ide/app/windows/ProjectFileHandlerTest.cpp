// The scripting handler of one project file: a file created through it goes before it, a removal
// takes exactly its line, and 'get?' answers the dependencies of its own line or of the file that
// "data" names.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/support/IdeStatus.h"
#include "ide/app/windows/ProjectStatusLine.h"
#include "platform/app/Message.h"
#include "tests/ide/app/project/ProjectFixtures.h"
#include "tests/platform/driver/Driver.h"

using namespace project_fixtures;

namespace {

class ProjectFileHandlerTest : public ::testing::Test {
 protected:
  ProjectFileHandlerTest() {
    folder_.File("src/util.h", "int util;\n");
    folder_.File("src/main.c", "#include \"util.h\"\n#include \"gone.h\"\n");
    FixtureProject project;
    project.projectPaths = {(folder_.Path() / "src").string()};
    FixtureGroup group;
    for (const char* name : {"main.c", "b.c", "c.c", "d.c"}) {
      if (std::string(name) != "main.c") folder_.File(std::string("src/") + name, "");
      FixtureFile file;
      file.name = name;
      if (file.name == "main.c") file.dependencies = {{"util.h", false}, {"gone.h", false}};
      group.files.push_back(file);
    }
    project.groups.push_back(group);
    view_ = OpenProject(folder_, ProjectV3(project));
  }

  KzSourceFileLine* LineAt(int32_t index) {
    return static_cast<KzSourceFileLine*>(view_->FileLines().ItemAt(index));
  }

  // Performs a verb on a handler, with "data" when a path is given; the status and the reply.
  status_t Perform(KzProjectFileHandler* handler, uint32_t verb, const std::string& data,
                   std::unique_ptr<QoMessage>* reply = nullptr) {
    QoMessage request(verb);
    if (!data.empty()) request.AddString("data", data.c_str());
    QoMessage* answer = nullptr;
    bool deferred = false;
    const status_t status = handler->PerformScriptAction(&request, &answer, &deferred);
    if (reply)
      reply->reset(answer);
    else
      delete answer;
    return status;
  }

  static int32_t RefsIn(const QoMessage& reply) {
    type_code type;
    int32_t count = 0;
    reply.GetInfo("data", &type, &count);
    return count;
  }

  Driver driver_;
  TempFolder folder_;
  std::unique_ptr<KzProjectView> view_;
};

TEST_F(ProjectFileHandlerTest, ACreatedFileGoesBeforeTheHandlersOwn) {
  auto* third = new KzProjectFileHandler(LineAt(2), view_.get(), 2);
  EXPECT_EQ(Perform(third, FourCC("cre+"), folder_.File("src/new.c", "")), QO_OK);
  third->Release();
  EXPECT_STREQ(view_->FileLines().ItemAt(2)->Name(), "new.c");
  EXPECT_STREQ(view_->FileLines().ItemAt(3)->Name(), "c.c");
  EXPECT_TRUE(ProjectIsInStep(*view_));
}

TEST_F(ProjectFileHandlerTest, ARemovalTakesExactlyItsLine) {
  auto* second = new KzProjectFileHandler(LineAt(1), view_.get(), 1);
  // Whatever "data" names, the handler's own line goes.
  EXPECT_EQ(Perform(second, FourCC("del-"), (folder_.Path() / "src/d.c").string()), QO_OK);
  second->Release();
  ASSERT_EQ(view_->FileLines().CountItems(), 3);
  EXPECT_STREQ(view_->FileLines().ItemAt(1)->Name(), "c.c");
  EXPECT_STREQ(view_->FileLines().ItemAt(2)->Name(), "d.c");
  EXPECT_TRUE(ProjectIsInStep(*view_));
}

TEST_F(ProjectFileHandlerTest, GetAnswersTheDependenciesThatCanBeLocated) {
  std::unique_ptr<QoMessage> reply;
  auto* own = new KzProjectFileHandler(LineAt(0), view_.get(), 0);
  // Without "data", the handler's own line.
  EXPECT_EQ(Perform(own, FourCC("get?"), "", &reply), QO_OK);
  ASSERT_TRUE(reply);
  EXPECT_EQ(RefsIn(*reply), 1);
  own->Release();

  auto* plain = new KzProjectFileHandler(nullptr, view_.get(), 4);
  EXPECT_EQ(Perform(plain, FourCC("get?"), (folder_.Path() / "src/main.c").string(), &reply),
            QO_OK);
  EXPECT_EQ(RefsIn(*reply), 1);
  EXPECT_EQ(Perform(plain, FourCC("get?"), folder_.File("elsewhere.c", "")), -1);
  EXPECT_EQ(Perform(plain, FourCC("xyz!"), ""), kStatusVerbNotHandled);
  plain->Release();
  // A handler without a line needs "data".
  auto* none = new KzProjectFileHandler(nullptr, view_.get(), 4);
  EXPECT_EQ(Perform(none, FourCC("get?"), ""), kStatusNoScriptData);
  none->Release();
}

}  // namespace
