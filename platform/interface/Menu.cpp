// What menus hold, and how they look. MenuTracker.cpp has how they behave while they are open.
#include "platform/interface/Menu.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/interface/MenuTracker.h"
#include "platform/interface/Window.h"

namespace {

// A row
constexpr float kRowMargin = 3;
constexpr float kRowPadding = 8;
// A column
constexpr float kColumnMargin = 5;
constexpr float kItemPadding = 3;
constexpr float kMarkWidth = 22;
constexpr float kArrowWidth = 20;
constexpr float kShortcutGap = 24;
constexpr float kShortcutMargin = 9;
constexpr float kSeparatorHeight = 9;

}  // namespace

QoMenu::QoMenu(const char* name, menu_layout layout) : QoMenu({}, name, QO_FOLLOW_NONE, layout) {}

QoMenu::QoMenu(QoRect frame, const char* name, uint32_t resizingMode, menu_layout layout)
    : QoView(frame, name, resizingMode, QO_WILL_DRAW), layout_(layout) {}

QoMenu::~QoMenu() = default;

bool QoMenu::AddItem(QoMenuItem* item, int32_t index) {
  if (index < 0 || index > CountItems()) return false;
  items_.emplace(items_.begin() + index, item);
  item->menu_ = this;
  item->SetMarked(item->marked_);
  return true;
}

bool QoMenu::AddItem(QoMenu* submenu, int32_t index) {
  return index >= 0 && index <= CountItems() && AddItem(new QoMenuItem(submenu), index);
}

QoMenuItem* QoMenu::RemoveItem(int32_t index) {
  if (!ItemAt(index)) return nullptr;
  QoMenuItem* item = items_[index].release();
  items_.erase(items_.begin() + index);
  item->menu_ = nullptr;
  Changed();
  return item;
}

QoMenuItem* QoMenu::ItemAt(int32_t index) const {
  return size_t(index) < items_.size() ? items_[index].get() : nullptr;
}

QoMenu* QoMenu::SubmenuAt(int32_t index) const {
  return ItemAt(index) ? ItemAt(index)->Submenu() : nullptr;
}

int32_t QoMenu::IndexOf(const QoMenuItem* item) const {
  const auto found = std::ranges::find(items_, item, &std::unique_ptr<QoMenuItem>::get);
  return found == items_.end() ? -1 : found - items_.begin();
}

template <class Test>
QoMenuItem* QoMenu::Search(Test test) const {
  for (const auto& item : items_) {
    if (test(*item)) return item.get();
    if (QoMenuItem* found = item->submenu_ ? item->submenu_->Search(test) : nullptr) return found;
  }
  return nullptr;
}

QoMenuItem* QoMenu::FindItem(uint32_t command) const {
  return Search([=](QoMenuItem& item) { return item.Message() && item.Command() == command; });
}

QoMenuItem* QoMenu::FindItem(const char* label) const {
  return Search([=](QoMenuItem& item) { return item.label_ == label; });
}

QoMenuItem* QoMenu::FindShortcut(char key, uint32_t modifiers) const {
  return Search([=](QoMenuItem& item) {
    return item.modifiers_ == modifiers && std::tolower(uint8_t(item.shortcut_)) == key;
  });
}

QoMenuItem* QoMenu::FindMarked() const {
  const auto found = std::ranges::find_if(items_, &QoMenuItem::marked_);
  return found == items_.end() ? nullptr : found->get();
}

void QoMenu::SetTargetForItems(QoMessenger target) {
  for (auto& item : items_) item->SetTarget(target);
}

bool QoMenu::IsEnabled() const { return superitem_ ? superitem_->IsEnabled() : enabled_; }

void QoMenu::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Changed();
  if (superitem_) superitem_->Changed();
}

void QoMenu::SetLabelFromMarked(bool on) {
  labelFromMarked_ = on;
  radioMode_ |= on;
  Changed();
}

const char* QoMenu::Title() const {
  const QoMenuItem* marked = labelFromMarked_ ? FindMarked() : nullptr;
  return marked ? marked->Label() : Name();
}

void QoMenu::Changed() {
  Invalidate();
  if (field_) field_->Invalidate();
  if (superitem_ && labelFromMarked_) superitem_->SetLabel(Title());
}

QoRect QoMenu::LayOutItems() { return layout_ == QO_ITEMS_IN_ROW ? LayOutRow() : LayOutColumn(); }

QoRect QoMenu::LayOutRow() {
  const float bottom = Window() ? Frame().Height() : QO_MENU_BAR_HEIGHT;
  float x = kRowMargin;
  for (auto& item : items_) {
    float width, height;
    item->GetContentSize(&width, &height);
    item->frame_ = {x, 0, x + std::ceil(width) + 2 * kRowPadding - 1, bottom - 1};
    x = item->frame_.right + 1;
  }
  return {0, 0, x + kRowMargin - 1, bottom};
}

