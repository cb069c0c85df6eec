// The window list over real text windows: Save All goes on past a window that can't be saved, and
// windows are found by their files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ide/app/commands/WindowList.h"
#include "ide/app/services/Folders.h"
#include "ide/app/services/Syntax.h"
#include "ide/app/services/TextWindow.h"
#include "platform/storage/Entry.h"
#include "tests/platform/driver/Driver.h"

namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, so a save that never happened shows up as a
// mismatch in the comparison.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class TextWindowListTest : public testing::Test {
 protected:
  TextWindowListTest() {
    driver_.Launch([] { return std::make_unique<QoApplication>("application/x-kz-list-test"); });
    driver_.Locked(qo_app, [] {
      WindowListFree();
      WindowListInit();
      InitIDEDirectories();
      return 0;
    });
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder_ = fs::temp_directory_path() / ("windowlist-" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  ~TextWindowListTest() override {
    for (KzTextWindow* window : windows_) {
      if (window->Lock()) window->Quit();
    }
    // Let the windows finish quitting before their files are removed.
    driver_.Settle();
    fs::remove_all(folder_);
  }

  // Activating each window as it is shown puts the latest one at the front of the list, which the
  // order of saving in the test depends on.
  KzTextWindow* Show(KzTextWindow* window) {
    window->Show();
    driver_.Settle();
    driver_.Activate(window);
    windows_.push_back(window);
    return window;
  }
  // The file holds one declaration made from the first letter of its name: "a.c" gets "int a;".
  // The temporary stream closes at the end of its statement, so the text is on disk before the
  // window opens the file.
  KzTextWindow* Open(const std::string& name) {
    std::ofstream(folder_ / name) << "int " << name[0] << ";\n";
    return Show(new KzTextWindow(new QoEntry((folder_ / name).c_str()), name.c_str()));
  }
  void Change(KzTextWindow* window, const std::string& text) {
    driver_.Locked(window, [&] {
      window->TextView()->SetText(text.data(), int32_t(text.size()));
      // Set after the text, so that the window counts as unsaved whatever SetText does to the
      // flag.
      window->TextView()->SetModified(true);
      return 0;
    });
  }

  Driver driver_;
  fs::path folder_;
  std::vector<KzTextWindow*> windows_;
};

TEST_F(TextWindowListTest, SaveAllGoesOnPastAWindowThatCannotBeSaved) {
  KzTextWindow* a = Open("a.c");
  KzTextWindow* b = Open("b.c");
  KzTextWindow* untitled = Show(new KzTextWindow("Untitled 1"));
  ASSERT_EQ(WindowListFront(), untitled);
  Change(a, "int changed_a;\n");
  Change(b, "int changed_b;\n");
  Change(untitled, "int nameless;\n");

  // The untitled window comes first and asks for a name; the others are saved all the same.
  EXPECT_FALSE(WindowListSaveAll());
  // The empty answer names no file, so this text stays unsaved and the next Save All returns false
  // again.
  driver_.AnswerFilePanel({});
  EXPECT_EQ(Read(folder_ / "a.c"), "int changed_a;\n");
  EXPECT_EQ(Read(folder_ / "b.c"), "int changed_b;\n");

  // Nothing left unsaved but the untitled text: still false; without it, true.
  EXPECT_FALSE(WindowListSaveAll());
  driver_.AnswerFilePanel({});
  untitled->Lock();
  untitled->Quit();
  // The untitled window was shown last, so it is the last entry. Left there, the destructor would
  // lock a window that has already quit.
  windows_.pop_back();
  driver_.Settle();
  EXPECT_TRUE(WindowListSaveAll());

  entry_ref ref;
  ASSERT_EQ(get_ref_for_path((folder_ / "b.c").c_str(), &ref), QO_OK);
  EXPECT_EQ(WindowListFindByRef(ref), b);
  QoEntry entry((folder_ / "a.c").c_str());
  EXPECT_EQ(WindowListFindEntry(&entry), a);
  // A ref needs only an existing folder, not an existing file, so this lookup fails in the list
  // and not in making the ref.
  ASSERT_EQ(get_ref_for_path((folder_ / "none.c").c_str(), &ref), QO_OK);
  EXPECT_EQ(WindowListFindByRef(ref), nullptr);
  EXPECT_EQ(WindowListFindEntry(nullptr), nullptr);
}

}  // namespace
