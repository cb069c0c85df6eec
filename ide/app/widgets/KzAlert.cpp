#include "ide/app/widgets/KzAlert.h"

#include <utility>

#include "platform/display/Keys.h"

KzAlert::KzAlert(const char* text, const char* label1, const char* label2, const char* label3) {
  Init(text, label1, label2, label3, QO_INFO_ALERT);
}

KzAlert KzAlert::KzAlertWarning(const char* text, const char* label1, const char* label2,
                                const char* label3) {
  KzAlert alert;
  alert.Init(text, label1, label2, label3, QO_WARNING_ALERT);
  return alert;
}

KzAlert::KzAlert(KzAlert&& other) noexcept
    : alert_(std::exchange(other.alert_, nullptr)),
      result_(other.result_),
      buttonCount_(other.buttonCount_) {}

KzAlert::~KzAlert() { delete alert_; }

// The kit's buttons run from the last label given to the first, so that the first is its default.
void KzAlert::Init(const char* text, const char* label1, const char* label2, const char* label3,
                   alert_type type) {
  if (label3) {
    buttonCount_ = 3;
    alert_ = new QoAlert("Alert", text, label3, label2 ? label2 : "", label1 ? label1 : "", type);
  } else if (label2) {
    buttonCount_ = 2;
    alert_ = new QoAlert("Alert", text, label2, label1 ? label1 : "", nullptr, type);
  } else {
    buttonCount_ = 1;
    alert_ = new QoAlert("Alert", text, label1 ? label1 : "OK", nullptr, nullptr, type);
  }
  if (buttonCount_ >= 2) SetShortcut(2, QO_ESCAPE);
}

int32_t KzAlert::Go() {
  if (!alert_) return result_;
  const int32_t button = std::exchange(alert_, nullptr)->Go();
  // No button when the program ended first: no answer.
  result_ = button < 0 ? 0 : buttonCount_ - button;
  return result_;
}

void KzAlert::SetShortcut(int32_t result, char key) {
  if (!alert_ || result < 1 || result > buttonCount_) return;
  alert_->SetShortcut(buttonCount_ - result, key);
}
