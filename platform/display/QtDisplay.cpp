// Real windows, on X11 or Wayland. Each is a bare widget that paints a frame buffer and reports its
// input; the operations hand their work to the display thread.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <map>

#include "platform/display/QtKeys.h"
#include "platform/display/QtSupport.h"

namespace {

using Kind = DisplayEvent::Kind;

// Qt gives wheel angles in eighths of a degree, and a usual notch is 15 degrees.
constexpr float kWheelNotch = 120;
constexpr QColor kUndrawnColor(245, 245, 246);
constexpr QColor kDragOutlineColor(90, 96, 106);

// An extent is the distance from the first pixel to the last, so the size is one more: 99 by 49
// gives 100 by 50.
QSize SizeOf(QoPoint extent) { return {int(extent.x) + 1, int(extent.y) + 1}; }

Qt::WindowFlags FlagsFor(const WindowSetup& setup) {
  // Wayland lets a pop-up grab the input only in direct answer to a press. Without the grab, input
  // stays with the window, from where the kit passes it to the menu.
  const bool mayGrab = !QApplication::platformName().startsWith("wayland");
  if (setup.role == WindowRole::Popup) return mayGrab ? Qt::Popup : Qt::ToolTip;
  // CustomizeWindowHint drops Qt's default decorations, so a window has just the buttons named
  // here. Dialogs return before the minimize and maximize buttons are considered.
  Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  if (setup.role == WindowRole::Dialog) return flags | Qt::Dialog;
  flags.setFlag(Qt::WindowMinimizeButtonHint, setup.minimizable);
  flags.setFlag(Qt::WindowMaximizeButtonHint, setup.zoomable);
  return flags | Qt::Window;
}

// A window's widget, used on the display thread alone. Painting copies from the shared frame
// buffer, and input goes out through Report, which stamps it with the window's id. Changes arrive
// through SetUp, Activate, SetOutline and Qt's update.
class BufferWidget : public QWidget {
 public:
  BufferWidget(WindowId id, std::shared_ptr<FrameBuffer> buffer)
      : id_(id), buffer_(std::move(buffer)) {
    // Qt won't clear the background, so paintEvent has to cover the whole area it is asked for.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    // The press that closes a pop-up is not sent again to the window beneath it.
    setAttribute(Qt::WA_NoMouseReplay);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
  }

  void SetUp(const WindowSetup& setup) {
    // Changing the flags of a visible window would make Qt hide it, so they wait until it is
    // hidden.
    if (!isVisible() && FlagsFor(setup) != flags_) setWindowFlags(flags_ = FlagsFor(setup));
    role_ = setup.role;
    setWindowTitle(ToQt(setup.title));
    // Moves and resizes caused by this setup are not reported back as if the user had made them.
    settingUp_ = true;
    // The limits come before the geometry, which would otherwise be clamped to the old ones.
    setMinimumSize(SizeOf(setup.minimum));
    setMaximumSize(SizeOf(setup.maximum));
    // The frame is applied only under a new serial. If the user moves the window after serial 3
    // was applied, a setup that changes just the title and still carries 3 leaves it where it is.
    if (frameSerial_ != setup.frameSerial) setGeometry(ToQt(setup.frame));
    frameSerial_ = setup.frameSerial;
    if (setup.visible && !isVisible()) Appear();
    if (!setup.visible) hide();
    settingUp_ = false;
  }

  void Activate() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
  }

  // The outline comes in screen coordinates and is kept in the widget's own: at 250 on the screen,
  // in a window that starts at 200, it lies at 50. Both the old and the new area are repainted, so
  // no trace stays behind; an invalid rectangle removes the outline.
  void SetOutline(QoRect outline) {
    update(outline_);
    outline_ = outline.IsValid() ? ToQt(outline).translated(-mapToGlobal(QPoint())) : QRect();
    update(outline_);
  }

