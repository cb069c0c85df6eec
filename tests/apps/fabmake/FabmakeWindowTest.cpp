// fabmake's application and its progress window, while the IDE is slow to answer: closing the
// window leaves the work to end on its own, telling standard error alone, and then the program
// ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "apps/fabmake/MakeApp.h"
#include "platform/app/Messenger.h"
#include "platform/interface/Controls.h"
#include "tests/platform/driver/Driver.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class FabmakeWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("QOOS_SESSION", ("fabmake-window-" + std::to_string(getpid())).c_str(), true);
    fs::create_directories(folder);
    fs::current_path(folder);
    const char* arguments[] = {SLOW_IDE, nullptr};
    ASSERT_EQ(posix_spawn(&ide, SLOW_IDE, nullptr, nullptr, const_cast<char**>(arguments), environ),
              0);
    driver.WaitFor("the IDE", [] { return QoMessenger("application/x-kz-Vorrel").IsValid(); });
  }
  void TearDown() override {
    // A test that ended the IDE has reaped it, and its number may be another process's by now.
    if (ide > 0) {
      kill(ide, SIGKILL);
      waitpid(ide, nullptr, 0);
    }
    fs::current_path("/");
    fs::remove_all(folder);
  }

  const fs::path folder =
      fs::path(testing::TempDir()) / ("fabmake-window-" + std::to_string(getpid()));
  pid_t ide = 0;
  Driver driver;
};

TEST_F(FabmakeWindowTest, ClosingTheWindowLetsTheWorkEndAndThenQuits) {
  MakeApp* app = nullptr;
  driver.Launch([&] {
    auto made = std::make_unique<MakeApp>();
    app = made.get();
    made->ShowProgress("Creating makefile");
    return made;
  });
  QoWindow* window = driver.AwaitWindow("Make makefile progress");
  EXPECT_EQ(driver.TextOf(driver.Find(window, "progress")), "Creating makefile");
  testing::internal::CaptureStderr();
  driver.ClickCloseBox(window);
  driver.WaitFor("the window to close",
                 [&] { return driver.FindWindow("Make makefile progress") == nullptr; });
  // The work waits for the IDE, and the program for the work.
  EXPECT_FALSE(app->Succeeded());
  EXPECT_TRUE(QoMessenger("application/x-MAKE").IsValid());

  std::ofstream(folder / "answer") << "";
  driver.AwaitExit();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "get_project_name::GetInfo\nThere are no files!\nI'm all done!\n");
  EXPECT_TRUE(fs::exists(folder / "makefile"));
}

// An IDE that never answers can be ended, and that ends the wait: the work fails and says so, the
// old makefile stays, and the program ends as it was asked to.
TEST_F(FabmakeWindowTest, AnIDEThatEndsWithoutAnsweringEndsTheWork) {
  std::ofstream(folder / "makefile") << "old\n";
  driver.Launch([&] {
    auto made = std::make_unique<MakeApp>();
    made->ShowProgress("Creating makefile");
    return made;
  });
  QoWindow* window = driver.AwaitWindow("Make makefile progress");
  testing::internal::CaptureStderr();
  driver.ClickCloseBox(window);
  driver.WaitFor("the request", [&] { return fs::exists(folder / "asked"); });
  kill(ide, SIGKILL);
  waitpid(std::exchange(ide, 0), nullptr, 0);
  driver.AwaitExit();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "get_project_name::SendMessage\nCannot list files!\n");
  std::ifstream makefile(folder / "makefile");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(makefile), {}), "old\n");
}

}  // namespace
