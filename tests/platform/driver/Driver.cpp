/*
 * Works a program the way a user would, in the same process and on an offscreen display: it
 * reports input events, waits until the program has come to rest, then reads what is shown. Launch
 * runs the application on a thread of its own while the test's thread drives it. Mouse events pass
 * through SendMouse, which keeps position, buttons and pressed window in step, and all events
 * leave through Send, which adds the held modifiers. Actions such as a click end in Settle, which
 * polls the loopers until they are idle. Waits that last too long throw.
 */
#include "tests/platform/driver/Driver.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

#include "platform/display/Utf8.h"
#include "platform/interface/Desktop.h"
#include "platform/interface/Menu.h"
#include "platform/interface/TextView.h"
#include "tests/platform/driver/OffscreenDisplay.h"

namespace {

using Kind = DisplayEvent::Kind;
using Notes = OffscreenDisplay::Notes;

// Both times are in microseconds: a wait gives up after 60 seconds and looks again every
// millisecond.
constexpr bigtime_t kPatience = 60000000;
constexpr bigtime_t kPollTime = 1000;
constexpr int kDragSteps = 4;

OffscreenDisplay& Offscreen() { return OffscreenDisplay::Installed(); }

// A surface that shows, as it was when it was listed.
struct Shown {
  WindowId id;
  QoWindow* window;
  WindowSetup setup;
};

// The result keeps the order in which the desktop visits its surfaces. Callers such as FindWindow
// and SendMouse take the first entry, so that order decides between several matches.
template <class Test>
std::vector<Shown> ListShown(Test test) {
  std::vector<Shown> found;
  Desktop_ForEachSurface([&](Surface& surface) {
    const WindowSetup setup = surface.Setup();
    if (setup.visible && test(setup)) found.push_back({surface.Id(), surface.Window(), setup});
  });
  return found;
}

std::vector<Shown> ListWithRole(WindowRole role) {
  return ListShown([role](const WindowSetup& setup) { return setup.role == role; });
}

// A looper that hasn't started is idle. Behind a modal window, one that can't be locked is taken to
// wait for it, and so is one whose thread waits for an alert's answer. A window that has quit is
// busy until it has left the screen.
bool IsIdle(const QoMessenger& address, bool mayAwaitModal) {
  QoLooper* looper = nullptr;
  address.Target(&looper);
  // The short timeout keeps one busy looper from blocking the poll. Getting the lock also means
  // that the looper isn't in the middle of a message.
  const status_t status = looper ? looper->LockWithTimeout(kPollTime) : QO_BAD_VALUE;
  if (status == QO_TIMED_OUT) return mayAwaitModal;
  // With the target gone, only the application counts as idle, since it may have ended. A window's
  // surface without a looper is still on its way out.
  if (status != QO_OK) return address == QoApplication::Messenger();
  const bool idle = looper->Thread() < 0 || !looper->HasQueuedMessage(QO_ANY_TYPE) ||
                    (mayAwaitModal && looper->AwaitsAlert());
  looper->Unlock();
  return idle;
}

bool AllIdle() {
  const std::vector<Shown> modal = ListWithRole(WindowRole::Dialog);
  // The application comes first, then the owner of each surface that has a window. The first
  // dialog is the one window that gets no allowance for waiting on a modal window, because the
  // others wait for it.
  std::vector<std::pair<QoMessenger, bool>> loopers = {
      {QoApplication::Messenger(), !modal.empty()}};
  Desktop_ForEachSurface([&](Surface& surface) {
    // A window that tracks the mouse may keep its thread busy until more input comes. It is passed
    // over when it awaits input or has already polled the latest, or Settle would never end during
    // a press.
    const bool followsMouse =
        surface.input.IsAwaited() || surface.polledSerial == Desktop_InputSerial();
    if (!surface.Window() || followsMouse) return;
    loopers.push_back({surface.Owner(), !modal.empty() && modal[0].id != surface.Id()});
  });
  return std::ranges::all_of(loopers,
                             [](auto& entry) { return IsIdle(entry.first, entry.second); });
}

// Goes depth first, and a parent that matches wins over its children. A hidden view is skipped
// together with everything inside it.
QoView* Search(const std::vector<QoView*>& views, std::string_view text, bool (*isKind)(QoView*)) {
  for (QoView* view : views) {
    if (view->IsHidden()) continue;
    auto* control = dynamic_cast<QoControl*>(view);
    if (isKind(view) && (view->Name() == text || (control && control->Label() == text)))
      return view;
    if (QoView* found = Search(view->Children(), text, isKind)) return found;
  }
  return nullptr;
}

// A null menu has no items to visit and gives nullopt, so callers can pass the result of a failed
// cast or a missing menu bar.
std::optional<QoPoint> ItemCenter(const QoMenu* menu, std::string_view label) {
  for (int32_t index = 0; menu && index < menu->CountItems(); index++) {
    const QoMenuItem* item = menu->ItemAt(index);
    if (item->Label() == label) return menu->ConvertToScreen(item->Frame().Center());
  }
  return std::nullopt;
}

[[noreturn]] void FailToFind(const char* kind, std::string_view text) {
  throw std::runtime_error(std::string("no ") + kind + " \"" + std::string(text) + "\"");
}

}  // namespace