 private:
  void Appear() {
    // An open pop-up comes first as owner, so that a submenu belongs to its menu and not to the
    // window below.
    QWidget* owner = QApplication::activePopupWidget();
    if (!owner) owner = QApplication::activeWindow();
    if (role_ != WindowRole::Normal && owner) {
      // The native window must exist before it can be given a transient parent, and the parent
      // must be known before the window is shown.
      create();
      windowHandle()->setTransientParent(owner->windowHandle());
    }
    show();
    if (role_ != WindowRole::Popup) Activate();
  }

  // Pointer and key events end here, so Qt's own handling, such as moving the focus on Tab, never
  // sees them. The second press of a double click is reported as a plain MouseDown. Cases that
  // break go on to QWidget, which also calls the handlers below.
  bool event(QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        // Not every window manager gives the keyboard to a window that is clicked.
        if (!isActiveWindow() && role_ != WindowRole::Popup) activateWindow();
        return ReportPointer(Kind::MouseDown, event);
      case QEvent::MouseButtonRelease: return ReportPointer(Kind::MouseUp, event);
      case QEvent::MouseMove: return ReportPointer(Kind::MouseMoved, event);
      case QEvent::Wheel: return ReportPointer(Kind::Wheel, event);
      case QEvent::KeyPress: return ReportKey(Kind::KeyDown, event);
      case QEvent::KeyRelease: return ReportKey(Kind::KeyUp, event);
      case QEvent::DragEnter:
      case QEvent::DragMove: return ReportDrag(Kind::DragMoved, event);
      case QEvent::Drop: return ReportDrag(Kind::Drop, event);
      case QEvent::Leave:
      case QEvent::DragLeave: Report({.kind = Kind::MouseLeft}); break;
      case QEvent::WindowActivate: Report({.kind = Kind::Activated}); break;
      case QEvent::WindowDeactivate: Report({.kind = Kind::Deactivated}); break;
      case QEvent::Move:
      case QEvent::Resize: ReportFrame(); break;
      default: break;
    }
    return QWidget::event(event);
  }

  // The window stays open after the request; it goes when CloseWindow is called.
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    Report({.kind = Kind::CloseRequested});
  }

  // Text that was composed of several keys.
  void inputMethodEvent(QInputMethodEvent* event) override {
    // Going by code points keeps a character outside the 16-bit range whole. Each one becomes a
    // key press and release: for "É", rawChar is "é" and text is "É".
    for (char32_t character : event->commitString().toUcs4()) {
      Report({.kind = Kind::KeyDown,
              .rawChar = int32_t(QChar::toLower(character)),
              .text = QString::fromUcs4(&character, 1).toStdString()});
      Report({.kind = Kind::KeyUp});
    }
  }

  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    // The lock is held while drawing because the QImage below refers to the buffer's pixels
    // without copying them.
    std::lock_guard lock(buffer_->mutex);
    const Pixels& pixels = buffer_->pixels;
    const QRect drawn = ToQt(pixels.Bounds());
    if (!drawn.contains(event->rect())) painter.fillRect(event->rect(), kUndrawnColor);
    // Smoothing is needed when the buffer is finer than the screen, as with scale 2 on a ratio of
    // 1.5. At equal scales the pixels map one to one and stay sharp.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, pixels.scale > devicePixelRatio());
    painter.drawImage(drawn, QImage(reinterpret_cast<const uchar*>(pixels.data.data()),
                                    pixels.width, pixels.height, QImage::Format_RGB32));
    if (outline_.isValid()) {
      painter.setPen(QPen(kDragOutlineColor, 1, Qt::DashLine));
      // Half a pixel inwards puts the one-pixel pen on the middle of the edge pixels, within the
      // area that SetOutline repaints.
      painter.drawRect(QRectF(outline_).adjusted(0.5, 0.5, -0.5, -0.5));
    }
  }

  void Report(DisplayEvent event) const {
    event.window = id_;
    Display_Report(event);
  }

  void ReportFrame() const {
    if (settingUp_) return;
    // The serial tells the receiver which requested frame this one came after.
    Report({.kind = Kind::Frame, .frame = FromQt(geometry()), .frameSerial = frameSerial_});
  }

  // Rounding down names the pixel that holds the point: 10.7 is in pixel 10, and -0.5, just
  // outside the window, in pixel -1.
  QoPoint OnScreen(QPointF local) const {
    return FromQt(geometry().topLeft() + QPoint(std::floor(local.x()), std::floor(local.y())));
  }

  bool ReportPointer(Kind kind, QEvent* source) const {
    const auto& pointer = *static_cast<QSinglePointEvent*>(source);
    DisplayEvent event{.kind = kind,
                       .where = OnScreen(pointer.position()),
                       .buttons = QtKeys_Buttons(pointer.buttons()),
                       .modifiers = QtKeys_Modifiers(pointer.modifiers())};
    if (kind == Kind::Wheel) {
      const QPoint angle = static_cast<QWheelEvent*>(source)->angleDelta();
      // The sign is turned round, so an angle of 120 gives -1; a fine wheel's 30 gives -0.25.
      event.wheel = {-angle.x() / kWheelNotch, -angle.y() / kWheelNotch};
    }
    Report(event);
    return true;
  }

  bool ReportKey(Kind kind, QEvent* source) const {
    const auto& key = *static_cast<QKeyEvent*>(source);
    // Qt sends a release before each repeated press. Dropping those makes a held key a run of
    // KeyDown events with one KeyUp at the end.
    if (kind == Kind::KeyUp && key.isAutoRepeat()) return true;
    DisplayEvent event{.kind = kind};
    QtKeys_Translate(key, event);
    Report(event);
    return true;
  }

  bool ReportDrag(Kind kind, QEvent* source) const {
    auto& drag = *static_cast<QDropEvent*>(source);
    DisplayEvent event{.kind = kind,
                       .where = OnScreen(drag.position()),
                       .modifiers = QtKeys_Modifiers(drag.modifiers())};
    for (const QUrl& url : drag.mimeData()->urls()) {
      if (url.isLocalFile()) event.paths.push_back(url.toLocalFile().toStdString());
    }
    // Text is a fallback for drags without local files. A drag with neither returns false and is
    // not accepted.
    if (event.paths.empty()) event.text = drag.mimeData()->text().toStdString();
    if (event.paths.empty() && event.text.empty()) return false;
    // Copying is the action named to the source, so it has no cause to remove what was dragged.
    drag.setDropAction(Qt::CopyAction);
    drag.accept();
    Report(event);
    return true;
  }

  const WindowId id_;
  const std::shared_ptr<FrameBuffer> buffer_;
  WindowRole role_ = WindowRole::Normal;
  Qt::WindowFlags flags_;
  // Differs from the serial of a first setup numbered from 0 up, so that its frame is applied.
  int32_t frameSerial_ = -1;
  bool settingUp_ = false;
  QRect outline_;
};

