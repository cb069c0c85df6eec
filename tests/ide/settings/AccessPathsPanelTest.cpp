// The "Access Paths" panel: its two lists, the buttons and keys that edit them, the folders that
// the application's panel answers with, and when the lists count as modified.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "ide/app/application/IDEApp.h"
#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/prefs/SettingsRecords.h"
#include "ide/settings/panels/AccessPathsPanel.h"
#include "platform/app/Application.h"
#include "platform/interface/Controls.h"
#include "platform/storage/Entry.h"
#include "tests/ide/settings/PanelWindow.h"
#include "tests/ide/settings/Screenshots.h"
#include "tests/platform/driver/Driver.h"

namespace {

// Keeps what the panel asks of the application.
class PathsApp : public QoApplication {
 public:
  PathsApp() : QoApplication("application/x-vnd.test-access-paths") {}
  void MessageReceived(QoMessage* message) override {
    // Requests() copies the vector under the same mutex, so a test never reads it while a message
    // is being recorded.
    std::lock_guard lock(mutex);
    if (message->what == kAccessPathRequest) {
      const char* label = "";
      message->FindString("ButtonLabel", &label);
      // Only the presence of "ClosePanel" counts, not its value: a "Change" request that carries
      // it is kept as "Change+close".
      requests.push_back(std::string(label) + (message->HasBool("ClosePanel") ? "+close" : ""));
    } else if (message->what == kAccessPathPanelDone) {
      requests.push_back("done");
    } else {
      QoApplication::MessageReceived(message);
    }
  }
  std::mutex mutex;
  std::vector<std::string> requests;
};

// Starts from a zeroed record, so what follows the text in the path is zero too. The text and its
// terminator must fit in the record's path array.
AccessPathData Path(int32_t kind, const char* text, bool recursive = false) {
  AccessPathData record{};
  record.kind = kind;
  record.recursive = recursive;
  std::strcpy(record.path, text);
  return record;
}

class AccessPathsPanelTest : public testing::Test {
 protected:
  // A count that names the records sent.
  static constexpr int32_t kAsSent = INT32_MIN;
  // The application has to run before the panel and its window are made. The two folders must
  // exist on disk because Answer() turns their paths into entry refs.
  AccessPathsPanelTest() {
    driver.Launch<PathsApp>();
    app = static_cast<PathsApp*>(qo_app);
    panel = new KzAccessPathsView(nullptr, kPanelFrame.OffsetToCopy(0, 0));
    window = new PanelWindow(panel);
    window->Show();
    driver.AwaitWindow("Panel");
    folder = testing::TempDir() + "accesspaths";
    std::filesystem::create_directories(folder + "/one");
    std::filesystem::create_directories(folder + "/two");
  }
  // The body runs before the members are destroyed, so the driver is still there while the window
  // quits.
  ~AccessPathsPanelTest() override {
    if (window->Lock()) window->Quit();
  }
  template <class Do>
  void Run(Do&& action) {
    RunLocked(driver, window, action);
  }
  // Sends one settings record and one list of paths, the system paths first and the project paths
  // after them; only the two counts say where the list is split. A test can pass counts that don't
  // fit the list. kAsSent is INT32_MIN so that a small negative count such as -3 can still be sent
  // as it is.
  void Load(const std::vector<AccessPathData>& system, const std::vector<AccessPathData>& project,
            int32_t systemCount = kAsSent, int32_t projectCount = kAsSent, bool treat = false) {
    AccessPathsPrefs prefs{};
    prefs.version = 6;
    prefs.treatIncludesAsQuoted = treat;
    prefs.systemPathCount = systemCount == kAsSent ? int32_t(system.size()) : systemCount;
    prefs.projectPathCount = projectCount == kAsSent ? int32_t(project.size()) : projectCount;
    std::vector<AccessPathData> all = system;
    all.insert(all.end(), project.begin(), project.end());
    QoMessage message;
    message.AddData(AccessPathsPrefs::kName, kSettingsType, &prefs, sizeof prefs);
    // With no paths at all the list is left out of the message, rather than added with a size of
    // zero.
    if (!all.empty())
      message.AddData(AccessPathData::kListName, kSettingsType, all.data(),
                      all.size() * sizeof(AccessPathData));
    Run([&] {
      panel->SetData(&message);
      // Makes the loaded values the saved ones, which RevertPrefs() returns to and IsDirty()
      // compares with. Without it a freshly loaded panel wouldn't count as clean.
      panel->SavePrefs();
    });
  }
  // The rows of a list as "kind:text", with "*" for a recursive one.
  std::vector<std::string> Rows(KzAccessPathListView* list) {
    return driver.Locked(window, [&] {
      std::vector<std::string> rows;
      for (int32_t row = 0; row < list->CountRows(); ++row) {
        const AccessPathData* record = list->PathAt(row);
        // A recursive record of kind 3 with the path "{project}" becomes "3:{project}*".
        rows.push_back(std::to_string(record->kind) + ":" + record->path +
                       (record->recursive ? "*" : ""));
      }
      return rows;
    });
  }
  bool Dirty() {
    driver.Settle();
    return driver.Locked(window, [&] { return panel->IsDirty(); });
  }
  // Which of Add Default, Add, Change and Remove are enabled, "-" for a disabled one.
  std::string Buttons() {
    driver.Settle();
    return driver.Locked(window, [&] {
      std::string state;
      // Add Default and Add both show as "a", so the position tells them apart: "-a--" means that
      // only Add is enabled, "aacr" that all four are.
      for (const char* name : {"adddefault", "add", "change", "remove"})
        state += driver.Find<QoButton>(window, name)->IsEnabled() ? name[0] : '-';
      return state;
    });
  }
  void Focus(KzAccessPathListView* list, int32_t row = -1) {
    Run([&] {
      list->MakeFocus(true);
      // With the default of -1 the list gets the focus and its selection is left alone.
      if (row >= 0) list->SelectRow(row, false, true);
    });
  }
  // Hands the panel the message that the application's panel would send, with one ref for each
  // folder, so no real file panel has to be opened.
  void Answer(std::initializer_list<std::string> folders) {
    QoMessage message(kAccessPathChosen);
    for (const std::string& path : folders) {
      entry_ref ref;
      QoEntry(path.c_str()).GetRef(&ref);
      message.AddRef("refs", &ref);
    }
    Run([&] { panel->MessageReceived(&message); });
  }
  std::vector<std::string> Requests() {
    driver.Settle();
    std::lock_guard lock(app->mutex);
    return app->requests;
  }

