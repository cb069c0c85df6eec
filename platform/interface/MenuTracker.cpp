// A menu can be used in one movement (press, drag, release), by clicks, or from the keyboard.
#include "platform/interface/MenuTracker.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "platform/interface/Window.h"

namespace {

using Kind = DisplayEvent::Kind;

// How long the mouse must rest on an item before another's open submenu gives way, so that it can
// cut the corner on its way there; also the pace of scrolling.
constexpr bigtime_t kRestTime = 120000;
constexpr float kClickSlop = 4;
constexpr float kSubmenuRise = 5;
constexpr float kScrollStep = 66;

// A frame of some size below or beside its opener, or on the other side where the screen ends.
QoRect PlaceMenu(QoRect bounds, QoRect opener, bool beside) {
  const QoRect screen = screen_frame();
  bounds.bottom = std::min(bounds.bottom, screen.Height());
  QoRect frame = bounds.OffsetToCopy(beside ? opener.RightTop() + QoPoint(1, -kSubmenuRise)
                                            : opener.LeftBottom() + QoPoint(0, 1));
  if (beside && frame.right > screen.right) frame.OffsetBy(opener.left - 1 - frame.right, 0);
  if (!beside && frame.bottom > screen.bottom && opener.top - frame.Height() > screen.top) {
    frame.OffsetBy(0, opener.top - 1 - frame.bottom);
  }
  frame.OffsetTo(std::max(std::min(frame.left, screen.right - frame.Width()), screen.left),
                 std::max(std::min(frame.top, screen.bottom - frame.Height()), screen.top));
  return round_rect(frame);
}

}  // namespace

MenuTracker::MenuTracker(QoWindow* window)
    : window_(window),
      queue_(window ? window->ScreenSurface().input : ownQueue_),
      grab_(queue_),
      start_(Desktop_LastPress()) {
  set_cursor(QO_HAND_CURSOR);
}

QoMenuItem* MenuTracker::TrackBar(QoMenu& bar, int32_t index, bool byKey) {
  bar.LayOutItems();
  levels_.push_back({&bar});
  Point({0, bar.ItemAt(index)});
  if (byKey && Top() > 0) Step(Top(), 1);
  return Run();
}

QoMenuItem* MenuTracker::TrackPopUp(QoMenu& menu, QoRect above, QoRect clickToOpen) {
  if (menu.CountItems() == 0) return nullptr;
  clickToOpen_ = clickToOpen;
  Open(menu, above, false);
  if (menu.radioMode_) Highlight(0, menu.FindMarked());
  return Run();
}

QoMenuItem* MenuTracker::Run() {
  while (!done_ && !thread_is_canceled()) {
    if (window_) window_->UpdateIfNeeded();
    for (Level& level : levels_) {
      if (level.surface) level.surface->Update();
    }
    const std::optional<Input> input = queue_.Take(kRestTime);
    if (!input) {
      MouseRests();
      continue;
    }
    switch (input->kind) {
      case Kind::MouseMoved: MouseMoved(input->where); break;
      case Kind::MouseDown: MouseDown(input->where); break;
      case Kind::MouseUp: MouseUp(input->where); break;
      case Kind::KeyDown: KeyDown(*input); break;
      case Kind::Wheel:
        if (!IsBar(Top())) Scroll(*levels_.back().menu, input->wheel.y * kScrollStep);
        break;
      case Kind::Deactivated:
      case Kind::CloseRequested: done_ = true; break;
      default: break;
    }
  }
  CloseAbove(-1);
  return chosen_;
}

void MenuTracker::Open(QoMenu& menu, QoRect opener, bool beside) {
  const QoRect frame = PlaceMenu(menu.LayOutItems(), opener, beside);
  const QoPoint size(frame.Width(), frame.Height());
  const WindowSetup setup{.role = WindowRole::Popup, .frame = frame, .maximum = size};
  auto surface = std::make_unique<Surface>(nullptr, setup, menu.ViewColor());
  menu.ResizeTo(size.x, size.y);
  menu.ScrollTo({});
  surface->SetRoot(&menu);
  surface->Update();
  surface->Change([](WindowSetup& changed) { changed.visible = true; });
  levels_.push_back({&menu, std::move(surface)});
}

