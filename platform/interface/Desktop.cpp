/*
 * Takes each event from the display, notes it in one shared, locked state, and passes it to
 * whoever should have it. HandleEvent stamps the event with a serial and a time, and NoteMouse or
 * NoteKey records it before Route chooses between a grab, a drag and plain delivery. Deliver puts
 * input in a surface's queue and posts a notice to its window, while activation, frame and close
 * events travel as messages of their own. The functions at the end read or change the same state
 * from other threads under the same lock.
 */
#include "platform/interface/Desktop.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "platform/app/Application.h"
#include "platform/interface/Look.h"
#include "platform/interface/Screen.h"

namespace {

using Kind = DisplayEvent::Kind;

constexpr float kDoubleClickSlop = 4;

struct Drag {
  std::shared_ptr<const QoMessage> message;
  QoRect outline;  // relative to the mouse
  // The window the drag was last above, or 0 for none. ContinueDrag compares it with the present
  // one to know when to send MouseLeft.
  WindowId over = 0;
};

struct Cursor {
  cursor_kind kind = QO_HAND_CURSOR;
  bool hidden = false;
  bool obscured = false;
  // What the display was last told, so that it hears of changes only.
  CursorShape shown = CursorShape::Arrow;
};

struct Desktop {
  Desktop();

  // Recursive because a display without a thread reports from within its operations.
  std::recursive_mutex mutex;
  // These are plain pointers, not owned here. A surface has to leave through Desktop_Remove before
  // it is destroyed.
  std::vector<Surface*> surfaces;  // the front one first
  std::map<DialogId, std::function<void(const DisplayEvent&)>> dialogListeners;
  // The id of the window that has the keyboard, or 0 when none of this program's has.
  WindowId active = 0;

  int64_t serial = 0;
  MouseState mouse;
  QoPoint lastRelease;
  Input lastClick;
  key_info keys;
  Cursor cursor;
  std::optional<Drag> drag;
  InputQueue* grab = nullptr;
};

// The desktop, for as long as the caller holds its lock.
class LockedDesktop {
 public:
  // In an expression such as LockedDesktop()->keys, the temporary holds the lock to the end of the
  // full expression, so the value is copied out under it.
  Desktop* operator->() const { return &desktop_; }
  Desktop& operator*() const { return desktop_; }

 private:
  static Desktop& Shared() {
    // Made on first use and never deleted, so the mutex and the state outlast static destruction,
    // when other threads may still report events.
    static Desktop& desktop = *new Desktop;
    return desktop;
  }

