// The message window: its rows from the three records, filters, clearing and hiding, opening a
// row, copying and saving.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/formats/IdeMessages.h"
#include "ide/addons/ToolMessage.h"
#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/prefs/SettingsFile.h"
#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/services/Folders.h"
#include "ide/app/support/KzList.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/build/folders/IdeDirectories.h"
#include "ide/build/messages/MessageView.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Menu.h"
#include "platform/interface/Screen.h"
#include "platform/interface/ScrollBar.h"
#include "platform/storage/Path.h"
#include "tests/ide/build/ScratchFolder.h"
#include "tests/platform/driver/Driver.h"

namespace {

// Makes the message window, and keeps what its rows send the application.
class MessagesApp : public QoApplication {
 public:
  MessagesApp() : QoApplication("application/x-vnd.test-messages") {}
  void ReadyToRun() override { new KzMessageWindow; }
  void MessageReceived(QoMessage* message) override {
    std::lock_guard hold(mutex);
    received.push_back(*message);
  }
  // Static, so that the application, TitledWindow and the fixture share one log without a pointer
  // to each other. It outlives a single test, which is why the fixture's constructor empties it.
  static inline std::mutex mutex;
  static inline std::vector<QoMessage> received;
};

// Answers 'GTLn' like a text window, under a title.
class TitledWindow : public QoWindow {
 public:
  explicit TitledWindow(const char* title)
      : QoWindow(QoRect(300, 300, 400, 400), title, QO_DOCUMENT_WINDOW, 0) {}
  // Writes to the application's log, so a test sees the messages to both receivers in one order
  // and tells them apart by their what codes.
  void MessageReceived(QoMessage* message) override {
    std::lock_guard hold(MessagesApp::mutex);
    MessagesApp::received.push_back(*message);
  }
};

// The line counts from 1, while the offset is a byte position from the start of the file. The
// token fields keep their defaults; a test that needs a token sets it on the returned record.
IdeMsgText Positioned(const std::string& path, int32_t line, int32_t offset, int16_t length,
                      const char* text, bool warning = false) {
  IdeMsgText message;
  message.hasPosition = true;
  message.warning = warning;
  message.text = text;
  message.position.path = path;
  message.position.line = line;
  message.position.offset = offset;
  message.position.length = length;
  return message;
}

// The flag hasPosition stays at its default, so such a message leads to a row with no file, no
// excerpt and nothing to open.
IdeMsgText TextOnly(const char* text, bool warning) {
  IdeMsgText message;
  message.warning = warning;
  message.text = text;
  return message;
}

// Each test gets a fresh application with its message window and works on it from outside: the
// helpers send messages, wait until they are handled, and read the rows or boxes under the
// window's lock.
class MessageWindowTest : public testing::Test {
 protected:
  // The log is emptied before the launch, while there is no application yet that could add to it.
  // The window is made in ReadyToRun, some time after Launch, so the test waits for Instance
  // before it looks for the list in it.
  MessageWindowTest() {
    MessagesApp::received.clear();
    driver.Launch<MessagesApp>();
    driver.WaitFor("the message window", [] { return KzMessageWindow::Instance() != nullptr; });
    window = KzMessageWindow::Instance();
    KzMessageWindow::AwaitPostedMessages();
    list = driver.Locked(
        window, [&] { return dynamic_cast<KzMessageView*>(window->FindView("Message View")); });
    EXPECT_NE(list, nullptr);
  }

  // The wait after the send is what lets a test read the rows on its next line. Tests that want
  // rows to stream in, or that expect an alert, send through QoMessenger themselves.
  void Post(const QoMessage& message) {
    QoMessenger(window).SendMessage(&message);
    KzMessageWindow::AwaitPostedMessages();
  }

  // All records go under one name in one message, so they arrive together and in order. They
  // travel as raw bytes: a record's ref is passed as a pointer, which has meaning only inside this
  // process.
  void PostInfo(uint32_t what, std::vector<InfoStruct> records) {
    QoMessage message(what);
    for (const InfoStruct& record : records) {
      message.AddData("InfoStruct", kInfoStructType, &record, sizeof record);
    }
    Post(message);
  }

  // Gives the rows in display order, without those that a filter hides. The texts are copied under
  // the lock, so the result stays valid whatever the window does later.
  std::vector<std::string> Shown() {
    return driver.Locked(window, [&] {
      std::vector<std::string> texts;
      for (int32_t i = 0; i < list->CountRows(); ++i) texts.push_back(list->ShownRow(i)->text.data);
      return texts;
    });
  }

  // The index counts shown rows, so it shifts when a filter changes. The pointer is used after the
  // lock is released; don't clear the messages between taking a row and reading it.
  KzMessageItem* Row(int32_t index) {
    return driver.Locked(window, [&] { return list->ShownRow(index); });
  }

