// The find window and multi-file searches: its buttons and recent strings, files added by the
// user, batch results of many files in the message window, the order in which a run visits the
// files, opening a file at a match, and stopping a run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "ide/app/commands/WindowList.h"
#include "ide/app/prefs/SettingsFile.h"
#include "ide/app/project/SourceFile.h"
#include "ide/app/services/FindWindow.h"
#include "ide/app/services/Folders.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/PositionToken.h"
#include "ide/app/services/Syntax.h"
#include "ide/app/services/TextWindow.h"
#include "ide/build/messages/MessageView.h"
#include "ide/editor/find/FileSets.h"
#include "ide/editor/find/FindEngine.h"
#include "ide/editor/find/MultiFileListView.h"
#include "ide/editor/regex/Regex.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Menu.h"
#include "platform/storage/Entry.h"
#include "tests/platform/driver/Driver.h"

namespace {

// Makes the message and find windows, and keeps the files that it is asked to open.
class FindApp : public QoApplication {
 public:
  FindApp() : QoApplication("application/x-vnd.test-findwindow") {}
  // Runs in the application's thread, not the test's, so the fixture has to wait for both windows
  // before it uses them.
  void ReadyToRun() override {
    WindowListInit();
    InitIDEDirectories();
    new KzMessageWindow;
    new KzFindWindow;
  }
  // Keeps a copy of each "OpFi" message for the tests to look at and passes other messages on. A
  // message with a "SemID" comes from a sender that waits for the file's window, so the window is
  // made and shown here; without one the request is just recorded and no window appears.
  void MessageReceived(QoMessage* message) override {
    if (message->what != FourCC("OpFi")) return QoApplication::MessageReceived(message);
    int32_t semaphore;
    if (message->FindInt32("SemID", &semaphore) == QO_OK) {
      // As the IDE does: the file's window first, then the semaphore.
      entry_ref ref;
      message->FindRef("refs", &ref);
      auto* window = new KzTextWindow(new QoEntry(&ref), ref.name.c_str());
      window->Show();
      release_sem(semaphore);
    }
    std::lock_guard held(mutex);
    opened.push_back(*message);
  }
  // Static, so that tests can reach them without a pointer to the application. They therefore
  // outlive it, and the fixture empties the list before each launch. The application's thread
  // appends while a test reads, so both hold the mutex.
  static inline std::mutex mutex;
  static inline std::vector<QoMessage> opened;
};

class FindWindowTest : public testing::Test {
 protected:
  // The order matters: the settings directory and the emptied list of opened files must be in
  // place before Launch, because the application makes its windows as soon as it runs. The two
  // waits then make window_ and messages_ valid for the test's body.
  FindWindowTest() {
    std::string name = std::filesystem::temp_directory_path() / "findwindow-XXXXXX";
    root_ = mkdtemp(name.data());
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    EXPECT_EQ(PrefsFileInit(kSettingsFileName), QO_OK);
    FindApp::opened.clear();
    driver_.Launch<FindApp>();
    window_ = KzFindWindow::WaitForInstance();
    driver_.WaitFor("the message window", [] { return KzMessageWindow::Instance() != nullptr; });
    messages_ = KzMessageWindow::Instance();
    KzMessageWindow::AwaitPostedMessages();
  }
  // A run may still be reading files below root_, so it is stopped before they are removed. The
  // destructor's body runs before the members go, so driver_ and the windows can still be used
  // here.
  ~FindWindowTest() override {
    driver_.Locked(window_, [&] { window_->Engine()->StopMultiFind(); });
    std::filesystem::remove_all(root_);
  }

