#include <cctype>

#include "platform/interface/Menu.h"

namespace {

template <class Code>
struct Named {
  Code code;
  const char* name;
};

constexpr Named<uint32_t> kModifierNames[] = {{QO_COMMAND_KEY, "Ctrl+"},
                                              {QO_OPTION_KEY, "Alt+"},
                                              {QO_CONTROL_KEY, "Super+"},
                                              {QO_SHIFT_KEY, "Shift+"}};

constexpr Named<char> kKeyNames[] = {
    {QO_HOME, "Home"},           {QO_END, "End"},           {QO_INSERT, "Ins"},
    {QO_BACKSPACE, "Backspace"}, {QO_TAB, "Tab"},           {QO_ENTER, "Enter"},
    {QO_PAGE_UP, "PgUp"},        {QO_PAGE_DOWN, "PgDn"},    {QO_ESCAPE, "Esc"},
    {QO_LEFT_ARROW, "Left"},     {QO_RIGHT_ARROW, "Right"}, {QO_UP_ARROW, "Up"},
    {QO_DOWN_ARROW, "Down"},     {QO_SPACE, "Space"},       {QO_DELETE, "Del"}};

}  // namespace

QoMenuItem::QoMenuItem(const char* label, QoMessage* message, char shortcut, uint32_t modifiers)
    : QoInvoker(message), label_(label ? label : "") {
  SetShortcut(shortcut, modifiers);
}

QoMenuItem::QoMenuItem(QoMenu* submenu, QoMessage* message)
    : QoMenuItem(submenu->Title(), message) {
  submenu_.reset(submenu);
  submenu->superitem_ = this;
}

QoMenuItem::~QoMenuItem() = default;

void QoMenuItem::Changed() {
  if (menu_) menu_->Changed();
}

void QoMenuItem::SetLabel(const char* label) {
  label_ = label ? label : "";
  Changed();
}

bool QoMenuItem::IsEnabled() const {
  return enabled_ && (!submenu_ || submenu_->enabled_) && (!menu_ || menu_->IsEnabled());
}

void QoMenuItem::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Changed();
}

void QoMenuItem::SetMarked(bool marked) {
  if (marked && menu_ && menu_->radioMode_) {
    for (auto& other : menu_->items_) other->marked_ = false;
  }
  marked_ = marked;
  Changed();
}

void QoMenuItem::SetShortcut(char shortcut, uint32_t modifiers) {
  shortcut_ = shortcut;
  modifiers_ = shortcut ? modifiers | QO_COMMAND_KEY : 0;
}

char QoMenuItem::Shortcut(uint32_t* modifiers) const {
  if (modifiers) *modifiers = modifiers_;
  return shortcut_;
}

std::string QoMenuItem::ShortcutText() const {
  if (!shortcut_) return {};
  std::string text;
  for (const auto& [modifier, name] : kModifierNames) {
    if (modifiers_ & modifier) text += name;
  }
  for (const auto& [key, name] : kKeyNames) {
    if (shortcut_ == key) return text + name;
  }
  return text + char(std::toupper(uint8_t(shortcut_)));
}

void QoMenuItem::Invoke(const QoHandler* window) {
  if (!menu_) return;
  if (menu_->radioMode_) SetMarked(true);
  Send(Message(), window, this, menu_->IndexOf(this));
}

void QoMenuItem::GetContentSize(float* width, float* height) {
  *width = menu_->StringWidth(label_);
  *height = menu_->Font().Height().Line();
}

void QoMenuItem::DrawContent() {
  menu_->DrawString(label_, {menu_->PenLocation().x, Look::Baseline(*menu_, frame_)});
}
