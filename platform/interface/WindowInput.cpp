// A window turns each input into a message for one view, and, after the filters, that message into
// a call of one of the view's hooks.
#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/interface/Controls.h"
#include "platform/interface/Desktop.h"
#include "platform/interface/Menu.h"
#include "platform/interface/Window.h"

namespace {

using Kind = DisplayEvent::Kind;

struct EditingKey {
  char key;
  uint32_t what;
};

// In lower case, to match what PlainKey gives for a letter.
constexpr EditingKey kEditingKeys[] = {
    {'x', QO_CUT}, {'c', QO_COPY}, {'v', QO_PASTE}, {'a', QO_SELECT_ALL}};

// Starts a message afresh, from what is dragged if anything is.
void Describe(QoMessage& message, uint32_t what, const Input& input) {
  // During a drag the message starts as a copy of what is dragged, so a view can look at the data
  // before it is dropped.
  message = input.dragged ? *input.dragged : QoMessage();
  message.what = what;
  // The dragged message may have fields by these names, which would stand beside those of the
  // input.
  for (const char* name : {"when", "modifiers", "where", "buttons"}) message.RemoveName(name);
  message.AddInt64("when", input.when);
  message.AddInt32("modifiers", input.modifiers);
}

void DescribeMouse(QoMessage& message, uint32_t what, const Input& input, const QoView& view) {
  Describe(message, what, input);
  // Input comes in screen coordinates, while a view's hooks expect its own.
  message.AddPoint("where", view.ConvertFromScreen(input.where));
  message.AddInt32("buttons", input.buttons);
}

// The key of a message without Shift, if that is an ASCII character.
char PlainKey(const QoMessage& message) {
  const int32_t raw = message.GetInt32("raw_char");
  return raw < 0x80 ? raw : '\0';
}

}  // namespace

// Tells the view that the mouse has left, and returns the one that it concerns now.
QoView* QoWindow::TrackMouse(const Input& input, uint32_t* transit) {
  // A drag ends the capture, so that the views it passes over can respond.
  if (input.dragged) capture_ = nullptr;
  QoView* below =
      input.kind == Kind::MouseLeft ? nullptr : FindView(input.where - Frame().LeftTop());
  // While a view has the capture, all others count as outside. If A has it and the mouse moves
  // onto B, A is told QO_EXITED_VIEW once and then gets its messages with QO_OUTSIDE_VIEW.
  if (capture_ && below != capture_) below = nullptr;

  QoView* const before = std::exchange(underMouse_, below);
  if (before && before != below) {
    // The cursor goes back to the hand before the old view's hook and any later message, so the
    // view entered can set its own.
    set_cursor(QO_HAND_CURSOR);
    // When the mouse has left the window, its place is asked of the desktop, not taken from the
    // input.
    const QoPoint where = input.kind == Kind::MouseLeft ? Desktop_Mouse().where : input.where;
    before->MouseMoved(before->ConvertFromScreen(where), QO_EXITED_VIEW, input.dragged.get());
  }
  *transit = !below ? QO_OUTSIDE_VIEW : below == before ? QO_INSIDE_VIEW : QO_ENTERED_VIEW;
  // Reads the members afresh: if the hook above removed a view, ViewLeaves has cleared them.
  return capture_ ? capture_ : underMouse_;
}

QoHandler* QoWindow::TranslateInput(const Input& input, QoMessage& message) {
  if (input.kind == Kind::KeyDown) {
    Describe(message, QO_KEY_DOWN, input);
    message.AddString("bytes", input.text);
    message.AddInt32("raw_char", input.rawChar);
    message.AddInt32("key", input.key);
    // Without a focus view, the window itself is the handler, and DispatchKey still gets to try
    // menus, shortcuts and the default button.
    return focus_ ? static_cast<QoHandler*>(focus_) : this;
  }

  uint32_t transit;
  QoView* view = TrackMouse(input, &transit);
  if (input.kind == Kind::Drop) {
    // A drop delivers the dragged message itself, with its own what, and the window receives it
    // where there is no view.
    message = *input.dragged;
    message.MarkDropped(input.where, input.dragOffset);
    return view ? static_cast<QoHandler*>(view) : this;
  }
  if (!view) return nullptr;

  switch (input.kind) {
    case Kind::MouseDown:
      DescribeMouse(message, QO_MOUSE_DOWN, input, *view);
      message.AddInt32("clicks", input.clicks);
      // PollMouse uses it later to ask about this very press.
      press_ = input.press;
      return view;
    case Kind::MouseUp:
      DescribeMouse(message, QO_MOUSE_UP, input, *view);
      // The capture lasts until the last button is up. The view was chosen before, so it still
      // gets this message.
      if (!input.buttons) capture_ = nullptr;
      return view;
    case Kind::MouseMoved:
      DescribeMouse(message, QO_MOUSE_MOVED, input, *view);
      message.AddInt32("transit", transit);
      // Kept until DispatchInput, since MouseMoved takes the dragged message itself and not the
      // copy that Describe made.
      dragged_ = input.dragged;
      return view;
    case Kind::Wheel:
      Describe(message, QO_MOUSE_WHEEL, input);
      // Shift turns the wheel sideways: notches of (0, 1) become (1, 0).
      message.AddPoint("notches", input.modifiers & QO_SHIFT_KEY
                                      ? QoPoint(input.wheel.y, input.wheel.x)
                                      : input.wheel);
      return view;
    // Mouse input of other kinds, such as leaving the window, has done its work in TrackMouse.
    default: return nullptr;
  }
}