  int32_t Box(const char* name) {
    return driver.Locked(window, [&] { return driver.Find<QoControl>(window, name)->Value(); });
  }

  // Settle has to come before the lock: the receivers take the same mutex to log a message, and
  // would be held up if the test kept it while waiting for them.
  std::vector<QoMessage> Received() {
    driver.Settle();
    std::lock_guard hold(MessagesApp::mutex);
    return MessagesApp::received;
  }

  // Members are destroyed in reverse order, so the driver goes first and the folder with the files
  // named in the rows goes after it.
  ScratchFolder scratch;
  Driver driver;
  KzMessageWindow* window = nullptr;
  KzMessageView* list = nullptr;
};

TEST_F(MessageWindowTest, CompilerMessagesGiveRowsWithTheirSourceLineUnderlined) {
  scratch.Write("src/main.c", "int main(void)\n{\n\treturn value;\n}\n");
  std::string path = scratch.Path("src/main.c");
  IdeMsgText error = Positioned(path, 3, 25, 5, "undefined identifier 'value'");
  KzMessageWindow::PostErrorRecord(error, false);
  KzMessageWindow::PostErrorRecord(TextOnly("no memory\n\n", true), false);
  KzMessageWindow::PostErrorRecord(Positioned("main.c", 2, 0, 0, "text\twith\ttabs", true), false);
  KzMessageWindow::AwaitPostedMessages();

  // A row with an excerpt has a second line: file name, line, three spaces, then the source line,
  // whose leading tab becomes one more space. Line breaks at the end of a message are dropped and
  // tabs inside it become spaces. A warning without a position has three spaces before its colon,
  // one with a position has one.
  ASSERT_EQ(Shown(), (std::vector<std::string>{
                         "Error   : undefined identifier 'value'\nmain.c line 3    return value;",
                         "Warning   : no memory",
                         "Warning : text with tabs",
                     }));
  KzMessageItem* row = Row(0);
  EXPECT_EQ(row->lineCount, 2);
  EXPECT_TRUE(row->hasFile);
  EXPECT_EQ(QoPath(&row->file).Path(), path);
  EXPECT_EQ(row->lineNumber, 2);
  EXPECT_TRUE(row->hasExcerpt);
  EXPECT_EQ(row->excerptLine, 1);
  std::string lastLine = "main.c line 3    return value;";
  EXPECT_EQ(lastLine.substr(size_t(row->excerptColumn), 5), "value");
  EXPECT_EQ(row->token.line, 2);
  EXPECT_STREQ(row->token.prefix, "value") << "an empty token takes the selection's text";
  EXPECT_EQ(row->token.prefixLength, 5);
  EXPECT_FALSE(Row(1)->hasPosition);
  EXPECT_FALSE(Row(2)->hasFile) << "no path separator: no file, no excerpt";
  EXPECT_EQ(Row(2)->lineCount, 1);
  EXPECT_EQ(window->ErrorCount(), 1);
  EXPECT_EQ(window->WarningCount(), 2);

  driver.Locked(window, [&] {
    float line =
        list->FontHeight().ascent + list->FontHeight().descent + list->FontHeight().leading;
    for (auto [row, lines] : {std::pair{0, 2}, {1, 1}}) {
      float height = float(lines) * line + 3;
      EXPECT_EQ(list->RowHeight(row), height < 16 ? 19 : height) << row;
    }
  });
  EXPECT_EQ(driver.FindWindow("Message Window"), window) << "a row shows the window";
}

TEST_F(MessageWindowTest, PlacesInTheFileAreReadSafely) {
  // In crlf.c the first two lines take 5 bytes each and "three " 6, which puts "x" at byte 16. In
  // short.c, 6 bytes long, the line feeds are bytes 2 and 3 and "cd" starts at 4.
  scratch.Write("crlf.c", "one\r\ntwo\r\nthree x;\r\n");
  scratch.Write("short.c", "ab\n\ncd");
  std::string crlf = scratch.Path("crlf.c"), shorter = scratch.Path("short.c");
  IdeMsgText longToken = Positioned(crlf, 3, 16, 1, "long token");
  // Two limits are tried at once: a token of 40 characters, longer than the row's field, and a
  // stated length of 200 that matches neither the token nor the field.
  longToken.position.token = std::string(40, 't');
  longToken.position.tokenLength = 200;
  const IdeMsgText records[] = {
      Positioned(crlf, 3, 16, 1, "crlf"),         // "x" on the third line
      Positioned(shorter, 2, 3, 1, "line end"),   // the LF of the empty line
      Positioned(shorter, 1, -5, 3, "negative"),  // outside the file
      Positioned(shorter, 1, 99, 3, "beyond"),     longToken,
      Positioned(shorter, 3, 4, 10, "to the end"),  // "cd" and past the file's end
  };
  for (const IdeMsgText& record : records) KzMessageWindow::PostErrorRecord(record, false);
  KzMessageWindow::AwaitPostedMessages();

  KzMessageItem* row = Row(0);
  EXPECT_EQ(row->text.data, std::string("Error   : crlf\ncrlf.c line 3   three x;"));
  EXPECT_EQ(row->token.selectionStart, 16 - 2) << "one byte less for each CR before it";
  EXPECT_STREQ(row->token.prefix, "x");
  row = Row(1);
  EXPECT_EQ(row->token.selectionStart, 2) << "moved back from the line end";
  EXPECT_TRUE(row->hasExcerpt);
  EXPECT_EQ(row->text.data, std::string("Error   : line end\nshort.c line 2   "))
      << "the empty line after the break, not the line before it";
  EXPECT_EQ(row->excerptColumn, int32_t(std::strlen("short.c line 2   ")));
  // Offsets -5 and 99 lie outside the 6 bytes of short.c. The rows keep their file, so they can
  // still be opened, but show no source line.
  for (int32_t i : {2, 3}) {
    EXPECT_TRUE(Row(i)->hasFile) << i;
    EXPECT_FALSE(Row(i)->hasExcerpt) << i;
  }
  EXPECT_EQ(Row(4)->token.prefixLength, 32) << "held to the field";
  EXPECT_EQ(std::string(Row(4)->token.prefix), std::string(31, 't')) << "as the port carries it";
  EXPECT_STREQ(Row(5)->token.prefix, "cd");
  // From byte 4 only "c" and "d" are left, so the asked length of 10 shrinks to 2.
  EXPECT_EQ(Row(5)->token.prefixLength, 2) << "no more than the file holds";
}

TEST_F(MessageWindowTest, ToolMessagesReadLikeCompilerMessages) {
  scratch.Write("lib.c", "int f() { retur 1; }\n");
  ToolMessage records[2] = {};
  records[0].line = 1;
  records[0].offset = 10;
  records[0].length = 5;
  // Copied without a terminator, so tokenLength tells where the token ends. Its offset 10 is the
  // "r" of "retur" in the file written above.
  std::memcpy(records[0].token, "retur", 5);
  records[0].tokenLength = 5;
  std::strcpy(records[0].path, scratch.Path("lib.c").c_str());
  std::memset(records[0].text, 'e', sizeof records[0].text);  // unterminated
  records[1].textOnly = 1;
  records[1].isWarning = 1;
  std::strcpy(records[1].text, "a plain warning");
  QoMessage message(kAddToolMessages);
  for (const ToolMessage& record : records) {
    message.AddData("PlugInError", kErrorRecordType, &record, sizeof record);
  }
  // An entry of 5 bytes is no whole ToolMessage. It has to be passed over without harm to the two
  // before it, which is why three entries give two rows.
  message.AddData("PlugInError", kErrorRecordType, "short", 5);
  Post(message);

  std::vector<std::string> shown = Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0],
            "Error   : " + std::string(1024, 'e') + "\nlib.c line 1   int f() { retur 1; }");
  EXPECT_STREQ(Row(0)->token.prefix, "retur");
  EXPECT_EQ(shown[1], "Warning   : a plain warning");
}

