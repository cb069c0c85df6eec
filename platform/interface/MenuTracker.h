// Runs menus from the moment that one opens until the user has chosen or given up. Private to the
// kit.
#pragma once

#include "platform/interface/Desktop.h"
#include "platform/interface/Menu.h"

// The height of the ends of a long menu, where the mouse makes it scroll.
constexpr float kMenuScrollBand = 14;

class MenuTracker {
 public:
  // The window is the calling thread's, or null. Input that it hasn't handled yet is for the menu.
  explicit MenuTracker(QoWindow* window);

  // Each returns the item chosen, or null. Rectangles are on the screen.
  QoMenuItem* TrackBar(QoMenu& bar, int32_t index, bool byKey);
  QoMenuItem* TrackPopUp(QoMenu& menu, QoRect above, QoRect clickToOpen);

 private:
  // An open menu; the bar has no surface of its own.
  struct Level {
    QoMenu* menu;
    std::unique_ptr<Surface> surface;
  };

  struct Hit {
    int32_t level = -1;
    QoMenuItem* item = nullptr;
  };

  QoMenuItem* Run();
  void Open(QoMenu& menu, QoRect opener, bool beside);
  void OpenSubmenu(int32_t level);
  void CloseAbove(int32_t level);
  void Highlight(int32_t level, QoMenuItem* item);
  void Choose(QoMenuItem* item);
  bool IsBar(int32_t level) const { return !levels_[level].surface; }
  int32_t Top() const { return levels_.size() - 1; }

  Hit HitAt(QoPoint where) const;
  float ScrollDirection(const QoMenu& menu, QoPoint where) const;
  void Scroll(QoMenu& menu, float distance);
  void Point(Hit hit);
  void MouseMoved(QoPoint where);
  void MouseRests();
  void MouseDown(QoPoint where);
  void MouseUp(QoPoint where);

  void KeyDown(const Input& input);
  void Step(int32_t level, int32_t direction, char initial = '\0');
  void StepInBar(int32_t direction);
  void Enter(bool mayChoose);

  QoWindow* window_;
  InputQueue ownQueue_;
  InputQueue& queue_;
  InputGrab grab_;
  std::vector<Level> levels_;
  QoRect clickToOpen_;
  QoPoint start_;  // where the mouse was when the menu opened
  std::optional<QoPoint> resting_;
  bool awaitsFirstRelease_ = true;
  bool done_ = false;
  QoMenuItem* chosen_ = nullptr;
};
