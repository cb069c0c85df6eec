// The one way the IDE asks a question or shows an error in a modal box, titled "Alert". The labels
// are given in the order of their meaning, and the answer is the number of the one chosen: 1 for
// the first, 2 for the second, 3 for the third. The kit shows them in the opposite order, so the
// first is its default button; the second answers Escape.
//
// Used on the stack: construct, perhaps give a button a shortcut, run, destroy.
#pragma once

#include <cstdint>

#include "platform/interface/Alert.h"

class KzAlert {
 public:
  // An information alert. Without labels it has one button, "OK".
  KzAlert(const char* text, const char* label1 = nullptr, const char* label2 = nullptr,
          const char* label3 = nullptr);
  // A warning alert.
  static KzAlert KzAlertWarning(const char* text, const char* label1 = nullptr,
                                const char* label2 = nullptr, const char* label3 = nullptr);
  KzAlert(KzAlert&& other) noexcept;
  KzAlert(const KzAlert&) = delete;
  KzAlert& operator=(const KzAlert&) = delete;
  // Deletes the kit's alert when it never ran.
  ~KzAlert();

  // Shows the alert, waits, and returns the answer; again later, the same answer.
  int32_t Go();
  // Ignored once the alert has run, or for a number without a button.
  void SetShortcut(int32_t result, char key);

 private:
  KzAlert() = default;
  void Init(const char* text, const char* label1, const char* label2, const char* label3,
            alert_type type);

  QoAlert* alert_ = nullptr;
  int32_t result_ = 0;
  int32_t buttonCount_ = 0;
};
