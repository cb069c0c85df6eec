// The base of every settings panel. A panel holds an edited and a last-saved copy of its settings
// records; the settings window fetches the records from the chosen target, hands them to the panel,
// and on Save sends the panel's records back to the target.
//
// A panel that keeps exactly one fixed-size record points `savedRecord` and `currentRecord` at its
// two copies and sets `recordSize`; saving, reverting and the dirty test are then the base's. Any
// other panel leaves them null and overrides what uses them.
#pragma once

#include <cstdint>

#include "platform/app/Message.h"
#include "platform/interface/View.h"
#include "platform/kernel/FourCC.h"

class KzPreferencesWindow;

// Posted to the settings window when a panel's dirty state changed.
constexpr uint32_t kPanelModified = FourCC("PrMd");

// The Apply To targets, as bits of a panel's mask.
enum : int32_t {
  kTargetNewProjects = 1,
  kTargetCurrentProject = 2,
  kTargetMessageWindow = 4,
  kTargetTextWindow = 8,
};

// The queries of ProjectRequiresUpdate.
enum : int32_t {
  kRequiresRecompile = 0,
  kRequiresRelink = 1,
};

// Where the built-in panels stand in the settings window.
inline constexpr QoRect kPanelFrame(135, 35, 535, 310);

class KzPreferencesView : public QoView {
 public:
  KzPreferencesView(KzPreferencesWindow* owner, QoRect frame, const char* name,
                    uint32_t resizingMode, uint32_t flags);

  // Runs WillHide, then hides the view.
  void Hide() override;

  // The panel is about to be hidden.
  virtual void WillHide() {}
  // The edited state becomes the saved state, and the panel is clean.
  virtual void SavePrefs();
  // The saved state becomes the edited state, and is shown.
  virtual void RevertPrefs();
  // The factory values become the edited state.
  virtual void FactorySettings() {}
  // Whether the edited change needs the project's sources compiled (0) or the project linked (1).
  virtual bool ProjectRequiresUpdate(int32_t /*query*/) { return false; }
  // Adds the panel's records to the message, as fields of type 'KZPr' named after them. With
  // `placeholderOnly` the fields only have to name the records.
  virtual void GetData(QoMessage* /*message*/, bool /*placeholderOnly*/) {}
  // Takes the panel's records from the message as saved and as edited, and shows them; a message
  // without them leaves the panel as it is.
  virtual void SetData(QoMessage* /*message*/) {}
  // The name shown in the panel list.
  virtual const char* GetTitle() = 0;
  // The mask of the Apply To targets that the panel edits.
  virtual int32_t GetTargets() { return 0; }
  // Reserved: no panel overrides it and the window never asks.
  virtual int32_t EditorColorsChanged() { return 0; }
  // After the edited state changed: recomputes the dirty state and tells the window when it moved.
  virtual void ValueChanged();
  virtual void SetDirty(bool dirty) { dirty_ = dirty; }
  virtual bool IsDirty() { return dirty_; }
  // Shows the edited state in the controls.
  virtual void UpdateValues() {}

  KzPreferencesWindow* Owner() const { return owner_; }

 protected:
  // Whether the two copies differ in any byte; false without copies.
  bool RecordsDiffer() const;
  // Posts 'PrMd' to the panel's window.
  void PostModified();

  KzPreferencesWindow* owner_;
  bool dirty_ = false;
  void* savedRecord = nullptr;
  void* currentRecord = nullptr;
  int32_t recordSize = 0;
};
