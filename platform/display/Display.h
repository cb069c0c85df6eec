// All that the kit needs of the desktop: windows that show a buffer of pixels, input, the cursor,
// the clipboard, and the file and print dialogs.
//
// The display has a thread of its own, which shows the buffers and reports input whatever the
// program's threads are doing. Every operation may be called from any other thread.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/Canvas.h"
#include "platform/display/Keys.h"
#include "platform/display/Printer.h"

// The caller chooses both kinds of id; 0 is none.
using WindowId = int32_t;
using DialogId = int32_t;

// What a window shows.
struct FrameBuffer {
  std::mutex mutex;
  Pixels pixels;
};

enum class WindowRole { Normal, Dialog, Popup };

struct WindowSetup {
  WindowRole role = WindowRole::Normal;
  std::string title;
  QoRect frame;     // the inside, on the screen
  QoPoint minimum;  // the limits of the frame's width and height
  QoPoint maximum;
  bool zoomable = true;
  bool minimizable = true;
  bool visible = false;
  int32_t frameSerial = 0;  // changes with `frame`, and comes back in each Frame event
};

struct FileDialogRequest {
  bool save = false;
  bool folders = false;
  bool multiple = false;
  bool hideWhenDone = true;
  std::string title;
  std::string folder;
  std::string name;
  std::string acceptLabel;  // empty for the usual one
  std::string cancelLabel;
  QoRect frame;  // not valid for the usual one
};

struct DisplayEvent {
  enum class Kind {
    MouseDown,
    MouseUp,
    MouseMoved,
    MouseLeft,
    Wheel,
    KeyDown,  // `text` is empty for a modifier key
    KeyUp,
    DragMoved,  // another program drags `paths` or `text` over the window
    Drop,
    Activated,
    Deactivated,
    Frame,
    CloseRequested,
    ScreenChanged,
    ApplicationActivated,
    ApplicationDeactivated,
    // In these two `window` is a file dialog, `frame` its frame and `text` the folder that it
    // shows.
    FileDialogChanged,
    FilesChosen,  // no `paths` when it was cancelled
  };

  Kind kind = Kind::MouseMoved;
  WindowId window = 0;
  QoPoint where;  // on the screen
  uint32_t buttons = 0;
  uint32_t modifiers = 0;
  int32_t clicks = 0;  // 0 leaves the counting to the listener
  QoPoint wheel;       // in notches, down and to the right
  int32_t key = 0;
  int32_t rawChar = 0;
  std::string text;
  std::vector<std::string> paths;
  QoRect frame;
  int32_t frameSerial = 0;
};

enum class CursorShape { Arrow, IBeam, Hidden };

class DisplayServer {
 public:
  virtual ~DisplayServer() = default;

  virtual QoRect ScreenFrame() = 0;
  // The screen's pixels to one of the kit's, in each direction.
  virtual int32_t Scale() = 0;

  virtual void OpenWindow(WindowId window, std::shared_ptr<FrameBuffer> buffer) = 0;
  virtual void SetUpWindow(WindowId window, const WindowSetup& setup) = 0;
  virtual void ActivateWindow(WindowId window) = 0;
  // Shows an area of the window's buffer that has changed.
  virtual void Present(WindowId window, QoRect area) = 0;
  virtual void CloseWindow(WindowId window) = 0;

  virtual void SetCursor(CursorShape shape) = 0;
  // Draws an outline over all windows; one that isn't valid removes it.
  virtual void SetDragOutline(QoRect outline) = 0;
  // The modifiers held now, if the display knows better than its last event.
  virtual std::optional<uint32_t> QueryModifiers() = 0;
  virtual void Beep() = 0;

  virtual std::optional<std::string> ClipboardText() = 0;
  virtual void SetClipboardText(const std::optional<std::string>& text) = 0;

  // Opens a file dialog or brings it to the front. Its answer is a FilesChosen event.
  virtual void ShowFileDialog(DialogId dialog, const FileDialogRequest& request) = 0;
  virtual void CloseFileDialog(DialogId dialog) = 0;
  // Lets the user change the settings, and waits: false when the dialog was cancelled.
  virtual bool RunPrintDialog(PrintDialog kind, PrintSettings& settings) = 0;
};

// The display, which starts at the first call. Without a desktop to connect to, the program says so
// and exits with status 1.
DisplayServer& Display_Get();

// Puts another display in the desktop's place, before the first Display_Get. Fonts and drawing then
// need no desktop either.
void Display_Replace(DisplayServer& display);

// Events go to one listener, which must not wait for the display.
void Display_SetListener(void (*listener)(const DisplayEvent&));
void Display_Report(const DisplayEvent& event);
