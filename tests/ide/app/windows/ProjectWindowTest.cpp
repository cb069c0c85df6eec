// The project window, driven as the user drives it: files dropped on it, groups made, renamed,
// collapsed and reordered by mouse and keyboard, and the project file following each change; the
// safe save, which keeps the old file's permissions and never writes over a damaged project; the
// frame in its attribute; and the alerts of the window and its list.
#include "ide/app/windows/ProjectWindow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ide/app/commands/Commands.h"
#include "ide/app/commands/KzKeyBindingManager.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/ProjectLines.h"
#include "ide/app/project/ProjectMessages.h"
#include "ide/app/project/SourceFile.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/BuildCommander.h"
#include "platform/app/Locker.h"
#include "platform/app/Message.h"
#include "platform/display/Keys.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Screen.h"
#include "platform/kernel/FourCC.h"
#include "platform/kernel/Thread.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/Node.h"
#include "platform/storage/Stream.h"
#include "tests/ide/app/project/ProjectFixtures.h"
#include "tests/ide/app/widgets/WidgetFixture.h"

using namespace project_fixtures;

namespace {

constexpr uint32_t kCommandSaveCopyForTest = 18;  // Save A Copy As

class ProjectWindowTest : public WidgetFixture {
 protected:
  ~ProjectWindowTest() override { Close(); }

  // A project window for the file, new or read from it.
  KzProjectWindow* OpenWindow(const std::string& path, bool isNew) {
    entry_ref ref;
    EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), QO_OK);
    window_ = new KzProjectWindow(&ref, isNew);
    window_->Show();
    driver_.Settle();
    return window_;
  }

  // A new project with the target rows of the fixtures, as the application gives them.
  KzProjectWindow* NewProject(const std::string& name = "Demo.proj") {
    path_ = folder_.File(name, "");
    OpenWindow(path_, true);
    Target table{};
    table.version = 7;
    std::strcpy(table.linkerName, "kzldx86");
    TargetBlock rows;
    for (const FixtureRow& fixture : SourceRows()) {
      TargetRec row{};
      row.stage = fixture.stage;
      row.flags = fixture.flags;
      std::strncpy(row.extension, fixture.extension, sizeof row.extension - 1);
      std::strncpy(row.toolName, fixture.tool, sizeof row.toolName - 1);
      std::strncpy(row.fileType, fixture.type, sizeof row.fileType - 1);
      rows.push_back(row);
    }
    table.rowCount = int32_t(rows.size());
    QoMessage settings;
    settings.AddData(Target::kName, kSettingsType, &table, sizeof table);
    settings.AddData(Target::kRowsName, kSettingsType, rows.data(),
                     rows.size() * sizeof(TargetRec));
    window_->SetPrefs(&settings);
    return window_;
  }

  void Close() {
    if (!window_) return;
    QoWindow* window = window_;
    window_ = nullptr;
    // What the window was sent before is handled first.
    driver_.Settle();
    const std::string title = window->Title();
    // As the application closes it, once it may; the destructor saves what is left.
    window->Lock();
    window->Quit();
    driver_.WaitFor("the project window to close",
                    [&] { return driver_.FindWindow(title) == nullptr; });
  }

  KzProjectView* View() { return window_->ProjectView(); }

  // Each group as its name and its files, as in the list.
  std::vector<std::string> Groups() {
    return driver_.Locked(window_, [&] {
      std::vector<std::string> groups;
      int32_t position = 0;
      for (int32_t g = 0; g < View()->Groups().CountItems(); ++g) {
        KzSectionLine* group = View()->Groups().ItemAt(g);
        std::string text = std::string(group->expanded ? "" : "-") + group->Name() + ":";
        for (int32_t i = 0; i < group->fileCount; ++i) {
          text += std::string(i ? "," : "") + View()->FileLines().ItemAt(position + i)->Name();
        }
        position += group->fileCount;
        groups.push_back(text);
      }
      EXPECT_TRUE(ProjectIsInStep(*View()));
      return groups;
    });
  }

  // The groups that the project file holds now, read into a view of its own.
  std::vector<std::string> GroupsOnDisk() {
    driver_.Settle();
    KzProjectView view(QoRect(0, 0, 300, 400), "Project List");
    ReadProject(view, path_);
    std::vector<std::string> groups;
    int32_t position = 0;
    for (int32_t g = 0; g < view.Groups().CountItems(); ++g) {
      KzSectionLine* group = view.Groups().ItemAt(g);
      std::string text = std::string(group->expanded ? "" : "-") + group->Name() + ":";
      for (int32_t i = 0; i < group->fileCount; ++i) {
        text += std::string(i ? "," : "") + view.FileLines().ItemAt(position + i)->Name();
      }
      position += group->fileCount;
      groups.push_back(text);
    }
    return groups;
  }

  // The point of a row of the list on the screen.
  QoPoint Row(int32_t row) {
    const QoRect frame = driver_.Locked(window_, [&] { return View()->RowFrame(row); });
    return driver_.PointIn(View(), QoPoint(40, frame.top + frame.Height() / 2));
  }

  std::vector<std::string> Files(const std::string& sub, int count, const char* stem = "f") {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
      paths.push_back(folder_.File(sub + "/" + stem + std::to_string(i) + ".c", "int x;\n"));
    }
    return paths;
  }

  // A picture to look at, when PROJECT_WINDOW_SHOTS names a folder for it: of the window, or with
  // `screen` of the whole screen.
  void Screenshot(const std::string& name, bool screen = false) {
    const char* folder = std::getenv("PROJECT_WINDOW_SHOTS");
    if (!folder) return;
    const QoRect area = screen ? screen_frame() : window_->Frame().InsetByCopy(-2, -24);
    driver_.SaveScreen(area, std::string(folder) + "/" + name);
  }

  TempFolder folder_;
  std::string path_;
  KzProjectWindow* window_ = nullptr;
};

