// A text window by mouse and panels: drag and drop in its source view, the double-click that asks
// the project for a definition, zooming, the save panels, and the info strip's header and
// file-type pop-ups.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "ide/app/commands/Commands.h"
#include "ide/app/commands/WindowList.h"
#include "ide/app/services/Folders.h"
#include "ide/app/services/Syntax.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/windows/ProjectWindow.h"
#include "ide/editor/window/EditorWindows.h"
#include "platform/app/MessageFilter.h"
#include "platform/display/Keys.h"
#include "platform/interface/Menu.h"
#include "platform/interface/Screen.h"
#include "platform/storage/Entry.h"
#include "platform/storage/EntryRef.h"
#include "tests/platform/driver/Driver.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Notes the text of each definition request that reaches the looper it filters.
class DefinitionRequests : public QoMessageFilter {
 public:
  explicit DefinitionRequests(std::vector<std::string>* texts)
      : QoMessageFilter(FourCC("FDef")), texts_(texts) {}
  filter_result Filter(QoMessage* message, QoHandler**) override {
    const char* text = nullptr;
    texts_->push_back(message->FindString("Text", &text) == QO_OK ? text : "?");
    return QO_SKIP_MESSAGE;
  }

 private:
  std::vector<std::string>* texts_;
};

// Runs a function for each message of one code that reaches the looper it filters.
class OnMessage : public QoMessageFilter {
 public:
  OnMessage(uint32_t what, std::function<void()> work)
      : QoMessageFilter(what), work_(std::move(work)) {}
  filter_result Filter(QoMessage*, QoHandler**) override {
    work_();
    return QO_SKIP_MESSAGE;
  }

 private:
  std::function<void()> work_;
};

class TextWindowMouseTest : public testing::Test {
 protected:
  TextWindowMouseTest() {
    driver_.Launch([] { return std::make_unique<QoApplication>("application/x-kz-editor-test"); });
    driver_.Locked(qo_app, [] {
      WindowListInit();
      InitIDEDirectories();
      return 0;
    });
    folder_ = fs::temp_directory_path() / ("textmouse-" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  ~TextWindowMouseTest() override {
    for (QoWindow* window : windows_) {
      if (window->Lock()) window->Quit();
    }
    driver_.Settle();
    fs::remove_all(folder_);
  }

  KzTextWindow* Open(const std::string& name, const std::string& bytes) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return Show(new KzTextWindow(new QoEntry(path.c_str()), name.c_str()));
  }
  KzTextWindow* Show(KzTextWindow* window) {
    window->Show();
    driver_.Settle();
    driver_.Activate(window);
    windows_.push_back(window);
    return window;
  }
  std::string Text(KzTextWindow* window) {
    return driver_.Locked(window, [&] {
      return std::string(window->TextView()->Text(), window->TextView()->TextLength());
    });
  }
  std::string Selected(KzTextWindow* window) {
    return driver_.Locked(window, [&] {
      int32_t start, end;
      window->TextView()->GetSelection(&start, &end);
      return std::string(window->TextView()->Text() + start, end - start);
    });
  }
  // On screen, in the middle of the character at the offset.
  QoPoint At(KzTextWindow* window, int32_t offset) {
    return driver_.Locked(window, [&] {
      KzIDETextView* view = window->TextView();
      float height;
      QoPoint point = view->PointAt(offset, &height);
      return view->ConvertToScreen(point + QoPoint(3, height / 2));
    });
  }
  // An empty project of that name, which the text window takes for its file's project.
  KzProjectWindow* OpenProject(const std::string& name, KzTextWindow* window) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary);
    entry_ref ref;
    EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), QO_OK);
    auto* project = new KzProjectWindow(&ref, true);
    project->Show();
    windows_.push_back(project);
    QoMessage opened(kProjectOpened);
    opened.AddPointer("Project", project);
    opened.AddBool("IsProjFile", true);
    window->PostMessage(&opened);
    driver_.Settle();
    driver_.Activate(window);
    return project;
  }
  void Post(KzTextWindow* window, uint32_t what) {
    window->PostMessage(what);
    driver_.Settle();
  }
  QoPoint StripPoint(KzTextWindow* window, QoPoint where) {
    return driver_.PointIn(driver_.Find<KzTextInfoView>(window, "info"), where);
  }

  Driver driver_;
  fs::path folder_;
  std::vector<QoWindow*> windows_;
};

