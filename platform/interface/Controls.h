// Buttons of all kinds, and the views that label and group them. A control sends its message when
// the user acts on it, never when the program sets its value.
#pragma once

#include "platform/interface/Invoker.h"
#include "platform/interface/Look.h"

constexpr int32_t QO_CONTROL_OFF = 0;
constexpr int32_t QO_CONTROL_ON = 1;
constexpr uint32_t QO_CONTROL_FLAGS = QO_WILL_DRAW | QO_NAVIGABLE;

enum border_style { QO_PLAIN_BORDER, QO_FANCY_BORDER, QO_NO_BORDER };

class QoControl : public QoView, public QoInvoker {
 public:
  QoControl(QoRect frame, const char* name, const char* label, QoMessage* message,
            uint32_t resizingMode = QO_FOLLOW_LEFT_TOP, uint32_t flags = QO_CONTROL_FLAGS);

  const char* Label() const { return label_.c_str(); }
  virtual void SetLabel(const char* label);
  int32_t Value() const { return value_; }
  virtual void SetValue(int32_t value);
  bool IsEnabled() const { return enabled_; }
  // A disabled control isn't navigable.
  virtual void SetEnabled(bool enabled);

  // Sends the control's own message, or another, with this control as "source".
  virtual status_t Invoke(const QoMessage* message = nullptr);

  void AttachedToWindow() override;
  void MouseDown(QoPoint where) override;
  void MouseMoved(QoPoint where, uint32_t transit, const QoMessage* dragged) override;
  void MouseUp(QoPoint where) override;
  void KeyDown(const char* bytes, int32_t numBytes) override;
  void MakeFocus(bool focus = true) override;
  void WindowActivated(bool active) override;

 protected:
  // A click, or the space bar.
  virtual void Activate() { Invoke(); }
  // The mouse is held down over the control, or no longer is.
  virtual void SetPressed(bool pressed);
  Look::State CurrentState() const;
  // The colour of a label beside the control.
  rgb_color LabelColor() const;

 private:
  std::string label_;
  int32_t value_ = QO_CONTROL_OFF;
  bool enabled_ = true;
  bool navigableWhenEnabled_ = false;
  bool tracking_ = false;
  bool pressed_ = false;
  bool hovered_ = false;
};

// Its value is 1 while it shows pressed.
class QoButton : public QoControl {
 public:
  using QoControl::QoControl;

  // The default button answers Return, unless Option is held.
  void MakeDefault(bool isDefault);
  bool IsDefault() const;

  void AttachedToWindow() override;
  void Draw(QoRect update) override;
  void KeyDown(const char* bytes, int32_t numBytes) override;

 protected:
  void SetPressed(bool pressed) override { SetValue(pressed); }

 private:
  bool wantsDefault_ = false;
};

class QoCheckBox : public QoControl {
 public:
  using QoControl::QoControl;

  void Draw(QoRect update) override;

 protected:
  void Activate() override;
};

// Of the radio buttons that share a parent, one at most is on.
class QoRadioButton : public QoControl {
 public:
  using QoControl::QoControl;

  void SetValue(int32_t value) override;
  void Draw(QoRect update) override;

 protected:
  void Activate() override;
};

enum button_behavior { QO_ONE_STATE_BUTTON, QO_TWO_STATE_BUTTON };

// It keeps copies of its pictures.
class QoPictureButton : public QoControl {
 public:
  QoPictureButton(QoRect frame, const char* name, const QoPicture* off, const QoPicture* on,
                  QoMessage* message, button_behavior behavior = QO_ONE_STATE_BUTTON,
                  uint32_t resizingMode = QO_FOLLOW_LEFT_TOP, uint32_t flags = QO_CONTROL_FLAGS);

  // Without these, a disabled button shows its usual pictures.
  void SetDisabledPictures(const QoPicture* off, const QoPicture* on);
  void Draw(QoRect update) override;

 protected:
  void Activate() override;

 private:
  button_behavior behavior_;
  QoPicture pictures_[2];
  QoPicture disabledPictures_[2];
};

// A palette of 32 by 8 cells. Its value is the colour as 0xRRGGBB00, and needn't be in the palette.
class QoColorControl : public QoControl {
 public:
  QoColorControl(QoPoint corner, float cellSize, const char* name, QoMessage* message);

  rgb_color ValueAsColor() const;
  void SetColor(rgb_color color);

  void Draw(QoRect update) override;
  void MouseDown(QoPoint where) override;
  void MouseMoved(QoPoint where, uint32_t transit, const QoMessage* dragged) override;
  void MouseUp(QoPoint) override { choosing_ = false; }
  void KeyDown(const char* bytes, int32_t numBytes) override;

 private:
  QoRect CellFrame(int32_t cell) const;
  int32_t NearestCell() const;
  void Choose(int32_t column, int32_t row);

  float cellSize_;
  bool choosing_ = false;
};

// One line of text in the high colour.
class QoStringView : public QoView {
 public:
  QoStringView(QoRect frame, const char* name, const char* text,
               uint32_t resizingMode = QO_FOLLOW_LEFT_TOP, uint32_t flags = QO_WILL_DRAW);

  const char* Text() const { return text_.c_str(); }
  void SetText(const char* text);
  void SetAlignment(alignment align);

  // A view colour that the program hasn't set follows the parent's.
  void SetViewColor(rgb_color color) override;
  void AttachedToWindow() override;
  void Draw(QoRect update) override;

 private:
  std::string text_;
  alignment alignment_ = QO_ALIGN_LEFT;
  bool hasOwnColor_ = false;
};

// A frame around a group of views, with a label in its top edge.
class QoBox : public QoView {
 public:
  QoBox(QoRect frame, const char* name, uint32_t resizingMode = QO_FOLLOW_LEFT_TOP,
        uint32_t flags = QO_WILL_DRAW, border_style border = QO_FANCY_BORDER);

  const char* Label() const { return label_.c_str(); }
  void SetLabel(const char* label);

  void AttachedToWindow() override { AdoptColorBehind(); }
  void Draw(QoRect update) override;

 private:
  std::string label_;
  border_style border_;
};