TEST_F(ProjectWindowTest, DroppedFilesAndNewGroupsReachTheProjectFileAtOnce) {
  NewProject();
  EXPECT_EQ(Groups(), std::vector<std::string>{"New Group:"});
  driver_.DropFiles(Row(0), Files("src", 3));
  driver_.Settle();
  EXPECT_EQ(Groups(), std::vector<std::string>{"New Group:f0.c,f1.c,f2.c"});
  EXPECT_EQ(GroupsOnDisk(), Groups());
  EXPECT_EQ(driver_.TextOf(driver_.Find<QoStringView>(window_, "infoview")), "3 files");

  // A click on the third row and New Group from the menu.
  driver_.Click(Row(2));
  driver_.ChooseFromMenuBar(window_, {"Project", "New Group"});
  driver_.Settle();
  EXPECT_EQ(Groups(), (std::vector<std::string>{"New Group:f0.c", "New Group:f1.c,f2.c"}));
  EXPECT_EQ(GroupsOnDisk(), Groups());

  // Renamed by a double click on its row and the rename window.
  driver_.DoubleClick(Row(2));
  driver_.AwaitWindow("ChooseNameWindow");
  driver_.Type("Tail");
  driver_.PressKey(QO_ENTER);
  driver_.WaitFor("the rename", [&] { return Groups()[1] == "Tail:f1.c,f2.c"; });
  EXPECT_EQ(GroupsOnDisk(), Groups());

  // Closed with Command-left, opened with Command-right.
  driver_.Click(Row(2));
  driver_.PressKey(QO_LEFT_ARROW, QO_COMMAND_KEY);
  driver_.WaitFor("the group to close", [&] { return Groups()[1] == "-Tail:f1.c,f2.c"; });
  driver_.PressKey(QO_RIGHT_ARROW, QO_COMMAND_KEY);
  driver_.WaitFor("the group to open", [&] { return Groups()[1] == "Tail:f1.c,f2.c"; });

  // A secondary click on a file opens its menu, which Escape closes.
  driver_.Click(Row(1), QO_SECONDARY_MOUSE_BUTTON);
  driver_.WaitFor("the file's menu", [&] { return driver_.CountOpenMenus() == 1; });
  Screenshot("context.ppm", true);
  driver_.PressKey(QO_ESCAPE);
  driver_.WaitFor("the menu to close", [&] { return driver_.CountOpenMenus() == 0; });

  // A file dragged to the end of the other group.
  LetTheClickSpeedPass();
  driver_.Drag(Row(1), Row(4));
  driver_.Settle();
  EXPECT_EQ(Groups(), (std::vector<std::string>{"Tail:f1.c,f2.c,f0.c"}));
  EXPECT_EQ(GroupsOnDisk(), Groups());

  // A file that a script adds reaches the project file too.
  QoMessage create(FourCC("cre+"));
  create.AddString("data", folder_.File("src/scripted.c", "").c_str());
  EXPECT_EQ(driver_.Locked(window_,
                           [&] {
                             QoMessage* reply = nullptr;
                             bool deferred = false;
                             const status_t status =
                                 View()->HandleScriptVerb(&create, &reply, &deferred);
                             delete reply;
                             return status;
                           }),
            QO_OK);
  driver_.Settle();
  EXPECT_EQ(Groups(), (std::vector<std::string>{"Tail:f1.c,f2.c,f0.c,scripted.c"}));
  EXPECT_EQ(GroupsOnDisk(), Groups());
}

