// The search for a definition over a project's files, through their browse data.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "ide/app/project/KzProjectView.h"
#include "ide/app/services/FindDefinition.h"
#include "ide/app/services/PositionToken.h"
#include "platform/app/Message.h"
#include "tests/ide/app/project/ProjectFixtures.h"
#include "tests/ide/app/widgets/WidgetFixture.h"

using namespace project_fixtures;

namespace {

Journal* gOpened = nullptr;

// The application's side of 'OpFi'.
class OpeningApplication : public QoApplication {
 public:
  OpeningApplication() : QoApplication("application/x-kz-definition-test") {}

  void MessageReceived(QoMessage* message) override {
    if (message->what != FourCC("OpFi")) return QoApplication::MessageReceived(message);
    entry_ref ref;
    const void* token = nullptr;
    ssize_t size = 0;
    message->FindRef("refs", &ref);
    message->FindData("Token", kPositionTokenType, &token, &size);
    PositionToken place{};
    if (size == sizeof place) std::memcpy(&place, token, sizeof place);
    gOpened->Add(ref.name + " line " + std::to_string(place.line));
  }
};

// Browse data that define one function of the file at an offset, as a compiler writes them.
std::string DefinesFunction(const std::string& name, int32_t offset) {
  std::string data(76, '\0');
  const uint32_t head[] = {0xBEABBAEB, 2};
  std::memcpy(data.data(), head, sizeof head);
  data[8] = 1;  // C
  data[12] = 2;
  auto add = [&](const void* bytes, size_t size) {
    data.append(static_cast<const char*>(bytes), size);
  };
  const uint8_t function = 0;
  const uint16_t files[] = {1, 1};
  const int32_t extent[] = {offset, offset + 20, 0};
  add(&function, 1);
  add(files, sizeof files);
  add(extent, sizeof extent);
  const uint16_t length = uint16_t(name.size());
  add(&length, 2);
  data += name + '\0';
  const uint16_t noSecondName = 0;
  add(&noSecondName, 2);
  const uint32_t flagsAndNumber[] = {0, 1};
  add(flagsAndNumber, sizeof flagsAndNumber);
  data += '\xff';
  return data;
}

class FindDefinitionTest : public WidgetFixture {
 protected:
  FindDefinitionTest() : WidgetFixture([] { return std::make_unique<OpeningApplication>(); }) {
    gOpened = &opened_;
  }
  ~FindDefinitionTest() override { gOpened = nullptr; }

  // A project of two files whose browse data define what they are given.
  std::unique_ptr<KzProjectView> Open(const std::string& alpha, const std::string& beta) {
    folder_.File("sources/a.c", "int x;\nint alpha(void) { return 1; }\n");
    folder_.File("sources/b.c", "int beta(void) { return 2; }\n");
    FixtureProject project;
    project.projectPaths = {(folder_.Path() / "sources").string()};
    FixtureGroup group;
    for (const auto& [name, browse] : {std::pair{"a.c", alpha}, {"b.c", beta}}) {
      FixtureFile file;
      file.name = name;
      file.browse = browse;
      group.files.push_back(file);
    }
    project.groups.push_back(group);
    return OpenProject(folder_, ProjectV3(project));
  }

  // The view in a project window of its own. The finder that opening starts reads the view's
  // window, so the view goes into one only when the finder is done.
  KzProjectView* OpenInWindow(QoWindow* window, const std::string& alpha, const std::string& beta) {
    KzProjectView* view = Open(alpha, beta).release();
    driver_.WaitFor("the finder's end", [] { return find_thread("finder") == QO_NAME_NOT_FOUND; });
    window->AddChild(view);
    window->Run();
    return view;
  }

