// A settings panel that an add-on gives the settings window. Add-ons are built apart from the IDE,
// so the one data member, the order of the operations below (after the kit view's own) and the
// export's signature are part of the interface.
#pragma once

#include <cstdint>

#include "platform/app/Message.h"
#include "platform/interface/View.h"
#include "platform/interface/Window.h"

// Posted to the panel's window when the user changed a value.
constexpr uint32_t kPlugInValueChanged = 20000;

class KzPlugInPrefsView : public QoView {
 public:
  KzPlugInPrefsView(QoRect frame, const char* name, uint32_t resizingMode, uint32_t flags)
      : QoView(frame, name, resizingMode, flags) {}

  // A group name, '/' and the panel's name; a title without '/' goes under "Other".
  virtual const char* GetTitle() = 0;
  // The apply-to mask: 1 new projects and the IDE, 2 the current project, 4 the message window,
  // 8 a text window.
  virtual int32_t GetTargets() = 0;
  // Adds the panel's records to a settings message.
  virtual void GetData(QoMessage* message) = 0;
  // Takes the panel's records from the message, as saved and as edited, and shows them.
  virtual void SetData(QoMessage* message) = 0;
  // The saved and the edited copy of its record and their size; none when it keeps no record.
  virtual void GetPointers(void** saved, void** current, int32_t* size) = 0;
  // Without record pointers: makes the edited state the saved one, and back.
  virtual void DoSave() = 0;
  virtual void DoRevert() = 0;
  virtual void DoFactorySettings() = 0;
  // Shows the edited state in the controls.
  virtual void UpdateValues() = 0;
  // After the user changed a value: the host then asks whether the panel is dirty.
  virtual void ValueChanged() {
    if (QoWindow* window = Window()) window->PostMessage(kPlugInValueChanged);
  }
  virtual bool Reserved() { return false; }
  // Query 0: must the project's sources be compiled again; 1: must it be linked again.
  virtual bool ProjectRequiresUpdate(int32_t query) = 0;

  bool dirty = false;
};

// Gives the view for `index` built with the frame, or leaves it none; non-zero when no more.
using MakePlugInViewFunc = int32_t (*)(int32_t index, QoRect* frame, KzPlugInPrefsView** view);
constexpr const char kMakePlugInViewName[] = "MakePlugInView";
