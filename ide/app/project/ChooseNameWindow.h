// The small modal window in which the user renames a group of the project: one field with the
// group's name, OK and Cancel. OK hands the new name to the project window; both close it.
#pragma once

#include "platform/interface/Window.h"

class KzSectionLine;
class KzTextView;

// What OK and Cancel send the window.
constexpr uint32_t kChooseNameOK = FourCC("OKOk");
constexpr uint32_t kChooseNameCancel = FourCC("CANc");

class KzChooseNameWindow : public QoWindow {
 public:
  // Centred on the screen; the caller shows it. The group is handed back untouched.
  KzChooseNameWindow(QoWindow* target, KzSectionLine* group, const char* currentName);

  void MessageReceived(QoMessage* message) override;

  // Posts 'SNam' with the field's text as "Name" and the group as "Section" to the target.
  void PostName();

 private:
  void BuildViews(const char* currentName);

  QoWindow* target_;
  KzSectionLine* group_;
  KzTextView* nameField_ = nullptr;
};