QoRect QoMenu::LayOutColumn() {
  float y = kColumnMargin, widest = 0, widestEnd = kArrowWidth;
  for (auto& item : items_) {
    float width, height;
    item->GetContentSize(&width, &height);
    height = item->IsSeparator() ? kSeparatorHeight : std::ceil(height) + 2 * kItemPadding;
    item->frame_ = {kColumnMargin, y, 0, y + height - 1};
    y += height;
    widest = std::max(widest, width);
    if (item->shortcut_) {
      widestEnd =
          std::max(widestEnd, kShortcutGap + StringWidth(item->ShortcutText()) + kShortcutMargin);
    }
  }
  const float right =
      std::max(std::ceil(kMarkWidth + widest + widestEnd) + 2 * kColumnMargin, minimumWidth_);
  for (auto& item : items_) item->frame_.right = right - kColumnMargin;
  return {0, 0, right, y + kColumnMargin - 1};
}

void QoMenu::Draw(QoRect update) {
  for (auto& item : items_) {
    if (item->frame_.Intersects(update)) DrawItem(*item);
  }
  if (Window()) return;
  DrawOverflow();
  DrawShape(RoundRectShape{Bounds(), 0, false}, Look::Edge(ViewColor()));
}

void QoMenu::DrawItem(QoMenuItem& item) {
  const QoRect frame = item.frame_;
  if (item.IsSeparator()) {
    const float y = frame.Center().y;
    return AddLine({frame.left + kColumnMargin, y}, {frame.right - kColumnMargin, y},
                   Look::Hairline(ViewColor()));
  }

  const bool inRow = layout_ == QO_ITEMS_IN_ROW;
  rgb_color color = Look::kText, background = ViewColor();
  if (&item == highlighted_) {
    background = inRow ? Look::Hairline(background) : Look::kAccent;
    if (!inRow) color = Look::kOnAccent;
    DrawShape(RoundRectShape{frame.InsetByCopy(0, inRow ? 2 : 0), Look::kCornerRadius, true},
              background);
  }
  if (!item.IsEnabled()) color = Look::Faded(color, background);
  SetHighColor(color);
  SetLowColor(background);
  if (!inRow) DrawColumnMarks(item, color);

  float width, height;
  item.GetContentSize(&width, &height);
  MovePenTo(frame.left + (inRow ? kRowPadding : kMarkWidth),
            frame.top + std::floor((frame.Height() + 1 - height) / 2));
  item.DrawContent();
}

void QoMenu::DrawColumnMarks(QoMenuItem& item, rgb_color color) {
  const QoRect frame = item.frame_;
  const float middle = frame.Center().y;
  if (item.marked_) Look::DrawCheckMark(*this, {frame.left + kMarkWidth / 2 - 1, middle}, color);
  if (item.submenu_) {
    Look::DrawChevron(*this, {frame.right - kArrowWidth / 2, middle}, Look::Direction::Right,
                      color);
  } else if (item.shortcut_) {
    Look::DrawLabel(*this, item.ShortcutText(), frame.InsetByCopy(kShortcutMargin, 0),
                    mix_color(color, LowColor(), 0.3f), QO_ALIGN_RIGHT);
  }
}

// Shows at which ends a menu that is taller than the screen goes on.
void QoMenu::DrawOverflow() {
  if (items_.empty()) return;
  const QoRect bounds = Bounds();
  auto draw = [&](float top, Look::Direction direction) {
    const QoRect band(bounds.left, top, bounds.right, top + kMenuScrollBand - 1);
    DrawShape(RectShape{band}, ViewColor());
    Look::DrawChevron(*this, band.Center(), direction, Look::kText);
  };
  if (bounds.top > 0) draw(bounds.top, Look::Direction::Up);
  if (bounds.bottom < items_.back()->frame_.bottom) {
    draw(bounds.bottom - kMenuScrollBand + 1, Look::Direction::Down);
  }
}

QoMenuBar::QoMenuBar(QoRect frame, const char* name, uint32_t resizingMode, menu_layout layout,
                     bool resizeToFit)
    : QoMenu(frame, name, resizingMode, layout), resizeToFit_(resizeToFit) {
  if (resizeToFit) ResizeTo(frame.Width(), QO_MENU_BAR_HEIGHT);
}

