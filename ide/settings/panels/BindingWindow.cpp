// The Change Binding dialog and its key capture.
//
// A key view takes a stroke on key-down ('SKey') and then, at each pulse while it has the focus,
// follows the modifiers held: alone they show as they change, after a prefix key they wait for the
// key until the set's time-out, and a new key is taken only once the last one has been released.
#include "ide/settings/panels/BindingWindow.h"

#include <cstring>

#include "ide/app/commands/WindowList.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/settings/panels/KeyGlyphs.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Font.h"
#include "platform/interface/Screen.h"

namespace {

constexpr rgb_color kBackground = {235, 235, 235, 255};
constexpr rgb_color kDisabledGrey = {120, 120, 120, 255};
constexpr rgb_color kBlack = {0, 0, 0, 255};
// The time between two pulses, so a modifier that is pressed and let go again between them goes
// unseen.
constexpr bigtime_t kCapturePulse = 200000;
// A prefix key is drawn right-aligned up to here.
constexpr float kPrefixKeyRight = 75;

// A key made of modifiers alone: its character stays 0, which Pulse reads as no key taken.
KeyBinding KeyWithModifiers(int16_t modifiers) {
  KeyBinding key{};
  key.modifiers = modifiers;
  return key;
}

// Modifiers outside kBindingModifiers are masked off, so they can neither start a capture nor
// change the key shown.
int16_t ModifiersHeld() { return int16_t(modifiers() & kBindingModifiers); }

QoStringView* AddLabel(QoView* parent, QoRect frame, const char* name, const char* text,
                       bool bold) {
  auto* label = new QoStringView(frame, name, text);
  if (bold) {
    QoFont font = QoFont::Bold();
    label->SetFont(&font);
  }
  SetViewAndLowColor(label, kBackground);
  parent->AddChild(label);
  return label;
}

// The button's message goes to the window itself, whose MessageReceived handles all four buttons
// of the dialog.
QoButton* AddButton(QoView* parent, QoWindow* window, QoRect frame, const char* name,
                    const char* label, uint32_t what) {
  auto* button = new QoButton(frame, name, label, new QoMessage(what));
  button->SetTarget(window);
  parent->AddChild(button);
  return button;
}

}  // namespace

// The key view

KzKeyView::KzKeyView(KzKeyBindingManager* bindings, QoRect frame, const char* name,
                     uint32_t resizingMode, uint32_t flags)
    : QoView(frame, name, resizingMode, flags), bindings(bindings) {}

// In prefix mode the prefix field doesn't name a prefix key pressed first but the slot being
// edited. It is put aside in prefixSlot because Capture and Pulse overwrite the field in key.
void KzKeyView::SetKey(const KeyBinding& shown, bool prefixMode) {
  key = shown;
  editsPrefixKey = prefixMode;
  if (prefixMode) prefixSlot = shown.prefix;
  state = kIdle;
  Invalidate();
}

// In prefix mode the slot goes back in, whatever was captured: with slot 2 given to SetKey, the
// result has prefix 2 even after a stroke that set the prefix to 0.
KeyBinding KzKeyView::GetKey() const {
  KeyBinding shown = key;
  if (editsPrefixKey) shown.prefix = int16_t(prefixSlot);
  return shown;
}

// Leaves prefixSlot alone, so an emptied prefix key still tells which slot it belongs to.
void KzKeyView::ClearKey() {
  key = {};
  Invalidate();
}

// A view that loses the focus here also loses its pulses, and MakeFocus refuses to give them back
// until it is enabled again.
void KzKeyView::SetEnabled(bool enable) {
  if (!enable && IsFocus()) MakeFocus(false);
  enabled = enable;
  Invalidate();
}

void KzKeyView::MouseDown(QoPoint) { MakeFocus(true); }

// The only place that turns pulses on and off, so a view is pulsed just while it has the focus. A
// disabled view refuses the focus, by click or by call, but can still give it up.
void KzKeyView::MakeFocus(bool focus) {
  if (focus && !enabled) return;
  QoView::MakeFocus(focus);
  SetFlags(focus ? Flags() | QO_PULSE_NEEDED : Flags() & ~QO_PULSE_NEEDED);
  Invalidate();
}

// The frame's colour shows the focus. In prefix mode only the stroke is drawn, since the prefix
// field then holds a slot number and not a key to show before it.
void KzKeyView::Draw(QoRect) {
  const QoRect bounds = Bounds();
  SetHighColor(!enabled ? kDisabledGrey : IsFocus() ? keyboard_navigation_color() : kBlack);
  StrokeRect(bounds);
  SetHighColor(enabled ? kBlack : kDisabledGrey);
  if (editsPrefixKey) {
    QoRect band = bounds;
    band.right = kPrefixKeyRight;
    DrawKeyStroke(this, band, key, kKeyAlignRight);
  } else {
    QoRect frame = bounds;
    DrawKeyBinding(this, &frame, key, bindings, kKeyAlignLeft);
  }
}