TEST_F(TextWindowMouseTest, DropsMoveOwnTextInsertOthersAndUndoAsOneStep) {
  const std::string source = "int alpha;\nint beta;\n";
  KzTextWindow* window = Open("drop.cpp", source);
  driver_.Locked(window, [&] { window->TextView()->Select(4, 9); });  // "alpha"
  driver_.Drag(At(window, 6), At(window, 17));                        // into "beta"
  EXPECT_EQ(Text(window), "int ;\nint bealphata;\n");
  EXPECT_EQ(Selected(window), "alpha");
  Post(window, kCommandUndo);
  EXPECT_EQ(Text(window), source);

  // Text from elsewhere is inserted, its CRs made LFs, and the selection stays in the text.
  driver_.Locked(window, [&] { window->TextView()->Select(4, 9); });
  driver_.DropText(At(window, 15), "x\ry");
  EXPECT_EQ(Text(window), "int alpha;\nint x\nybeta;\n");
  Post(window, kCommandUndo);
  EXPECT_EQ(Text(window), source);
  Post(window, kCommandRedo);
  EXPECT_EQ(Text(window), "int alpha;\nint x\nybeta;\n");
}

TEST_F(TextWindowMouseTest, ControlOrOptionDoubleClickAsksTheProjectForTheDefinition) {
  const std::string source = "int total = count + 1;\n";
  KzTextWindow* window = Open("use.cpp", source);
  const int32_t count = int32_t(source.find("count"));

  // Without a project the request has nowhere to go: a beep, the word still selected.
  int32_t beeps = driver_.CountBeeps();
  driver_.HoldModifiers(QO_CONTROL_KEY);
  driver_.DoubleClick(At(window, count + 1));
  driver_.HoldModifiers(0);
  EXPECT_EQ(Selected(window), "count");
  EXPECT_EQ(driver_.CountBeeps(), beeps + 1);

  KzProjectWindow* project = OpenProject("Use.proj", window);
  std::vector<std::string> requests;
  driver_.Locked(project, [&] { project->AddCommonFilter(new DefinitionRequests(&requests)); });

  for (auto [modifier, offset] : {std::pair{QO_CONTROL_KEY, 1}, std::pair{QO_OPTION_KEY, 6}}) {
    driver_.HoldModifiers(modifier);
    driver_.DoubleClick(At(window, offset));
    driver_.HoldModifiers(0);
  }
  driver_.DoubleClick(At(window, count + 2));  // a plain double click only selects
  EXPECT_EQ(Selected(window), "count");
  EXPECT_EQ(requests, (std::vector<std::string>{"int", "total"}));
}

// The header pop-up asks the project under the project window's lock alone, so a project window
// that holds its lock and waits for the text window meanwhile (for a file's text, say) gets it.
TEST_F(TextWindowMouseTest, TheHeaderPopupNeverWaitsForTheProjectWithItsOwnLockHeld) {
  KzTextWindow* window = Open("part.c", "int a;\n");
  KzProjectWindow* project = OpenProject("Part.proj", window);
  std::atomic<int32_t> stage = 0;
  std::atomic<bool> answered = false;
  driver_.Locked(project, [&] {
    project->AddCommonFilter(new OnMessage(FourCC("Hold"), [&] {
      stage = 1;
      snooze(500000);  // the pop-up opens meanwhile
      answered = window->LockWithTimeout(5000000) == QO_OK;
      if (answered) window->Unlock();
      stage = 2;
    }));
  });

  // The pop-up is filled on the text window's thread with its lock held, as a click on the
  // strip's header icon does; a click would wait for the project window to settle first.
  std::atomic<bool> filled = false;
  driver_.Locked(window, [&] {
    window->AddCommonFilter(new OnMessage(FourCC("Popu"), [&] {
      QoMenu menu("header");
      window->FillHeaderPopup(&menu);
      filled = true;
    }));
  });
  project->PostMessage(FourCC("Hold"));
  driver_.WaitFor("the project's hold", [&] { return stage >= 1; });
  window->PostMessage(FourCC("Popu"));
  driver_.WaitFor("the project's question", [&] { return stage == 2 && filled; });
  EXPECT_TRUE(answered) << "the text window kept its lock while it waited for the project's";
}

TEST_F(TextWindowMouseTest, ZoomTwiceReturnsToTheFrameBefore) {
  KzTextWindow* window = Open("zoom.c", "int z;\n");
  const QoRect before = driver_.Locked(window, [&] { return window->Frame(); });
  const QoRect zoomed(5, 25, 640, screen_frame().bottom - 5);
  auto zoom = [&] {
    return driver_.Locked(window, [&] {
      window->Zoom(QoPoint(), 0, 0);
      return window->Frame();
    });
  };
  EXPECT_EQ(zoom(), zoomed);
  EXPECT_EQ(zoom(), before);
  EXPECT_EQ(zoom(), zoomed);
}