  // The name may hold folders, as in "src/deeper/delta.c"; those that don't exist yet are made
  // first, since ofstream wouldn't make them.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = root_ + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
    return path;
  }
  // Adds the files by message, so the window's own thread does the work, and settles so that the
  // list is complete on return. A failed ASSERT leaves just this method, before the message is
  // sent; the calling test goes on.
  void AddFiles(const std::vector<std::string>& paths) {
    QoMessage add(kAddOtherFiles);
    for (const std::string& path : paths) {
      entry_ref ref;
      ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), QO_OK);
      add.AddRef("refs", &ref);
    }
    QoMessenger(window_).SendMessage(&add);
    driver_.Settle();
  }
  // The names are copied to strings while the window is locked, so nothing in the result refers to
  // the window's list afterwards.
  std::vector<std::string> Listed() {
    return driver_.Locked(window_, [&] {
      std::vector<std::string> names;
      KzSourceFileList* files = window_->CombinedList();
      for (int32_t i = 0; i < files->CountItems(); i++)
        names.push_back(files->ItemAt(i)->name.data);
      return names;
    });
  }
  // Waits for the posted rows before taking the lock: a window can't handle its messages while
  // another thread holds it locked, so waiting inside would never end.
  std::vector<std::string> Rows() {
    KzMessageWindow::AwaitPostedMessages();
    return driver_.Locked(messages_, [&] {
      auto* list = dynamic_cast<KzMessageView*>(messages_->FindView("Message View"));
      std::vector<std::string> rows;
      for (int32_t i = 0; i < list->CountRows(); ++i) rows.push_back(list->ShownRow(i)->text.data);
      return rows;
    });
  }
  bool Enabled(const char* name) {
    return driver_.Locked(window_,
                          [&] { return driver_.Find<QoControl>(window_, name)->IsEnabled(); });
  }
  // Settles after the click, so the next line sees its effect. Where a click brings up an alert,
  // the tests call driver_.Click themselves and answer the alert next.
  void Click(const char* name) {
    driver_.Click(window_, name);
    driver_.Settle();
  }
  // Two waits, in this order: the engine first finishes its run, then the windows handle what the
  // run has posted to them.
  void AwaitRun() {
    window_->Engine()->AwaitIdle();
    driver_.Settle();
  }
  void Screenshot(QoWindow* window, const char* name) {
    const QoRect frame = driver_.Locked(window, [&] { return window->Frame(); });
    // Negative insets make the frame larger, by 2 at the sides and 24 above and below. The picture
    // goes to the test's temporary directory and not to root_, which the destructor removes.
    driver_.SaveScreen(frame.InsetByCopy(-2, -24), testing::TempDir() + name + ".ppm");
  }

  std::string root_;
  Driver driver_;
  // Both windows belong to the application and are not deleted here. They run in threads of their
  // own, so their views are read and changed under driver_.Locked.
  KzFindWindow* window_ = nullptr;
  KzMessageWindow* messages_ = nullptr;
};

TEST_F(FindWindowTest, ButtonsFollowTheFieldsAndOptions) {
  driver_.Locked(window_, [&] { window_->Show(); });
  driver_.Activate(window_);
  driver_.Settle();
  // Without a text window the buttons wait for multi-file search.
  driver_.Type("needle");
  driver_.Settle();
  EXPECT_FALSE(Enabled("Find"));
  Click("multibutt");
  EXPECT_TRUE(Enabled("Find"));
  EXPECT_TRUE(Enabled("ReplaceAll"));
  EXPECT_FALSE(Enabled("ReplaceAndFind"));  // no target with a selection
  Click("Batch");
  EXPECT_TRUE(Enabled("Find"));
  EXPECT_FALSE(Enabled("ReplaceAll"));
  // Batch goes off again because it disables Replace All by itself, which would hide what the
  // empty field does at the end of this test.
  Click("Batch");

  // Option-Tab types a tab into the field.
  driver_.PressKey('\t', QO_OPTION_KEY);
  driver_.Settle();
  EXPECT_EQ(
      driver_.Locked(window_, [&] { return driver_.TextOf(driver_.Find(window_, "FindString")); }),
      "needle\t");

  // An empty field disables Find and Replace All.
  driver_.Locked(window_, [&] { window_->SetSearchText("", 0, true); });
  driver_.Settle();
  EXPECT_FALSE(Enabled("Find"));
  EXPECT_FALSE(Enabled("ReplaceAll"));
}