void MenuTracker::OpenSubmenu(int32_t level) {
  const QoMenu& menu = *levels_[level].menu;
  const QoMenuItem* item = menu.highlighted_;
  if (Top() > level || !item || !item->submenu_ || item->submenu_->CountItems() == 0) return;
  if (!IsBar(level) && !item->IsEnabled()) return;

  QoRect opener = menu.ConvertToScreen(item->frame_);
  auto* popUp = IsBar(level) ? dynamic_cast<QoPopUpMenu*>(item->Submenu()) : nullptr;
  if (const auto where = popUp ? popUp->ScreenLocation() : std::nullopt) {
    opener = {*where, *where - QoPoint(1, 1)};
  }
  Open(*item->submenu_, opener, !IsBar(level) && menu.layout_ == QO_ITEMS_IN_COLUMN);
}

void MenuTracker::CloseAbove(int32_t level) {
  for (; Top() > level; levels_.pop_back()) {
    levels_.back().menu->highlighted_ = nullptr;
    levels_.back().menu->Invalidate();
  }
}

void MenuTracker::Highlight(int32_t level, QoMenuItem* item) {
  QoMenu& menu = *levels_[level].menu;
  if (item && !IsBar(level) && !item->IsEnabled()) item = nullptr;
  if (item == menu.highlighted_) return;
  CloseAbove(level);
  for (QoMenuItem* changed : {std::exchange(menu.highlighted_, item), item}) {
    if (changed) menu.Invalidate(changed->frame_);
  }
  if (!item || IsBar(level)) return;

  const QoRect clear = menu.Bounds().InsetByCopy(0, kMenuScrollBand);
  if (item->frame_.bottom < clear.top) Scroll(menu, item->frame_.top - clear.top);
  if (item->frame_.top > clear.bottom) Scroll(menu, item->frame_.bottom - clear.bottom);
}

void MenuTracker::Choose(QoMenuItem* item) {
  if (!item || !item->IsEnabled() || (item->submenu_ && !item->Message())) return;
  chosen_ = item;
  done_ = true;
}

MenuTracker::Hit MenuTracker::HitAt(QoPoint where) const {
  for (int32_t level = Top(); level >= 0; level--) {
    const QoMenu& menu = *levels_[level].menu;
    const QoPoint local = menu.ConvertFromScreen(where);
    if (!menu.Bounds().Contains(local)) continue;
    if (!IsBar(level) && ScrollDirection(menu, where) != 0) return {level};
    const auto found = std::ranges::find_if(
        menu.items_, [local](const auto& item) { return item->frame_.Contains(local); });
    return {level, found == menu.items_.end() ? nullptr : found->get()};
  }
  return {};
}

// 1 or -1 over an end of the menu beyond which it has more items, else 0.
float MenuTracker::ScrollDirection(const QoMenu& menu, QoPoint where) const {
  const QoRect bounds = menu.Bounds();
  const float y = menu.ConvertFromScreen(where).y;
  if (y < bounds.top + kMenuScrollBand && bounds.top > 0) return -1;
  return y > bounds.bottom - kMenuScrollBand && bounds.bottom < menu.items_.back()->frame_.bottom;
}

void MenuTracker::Scroll(QoMenu& menu, float distance) {
  const float last = menu.LayOutItems().bottom - menu.Bounds().Height();
  menu.ScrollTo({0, std::max(std::min(menu.Bounds().top + distance, last), 0.f)});
}

void MenuTracker::Point(Hit hit) {
  resting_.reset();
  if (hit.level < 0 || (IsBar(hit.level) && !hit.item)) {
    if (!IsBar(Top())) Highlight(Top(), nullptr);
    return;
  }
  Highlight(hit.level, hit.item);
  OpenSubmenu(hit.level);
}

void MenuTracker::MouseMoved(QoPoint where) {
  const Hit hit = HitAt(where);
  const bool leavesSubmenu = hit.level >= 0 && hit.level < Top() && !IsBar(hit.level);
  if (!leavesSubmenu) Point(hit);
  resting_ = where;
}

