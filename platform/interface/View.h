// A view is a rectangle of a window that draws itself and takes input. Its frame is in its parent's
// coordinates and its bounds in its own, which move as it scrolls.
//
// Drawing is immediate and the window keeps its pixels, so a view may draw at any time, not only in
// Draw. Once a view is in a window, every call needs that window's lock.
#pragma once

#include "platform/app/Handler.h"
#include "platform/display/Canvas.h"
#include "platform/display/Keys.h"
#include "platform/interface/Font.h"
#include "platform/interface/Region.h"

class QoBitmap;
class QoScrollBar;
class QoWindow;
class ViewHost;

// Resizing modes: one hex digit each for the top, left, bottom and right edge names the edge of the
// parent that it keeps its distance from (1 top, 2 left, 3 bottom, 4 right).
constexpr uint32_t QO_FOLLOW_NONE = 0;
constexpr uint32_t QO_FOLLOW_LEFT = 0x0202;
constexpr uint32_t QO_FOLLOW_RIGHT = 0x0404;
constexpr uint32_t QO_FOLLOW_LEFT_RIGHT = 0x0204;
constexpr uint32_t QO_FOLLOW_TOP = 0x1010;
constexpr uint32_t QO_FOLLOW_BOTTOM = 0x3030;
constexpr uint32_t QO_FOLLOW_TOP_BOTTOM = 0x1030;
constexpr uint32_t QO_FOLLOW_LEFT_TOP = QO_FOLLOW_LEFT | QO_FOLLOW_TOP;
constexpr uint32_t QO_FOLLOW_ALL = QO_FOLLOW_LEFT_RIGHT | QO_FOLLOW_TOP_BOTTOM;

// View flags
constexpr uint32_t QO_WILL_DRAW = 0x20000000;
constexpr uint32_t QO_PULSE_NEEDED = 0x10000000;
constexpr uint32_t QO_FRAME_EVENTS = 0x04000000;
constexpr uint32_t QO_NAVIGABLE = 0x02000000;

// The transit of MouseMoved
constexpr uint32_t QO_ENTERED_VIEW = 0;
constexpr uint32_t QO_INSIDE_VIEW = 1;
constexpr uint32_t QO_EXITED_VIEW = 2;
constexpr uint32_t QO_OUTSIDE_VIEW = 3;  // only after CaptureMouse

enum pattern { QO_SOLID_HIGH, QO_SOLID_LOW };
enum orientation { QO_HORIZONTAL, QO_VERTICAL };
enum alignment { QO_ALIGN_LEFT, QO_ALIGN_RIGHT, QO_ALIGN_CENTER };

// Drawing that was recorded between QoView::BeginPicture and EndPicture.
class QoPicture {
 private:
  friend class QoView;

  struct PlacedStroke {
    Stroke stroke;
    QoPoint offset;
  };

  std::vector<PlacedStroke> strokes_;
};

class QoView : public QoHandler {
 public:
  QoView(QoRect frame, const char* name, uint32_t resizingMode, uint32_t flags);
  // Leaves its parent and deletes its children.
  ~QoView() override;

  // Hooks

  // Called for a parent before its children.
  virtual void AttachedToWindow() {}
  // The area has been filled with the view colour, unless that is QO_TRANSPARENT_COLOR.
  virtual void Draw(QoRect /*update*/) {}
  virtual void MouseDown(QoPoint) {}
  virtual void MouseUp(QoPoint) {}
  virtual void MouseMoved(QoPoint, uint32_t /*transit*/, const QoMessage* /*dragged*/) {}
  // Turns the view's scroll bars by some notches; false leaves the turn to the parent.
  virtual bool MouseWheel(QoPoint notches);
  // Tab moves the focus; other keys go to the window's MessageReceived.
  virtual void KeyDown(const char* bytes, int32_t numBytes);
  virtual void Pulse() {}
  virtual void FrameResized(float /*width*/, float /*height*/) {}
  virtual void WindowActivated(bool /*active*/) {}

  // The tree

