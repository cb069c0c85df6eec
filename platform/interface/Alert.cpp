/*
 * Asks a question in a modal window and blocks the calling thread until it is settled. Go creates
 * the window and shares an Answer with it, then waits on the semaphore inside. Clicks arrive as
 * messages that carry a button's index, while keys are first matched to a button; both store the
 * index and quit the window. The window's destructor releases the semaphore, so the index has to
 * be stored before the window goes.
 */
#include "platform/interface/Alert.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/interface/TextView.h"
#include "platform/interface/Window.h"

namespace {

constexpr uint32_t kButtonPressed = FourCC("_ALB");  // int32 "which"
// Sent by Go when its wait fails, to close a window that nobody is waiting for.
constexpr uint32_t kAbandoned = FourCC("_ALX");

constexpr float kMargin = 18;
constexpr float kIconSize = 32;
constexpr float kTextLeft = kMargin + kIconSize + 14;
constexpr float kUsualWidth = 360;
constexpr float kButtonHeight = 26;
constexpr float kButtonGap = 8;
constexpr float kNarrowestButton = 76;
constexpr float kButtonPadding = 14;
constexpr rgb_color kWarningColor = {245, 176, 32};

class AlertIcon : public QoView {
 public:
  explicit AlertIcon(alert_type type)
      : QoView(QoRect(0, 0, kIconSize - 1, kIconSize - 1).OffsetByCopy(kMargin, kMargin),
               "_alert_icon_", QO_FOLLOW_NONE, QO_WILL_DRAW),
        type_(type) {}

  void AttachedToWindow() override { AdoptColorBehind(); }

  void Draw(QoRect) override {
    if (type_ == QO_WARNING_ALERT) {
      const std::vector<QoPoint> triangle = {{15.5, 3}, {29, 27}, {2, 27}, {15.5, 3}};
      DrawShape(PolygonShape{triangle, true}, kWarningColor);
      DrawShape(PolygonShape{triangle, false}, kWarningColor, 4);
      // A bar above a dot makes an exclamation mark; the other icon puts the dot on top, for an
      // "i".
      DrawMark({14, 10, 17, 20}, {14, 23, 17, 26}, Look::kText);
    } else {
      DrawShape(RoundRectShape{Bounds(), kIconSize, true}, Look::kAccent);
      DrawMark({14, 14, 17, 24}, {14, 7, 17, 10}, Look::kOnAccent);
    }
  }

 private:
  void DrawMark(QoRect bar, QoRect dot, rgb_color color) {
    for (QoRect part : {bar, dot}) DrawShape(RoundRectShape{part, 2, true}, color);
  }

  alert_type type_;
};

// Outlives whichever of the window and the waiting thread goes first.
struct Answer {
  ~Answer() { delete_sem(given); }

  const sem_id given = create_sem(0, "alert");
  // Stays -1 until a button is chosen. It is atomic because the window and the waiting thread both
  // use it.
  std::atomic<int32_t> button = -1;
};

}  // namespace

class AlertWindow : public QoWindow {
 public:
  AlertWindow(const QoAlert& alert, std::shared_ptr<Answer> answer)
      : QoWindow({}, alert.title_.c_str(), QO_MODAL_WINDOW, QO_NOT_RESIZABLE | QO_NOT_ZOOMABLE),
        choices_(alert.choices_),
        answer_(std::move(answer)) {
    // Starts one gap short, as the loop adds a gap for each button. Two buttons of 76 need 64 + 18
    // - 8 + 2 * 84 = 242, which is then raised to 360.
    float width = kTextLeft + kMargin - kButtonGap;
    for (const auto& choice : choices_) width += ButtonWidth(choice.label) + kButtonGap;
    width = std::max(width, kUsualWidth);

    AddChild(new AlertIcon(alert.type_));
    const float top = AddText(alert.text_, width) + kMargin;
    AddButtons(top, width);
    ResizeTo(width - 1, top + kButtonHeight + kMargin - 1);
    const QoRect screen = screen_frame();
    MoveTo(screen.Center().x - width / 2, screen.top + (screen.Height() - Frame().Height()) / 3);
  }

  // Off the screen before it answers, so that the windows that it blocked take input again as
  // soon as the answer is known.
  ~AlertWindow() override {
    Hide();
    // Being in the destructor, this wakes Go however the window came to close, even with no button
    // chosen.
    release_sem(answer_->given);
  }

  void MessageReceived(QoMessage* message) override {
    if (message->what == kAbandoned) Quit();
    if (message->what == kButtonPressed) Finish(message->GetInt32("which"));
    if (message->what == QO_KEY_DOWN) Finish(ButtonFor(*message->GetString("bytes")));
  }