TEST_F(FindWindowTest, SetSearchTextSwitchesBatchAndMultiFileOff) {
  driver_.Locked(window_, [&] { window_->Show(); });
  Click("multibutt");
  Click("Batch");
  // The length is in bytes: "x" and the two bytes of "é".
  driver_.Locked(window_, [&] { window_->SetSearchText("x\xC3\xA9", 3, true); });
  driver_.Settle();
  driver_.Locked(window_, [&] {
    EXPECT_EQ(driver_.Find<QoControl>(window_, "Batch")->Value(), QO_CONTROL_OFF);
    EXPECT_EQ(driver_.Find<QoControl>(window_, "multibutt")->Value(), 0);
  });
  // A long text is cut at 255 bytes, not inside a character.
  const std::string text = std::string(254, 'a') + "\xC3\xA9";
  // The text has 256 bytes. A cut at 255 would keep the first byte of "é" without its second, so
  // both go and 254 bytes are left.
  driver_.Locked(window_, [&] { window_->SetSearchText(text.c_str(), text.size(), true); });
  EXPECT_EQ(
      driver_.Locked(window_, [&] { return driver_.TextOf(driver_.Find(window_, "FindString")); }),
      std::string(254, 'a'));
}

TEST_F(FindWindowTest, BatchOfManyFilesGoesToTheMessageWindow) {
  const std::string a = Write("src/alpha.c", "int count;\nvoid f() { count++; }\n");
  const std::string b = Write("src/beta.c", "/* no match here */\n");
  const std::string c = Write("src/gamma.h", "extern int count;\r\n#define COUNT count\r\n");
  // Contains the search string, so it would show up both in the list and in the rows if the
  // folder's own folders were read.
  Write("src/deeper/delta.c", "count");
  driver_.Locked(window_, [&] {
    window_->Show();
    window_->SetSearchText("count", 5, true);
  });
  // Has to follow SetSearchText, which switches multi-file search off.
  Click("multibutt");
  Click("triangle");
  // A dropped folder gives its text files, not those of the folders inside it.
  driver_.DropFiles(
      driver_.Locked(window_, [&] { return driver_.CenterOf(driver_.Find(window_, "list")); }),
      {root_ + "/src"});
  EXPECT_EQ(Listed(), (std::vector<std::string>{"alpha.c", "beta.c", "gamma.h"}));
  Click("Batch");
  Click("EntireWord");
  Click("Find");
  AwaitRun();
  const std::vector<std::string> rows = Rows();
  // A row stands for a match, not for a line: "#define COUNT count" matches twice and is listed
  // twice. The rows come in the order of the list, beta.c gives none, and the CR before gamma.h's
  // line ends is not part of the text.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "alpha.c line 1\n   int count;",
                      "alpha.c line 2\n   void f() { count++; }",
                      "gamma.h line 1\n   extern int count;",
                      "gamma.h line 2\n   #define COUNT count",  // Ignore Case is on
                      "gamma.h line 2\n   #define COUNT count",
                  }));
  driver_.Locked(messages_, [&] {
    messages_->MoveTo(100, 320);
    messages_->ResizeTo(560, 200);
  });
  driver_.Settle();
  Screenshot(window_, "find-window");
  driver_.Settle();
  Screenshot(messages_, "find-results");
}

TEST_F(FindWindowTest, TheArrowEndsAtTheFileOfTheMatchAndShowsIt) {
  // The match is far enough down that the list has to scroll to show its row.
  constexpr int kFiles = 150, kMatch = 140;
  for (int i = 0; i < kFiles; i++) {
    // Starting at 1000 gives every name four digits, so sorting by name is sorting by number:
    // f1000.c is row 0 and the file with the match, f1140.c, is row 140.
    Write("many/f" + std::to_string(1000 + i) + ".c", i == kMatch ? "marker\n" : "nothing\n");
  }
  driver_.Locked(window_, [&] {
    window_->Show();
    window_->SetSearchText("marker", 6, true);
  });
  Click("multibutt");
  Click("triangle");
  driver_.DropFiles(
      driver_.Locked(window_, [&] { return driver_.CenterOf(driver_.Find(window_, "list")); }),
      {root_ + "/many"});
  ASSERT_EQ(Listed().size(), size_t(kFiles));
  Click("Find");
  AwaitRun();
  driver_.Locked(window_, [&] {
    auto* list = driver_.Find<KzMultiFileListView>(window_, "list");
    EXPECT_EQ(list->MarkedRow(), kMatch);
    // Both rectangles are in the list view's own coordinates, where Bounds moves with the
    // scrolling, so a row inside Bounds is one that can be seen.
    const QoRect row = list->RowFrame(kMatch), shown = list->Bounds();
    EXPECT_TRUE(row.top >= shown.top && row.bottom <= shown.bottom) << "the arrow is in sight";
  });
}