  // Members are initialised in the order of declaration, so the reference has to stand before the
  // lock that uses it.
  Desktop& desktop_ = Shared();
  std::lock_guard<std::recursive_mutex> lock_{desktop_.mutex};
};

template <class Test>
Surface* FindSurface(Desktop& desktop, Test test) {
  // The list runs from front to back, so the first match is the frontmost one.
  const auto found = std::ranges::find_if(desktop.surfaces, test);
  return found == desktop.surfaces.end() ? nullptr : *found;
}

Surface* SurfaceWithId(Desktop& desktop, WindowId id) {
  return FindSurface(desktop, [id](Surface* surface) { return surface->Id() == id; });
}

Surface* SurfaceAt(Desktop& desktop, QoPoint where) {
  return FindSurface(desktop, [where](Surface* surface) {
    const WindowSetup setup = surface->Setup();
    return setup.visible && setup.frame.Contains(where);
  });
}

// The modal window that keeps input from a window, if there is one.
Surface* BlockerOf(Desktop& desktop, const Surface& blocked) {
  // A dialog is never blocked, even by another dialog in front of it. Any other window is blocked
  // by the frontmost visible dialog.
  if (blocked.Setup().role == WindowRole::Dialog) return nullptr;
  return FindSurface(desktop, [](Surface* surface) {
    const WindowSetup setup = surface->Setup();
    return setup.visible && setup.role == WindowRole::Dialog;
  });
}

// Hiding and obscuring both win over the kind, which is kept and comes back when neither applies.
void ShowCursor(Cursor& cursor) {
  const CursorShape shape = cursor.hidden || cursor.obscured  ? CursorShape::Hidden
                            : cursor.kind == QO_I_BEAM_CURSOR ? CursorShape::IBeam
                                                              : CursorShape::Arrow;
  if (std::exchange(cursor.shown, shape) != shape) Display_Get().SetCursor(shape);
}

template <class Value>
void ChangeCursor(Value Cursor::*property, Value value) {
  LockedDesktop desktop;
  desktop->cursor.*property = value;
  ShowCursor(desktop->cursor);
}

void NoteClick(Desktop& desktop, Input& input) {
  const Input& last = desktop.lastClick;
  // `last` refers to desktop.lastClick, so all comparisons must come before that is overwritten at
  // the end.
  const QoPoint moved = input.where - last.where;
  const bool repeats = input.window == last.window && input.buttons == last.buttons &&
                       input.when - last.when <= click_speed() &&
                       std::hypot(moved.x, moved.y) <= kDoubleClickSlop;
  // A count that came with the event stands. Otherwise quick presses of the same buttons in the
  // same window count 1, 2, 3, each measured from the one before it, not from the first.
  if (!input.clicks) input.clicks = repeats ? last.clicks + 1 : 1;
  // mouse.buttons still holds the state before this event. A second button that goes down while
  // the first is held therefore belongs to the same press.
  if (!desktop.mouse.buttons) desktop.mouse.press++;
  desktop.lastClick = input;
}

void NoteMouse(Desktop& desktop, Input& input) {
  // This has to run before mouse.buttons is updated below, since NoteClick needs the old buttons
  // to tell whether a new press begins.
  if (input.kind == Kind::MouseDown) NoteClick(desktop, input);
  if (input.kind == Kind::MouseUp) desktop.lastRelease = input.where;
  desktop.mouse.where = input.where;
  desktop.mouse.buttons = input.buttons;
  desktop.keys.modifiers = input.modifiers;
  input.press = desktop.mouse.press;
  // Any noted mouse event brings back a cursor that obscure_cursor hid. It doesn't undo
  // hide_cursor.
  ChangeCursor(&Cursor::obscured, false);
}

void NoteKey(key_info& keys, const Input& input) {
  // One bit for each key, the highest bit first. Key 10 is in byte 1, with bit 0x80 >> 2 = 0x20.
  const uint8_t bit = 0x80 >> input.key % 8;
  uint8_t& states = keys.key_states[input.key / 8];
  states = input.kind == Kind::KeyDown ? states | bit : states & ~bit;
  keys.modifiers = input.modifiers;
}

// For a moment after a menu has closed, the display still sends input there.
Surface* RecipientOf(Desktop& desktop, const Input& input) {
  Surface* surface = SurfaceWithId(desktop, input.window);
  if (surface && surface->Window()) return surface;
  // When the addressed surface is gone or is a menu, a key goes to the active window and a click
  // to the frontmost surface at that point. Everything else is dropped, which is also how moves
  // end for a drag above no window, whose id is 0.
  if (input.kind == Kind::KeyDown) return SurfaceWithId(desktop, desktop.active);
  const bool isClick = input.kind == Kind::MouseDown || input.kind == Kind::MouseUp;
  return isClick ? SurfaceAt(desktop, input.where) : nullptr;
}

// Queues input for a window and tells it.
void Enqueue(Surface& surface, const Input& input) {
  // False means that this move replaced one still waiting, for which a notice was already posted.
  if (!surface.input.Add(input)) return;
  QoMessage notice(kInputWaiting);
  notice.AddInt64("serial", input.serial);
  surface.Post(notice);
}

void Deliver(Desktop& desktop, const Input& input) {
  Surface* surface = RecipientOf(desktop, input);
  if (!surface) return;
  // Releases and leaves get through to a blocked window, so that it can finish a press or a hover
  // that began before the dialog appeared.
  const bool endsSomething = input.kind == Kind::MouseUp || input.kind == Kind::MouseLeft;
  Surface* blocker = endsSomething ? nullptr : BlockerOf(desktop, *surface);
  if (!blocker) return Enqueue(*surface, input);

  // A click or a key in a blocked window brings forward the window that blocks it.
  if (input.kind == Kind::MouseDown || input.kind == Kind::KeyDown) {
    Display_Get().ActivateWindow(blocker->Id());
  }
  // The keyboard follows a moment later, and the keys typed meanwhile answer the modal window, as
  // those typed after them do.
  if (input.kind == Kind::KeyDown) {
    Input forwarded = input;
    forwarded.window = blocker->Id();
    Enqueue(*blocker, forwarded);
  }
}

// The mouse stays with the window where its button went down, but a drag concerns the one below it.
void ContinueDrag(Desktop& desktop, Input input, bool drop) {
  Drag& drag = *desktop.drag;
  const Surface* below = SurfaceAt(desktop, input.where);
  input.dragged = drag.message;
  // The outline is relative to the mouse. If its left top is (-10, -5), the mouse is 10 right of
  // and 5 below that corner, and the offset is (10, 5).
  input.dragOffset = -drag.outline.LeftTop();
  // std::exchange stores the window now below and returns the previous one. If they differ, the
  // previous one is told that the mouse left before the new one hears of the drag.
  input.window = std::exchange(drag.over, below ? below->Id() : 0);
  if (input.window != drag.over) {
    input.kind = Kind::MouseLeft;
    Deliver(desktop, input);
  }
  input.window = drag.over;
  input.kind = drop ? Kind::Drop : Kind::MouseMoved;
  Deliver(desktop, input);

  Display_Get().SetDragOutline(drop ? QoRect() : drag.outline.OffsetByCopy(input.where));
  // `drag` refers into desktop.drag, so the reset must come after its last use.
  if (drop) desktop.drag.reset();
}

void Route(Desktop& desktop, const Input& input) {
  // A grab comes before everything, even a drag in progress. No notice is posted, as the grab's
  // owner reads the queue itself.
  if (desktop.grab) {
    desktop.grab->Add(input);
  } else if (desktop.drag && input.kind == Kind::MouseMoved) {
    // A move without buttons means that the release went unnoticed, so it counts as the drop.
    ContinueDrag(desktop, input, !input.buttons);
  } else {
    // The release has two readers: the window below gets the drop, and then the window where the
    // press began gets its MouseUp.
    if (desktop.drag && input.kind == Kind::MouseUp) ContinueDrag(desktop, input, true);
    Deliver(desktop, input);
  }
}

// What another program drags, as a message.
void AttachForeignDrag(Input& input) {
  auto message = std::make_shared<QoMessage>(QO_SIMPLE_DATA);
  for (const std::string& path : input.paths) {
    entry_ref ref;
    // Paths that can't be turned into a ref are left out, and the rest of the drag goes on.
    if (get_ref_for_path(path.c_str(), &ref) == QO_OK) message->AddRef("refs", &ref);
  }
  if (!input.text.empty()) {
    message->AddData("text/plain", QO_MIME_TYPE, input.text.data(), input.text.size());
  }
  input.dragged = message;
  // From here on the move looks like one of a drag within the program. Since this happens before
  // NoteMouse, the shared mouse state shows the primary button held as well.
  if (input.kind == Kind::DragMoved) {
    input.kind = Kind::MouseMoved;
    input.buttons = QO_PRIMARY_MOUSE_BUTTON;
  }
}

void PostActivation(const QoMessenger& target, uint32_t what, bool active) {
  QoMessage message(what);
  message.AddBool("active", active);
  target.SendMessage(&message);
}

void NoteActivation(Desktop& desktop, Surface& surface, bool active) {
  if (active) {
    desktop.active = surface.Id();
    Desktop_BringToFront(&surface);
  } else if (desktop.active == surface.Id()) {
    desktop.active = 0;
    desktop.keys = {};  // their release will go unseen
  }
  PostActivation(surface.Owner(), kWindowActivated, active);
}

void HandleWindowEvent(Desktop& desktop, const Input& input) {
  Surface* surface = SurfaceWithId(desktop, input.window);
  if (!surface) return;
  const bool closesMenus =
      input.kind == Kind::CloseRequested || (input.kind == Kind::Deactivated && surface->Window());
  // An open menu closes when a window of the program loses activation or is asked to close. The
  // deactivation of a surface without a window doesn't count.
  if (desktop.grab && closesMenus) desktop.grab->Add(input);
  if (!surface->Window()) return;

  if (input.kind == Kind::Frame) {
    QoMessage message(kFrameChanged);
    message.AddRect("frame", input.frame);
    message.AddInt32("serial", input.frameSerial);
    surface->Post(message);
  } else if (input.kind != Kind::CloseRequested) {
    const bool active = input.kind == Kind::Activated;
    NoteActivation(desktop, *surface, active);
    // A blocked window that the window manager raises brings the modal one along, which takes
    // the keys: typed into the blocked one, they would go nowhere that the user can see.
    if (Surface* blocker = active ? BlockerOf(desktop, *surface) : nullptr) {
      Display_Get().ActivateWindow(blocker->Id());
    }
  } else if (!BlockerOf(desktop, *surface)) {
    // A request to close a blocked window is ignored while the dialog is open.
    surface->Post(QoMessage(QO_QUIT_REQUESTED));
  }
}

void HandleEvent(const DisplayEvent& event) {
  LockedDesktop desktop;
  // The serial grows under the lock, so its order is the order in which events are handled.
  Input input{event, ++desktop->serial, system_time()};
  switch (event.kind) {
    case Kind::DragMoved:
    case Kind::Drop: AttachForeignDrag(input); [[fallthrough]];
    case Kind::MouseDown:
    case Kind::MouseUp:
    case Kind::MouseMoved:
    case Kind::Wheel: NoteMouse(*desktop, input); [[fallthrough]];
    // MouseLeft skips NoteMouse, so the last known position and buttons stay as they were.
    case Kind::MouseLeft: Route(*desktop, input); break;
    case Kind::KeyDown:
    case Kind::KeyUp:
      NoteKey(desktop->keys, input);
      // Releases and keys without text only update the key states; no window gets them as input.
      if (event.kind == Kind::KeyDown && !event.text.empty()) Route(*desktop, input);
      break;
    case Kind::Activated:
    case Kind::Deactivated:
    case Kind::Frame:
    case Kind::CloseRequested: HandleWindowEvent(*desktop, input); break;
    case Kind::ApplicationActivated:
    case Kind::ApplicationDeactivated:
      PostActivation(QoApplication::Messenger(), QO_APP_ACTIVATED,
                     event.kind == Kind::ApplicationActivated);
      break;
    case Kind::ScreenChanged:
      for (Surface* surface : desktop->surfaces) surface->Post(QoMessage(kScreenChanged));
      break;
    case Kind::FileDialogChanged:
    case Kind::FilesChosen:
      if (desktop->dialogListeners.contains(event.window)) {
        desktop->dialogListeners[event.window](event);
      }
      break;
  }
}

Desktop::Desktop() { Display_SetListener(HandleEvent); }

}  // namespace

