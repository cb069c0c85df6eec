// A question or a notice in a modal window, which blocks the thread that shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum alert_type { QO_INFO_ALERT, QO_WARNING_ALERT };

class QoAlert {
 public:
  // The buttons go from left to right; the last is the default one. The title may be null.
  QoAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
          const char* button2 = nullptr, alert_type type = QO_INFO_ALERT);

  // A key that presses a button. The button of QO_ESCAPE, or an only one, answers the close box.
  void SetShortcut(int32_t button, char key);

  // Shows the alert and waits, in any thread, and then deletes it, so it must come from new.
  // Returns the button's index, or -1 when the thread was killed or the program ended first.
  int32_t Go();

 private:
  friend class AlertWindow;

  struct Choice {
    std::string label;
    char key = '\0';
  };

  std::string title_;
  std::string text_;
  std::vector<Choice> choices_;
  alert_type type_;
};