TEST_F(FindWindowTest, ABadPatternIsReportedOnceAndEndsAMultiFileRun) {
  // The files contain the bad pattern as plain text. Rows would appear if the search fell back to
  // looking for it literally.
  AddFiles({Write("one.c", "[ab\n"), Write("two.c", "[ab\n"), Write("three.c", "[ab\n")});
  driver_.Locked(window_, [&] {
    window_->Show();
    window_->SetSearchText("[ab", 3, true);
  });
  Click("multibutt");
  Click("Regexp");
  for (const char* mode : {"Batch", "Find"}) {
    if (std::string(mode) == "Batch") Click("Batch");
    // Not the fixture's Click, which would settle while the alert is still waiting for its answer.
    driver_.Click(window_, "Find");
    EXPECT_EQ(driver_.AnswerAlert("OK"), "Unmatched bracket.") << mode;
    // No alert for the other files: the run is over.
    driver_.WaitFor("the run to end", [&] { return window_->Engine()->IsIdle(); });
    driver_.Settle();
    EXPECT_EQ(RegexLastError, REGEX_UNMATCHED_BRACKET);
    EXPECT_TRUE(Rows().empty()) << mode;
    // Back off, so that the second round runs without Batch.
    if (std::string(mode) == "Batch") Click("Batch");
  }
  EXPECT_TRUE(FindApp::opened.empty());
  // A global that outlives this test; cleared so that the error isn't there for the next one.
  RegexLastError = 0;
}

TEST_F(FindWindowTest, RecentStringsKeepTheFiveNewest) {
  driver_.Locked(window_, [&] { window_->Show(); });
  Click("multibutt");  // Find works without a text window; the list is empty
  auto find = [&](const char* text) {
    driver_.Locked(window_, [&] { window_->SetSearchText(text, strlen(text), true); });
    // Needed on each round: SetSearchText has just switched multi-file search off, so this click
    // always switches it on.
    Click("multibutt");
    Click("Find");
    AwaitRun();
  };
  // After "six" the five kept are six, five, four, three, two, and "one" has dropped out. The
  // second "three" moves to the top instead of being listed twice, so "two" stays.
  for (const char* text : {"one", "two", "three", "four", "five", "six", "three"}) find(text);
  const std::vector<std::string> labels = driver_.Locked(window_, [&] {
    QoMenu* menu = driver_.Find<QoMenuBar>(window_, "recentfinds")->SubmenuAt(0);
    std::vector<std::string> all;
    for (int32_t i = 0; i < menu->CountItems(); i++) all.push_back(menu->ItemAt(i)->Label());
    return all;
  });
  // The first two labels are the menu's title and a separator, whose label is empty.
  EXPECT_EQ(labels, (std::vector<std::string>{"Recent Strings", "", "three", "six", "five", "four",
                                              "two"}));
}

