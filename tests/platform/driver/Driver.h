// Drives a program of the kit without a desktop, the way a user would: input goes down the same
// path as the real mouse's and keyboard's. Make the driver before any window or font.
//
// Each action returns when the program has dealt with it. What can't be done, or doesn't happen
// within a generous time, throws, which fails the test.
#pragma once

#include <functional>
#include <future>
#include <thread>

#include "platform/app/Application.h"
#include "platform/display/Display.h"
#include "platform/interface/Window.h"

class Driver {
 public:
  Driver();
  // Ends the program, if it still runs, without asking it.
  ~Driver();

  // The program

  // Makes an application and runs it, in a thread of its own.
  void Launch(std::function<std::unique_ptr<QoApplication>()> make);
  template <class Application>
  void Launch() {
    Launch([] { return std::make_unique<Application>(); });
  }
  void AwaitExit();
  bool Exited();

  // Waits until every window and the application have nothing to do, or wait for the user. Work in
  // other threads needs WaitFor.
  void Settle();
  void WaitFor(const std::string& what, const std::function<bool()>& condition);

  // Returns what a function returns while it holds the lock of a window, or of a view's window.
  template <class Function>
  auto Locked(QoHandler* handler, Function function) {
    const QoAutolock guard(handler->Looper());
    return function();
  }

  // Windows and views

  // A window that shows, or null; AwaitWindow waits for it.
  QoWindow* FindWindow(std::string_view title);
  QoWindow* AwaitWindow(std::string_view title);
  // The windows that show, other than menus, and the modal window, the alert or the file panel
  // that shows, if any, without waiting. A modal window keeps all input from the others.
  std::vector<QoWindow*> ShownWindows();
  QoWindow* ShownModal();
  QoWindow* ShownAlert();
  bool FilePanelShows();
  void Activate(QoWindow* window);
  void ClickCloseBox(QoWindow* window);
  void Resize(QoWindow* window, float width, float height);

  // The first view of a kind that shows and has this name or label.
  template <class View = QoView>
  View* Find(QoWindow* window, std::string_view nameOrLabel) {
    auto isKind = [](QoView* view) { return dynamic_cast<View*>(view) != nullptr; };
    return static_cast<View*>(FindView(window, nameOrLabel, isKind));
  }
  // The text of a string view, a text view or a text control.
  std::string TextOf(QoView* view);

  // The mouse, in screen coordinates. Ask for points before a window gets busy with a press.

  QoPoint PointIn(QoView* view, QoPoint where);
  QoPoint CenterOf(QoView* view);
  void MoveMouse(QoPoint where);
  void Press(QoPoint where, uint32_t button = QO_PRIMARY_MOUSE_BUTTON, int32_t clicks = 1);
  void Release();
  void Click(QoPoint where, uint32_t button = QO_PRIMARY_MOUSE_BUTTON);
  void Click(QoView* view) { Click(CenterOf(view)); }
  void Click(QoWindow* window, std::string_view nameOrLabel) { Click(Find(window, nameOrLabel)); }
  void DoubleClick(QoPoint where);
  // A click whose release doesn't wait for the press to be dealt with. A window that tracks the
  // held button can keep a thread that waits for it busy until the button comes up, which a
  // click that settles in between never sends.
  void QuickClick(QoPoint where);
  void Drag(QoPoint from, QoPoint to);
  void TurnWheel(QoPoint where, float notchesDown);
  // From another program.
  void DropFiles(QoPoint where, std::vector<std::string> paths);
  void DropText(QoPoint where, std::string text);

  // The keyboard, for the active window

  // Holds modifiers down for all input, until they are set again.
  void HoldModifiers(uint32_t modifiers);
  void Type(std::string_view text);
  void PressKey(char character, uint32_t modifiers = 0, int32_t keyCode = QO_FIRST_HOST_KEY);
  // Types into a window that need not be active, as a desktop does while the keyboard moves on to
  // another.
  void TypeInto(QoWindow* window, std::string_view text);

  // Menus

  // Clicks a title in the window's menu bar, and then each of the other labels.
  void ChooseFromMenuBar(QoWindow* window, std::vector<std::string> labels);
  void ClickMenuItem(std::string_view label) { Click(MenuItemCenter(label)); }
  // In the menus that are open.
  QoPoint MenuItemCenter(std::string_view label);
  int32_t CountOpenMenus();
  // The labels of the items that can be chosen in the menus that are open.
  std::vector<std::string> OpenMenuItems();

  // Alerts, panels and the rest of the desktop

  // Waits for an alert and returns its text; AnswerAlert also clicks one of its buttons.
  std::string AwaitAlert();
  std::string AnswerAlert(std::string_view button);
  std::vector<std::string> ButtonLabels(QoWindow* window);
  // Waits for a file panel and returns what it shows; AnswerFilePanel cancels it with no paths.
  FileDialogRequest AwaitFilePanel();
  FileDialogRequest AnswerFilePanel(std::vector<std::string> paths);
  // The file that print dialogs choose from now on; with none they are cancelled.
  void PrintTo(std::optional<std::string> pdfPath);
  std::optional<std::string> ClipboardText();
  void SetClipboardText(const std::string& text);
  int32_t CountBeeps();
  CursorShape Cursor();

  // What the screen shows at a point, also while the window there is busy.
  rgb_color PixelAt(QoPoint where);
  // Writes a PPM picture of a part of the screen, to look at.
  void SaveScreen(QoRect area, const std::string& path);

 private:
  QoView* FindView(QoWindow* window, std::string_view nameOrLabel, bool (*isKind)(QoView*));
  QoWindow* AwaitAlertWindow();
  void Send(DisplayEvent event);
  void SendMouse(DisplayEvent event);
  void SendKey(std::string text, uint32_t modifiers, int32_t keyCode, WindowId window = 0);

  std::future<void> program_;
  QoPoint mouse_;
  uint32_t buttons_ = 0;
  uint32_t modifiers_ = 0;
  WindowId pressedWindow_ = 0;
};
