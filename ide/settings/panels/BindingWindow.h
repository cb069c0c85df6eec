// The "Change Binding" dialog of the key-binding panel: the command's name and two key views, in
// which the user presses the primary and the alternate key stroke, a prefix key first where wanted.
// Key-downs aimed at a key view reach it as 'SKey', so that no shortcut, menu key or Tab takes
// them.
//
// The dialog runs on its own thread and speaks with the panel by posted messages only: 'SBin' in,
// 'UBin' and 'BWCo' out. Its key views read the panel's edited set, whose own lock keeps every
// lookup whole while the panel replaces the set's contents.
#pragma once

#include <cstdint>

#include "ide/app/commands/KzKeyBindingManager.h"
#include "platform/interface/View.h"
#include "platform/interface/Window.h"

class QoButton;
class QoStringView;

// A command's binding to edit: "BindInfo", "Name", "BindContext" and, for a prefix key, "Prefix".
constexpr uint32_t kSetBindingMessage = FourCC("SBin");
// The edited binding: "BindInfo" and "BindContext".
constexpr uint32_t kUpdateBindingMessage = FourCC("UBin");
// The dialog has been closed.
constexpr uint32_t kBindingWindowClosed = FourCC("BWCo");
// A key-down for a key view.
constexpr uint32_t kCaptureKeyMessage = FourCC("SKey");
constexpr uint32_t kClearKeyMessage = FourCC("CLer");
constexpr uint32_t kApplyBindingMessage = FourCC("OKOk");
constexpr uint32_t kCancelBindingMessage = FourCC("CANc");
constexpr uint32_t kBindInfoType = FourCC("BInf");

class KzKeyView : public QoView {
 public:
  // The states of a capture.
  enum : int32_t { kIdle = 0, kModifiersHeld = 1, kPrefixPending = 2, kKeyTaken = 3 };

  KzKeyView(KzKeyBindingManager* bindings, QoRect frame, const char* name, uint32_t resizingMode,
            uint32_t flags);

  void SetKey(const KeyBinding& key, bool editsPrefixKey);
  // In prefix mode the key carries the slot being edited.
  KeyBinding GetKey() const;
  void ClearKey();
  void SetEnabled(bool enabled);
  bool IsEnabled() const { return enabled; }

  void MouseDown(QoPoint where) override;
  void MakeFocus(bool focus = true) override;
  void Draw(QoRect update) override;
  void MessageReceived(QoMessage* message) override;
  void Pulse() override;

  int32_t State() const { return state; }
  // Whether a new key would be taken.
  bool IsReady() const { return ready; }

 private:
  void Capture(QoMessage* message);
  // Whether the key last taken is still held down.
  bool HeldKeyIsDown() const;

  KzKeyBindingManager* bindings;
  KeyBinding key{};
  int32_t prefixSlot = 0;
  int32_t heldKeyCode = 0;
  int32_t state = kIdle;
  int64_t prefixWhen = 0;
  bool editsPrefixKey = false;
  bool enabled = true;
  bool ready = true;
};

class KzBindingWindow : public QoWindow {
 public:
  // The owner receives 'UBin' and 'BWCo'; the bindings are its edited set.
  KzBindingWindow(QoHandler* owner, KzKeyBindingManager* bindings);

  void DispatchMessage(QoMessage* message, QoHandler* handler) override;
  void MessageReceived(QoMessage* message) override;
  // Tells the owner and hides; the owner quits the window.
  bool QuitRequested() override;

  void SetBinding(const char* name, int32_t context, const BindInfo& bindInfo, bool isPrefix);
  void Apply();

  KzKeyView* PrimaryKeyView() const { return primaryKeyView; }
  KzKeyView* AlternateKeyView() const { return alternateKeyView; }
  QoButton* AlternateClearButton() const { return alternateClearButton; }

 private:
  uint32_t command = 0;
  int32_t context = 0;
  QoHandler* owner;
  KzKeyBindingManager* bindings;
  QoStringView* nameView = nullptr;
  QoStringView* alternateLabel = nullptr;
  QoButton* primaryClearButton = nullptr;
  QoButton* alternateClearButton = nullptr;
  KzKeyView* primaryKeyView = nullptr;
  KzKeyView* alternateKeyView = nullptr;
};