void KzKeyView::MessageReceived(QoMessage* message) {
  if (message->what == kCaptureKeyMessage) {
    Capture(message);
    return;
  }
  QoView::MessageReceived(message);
}

void KzKeyView::Capture(QoMessage* message) {
  KeyBinding stroke;
  if (!ready || !KzKeyBindingManager::KeyFromMessage(message, &stroke)) return;
  // The branches below read the slot that IsPrefixKey leaves in this field, so it must start at 0,
  // which means an ordinary key.
  stroke.prefix = 0;
  if (bindings->IsPrefixKey(&stroke) && stroke.prefix == kQuoteKeySlot) {
    // The quote key takes back the character and the prefix; the modifiers stay.
    key.prefix = 0;
    key.key = 0;
    key.isKeyCode = 0;
    prefixWhen = 0;
    state = kIdle;
  } else if (stroke.prefix != 0) {
    key.prefix = stroke.prefix;
    key.key = 0;
    key.isKeyCode = 0;
    // The time-out runs from the moment of the key-down and not from its arrival here, so time
    // spent in the message queue counts too.
    prefixWhen = message->GetInt64("when");
    state = kPrefixPending;
  } else {
    // An ordinary key completes the binding and keeps the prefix already in the view: after the
    // prefix key of slot 1, a K gives prefix 1 and K. The prefix must be copied before key is
    // overwritten.
    stroke.prefix = key.prefix;
    key = stroke;
    state = kKeyTaken;
  }
  Invalidate();
  heldKeyCode = message->GetInt32("key");
  // Repeats of the same key-down are ignored from here on, until Pulse finds that another key may
  // be taken.
  ready = false;
}

bool KzKeyView::HeldKeyIsDown() const {
  // A code outside the key-state bits names no key, which counts as released.
  if (heldKeyCode < 0 || heldKeyCode >= QO_KEY_CODES) return false;
  const key_info keys = get_key_info();
  // One bit for each key, the highest bit of a byte first: code 61 is in byte 7, under the mask
  // 0x80 >> 5, which is 0x04.
  return keys.key_states[heldKeyCode / 8] & (0x80 >> heldKeyCode % 8);
}

void KzKeyView::Pulse() {
  if (!IsFocus() || !Window() || !Window()->IsActive()) return;
  // After a prefix or quote key the character is 0, so the next pulse accepts a new key even while
  // that one is still down. After an ordinary key the view waits for its release.
  if (!ready && (key.key == 0 || !HeldKeyIsDown())) ready = true;
  const int16_t held = ModifiersHeld();
  switch (state) {
    case kIdle:
      if (held != 0) {
        // Modifiers pressed anew start a new binding and discard the old one, prefix included. If
        // they are still held at the next pulse, they differ from the emptied key's 0 and get
        // drawn there.
        key = {};
        state = kModifiersHeld;
      }
      break;
    case kModifiersHeld:
      // The state outlasts the release of the modifiers, which leaves the key empty; a stroke or
      // SetKey ends it.
      if (held != key.modifiers) {
        key.modifiers = held;
        Invalidate();
      }
      break;
    case kPrefixPending:
      // Once the time-out has passed, the prefix is dropped and only the modifiers held remain.
      // Until then they follow the keyboard beside the prefix.
      if (system_time() - prefixWhen > bindings->PrefixTimeout()) {
        key = KeyWithModifiers(held);
        state = kIdle;
        prefixWhen = 0;
      } else {
        key.modifiers = held;
      }
      Invalidate();
      break;
    case kKeyTaken:
      // The modifiers of the stroke are mostly still down at the next pulse. Going idle before
      // they are released would make the case above take them for a new binding and wipe the key
      // just captured.
      if (held == 0) state = kIdle;
      break;
  }
}

// The dialog