// Operations that only change something are posted and return at once; those that need an answer
// use QtThread_Call and wait. Tasks run in the order they were handed over, so a window's setup
// finds the widget that OpenWindow made.
class QtDisplay : public DisplayServer {
 public:
  // Rounded up, so a ratio of 1.25 gives buffers of scale 2, which paintEvent shrinks. The value
  // is fixed from here on, and Scale can read it without a call to the display thread.
  QtDisplay() : scale_(std::ceil(qApp->devicePixelRatio())) {
    QObject::connect(qApp, &QApplication::applicationStateChanged, [](Qt::ApplicationState state) {
      Display_Report({.kind = state == Qt::ApplicationActive ? Kind::ApplicationActivated
                                                             : Kind::ApplicationDeactivated});
    });
    auto report = [] { Display_Report({.kind = Kind::ScreenChanged}); };
    QObject::connect(qApp, &QApplication::primaryScreenChanged, report);
    QObject::connect(qApp->primaryScreen(), &QScreen::geometryChanged, report);
  }

  QoRect ScreenFrame() override {
    QoRect frame;
    // Capturing by reference works because QtThread_Call waits until the task has run.
    QtThread_Call([&] { frame = FromQt(qApp->primaryScreen()->geometry()); });
    return frame;
  }

  int32_t Scale() override { return scale_; }

