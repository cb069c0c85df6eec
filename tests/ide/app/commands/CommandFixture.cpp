/*
 * Puts windows with the IDE's menu bars and key filters under the test driver and turns whatever
 * reaches them into lines of text. The key view, the windows and the application share one journal
 * by reference, so its entries keep the order of arrival across all three. A key that gets past a
 * window's filters ends in the focused view, and a command ends in the window or the application.
 * The fixture resets the window list before it launches the application, and opening a window
 * empties the journal, so a test then reads only what it caused itself.
 */
#include "tests/ide/app/commands/CommandFixture.h"

#include <cctype>

#include "platform/app/AppDefs.h"
#include "platform/display/Keys.h"

namespace command_test {

// Codes below 0x10000 are printed as decimal numbers, larger ones as their four bytes from the
// highest down: 0x51526563 gives "QRec". A command 3017 with an index of 2 gives "3017 index 2".
// An Option field that is false gives " no Option", which differs from a missing field, which adds
// nothing.
std::string Describe(const QoMessage& message) {
  const uint32_t what = message.what;
  std::string text;
  if (what < 0x10000) {
    text = std::to_string(what);
  } else {
    for (int shift = 24; shift >= 0; shift -= 8) text += char(what >> shift);
  }
  if (message.HasInt32("index")) text += " index " + std::to_string(message.GetInt32("index"));
  if (message.HasBool("Option")) text += message.GetBool("Option") ? " Option" : " no Option";
  return text;
}

KeyView::KeyView(QoRect frame, Journal& journal)
    : QoView(frame, "keys", QO_FOLLOW_ALL, QO_NAVIGABLE), journal_(journal) {}

void KeyView::KeyDown(const char* bytes, int32_t numBytes) {
  std::string text = "key";
  for (int32_t i = 0; i < numBytes; ++i) {
    // isgraph needs a value in the range of unsigned char, and a plain char may be negative for
    // bytes of UTF-8 text. All bytes of one key go into a single entry.
    const uint8_t byte = bytes[i];
    text += std::isgraph(byte) ? std::string(" ") + char(byte) : " 0x" + std::to_string(byte);
  }
  journal_.Add(text);
}

void KeyView::MessageReceived(QoMessage* message) {
  // The kit's own editing messages stop here; commands go on to the window.
  if (message->what == QO_COPY || message->what == QO_PASTE || message->what == QO_CUT) {
    journal_.Add("view " + Describe(*message));
    return;
  }
  QoView::MessageReceived(message);
}

CommandWindow::CommandWindow(const char* title, WindowKind kind, Journal& journal, QoRect frame,
                             bool listed)
    : QoWindow(frame, title, QO_TITLED_WINDOW, 0), journal_(journal), kind_(kind), listed_(listed) {
  const QoRect barFrame(0, 0, frame.Width(), 0);
  switch (kind) {
    case WindowKind::Text: bar_ = MakeTextWindowMenuBar(barFrame); break;
    case WindowKind::Project: bar_ = MakeProjectMenuBar(barFrame); break;
    case WindowKind::Message: bar_ = MakeMessageWindowMenuBar(barFrame); break;
    case WindowKind::Plain: break;
  }
  // A plain window has no bar, so bar_ stays null and the methods that use it test for that.
  if (bar_) AddChild(bar_);
  auto* view = new KeyView(QoRect(10, 40, 200, 200), journal_);
  AddChild(view);
  view->MakeFocus();
  // Each kind adds its filters in the order its IDE window does.
  switch (kind) {
    case WindowKind::Text:
      AddCommonFilter(new KzWindowMenuFilter);
      AddCommonFilter(keyFilter_ = new KzKeyFilter(this, kEditorContext));
      break;
    case WindowKind::Project:
      AddCommonFilter(keyFilter_ = new KzProjectKeyFilter(this, kGlobalContext));
      AddCommonFilter(new KzWindowMenuFilter);
      break;
    case WindowKind::Message:
      AddCommonFilter(keyFilter_ = new KzTextKeyFilter(this, kGlobalContext));
      AddCommonFilter(new KzWindowMenuFilter);
      break;
    case WindowKind::Plain:
      AddCommonFilter(keyFilter_ = new KzTextKeyFilter(this, kGlobalContext));
      break;
  }
  // The window joins the list last, when its bar and filters are in place for whoever finds it
  // there.
  if (listed_) WindowListAdd(this);
}

CommandWindow::~CommandWindow() {
  if (listed_) WindowListRemove(this);
}

// The menu is found through an item it contains, because its position differs: it is the fifth
// menu of a text window but the third of a project window. Without a bar or that item the result
// is null.
QoMenu* CommandWindow::WindowMenu() const {
  QoMenuItem* item = bar_ ? bar_->FindItem(kCommandMessageWindow) : nullptr;
  return item ? item->Menu() : nullptr;
}

// Everything but 'QRec' is noted and goes no further. 'QRec' is answered at once with quitAnswer_;
// when that is unset, the reply is still sent but has no "OKQuit".
void CommandWindow::MessageReceived(QoMessage* message) {
  if (message->what != FourCC("QRec")) return journal_.Add(Describe(*message));
  journal_.Add(Title() + " asked");
  QoMessage reply(FourCC("RPLY"));
  if (quitAnswer_) reply.AddBool("OKQuit", *quitAnswer_);
  message->SendReply(&reply);
}

// Every command that was ever disabled is enabled first, because EnableAll empties only disabled_
// and the items would otherwise stay grey.
void CommandWindow::MenusBeginning() {
  if (!bar_) return;
  // As a window of the IDE does: first the items' commands, then their states.
  for (int32_t command : everDisabled_) SetMenuItemEnabled(bar_, command, true);
  // Items are looked up by command, so the alternates must be in place before anything is
  // disabled. With Option held, the Save item carries Save All and can be found only under that
  // number.
  MenuShowAlternateKeys(bar_);
  if (QoMenu* menu = WindowMenu()) BuildWindowMenu(menu);
  for (int32_t command : disabled_) SetMenuItemEnabled(bar_, command, false);
}

void CommandWindow::WindowActivated(bool active) {
  if (active && listed_) WindowListActivated(this);
}

void CommandTestApp::MessageReceived(QoMessage* message) {
  journal_.Add("app " + Describe(*message));
}

void CommandTestApp::RefsReceived(QoMessage* message) {
  entry_ref ref;
  message->FindRef("refs", &ref);
  journal_.Add("app refs " + ref.name);
}

// Refusing keeps the application running, so a test can see that quitting was asked for and go on.
bool CommandTestApp::QuitRequested() {
  journal_.Add("app quit");
  return false;
}

// The defaults are written to memory and read back through the manager's stream constructor, so no
// settings file is needed. It is static because it initializes a member while the fixture is still
// being built.
std::unique_ptr<KzKeyBindingManager> CommandFixture::BuiltInBindings() {
  QoMallocIO defaults;
  KzKeyBindingManager::WriteDefaults(&defaults);
  return std::make_unique<KzKeyBindingManager>(&defaults, true, true);
}

CommandFixture::CommandFixture() {
  // Each test starts with an empty list and no recent projects.
  WindowListFree();
  WindowListInit();
  driver_.Launch([this] { return std::make_unique<CommandTestApp>(journal_); });
}

CommandFixture::~CommandFixture() = default;

CommandWindow* CommandFixture::Open(const char* title, WindowKind kind, QoRect frame, bool listed) {
  auto* window = new CommandWindow(title, kind, journal_, frame, listed);
  window->Show();
  driver_.Settle();
  driver_.Activate(window);
  // Showing and activating the window may leave entries, which are dropped here so that the test
  // starts with an empty journal.
  journal_.Take();
  return window;
}

// Bindings name letters in upper case, but the driver is given the character in lower case: a
// binding of 'S' with Command presses 's'. The modifier bits are passed on as they are.
void CommandFixture::PressBinding(const KeyBinding& key) {
  const char character = char(std::tolower(uint8_t(key.key)));
  driver_.PressKey(character, uint16_t(key.modifiers));
}

}  // namespace command_test
