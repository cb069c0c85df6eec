// A window is a looper that shows views. It starts hidden, and its thread starts at the first Show,
// or at Run. Its own operations take its lock where they need it; those of its views don't.
//
// Input arrives as messages for the view concerned, so filters and DispatchMessage see it first.
// All have int32 "modifiers" and int64 "when":
//   QO_KEY_DOWN        string "bytes", int32 "raw_char" and "key"; for the focus view
//   QO_MOUSE_DOWN      point "where" (in the view), int32 "buttons" and "clicks"
//   QO_MOUSE_UP        "where", "buttons"
//   QO_MOUSE_MOVED     "where", "buttons", int32 "transit"; during a drag also what is dragged
//   QO_MOUSE_WHEEL     point "notches"
// Command with X, C, V or A sends the focus view QO_CUT, QO_COPY, QO_PASTE or QO_SELECT_ALL, unless
// it is a shortcut. F10, or Option with a menu's initial, opens the key menu bar.
#pragma once

#include "platform/app/Locker.h"
#include "platform/app/Looper.h"
#include "platform/interface/Screen.h"
#include "platform/interface/View.h"

class QoButton;
class QoMenuBar;
class Surface;
struct Input;
struct MouseState;

constexpr uint32_t QO_MOUSE_DOWN = FourCC("_MDN");
constexpr uint32_t QO_MOUSE_UP = FourCC("_MUP");
constexpr uint32_t QO_MOUSE_WHEEL = FourCC("_MWC");
constexpr uint32_t QO_PULSE = FourCC("_PUL");
constexpr uint32_t QO_SELECT_ALL = FourCC("SALL");

// While a modal window shows, the other kinds get no input.
enum window_type { QO_TITLED_WINDOW, QO_DOCUMENT_WINDOW, QO_MODAL_WINDOW };

// Window flags
constexpr uint32_t QO_NOT_H_RESIZABLE = 0x04;
constexpr uint32_t QO_NOT_V_RESIZABLE = 0x08;
constexpr uint32_t QO_NOT_RESIZABLE = QO_NOT_H_RESIZABLE | QO_NOT_V_RESIZABLE;
constexpr uint32_t QO_NOT_ZOOMABLE = 0x40;
constexpr uint32_t QO_NOT_MINIMIZABLE = 0x4000;

class QoWindow : public QoLooper {
 public:
  QoWindow(QoRect frame, const char* title, window_type type, uint32_t flags,
           uint32_t workspaces = QO_CURRENT_WORKSPACE);
  ~QoWindow() override;

  // Hooks

  void DispatchMessage(QoMessage* message, QoHandler* handler) override;
  virtual void WindowActivated(bool /*active*/) {}
  // Answers QO_ZOOM with the frame to go to: the largest within the limits, or the one before that.
  virtual void Zoom(QoPoint where, float width, float height);
  virtual void ScreenChanged(QoRect /*screenFrame*/, color_space) {}
  // Called around the use of the menu bar, by mouse, key or shortcut.
  virtual void MenusBeginning() {}
  virtual void MenusEnded() {}

  // On the screen

  // These don't nest.
  virtual void Show();
  virtual void Hide();
  bool IsHidden() const;
  void Activate();
  bool IsActive() const;

  std::string Title() const;
  void SetTitle(const char* title);
  uint32_t Workspaces() const { return workspaces_; }
  void SetWorkspaces(uint32_t workspaces);

  QoRect Frame() const;
  QoRect Bounds() const { return Frame().OffsetToCopy(0, 0); }
  void MoveTo(QoPoint where) { SetFrame(Frame().OffsetToCopy(where)); }
  void MoveTo(float x, float y) { MoveTo({x, y}); }
  void MoveBy(float dx, float dy) { SetFrame(Frame().OffsetByCopy(dx, dy)); }
  void ResizeTo(float width, float height);
  void ResizeBy(float dx, float dy) { ResizeTo(Frame().Width() + dx, Frame().Height() + dy); }
  void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
  void SetZoomLimits(float maxWidth, float maxHeight) { zoomLimits_ = {maxWidth, maxHeight}; }
  // Calls the hook of the same name, as QO_ZOOM does.
  void Zoom();

  // Views

  // The window owns its views.
  void AddChild(QoView* view);
  bool RemoveChild(QoView* view);
  QoView* ChildAt(int32_t index) const { return top_->ChildAt(index); }
  const std::vector<QoView*>& Children() const { return top_->Children(); }
  QoView* FindView(const char* name) const;
  QoView* FindView(QoPoint where) const;

  QoView* CurrentFocus() const { return focus_; }
  // Gives the focus to the next or the previous navigable view.
  void MoveFocus(bool forward);
  QoButton* DefaultButton() const { return defaultButton_; }
  void SetDefaultButton(QoButton* button);
  QoMenuBar* KeyMenuBar() const { return keyMenuBar_; }
  void SetKeyMenuBar(QoMenuBar* bar) { keyMenuBar_ = bar; }

  // Command is always among the modifiers. The window owns the message; the target is by default
  // the window itself.
  void AddShortcut(char key, uint32_t modifiers, QoMessage* message, QoHandler* target = nullptr);
  // The modifiers of the input being handled; outside input, those held now.
  uint32_t CurrentModifiers() const;

  // The time between calls of Pulse, 500000 at first; 0 stops them.
  void SetPulseRate(bigtime_t rate);
  bigtime_t PulseRate() const { return pulseRate_; }
  // Draws what is invalid now.
  void UpdateIfNeeded();

  // Private to the kit.
  Surface& ScreenSurface() const { return *surface_; }

 protected:
  QoHandler* ResolveTarget(QoMessage* message, QoHandler* addressee) override;

 private:
  friend class QoView;
  class Pulser;

  struct Shortcut {
    char key;
    uint32_t modifiers;
    std::unique_ptr<QoMessage> message;
    QoMessenger target;
  };

  void SetFrame(QoRect frame);
  void SetActive(bool active);
  void SetFocus(QoView* view, bool focus);
  void ViewLeaves(QoView* view);
  void PulseViews();
  void ForEachView(void (*visit)(QoView&, bool), bool argument = false);
  bool HandleNotice(QoMessage& notice);

  // WindowInput.cpp
  QoHandler* TranslateInput(const Input& input, QoMessage& message);
  QoView* TrackMouse(const Input& input, uint32_t* transit);
  bool DispatchInput(QoMessage& message, QoView* view);
  void DispatchKey(QoMessage& message, QoView* view);
  bool DispatchCommandKey(char key, uint32_t modifiers);
  bool OpenMenuByKey(const QoMessage& message);
  MouseState PollMouse();

  const uint32_t flags_;
  std::atomic<uint32_t> workspaces_;
  std::atomic<bool> active_ = false;
  std::unique_ptr<Surface> surface_;
  std::unique_ptr<QoView> top_;
  std::unique_ptr<Pulser> pulser_;
  bigtime_t pulseRate_ = 500000;

  static constexpr QoPoint kLargestSize = {16000, 16000};
  QoPoint minimumSize_;
  QoPoint maximumSize_ = kLargestSize;
  QoPoint zoomLimits_ = kLargestSize;
  QoRect unzoomedFrame_;

  QoView* focus_ = nullptr;
  QoView* underMouse_ = nullptr;
  QoView* capture_ = nullptr;
  QoButton* defaultButton_ = nullptr;
  QoMenuBar* keyMenuBar_ = nullptr;
  std::vector<Shortcut> shortcuts_;
  int64_t press_ = 0;  // the one that the last QO_MOUSE_DOWN began
  std::shared_ptr<const QoMessage> dragged_;
};