void MenuTracker::MouseRests() {
  if (!resting_) return;
  const QoPoint where = *resting_;
  const Hit hit = HitAt(where);
  Point(hit);
  if (hit.level < 0 || IsBar(hit.level)) return;
  QoMenu& menu = *levels_[hit.level].menu;
  if (const float direction = ScrollDirection(menu, where)) {
    Scroll(menu, direction * kScrollStep);
    resting_ = where;
  }
}

void MenuTracker::MouseDown(QoPoint where) {
  awaitsFirstRelease_ = false;
  const Hit hit = HitAt(where);
  done_ = hit.level < 0 ||
          (IsBar(hit.level) && (!hit.item || hit.item == levels_[0].menu->highlighted_));
  if (!done_) Point(hit);
}

void MenuTracker::MouseUp(QoPoint where) {
  const Hit hit = HitAt(where);
  const QoPoint moved = where - start_;
  const bool wasClick = std::hypot(moved.x, moved.y) <= kClickSlop || clickToOpen_.Contains(where);
  const bool endsOpeningClick = std::exchange(awaitsFirstRelease_, false) && wasClick;
  if (endsOpeningClick && !(hit.level == 0 && IsBar(0))) return;
  if (hit.level < 0) done_ = true;
  Choose(hit.item);
}

void MenuTracker::KeyDown(const Input& input) {
  resting_.reset();
  // A submenu that the mouse has only opened doesn't have the keyboard yet.
  const bool untouched = Top() > 0 && !levels_.back().menu->highlighted_ && !IsBar(Top() - 1);
  const bool inSubmenu = Top() > 0 && !IsBar(Top() - 1);
  switch (const char key = input.text[0]) {
    case QO_DOWN_ARROW: return Step(Top() - untouched, 1);
    case QO_UP_ARROW: return Step(Top() - untouched, -1);
    case QO_HOME:
    case QO_END: Highlight(Top(), nullptr); return Step(Top(), key == QO_HOME ? 1 : -1);
    case QO_LEFT_ARROW: return inSubmenu ? CloseAbove(Top() - 1) : StepInBar(-1);
    case QO_RIGHT_ARROW: return untouched ? Step(Top(), 1) : Enter(false);
    case QO_ENTER:
    case QO_SPACE: return untouched ? Step(Top(), 1) : Enter(true);
    case QO_ESCAPE:
      if (inSubmenu) return CloseAbove(Top() - 1);
      [[fallthrough]];
    case QO_FUNCTION_KEY: done_ = true; return;
    default: return Step(Top(), 1, std::tolower(uint8_t(key)));
  }
}

// Highlights the next or the previous item that can be chosen, perhaps one with some initial.
void MenuTracker::Step(int32_t level, int32_t direction, char initial) {
  const QoMenu& menu = *levels_[level].menu;
  const int32_t count = menu.CountItems();
  int32_t index = menu.highlighted_ ? menu.IndexOf(menu.highlighted_) : direction > 0 ? -1 : count;
  for (int32_t tried = 0; tried < count; tried++) {
    index = (index + direction + count) % count;
    QoMenuItem* item = menu.ItemAt(index);
    const bool matches = !initial || char(std::tolower(uint8_t(*item->Label()))) == initial;
    if (matches && item->IsEnabled()) return Highlight(level, item);
  }
}

void MenuTracker::StepInBar(int32_t direction) {
  if (!IsBar(0)) return;
  Step(0, direction);
  OpenSubmenu(0);
  if (Top() > 0 && !levels_.back().menu->highlighted_) Step(Top(), 1);
}

// Goes into the highlighted item's submenu. Without one, chooses the item or moves along the bar.
void MenuTracker::Enter(bool mayChoose) {
  const int32_t level = Top();
  QoMenuItem* item = levels_[level].menu->highlighted_;
  if (mayChoose) Choose(item);
  if (done_) return;
  OpenSubmenu(level);
  if (Top() > level) return Step(Top(), 1);
  if (!mayChoose) StepInBar(1);
}
