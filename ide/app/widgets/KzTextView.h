// A text view and a text control for dialogs and settings panels, which report every change of
// their text as it happens.
#pragma once

#include "ide/app/support/KzThread.h"
#include "platform/app/MessageFilter.h"
#include "platform/interface/TextView.h"

constexpr uint32_t kTextChangedMessage = FourCC("TXCh");

// Sends 'TXCh' to its target at every change of its text, and selects all of it when it gains the
// focus. Control characters are refused.
class KzTextView : public QoTextView, public KzTargeter {
 public:
  KzTextView(QoRect frame, const char* name, uint32_t resizingMode, uint32_t flags);

  void MessageReceived(QoMessage* message) override;
  void KeyDown(const char* bytes, int32_t numBytes) override;
  void MakeFocus(bool focus = true) override;
  void Cut(QoClipboard* clipboard) override;
  void Paste(QoClipboard* clipboard) override;

  // Sends the message, whatever the flag.
  void SetChanged(bool changed);
  bool Changed() const { return changed_; }

 private:
  bool changed_ = false;
};

// A text control that sends its message to its target at every key, cut and paste, and reads its
// text as a number.
class KzTextControl : public QoTextControl {
 public:
  KzTextControl(QoRect frame, const char* name, const char* label, const char* text,
                QoMessage* message, uint32_t resizingMode = QO_FOLLOW_LEFT_TOP,
                uint32_t flags = QO_CONTROL_FLAGS);

  // The number that the text begins with, held to the range of int32; 0 without one.
  int32_t IntValue() const;
};

// Watches the control's text field for keys, cuts and pastes.
class KzTextControlFilter : public QoMessageFilter {
 public:
  explicit KzTextControlFilter(KzTextControl* control);

  filter_result Filter(QoMessage* message, QoHandler** target) override;

 private:
  KzTextControl* control_;
};