void Desktop_Add(Surface* surface) { LockedDesktop()->surfaces.push_back(surface); }

void Desktop_Remove(Surface* surface) {
  LockedDesktop desktop;
  std::erase(desktop->surfaces, surface);
  // Without an active window, modifiers() asks the display instead of relying on the noted keys,
  // so both are reset together.
  if (desktop->active != surface->Id()) return;
  desktop->active = 0;
  desktop->keys = {};
}

void Desktop_ForEachSurface(const std::function<void(Surface&)>& visit) {
  LockedDesktop desktop;
  // The lock is recursive and doesn't stop `visit` itself from changing the list, so `visit` must
  // not add, remove or reorder surfaces.
  for (Surface* surface : desktop->surfaces) visit(*surface);
}

void Desktop_BringToFront(Surface* surface) {
  LockedDesktop desktop;
  std::erase(desktop->surfaces, surface);
  desktop->surfaces.insert(desktop->surfaces.begin(), surface);
}

MouseState Desktop_Mouse(std::optional<int64_t> press) {
  LockedDesktop desktop;
  // If press 7 is asked about while the counter is at 8, that press is over, and the answer is the
  // last release with no buttons down.
  if (!press || *press == desktop->mouse.press) return desktop->mouse;
  return {desktop->lastRelease, 0, *press};
}

