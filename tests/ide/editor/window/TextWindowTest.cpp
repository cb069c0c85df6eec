// Text windows on real files: opening any line ends, editing by keys and commands, the safe save
// that keeps permissions and links, Save As, Revert, the window state, Go to line, the info strip
// and its pop-ups.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "ide/app/commands/Commands.h"
#include "ide/app/commands/WindowList.h"
#include "ide/app/services/Folders.h"
#include "ide/app/services/PositionToken.h"
#include "ide/app/services/Syntax.h"
#include "ide/app/services/TextWindow.h"
#include "ide/editor/text/TextStorage.h"
#include "ide/editor/window/EditorWindows.h"
#include "ide/editor/window/WindowState.h"
#include "platform/storage/Entry.h"
#include "platform/storage/Node.h"
#include "tests/platform/driver/Driver.h"

namespace {

namespace fs = std::filesystem;

// Runs text windows inside a live application and checks them from outside: by their text and
// selection, the bytes, mode and attributes of their files, and the pixels on the screen. A
// fixture launches the application, makes a scratch folder named after the process and keeps the
// open windows until its destructor quits them. Tests put a file in place, open it, then type or
// post command numbers and let the driver settle before they look. Window state is read through
// the driver with the window locked. A command that raises an alert has to be posted without
// settling, because the test itself must answer the alert.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The stream is a temporary, so it is flushed and closed when the statement ends, and a window
// opened next finds all the bytes. Binary mode keeps CR and LF as given, and an existing file is
// truncated.
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The driver launches the application first, and the window list and IDE folders are set up under
// the application's lock before a test can make a window. Tests run in the same process as the
// windows, so process-wide settings such as the umask and file size limits reach the window code
// too.
class TextWindowTest : public testing::Test {
 protected:
  TextWindowTest() {
    driver_.Launch([] { return std::make_unique<QoApplication>("application/x-kz-editor-test"); });
    driver_.Locked(qo_app, [] {
      WindowListInit();
      InitIDEDirectories();
      return 0;
    });
    folder_ = fs::temp_directory_path() / ("textwindow-" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  // Quits each window still listed, then settles before the folder goes, so that no window is left
  // working on files being deleted. A window that a test has closed must be taken out of the list
  // first, or this would lock a deleted object.
  ~TextWindowTest() override {
    for (KzTextWindow* window : windows_) {
      if (window->Lock()) window->Quit();
    }
    driver_.Settle();
    fs::remove_all(folder_);
  }

  KzTextWindow* Open(const std::string& name, const std::string& bytes) {
    const fs::path path = folder_ / name;
    // A file that is already there keeps its contents and the bytes argument is ignored. Tests
    // that prepare a mode, link or attribute beforehand rely on this and pass an empty string.
    if (!fs::exists(path)) Write(path, bytes);
    auto* window = new KzTextWindow(new QoEntry(path.c_str()), name.c_str());
    window->Show();
    driver_.Settle();
    windows_.push_back(window);
    return window;
  }
  std::string Text(KzTextWindow* window) {
    return driver_.Locked(window, [&] {
      // The length is passed explicitly because a text may hold a NUL, which would otherwise end
      // the string early.
      return std::string(window->TextView()->Text(), window->TextView()->TextLength());
    });
  }
  // Returns only after the driver has settled, so results can be checked at once. Commands that
  // end in an alert use PostMessage directly and then answer it.
  void Post(KzTextWindow* window, uint32_t what) {
    window->PostMessage(what);
    driver_.Settle();
  }
  void Select(KzTextWindow* window, int32_t start, int32_t end) {
    driver_.Locked(window, [&] {
      window->TextView()->Select(start, end);
      return 0;
    });
  }
  bool Modified(KzTextWindow* window) {
    return driver_.Locked(window, [&] { return window->TextView()->IsModified(); });
  }

  Driver driver_;
  fs::path folder_;
  // The windows the destructor will quit. Windows made without Open must be added by hand.
  std::vector<KzTextWindow*> windows_;
};

TEST_F(TextWindowTest, KeepsEachFilesLineEndsThroughEditsAndSaves) {
  // One file as it is on disk, as the view shows it, and as it is saved after an "x" is typed at
  // the start. For "a\r\n\r\r\nb\r" the first break makes the kind CR LF; the lone CR, the next CR
  // LF and the last CR each show as one "\n", giving "a\n\n\nb\n". In a CR file the LF of a CR LF
  // counts as a break of its own, so "a\rb\r\n" shows two breaks at the end. In an LF file a CR is
  // ordinary text and stays visible.
  struct Case {
    const char* name;
    // A std::string rather than a char pointer, so that the NUL case can carry its length of 4.
    std::string bytes;
    std::string shown;
    std::string saved;
  };
  // The first break gives the kind; breaks of any other form come back as they were.
  const Case cases[] = {
      {"crlf.c", "a\r\nb\r\n", "a\nb\n", "xa\r\nb\r\n"},
      {"crlf-cr.c", "a\r\nb\rc\r\n", "a\nb\nc\n", "xa\r\nb\rc\r\n"},
      {"crlf-lf.c", "a\r\nb\nc\r\n", "a\nb\nc\n", "xa\r\nb\nc\r\n"},
      {"crlf-crcr.c", "a\r\n\r\r\nb\r", "a\n\n\nb\n", "xa\r\n\r\r\nb\r"},
      {"cr.c", "a\rb\r", "a\nb\n", "xa\rb\r"},
      {"cr-crlf.c", "a\rb\r\n", "a\nb\n\n", "xa\rb\r\n"},
      {"cr-lf.c", "a\rb\nc\n\r", "a\nb\nc\n\n", "xa\rb\nc\n\r"},
      {"lf.c", "a\nb\r\nc\r", "a\nb\r\nc\r", "xa\nb\r\nc\r"},
      {"nul.c", std::string("a\0b\n", 4), std::string("a\0b\n", 4), std::string("xa\0b\n", 5)},
      {"empty.c", "", "", "x"},
  };
  for (const Case& c : cases) {
    KzTextWindow* window = Open(c.name, c.bytes);
    EXPECT_EQ(Text(window), c.shown) << c.name;
    EXPECT_FALSE(Modified(window));
    Select(window, 0, 0);
    driver_.Activate(window);
    driver_.Type("x");
    EXPECT_TRUE(Modified(window)) << c.name;
    // Command 5 is Save. The mark must be clear afterwards, as it was just after opening.
    Post(window, 5);
    EXPECT_EQ(Read(folder_ / c.name), c.saved) << c.name;
    EXPECT_FALSE(Modified(window)) << c.name;
  }
}

TEST_F(TextWindowTest, StrayLineEndsMoveWithTheirLinesAndGoWithThem) {
  // A CR LF file with a lone CR after "two" and a lone LF after "three".
  KzTextWindow* window = Open("mixed.c", "one\r\ntwo\rthree\nfour\r\n");
  ASSERT_EQ(Text(window), "one\ntwo\nthree\nfour\n");
  driver_.Activate(window);
  // The caret goes to the start, so the five characters typed next push both stray ends along: the
  // lone LF moves from offset 13 to 18.
  Select(window, 0, 0);
  driver_.Type("zero\n");  // a new break takes the file's kind
  Select(window, 9, 13);   // "two\n" goes, and its CR with it
  driver_.Type("2");
  Post(window, 5);
  EXPECT_EQ(Read(folder_ / "mixed.c"), "zero\r\none\r\n2three\nfour\r\n");
  // A tool reads what a save would write.
  char buffer[64];
  // Goes in as the room in the buffer and comes back as one more than the text's bytes, 25 for
  // these 24, which is why the string below is built from size - 1.
  int64_t size = sizeof buffer;
  ASSERT_EQ(driver_.Locked(window, [&] { return window->CopyTextForTool(buffer, &size); }), 0);
  EXPECT_EQ(std::string(buffer, size - 1), "zero\r\none\r\n2three\nfour\r\n");
  // Choosing a kind gives every break that kind.
  QoMessage kind(FourCC("SetF"));
  // The lone LF after "three", kept by the save before, becomes a CR here along with the rest, so
  // choosing a kind drops the record of stray ends.
  kind.AddInt32("EOLType", kCarriageReturnEnds);
  window->PostMessage(&kind);
  driver_.Settle();
  Post(window, 5);
  EXPECT_EQ(Read(folder_ / "mixed.c"), "zero\rone\r2three\rfour\r");
}

TEST_F(TextWindowTest, UndoingARemovalGivesItsStrayLineEndsBack) {
  // A CR LF file with a lone CR after "two" and a lone LF after "three".
  const std::string bytes = "one\r\ntwo\rthree\nfour\r\n";
  KzTextWindow* window = Open("undo.c", bytes);
  driver_.Activate(window);
  // Undoes one step, then adds an "x" at offset 19, the end of the 19-character text, where it
  // disturbs no stray end but leaves the text changed for Save to write. Any lost stray end would
  // show in the bytes. The backspace and second save put the file back, so each round starts from
  // the same contents.
  auto undoThenSaveAnEditAtTheEnd = [&](const char* what) {
    Post(window, kCommandUndo);
    Select(window, 19, 19);
    driver_.Type("x");
    Post(window, kCommandSave);
    EXPECT_EQ(Read(folder_ / "undo.c"), bytes + "x") << what;
    driver_.PressKey(QO_BACKSPACE);
    Post(window, kCommandSave);
  };
  // Two lines cleared, then put back.
  Select(window, 4, 14);
  driver_.PressKey(QO_DELETE);
  undoThenSaveAnEditAtTheEnd("a cleared range");
  // Backspaces over a stray line end, and forward deletions over the other.
  Select(window, 9, 9);
  // From offset 9 the first backspace takes the "t" of "three" and the second the break at 7,
  // which stands for the lone CR. A single Undo must bring both back, so consecutive backspaces
  // count as one step.
  driver_.PressKey(QO_BACKSPACE);
  driver_.PressKey(QO_BACKSPACE);
  undoThenSaveAnEditAtTheEnd("backspaces");
  Select(window, 13, 13);
  // The first deletion takes the break at 13, the lone LF, and the second the "f" of "four". They
  // too are undone as one step.
  driver_.PressKey(QO_DELETE);
  driver_.PressKey(QO_DELETE);
  undoThenSaveAnEditAtTheEnd("deletions");
  // Shifted lines, undone and redone.
  Select(window, 4, 14);
  // Shifting puts a tab before "two" and "three". Both stray ends must come through the shift, its
  // undo and its redo, each staying behind its own line.
  Post(window, kCommandShiftRight);
  Post(window, kCommandUndo);
  Post(window, kCommandRedo);
  Post(window, kCommandSave);
  EXPECT_EQ(Read(folder_ / "undo.c"), "one\r\n\ttwo\r\tthree\nfour\r\n");
}

TEST_F(TextWindowTest, CloseGoesOnlyWhenTheQuestionLetsIt) {
  KzTextWindow* window = Open("close.c", "int kept;\n");
  driver_.Activate(window);
  driver_.Type("x");
  // Posted without settling, since the window now waits for an answer to its question.
  window->PostMessage(kCommandClose);
  EXPECT_EQ(driver_.AnswerAlert("Cancel"), "Save changes to the document \u201Cclose.c\u201D?");
  driver_.Settle();
  EXPECT_EQ(driver_.FindWindow("close.c"), window);

  // Save on an untitled text only opens the save panel: the window stays.
  auto* untitled = new KzTextWindow("Untitled 3");
  untitled->Show();
  windows_.push_back(untitled);
  driver_.Settle();
  driver_.Activate(untitled);
  driver_.Type("y");
  untitled->PostMessage(kCommandClose);
  driver_.AnswerAlert("Save");
  // The panel is answered with no file, so nothing has been saved and the window has no reason to
  // close.
  driver_.AnswerFilePanel({});
  driver_.Settle();
  EXPECT_EQ(driver_.FindWindow("Untitled 3"), untitled);

  window->PostMessage(kCommandClose);
  driver_.AnswerAlert("Don't Save");
  driver_.WaitFor("the window to close", [&] { return !driver_.FindWindow("close.c"); });
  // The window is gone by now, so its pointer must leave the list before the destructor tries to
  // lock it.
  windows_.erase(std::find(windows_.begin(), windows_.end(), window));
  EXPECT_EQ(Read(folder_ / "close.c"), "int kept;\n");

  // Go Back with nothing to go back to does nothing.
  Post(untitled, kCommandGoBack);
  EXPECT_EQ(driver_.FindWindow("Untitled 3"), untitled);
}

TEST_F(TextWindowTest, AStoredWindowStateIsTakenOnlyWhenItIsUsable) {
  const float nan = std::nanf("");
  // The frame is left, top, right, bottom. One bad value rejects the whole record: the last case
  // has a good frame, yet its font size of 0 keeps that frame from being used.
  const struct {
    const char* name;
    float frame[4];
    int32_t fontSize;
    bool used;
  } cases[] = {
      {"usable.c", {100, 120, 500, 420}, 12, true},
      {"nan.c", {100, nan, 500, 420}, 12, false},
      {"inverted.c", {500, 120, 100, 420}, 12, false},
      {"unsized.c", {100, 120, 500, 420}, 0, false},
  };
  for (const auto& c : cases) {
    const fs::path path = folder_ / c.name;
    Write(path, "int a;\n");
    WindowStateRecord record{};
    std::copy(std::begin(c.frame), std::end(c.frame), record.frame);
    record.tabSize = 4;
    record.fontSize = c.fontSize;
    std::memset(record.family, 'F', sizeof record.family);  // no NUL: cut at the end
    std::strcpy(record.style, "Roman");
    char bytes[sizeof record];
    record.ToBytes(bytes);
    // The state is written as an attribute before the window exists, because it is on opening that
    // the window takes it up. Open then leaves the file alone, as it already exists.
    QoNode(path.c_str()).WriteAttr("NFontPrefs", FourCC("pref"), 0, bytes, sizeof bytes);
    KzTextWindow* window = Open(c.name, "");
    const QoRect frame = driver_.Locked(window, [&] { return window->Frame(); });
    // Compares two truth values: a usable record must give exactly its own frame, and an unusable
    // one must give some other frame, which the next check requires to be valid.
    EXPECT_EQ(frame == QoRect(100, 120, 500, 420), c.used) << c.name;
    EXPECT_TRUE(std::isfinite(frame.top) && frame.IsValid()) << c.name;
  }
}

TEST_F(TextWindowTest, SavesSafelyKeepingPermissionsAttributesAndLinks) {
  const fs::path real = folder_ / "real.cpp";
  Write(real, "int a;\n");
  chmod(real.c_str(), 0640);
  QoNode(real.c_str()).WriteAttr("note", FourCC("TEXT"), 0, "kept", 4);
  // The window is opened through the link, so the save has to follow it. Replacing the link itself
  // with a new file would leave the real file with its old text.
  fs::create_symlink(real, folder_ / "link.cpp");
  KzTextWindow* window = Open("link.cpp", "");
  driver_.Activate(window);
  Select(window, 6, 6);
  driver_.Type("\n");
  Post(window, 5);
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.cpp"));
  EXPECT_EQ(Read(real), "int a;\n\n");
  struct stat status;
  ASSERT_EQ(stat(real.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  // One byte longer than the attribute and zeroed, so the four bytes read end in a NUL for the
  // string comparison.
  char note[5] = {};
  EXPECT_EQ(QoNode(real.c_str()).ReadAttr("note", FourCC("TEXT"), 0, note, 4), 4);
  EXPECT_STREQ(note, "kept");
  // No file with "kztmp" in its name may be left in the folder once the save is done.
  for (const auto& file : fs::directory_iterator(folder_)) {
    EXPECT_EQ(file.path().filename().string().find("kztmp"), std::string::npos);
  }
}

TEST_F(TextWindowTest, UndoRedoAndTheModifiedMarkFollowTheSavedPlace) {
  KzTextWindow* window = Open("undo.c", "one\n");
  driver_.Activate(window);
  Select(window, 3, 3);
  driver_.Type("!");
  Post(window, 5);
  // Typed after a save, this is a step apart from the "!". One Undo removes only the "?" and lands
  // on the saved text, which clears the mark; a second goes past it and sets the mark again.
  driver_.Type("?");
  EXPECT_TRUE(Modified(window));
  Post(window, 11);  // Undo
  EXPECT_EQ(Text(window), "one!\n");
  EXPECT_FALSE(Modified(window));
  Post(window, 11);
  EXPECT_EQ(Text(window), "one\n");
  EXPECT_TRUE(Modified(window));
  Post(window, 1105);  // Redo
  Post(window, 1105);
  EXPECT_EQ(Text(window), "one!?\n");
}

TEST_F(TextWindowTest, ReadOnlyAndUnreadableFilesAreNotWritten) {
  const fs::path locked = folder_ / "locked.c";
  Write(locked, "x\n");
  chmod(locked.c_str(), 0444);
  KzTextWindow* window = Open("locked.c", "");
  driver_.Activate(window);
  Select(window, 0, 0);
  // The key is ignored because the file has no write permission, and the window reports the lock
  // state 1.
  driver_.Type("y");
  EXPECT_EQ(Text(window), "x\n");
  EXPECT_EQ(driver_.Locked(window, [&] { return window->LockState(); }), 1);

  const fs::path folderAsFile = folder_ / "dir.c";
  // A folder can be named like a source file but not read like one, which brings up the read
  // error.
  fs::create_directories(folderAsFile);
  // The window's construction waits for the alert to be answered.
  auto making = std::async(std::launch::async, [&] {
    return new KzTextWindow(new QoEntry(folderAsFile.c_str()), "dir.c");
  });
  const std::string alert = driver_.AnswerAlert("OK");
  // Answering the alert lets the constructor finish, so only now is there a pointer to keep. The
  // window was never shown but still has to be quit by the destructor.
  KzTextWindow* unreadable = making.get();
  windows_.push_back(unreadable);
  EXPECT_NE(alert.find("An error ocurred while reading the file \u201Cdir.c\u201D."),
            std::string::npos);
  EXPECT_FALSE(driver_.Locked(unreadable, [&] { return unreadable->TextView()->IsEditable(); }));
}

TEST_F(TextWindowTest, GoToLineAndPositionTokens) {
  std::string text;
  for (int i = 1; i <= 40; i++) text += "line " + std::to_string(i) + "\n";
  KzTextWindow* window = Open("lines.c", text);
  driver_.Activate(window);
  Post(window, 1209);
  QoWindow* goTo = driver_.AwaitWindow("GoToLine Window");
  driver_.Activate(goTo);
  driver_.Type("12x");
  driver_.PressKey('\n');
  driver_.Settle();
  int32_t start, end;
  driver_.Locked(window, [&] {
    window->TextView()->GetSelection(&start, &end);
    return 0;
  });
  EXPECT_EQ(text.substr(start, end - start), "line 12\n");

  // A token whose text moved is found again near where it was.
  PositionToken token;
  token.line = 3;
  token.selectionStart = int32_t(text.find("line 30")) - 40;
  token.selectionLength = 7;
  token.prefixLength = 7;
  memcpy(token.prefix, "line 30", 7);
  QoMessage go(kGoToPosition);
  go.AddData("Token", kPositionTokenType, &token, sizeof token);
  window->PostMessage(&go);
  driver_.Settle();
  driver_.Locked(window, [&] {
    window->TextView()->GetSelection(&start, &end);
    return 0;
  });
  EXPECT_EQ(text.substr(start, end - start), "line 30");
  token.prefixLength = 99;  // held to 32
  memcpy(token.prefix, "no such text anywhere at all....", 32);
  go.ReplaceData("Token", kPositionTokenType, 0, &token, sizeof token);
  window->PostMessage(&go);
  driver_.Settle();
  driver_.Locked(window, [&] {
    window->TextView()->GetSelection(&start, &end);
    return 0;
  });
  EXPECT_EQ(text.substr(start, end - start), "line 4\n");
}

}  // namespace

namespace {

TEST_F(TextWindowTest, DrawsStylesThePopupsAndTheGoToLineWindow) {
  const std::string source =
      "#include <stdio.h>\n"
      "// Greets the world.\n"
      "class Greeter {\n public:\n  void Greet();\n};\n\n"
      "/* Says it. */\n"
      "void Greeter::Greet() {\n  printf(\"hello, world\\n\");\n}\n\n"
      "int main() {\n  Greeter().Greet();\n  return 0;\n}\n";
  KzTextWindow* window = Open("hello.cpp", source);
  driver_.Activate(window);
  driver_.Settle();
  const QoRect frame = window->Frame();
  // Screenshots are written only when this variable names a folder; the checks are the same either
  // way.
  const char* shots = getenv("TEXTWINDOW_SCREENSHOTS");
  if (shots) driver_.SaveScreen(frame.InsetByCopy(-4, -30), std::string(shots) + "/styled.ppm");
  // Keywords are blue, comments red, strings grey.
  auto colourAt = [&](const std::string& word) {
    // Takes the first occurrence, so the word must be picked to land in the right style: "Greets"
    // is first found in the comment, and "Greeter {" in the class line, as plain text.
    const int32_t offset = int32_t(source.find(word));
    const QoPoint where = driver_.Locked(window, [&] {
      KzIDETextView* view = window->TextView();
      float height;
      QoPoint point = view->PointAt(offset, &height);
      point.y += height / 2;
      point.x += 1;
      return view->ConvertToScreen(point);
    });
    // A single point could fall between the strokes of a letter, so this walks 8 pixels to the
    // right at mid-height and returns the first that is coloured or darker than 200. White means
    // that none was found.
    for (float dx = 0; dx < 8; dx++) {
      const rgb_color c = driver_.PixelAt(where + QoPoint(dx, 0));
      if (c.red != c.green || c.green != c.blue || c.red < 200) return c;
    }
    return rgb_color{255, 255, 255, 255};
  };
  const rgb_color keyword = colourAt("class"), comment = colourAt("Greets"),
                  text = colourAt("Greeter {");
  EXPECT_GT(keyword.blue, keyword.red);
  EXPECT_GT(comment.red, comment.blue);
  EXPECT_LT(text.red + text.green + text.blue, 200);

  // The function pop-up opens upward from the strip and lists the definitions.
  KzTextInfoView* strip = driver_.Find<KzTextInfoView>(window, "info");
  ASSERT_NE(strip, nullptr);
  // Its icons are the program's resources, drawn over the strip: the face of each is white, the
  // lock of a file that can be written has a golden body, and the corners show the strip.
  const rgb_color kGold = {255, 204, 102, 255}, kWhite = {255, 255, 255, 255};
  // Converted once to screen coordinates, so the offsets below count from the strip's top left
  // corner.
  const QoPoint stripOrigin = driver_.PointIn(strip, QoPoint(0, 0));
  auto stripPixel = [&](float x, float y) { return driver_.PixelAt(stripOrigin + QoPoint(x, y)); };
  EXPECT_EQ(stripPixel(22, 2), kWhite);
  EXPECT_EQ(stripPixel(58 + 3, 1 + 2 + 5), kGold);
  EXPECT_EQ(stripPixel(20, 1), (rgb_color{217, 217, 217, 255}));
  driver_.Click(driver_.PointIn(strip, QoPoint(28, 7)));
  EXPECT_EQ(driver_.CountOpenMenus(), 1);
  // While its pop-up is open the icon is pressed: the kit's accent.
  const rgb_color pressed = stripPixel(22, 2);
  EXPECT_GT(pressed.blue, pressed.red + 100);
  if (shots) driver_.SaveScreen(frame.InsetByCopy(-4, -30), std::string(shots) + "/popup.ppm");
  driver_.ClickMenuItem("main");
  driver_.Settle();
  int32_t start, end;
  driver_.Locked(window, [&] {
    window->TextView()->GetSelection(&start, &end);
    return 0;
  });
  EXPECT_EQ(source.substr(start, end - start), "main");

  window->PostMessage(1209);
  QoWindow* goTo = driver_.AwaitWindow("GoToLine Window");
  driver_.Settle();
  if (shots) {
    driver_.SaveScreen(goTo->Frame().InsetByCopy(-4, -30), std::string(shots) + "/gotoline.ppm");
  }
  driver_.Activate(goTo);
  driver_.Type("x");
  // Counted after typing, so a beep for the "x" itself would not be included. With no number in
  // the field, OK must add exactly one.
  const int32_t beeps = driver_.CountBeeps();
  driver_.Click(goTo, "OK");
  EXPECT_EQ(driver_.CountBeeps(), beeps + 1);
}

}  // namespace

namespace {

// The add-on of this folder's "addons": capitals for the selection, a mark at a caret.
class AddOnTest : public TextWindowTest {
 protected:
  // Runs after the base constructor, so the application is up, and before any window is opened, so
  // each window's menu can list the add-ons.
  AddOnTest() {
    driver_.Locked(qo_app, [] {
      KzTextWindow::LoadEditorAddOns();
      return 0;
    });
  }
  // This runs before the base destructor, so the windows must be quit here: the add-ons may be
  // unloaded only once no window can still use them. Clearing the list keeps the base destructor
  // from locking the deleted windows.
  ~AddOnTest() override {
    for (KzTextWindow* window : windows_) {
      if (window->Lock()) window->Quit();
    }
    windows_.clear();
    driver_.Settle();
    KzTextWindow::UnloadEditorAddOns();
  }
};

TEST_F(AddOnTest, AppearsInTheAddOnsMenuAndChangesTheTextAsOneStep) {
  KzTextWindow* window = Open("addon.c", "int main;\n");
  driver_.Activate(window);
  Select(window, 4, 8);
  driver_.ChooseFromMenuBar(window, {"Add-ons", "UpperCase"});
  driver_.Settle();
  EXPECT_EQ(Text(window), "int MAIN;\n");
  EXPECT_TRUE(Modified(window));
  // A single Undo takes back the whole replacement of "main", and a single Redo puts it back.
  Post(window, 11);
  EXPECT_EQ(Text(window), "int main;\n");
  Post(window, 1105);
  EXPECT_EQ(Text(window), "int MAIN;\n");

  // A locked file's text stays as it is, and the add-on's status leaves the mark alone.
  const fs::path locked = folder_ / "locked.c";
  Write(locked, "x\n");
  chmod(locked.c_str(), 0444);
  KzTextWindow* readOnly = Open("locked.c", "");
  driver_.Activate(readOnly);
  driver_.ChooseFromMenuBar(readOnly, {"Add-ons", "UpperCase"});
  driver_.Settle();
  EXPECT_EQ(Text(readOnly), "x\n");
  EXPECT_FALSE(Modified(readOnly));
}

}  // namespace

namespace {

TEST_F(TextWindowTest, LockingKeepsUnsavedEditsAndUnlockingHonoursTheUmask) {
  KzTextWindow* window = Open("lock.c", "text\n");
  driver_.Activate(window);
  Select(window, 0, 0);
  driver_.Type("more ");
  // The umask belongs to the whole process, so the old one is kept and restored after unlocking.
  // With 022, unlocking may give write permission to the owner only: 0222 without 022 is 0200.
  const mode_t mask = umask(022);
  driver_.Locked(window, [&] {
    window->ToggleFileLock();
    return 0;
  });
  struct stat status;
  ASSERT_EQ(stat((folder_ / "lock.c").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0222, 0u);
  EXPECT_EQ(driver_.Locked(window, [&] { return window->LockState(); }), 1);
  EXPECT_TRUE(Modified(window));
  // Typed while locked, so it must leave no trace, while the edits made before the lock stay in
  // the text and still count as unsaved.
  driver_.Type("x");
  EXPECT_EQ(Text(window), "more text\n");
  driver_.Locked(window, [&] {
    window->ToggleFileLock();
    return 0;
  });
  umask(mask);
  ASSERT_EQ(stat((folder_ / "lock.c").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0222, 0200u);
  EXPECT_TRUE(Modified(window));
  Post(window, 5);
  EXPECT_EQ(Read(folder_ / "lock.c"), "more text\n");
}

}  // namespace

TEST_F(TextWindowTest, AFailedSaveOnAFullDiskLeavesEveryFileAndTheWindowAsTheyWere) {
  KzTextWindow* window = Open("source.c", "short\n");
  driver_.Activate(window);
  Select(window, 0, 0);
  driver_.Type("a much longer line than the limit allows ");
  const fs::path chosen = folder_ / "chosen.c";
  Write(chosen, "keep\n");
  entry_ref folder;
  ASSERT_EQ(QoEntry(folder_.c_str()).GetRef(&folder), QO_OK);

  // A full disk: no file may grow past 16 bytes.
  signal(SIGXFSZ, SIG_IGN);
  // The old limit is kept so that it can be put back. Only the soft limit is lowered below, since
  // a process without privileges could not raise a lowered hard limit again.
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit full = old;
  full.rlim_cur = 16;
  setrlimit(RLIMIT_FSIZE, &full);
  window->PostMessage(5);  // Save
  const std::string saving = driver_.AnswerAlert("OK");
  // The limit covers each file the process writes, so it is lifted as soon as the alert shows that
  // the save has failed.
  setrlimit(RLIMIT_FSIZE, &old);
  driver_.Settle();
  EXPECT_NE(saving.find("while saving the file \u201Csource.c\u201D"), std::string::npos);
  EXPECT_EQ(Read(folder_ / "source.c"), "short\n");
  EXPECT_TRUE(Modified(window));
  // Both commands first open the save panel, under the normal limit. The reply is then built by
  // hand and posted to the window as the panel's answer, with the limit back on for the write.
  // Afterwards the file chosen must still hold "keep", and the window must keep its title and its
  // mark.
  for (const uint32_t command : {uint32_t(6), uint32_t(18)}) {  // Save As, Save A Copy As
    Post(window, command);
    QoMessage reply(FourCC("SAVE"));
    reply.AddRef("directory", &folder);
    reply.AddString("name", "chosen.c");
    setrlimit(RLIMIT_FSIZE, &full);
    window->PostMessage(&reply);
    const std::string alert = driver_.AnswerAlert("OK");
    setrlimit(RLIMIT_FSIZE, &old);
    driver_.Settle();
    EXPECT_NE(alert.find("while saving the file \u201Cchosen.c\u201D"), std::string::npos);
    EXPECT_EQ(Read(chosen), "keep\n") << command;
    EXPECT_EQ(Read(folder_ / "source.c"), "short\n");
    EXPECT_EQ(driver_.Locked(window, [&] { return std::string(window->Title()); }), "source.c");
    EXPECT_TRUE(Modified(window));
  }
  // A copy over a link replaces the link's file and keeps its permissions.
  const fs::path real = folder_ / "real.c";
  // The file with the old contents takes a new name and a link takes its place, so the copy now
  // goes to a link whose target has mode 0640.
  fs::rename(chosen, real);
  chmod(real.c_str(), 0640);
  fs::create_symlink(real, chosen);
  Post(window, 18);
  QoMessage reply(FourCC("SAVE"));
  reply.AddRef("directory", &folder);
  reply.AddString("name", "chosen.c");
  window->PostMessage(&reply);
  driver_.Settle();
  EXPECT_TRUE(fs::is_symlink(chosen));
  EXPECT_EQ(Read(real), "a much longer line than the limit allows short\n");
  struct stat status;
  ASSERT_EQ(stat(real.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  // Saving a copy does not save the document itself, so its mark stays even though this write
  // succeeded.
  EXPECT_TRUE(Modified(window));
  for (const auto& file : fs::directory_iterator(folder_)) {
    EXPECT_EQ(file.path().filename().string().find("kztmp"), std::string::npos);
  }
}