TEST_F(MessageWindowTest, InformationRowsAndDefinitions) {
  scratch.Write("defs.c", "int x;\n");
  entry_ref ref;
  get_ref_for_path(scratch.Path("defs.c").c_str(), &ref);
  InfoStruct text{}, file{}, missing{}, definition{};
  text.textOnly = 1;
  std::strcpy(text.text, "Added the access path\t{project}");
  // Each record points to an entry_ref of its own on the heap, and the test doesn't touch it again
  // once the record is posted.
  file.ref = new entry_ref(ref);
  file.line = 0;
  std::strcpy(file.name, "defs.c");
  std::strcpy(file.text, "int x;");
  file.token.selectionLength = 3;
  // An entry_ref made without arguments names no file. The row still shows the given name and a
  // line, but its hasFile is false.
  missing.ref = new entry_ref;
  std::strcpy(missing.name, "Untitled 1");
  std::strcpy(missing.text, "found");
  definition.ref = new entry_ref(ref);
  definition.line = 41;
  std::strcpy(definition.name, "defs.c");
  std::strcpy(definition.text, "int x;");
  PostInfo(kAddInfoMessages, {text, file, missing});
  PostInfo(kAddDefinitionMessages, {definition});

  EXPECT_EQ(Box("Info"), QO_CONTROL_ON) << "the first information row turns its box on";
  EXPECT_EQ(Box("Errors"), QO_CONTROL_ON) << "until the user clicks, both stay on";
  // A definition gives another layout than an information record: its text goes into the heading
  // and the file follows on the second line. The row made of text only has its tab turned into a
  // space and no file line.
  EXPECT_EQ(Shown(), (std::vector<std::string>{
                         "Added the access path {project}",
                         "defs.c line 1\n   int x;",
                         "Untitled 1 line 1\n   found",
                         "Multiple Definitions in int x;\n   defs.c line 42\n   ",
                     }));
  driver.Click(window, "Info");
  EXPECT_EQ(Shown(), (std::vector<std::string>{})) << "the information box is off now";
  // The icon is a view apart from the box. Here a click on it brings the information rows back and
  // also turns the Errors box off, which the click on the box didn't do.
  driver.Click(window, "Info icon");
  EXPECT_EQ(Box("Errors"), QO_CONTROL_OFF);
  EXPECT_EQ(Shown().size(), 4u);
  EXPECT_EQ(Row(0)->lineNumber, -1);
  EXPECT_TRUE(Row(1)->hasFile);

  // From another process the reference can't be a pointer of ours, so it is passed over.
  InfoStruct remote{};
  remote.ref = reinterpret_cast<entry_ref*>(uintptr_t(0x10));
  // With no terminator in the name, code that took it for a plain string would run on into the
  // fields behind it.
  std::memset(remote.name, 'n', sizeof remote.name);
  QoMessage message(kAddInfoMessages);
  message.AddData("InfoStruct", kInfoStructType, &remote, sizeof remote);
  message.MarkRemote();
  // The records are handed straight to the list, under the window's lock, so that the message
  // arrives with its remote mark. The new row is the fifth, after the four posted above.
  driver.Locked(window, [&] { list->AddInfoRecords(&message); });
  EXPECT_FALSE(Row(4)->hasFile);
  EXPECT_EQ(Row(4)->lineNumber, -1);
  EXPECT_FALSE(Row(2)->hasFile);
  EXPECT_EQ(Row(3)->lineCount, 2);
  EXPECT_EQ(Row(3)->lineNumber, 41);
}