QoPoint Desktop_LastPress() { return LockedDesktop()->lastClick.where; }

int64_t Desktop_InputSerial() { return LockedDesktop()->serial; }

void Desktop_BeginDrag(const QoMessage& message, QoRect outline) {
  LockedDesktop desktop;
  // The outline is tied to where the button went down, not to where the mouse is now. An outline
  // at (100, 100) gripped at (110, 105) is kept as (-10, -5), and drawn at (120, 100) once the
  // mouse is at (130, 105).
  const QoPoint grip = desktop->lastClick.where;
  desktop->drag = {std::make_shared<QoMessage>(message), outline.OffsetByCopy(-grip)};

  // The mouse has moved on since, and may even have been released.
  const MouseState& mouse = desktop->mouse;
  const DisplayEvent now{.where = mouse.buttons ? mouse.where : desktop->lastRelease,
                         .buttons = mouse.buttons,
                         .modifiers = desktop->keys.modifiers};
  // An input made up from the noted state starts the drag at once, without waiting for the next
  // move. If the button is already up, this same call drops at the place of the last release.
  ContinueDrag(*desktop, {now, ++desktop->serial, system_time()}, !mouse.buttons);
}

InputGrab::InputGrab(InputQueue& queue) : queue_(queue) {
  LockedDesktop desktop;
  // The earlier grab is told to close through its own queue before it is replaced.
  if (desktop->grab) desktop->grab->Add({{.kind = Kind::CloseRequested}});
  desktop->grab = &queue;
}