TEST_F(ProjectWindowTest, AHundredFilesInGroups) {
  NewProject();
  window_->Lock();
  window_->ResizeTo(320, 560);
  window_->Unlock();
  driver_.DropFiles(Row(0), Files("big", 100, "module"));
  driver_.Settle();
  for (int32_t row : {81, 61, 41, 21}) {
    driver_.Locked(window_, [&] { View()->SplitGroupAt(row); });
  }
  driver_.Settle();
  EXPECT_EQ(Groups().size(), 5u);
  EXPECT_EQ(driver_.TextOf(driver_.Find<QoStringView>(window_, "infoview")), "100 files");
  Screenshot("hundred.ppm");

  // A drag over the list shows the drop line; the file goes behind the row it was dropped on.
  // The points are taken before the press keeps the window busy.
  const QoPoint from = Row(3), over = Row(8), to = Row(12);
  driver_.Press(from);
  driver_.MoveMouse(over);
  driver_.MoveMouse(to);
  driver_.Settle();
  Screenshot("drag.ppm");
  driver_.Release();
  driver_.Settle();
  EXPECT_EQ(GroupsOnDisk(), Groups());
}

TEST_F(ProjectWindowTest, TheSafeSaveKeepsPermissionsAndLeavesADamagedProjectAlone) {
  NewProject();
  driver_.DropFiles(Row(0), Files("src", 2));
  driver_.Settle();
  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  driver_.DropFiles(Row(0), Files("more", 1, "g"));
  driver_.Settle();
  struct stat status;
  ASSERT_EQ(stat(path_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_EQ(GroupsOnDisk(), Groups());
  Close();

  // A project cut short is read as far as it goes and not written over.
  const std::string whole = ReadBytes(path_);
  const std::string cut = whole.substr(0, whole.size() - 7);
  folder_.File("Demo.proj", cut);
  // The reader says so while the window is being made.
  std::thread opening([&] { OpenWindow(path_, false); });
  const std::string said = driver_.AnswerAlert("OK");
  opening.join();
  EXPECT_FALSE(said.empty());
  window_->PostMessage(kProjectDirtyMessage);
  window_->PostMessage(kCommandSave);
  driver_.Settle();
  Close();
  EXPECT_EQ(ReadBytes(path_), cut);
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
    EXPECT_EQ(entry.path().filename().string().find(".saving"), std::string::npos);
  }
}

TEST_F(ProjectWindowTest, TheFrameIsKeptInTheProjectFile) {
  NewProject();
  window_->PostMessage(kCommandSave);
  window_->Lock();
  window_->MoveTo(120, 90);
  window_->ResizeTo(300, 260);
  const QoRect frame = window_->Frame();
  window_->Unlock();
  Close();
  QoNode node(path_.c_str());
  float values[4] = {};
  ASSERT_EQ(node.ReadAttr(kFrameAttribute, FourCC("RECT"), 0, values, sizeof values), 16);
  EXPECT_EQ(QoRect(values[0], values[1], values[2], values[3]), frame);

  // Zooming twice without moving the window comes back to the same frame.
  OpenWindow(path_, false);
  const QoRect before = driver_.Locked(window_, [&] { return window_->Frame(); });
  window_->PostMessage(QO_ZOOM);
  driver_.Settle();
  EXPECT_NE(driver_.Locked(window_, [&] { return window_->Frame(); }), before);
  window_->PostMessage(QO_ZOOM);
  driver_.Settle();
  EXPECT_EQ(driver_.Locked(window_, [&] { return window_->Frame(); }), before);
  Close();

  // A frame with right < left is not applied.
  const float upside[4] = {300, 90, 120, 350};
  node.WriteAttr(kFrameAttribute, FourCC("RECT"), 0, upside, sizeof upside);
  OpenWindow(path_, false);
  EXPECT_EQ(driver_.Locked(window_, [&] { return window_->Frame(); }), QoRect(80, 50, 350, 250));
}

TEST_F(ProjectWindowTest, AlertsOfTheWindowAndItsList) {
  NewProject();
  // What is neither a file, a folder nor a link can't be added.
  ASSERT_EQ(mkfifo((folder_.Path() / "pipe").c_str(), 0600), 0);
  driver_.DropFiles(Row(0), {(folder_.Path() / "pipe").string()});
  EXPECT_EQ(driver_.AwaitAlert(), "Don't know how to deal with this item.");
  Screenshot("alert-item.ppm", true);
  driver_.AnswerAlert("OK");

  // Closing during a build asks first; "Don't Force" keeps the window.
  driver_.Locked(window_, [&] { View()->BuildCommander()->state = int32_t(BuildState::Linking); });
  window_->PostMessage(QO_QUIT_REQUESTED);
  EXPECT_EQ(driver_.AwaitAlert(), "The project is compiling, force it to close?");
  Screenshot("alert-compiling.ppm", true);
  driver_.AnswerAlert("Don't Force");
  driver_.Settle();
  EXPECT_NE(driver_.FindWindow("Demo.proj"), nullptr);
  driver_.Locked(window_, [&] { View()->BuildCommander()->state = 0; });

  // A save that can't be made says so, and the window stays dirty.
  std::filesystem::remove(path_);
  std::filesystem::create_directory(path_);
  window_->PostMessage(kProjectDirtyMessage);
  window_->PostMessage(kCommandSave);
  const std::string text = driver_.AwaitAlert();
  EXPECT_EQ(text.rfind("An error occurred while saving the project file.\n", 0), 0u) << text;
  Screenshot("alert-save.ppm", true);
  driver_.AnswerAlert("OK");
  EXPECT_TRUE(driver_.Locked(window_, [&] { return window_->IsDirty(); }));
  std::filesystem::remove(path_);
  folder_.File("Demo.proj", "");
}

TEST_F(ProjectWindowTest, AChangeRightBeforeTheApplicationClosesTheWindowIsSaved) {
  NewProject();
  driver_.DropFiles(Row(0), Files("src", 2));
  driver_.Settle();
  // The application closes the window from its own thread, between a change and the window's
  // turn to hear of it.
  KzProjectWindow* window = window_;
  window_ = nullptr;
  ASSERT_TRUE(window->Lock());
  QoMessage rename(kRenameGroupMessage);
  rename.AddPointer("Section", window->ProjectView()->Groups().ItemAt(0));
  rename.AddString("Name", "Sources");
  window->ProjectView()->RenameGroup(&rename);
  ASSERT_TRUE(window->QuitRequested());
  window->Quit();
  driver_.WaitFor("the window to close",
                  [&] { return driver_.FindWindow("Demo.proj") == nullptr; });
  EXPECT_EQ(GroupsOnDisk(), std::vector<std::string>{"Sources:f0.c,f1.c"});
}

TEST_F(ProjectWindowTest, TheCloseBoxSavesWhatIsLeftAndACopyLeavesTheWindowAsItWas) {
  NewProject();
  driver_.DropFiles(Row(0), Files("src", 2));
  driver_.Settle();
  // A change that only marks the project: the copy takes it, the project file not yet.
  window_->PostMessage(kProjectDirtyMessage);
  QoMessage answer(FourCC("SAVE"));
  entry_ref folder;
  ASSERT_EQ(get_ref_for_path(folder_.Path().c_str(), &folder), QO_OK);
  answer.AddRef("directory", &folder);
  answer.AddString("name", "Demo.proj.copy");
  window_->PostMessage(kCommandSaveCopyForTest);
  driver_.AwaitFilePanel();
  window_->PostMessage(&answer);
  driver_.Settle();
  EXPECT_TRUE(std::filesystem::exists(folder_.Path() / "Demo.proj.copy"));
  EXPECT_EQ(driver_.Locked(window_, [&] { return window_->Title(); }), "Demo.proj");
  EXPECT_TRUE(driver_.Locked(window_, [&] { return window_->IsDirty(); }));

  driver_.ClickCloseBox(window_);
  window_ = nullptr;
  driver_.WaitFor("the window to close",
                  [&] { return driver_.FindWindow("Demo.proj") == nullptr; });
  EXPECT_EQ(GroupsOnDisk(), std::vector<std::string>{"New Group:f0.c,f1.c"});
}

TEST_F(ProjectWindowTest, AProjectThatCantBeSavedClosesOnlyWhenTheUserLetsItGo) {
  NewProject();
  driver_.DropFiles(Row(0), Files("src", 1));
  driver_.Settle();
  // A folder has taken the project file's place: every save fails.
  std::filesystem::remove(path_);
  std::filesystem::create_directory(path_);
  window_->PostMessage(kProjectDirtyMessage);
  window_->PostMessage(QO_QUIT_REQUESTED);
  const std::string said = driver_.AnswerAlert("Don't Close");
  EXPECT_EQ(said.rfind("An error occurred while saving the project file.\n", 0), 0u) << said;
  driver_.Settle();
  ASSERT_NE(driver_.FindWindow("Demo.proj"), nullptr);
  EXPECT_TRUE(driver_.Locked(window_, [&] { return window_->IsDirty(); }));

  // Let go, the window closes, and it doesn't ask again on its way out.
  KzProjectWindow* window = std::exchange(window_, nullptr);
  const thread_id thread = driver_.Locked(window, [&] { return window->Thread(); });
  std::atomic<bool> ended = false;
  std::thread waiter([&] {
    status_t ignored;
    wait_for_thread(thread, &ignored);
    ended = true;
  });
  window->PostMessage(QO_QUIT_REQUESTED);
  driver_.AnswerAlert("Close");
  driver_.WaitFor("the alert to go", [&] { return ended || !driver_.FindWindow("Alert"); });
  driver_.WaitFor("the window's end", [&] { return ended || driver_.FindWindow("Alert"); });
  const bool askedAgain = !ended;
  if (askedAgain) driver_.AnswerAlert("OK");
  waiter.join();
  EXPECT_FALSE(askedAgain);
  std::filesystem::remove(path_);
}

// While the window asks whether to close, from the application's thread as at a quit or from its
// own, another thread can take its lock; a change made meanwhile is saved, not let go with the
// rest.
TEST_F(ProjectWindowTest, AlertsOnClosingLeaveTheWindowFreeForOthers) {
  NewProject();
  driver_.DropFiles(Row(0), Files("src", 1));
  driver_.Settle();
  auto lockedMeanwhile = [&](KzProjectWindow* window) {
    const status_t locked = window->LockWithTimeout(2000000);
    if (locked == QO_OK) window->Unlock();
    return locked;
  };

  // The application asks during a build, and is told to wait.
  driver_.Locked(window_, [&] { View()->BuildCommander()->state = int32_t(BuildState::Linking); });
  std::future<bool> asked = std::async(std::launch::async, [&] {
    QoAutolock hold(window_);
    return window_->QuitRequested();
  });
  EXPECT_EQ(driver_.AwaitAlert(), "The project is compiling, force it to close?");
  EXPECT_EQ(lockedMeanwhile(window_), QO_OK);
  // The window's own close box, meanwhile, leaves the answer to the alert that is up.
  window_->PostMessage(QO_QUIT_REQUESTED);
  driver_.AnswerAlert("Don't Force");
  EXPECT_FALSE(asked.get());
  driver_.Settle();
  EXPECT_EQ(driver_.FindWindow("Alert"), nullptr);
  driver_.Locked(window_, [&] { View()->BuildCommander()->state = 0; });

  // A folder has taken the project file's place, so the save on closing fails and asks.
  std::filesystem::remove(path_);
  std::filesystem::create_directory(path_);
  window_->PostMessage(kProjectDirtyMessage);
  KzProjectWindow* window = std::exchange(window_, nullptr);
  window->PostMessage(QO_QUIT_REQUESTED);
  EXPECT_EQ(driver_.AwaitAlert().rfind("An error occurred while saving the project file.\n", 0),
            0u);
  ASSERT_EQ(lockedMeanwhile(window), QO_OK);
  // Another thread renames the group, and the file can be written again.
  driver_.Locked(window, [&] {
    QoMessage rename(kRenameGroupMessage);
    rename.AddPointer("Section", window->ProjectView()->Groups().ItemAt(0));
    rename.AddString("Name", "Sources");
    window->ProjectView()->RenameGroup(&rename);
    return 0;
  });
  std::filesystem::remove(path_);
  folder_.File("Demo.proj", "");
  driver_.AnswerAlert("Close");
  driver_.WaitFor("the window to close",
                  [&] { return driver_.FindWindow("Demo.proj") == nullptr; });
  EXPECT_EQ(GroupsOnDisk(), std::vector<std::string>{"Sources:f0.c"});
}

TEST_F(ProjectWindowTest, TheTemporaryFileFitsAnyNameAndIsAsPrivateAsTheProjectFromTheStart) {
  // A name at the file system's limit saves like any other.
  const std::string name = std::string(250, 'p') + ".proj";
  NewProject(name);
  driver_.DropFiles(Row(0), Files("src", 2));
  driver_.Settle();
  EXPECT_EQ(GroupsOnDisk(), (std::vector<std::string>{"New Group:f0.c,f1.c"}));

  // Caught while the project is being written, the new file already has the old one's
  // permissions.
  ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
  View()->FileListLock().Lock();
  window_->PostMessage(kProjectDirtyMessage);
  window_->PostMessage(kCommandSave);
  std::filesystem::path temporary;
  driver_.WaitFor("the temporary file", [&] {
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
      if (entry.path().filename().string().find(".saving") != std::string::npos) {
        temporary = entry.path();
      }
    }
    return !temporary.empty();
  });
  struct stat status;
  const bool found = stat(temporary.c_str(), &status) == 0;
  View()->FileListLock().Unlock();
  ASSERT_TRUE(found);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_LE(temporary.filename().string().size(), 255u);
  driver_.Settle();
  ASSERT_EQ(stat(path_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(temporary));

  // A project file deleted meanwhile is written anew at the next change.
  std::filesystem::remove(path_);
  driver_.DropFiles(Row(0), Files("more", 1, "g"));
  driver_.Settle();
  EXPECT_EQ(GroupsOnDisk(), Groups());
  EXPECT_NE(Groups().front().find("g0.c"), std::string::npos);
}

TEST_F(ProjectWindowTest, AFileByIndexIsCountedAmongTheFilesThatCanBeLocated) {
  NewProject();
  const std::vector<std::string> paths = Files("src", 3);
  driver_.DropFiles(Row(0), paths);
  driver_.Settle();
  // The second file goes, and the project forgets where the files were and looks again.
  std::filesystem::remove(paths[1]);
  window_->PostMessage(kCommandResetFilePaths);
  driver_.Settle();
  const auto located = [&] {
    return driver_.Locked(window_, [&] {
      QoAutolock held(View()->FileListLock());
      std::vector<std::string> names;
      for (int32_t i = 0; i < View()->FileLines().CountItems(); ++i) {
        auto* line = static_cast<KzSourceFileLine*>(View()->FileLines().ItemAt(i));
        entry_ref ref;
        if (line->file && line->file->GetRef(&ref) == QO_OK) names.push_back(line->Name());
      }
      return names;
    });
  };
  driver_.WaitFor("the files to be found", [&] { return located().size() == 2; });
  EXPECT_EQ(located(), (std::vector<std::string>{"f0.c", "f2.c"}));

  // "file" 2 is the second of those that "files" lists: its removal takes f2.c.
  driver_.Locked(window_, [&] {
    const int32_t second = 2;
    ScriptHandler* handler = window_->GetSubHandler("file", kFormIndex, &second);
    ASSERT_TRUE(handler);
    QoMessage removal(FourCC("del-"));
    QoMessage* reply = nullptr;
    bool deferred = false;
    EXPECT_EQ(handler->PerformScriptAction(&removal, &reply, &deferred), QO_OK);
    delete reply;
    handler->Release();
    const int32_t third = 3;
    EXPECT_EQ(window_->GetSubHandler("file", kFormIndex, &third), nullptr);
  });
  EXPECT_EQ(Groups(), (std::vector<std::string>{"New Group:f0.c,f1.c"}));
}

TEST_F(ProjectWindowTest, FilesFromTheAddFilesPanelWaitForTheBuildAndThenReachTheProjectFile) {
  NewProject();
  QoMessage added(FourCC("AddF"));
  for (const std::string& path : Files("src", 2)) {
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), QO_OK);
    added.AddRef("refs", &ref);
  }
  // While a build holds the lines, the panel's files are refused with a beep.
  const int32_t beeps = driver_.CountBeeps();
  driver_.Locked(window_, [&] { View()->BuildCommander()->state = int32_t(BuildState::Linking); });
  window_->PostMessage(&added);
  driver_.Settle();
  EXPECT_EQ(driver_.CountBeeps(), beeps + 1);
  EXPECT_EQ(Groups(), std::vector<std::string>{"New Group:"});
  driver_.Locked(window_, [&] { View()->BuildCommander()->state = 0; });

  window_->PostMessage(&added);
  driver_.Settle();
  EXPECT_EQ(Groups(), std::vector<std::string>{"New Group:f0.c,f1.c"});
  EXPECT_EQ(GroupsOnDisk(), Groups());
}