TEST_F(MessageWindowTest, FiltersClearingAndHiding) {
  // Two errors, a warning and an information row are mixed on purpose: the order e1, w1, i1, e2
  // shows whether a filter keeps the order of arrival.
  KzMessageWindow::PostErrorRecord(TextOnly("e1", false), false);
  KzMessageWindow::PostErrorRecord(TextOnly("w1", true), false);
  InfoStruct info{};
  info.textOnly = 1;
  std::strcpy(info.text, "i1");
  PostInfo(kAddInfoMessages, {info});
  KzMessageWindow::PostErrorRecord(TextOnly("e2", false), false);
  KzMessageWindow::AwaitPostedMessages();
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{"Error   : e1", "Warning   : w1", "i1", "Error   : e2"}))
      << "new rows are appended whatever the filter";

  driver.Click(window, "Info");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Error   : e1", "Warning   : w1", "Error   : e2"}));
  driver.Click(window, "Warnings icon");  // errors only
  EXPECT_EQ(Box("Warnings"), QO_CONTROL_OFF);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Error   : e1", "Error   : e2"}));
  driver.Click(window, "Errors");  // no box on: warnings only
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Warning   : w1"}));
  // Errors alone hides w1 and brings back e1 and e2; Warnings then adds w1 behind them. The list
  // therefore no longer stands in order of arrival, which was e1, w1, e2.
  driver.Click(window, "Errors");
  driver.Click(window, "Warnings");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Error   : e1", "Error   : e2", "Warning   : w1"}))
      << "rows that come back are appended after those shown";

  KzMessageWindow::ClearMessages(kMessageKindErrors, true);
  EXPECT_EQ(Shown().size(), 3u) << "kind 2 deletes nothing";
  // Hiding takes the rows off the list but keeps them and their counts; clearing, further down,
  // sets the counts to 0. Neither is followed by a wait here, and the rows are read at once.
  KzMessageWindow::HideMessages(kMessageKindErrorsAndWarnings, true);
  EXPECT_EQ(Shown(), (std::vector<std::string>{}));
  EXPECT_EQ(window->ErrorCount(), 2) << "hiding keeps the counts";
  KzMessageWindow::ClearMessages(kMessageKindErrorsAndWarnings, true);
  EXPECT_EQ(window->ErrorCount(), 0);
  EXPECT_EQ(window->WarningCount(), 0);
  EXPECT_EQ(driver.TextOf(driver.Find(window, "Errors count")), "0");
  // The information row is hidden at this point, yet clearing errors and warnings must leave it
  // alone: its count stays 1 and the click on Info shows it again.
  EXPECT_EQ(driver.TextOf(driver.Find(window, "Info count")), "1");
  driver.Click(window, "Info");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"i1"}));
  KzMessageWindow::ClearMessages(kMessageKindInfo, true);
  EXPECT_EQ(Shown(), (std::vector<std::string>{}));
  EXPECT_EQ(driver.Locked(window, [&] { return list->CountAll(); }), 0);
  EXPECT_EQ(Box("Info"), QO_CONTROL_ON);
  EXPECT_EQ(Box("Errors"), QO_CONTROL_OFF);

  // The Errors box is off now, so a filter would hide the new row. An error that comes into the
  // empty list turns the box back on, as the first information row does for Info.
  KzMessageWindow::PostErrorRecord(TextOnly("e3", false), false);
  KzMessageWindow::AwaitPostedMessages();
  EXPECT_EQ(Box("Errors"), QO_CONTROL_ON);
  EXPECT_EQ(driver.TextOf(driver.Find(window, "Errors count")), "1");
}