  // The close box acts as Escape. With several buttons and none set to QO_ESCAPE the result is -1,
  // and the window stays open.
  bool QuitRequested() override {
    answer_->button = ButtonFor(QO_ESCAPE);
    return answer_->button >= 0;
  }

 private:
  static float ButtonWidth(const std::string& label) {
    return std::max(std::ceil(QoFont().StringWidth(label)) + 2 * kButtonPadding, kNarrowestButton);
  }

  // Returns the bottom of the text or the icon. A short text stands level with the icon.
  float AddText(const std::string& text, float width) {
    const QoRect frame(kTextLeft, kMargin, width - kMargin - 1, kMargin);
    auto* view = new QoTextView(frame, "text", frame.OffsetToCopy(0, 0), QO_FOLLOW_NONE);
    view->SetText(text);
    view->MakeEditable(false);
    view->SetViewColor(Look::kPanel);
    // The height depends on how the text wraps, so the view needs its width and text first. Very
    // long text is cut off at two thirds of the screen's height.
    const float height = std::min(view->TextHeight(), screen_frame().Height() * 2 / 3);
    view->ResizeTo(frame.Width(), height - 1);
    // Text 16 high moves down by 8 to centre on the icon of 32; text taller than the icon stays at
    // the margin.
    view->MoveBy(0, std::max(kIconSize - height, 0.f) / 2);
    AddChild(view);
    return kMargin + std::round(std::max(height, kIconSize));
  }

  void AddButtons(float top, float width) {
    // Goes left from one gap beyond the right margin, over the same widths that the constructor
    // added up, so the row ends flush with the margin.
    float left = width - kMargin + kButtonGap;
    for (const auto& choice : choices_) left -= ButtonWidth(choice.label) + kButtonGap;
    for (int32_t index = 0; const auto& choice : choices_) {
      auto* message = new QoMessage(kButtonPressed);
      message->AddInt32("which", index++);
      const QoRect frame(left, top, left + ButtonWidth(choice.label) - 1, top + kButtonHeight - 1);
      auto* button = new QoButton(frame, "button", choice.label.c_str(), message);
      AddChild(button);
      // Called for each button in turn, which leaves the last one as the default.
      SetDefaultButton(button);
      left = frame.right + 1 + kButtonGap;
    }
  }

  // Returns -1 when no button has the key. Keys are compared in lower case, as SetShortcut stores
  // them, and the cast matters because tolower is undefined for negative chars.
  int32_t ButtonFor(char key) const {
    if (key == QO_ESCAPE && choices_.size() == 1) return 0;
    const auto found =
        std::ranges::find(choices_, char(std::tolower(uint8_t(key))), &QoAlert::Choice::key);
    return found == choices_.end() ? -1 : found - choices_.begin();
  }

  void Finish(int32_t button) {
    // A key that belongs to no button leaves the alert open.
    if (button < 0) return;
    answer_->button = button;
    Quit();
  }

  std::vector<QoAlert::Choice> choices_;
  std::shared_ptr<Answer> answer_;
};

QoAlert::QoAlert(const char* title, const char* text, const char* button0, const char* button1,
                 const char* button2, alert_type type)
    : title_(title ? title : ""), text_(text ? text : ""), type_(type) {
  for (const char* label : {button0, button1, button2}) {
    // Null labels are skipped and take no index: "Yes", null, "No" makes "No" button 1.
    if (label) choices_.push_back({label});
  }
}

void QoAlert::SetShortcut(int32_t button, char key) {
  // The cast turns a negative index into a huge one, so a single test rejects both ends.
  if (size_t(button) < choices_.size()) choices_[button].key = std::tolower(uint8_t(key));
}

int32_t QoAlert::Go() {
  // Deletes the alert on every way out. The window has its own copy of the choices and doesn't
  // need the alert after its constructor.
  const std::unique_ptr<QoAlert> self(this);
  const auto answer = std::make_shared<Answer>();
  auto* caller = dynamic_cast<QoWindow*>(QoLooper::Current());
  // The caller's thread is about to block, so its window catches up on drawing now.
  if (caller && caller->IsLocked()) caller->UpdateIfNeeded();

  auto* window = new AlertWindow(*this, answer);
  // Made before Show, since the window may be gone at any time after it; from there on only the
  // messenger is used.
  const QoMessenger address(window);
  window->Show();
  QoLooper* waiting = QoLooper::Current();
  if (waiting) ++waiting->alertsAwaited_;
  if (acquire_sem(answer->given) != QO_OK) address.SendMessage(kAbandoned);
  if (waiting) --waiting->alertsAwaited_;
  return answer->button;
}