TEST_F(FindWindowTest, FileSetsAreSavedChosenAndRemoved) {
  const std::string a = Write("a.c", "x"), b = Write("b.h", "y");
  AddFiles({a, b});
  driver_.Locked(window_, [&] { window_->Show(); });
  Click("multibutt");
  Click("triangle");

  // "Save this File Set..." opens the dialog; a name already in the menu is refused.
  QoMessenger(window_).SendMessage(kSaveFileSet);
  QoWindow* dialog = driver_.AwaitWindow("Save A File Set");
  driver_.Settle();
  driver_.Type("pair");
  driver_.Click(dialog, "Save");
  driver_.Settle();
  // Starts after the menu's fixed items, so just the names of sets are returned.
  auto setNames = [&] {
    return driver_.Locked(window_, [&] {
      std::vector<std::string> names;
      QoMenu* menu = window_->FileSetsMenu();
      for (int32_t i = KzFileSetList::kFirstSetItem; i < menu->CountItems(); i++) {
        names.push_back(menu->ItemAt(i)->Label());
      }
      return names;
    });
  };
  EXPECT_EQ(setNames(), std::vector<std::string>{"pair"});
  QoMessenger(window_).SendMessage(kSaveFileSet);
  dialog = driver_.AwaitWindow("Save A File Set");
  driver_.Settle();
  driver_.Type("pair");
  driver_.Click(dialog, "Save");
  EXPECT_EQ(driver_.AnswerAlert("OK"), "Sorry, that name is already taken");
  // The refusal leaves the dialog open with its name, so it has to be closed before the test goes
  // on with the find window.
  driver_.Click(dialog, "Cancel");
  driver_.Settle();

  // Choosing the set replaces the list; with Option held it removes the set.
  Click("other");
  // Switching "other" off takes the added files out of the list, so the files seen after choosing
  // the set must come from the set.
  EXPECT_TRUE(Listed().empty());
  // The modifiers are held for the click that opens the menu and released before the item is
  // clicked, so it is the state at the opening that decides between choosing and removing.
  auto choose = [&](uint32_t modifiers) {
    driver_.HoldModifiers(modifiers);
    driver_.Click(window_, "filesets");
    driver_.HoldModifiers(0);
    driver_.ClickMenuItem("pair");
    driver_.Settle();
  };
  choose(0);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"a.c", "b.h"}));
  // Choosing the set has switched "other" back on, since its files would not be listed otherwise.
  EXPECT_EQ(
      driver_.Locked(window_, [&] { return driver_.Find<QoControl>(window_, "other")->Value(); }),
      QO_CONTROL_ON);
  choose(QO_OPTION_KEY);
  EXPECT_TRUE(setNames().empty());
  // Removing a set takes away its name in the menu, not the files that it put into the list.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"a.c", "b.h"}));
}

TEST_F(FindWindowTest, TextWindowsFindAndReplaceThroughTheEntryPoints) {
  // The view is in no window, so the test may use it from its own thread without a lock.
  KzIDETextView view(QoRect(0, 0, 300, 200), 0);
  const std::string text = "alpha beta alpha";
  view.SetText(text.data(), text.size());
  EXPECT_FALSE(window_->HasFindString());
  // Enter 'Find' String and Find Next from a view, then backwards with wrap.
  EXPECT_TRUE(window_->FindSelectionFromView(&view, "alpha", 5, true));
  driver_.Settle();
  EXPECT_TRUE(window_->HasFindString());
  EXPECT_TRUE(window_->CanFindAgain());
  EXPECT_FALSE(window_->CanFindInOtherFiles());
  int32_t start, end;
  view.GetSelection(&start, &end);
  EXPECT_EQ(start, 0);
  window_->FindFromView(&view, true);
  view.GetSelection(&start, &end);
  // The search went on after the first match, which ends at 5, and "alpha beta " is 11 bytes long.
  EXPECT_EQ(start, 11);
  window_->FindFromView(&view, false);
  view.GetSelection(&start, &end);
  EXPECT_EQ(start, 0);

  // With false as the last argument the text goes into the Replace field, and "alpha" stays the
  // string to find.
  driver_.Locked(window_, [&] { window_->SetSearchText("A", 1, false); });
  window_->ReplaceAllFromView(&view);
  EXPECT_EQ(std::string(view.Text()), "A beta A");
  EXPECT_TRUE(view.IsModified());
}