// What the window shows, pixel by pixel.
std::vector<uint32_t> Pixels(Driver& driver, QoWindow* window) {
  // The lock covers only the reading of the frame, not that of the pixels. Callers let the driver
  // settle first, or they would catch the window half drawn.
  const QoRect frame = driver.Locked(window, [&] { return window->Frame(); });
  std::vector<uint32_t> pixels;
  // Both edges belong to the frame, so one from 300 to 400 gives 101 positions. The pixels follow
  // row by row, and two results compare only if the window hasn't moved or changed size between
  // them.
  for (float y = frame.top; y <= frame.bottom; y++) {
    for (float x = frame.left; x <= frame.right; x++) {
      const rgb_color color = driver.PixelAt({x, y});
      // Packs a colour as 0xRRGGBB without its alpha: red 255, green 128 and blue 0 give 0xFF8000.
      pixels.push_back(uint32_t(color.red) << 16 | uint32_t(color.green) << 8 | color.blue);
    }
  }
  return pixels;
}

// Goes down through all the children, so that each view is marked itself and none keeps its old
// pixels. The caller holds the window's lock.
void InvalidateAll(QoView* view) {
  view->Invalidate();
  for (QoView* child : view->Children()) InvalidateAll(child);
}

TEST_F(MessageWindowTest, RowsThatStreamInEndDrawnAsTheWholeWindowWouldBe) {
  constexpr int32_t kRows = 300;
  // Each row goes in a message of its own with no wait in between, so that later rows can arrive
  // while earlier ones are still being drawn.
  for (int32_t i = 0; i < kRows; i++) {
    InfoStruct info{};
    info.textOnly = 1;
    std::snprintf(info.text, sizeof info.text, "row %d", int(i));
    QoMessage message(kAddInfoMessages);
    message.AddData("InfoStruct", kInfoStructType, &info, sizeof info);
    QoMessenger(window).SendMessage(&message);
  }
  // Nothing else comes, so the window brings the scroll bar and the counts up to date by itself.
  driver.WaitFor("the count of the rows", [&] {
    return driver.Locked(window, [&] {
      return driver.TextOf(driver.Find(window, "Info count"));
    }) == std::to_string(kRows);
  });
  driver.Settle();
  EXPECT_EQ(Box("Info"), QO_CONTROL_ON);
  // This is the picture as the rows left it. The second one is taken after the scroll bar is
  // updated and every view is drawn anew, so a stale strip or count would show as a difference.
  const std::vector<uint32_t> streamed = Pixels(driver, window);
  driver.Locked(window, [&] {
    list->UpdateScrollBar();
    for (QoView* view : window->Children()) InvalidateAll(view);
  });
  driver.Settle();
  // The vectors are compared as one truth value, so a failure prints the message and not lists of
  // pixels.
  EXPECT_TRUE(Pixels(driver, window) == streamed) << "the window differs from a whole redraw";
}