  QoWindow* Window() const;
  // Null for a view that was added to the window itself.
  QoView* Parent() const;
  void AddChild(QoView* child);
  bool RemoveChild(QoView* child);
  bool RemoveSelf() { return parent_ && parent_->RemoveChild(this); }
  int32_t CountChildren() const { return children_.size(); }
  QoView* ChildAt(int32_t index) const;
  const std::vector<QoView*>& Children() const { return children_; }
  // This view or the first below it with that name.
  QoView* FindView(const char* name);

  uint32_t Flags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  uint32_t ResizingMode() const { return resizingMode_; }
  void SetResizingMode(uint32_t mode) { resizingMode_ = mode; }

  // These don't nest. A view is also hidden while one above it is.
  virtual void Show() { SetHidden(false); }
  virtual void Hide() { SetHidden(true); }
  bool IsHidden() const { return hidden_ || (parent_ && parent_->IsHidden()); }

  virtual void MakeFocus(bool focus = true);
  bool IsFocus() const;

  // Position

  QoRect Frame() const { return frame_; }
  QoRect Bounds() const { return frame_.OffsetToCopy(scroll_); }
  void MoveTo(QoPoint where) { SetFrame(frame_.OffsetToCopy(where)); }
  void MoveTo(float x, float y) { MoveTo({x, y}); }
  void MoveBy(float dx, float dy) { SetFrame(frame_.OffsetByCopy(dx, dy)); }
  void ResizeTo(float width, float height);
  void ResizeBy(float dx, float dy) { ResizeTo(frame_.Width() + dx, frame_.Height() + dy); }

  virtual void ScrollTo(QoPoint where);
  void ScrollBy(float dx, float dy) { ScrollTo(scroll_ + QoPoint(dx, dy)); }
  QoScrollBar* ScrollBar(orientation direction) const { return scrollBars_[direction]; }

  // Each takes a QoPoint or a QoRect.
  template <class T>
  T ConvertToParent(T what) const {
    return Moved(what, frame_.LeftTop() - scroll_);
  }
  template <class T>
  T ConvertFromParent(T what) const {
    return Moved(what, scroll_ - frame_.LeftTop());
  }
  template <class T>
  T ConvertToScreen(T what) const {
    return Moved(what, ScreenOrigin());
  }
  template <class T>
  T ConvertFromScreen(T what) const {
    return Moved(what, -ScreenOrigin());
  }

  // The mouse

  // The mouse as it is now, however busy the window is. Draws pending updates first, so that a loop
  // inside MouseDown shows what it does.
  void GetMouse(QoPoint* where, uint32_t* buttons);
  // For MouseDown: MouseMoved and MouseUp come here wherever the mouse goes, until its release.
  void CaptureMouse();
  // Starts to drag a copy of the message, and returns. The copy has this view as "drag_source".
  void DragMessage(const QoMessage* message, QoRect outline);

  // The pen

  virtual void SetViewColor(rgb_color color) { viewColor_ = color; }
  virtual void SetHighColor(rgb_color color) { highColor_ = color; }
  virtual void SetLowColor(rgb_color color) { lowColor_ = color; }
  rgb_color ViewColor() const { return viewColor_; }
  rgb_color HighColor() const { return highColor_; }
  rgb_color LowColor() const { return lowColor_; }
  // The view colour of what lies behind this view.
  rgb_color ColorBehind() const;
  // Makes that colour the view colour and the low colour, where the program hasn't changed them.
  void AdoptColorBehind();

  void SetDrawingMode(drawing_mode mode) { mode_ = mode; }
  drawing_mode DrawingMode() const { return mode_; }
  void SetPenSize(float size) { penSize_ = size; }
  float PenSize() const { return penSize_; }
  void MovePenTo(QoPoint where) { pen_ = where; }
  void MovePenTo(float x, float y) { pen_ = {x, y}; }
  void MovePenBy(float dx, float dy) { pen_ += {dx, dy}; }
  QoPoint PenLocation() const { return pen_; }

  virtual void SetFont(const QoFont* font, uint32_t mask = QO_FONT_ALL);
  void SetFontSize(float size);
  const QoFont& Font() const { return font_; }
  float StringWidth(std::string_view text) const { return font_.StringWidth(text); }