Driver::Driver() {
  // Programs of other tests, which run at the same time, must not find this one by its signature.
  static const int session = setenv("QOOS_SESSION", ("test" + std::to_string(getpid())).c_str(), 0);
  (void)session;
  // The display is shared by the drivers of one test program, so beeps, dialogs and other notes of
  // an earlier test are cleared here.
  Offscreen().WithNotes([](Notes& notes) { notes = {}; });
  Desktop_Mouse();
  SendMouse({.kind = Kind::MouseMoved});
}

// A test that failed may have left a button down, a menu open or an alert up.
Driver::~Driver() {
  buttons_ = 0;
  // With no button held, SendMouse sends this to the window that was pressed and then forgets that
  // window. Nothing in this destructor calls Settle, because a wait can throw and an exception
  // leaving a destructor ends the program.
  SendMouse({.kind = Kind::MouseUp, .where = mouse_});
  for (const Shown& menu : ListWithRole(WindowRole::Popup)) Send({Kind::CloseRequested, menu.id});
  for (const Shown& modal : ListWithRole(WindowRole::Dialog)) {
    if (modal.window->Lock()) modal.window->Quit();
  }
  // This comes last and lets Run return. The future from std::async blocks in its own destructor
  // until the program's thread is done.
  if (QoLooper* application = QoApplication::Messenger().LockTarget()) application->Quit();
}

void Driver::Launch(std::function<std::unique_ptr<QoApplication>()> make) {
  // The flag is shared because the program's thread may still set it after a failed wait has
  // thrown out of this function.
  const auto made = std::make_shared<std::atomic<bool>>();
  program_ = std::async(std::launch::async, [=] {
    const std::unique_ptr<QoApplication> application = make();
    *made = true;
    application->Run();
  });
  // An alert counts as a start, since a program can put one up before its application runs.
  // Otherwise the application must have been made, and either its looper has a thread or it can no
  // longer be reached because it has already ended.
  WaitFor("the application to start", [&] {
    if (!ListWithRole(WindowRole::Dialog).empty()) return true;
    QoLooper* application = nullptr;
    return *made &&
           (!QoApplication::Messenger().Target(&application) || application->Thread() >= 0);
  });
  Settle();
}

void Driver::AwaitExit() {
  WaitFor("the program to end", [this] { return Exited(); });
}