// Rows that are cleared while the scroll bar and the counts still wait to follow them leave
// nothing behind: the counts, the rows and the scroll bar end as those of an empty window.
TEST_F(MessageWindowTest, RowsClearedWhileTheirRefreshWaitsLeaveAnEmptyWindow) {
  for (int32_t i = 0; i < 200; i++) {
    // Odd rounds post warnings and even ones errors, so 100 of each and 200 information rows are
    // under way when the clearing starts, and all three counts have something to lose.
    KzMessageWindow::PostErrorRecord(TextOnly("streamed", i % 2 == 1), false);
    InfoStruct info{};
    info.textOnly = 1;
    std::snprintf(info.text, sizeof info.text, "row %d", int(i));
    QoMessage message(kAddInfoMessages);
    message.AddData("InfoStruct", kInfoStructType, &info, sizeof info);
    QoMessenger(window).SendMessage(&message);
  }
  KzMessageWindow::ClearMessages(kMessageKindErrorsAndWarnings, true);
  KzMessageWindow::ClearMessages(kMessageKindInfo, true);
  // Longer than the window waits to refresh.
  snooze(150000);
  KzMessageWindow::AwaitPostedMessages();
  driver.Settle();
  EXPECT_EQ(window->ErrorCount(), 0);
  EXPECT_EQ(window->WarningCount(), 0);
  for (const char* count : {"Errors count", "Warnings count", "Info count"}) {
    EXPECT_EQ(driver.TextOf(driver.Find(window, count)), "0") << count;
  }
  driver.Locked(window, [&] {
    EXPECT_EQ(list->CountAll(), 0);
    EXPECT_EQ(list->CountRows(), 0);
    // Both start at -1, so a maximum of 0 can only have come from GetRange. It means there is
    // nothing to scroll to, and the top of the bounds shows that the view has gone back to its
    // start.
    float min = -1, max = -1;
    list->ScrollBar(QO_VERTICAL)->GetRange(&min, &max);
    EXPECT_EQ(max, 0);
    EXPECT_EQ(list->Bounds().top, 0);
  });
}

TEST_F(MessageWindowTest, OpeningARowShowsItsPlace) {
  scratch.Write("a.c", "int a;\n");
  std::string path = scratch.Path("a.c");
  // The title equals the last part of the missing path posted below. That match is what sends the
  // second row's message to this window and not to the application.
  auto* other = new TitledWindow("notes.c");
  other->Show();
  KzMessageWindow::PostErrorRecord(Positioned(path, 1, 4, 1, "positioned"), false);
  KzMessageWindow::PostErrorRecord(Positioned("/no/such/folder/notes.c", 1, 0, 1, "untitled"),
                                   false);
  InfoStruct textOnly{};
  textOnly.textOnly = 1;
  std::strcpy(textOnly.text, "opens nothing");
  PostInfo(kAddInfoMessages, {textOnly});
  // With both offsets at -1 and no length, the record names a line but no place in it. Opening its
  // row must therefore send the line number and no token.
  IdeMsgText emptyToken = Positioned(path, 1, -1, 0, "at the end");
  emptyToken.position.tokenOffset = -1;
  KzMessageWindow::PostErrorRecord(emptyToken, false);
  KzMessageWindow::AwaitPostedMessages();
  ASSERT_EQ(Shown().size(), 4u);

  for (int32_t row = 0; row < 4; ++row) {
    // Nothing is filtered, so row numbers follow the order of posting. The frame is fetched under
    // the lock, but the click is made outside it, so the window is free to handle it.
    QoRect frame = driver.Locked(window, [&] { return list->RowFrame(row); });
    driver.DoubleClick(driver.PointIn(list, QoPoint(40, frame.top + 4)));
  }
  std::vector<QoMessage> received = Received();
  // Four rows are opened and three messages come, because the row made of text only sends nothing.
  // The third message therefore belongs to the fourth row.
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].what, FourCC("OpFi"));
  entry_ref ref;
  ASSERT_EQ(received[0].FindRef("refs", &ref), QO_OK);
  EXPECT_EQ(QoPath(&ref).Path(), path);
  const void* data;
  ssize_t size;
  ASSERT_EQ(received[0].FindData("Token", kPositionTokenType, &data, &size), QO_OK);
  EXPECT_EQ(static_cast<const PositionToken*>(data)->selectionStart, 4);
  EXPECT_EQ(received[1].what, FourCC("GTLn")) << "to the window of that title";
  EXPECT_TRUE(received[1].HasData("Token", kPositionTokenType));
  EXPECT_EQ(received[2].what, FourCC("OpFi"));
  EXPECT_FALSE(received[2].HasData("Token", kPositionTokenType)) << "no place to look for";
  EXPECT_EQ(received[2].GetInt32("LineNumber", -1), 0) << "the line, from 0";

  driver.Locked(other, [&] { other->Quit(); });
}

TEST_F(MessageWindowTest, TheShownTextIsCopiedAndSaved) {
  KzMessageWindow::PostErrorRecord(TextOnly("first", false), false);
  KzMessageWindow::PostErrorRecord(TextOnly("second\nline", true), false);
  KzMessageWindow::AwaitPostedMessages();
  Post(QoMessage(13));
  // Rows are joined by a line break, with none after the last. A break inside a message is kept,
  // unlike those at its end.
  EXPECT_EQ(driver.ClipboardText(), "Error   : first\nWarning   : second\nline");

  entry_ref folder;
  get_ref_for_path(scratch.Path().c_str(), &folder);
  QoMessage save(FourCC("SAVE"));
  save.AddRef("directory", &folder);
  save.AddString("name", "Saved Messages");
  Post(save);
  EXPECT_EQ(scratch.Read("Saved Messages"), "Error   : first\nWarning   : second\nline");

  // A folder of that name already stands where the file should go, so the saving fails and the
  // alert comes up.
  scratch.MakeFolder("taken");
  save.ReplaceString("name", "taken");
  // Sent without the wait in Post, since the alert has to be answered first, which the next
  // statement does. Only the start of its text is compared; what follows the first line may vary.
  QoMessenger(window).SendMessage(&save);
  EXPECT_EQ(driver.AnswerAlert("OK").rfind("An error ocurred while saving the file “taken”.\n", 0),
            0u);
}