TEST_F(FindWindowTest, TheFindCommandShowsItAndClosingOnlyHidesIt) {
  driver_.Locked(window_, [&] { window_->SetSearchText("old", 3, true); });
  QoMessenger(window_).SendMessage(kFindCommand);
  driver_.Settle();
  driver_.Locked(window_, [&] {
    EXPECT_FALSE(window_->IsHidden());
    QoView* field = driver_.Find(window_, "FindString");
    EXPECT_EQ(window_->CurrentFocus(), field);
  });
  driver_.ClickCloseBox(window_);
  driver_.Settle();
  // The same object is returned after closing, so the pointers that others hold to the find window
  // stay good, and it can be locked below.
  EXPECT_EQ(KzFindWindow::WaitForInstance(), window_);
  EXPECT_TRUE(driver_.Locked(window_, [&] { return window_->IsHidden(); }));
}

// A run of the engine over files of its own, without the window.
class MultiFindTest : public FindWindowTest {
 protected:
  // Each file is put in at the end, so the indexes are 0 for one.c, 1 for two.c and 2 for three.c.
  // The tests count on this order.
  MultiFindTest() {
    for (const char* name : {"one.c", "two.c", "three.c"}) {
      const std::string path = Write(name, std::string("marker in ") + name + "\n");
      files_.AddFileAt(new KzSourceFile(path.c_str(), false, false, name, nullptr),
                       files_.CountItems());
    }
    engine_.SetFiles(&files_);
  }
  // The run uses the source files in files_, so it must have ended before they are deleted. This
  // body runs before the base destructor, which removes the files on disk.
  ~MultiFindTest() override {
    engine_.StopMultiFind();
    for (int32_t i = 0; i < files_.CountItems(); i++) delete files_.ItemAt(i);
  }
  std::vector<std::string> Opened() {
    // Settles before taking the mutex: the application needs it to record a message, so holding it
    // while waiting would block the very messages waited for.
    driver_.Settle();
    std::lock_guard held(FindApp::mutex);
    std::vector<std::string> names;
    for (const QoMessage& message : FindApp::opened) {
      entry_ref ref;
      message.FindRef("refs", &ref);
      names.push_back(ref.name);
    }
    return names;
  }

  KzSourceFileList files_{50, false};
  // Declared after files_ and so destroyed before it: the engine never outlives the list that
  // SetFiles gave it.
  KzFindThing engine_;
};

TEST_F(MultiFindTest, VisitsEachFileOnceFromTheStartIndex) {
  // A reference to the engine's own settings, so what is written between two runs holds for the
  // next one. The tests write to it while no run is going.
  FindSettings& settings = engine_.Settings();
  strcpy(settings.findString, "marker");
  settings.batch = true;
  settings.wrap = true;
  engine_.FindInNextFile();  // from 0 to the second file
  engine_.AwaitIdle();
  // With wrap the run goes from index 1 to 2 and then to 0, and ends there without visiting two.c
  // again.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"two.c line 1\n   marker in two.c",
                                              "three.c line 1\n   marker in three.c",
                                              "one.c line 1\n   marker in one.c"}));
  // A run that starts outside the list, with wrap, still ends.
  settings.wrap = false;
  // Wrap is off during these steps, so the index isn't brought back to the start; five steps pass
  // the end of a list of three from any place in it.
  for (int i = 0; i < 5; i++) engine_.AdvanceFileIndex();
  settings.wrap = true;
  settings.batch = false;
  // In none of the files, so no match can end the run: it has to notice by itself that it has been
  // through the list.
  strcpy(settings.findString, "nowhere");
  engine_.StartMultiFind();
  engine_.AwaitIdle();
  EXPECT_TRUE(Opened().empty());
}

