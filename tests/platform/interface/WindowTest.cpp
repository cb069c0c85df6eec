/*
 * Plays the user through a driver and checks windows, views, alerts, panels, menus and the
 * clipboard by what they draw and report. Typically a test fills the hooks of a Probe, puts it in
 * a window with Open, sends input through driver_ and compares the journal, which Take empties for
 * the next step. Windows work on threads of their own, so a test changes views under Locked, and
 * calls Settle or WaitFor before it looks at pixels that take time to change.
 */
#include <gtest/gtest.h>

#include "platform/interface/Alert.h"
#include "platform/interface/Clipboard.h"
#include "platform/interface/FilePanel.h"
#include "platform/interface/Menu.h"
#include "platform/storage/Path.h"
#include "tests/platform/driver/Driver.h"
#include "tests/platform/interface/Journal.h"

namespace {

constexpr rgb_color kRed = {255, 0, 0}, kGreen = {0, 255, 0};

std::string Spell(QoPoint point) {
  return std::to_string(int(point.x)) + "," + std::to_string(int(point.y));
}

// A view whose hooks a test fills in.
struct Probe : QoView {
  Probe(QoRect frame, uint32_t mode = QO_FOLLOW_NONE, uint32_t flags = QO_WILL_DRAW)
      : QoView(frame, "probe", mode, flags) {}

  void Draw(QoRect update) override { draw(update); }
  void MouseDown(QoPoint where) override { mouseDown(where); }
  void MouseMoved(QoPoint, uint32_t transit, const QoMessage* dragged) override {
    moved(transit, dragged);
  }
  void KeyDown(const char* bytes, int32_t count) override { key({bytes, size_t(count)}); }
  void MessageReceived(QoMessage* message) override { received(*message); }
  void Pulse() override { pulse(); }
  void FrameResized(float width, float height) override { resized({width, height}); }

  // Takes arguments of any kind, so it fits each hook below. A hook that a test leaves alone does
  // nothing, where an empty std::function would throw. Tests fill hooks before the window shows,
  // as its thread may call them from then on.
  static constexpr auto kNothing = [](auto&&...) {};
  std::function<void(QoRect)> draw = kNothing;
  std::function<void(QoPoint)> mouseDown = kNothing, resized = kNothing;
  std::function<void(uint32_t, const QoMessage*)> moved = kNothing;
  std::function<void(std::string)> key = kNothing;
  std::function<void(QoMessage&)> received = kNothing;
  std::function<void()> pulse = kNothing;
};

class WindowTest : public testing::Test {
 protected:
  WindowTest() {
    driver_.Launch([] { return std::make_unique<QoApplication>("application/x-kz-test"); });
  }

  // Both edges of a rectangle count, so the window is 200 by 200 pixels. Returns after the first
  // drawing, so a test can look or click at once.
  QoWindow* Open(QoView* view, QoPoint corner = {100, 100}) {
    auto* window =
        new QoWindow(QoRect(0, 0, 199, 199).OffsetToCopy(corner), "", QO_TITLED_WINDOW, 0);
    window->AddChild(view);
    window->Show();
    driver_.Settle();
    return window;
  }