  Driver driver;
  PathsApp* app = nullptr;
  KzAccessPathsView* panel = nullptr;
  PanelWindow* window = nullptr;
  std::string folder;
};

TEST_F(AccessPathsPanelTest, FactorySettingsAndTheDefaultRows) {
  Load({Path(0, "/boot/home/include")}, {});
  Run([&] { panel->FactorySettings(); });
  EXPECT_TRUE(Dirty());
  std::vector<std::string> system;
  // Writes the factory records in the notation of Rows(), so the test doesn't depend on which
  // paths they are.
  for (const AccessPathData& entry : FactorySystemAccessPaths())
    system.push_back(std::to_string(entry.kind) + ":" + entry.path + (entry.recursive ? "*" : ""));
  EXPECT_EQ(Rows(panel->SystemList()), system);
  EXPECT_EQ(Rows(panel->ProjectList()), std::vector<std::string>{"3:{project}*"});
  Focus(panel->ProjectList());
  // No row is selected, so Change and Remove are off, and the project list already has its default
  // row, so Add Default is off as well.
  EXPECT_EQ(Buttons(), "-a--");
  SaveScreenshot(driver, window, "accesspaths");

  // The key adds a second default row even though the button is disabled.
  driver.PressKey('d');
  driver.Settle();
  EXPECT_EQ(Rows(panel->ProjectList()), (std::vector<std::string>{"3:{project}*", "3:{project}*"}));
  Focus(panel->SystemList(), 0);
  EXPECT_EQ(Buttons(), "aacr");
  driver.Click(window, "adddefault");
  // The system list has a default row of its own, of kind 4 where the project's is 3, and it must
  // stand first.
  EXPECT_EQ(Rows(panel->SystemList())[0], "4:{vorrel}*");

  // Goes back to the one path that Load() saved, not to the factory rows.
  Run([&] { panel->RevertPrefs(); });
  EXPECT_FALSE(Dirty());
  EXPECT_EQ(Rows(panel->SystemList()), std::vector<std::string>{"0:/boot/home/include"});
}

TEST_F(AccessPathsPanelTest, AddsChosenFoldersRefusesDuplicatesAndTheOrderCounts) {
  Load({}, {Path(0, (folder + "/one").c_str(), true), Path(1, "two")});
  Focus(panel->ProjectList(), 0);
  // The key removes the selected row and leaves only "two". The folder answered below is then
  // appended as a recursive row of kind 0, which gives the two loaded rows in reverse order.
  driver.PressKey('r');
  EXPECT_TRUE(Dirty());
  driver.Click(window, "add");
  EXPECT_EQ(Requests(), (std::vector<std::string>{"Add"}));
  Answer({folder + "/one"});
  // The same rows in another order are another search order.
  EXPECT_EQ(Rows(panel->ProjectList()),
            (std::vector<std::string>{"1:two", "0:" + folder + "/one*"}));
  EXPECT_TRUE(Dirty());

  // Change while the add panel is open asks to close it, and replaces the remembered row.
  Focus(panel->ProjectList(), 0);
  driver.Click(window, "change");
  EXPECT_EQ(Requests().back(), "Change+close");
  Answer({folder + "/two"});
  // The answer replaces row 0 in place, and the whole record with it: "1:two" of kind 1 becomes a
  // recursive row of kind 0, and the row below stays where it was.
  EXPECT_EQ(Rows(panel->ProjectList()),
            (std::vector<std::string>{"0:" + folder + "/two*", "0:" + folder + "/one*"}));
  driver.Click(window, "remove");
  // Removing a row also tells the application that its panel is no longer needed.
  EXPECT_EQ(Requests().back(), "done");
}

TEST_F(AccessPathsPanelTest, AChangeAnsweredAfterARevertReplacesNothing) {
  Load({Path(0, "/a")}, {Path(3, "{project}", true)});
  Focus(panel->SystemList(), 0);
  driver.Click(window, "change");
  // The revert must forget the row that Change remembered. Otherwise the late answer would
  // overwrite "/a", or the project row that is selected by then.
  Run([&] { panel->RevertPrefs(); });
  Focus(panel->ProjectList(), 0);
  Answer({folder + "/one"});
  EXPECT_EQ(Rows(panel->SystemList()), std::vector<std::string>{"0:/a"});
  EXPECT_EQ(Rows(panel->ProjectList()), std::vector<std::string>{"3:{project}*"});
  EXPECT_FALSE(Dirty());
}

TEST_F(AccessPathsPanelTest, TakesNoMoreRecordsThanTheMessageHolds) {
  // Two records are sent with counts of -3 and 1000. The negative count is taken as 0, so the
  // project paths start at the first record, and 1000 is cut to the two records that are there.
  Load({Path(0, "/a"), Path(0, "/b")}, {}, -3, 1000);
  EXPECT_TRUE(Rows(panel->SystemList()).empty());
  EXPECT_EQ(Rows(panel->ProjectList()), (std::vector<std::string>{"0:/a", "0:/b"}));
  EXPECT_FALSE(Dirty());
  Load({Path(0, "/a")}, {}, 1, 0, true);
  QoMessage message;
  Run([&] { panel->GetData(&message, false); });
  const void* bytes = nullptr;
  ssize_t size = 0;
  // An ASSERT, because the copy below needs the bytes to have been found.
  ASSERT_EQ(message.FindData(AccessPathsPrefs::kName, kSettingsType, &bytes, &size), QO_OK);
  AccessPathsPrefs prefs;
  std::memcpy(&prefs, bytes, sizeof prefs);
  EXPECT_EQ(prefs.systemPathCount, 1);
  EXPECT_EQ(prefs.projectPathCount, 0);
  EXPECT_TRUE(prefs.treatIncludesAsQuoted);
  // The box was loaded as checked, so one click turns the setting off.
  driver.Click(window, "includer");
  EXPECT_TRUE(Dirty());
  EXPECT_FALSE(panel->Current().treatIncludesAsQuoted);
}

}  // namespace