// A wait of zero seconds only asks for the state. Launch must have been called before, as a future
// without a task may not be waited on.
bool Driver::Exited() {
  return program_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Twice, since one looper may have woken another that was already seen idle.
void Driver::Settle() {
  WaitFor("the program to settle", [] { return AllIdle() && AllIdle(); });
}

// The condition is tested before the clock, so one that already holds costs no sleep. It can run
// many times, and callers use that to store what they find on the way.
void Driver::WaitFor(const std::string& what, const std::function<bool()>& condition) {
  for (const bigtime_t start = system_time(); !condition(); snooze(kPollTime)) {
    if (system_time() - start > kPatience) throw std::runtime_error("waited in vain for " + what);
  }
}

QoWindow* Driver::FindWindow(std::string_view title) {
  const auto found = ListShown([title](const WindowSetup& setup) { return setup.title == title; });
  return found.empty() ? nullptr : found[0].window;
}

QoWindow* Driver::AwaitWindow(std::string_view title) {
  QoWindow* window = nullptr;
  WaitFor("the window " + std::string(title), [&] { return window = FindWindow(title); });
  Settle();
  return window;
}

void Driver::Activate(QoWindow* window) {
  Offscreen().ActivateWindow(window->ScreenSurface().Id());
  Settle();
}

void Driver::ClickCloseBox(QoWindow* window) {
  Send({Kind::CloseRequested, window->ScreenSurface().Id()});
  Settle();
}

void Driver::Resize(QoWindow* window, float width, float height) {
  // The size is held within the window's own limits: with a minimum width of 100, asking for 50
  // gives 100. The top left corner stays where it is, and the serial of the setup that was read
  // goes along with the new frame.
  const WindowSetup setup = window->ScreenSurface().Setup();
  const QoPoint size(std::clamp(width, setup.minimum.x, setup.maximum.x),
                     std::clamp(height, setup.minimum.y, setup.maximum.y));
  Send({.kind = Kind::Frame,
        .window = window->ScreenSurface().Id(),
        .frame = {setup.frame.LeftTop(), setup.frame.LeftTop() + size},
        .frameSerial = setup.frameSerial});
  Settle();
}

// The search runs under the window's lock, since the program may be changing its views. A view
// that isn't found throws, so callers needn't check for null.
QoView* Driver::FindView(QoWindow* window, std::string_view nameOrLabel, bool (*isKind)(QoView*)) {
  QoView* view = Locked(window, [&] { return Search(window->Children(), nameOrLabel, isKind); });
  if (!view) FailToFind("view", nameOrLabel);
  return view;
}

std::string Driver::TextOf(QoView* view) {
  // The text is copied into a string before the lock is released. The last cast is to a reference,
  // so a view of another kind throws std::bad_cast.
  return Locked(view, [view]() -> std::string {
    if (auto* label = dynamic_cast<QoStringView*>(view)) return label->Text();
    if (auto* text = dynamic_cast<QoTextView*>(view)) return text->Text();
    return dynamic_cast<QoTextControl&>(*view).Text();
  });
}

QoPoint Driver::PointIn(QoView* view, QoPoint where) {
  return Locked(view, [&] { return view->ConvertToScreen(where); });
}

QoPoint Driver::CenterOf(QoView* view) {
  return Locked(view, [&] { return view->ConvertToScreen(view->Bounds().Center()); });
}

void Driver::Send(DisplayEvent event) {
  // The held keys are added to those the event already has, so the shift that SendKey sets for a
  // capital survives.
  event.modifiers |= modifiers_;
  Display_Report(event);
}

// As on a desktop, the mouse stays with the window where its button went down.
void Driver::SendMouse(DisplayEvent event) {
  // The point is rounded to a whole pixel first, so that the hit test, the event and the
  // remembered position agree.
  mouse_ = event.where = round_rect({event.where, event.where}).LeftTop();
  const auto below =
      ListShown([&](const WindowSetup& setup) { return setup.frame.Contains(mouse_); });
  // A pressed window comes before the one under the pointer. Press in window 3 and move over
  // window 5, and the moves still go to 3. On release buttons_ is already 0, so the event goes to
  // 3 and only then is the window forgotten. Callers must therefore set buttons_ before they call
  // this.
  event.window = pressedWindow_ ? pressedWindow_ : below.empty() ? 0 : below[0].id;
  event.buttons = buttons_;
  pressedWindow_ = buttons_ ? event.window : 0;
  // A menu's surface that has no window takes the click without being made active.
  const bool activates = event.kind == Kind::MouseDown && !below.empty() && below[0].window;
  if (activates) Offscreen().ActivateWindow(event.window);
  Send(event);
}

void Driver::MoveMouse(QoPoint where) {
  SendMouse({.kind = Kind::MouseMoved, .where = where});
  Settle();
}

// The pointer arrives and the program settles before the button goes down, so the view under it
// has seen the mouse enter first.
void Driver::Press(QoPoint where, uint32_t button, int32_t clicks) {
  MoveMouse(where);
  buttons_ = button;
  SendMouse({.kind = Kind::MouseDown, .where = where, .clicks = clicks});
  Settle();
}

void Driver::Release() {
  buttons_ = 0;
  SendMouse({.kind = Kind::MouseUp, .where = mouse_});
  Settle();
}

void Driver::Click(QoPoint where, uint32_t button) {
  Press(where, button);
  Release();
}

// Programs that time clicks themselves must see these two together, so nothing waits in between.
void Driver::DoubleClick(QoPoint where) {
  MoveMouse(where);
  for (int32_t clicks : {1, 2}) {
    buttons_ = QO_PRIMARY_MOUSE_BUTTON;
    SendMouse({.kind = Kind::MouseDown, .where = where, .clicks = clicks});
    buttons_ = 0;
    SendMouse({.kind = Kind::MouseUp, .where = where});
  }
  Settle();
}

// Unlike Click, this doesn't wait between down and up, so the release may already be queued when
// the program handles the press.
void Driver::QuickClick(QoPoint where) {
  MoveMouse(where);
  buttons_ = QO_PRIMARY_MOUSE_BUTTON;
  SendMouse({.kind = Kind::MouseDown, .where = where, .clicks = 1});
  buttons_ = 0;
  SendMouse({.kind = Kind::MouseUp, .where = where});
  Settle();
}

void Driver::Drag(QoPoint from, QoPoint to) {
  Press(from);
  for (int step = 1; step <= kDragSteps; step++) {
    // Dragging from x = 0 to x = 100 stops at 25, 50, 75 and 100. The last part is exactly 1, so
    // the drag ends on the target before the button is released.
    const float part = float(step) / kDragSteps;
    MoveMouse(from + QoPoint((to.x - from.x) * part, (to.y - from.y) * part));
  }
  Release();
}

void Driver::TurnWheel(QoPoint where, float notchesDown) {
  SendMouse({.kind = Kind::Wheel, .where = where, .wheel = {0, notchesDown}});
  Settle();
}

void Driver::DropFiles(QoPoint where, std::vector<std::string> paths) {
  // The drag is shown over the spot before the drop, and both events carry the same paths.
  for (Kind kind : {Kind::DragMoved, Kind::Drop})
    SendMouse({.kind = kind, .where = where, .paths = paths});
  Settle();
}

void Driver::DropText(QoPoint where, std::string text) {
  for (Kind kind : {Kind::DragMoved, Kind::Drop})
    SendMouse({.kind = kind, .where = where, .text = text});
  Settle();
}

void Driver::HoldModifiers(uint32_t modifiers) {
  modifiers_ = modifiers;
  // This event names no key: it only tells the program at once which modifiers are now held.
  Send({.kind = Kind::KeyUp});
}

void Driver::SendKey(std::string text, uint32_t modifiers, int32_t keyCode, WindowId window) {
  // Only the first character of the text decides key and shift. "A" is sent with the shift key and
  // a raw character of 'a', while the text stays "A".
  std::string_view rest = text;
  const char32_t character = Utf8_Take(rest);
  const bool isCapital = character >= 'A' && character <= 'Z';
  DisplayEvent event{.kind = Kind::KeyDown,
                     .window = window ? window : Offscreen().ActiveWindow(),
                     .modifiers = modifiers | (isCapital ? QO_SHIFT_KEY : 0),
                     .key = keyCode,
                     .rawChar = isCapital ? std::tolower(character) : int32_t(character),
                     .text = text};
  Send(event);
  Settle();
  // The release goes to the window that got the press, even if the key has made another one
  // active. Nothing settles after it.
  Send({.kind = Kind::KeyUp, .window = event.window, .key = keyCode});
}

void Driver::Type(std::string_view text) { TypeInto(nullptr, text); }

void Driver::TypeInto(QoWindow* window, std::string_view text) {
  const WindowId id = window ? window->ScreenSurface().Id() : 0;
  // At each turn text starts at the current character and rest just after it, so the difference in
  // size is that character's bytes. For "é!" these are 3 - 1 = 2 bytes, then 1. Without a window
  // the id is 0, and each key goes to whichever window is active at that moment.
  for (std::string_view rest = text; !rest.empty(); text = rest) {
    Utf8_Take(rest);
    SendKey(std::string(text.substr(0, text.size() - rest.size())), 0, QO_FIRST_HOST_KEY, id);
  }
}

void Driver::PressKey(char character, uint32_t modifiers, int32_t keyCode) {
  SendKey({character}, modifiers, keyCode);
}

void Driver::ChooseFromMenuBar(QoWindow* window, std::vector<std::string> labels) {
  // An empty list of labels throws here, from at().
  const auto title = Locked(window, [&] { return ItemCenter(window->KeyMenuBar(), labels.at(0)); });
  if (!title) FailToFind("menu", labels[0]);
  Click(*title);
  for (size_t i = 1; i < labels.size(); i++) {
    // A click would choose an item that has both a submenu and a message.
    const QoPoint item = MenuItemCenter(labels[i]);
    if (i + 1 == labels.size()) return Click(item);
    MoveMouse(item);
    // At i = 1 this waits for two open menus, the first one and the submenu under the pointer.
    // Idle loopers alone don't show that the submenu has opened.
    WaitFor("the menu " + labels[i], [&] { return size_t(CountOpenMenus()) > i; });
    Settle();
  }
}

QoPoint Driver::MenuItemCenter(std::string_view label) {
  std::optional<QoPoint> center;
  Desktop_ForEachSurface([&](Surface& surface) {
    // A surface whose root isn't a menu yields a null cast and so no center, and the search goes
    // on. The first match is kept.
    if (!center) center = ItemCenter(dynamic_cast<QoMenu*>(surface.Root()), label);
  });
  if (!center) FailToFind("open menu with", label);
  return *center;
}

int32_t Driver::CountOpenMenus() { return ListWithRole(WindowRole::Popup).size(); }

std::vector<std::string> Driver::OpenMenuItems() {
  std::vector<std::string> labels;
  Desktop_ForEachSurface([&](Surface& surface) {
    const auto* menu = dynamic_cast<QoMenu*>(surface.Root());
    for (int32_t index = 0; menu && index < menu->CountItems(); index++) {
      const QoMenuItem* item = menu->ItemAt(index);
      // Only items that can be chosen right away are listed: disabled ones, those that lead to a
      // submenu and those with an empty label are left out.
      if (item->IsEnabled() && !item->Submenu() && *item->Label()) labels.push_back(item->Label());
    }
  });
  return labels;
}

// A surface may still show a window that has gone: only those that can be locked count.
std::vector<QoWindow*> Driver::ShownWindows() {
  std::vector<std::pair<QoMessenger, QoWindow*>> shown;
  Desktop_ForEachSurface([&](Surface& surface) {
    const WindowSetup setup = surface.Setup();
    if (setup.visible && setup.role != WindowRole::Popup && surface.Window())
      shown.emplace_back(surface.Owner(), surface.Window());
  });
  std::vector<QoWindow*> windows;
  for (const auto& [owner, window] : shown) {
    if (QoLooper* looper = owner.LockTarget()) {
      // The window is returned only if its messenger still leads to that very looper. LockTarget
      // has locked it in either case, so the unlock stays outside the test.
      if (looper == window) windows.push_back(window);
      looper->Unlock();
    }
  }
  return windows;
}

QoWindow* Driver::ShownModal() {
  const std::vector<Shown> modal = ListWithRole(WindowRole::Dialog);
  return modal.empty() ? nullptr : modal[0].window;
}

QoWindow* Driver::ShownAlert() {
  QoWindow* modal = ShownModal();
  // A dialog too busy to be locked counts as no alert for now, and AwaitAlertWindow simply asks
  // again.
  if (!modal || modal->LockWithTimeout(kPollTime) != QO_OK) return nullptr;
  // The icon view sets an alert apart from other dialogs.
  QoWindow* alert = modal->FindView("_alert_icon_") ? modal : nullptr;
  modal->Unlock();
  return alert;
}

bool Driver::FilePanelShows() {
  return Offscreen().WithNotes([](Notes& notes) { return !notes.fileDialogs.empty(); });
}

QoWindow* Driver::AwaitAlertWindow() {
  QoWindow* alert = nullptr;
  WaitFor("an alert", [&] { return alert = ShownAlert(); });
  Settle();
  return alert;
}

std::string Driver::AwaitAlert() { return TextOf(Find(AwaitAlertWindow(), "text")); }

std::string Driver::AnswerAlert(std::string_view button) {
  // The text has to be read before the click, which may take the alert away.
  const std::string text = AwaitAlert();
  Click(AwaitAlertWindow(), button);
  return text;
}

std::vector<std::string> Driver::ButtonLabels(QoWindow* window) {
  return Locked(window, [&] {
    std::vector<std::string> labels;
    // The views are walked with a stack, so they come in no useful order and the labels are sorted
    // at the end. Hidden buttons are included, unlike in Search.
    std::vector<QoView*> views = window->Children();
    while (!views.empty()) {
      QoView* view = views.back();
      views.pop_back();
      if (auto* button = dynamic_cast<QoButton*>(view)) labels.push_back(button->Label());
      views.insert(views.end(), view->Children().begin(), view->Children().end());
    }
    std::sort(labels.begin(), labels.end());
    return labels;
  });
}

FileDialogRequest Driver::AwaitFilePanel() {
  WaitFor("a file panel", [] {
    return Offscreen().WithNotes([](Notes& notes) { return !notes.fileDialogs.empty(); });
  });
  return Offscreen().WithNotes([](Notes& notes) { return notes.fileDialogs.rbegin()->second; });
}

FileDialogRequest Driver::AnswerFilePanel(std::vector<std::string> paths) {
  const FileDialogRequest request = AwaitFilePanel();
  const DialogId id =
      Offscreen().WithNotes([](Notes& notes) { return notes.fileDialogs.rbegin()->first; });
  // No paths means that the panel was cancelled. A panel that doesn't hide when done stays open
  // after a choice, so it can be answered again.
  if (paths.empty() || request.hideWhenDone) Offscreen().CloseFileDialog(id);
  // The folder is the first path up to its last slash: "/tmp/a/b.txt" gives "/tmp/a". A cancelled
  // panel reports the folder it was opened with.
  const std::string folder =
      paths.empty() ? request.folder : paths[0].substr(0, paths[0].rfind('/'));
  Send({.kind = Kind::FilesChosen,
        .window = id,
        .text = folder,
        .paths = paths,
        .frame = request.frame});
  Settle();
  return request;
}

void Driver::PrintTo(std::optional<std::string> pdfPath) {
  Offscreen().WithNotes([&](Notes& notes) { notes.printFile = pdfPath; });
}

std::optional<std::string> Driver::ClipboardText() { return Offscreen().ClipboardText(); }
void Driver::SetClipboardText(const std::string& text) { Offscreen().SetClipboardText(text); }

int32_t Driver::CountBeeps() {
  // Counts from the start of this driver, whose constructor clears the notes.
  return Offscreen().WithNotes([](Notes& notes) { return notes.beeps; });
}

CursorShape Driver::Cursor() {
  return Offscreen().WithNotes([](Notes& notes) { return notes.cursor; });
}

rgb_color Driver::PixelAt(QoPoint where) {
  std::optional<rgb_color> color;
  Desktop_ForEachSurface([&](Surface& surface) {
    const WindowSetup setup = surface.Setup();
    // The first visible surface that contains the point decides, and later ones are ignored. Its
    // color is read in its own coordinates: (110, 70) in a frame that starts at (100, 50) is (10,
    // 20). A point outside all of them gets the default color.
    if (color || !setup.visible || !setup.frame.Contains(where)) return;
    color = surface.ShownColorAt(where - setup.frame.LeftTop());
  });
  return color.value_or(rgb_color{});
}

void Driver::SaveScreen(QoRect area, const std::string& path) {
  std::ofstream file(path, std::ios::binary);
  // Writes a binary PPM image with three bytes for each pixel. Both edges of a rectangle belong to
  // it, so one from 0 to 99 has a width of 99 but 100 columns, which is also why the loops run up
  // to and including right and bottom.
  file << "P6 " << area.Width() + 1 << ' ' << area.Height() + 1 << " 255\n";
  for (float y = area.top; y <= area.bottom; y++) {
    for (float x = area.left; x <= area.right; x++) {
      const rgb_color color = PixelAt({x, y});
      file << color.red << color.green << color.blue;
    }
  }
}