  // Declared before driver_ and so destroyed after it: hooks that run until then can still write.
  Journal journal_;
  Driver driver_;
  // Made before the constructor's body launches the application. With the default corner its point
  // 0,0 is 110,110 on the screen: 100 for the window, 10 for the frame.
  Probe* view_ = new Probe({10, 10, 109, 109});
};

TEST_F(WindowTest, KeepsDrawingUntilItIsInvalidated) {
  view_->SetViewColor(kGreen);
  view_->draw = [&](QoRect update) {
    journal_.Add(Spell(update.LeftTop()) + " " + Spell(update.RightBottom()));
  };
  Open(view_);
  EXPECT_EQ(journal_.Take(), "0,0 99,99");

  driver_.Locked(view_, [&] {
    // Clipped to the view: 109,109 on the screen is -1,-1 here and keeps the panel's colour.
    view_->DrawShape(RectShape{{-5, -5, 50, 50}}, kRed);
    // Only this strip is drawn again, clipped to 20,20 99,29. Screen point 129,129 is 19,19 in the
    // view, just outside, and stays red; 130,130 is 20,20, inside, and turns green again.
    view_->Invalidate({20, 20, 200, 29});
  });
  driver_.Settle();
  EXPECT_EQ(journal_.Take(), "20,20 99,29");
  EXPECT_EQ(driver_.PixelAt({129, 129}), kRed);
  EXPECT_EQ(driver_.PixelAt({130, 130}), kGreen);
  EXPECT_EQ(driver_.PixelAt({109, 109}), Look::kPanel);

  driver_.Locked(view_, [&] { view_->Hide(); });
  driver_.Settle();
  EXPECT_EQ(driver_.PixelAt({129, 129}), Look::kPanel);
}

TEST_F(WindowTest, MouseAndPixelsGoOnWhileMouseDownRuns) {
  view_->mouseDown = [&](QoPoint where) {
    // Keeps the hook running until the button is up. buttons starts at 1 so that the loop is
    // entered, and its last turn leaves the point of release in where.
    for (uint32_t buttons = 1; buttons; snooze(1000)) {
      view_->GetMouse(&where, &buttons);
      view_->AddLine(where, where, kRed);
    }
    journal_.Add("released at " + Spell(where));
  };
  Open(view_);
  driver_.Press({120, 120});
  driver_.MoveMouse({150, 160});
  driver_.WaitFor("the dot", [&] { return driver_.PixelAt({150, 160}) == kRed; });
  // Outside the window, yet the view still follows the mouse: 20 - 110 is -90 and 400 - 110 is
  // 290.
  driver_.MoveMouse({20, 400});
  driver_.Release();
  EXPECT_EQ(journal_.Take(), "released at -90,290");
}

TEST_F(WindowTest, FiltersSeeKeysBeforeShortcutsAndTheFocus) {
  struct TabToCommand : QoMessageFilter {
    TabToCommand() : QoMessageFilter(QO_KEY_DOWN) {}
    filter_result Filter(QoMessage* message, QoHandler**) override {
      // Changes the message and lets it go on, so Tab reaches the view through MessageReceived as
      // command 7, not through KeyDown.
      if (message->GetInt32("raw_char") == QO_TAB) message->what = 7;
      return message->GetInt32("raw_char") == 'g' ? QO_SKIP_MESSAGE : QO_DISPATCH_MESSAGE;
    }
  };
  view_->key = [&](std::string bytes) { journal_.Add("key " + bytes); };
  view_->received = [&](QoMessage& message) {
    journal_.Add(message.what == QO_PASTE ? "paste" : "command " + std::to_string(message.what));
  };
  QoWindow* window = Open(view_);
  driver_.Locked(window, [&] {
    window->AddCommonFilter(new TabToCommand);
    window->AddShortcut('F', 0, new QoMessage(8), view_);
    window->AddShortcut('G', 0, new QoMessage(9), view_);
    view_->MakeFocus();
  });
  driver_.Type("é\tf");
  // f finds its shortcut. The filter skips g before its shortcut is looked up, so command 9 never
  // comes. h has no shortcut and gives nothing, not even a key. v becomes a paste, though no
  // shortcut is added for it here.
  for (char key : {'f', 'g', 'h', 'v'}) driver_.PressKey(key, QO_COMMAND_KEY);
  EXPECT_EQ(journal_.Take(), "key é; command 7; key f; command 8; paste");
}

TEST_F(WindowTest, DragsToAnotherWindowAndTakesDropsFromOutside) {
  view_->mouseDown = [&](QoPoint) {
    QoMessage message(QO_SIMPLE_DATA);
    message.AddData("text", QO_TEXT_TYPE, "ours", 4);
    // The press at 120,125 is 10,15 in the view, and the rectangle starts at 5,5, so the drag is
    // held at 5,10: the offset that DropPoint gives the target.
    view_->DragMessage(&message, {5, 5, 40, 40});
  };
  auto* target = new Probe({0, 0, 99, 99});
  target->moved = [&](uint32_t transit, const QoMessage* dragged) {
    if (dragged && transit == QO_ENTERED_VIEW) journal_.Add("entered");
  };
  target->received = [&](QoMessage& message) {
    QoPoint offset;
    entry_ref ref;
    message.FindRef("refs", &ref);
    // Dropped files carry no text, so the ref's name is used: /etc/passwd gives passwd.
    journal_.Add(text_of_message(message).value_or(ref.name) + " at " +
                 Spell(message.DropPoint(&offset)));
    if (message.GetPointer("drag_source") == view_) journal_.Add("held at " + Spell(offset));
  };
  Open(view_);
  Open(target, {400, 100});

  driver_.Drag({120, 125}, {450, 150});
  EXPECT_EQ(journal_.Take(), "entered; ours at 450,150; held at 5,10");
  driver_.DropText({410, 110}, "theirs");
  driver_.DropFiles({420, 120}, {"/etc/passwd"});
  EXPECT_EQ(journal_.Take(), "theirs at 410,110; passwd at 420,120");
}

TEST_F(WindowTest, ViewsFollowResizingAndZoomReturns) {
  auto* corner = new Probe({80, 80, 89, 89}, QO_FOLLOW_RIGHT | QO_FOLLOW_BOTTOM);
  view_->AddChild(corner);
  view_->SetResizingMode(QO_FOLLOW_ALL);
  view_->SetFlags(QO_FRAME_EVENTS);
  view_->resized = [&](QoPoint size) { journal_.Add(Spell(size)); };
  QoWindow* window = Open(view_);
  // Height stops at 220, so the resize to 299 by 500 adds 100 and 21. The view grows to 99 + 100
  // by 99 + 21, which is 199,120. Its child only moves, from 80,80 to 180,101.
  window->SetSizeLimits(150, 1000, 150, 220);
  driver_.Resize(window, 299, 500);
  EXPECT_EQ(journal_.Take(), "199,120");
  EXPECT_EQ(corner->Frame(), QoRect(180, 101, 189, 110));

  const QoRect before = window->Frame();
  window->PostMessage(QO_ZOOM);
  driver_.Settle();
  EXPECT_EQ(window->Bounds(), QoRect(0, 0, 1000, 220));
  window->PostMessage(QO_ZOOM);
  driver_.Settle();
  EXPECT_EQ(window->Frame(), before);
}

TEST_F(WindowTest, AnAlertBlocksItsThreadAndOtherWindowsInput) {
  view_->mouseDown = [&](QoPoint) { journal_.Add("click"); };
  Open(view_);
  // Go blocks until a button is pressed and returns its index, 0 for No, so it needs a thread
  // other than the one that drives the test.
  auto answer = std::async([] { return (new QoAlert(nullptr, "Go on?", "No", "Yes"))->Go(); });
  EXPECT_EQ(driver_.AwaitAlert(), "Go on?");
  driver_.Click({120, 120});
  driver_.AnswerAlert("No");
  EXPECT_EQ(answer.get(), 0);
  EXPECT_EQ(journal_.Take(), "");
  driver_.Click({120, 120});
  EXPECT_EQ(journal_.Take(), "click");
}

// Raised from outside, as the window manager does, a window that an alert blocks brings the alert
// forward, and the keys typed next go to the alert, not nowhere.
TEST_F(WindowTest, AWindowThatAnAlertBlocksBringsTheAlertForward) {
  view_->key = [&](std::string bytes) { journal_.Add("key " + bytes); };
  QoWindow* window = Open(view_);
  driver_.Locked(window, [&] { view_->MakeFocus(); });
  auto answer = std::async([] { return (new QoAlert(nullptr, "Go on?", "No", "Yes"))->Go(); });
  EXPECT_EQ(driver_.AwaitAlert(), "Go on?");
  QoWindow* alert = driver_.ShownAlert();
  driver_.Activate(window);
  EXPECT_TRUE(driver_.Locked(alert, [&] { return alert->IsActive(); }));
  EXPECT_FALSE(driver_.Locked(window, [&] { return window->IsActive(); }));
  driver_.Type("n");
  EXPECT_EQ(journal_.Take(), "");
  driver_.AnswerAlert("No");
  EXPECT_EQ(answer.get(), 0);
  driver_.Activate(window);
  driver_.Type("n");
  EXPECT_EQ(journal_.Take(), "key n");
}

// The keyboard reaches an alert a moment after the alert shows or a blocked window is raised. The
// keys that the blocked window gets meanwhile are the alert's, not lost.
TEST_F(WindowTest, KeysThatReachAWindowThatAnAlertBlocksGoToTheAlert) {
  view_->key = [&](std::string bytes) { journal_.Add("key " + bytes); };
  QoWindow* window = Open(view_);
  driver_.Locked(window, [&] { view_->MakeFocus(); });
  auto answer = std::async([] {
    auto* alert = new QoAlert(nullptr, "Go on?", "No", "Yes");
    alert->SetShortcut(1, 'y');
    return alert->Go();
  });
  EXPECT_EQ(driver_.AwaitAlert(), "Go on?");
  // x answers nothing, then y presses button 1, though both were sent to the blocked window.
  driver_.TypeInto(window, "xy");
  EXPECT_EQ(driver_.ShownAlert(), nullptr);
  if (driver_.ShownAlert()) driver_.AnswerAlert("No");  // not to wait for good
  EXPECT_EQ(answer.get(), 1);
  EXPECT_EQ(journal_.Take(), "");
}

// When the caller has its answer, the alert blocks no other window, though its own thread may still
// be taking it down: input that comes at once would otherwise go to a window that is closing.
TEST_F(WindowTest, AnAlertHasLeftTheScreenWhenItAnswers) {
  // The alert's views die after it has answered; this one holds the rest back until the caller has
  // looked.
  struct Lingering : QoView {
    explicit Lingering(std::shared_future<void> looked)
        : QoView({0, 0, 0, 0}, "lingering", QO_FOLLOW_NONE, 0), looked(std::move(looked)) {}
    // Holds up the alert's teardown until looked is set. If Go waited for that teardown, neither
    // could ever go on.
    ~Lingering() override { looked.wait(); }
    std::shared_future<void> looked;
  };
  std::promise<void> looked;
  QoWindow* shownAfterwards = nullptr;
  auto answer = std::async([&] {
    const int32_t button = (new QoAlert(nullptr, "Go on?", "No", "Yes"))->Go();
    // Must come before set_value, while the teardown is still held up. The test reads the result
    // only after answer.get().
    shownAfterwards = driver_.ShownModal();
    looked.set_value();
    return button;
  });
  EXPECT_EQ(driver_.AwaitAlert(), "Go on?");
  QoWindow* alert = driver_.ShownAlert();
  driver_.Locked(alert, [&] { alert->AddChild(new Lingering(looked.get_future().share())); });
  driver_.AnswerAlert("Yes");
  EXPECT_EQ(answer.get(), 1);
  EXPECT_EQ(shownAfterwards, nullptr);
}

// A window may ask before it has a thread of its own.
TEST_F(WindowTest, AnAlertRunsInsideAWindowsConstructor) {
  struct Asking : QoWindow {
    Asking() : QoWindow({100, 100, 299, 299}, "Asking", QO_TITLED_WINDOW, 0) {
      answer = (new QoAlert("Start", "Open the last project?", "No", "Yes"))->Go();
    }
    // Set before the constructor's body runs, so it doesn't overwrite the answer.
    int32_t answer = -1;
  };
  auto window = std::async([] { return new Asking; });
  EXPECT_EQ(driver_.AwaitAlert(), "Open the last project?");
  driver_.AnswerAlert("Yes");
  QoWindow* asking = window.get();
  EXPECT_EQ(static_cast<Asking*>(asking)->answer, 1);
  asking->Show();
  EXPECT_EQ(driver_.AwaitWindow("Asking"), asking);
}

TEST_F(WindowTest, ASavePanelAnswersWithFolderAndName) {
  view_->received = [&](QoMessage& message) {
    entry_ref folder;
    message.FindRef("directory", &folder);
    journal_.Add(FourCC_Spell(message.what).text + (' ' + folder.name) + ' ' +
                 message.GetString("name"));
  };
  Open(view_);
  QoFilePanel panel(QO_SAVE_PANEL, view_);
  panel.SetSaveText("Untitled");
  panel.Show();
  // Gives the panel as it stood before the answer, hence the name from SetSaveText; the message
  // carries new.c.
  EXPECT_EQ(driver_.AnswerFilePanel({"/usr/lib/new.c"}).name, "Untitled");
  EXPECT_FALSE(panel.IsShowing());
  panel.Show();
  // An empty answer cancels. The panel opens in the folder of the last save, but the message has
  // neither folder nor name, which leaves two blanks after _CNC.
  EXPECT_EQ(driver_.AnswerFilePanel({}).folder, "/usr/lib");
  EXPECT_EQ(journal_.Take(), "SAVE lib new.c; _CNC  ");
}

TEST_F(WindowTest, ALongPopUpMenuScrollsToItsEnd) {
  QoPopUpMenu menu("long");
  for (int i = 0; i < 100; i++) menu.AddItem(new QoMenuItem(std::to_string(i).c_str(), nullptr));
  view_->mouseDown = [&](QoPoint where) {
    // Holds MouseDown until the menu closes, and gives null when nothing is chosen, as after the
    // click at 900,10. That leaves the earlier choice marked.
    const QoMenuItem* item = menu.Go(view_->ConvertToScreen(where));
    journal_.Add(item ? item->Label() : "none");
  };
  Open(view_);
  driver_.Click({120, 120});
  driver_.TurnWheel({130, 300}, 100);
  driver_.ClickMenuItem("99");
  driver_.Click({120, 120});
  driver_.Click({900, 10});
  EXPECT_EQ(journal_.Take(), "99; none");
  EXPECT_EQ(menu.FindMarked(), menu.ItemAt(99));
}

TEST_F(WindowTest, TheClipboardKeepsOtherFieldsUntilItsTextChanges) {
  Open(view_);
  auto hasStyle = [] {
    qo_clipboard->Lock();
    const bool has = qo_clipboard->Data()->HasInt32("style");
    qo_clipboard->Unlock();
    return has;
  };
  qo_clipboard->Lock();
  qo_clipboard->SetText("ours");
  qo_clipboard->Data()->AddInt32("style", 1);
  qo_clipboard->Commit();
  qo_clipboard->Unlock();
  EXPECT_EQ(driver_.ClipboardText(), "ours");
  EXPECT_TRUE(hasStyle());
  // Text from outside replaces the whole content, so the style that went with the old text goes
  // too.
  driver_.SetClipboardText("theirs");
  EXPECT_EQ(qo_clipboard->Text(), "theirs");
  EXPECT_FALSE(hasStyle());
}

TEST_F(WindowTest, WindowsQuitWhileTheyPulseAndOthersDrawInThem) {
  // Stays open throughout, so a count of 1 means that the round's own window is gone.
  Open(view_, {600, 100});
  for (int round = 0; round < 10; round++) {
    std::atomic<int> pulses = 0;
    auto* view = new Probe({0, 0, 99, 99}, QO_FOLLOW_ALL, QO_WILL_DRAW | QO_PULSE_NEEDED);
    view->draw = [view](QoRect) { view->DrawString("Busy", {5, 20}); };
    view->pulse = [&] { pulses++, view->Invalidate(); };
    QoWindow* window = Open(view);
    window->SetPulseRate(200);

    const QoMessenger address(view);
    const std::jthread painter([&] {
      // The messenger gives no looper once the view is gone, which ends the thread; a plain
      // pointer could not tell. The lock is released before the snooze, so the window gets its
      // turn.
      for (; QoLooper* looper = address.LockTarget(); snooze(100)) {
        view->InvertRect(view->Bounds());
        window->ResizeBy(pulses % 2 ? 1 : -1, 0);
        looper->Unlock();
      }
    });
    driver_.WaitFor("pulses", [&] { return pulses > 5; });
    // Odd rounds ask by message; even ones quit the window from this thread under its lock, which
    // goes with the window and so isn't released here.
    if (round % 2) {
      window->PostMessage(QO_QUIT_REQUESTED);
    } else if (window->Lock()) {
      window->Quit();
    }
    // The pulse hook refers to pulses and view on this stack, so the window must go before the
    // round ends.
    driver_.WaitFor("the window to go", [] { return qo_app->CountWindows() == 1; });
  }
}

}  // namespace
