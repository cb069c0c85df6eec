// Text in one font and colour that the user can select and edit, and the control that puts a line
// of it beside a label. Offsets count bytes.
#pragma once

#include <bitset>

#include "platform/interface/Clipboard.h"
#include "platform/interface/Controls.h"

class QoTextView : public QoView {
 public:
  // The text rectangle, in the view's coordinates, keeps its margins when the view is resized.
  QoTextView(QoRect frame, const char* name, QoRect textRect, uint32_t resizingMode,
             uint32_t flags = QO_WILL_DRAW);

  const char* Text() const { return text_.c_str(); }
  int32_t TextLength() const { return text_.size(); }
  void SetText(std::string_view text);
  void Insert(int32_t offset, std::string_view text) { Replace(offset, offset, text); }
  void Append(std::string_view text) { Insert(TextLength(), text); }
  void Delete(int32_t start, int32_t end) { Replace(start, end, {}); }
  // Deletes the selection.
  void Delete() { Delete(SelectionStart(), SelectionEnd()); }

  void Select(int32_t start, int32_t end);
  void SelectAll() { Select(0, TextLength()); }
  void GetSelection(int32_t* start, int32_t* end) const;
  void ScrollToOffset(int32_t offset);
  void ScrollToSelection() { ScrollToOffset(caret_); }

  virtual void Cut(QoClipboard* clipboard);
  virtual void Copy(QoClipboard* clipboard);
  virtual void Paste(QoClipboard* clipboard);

  // These two limit what the user enters, not what the program sets.
  void SetMaxBytes(int32_t max) { maxBytes_ = max; }
  void DisallowChar(char character) { refused_.set(uint8_t(character)); }

  void MakeEditable(bool editable);
  bool IsEditable() const { return editable_; }
  void MakeSelectable(bool selectable) { selectable_ = selectable; }
  void SetWordWrap(bool wraps);
  void SetTabWidth(float width);
  void SetTextRect(QoRect rect);
  QoRect TextRect() const { return textRect_; }
  // Either may be null.
  void SetFontAndColor(const QoFont* font, const rgb_color* color);

  int32_t CountLines() const { return lineStarts_.size(); }
  float TextHeight() const { return CountLines() * LineHeight(); }
  // The top left corner of the character at an offset, and the offset nearest to a point.
  QoPoint PointAt(int32_t offset) const;
  int32_t OffsetAt(QoPoint where) const;

  void AttachedToWindow() override { UpdateScrollBars(); }
  void Draw(QoRect update) override;
  void MouseDown(QoPoint where) override;
  void MouseMoved(QoPoint where, uint32_t transit, const QoMessage* dragged) override;
  void MouseUp(QoPoint) override { selecting_ = false; }
  void KeyDown(const char* bytes, int32_t numBytes) override;
  void MessageReceived(QoMessage* message) override;
  void MakeFocus(bool focus = true) override;
  void WindowActivated(bool) override { FocusChanged(); }
  void Pulse() override;
  void SetFont(const QoFont* font, uint32_t mask = QO_FONT_ALL) override;

 protected:
  void LayOut() override;

 private:
  int32_t SelectionStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
  int32_t SelectionEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
  void Replace(int32_t start, int32_t end, std::string_view text);
  void Enter(std::string_view text);
  void MoveCaret(int32_t offset, bool extend);
  void FocusChanged();
  std::optional<int32_t> Destination(char key, uint32_t modifiers) const;
  bool ScrollByKey(char key);

  // TextLayout.cpp
  int32_t CharacterStart(int32_t offset) const;
  int32_t Next(int32_t offset) const;
  float LineHeight() const { return Font().Height().Line(); }
  int32_t LineAt(int32_t offset) const;
  int32_t LineEnd(int32_t line) const;
  float Advance(float x, int32_t offset) const;
  std::optional<int32_t> NextLineStart(int32_t start) const;
  void BreakLinesFrom(int32_t offset);
  void UpdateScrollBars();
  void DrawLine(int32_t line);

  std::string text_;
  std::vector<int32_t> lineStarts_ = {0};
  QoRect textRect_;
  float rightMargin_;
  float tabWidth_ = 28;
  int32_t anchor_ = 0;  // the end of the selection that stays when it is extended
  int32_t caret_ = 0;
  int32_t maxBytes_ = INT32_MAX;
  std::bitset<256> refused_;
  bool editable_ = true;
  bool selectable_ = true;
  bool wraps_ = true;
  bool selecting_ = false;
  bool caretShown_ = true;
};

// It sends its message when the user has changed the text and presses Return or leaves it.
class QoTextControl : public QoControl {
 public:
  QoTextControl(QoRect frame, const char* name, const char* label, const char* text,
                QoMessage* message, uint32_t resizingMode = QO_FOLLOW_LEFT_TOP,
                uint32_t flags = QO_CONTROL_FLAGS);

  const char* Text() const { return TextView()->Text(); }
  void SetText(const char* text);
  // Its first child.
  QoTextView* TextView() const { return static_cast<QoTextView*>(ChildAt(0)); }
  // Where the label ends and the field begins; at first the middle, or 0 without a label.
  void SetDivider(float divider);
  float Divider() const { return divider_; }

  void SetEnabled(bool enabled) override;
  void AttachedToWindow() override;
  void Draw(QoRect update) override;
  void MouseDown(QoPoint) override { MakeFocus(true); }
  void MakeFocus(bool focus = true) override;
  void WindowActivated(bool) override { Invalidate(); }

 protected:
  void LayOut() override;

 private:
  class Field;

  QoRect FieldFrame() const;
  void Commit();
  void ColorField();

  float divider_;
  bool navigable_;
  std::string committed_;
};
