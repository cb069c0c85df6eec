// fabmake as it is installed, beside Vorrel as it is installed: a project of sources whose names
// hold blanks and brackets, made in the IDE so that it knows their dependencies, gets a makefile
// that make accepts; without the IDE, the old makefile stays and fabmake ends with status 1.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ide/app/scripting/ScriptHandler.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/storage/EntryRef.h"
#include "tests/platform/driver/Driver.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr char kIDE[] = "application/x-kz-Vorrel";
constexpr char kFabmake[] = "application/x-MAKE";

std::string Read(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A program of the test's, with its output in a file; the test ends it if it is still there.
class Child {
 public:
  Child(const std::string& folder, const std::string& program, const std::string& argument,
        const fs::path& log) {
    std::string command = "cd '" + folder + "' && exec '" + program + "' " + argument + " > '" +
                          log.string() + "' 2>&1";
    const char* arguments[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    EXPECT_EQ(
        posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(arguments), environ), 0);
  }
  ~Child() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  // Whether it has ended, and then its exit status.
  bool Ended(int* code) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) return false;
    pid = 0;
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
  }

 private:
  pid_t pid = 0;
};

QoMessage Request(uint32_t verb, std::vector<const char*> path) {
  QoMessage request(verb);
  for (const char* property : path) {
    PropertySpecifier specifier = {};
    std::strcpy(specifier.property, property);
    request.AddData(kScriptTargetField, kPropertySpecifierType, &specifier, sizeof specifier);
  }
  return request;
}

class FabmakeIDETest : public testing::Test {
 protected:
  void SetUp() override {
    // A session of its own, so that only this test's programs meet.
    setenv("QOOS_SESSION", ("fabmake-ide-" + std::to_string(getpid())).c_str(), true);
    setenv("QT_QPA_PLATFORM", "offscreen", true);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), true);
    setenv("HOME", root.c_str(), true);
    fs::create_directories(project);
    driver.Launch([] { return std::make_unique<QoApplication>("application/x-vnd.test-fabmake"); });
  }
  void TearDown() override { fs::remove_all(root); }

  void Write(const std::string& name, const std::string& text) {
    std::ofstream(project / name) << text;
  }

  // Runs fabmake in the project's folder until it has said how it ended, then asks it to quit.
  int RunFabmake(std::string* output) {
    fs::path log = root / ("fabmake" + std::to_string(++runs) + ".log");
    Child fabmake(project, FABMAKE, "", log);
    driver.WaitFor("fabmake's end", [&] {
      std::string text = Read(log);
      return text.find("I'm all done!") != std::string::npos ||
             text.find("Can't create") != std::string::npos ||
             text.find("Cannot list files!") != std::string::npos;
    });
    // It stays until it is asked to quit.
    int status = -1;
    driver.WaitFor("fabmake to quit", [&] {
      if (fabmake.Ended(&status)) return true;
      QoMessenger(kFabmake).SendMessage(QO_QUIT_REQUESTED);
      return false;
    });
    *output = Read(log);
    return status;
  }

  // What `make -n` makes of the makefile, with a prefix header that exists.
  std::string DryRun() {
    Write("QoHeaders", "");
    Write("QoHeaders.pch++", "");
    std::string command = "cd '" + project.string() + "' && make -n PREFIX=QoHeaders > '" +
                          (root / "plan").string() + "' 2>&1";
    int status = std::system(command.c_str());
    return (status == 0 ? "" : "(failed)\n") + Read(root / "plan");
  }

  const fs::path root = fs::path(testing::TempDir()) / ("fabmake-ide-" + std::to_string(getpid()));
  const fs::path project = root / "Demo";
  int runs = 0;
  Driver driver;
};

TEST_F(FabmakeIDETest, WritesTheMakefileOfTheOpenProject) {
  std::string stationery =
      std::string(MAKE_STATIONERY) + " '" + (project / "Demo.proj").string() + "' main.c x86";
  ASSERT_EQ(std::system(stationery.c_str()), 0);
  Write("main.c",
        "#include <stdio.h>\n#include \"my util.h\"\nint main(void) { return Twice(1); }\n");
  Write("my util.h", "int Twice(int value);\n");
  Write("my util [x].c", "#include \"my util.h\"\nint Twice(int value) { return 2 * value; }\n");

  {
    Child vorrel(project, VORREL, "Demo.proj", root / "vorrel.log");
    QoMessenger ide;
    driver.WaitFor("the project in Vorrel", [&] {
      ide = QoMessenger(kIDE);
      QoMessage reply;
      QoMessage request = Request(kVerbGet, {"name", "project"});
      return ide.IsValid() && ide.SendMessage(&request, &reply) == QO_OK &&
             reply.HasData(kScriptDataField, QO_TEXT_TYPE);
    });
    QoMessage request = Request(kVerbCreate, {"project"});
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path((project / "my util [x].c").c_str(), &ref), QO_OK);
    request.AddRef(kScriptDataField, &ref);
    QoMessage reply;
    ASSERT_EQ(ide.SendMessage(&request, &reply), QO_OK);
    ASSERT_EQ(reply.GetInt32(kScriptErrorField, 0), 0) << Read(root / "vorrel.log");
    // A make compiles the sources, and so the IDE learns what they include.
    request = Request(kVerbMakeProject, {"project"});
    ASSERT_EQ(ide.SendMessage(&request, &reply), QO_OK);

    Write("makefile", "old\n");
    std::string output;
    EXPECT_EQ(RunFabmake(&output), 0) << output;
    EXPECT_NE(output.find("I'm all done!"), std::string::npos) << output;
    std::string text = Read(project / "makefile");
    EXPECT_NE(text.find("TARGET = Demo\n"), std::string::npos) << text;
    EXPECT_NE(text.find("$(OBJFOLDER)/main.o:\tmain.c \\\n\tmy\\ util.h \\\n\t$(PREFIX)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(
        text.find("$(OBJFOLDER)/my\\ util\\ \\[x].o:\tmy\\ util\\ \\[x].c \\\n\tmy\\ util.h "),
        std::string::npos)
        << text;
    // The system's headers are the system's business.
    EXPECT_EQ(text.find("stdio.h"), std::string::npos) << text;
    EXPECT_EQ(text.find("develop/headers/posix"), std::string::npos) << text;
    EXPECT_EQ(DryRun().find("(failed)"), std::string::npos) << DryRun();
  }

  // With Vorrel gone, the makefile stays as it was.
  std::string written = Read(project / "makefile");
  std::string output;
  EXPECT_EQ(RunFabmake(&output), 1) << output;
  EXPECT_NE(output.find("Can't create messenger"), std::string::npos) << output;
  EXPECT_EQ(Read(project / "makefile"), written);
}

}  // namespace