  void OpenWindow(WindowId window, std::shared_ptr<FrameBuffer> buffer) override {
    QtThread_Post([=, this] { widgets_[window] = new BufferWidget(window, buffer); });
  }

  void SetUpWindow(WindowId window, const WindowSetup& setup) override {
    // The setup is captured by value, since the caller's own may be gone when the task runs.
    Tell(window, [setup](BufferWidget& widget) { widget.SetUp(setup); });
  }

  void ActivateWindow(WindowId window) override { Tell(window, &BufferWidget::Activate); }

  void Present(WindowId window, QoRect area) override {
    // This only marks the area for repainting; the pixels are read when paintEvent comes.
    Tell(window, [area](BufferWidget& widget) { widget.update(ToQt(area)); });
  }

  void CloseWindow(WindowId window) override {
    Tell(window, [=, this](BufferWidget& widget) {
      // With the entry gone, tasks that run later for this window find nothing. The widget itself
      // lives until deleteLater takes effect, so the reference is still good below.
      widgets_.erase(window);
      widget.hide();
      widget.deleteLater();
    });
  }

  void SetCursor(CursorShape shape) override {
    const Qt::CursorShape cursor = shape == CursorShape::Hidden  ? Qt::BlankCursor
                                   : shape == CursorShape::IBeam ? Qt::IBeamCursor
                                                                 : Qt::ArrowCursor;
    QtThread_Post([=, this] {
      for (auto [id, widget] : widgets_) widget->setCursor(cursor);
    });
  }

  void SetDragOutline(QoRect outline) override {
    QtThread_Post([=, this] {
      for (auto [id, widget] : widgets_) widget->SetOutline(outline);
    });
  }

  std::optional<uint32_t> QueryModifiers() override {
    uint32_t modifiers = 0;
    // Asks for the keys held now, which may differ from those of the last event handled.
    QtThread_Call([&] { modifiers = QtKeys_Modifiers(QApplication::queryKeyboardModifiers()); });
    return modifiers;
  }

  void Beep() override { QtThread_Post(QApplication::beep); }

  // No value means that the clipboard holds no text, which differs from holding an empty one.
  // SetClipboardText keeps the same distinction.
  std::optional<std::string> ClipboardText() override {
    std::optional<std::string> text;
    QtThread_Call([&] {
      const QMimeData* data = QApplication::clipboard()->mimeData();
      if (data && data->hasText()) text = data->text().toStdString();
    });
    return text;
  }

  void SetClipboardText(const std::optional<std::string>& text) override {
    QtThread_Post([text] {
      if (!text) return QApplication::clipboard()->clear();
      QApplication::clipboard()->setText(ToQt(*text));
    });
  }

  void ShowFileDialog(DialogId dialog, const FileDialogRequest& request) override {
    QtThread_Post([=] { QtDialogs_ShowFileDialog(dialog, request); });
  }

  void CloseFileDialog(DialogId dialog) override {
    QtThread_Post([=] { QtDialogs_CloseFileDialog(dialog); });
  }

  bool RunPrintDialog(PrintDialog kind, PrintSettings& settings) override {
    bool accepted = false;
    // The caller's thread is blocked until the dialog closes, so the task can write to its
    // settings directly.
    QtThread_Call([&] { accepted = QtDialogs_RunPrintDialog(kind, settings); });
    return accepted;
  }

 private:
  // The window is looked up when the task runs, not when it is posted, so a task for a window
  // closed in the meantime is dropped.
  void Tell(WindowId window, std::function<void(BufferWidget&)> task) {
    QtThread_Post([=, this] {
      if (auto found = widgets_.find(window); found != widgets_.end()) task(*found->second);
    });
  }

  const int32_t scale_;
  std::map<WindowId, BufferWidget*> widgets_;  // for the display thread alone
};

}  // namespace

std::unique_ptr<DisplayServer> QtDisplay_Create() { return std::make_unique<QtDisplay>(); }