TEST_F(MessageWindowTest, AnAccessPathThatLeadsNowhereIsReported) {
  scratch.MakeFolder("ide");
  InitIDEDirectoriesAt(scratch.Path("ide").c_str(), scratch.Path().c_str(), scratch.Path().c_str());
  KzList<AccessPathData*> records;
  AccessPathData relative{}, ide{}, project{};
  relative.kind = kAccessPathProjectRelative;
  std::strcpy(relative.path, "src");
  ide.kind = kAccessPathIDERelative;
  std::memset(ide.path, 'p', sizeof ide.path);  // unterminated, and longer than a row takes
  project.kind = kAccessPathProject;
  // The list holds pointers to the records on this function's stack, so it must not be used after
  // they are gone.
  for (AccessPathData* record : {&relative, &ide, &project}) records.AddItem(record);
  KzList<DirRec*> folders;
  ResolveAccessPaths(&records, &folders, nullptr);
  KzMessageWindow::AwaitPostedMessages();
  EXPECT_EQ(folders.CountItems(), 0);
  // Three records give two rows: the one of kind kAccessPathProject yields neither a folder nor an
  // error. Each row puts the base in braces before the path, and the unterminated path is cut to
  // 255 characters.
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{
                "Error   : Couldn't find an access path.\n{project}src",
                "Error   : Couldn't find an access path.\n{vorrel}" + std::string(255, 'p'),
            }));
  driver.Settle();
  EXPECT_TRUE(driver.Locked(window, [&] { return window->IsActive(); }));
}

TEST_F(MessageWindowTest, ClosingHidesTheWindowUntilItIsAskedFor) {
  KzMessageWindow::PostErrorRecord(TextOnly("shown", false), false);
  KzMessageWindow::AwaitPostedMessages();
  driver.Settle();
  ASSERT_EQ(driver.FindWindow("Message Window"), window);
  // Closing only hides the window, so the object and its rows remain. That is why the pointer may
  // still be used below and why the row is there when the window is shown again.
  driver.ClickCloseBox(window);
  EXPECT_EQ(driver.FindWindow("Message Window"), nullptr);
  EXPECT_EQ(KzMessageWindow::Instance(), window) << "it lives on, hidden";
  Post(QoMessage(kShowAndActivate));
  driver.Settle();
  EXPECT_EQ(driver.FindWindow("Message Window"), window);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Error   : shown"}));
}

TEST_F(MessageWindowTest, ZoomingTogglesBetweenTheUsersFrameAndAStripAlongTheBottom) {
  KzMessageWindow::PostErrorRecord(TextOnly("a row", false), false);
  KzMessageWindow::AwaitPostedMessages();
  driver.Settle();
  QoRect user = driver.Locked(window, [&] { return window->Frame(); });
  driver.Locked(window, [&] { window->Zoom(); });
  driver.Settle();
  driver.Locked(window, [&] {
    QoRect zoomed = window->Frame(), screen = screen_frame();
    // A window without a menu bar adds no height for one.
    float menu = window->KeyMenuBar() ? window->KeyMenuBar()->Frame().Height() : 0;
    EXPECT_EQ(zoomed.left, 5);
    EXPECT_EQ(zoomed.right, 635);
    EXPECT_EQ(zoomed.bottom, screen.bottom - 5);
    // The strip has room for five rows. With rows 19 high it comes to 25 + 14 + 95 = 134, plus the
    // menu bar.
    EXPECT_EQ(zoomed.Height(), 25 + 14 + 5 * list->RowHeight(0) + menu);
  });
  driver.Locked(window, [&] { window->Zoom(); });
  driver.Settle();
  EXPECT_EQ(driver.Locked(window, [&] { return window->Frame(); }), user);
}