TEST_F(MultiFindTest, OpensAFileAtItsMatchAndGoesOnFromThere) {
  FindSettings& settings = engine_.Settings();
  // "marker in one.c" doesn't contain this, so the run passes the first file and stops at two.c,
  // where the match starts at 7 and is 4 bytes long.
  strcpy(settings.findString, "in t");
  settings.wrap = false;
  engine_.StartMultiFind();
  engine_.AwaitIdle();
  ASSERT_EQ(Opened(), std::vector<std::string>{"two.c"});
  {
    // Opened takes the same mutex, which can't be locked twice by one thread, so this lock is kept
    // to a block that ends before Opened is called again.
    std::lock_guard held(FindApp::mutex);
    const void* data;
    ssize_t size;
    ASSERT_EQ(FindApp::opened[0].FindData("Token", kPositionTokenType, &data, &size), QO_OK);
    // Checked before the cast, so that the fields below are not read from a shorter record.
    ASSERT_EQ(size, ssize_t(sizeof(PositionToken)));
    const auto* token = static_cast<const PositionToken*>(data);
    // Lines count from 0 in the token, while the rows of the message window show them from 1.
    EXPECT_EQ(token->line, 0);
    EXPECT_EQ(token->selectionStart, 7);
    EXPECT_EQ(token->selectionLength, 4);
    EXPECT_STREQ(token->prefix, "in t");
  }
  EXPECT_EQ(engine_.CurrentIndex(), 1);
  engine_.FindInNextFile();
  engine_.AwaitIdle();
  // The list of opened files grows over both runs. The second run began at index 2 and so didn't
  // open two.c again.
  EXPECT_EQ(Opened(), (std::vector<std::string>{"two.c", "three.c"}));
}

TEST_F(MultiFindTest, StopJoinsTheRunAndChangesNothingMore) {
  // Many files, so that the run is still going when it is stopped.
  for (int i = 0; i < 300; i++) {
    const std::string name = "many" + std::to_string(i) + ".c";
    const std::string path = Write(name, std::string(20000, 'x') + "marker\n");
    files_.AddFileAt(new KzSourceFile(path.c_str(), false, false, name.c_str(), nullptr),
                     files_.CountItems());
  }
  FindSettings& settings = engine_.Settings();
  strcpy(settings.findString, "marker");
  settings.batch = true;
  settings.wrap = false;
  engine_.StartMultiFind();
  // How far the run got by now depends on timing, so the test expects no fixed number of rows. It
  // compares two counts taken after the stop.
  engine_.StopMultiFind();
  EXPECT_TRUE(engine_.IsIdle());
  // The thread has ended: whatever it posted has arrived, and nothing follows.
  const size_t rows = Rows().size();
  driver_.Settle();
  EXPECT_EQ(Rows().size(), rows);
}

}  // namespace

namespace {

// Searches in files that text windows show: their text as it stands, unsaved edits and all.
class OpenWindowTest : public MultiFindTest {
 protected:
  // Runs before the destructors of the base classes, while the driver and the application still
  // exist. Quit needs the window locked and destroys it together with its lock, so no unlock
  // follows; a window that is already gone fails to lock and is skipped.
  ~OpenWindowTest() override {
    for (KzTextWindow* window : windows_) {
      if (window->Lock()) window->Quit();
    }
    driver_.Settle();
  }
  // Makes the window directly and not through an "OpFi" message, so Opened doesn't list the file.
  // The window is kept in windows_ for the destructor to close.
  KzTextWindow* Open(int32_t index) {
    char path[kSourcePathSize];
    EXPECT_EQ(files_.ItemAt(index)->GetPath(path), QO_OK);
    auto* window = new KzTextWindow(new QoEntry(path), files_.ItemAt(index)->name.data);
    window->Show();
    driver_.Settle();
    windows_.push_back(window);
    return window;
  }
  std::pair<int32_t, int32_t> Selection(KzTextWindow* window) {
    return driver_.Locked(window, [&] {
      int32_t start, end;
      window->TextView()->GetSelection(&start, &end);
      return std::make_pair(start, end);
    });
  }

