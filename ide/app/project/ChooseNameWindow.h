// The small modal window in which the user renames a group of the project. OK posts the new name
// to the project window, which renames the group; both buttons close the window.
#pragma once

#include "platform/interface/Window.h"

class KzSectionLine;
class KzTextView;

class KzChooseNameWindow : public QoWindow {
 public:
  // Centred on the screen; the caller shows it.
  KzChooseNameWindow(QoWindow* target, KzSectionLine* group, const char* currentName);

  void MessageReceived(QoMessage* message) override;

  void BuildViews(const char* currentName);
  // 'SNam' to the target window: string "Name" and pointer "Section".
  void PostName();

 private:
  QoWindow* target_;
  KzSectionLine* group_;
  KzTextView* nameField_ = nullptr;
};
