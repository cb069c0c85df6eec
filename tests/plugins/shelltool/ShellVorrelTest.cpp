// Vorrel as it is installed, with Conchpanelx86 beside it: a project whose target table runs the
// files with the extension "sh" through the shell, and whose settings hold the options that the
// add-on's panel stores, is opened, given a script and made by scripting. The script runs with the
// stored options, and what it prints decides whether the make had errors.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/project/KzBlockFile.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/scripting/ScriptHandler.h"
#include "ide/app/support/FileKinds.h"
#include "ide/app/support/IdeStatus.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/kernel/Image.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/NodeInfo.h"
#include "tests/platform/driver/Driver.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr char kIDE[] = "application/x-kz-Vorrel";
constexpr uint32_t kShellDataType = 0x74446853;

// A request to the project, or to one of its properties.
QoMessage Request(uint32_t verb, const char* property = nullptr) {
  QoMessage request(verb);
  for (const char* each : {property, "project"}) {
    if (!each) continue;
    PropertySpecifier specifier = {};
    std::strcpy(specifier.property, each);
    request.AddData(kScriptTargetField, kPropertySpecifierType, &specifier, sizeof specifier);
  }
  return request;
}

class ShellVorrelTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("QOOS_SESSION", ("shell-vorrel-" + std::to_string(getpid())).c_str(), true);
    setenv("QT_QPA_PLATFORM", "offscreen", true);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), true);
    fs::create_directories(folder);
    driver.Launch([] { return std::make_unique<QoApplication>("application/x-vnd.test-shell"); });
  }
  void TearDown() override {
    if (vorrel >= 0) {
      send_signal(vorrel, SIGKILL);
      wait_for_thread(vorrel, nullptr);
    }
    fs::remove_all(folder);
  }

  // The project file: the factory target table with a row for scripts, and the shell's options
  // as the panel stores them, version 1 big-endian.
  void WriteProject(const std::string& options) {
    KzProjectView view(QoRect(0, 0, 300, 400), "Project List");
    Target target;
    TargetBlock rows;
    TargetDefaults(&target, &rows);
    TargetRec scripts = {};
    scripts.stage = TargetStage::Compile;
    std::strcpy(scripts.extension, "sh");
    std::strcpy(scripts.toolName, "sh");
    rows.push_back(scripts);
    // No linker: the project is its scripts alone.
    std::memset(target.linkerName, 0, sizeof target.linkerName);
    target.rowCount = int32_t(rows.size());
    char record[260] = {0, 0, 0, 1};
    options.copy(record + 4, 255);
    QoMessage settings;
    settings.AddData(Target::kName, kSettingsType, &target, sizeof target);
    settings.AddData(Target::kRowsName, kSettingsType, rows.data(),
                     rows.size() * sizeof(TargetRec));
    settings.AddData("ShellData", kShellDataType, record, sizeof record);
    view.SetPrefs(&settings);

    std::ofstream(project).flush();
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path(project.c_str(), &ref), QO_OK);
    KzBlockFile file(&ref);
    ASSERT_EQ(file.CreateFile(), KzBlockFile::kOk);
    ASSERT_EQ(file.OpenForWrite(0, 0), KzBlockFile::kOk);
    ASSERT_EQ(view.WriteProjectFile(&file), KzBlockFile::kOk);
    ASSERT_EQ(file.Close(), KzBlockFile::kOk);
    QoNode node(project.c_str());
    ASSERT_EQ(QoNodeInfo(&node).SetType(kProjectMimeType), QO_OK);
  }

  void StartVorrel() {
    const char* arguments[] = {VORREL, project.c_str(), nullptr};
    vorrel = load_image(2, arguments, const_cast<const char* const*>(environ));
    ASSERT_GE(vorrel, 0);
    ASSERT_EQ(resume_thread(vorrel), QO_OK);
    driver.WaitFor("the project in Vorrel", [&] {
      QoMessage request = Request(kVerbGet, "name");
      QoMessage reply;
      return QoMessenger(kIDE).SendMessage(&request, &reply) == QO_OK &&
             reply.HasData(kScriptDataField, QO_TEXT_TYPE);
    });
  }

  void AddFile(const fs::path& path) {
    QoMessage request = Request(kVerbCreate);
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), QO_OK);
    request.AddRef(kScriptDataField, &ref);
    QoMessage reply;
    ASSERT_EQ(QoMessenger(kIDE).SendMessage(&request, &reply), QO_OK);
    ASSERT_EQ(reply.GetInt32(kScriptErrorField, 0), 0);
  }

  // The status of a make, which is answered once the make has ended.
  status_t Make() {
    QoMessage request = Request(kVerbMakeProject);
    QoMessage reply;
    EXPECT_EQ(QoMessenger(kIDE).SendMessage(&request, &reply), QO_OK);
    return reply.GetInt32(kScriptErrorField, 0);
  }

  const fs::path folder =
      fs::path(testing::TempDir()) / ("shell vorrel " + std::to_string(getpid()));
  const fs::path project = folder / "Scripts.proj";
  thread_id vorrel = -1;
  Driver driver;
};

TEST_F(ShellVorrelTest, RunsTheProjectsScriptsWithItsOptions) {
  WriteProject("-noprofile -u");
  fs::path script = folder / "say $it.sh";
  fs::path ran = folder / "ran.txt";
  auto write = [&](const std::string& say) {
    std::ofstream(script) << "printf '%s\\n' \"$-\" \"$0\" > '" << ran.string() << "'\n" << say;
  };
  write("");
  StartVorrel();
  AddFile(script);

  EXPECT_EQ(Make(), QO_OK);
  std::ifstream in(ran);
  std::string flags, path;
  std::getline(in, flags);
  std::getline(in, path);
  EXPECT_NE(flags.find('u'), std::string::npos) << flags;
  EXPECT_EQ(path, script.string());

  // The script runs at every make, and its lines are warnings after ";;" and errors otherwise.
  write("echo ';;a warning'\necho x\n");
  EXPECT_EQ(Make(), kStatusBuildWarnings);
  write("echo ';;a warning'\necho 'an error'\n");
  EXPECT_EQ(Make(), kStatusBuildErrors);
}

}  // namespace