// Input that the grab took but didn't use goes where it would have gone.
InputGrab::~InputGrab() {
  LockedDesktop desktop;
  // A newer grab may have taken over since, and it must stay. Clearing comes before emptying the
  // queue, so that nothing more is added to it.
  if (desktop->grab == &queue_) desktop->grab = nullptr;
  std::vector<Input> unused;
  while (auto input = queue_.TakeUpTo(INT64_MAX)) unused.push_back(*input);
  for (const Input& input : unused) Deliver(*desktop, input);
}

void Desktop_ListenToDialog(DialogId dialog, std::function<void(const DisplayEvent&)> listener) {
  LockedDesktop desktop;
  // Listeners run under this same lock, so once this returns, the old one isn't running in another
  // thread.
  desktop->dialogListeners.erase(dialog);
  if (listener) desktop->dialogListeners[dialog] = std::move(listener);
}

QoRect screen_frame() { return Display_Get().ScreenFrame(); }

void set_cursor(cursor_kind cursor) { ChangeCursor(&Cursor::kind, cursor); }
void hide_cursor() { ChangeCursor(&Cursor::hidden, true); }
void show_cursor() { ChangeCursor(&Cursor::hidden, false); }
void obscure_cursor() { ChangeCursor(&Cursor::obscured, true); }
bool is_cursor_hidden() { return LockedDesktop()->cursor.hidden; }

void beep() { Display_Get().Beep(); }
rgb_color keyboard_navigation_color() { return Look::kAccent; }

key_info get_key_info() { return LockedDesktop()->keys; }

uint32_t modifiers() {
  // Only the active window hears of keys.
  const bool informed = LockedDesktop()->active != 0;
  // Without an active window the noted modifiers may be out of date, so the display is asked. If
  // it has no answer, the noted ones serve after all.
  const auto queried = informed ? std::nullopt : Display_Get().QueryModifiers();
  return queried.value_or(get_key_info().modifiers);
}

char key_map_character(int32_t key, bool shifted) {
  const auto* found = std::ranges::find(kKeypadKeys, key, &KeypadKey::code);
  // Only keys in the keypad table have a character here; others give the null character.
  if (found == std::end(kKeypadKeys)) return '\0';
  return shifted ? found->shifted : found->plain;
}