void QoMenuBar::AttachedToWindow() {
  AdoptColorBehind();
  Window()->SetKeyMenuBar(this);
  const bool spans = (ResizingMode() & 0x0F0F) == QO_FOLLOW_LEFT_RIGHT;
  if (resizeToFit_ && spans) {
    const float right = (Parent() ? Parent()->Bounds() : Window()->Bounds()).right;
    ResizeTo(right - Frame().left, Frame().Height());
  }
  LayOutItems();
}

QoRect QoMenuBar::LayOutItems() {
  QoMenu::LayOutItems();
  if (!resizeToFit_ && CountItems() == 1) SetItemFrame(0, Bounds());
  return Bounds();
}

void QoMenuBar::Draw(QoRect update) {
  LayOutItems();
  QoMenu::Draw(update);
  AddLine(Bounds().LeftBottom(), Bounds().RightBottom(), Look::Hairline(ViewColor()));
}

void QoMenuBar::MouseDown(QoPoint where) {
  LayOutItems();
  for (int32_t index = 0; index < CountItems(); index++) {
    if (ItemAt(index)->Frame().Contains(where)) return Track(index, false);
  }
}

bool QoMenuBar::OpenByKey(char initial) {
  for (int32_t index = 0; index < CountItems() && !IsHidden(); index++) {
    if (initial && std::tolower(uint8_t(*ItemAt(index)->Label())) != initial) continue;
    Track(index, true);
    return true;
  }
  return false;
}

void QoMenuBar::Track(int32_t index, bool byKey) {
  if (!IsEnabled()) return;
  QoWindow* window = Window();
  window->MenusBeginning();
  if (QoMenuItem* item = MenuTracker(window).TrackBar(*this, index, byKey)) item->Invoke(window);
  window->MenusEnded();
}

bool QoMenuBar::InvokeShortcut(char key, uint32_t modifiers) {
  QoWindow* window = Window();
  window->MenusBeginning();
  QoMenuItem* item = FindShortcut(key, modifiers);
  if (item && item->IsEnabled()) item->Invoke(window);
  window->MenusEnded();
  return item;
}

QoPopUpMenu::QoPopUpMenu(const char* name, bool radioMode, bool labelFromMarked, menu_layout layout)
    : QoMenu(name, layout) {
  SetRadioMode(radioMode);
  SetLabelFromMarked(labelFromMarked);
}

QoMenuItem* QoPopUpMenu::Go(QoPoint where, bool deliverMessage, QoRect clickToOpen) {
  auto* window = dynamic_cast<QoWindow*>(QoLooper::Current());
  QoMenuItem* item =
      MenuTracker(window).TrackPopUp(*this, {where, where - QoPoint(1, 1)}, clickToOpen);
  if (item && deliverMessage) item->Invoke(window);
  if (item && item->Menu()->IsRadioMode()) item->SetMarked(true);
  return item;
}

QoMenuField::QoMenuField(QoRect frame, const char* name, const char* label, QoMenu* menu,
                         uint32_t resizingMode, uint32_t flags)
    : QoControl(frame, name, label, nullptr, resizingMode, flags),
      menu_(menu),
      divider_(*Label() ? std::floor(frame.Width() / 2) : 0) {
  menu->field_ = this;
}

void QoMenuField::SetDivider(float divider) {
  divider_ = std::round(divider);
  Invalidate();
}

QoRect QoMenuField::ButtonFrame() const { return {divider_, 0, Bounds().right, Bounds().bottom}; }

void QoMenuField::Draw(QoRect) {
  Look::State state = CurrentState();
  state.enabled &= menu_->IsEnabled();
  Look::DrawLabel(*this, Label(), {0, 0, divider_ - 1, Bounds().bottom}, LabelColor());

  const QoRect button = ButtonFrame();
  const rgb_color color = Look::DrawFace(*this, button, state);
  Look::DrawLabel(
      *this, menu_->Title(),
      {button.left + kRowPadding, button.top, button.right - kArrowWidth, button.bottom}, color);
  Look::DrawChevron(*this, {button.right - kArrowWidth / 2 - 1, button.Center().y},
                    Look::Direction::Down, color);
}

void QoMenuField::KeyDown(const char* bytes, int32_t numBytes) {
  if (bytes[0] != QO_DOWN_ARROW && bytes[0] != QO_ENTER) return QoControl::KeyDown(bytes, numBytes);
  Activate();
}

void QoMenuField::Activate() {
  if (!IsEnabled() || !menu_->IsEnabled() || !Window()) return;
  SetPressed(true);
  menu_->minimumWidth_ = ButtonFrame().Width();
  const QoRect button = ConvertToScreen(ButtonFrame()).InsetByCopy(0, -1);
  QoMenuItem* item = MenuTracker(Window()).TrackPopUp(*menu_, button, ConvertToScreen(Bounds()));
  SetPressed(false);
  if (item) item->Invoke(Window());
}