bool QoWindow::DispatchInput(QoMessage& message, QoView* view) {
  // Keys come before the test for a view, as they may be meant for the window.
  if (message.what == QO_KEY_DOWN) {
    DispatchKey(message, view);
    return true;
  }
  if (!view) return false;
  const QoPoint where = message.GetPoint("where");
  switch (message.what) {
    case QO_MOUSE_DOWN: view->MouseDown(where); break;
    case QO_MOUSE_UP: view->MouseUp(where); break;
    case QO_MOUSE_MOVED:
      // Taking dragged_ out keeps the message alive through the call and lets go of it afterwards.
      view->MouseMoved(where, message.GetInt32("transit"), std::exchange(dragged_, {}).get());
      break;
    // The wheel climbs from the view to its parents until one of them uses it.
    case QO_MOUSE_WHEEL:
      while (view && !view->MouseWheel(message.GetPoint("notches"))) view = view->Parent();
      break;
    default: return false;
  }
  return true;
}

void QoWindow::DispatchKey(QoMessage& message, QoView* view) {
  const std::string bytes = message.GetString("bytes");
  // Keeps just the modifiers that shortcuts are compared by, so other bits can't spoil an exact
  // match.
  const uint32_t held = message.GetInt32("modifiers") & QO_MODIFIER_KEYS;
  if (bytes.empty() || OpenMenuByKey(message)) return;
  // A control character that is no shortcut, such as Enter, still goes on to KeyDown with Command
  // held.
  if (held & QO_COMMAND_KEY) {
    // With Command, a character is never typed.
    if (DispatchCommandKey(PlainKey(message), held) || !std::iscntrl(uint8_t(bytes[0]))) return;
  }

  // Enter goes to the default button from any view that isn't a button, unless Option is held; a
  // button with the focus handles its own Enter.
  const bool pressesDefault = bytes[0] == QO_ENTER && !(held & QO_OPTION_KEY) && defaultButton_ &&
                              defaultButton_->IsEnabled() && !dynamic_cast<QoButton*>(view);
  if (pressesDefault) view = defaultButton_;
  (view ? view : top_.get())->KeyDown(bytes.c_str(), bytes.size());
}

bool QoWindow::DispatchCommandKey(char key, uint32_t modifiers) {
  // The window's own shortcuts come first, then the key menu bar, then the editing keys, so a
  // program can give Command-C another meaning.
  for (const Shortcut& shortcut : shortcuts_) {
    // Modifiers must match exactly: a shortcut with Command alone doesn't answer to Command and
    // Shift.
    if (shortcut.key != key || shortcut.modifiers != modifiers) continue;
    shortcut.target.SendMessage(shortcut.message.get());
    return true;
  }
  if (keyMenuBar_ && keyMenuBar_->InvokeShortcut(key, modifiers)) return true;

  const auto* editing = std::ranges::find(kEditingKeys, key, &EditingKey::key);
  // Editing needs Command alone and a focus view. False lets DispatchKey decide whether the key
  // still reaches a view.
  if (editing == std::end(kEditingKeys) || modifiers != QO_COMMAND_KEY || !focus_) return false;
  HandleMessage(std::make_unique<QoMessage>(editing->what), focus_);
  return true;
}

bool QoWindow::OpenMenuByKey(const QoMessage& message) {
  if (!keyMenuBar_) return false;
  const uint32_t held = message.GetInt32("modifiers") & QO_MODIFIER_KEYS;
  const char key = PlainKey(message);
  // PlainKey gives '\0' for anything beyond ASCII, so isalpha gets a value it can take.
  if (held == QO_OPTION_KEY && std::isalpha(key)) return keyMenuBar_->OpenByKey(key);
  // Function keys share one character, and the "key" field tells F10 from the others. No letter is
  // passed, so no particular menu is named.
  return !held && key == QO_FUNCTION_KEY && message.GetInt32("key") == QO_F10_KEY &&
         keyMenuBar_->OpenByKey('\0');
}

uint32_t QoWindow::CurrentModifiers() const {
  const QoMessage* message = CurrentMessage();
  // A message without modifiers, such as a pulse, counts as no input, and the keyboard is asked
  // instead.
  return message && message->HasInt32("modifiers") ? message->GetInt32("modifiers") : modifiers();
}

MouseState QoWindow::PollMouse() {
  // A view that polls in a loop doesn't return to the message loop, so what it invalidates is
  // drawn here.
  UpdateIfNeeded();
  const QoMessage* message = CurrentMessage();
  const bool inPress = message && message->what == QO_MOUSE_DOWN;
  // Read before the mouse, so input that arrives between the two calls isn't counted as polled.
  const int64_t serial = Desktop_InputSerial();
  // While a QO_MOUSE_DOWN is handled, the question is about the press that began it, not whatever
  // the buttons do later.
  const MouseState mouse = Desktop_Mouse(inPress ? std::optional(press_) : std::nullopt);
  if (inPress && mouse.buttons) surface_->polledSerial = serial;
  return mouse;
}
