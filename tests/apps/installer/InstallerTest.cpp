#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "apps/installer/InstallApp.h"
#include "platform/interface/Controls.h"
#include "tests/platform/driver/Driver.h"

namespace {

namespace fs = std::filesystem;

class InstallerTest : public testing::Test {
 protected:
  InstallerTest() {
    fs::create_directories(folder_ / "scripts/a folder");
    testing::internal::CaptureStderr();
  }

  ~InstallerTest() override {
    if (!errors_) Errors();
    fs::current_path("/");
    fs::remove_all(folder_);
  }

  void Write(const std::string& name, const char* text) { std::ofstream(folder_ / name) << text; }

  QoWindow* Launch() {
    driver_.Launch([this] { return std::make_unique<InstallApp>(folder_.c_str()); });
    return driver_.AwaitWindow("License Agreement");
  }

  void Accept() {
    driver_.Click(Launch(), "Accept");
    window_ = driver_.AwaitWindow("Install Tarnwick® for QoOS® Wave3");
  }

  std::string AwaitLog(const char* end) {
    QoView* log = driver_.Find(window_, "log");
    driver_.WaitFor(end, [&] { return driver_.TextOf(log).ends_with(end); });
    return driver_.TextOf(log);
  }

  // Standard error so far.
  bool Reported(const char* text) { return Errors().find(text) != std::string::npos; }
  const std::string& Errors() {
    if (!errors_) errors_ = testing::internal::GetCapturedStderr();
    return *errors_;
  }

  const fs::path folder_ = fs::path(testing::TempDir()) / ("installer" + std::to_string(getpid()));
  std::optional<std::string> errors_;
  Driver driver_;
  QoWindow* window_ = nullptr;
};

TEST_F(InstallerTest, DecliningQuits) {
  Write("LICENSE", "Be kind.");
  QoWindow* license = Launch();
  EXPECT_EQ(driver_.TextOf(driver_.Find(license, "license")), "Be kind.");
  driver_.Click(license, "decline");
  driver_.AwaitExit();
}

TEST_F(InstallerTest, RunsAScriptInItsFolder) {
  Write("source", "data");
  Write("scripts/Tools", "#Copying 100%s\n\ncd scripts\ncp source copy &> /dev/null\n#Done");
  Accept();
  EXPECT_EQ(driver_.FindWindow("License Agreement"), nullptr);
  EXPECT_THROW(driver_.Find(window_, "a folder"), std::runtime_error);
  driver_.Click(window_, "Tools");
  EXPECT_EQ(AwaitLog("completed\n"), "Copying 100%s\nDone\nInstall of Tools completed\n");
  EXPECT_TRUE(fs::exists(folder_ / "copy"));
  EXPECT_TRUE(Reported("Error reading LICENSE\nCopying 100%s\nDone\n"));
}

TEST_F(InstallerTest, AFailedCommandFailsTheStageButNotTheRest) {
  Write("scripts/Tools", "true\nexit 3\nexit 4\n#Done\n");
  Accept();
  driver_.Click(window_, "Tools");
  EXPECT_EQ(AwaitLog("line 2\n"), "Done\nInstallation failed!\nsystem error: 00000003 line 2\n");
  driver_.Click(window_, "Quit");
  driver_.AwaitExit();
  EXPECT_TRUE(Reported("system error: 00000004 line 3\n"));
}

TEST_F(InstallerTest, NeitherStartsNorQuitsDuringAStage) {
  Write("scripts/Slow", "until [ -e go ] || [ ! -e scripts ]; do sleep 0.02; done\n");
  Write("scripts/Other", "#Other\n");
  Accept();
  driver_.Click(window_, "Slow");
  driver_.Click(window_, "Other");
  driver_.ClickCloseBox(window_);
  Write("go", "");
  EXPECT_EQ(AwaitLog("completed\n"), "Can't quit while installing!\n\nInstall of Slow completed\n");
  EXPECT_TRUE(Reported("Already installing!\n"));
}

TEST_F(InstallerTest, GrowsForAHundredScriptsAndSkipsTheRest) {
  for (int number = 100; number <= 200; number++) Write("scripts/" + std::to_string(number), "");
  Accept();
  EXPECT_TRUE(window_->Frame().Contains(driver_.CenterOf(driver_.Find(window_, "Quit"))));
  EXPECT_NO_THROW(driver_.Find<QoButton>(window_, "199"));
  EXPECT_TRUE(Reported("Error reading 200\n"));
}

}  // namespace