TEST_F(TextWindowMouseTest, SavePanelsNameTheFileAndRememberTheirFolder) {
  KzTextWindow* window = Show(new KzTextWindow("Untitled 1"));
  driver_.Type("int saved;\n");
  window->PostMessage(kCommandSaveAs);
  FileDialogRequest panel = driver_.AwaitFilePanel();
  EXPECT_TRUE(panel.save);
  EXPECT_EQ(panel.title, "Save \u201CUntitled 1\u201D");
  EXPECT_EQ(panel.name, "Untitled 1");
  driver_.AnswerFilePanel({(folder_ / "saved.cpp").string()});
  driver_.Settle();
  EXPECT_EQ(Read(folder_ / "saved.cpp"), "int saved;\n");
  EXPECT_EQ(driver_.Locked(window, [&] { return window->Title(); }), "saved.cpp");
  EXPECT_FALSE(driver_.Locked(window, [&] { return window->TextView()->IsModified(); }));

  // A copy leaves the window on its file; the panel opens where the last one was left.
  driver_.Type("// more\n");
  window->PostMessage(kCommandSaveCopy);
  panel = driver_.AwaitFilePanel();
  EXPECT_EQ(panel.title, "Save a Copy As");
  EXPECT_EQ(panel.name, "saved.cpp");
  EXPECT_EQ(fs::path(panel.folder), folder_);
  driver_.AnswerFilePanel({(folder_ / "copy.cpp").string()});
  driver_.Settle();
  EXPECT_EQ(Read(folder_ / "copy.cpp"), "int saved;\n// more\n");
  EXPECT_EQ(Read(folder_ / "saved.cpp"), "int saved;\n");
  EXPECT_EQ(driver_.Locked(window, [&] { return window->Title(); }), "saved.cpp");

  // A cancelled panel saves nothing and keeps the modified mark.
  window->PostMessage(kCommandSaveAs);
  driver_.AwaitFilePanel();
  driver_.AnswerFilePanel({});
  driver_.Settle();
  EXPECT_TRUE(driver_.Locked(window, [&] { return window->TextView()->IsModified(); }));
  EXPECT_EQ(Read(folder_ / "saved.cpp"), "int saved;\n");
}

TEST_F(TextWindowMouseTest, TheStripsPopupsSetLineEndsStylingAndShowTheHeaders) {
  KzTextWindow* window = Open("ends.c", "int a;\nint b;\n");
  // The file-type pop-up: DOS line ends for the next save.
  driver_.Click(StripPoint(window, QoPoint(45, 7)));
  ASSERT_EQ(driver_.CountOpenMenus(), 1);
  driver_.ClickMenuItem("DOS");
  driver_.Settle();
  EXPECT_EQ(driver_.Locked(window, [&] { return window->LineEndKind(); }), kCrLfEnds);
  Post(window, kCommandSave);
  EXPECT_EQ(Read(folder_ / "ends.c"), "int a;\r\nint b;\r\n");
  // And Syntax Styling off, then on again.
  for (bool styled : {false, true}) {
    driver_.Click(StripPoint(window, QoPoint(45, 7)));
    driver_.ClickMenuItem("Syntax Styling");
    driver_.Settle();
    EXPECT_EQ(driver_.Locked(window, [&] { return window->TextView()->SyntaxStyling(); }), styled);
  }

  // Outside a project the header pop-up says so and offers nothing.
  driver_.Click(StripPoint(window, QoPoint(7, 7)));
  ASSERT_EQ(driver_.CountOpenMenus(), 1);
  driver_.ClickMenuItem("Not a project file");
  EXPECT_EQ(driver_.CountOpenMenus(), 1);  // a disabled item does not close the menu
  driver_.PressKey(QO_ESCAPE);
  EXPECT_EQ(driver_.CountOpenMenus(), 0);

  // The lock pop-up of an untitled window has nothing to lock.
  KzTextWindow* untitled = Show(new KzTextWindow("Untitled 2"));
  driver_.Click(StripPoint(untitled, QoPoint(64, 7)));
  ASSERT_EQ(driver_.CountOpenMenus(), 1);
  driver_.ClickMenuItem("Unsaved File");
  EXPECT_EQ(driver_.CountOpenMenus(), 1);
  driver_.PressKey(QO_ESCAPE);
}

}  // namespace