  std::vector<KzTextWindow*> windows_;
};

TEST_F(OpenWindowTest, FindsInTheWindowsTextAndGoesOnAfterItsSelection) {
  KzTextWindow* two = Open(1);
  // An edit that is not saved: the run sees it, the file on disk doesn't have it.
  driver_.Locked(two, [&] {
    two->TextView()->Select(0, 0);
    // The text is now "fresh marker in two.c", with "fresh" at 0 to 5 and "marker" at 6 to 12, the
    // selections expected below.
    two->TextView()->Insert("fresh ", 6, nullptr);
  });
  FindSettings& settings = engine_.Settings();
  strcpy(settings.findString, "fresh");
  settings.wrap = false;
  settings.restart = true;
  engine_.StartMultiFind();
  engine_.AwaitIdle();
  // The file already has a window, so the match is selected there and no request to open the file
  // is sent.
  EXPECT_TRUE(Opened().empty());
  EXPECT_EQ(Selection(two), std::make_pair(0, 5));

  // Find again goes on after the selection, in the same file, then on to the next file.
  strcpy(settings.findString, "marker");
  settings.restart = false;
  engine_.StartMultiFind();
  engine_.AwaitIdle();
  EXPECT_EQ(Selection(two), std::make_pair(6, 12));
  EXPECT_TRUE(Opened().empty());
  // Nothing is left after 12 in two.c, and without wrap the run goes on to three.c. That file has
  // no window, so this time a request to open it is sent.
  engine_.StartMultiFind();
  engine_.AwaitIdle();
  EXPECT_EQ(Opened(), std::vector<std::string>{"three.c"});

  // A batch lists the window's text too.
  settings.batch = true;
  strcpy(settings.findString, "fresh");
  // The runs above have moved the index on; without wrap a batch from there would miss the files
  // before it.
  engine_.ResetFileIndex();
  engine_.StartMultiFind();
  engine_.AwaitIdle();
  EXPECT_EQ(Rows(), std::vector<std::string>{"two.c line 1\n   fresh marker in two.c"});
}

TEST_F(OpenWindowTest, ReplaceAllOpensTheFilesWithMatchesAndReplacesThere) {
  Open(0);
  FindSettings& settings = engine_.Settings();
  // Matches in two.c and three.c but not in one.c, the file whose window is already open.
  strcpy(settings.findString, "marker in t");
  strcpy(settings.replaceString, "found in t");
  settings.replaceAll = true;
  settings.wrap = true;
  engine_.StartMultiFind();
  engine_.AwaitIdle();
  // The open window had no match; the two others were opened and changed, not saved.
  EXPECT_EQ(Opened(), (std::vector<std::string>{"two.c", "three.c"}));
  std::vector<std::string> texts;
  for (const char* title : {"two.c", "three.c"}) {
    // These windows exist just because the requests carried a semaphore: the application makes a
    // window for no other kind. The run can then replace in the window's text.
    auto* window = static_cast<KzTextWindow*>(WindowListFindByTitle(title));
    ASSERT_NE(window, nullptr) << title;
    // Added so that the destructor closes these windows too. The one from Open(0) stays at index
    // 0, which the last check uses.
    windows_.push_back(window);
    texts.push_back(
        driver_.Locked(window, [&] { return std::string(window->TextView()->Text()); }));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"found in two.c\n", "found in three.c\n"}));
  EXPECT_EQ(
      driver_.Locked(windows_[0], [&] { return std::string(windows_[0]->TextView()->Text()); }),
      "marker in one.c\n");
}

TEST_F(OpenWindowTest, TheWindowsSearchCommandsReachTheFindWindow) {
  KzTextWindow* one = Open(0);
  driver_.Locked(window_, [&] { window_->SetSearchText("in", 2, true); });
  // The last argument tells the fields apart: "in" went to Find and "IN" goes to Replace.
  driver_.Locked(window_, [&] { window_->SetSearchText("IN", 2, false); });
  driver_.Settle();
  one->PostMessage(1201);  // Find Next
  driver_.Settle();
  // "marker " takes seven bytes, so the first "in" is at 7 to 9.
  EXPECT_EQ(Selection(one), std::make_pair(7, 9));
  one->PostMessage(1207);  // Replace All
  driver_.Settle();
  EXPECT_EQ(driver_.Locked(one, [&] { return std::string(one->TextView()->Text()); }),
            "marker IN one.c\n");
}

}  // namespace