  // Limits drawing to a region; null lifts the limit.
  void ConstrainClippingRegion(const QoRegion* region);
  // Where drawing shows now.
  QoRegion ClippingRegion() const;

  // Drawing

  void FillRect(QoRect rect, pattern color = QO_SOLID_HIGH);
  void FillRegion(const QoRegion* region, pattern color = QO_SOLID_HIGH);
  void StrokeRect(QoRect rect, pattern color = QO_SOLID_HIGH);
  void InvertRect(QoRect rect);
  // These leave the pen at the end.
  void StrokeLine(QoPoint from, QoPoint to, pattern color = QO_SOLID_HIGH);
  void StrokeLine(QoPoint to, pattern color = QO_SOLID_HIGH) { StrokeLine(pen_, to, color); }
  void DrawString(std::string_view text, QoPoint baseline);
  void DrawString(std::string_view text) { DrawString(text, pen_); }
  // A line in a colour of its own.
  void AddLine(QoPoint from, QoPoint to, rgb_color color);
  // Any shape in a colour of its own.
  void DrawShape(Shape shape, rgb_color color, float penSize = 1);

  void DrawBitmap(const QoBitmap* bitmap, QoRect source, QoRect destination);
  void DrawBitmap(const QoBitmap* bitmap, QoPoint where);
  void DrawBitmap(const QoBitmap* bitmap) { DrawBitmap(bitmap, pen_); }
  // Moves pixels; what can't be copied is invalidated.
  void CopyBits(QoRect source, QoRect destination);

  // Between these two, drawing goes into the picture. The view needs no window for it.
  void BeginPicture(QoPicture* picture) { recording_ = picture; }
  QoPicture* EndPicture();
  void DrawPicture(const QoPicture* picture, QoPoint where);

  // Has Draw called soon, for this view and those within it.
  void Invalidate(QoRect rect);
  void Invalidate() { Invalidate(Bounds()); }
  // Drawing outside Draw shows at once. These also show what Draw has done so far.
  void Flush();
  void Sync() { Flush(); }
  bool IsPrinting() const;

 protected:
  // Called at every change of size, whatever the flags: where the kit's views lay themselves out.
  virtual void LayOut() {}

 private:
  friend class QoScrollBar;
  friend class ViewHost;

  static QoPoint Moved(QoPoint point, QoPoint delta) { return point + delta; }
  static QoRect Moved(QoRect rect, QoPoint delta) { return rect.OffsetByCopy(delta); }

  void SetHost(ViewHost* host);
  void AnnounceAttachment();
  void SetHidden(bool hidden);
  void SetFrame(QoRect frame);
  void FollowParent(QoPoint growth);
  void LayoutChanged();

  // These are in the host's coordinates.
  QoPoint Origin() const;
  QoRegion ExposedRegion() const;
  const QoRegion& VisibleRegion() const;
  QoRegion DrawingRegion() const;

  QoPoint ScreenOrigin() const;
  Stroke MakeStroke(Shape shape, pattern color) const;
  void Render(const Stroke& stroke, QoPoint offset = {});

  ViewHost* host_ = nullptr;
  QoView* parent_ = nullptr;
  std::vector<QoView*> children_;
  QoScrollBar* scrollBars_[2] = {};
  QoRect frame_;
  QoPoint scroll_;
  uint32_t resizingMode_;
  uint32_t flags_;
  bool hidden_ = false;
  bool announced_ = false;

  static constexpr rgb_color kFirstColor = {255, 255, 255};
  rgb_color viewColor_ = kFirstColor;
  rgb_color lowColor_ = kFirstColor;
  rgb_color highColor_ = {0, 0, 0};
  drawing_mode mode_ = QO_OP_COPY;
  QoPoint pen_;
  float penSize_ = 1;
  QoFont font_;
  std::optional<QoRegion> clip_;
  QoPicture* recording_ = nullptr;

  mutable QoRegion visible_;
  mutable uint64_t visibleLayout_ = 0;  // the host's layout that visible_ holds for
};