KzBindingWindow::KzBindingWindow(QoHandler* owner, KzKeyBindingManager* bindings)
    : QoWindow(QoRect(0, 0, 359, 134), "Change Binding", QO_TITLED_WINDOW,
               QO_NOT_RESIZABLE | QO_NOT_ZOOMABLE),
      owner(owner),
      bindings(bindings) {
  CenterWindowOnScreen(this);
  SetPulseRate(kCapturePulse);

  auto* top = new QoView(Bounds(), "ourtopview", QO_FOLLOW_ALL, QO_WILL_DRAW);
  SetViewAndLowColor(top, kBackground);
  AddChild(top);

  AddLabel(top, QoRect(10, 6, 350, 22), "st1", "Enter new key equivalents for:", true);
  nameView = AddLabel(top, QoRect(20, 24, 350, 40), "st2", "keyname", false);

  const float rows[] = {48, 76};
  AddLabel(top, QoRect(10, rows[0] + 2, 84, rows[0] + 18), "st3", "Primary:", true);
  primaryKeyView = new KzKeyView(bindings, QoRect(88, rows[0], 262, rows[0] + 19), "primary",
                                 QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW | QO_NAVIGABLE);
  top->AddChild(primaryKeyView);
  // Both Clear buttons send the same message; MessageReceived tells them apart by the pointer in
  // its "source" field.
  primaryClearButton = AddButton(top, this, QoRect(272, rows[0] - 2, 350, rows[0] + 21), "clear",
                                 "Clear", kClearKeyMessage);

  alternateLabel =
      AddLabel(top, QoRect(10, rows[1] + 2, 84, rows[1] + 18), "st3", "Alternate:", true);
  alternateKeyView = new KzKeyView(bindings, QoRect(88, rows[1], 262, rows[1] + 19), "primary",
                                   QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW | QO_NAVIGABLE);
  top->AddChild(alternateKeyView);
  alternateClearButton = AddButton(top, this, QoRect(272, rows[1] - 2, 350, rows[1] + 21), "clear",
                                   "Clear", kClearKeyMessage);

  AddButton(top, this, QoRect(184, 104, 262, 127), "cancel", "Cancel", kCancelBindingMessage);
  AddButton(top, this, QoRect(272, 104, 350, 127), "OK", "Apply", kApplyBindingMessage);
  primaryKeyView->MakeFocus(true);
}

void KzBindingWindow::DispatchMessage(QoMessage* message, QoHandler* handler) {
  if (message->what == QO_KEY_DOWN && handler &&
      (handler == primaryKeyView || handler == alternateKeyView)) {
    // Only the code changes, so the "key" and "when" fields that Capture reads travel on with the
    // message. Key-downs for other handlers pass as they are.
    message->what = kCaptureKeyMessage;
  }
  QoWindow::DispatchMessage(message, handler);
}

void KzBindingWindow::MessageReceived(QoMessage* message) {
  switch (message->what) {
    case kSetBindingMessage: {
      const void* data = nullptr;
      ssize_t size = 0;
      const char* name = nullptr;
      int32_t bindContext = 0;
      // A field of another size or a missing one leaves the dialog as it was; the size test also
      // keeps the copy below within the data received.
      if (message->FindData("BindInfo", kBindInfoType, &data, &size) != QO_OK ||
          size != ssize_t(sizeof(BindInfo)) || message->FindString("Name", &name) != QO_OK ||
          message->FindInt32("BindContext", &bindContext) != QO_OK)
        return;
      BindInfo info;
      std::memcpy(&info, data, sizeof info);
      SetBinding(name, bindContext, info, message->GetBool("Prefix", false));
      return;
    }
    case kApplyBindingMessage: Apply(); return;
    // Takes the same way out as closing the window, through QuitRequested, so the owner is told in
    // both cases.
    case kCancelBindingMessage: PostMessage(QO_QUIT_REQUESTED); return;
    case kClearKeyMessage: {
      void* source = nullptr;
      if (message->FindPointer("source", &source) != QO_OK) return;
      (source == primaryClearButton ? primaryKeyView : alternateKeyView)->ClearKey();
      return;
    }
    default:
      if (HandleWindowCommand(message, this)) return;
      QoWindow::MessageReceived(message);
  }
}

void KzBindingWindow::SetBinding(const char* name, int32_t bindContext, const BindInfo& info,
                                 bool isPrefix) {
  command = uint32_t(info.command);
  context = bindContext;
  nameView->SetText(name);
  primaryKeyView->SetKey(info.primary, isPrefix);
  // Only the primary view edits a prefix key. The alternate view is never in prefix mode, so its
  // prefix is always one pressed before the key.
  alternateKeyView->SetKey(info.alternate, false);
  primaryKeyView->MakeFocus(true);
  alternateKeyView->SetEnabled(!isPrefix);
  alternateClearButton->SetEnabled(!isPrefix);
  alternateLabel->SetHighColor(isPrefix ? kDisabledGrey : kBlack);
  alternateLabel->Invalidate();
}

// Sends the edits and leaves the dialog open with its views unchanged, so it can be applied again
// after further strokes.
void KzBindingWindow::Apply() {
  BindInfo info{};
  info.command = int32_t(command);
  info.primary = primaryKeyView->GetKey();
  info.alternate = alternateKeyView->GetKey();
  // Set here because a cleared or newly captured key no longer has the value that came with
  // SetBinding.
  info.primary.extra = 1;
  info.alternate.extra = 1;
  QoMessage update(kUpdateBindingMessage);
  update.AddData("BindInfo", kBindInfoType, &info, sizeof info);
  update.AddInt32("BindContext", context);
  QoMessenger(owner).SendMessage(&update);
}

bool KzBindingWindow::QuitRequested() {
  QoMessenger(owner).SendMessage(kBindingWindowClosed);
  if (!IsHidden()) Hide();
  // Refusing the quit keeps the window's thread and views alive after it vanishes, until the owner
  // ends them.
  return false;
}
