// The key filters. A key stroke that the bindings know becomes a message whose
// code is the command, with all the key-down's fields, so the window handles it
// as if its menu item had been chosen; one that they don't know reaches the
// focused view as it came.
#include "ide/app/commands/KeyFilters.h"

#include "ide/app/commands/Commands.h"
#include "ide/app/commands/KzKeyBindingManager.h"
#include "ide/app/commands/WindowList.h"
#include "platform/app/AppDefs.h"
#include "platform/display/Keys.h"
#include "platform/interface/Menu.h"
#include "platform/interface/Window.h"

namespace {

bool HoldsCommand(const QoMessage* message) {
  return message->GetInt32("modifiers") & QO_COMMAND_KEY;
}

}  // namespace

KzKeyFilter::KzKeyFilter(QoWindow* window, int32_t context)
    : QoMessageFilter(QO_PROGRAMMED_DELIVERY, QO_ANY_SOURCE, QO_KEY_DOWN),
      window(window),
      keyMenuBar(window->KeyMenuBar()),
      context(context) {}

KzKeyFilter::~KzKeyFilter() = default;

filter_result KzKeyFilter::Filter(QoMessage* message, QoHandler** /*target*/) {
  KeyBinding key;
  if (!gKeyBindings || !MakeKey(message, &key)) return QO_DISPATCH_MESSAGE;
  if (gKeyBindings->IsPrefixKey(&key)) {
    pendingPrefix = key.prefix;
    prefixWhen = message->GetInt64("when");
    return QO_SKIP_MESSAGE;
  }
  const int32_t command = gKeyBindings->FindCommand(context, &key);
  if (!command) return QO_DISPATCH_MESSAGE;
  if (!CommandEnabled(command)) return QO_SKIP_MESSAGE;
  message->what = command;
  return QO_DISPATCH_MESSAGE;
}

bool KzKeyFilter::MakeKey(QoMessage* message, KeyBinding* out) {
  // A prefix key stays in force for every key within its time-out, not just the
  // next one.
  if (pendingPrefix && message->GetInt64("when") - prefixWhen > gKeyBindings->PrefixTimeout())
    pendingPrefix = 0;
  // The key after the quote key reaches the window as it is.
  if (pendingPrefix == kQuoteKeySlot) {
    pendingPrefix = 0;
    return false;
  }
  if (!KzKeyBindingManager::KeyFromMessage(message, out)) return false;
  out->prefix = pendingPrefix;
  return true;
}

bool KzKeyFilter::CommandEnabled(int32_t command) {
  if (!keyMenuBar) return true;
  // The window brings its items up to date as it does before a menu opens.
  window->MenusBeginning();
  const QoMenuItem* item = keyMenuBar->FindItem(uint32_t(command));
  const bool enabled = !item || item->IsEnabled();
  window->MenusEnded();
  return enabled;
}

KzTextKeyFilter::KzTextKeyFilter(QoWindow* window, int32_t context)
    : KzKeyFilter(window, context) {}

filter_result KzTextKeyFilter::Filter(QoMessage* message, QoHandler** target) {
  // A focused text field cuts, copies and pastes by itself.
  const int32_t raw = message->GetInt32("raw_char");
  if (HoldsCommand(message) && (raw == 'c' || raw == 'v' || raw == 'x')) return QO_DISPATCH_MESSAGE;
  return KzKeyFilter::Filter(message, target);
}

KzProjectKeyFilter::KzProjectKeyFilter(QoWindow* window, int32_t context)
    : KzKeyFilter(window, context) {}

filter_result KzProjectKeyFilter::Filter(QoMessage* message, QoHandler** target) {
  // The project list moves through its rows with Command and the arrows.
  const int32_t raw = message->GetInt32("raw_char");
  if (HoldsCommand(message) && raw >= QO_LEFT_ARROW && raw <= QO_DOWN_ARROW)
    return QO_DISPATCH_MESSAGE;
  return KzKeyFilter::Filter(message, target);
}

KzWindowMenuFilter::KzWindowMenuFilter()
    : QoMessageFilter(QO_ANY_DELIVERY, QO_ANY_SOURCE, QO_KEY_DOWN) {}

KzWindowMenuFilter::~KzWindowMenuFilter() = default;

filter_result KzWindowMenuFilter::Filter(QoMessage* message, QoHandler** /*target*/) {
  const int32_t modifiers = message->GetInt32("modifiers");
  const bool withOption =
      (modifiers & (QO_COMMAND_KEY | QO_OPTION_KEY)) == (QO_COMMAND_KEY | QO_OPTION_KEY);
  const bool withControl =
      (modifiers & (QO_COMMAND_KEY | QO_CONTROL_KEY)) == (QO_COMMAND_KEY | QO_CONTROL_KEY);
  if (!withOption && !withControl) return QO_DISPATCH_MESSAGE;

  const int32_t raw = message->GetInt32("raw_char");
  if (raw == '0') {
    message->MakeEmpty();
    message->what = kCommandProjectWindow;
  } else if (raw >= '1' && raw <= '9') {
    const int32_t index = WindowListIndexOfNumber(raw - '0');
    message->MakeEmpty();
    message->what = kWindowMenuItem;
    if (index >= 0) message->AddInt32("index", index + kFirstWindowItem);
  } else if (raw == 'I') {
    message->MakeEmpty();
    message->what = kCommandMessageWindow;
  } else {
    return QO_DISPATCH_MESSAGE;
  }
  // The window is brought to the current workspace.
  message->AddBool("Option", true);
  return QO_DISPATCH_MESSAGE;
}