TEST_F(MessageWindowTest, NewFontSettingsAreStoredBigEndianWithTheFrame) {
  // The variable has to be set before PrefsFileInit, so that the settings land in the scratch
  // folder and not among the user's own.
  setenv("XDG_CONFIG_HOME", scratch.Path("config").c_str(), true);
  ASSERT_EQ(PrefsFileInit(kSettingsFileName), QO_OK);
  FontPrefs prefs{};
  prefs.version = 7;
  prefs.size = 15;
  std::strcpy(prefs.family, "Noto Sans");
  std::strcpy(prefs.style, "Regular");
  QoMessage settings;
  settings.AddData("FontPrefs", kSettingsType, &prefs, sizeof prefs);
  window->SetPrefs(&settings);

  FontPrefs stored;
  ssize_t size = sizeof stored;
  ASSERT_EQ(PrefsFileRead("MessageWindow", kWindowRecordType, &stored, &size), QO_OK);
  // The stored bytes are big-endian. On a little-endian machine the size 15, which is 0x41700000
  // as a float, would read as 0x00007041 without this swap.
  stored.SwapBigToHost();
  EXPECT_EQ(stored.size, 15);
  EXPECT_TRUE(PrefsFileHas("MessageFrame", QO_RECT_TYPE, &size));
  // A rectangle is four floats of 4 bytes each.
  EXPECT_EQ(size, 16);
  QoMessage asked;
  asked.AddData("FontPrefs", kSettingsType, &stored, sizeof stored);
  window->GetPrefs(&asked);
  const void* data;
  ASSERT_EQ(asked.FindData("FontPrefs", kSettingsType, &data, &size), QO_OK);
  EXPECT_EQ(static_cast<const FontPrefs*>(data)->size, 15);

  KzMessageWindow::RemoveStoredPrefs();
  EXPECT_FALSE(PrefsFileHas("MessageWindow", kWindowRecordType));
  EXPECT_FALSE(PrefsFileHas("MessageFrame", QO_RECT_TYPE));
}

// The window's font and frame come from the settings file when it is made: the factory font, at
// 12 points at least, when the file has none, and else the stored big-endian records.
TEST(MessageWindowSettings, AreReadWhenTheWindowIsMade) {
  ScratchFolder scratch;
  setenv("XDG_CONFIG_HOME", scratch.Path("config").c_str(), true);
  ASSERT_EQ(PrefsFileInit(kSettingsFileName), QO_OK);
  // Launches the application under the given driver and returns the font and frame its window came
  // up with. It runs twice, so each call must have a new driver and a new window.
  auto shown = [](Driver& driver) {
    driver.Launch<MessagesApp>();
    driver.WaitFor("the message window", [] { return KzMessageWindow::Instance() != nullptr; });
    KzMessageWindow* window = KzMessageWindow::Instance();
    KzMessageWindow::AwaitPostedMessages();
    FontPrefs asked{};
    QoMessage settings;
    settings.AddData("FontPrefs", kSettingsType, &asked, sizeof asked);
    window->GetPrefs(&settings);
    const void* data;
    ssize_t size;
    EXPECT_EQ(settings.FindData("FontPrefs", kSettingsType, &data, &size), QO_OK);
    // The answer is read from the message, since GetPrefs changes the record held there and not
    // the local one. It is copied out because data points into the message, which ends with this
    // call.
    std::memcpy(&asked, data, sizeof asked);
    return std::pair{asked, driver.Locked(window, [&] { return window->Frame(); })};
  };

  FontPrefs factory;
  {
    // This driver ends with the block, before the settings are written and the second window is
    // made. Only a window made after the writing can show that the stored records are read.
    Driver driver;
    FontPrefsDefaults(&factory);  // from the display's fonts, which the driver stands for
    auto [prefs, frame] = shown(driver);
    // A factory size of 10 would give 12, while one of 14 would stay 14.
    EXPECT_EQ(prefs.size, std::max(factory.size, 12.0f));
    EXPECT_STREQ(prefs.family, factory.family);
    EXPECT_EQ(prefs.tabSize, factory.tabSize);
  }

  FontPrefs stored = factory;
  stored.size = 15;
  std::strcpy(stored.family, "Noto Sans");
  // The swap comes last, since the fields above are set in the machine's own byte order. After it
  // the record is fit only for writing, and the checks below compare with plain numbers instead.
  stored.SwapHostToBig();
  ASSERT_EQ(PrefsFileWrite("MessageWindow", kWindowRecordType, &stored, sizeof stored), QO_OK);
  QoRect frame(100, 120, 400, 420);
  SwapRectHostToBig(&frame);
  ASSERT_EQ(PrefsFileWrite("MessageFrame", QO_RECT_TYPE, &frame, sizeof frame), QO_OK);
  Driver driver;
  auto [prefs, read] = shown(driver);
  EXPECT_EQ(prefs.size, 15);
  EXPECT_STREQ(prefs.family, "Noto Sans");
  EXPECT_EQ(read, QoRect(100, 120, 400, 420));
}

}  // namespace
