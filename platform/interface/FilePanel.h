// The desktop's dialog for choosing files. It blocks nobody: its answer is a message, with this
// panel as pointer "source".
//   open       the panel's message, by default QO_REFS_RECEIVED, with refs "refs"
//   save       the panel's message, by default QO_SAVE_REQUESTED, with ref "directory" and "name"
//   cancelled  QO_CANCEL, with the other code as int32 "old_what"
#pragma once

#include <mutex>

#include "platform/app/Message.h"
#include "platform/display/Display.h"

enum file_panel_mode { QO_OPEN_PANEL, QO_SAVE_PANEL };
enum node_flavor { QO_FILE_NODE, QO_DIRECTORY_NODE };
enum file_panel_button { QO_CANCEL_BUTTON, QO_DEFAULT_BUTTON };

class QoFilePanel {
 public:
  // Without a target, answers go to the application. It copies the message. An open panel that
  // chooses folders gives one at a time; a save panel asks before a file is replaced.
  explicit QoFilePanel(file_panel_mode mode, QoMessenger target = {},
                       const entry_ref* folder = nullptr, node_flavor flavor = QO_FILE_NODE,
                       bool multiple = true, const QoMessage* message = nullptr,
                       bool hideWhenDone = true);
  ~QoFilePanel();

  // Shows the panel with what has been set, or brings it to the front.
  void Show();
  void Hide();
  bool IsShowing() const;

  void SetTitle(const char* title);
  void SetButtonLabel(file_panel_button button, const char* label);
  void SetSaveText(const char* name);
  void SetPanelDirectory(const entry_ref* folder);
  // The folder that the user last looked at.
  status_t GetPanelDirectory(entry_ref* folder) const;
  // Not valid until it has been set or the panel has been closed.
  QoRect Frame() const;
  void SetFrame(QoRect frame);

 private:
  void Answer(const DisplayEvent& event);

  const DialogId id_;
  const QoMessenger target_;
  const QoMessage message_;
  mutable std::mutex mutex_;
  FileDialogRequest request_;
  bool showing_ = false;
};