  Journal opened_;
  TempFolder folder_;
};

TEST_F(FindDefinitionTest, NoHitSoundsTheBeep) {
  auto view = Open(DefinesFunction("alpha", 7), std::string());
  const int32_t beeps = driver_.CountBeeps();
  QoMessage find(kFindDefinition);
  find.AddString("Text", "gamma");
  view->StartFindDefinition(&find);
  driver_.WaitFor("the beep", [&] { return driver_.CountBeeps() > beeps; });
  EXPECT_EQ(driver_.CountBeeps(), beeps + 1);
  EXPECT_EQ(opened_.Take(), "");
  // The search is still the view's; closing the project ends it.
  view.reset();
}

TEST_F(FindDefinitionTest, OneHitOpensTheFileAtTheDefinition) {
  // alpha begins at offset 7, in the second line, which the token counts from 0.
  auto view = Open(DefinesFunction("alpha", 7), DefinesFunction("beta", 0));
  QoMessage find(kFindDefinition);
  find.AddString("Text", "alpha");
  view->StartFindDefinition(&find);
  std::string opened;
  driver_.WaitFor("the file to open", [&] { return !(opened += opened_.Take()).empty(); });
  EXPECT_EQ(opened, "a.c line 1");
  view.reset();
}

TEST_F(FindDefinitionTest, ARequestWhileASearchRunsIsIgnored) {
  // In a window of its own, which the search locks to clear its task at the end.
  auto* project = new QoWindow(QoRect(100, 100, 299, 299), "project", QO_TITLED_WINDOW, 0);
  KzProjectView* view =
      OpenInWindow(project, DefinesFunction("alpha", 7), DefinesFunction("beta", 0));
  auto request = [](const char* name) {
    QoMessage find(kFindDefinition);
    find.AddString("Text", name);
    return find;
  };
  auto opened = [&] {
    std::string text;
    driver_.WaitFor("the file to open", [&] { return !(text += opened_.Take()).empty(); });
    return text;
  };
  driver_.Locked(project, [&] {
    // The search clears its task under this lock when it ends, so it runs on until it is let go.
    QoMessage first = request("alpha"), second = request("beta");
    view->StartFindDefinition(&first);
    view->StartFindDefinition(&second);
  });
  EXPECT_EQ(opened(), "a.c line 1");
  driver_.WaitFor("the search's end",
                  [] { return find_thread("finddefinition") == QO_NAME_NOT_FOUND; });
  driver_.Settle();
  EXPECT_EQ(opened_.Take(), "") << "the second request was not kept for later";
  QoMessage again = request("beta");
  driver_.Locked(project, [&] { view->StartFindDefinition(&again); });
  EXPECT_EQ(opened(), "b.c line 0") << "once the search has ended, the next one runs";
  project->Lock();
  project->Quit();
}

TEST_F(FindDefinitionTest, WindowTextsAreReadWithoutHoldingTheFileList) {
  // The search reads the asking file's text from the windows. A window that is busy meanwhile may
  // need "filelist" under its own lock, as the project window does to draw its rows: the search
  // must not hold "filelist" while it waits for that window.
  auto view = Open(DefinesFunction("alpha", 7), std::string());
  QoWindow* asking = WidgetFixture::Open({}, "a.c");
  auto* busy = new QoWindow(QoRect(100, 100, 199, 199), "busy", QO_TITLED_WINDOW, 0);
  busy->Show();
  driver_.Settle();
  std::atomic<bool> searched = false;
  std::thread busyThread([&] {
    QoLocker& fileList = view->FileListLock();
    busy->Lock();
    while (!searched) {
      if (fileList.LockWithTimeout(0) != QO_OK) fileList.Lock();
      fileList.Unlock();
      // Lets a search that waits for the window have it.
      busy->Unlock();
      busy->Lock();
    }
    busy->Unlock();
  });
  // Also when the wait below fails: closing the project ends a search that is stuck, and with it
  // the busy thread's wait for "filelist".
  struct End {
    ~End() {
      searched = true;
      view.reset();
      busyThread.join();
    }
    std::atomic<bool>& searched;
    std::unique_ptr<KzProjectView>& view;
    std::thread& busyThread;
  } end{searched, view, busyThread};

  QoMessage find(kFindDefinition);
  find.AddString("Text", "alpha");
  find.AddPointer("TextWindow", asking);
  view->StartFindDefinition(&find);
  std::string opened;
  driver_.WaitFor("the file to open", [&] { return !(opened += opened_.Take()).empty(); });
  EXPECT_EQ(opened, "a.c line 1");
}

}  // namespace