TEST_F(ProjectWindowTest, TheKeyOfADisabledItemDoesNothingAndOfAnEnabledOneIsItsCommand) {
  QoMallocIO defaults;
  KzKeyBindingManager::WriteDefaults(&defaults);
  KzKeyBindingManager bindings(&defaults, true, true);
  NewProject();
  driver_.DropFiles(Row(0), Files("src", 3));
  driver_.Settle();
  driver_.Activate(window_);

  // While a build runs, "Remove Selected Items" is disabled: its key (Option and Backspace) is
  // dropped, and neither the command nor the key reaches the list.
  driver_.Click(Row(2));
  const int32_t beeps = driver_.CountBeeps();
  driver_.Locked(window_, [&] { View()->BuildCommander()->state = int32_t(BuildState::Linking); });
  driver_.PressKey(QO_BACKSPACE, QO_OPTION_KEY);
  driver_.Settle();
  EXPECT_EQ(driver_.CountBeeps(), beeps);
  int32_t selected = -1;
  driver_.Locked(window_, [&] { return View()->FirstSelected(&selected); });
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(Groups(), std::vector<std::string>{"New Group:f0.c,f1.c,f2.c"});
  driver_.Locked(window_, [&] { View()->BuildCommander()->state = 0; });

  driver_.PressKey(QO_BACKSPACE, QO_OPTION_KEY);
  driver_.Settle();
  EXPECT_EQ(Groups(), std::vector<std::string>{"New Group:f0.c,f2.c"});
  EXPECT_EQ(GroupsOnDisk(), Groups());
}

}  // namespace
