// "Open File…": the small window in which a file's name is typed, and the two tasks that look
// for a file by name and for a header's source or a source's header, each on a thread of its
// own, opening what they find through the application.
#pragma once

#include <vector>

#include "ide/app/support/KzString.h"
#include "ide/app/support/KzThread.h"
#include "platform/interface/Window.h"
#include "platform/storage/EntryRef.h"

class KzTextView;
class QoButton;
class QoCheckBox;

constexpr uint32_t kOpenSelectionOK = FourCC("OKOk");
constexpr uint32_t kOpenSelectionCancel = FourCC("CANc");
constexpr uint32_t kOpenSelectionTree = FourCC("CBCh");

class KzOpenSelectionWindow : public QoWindow {
 public:
  KzOpenSelectionWindow();
  ~KzOpenSelectionWindow() override;

  void MessageReceived(QoMessage* message) override;
  bool QuitRequested() override;
  void WindowActivated(bool active) override;

  void LoadPrefs();
  void SavePrefs();
  static void RemoveStoredPrefs();

 private:
  void BuildViews();

  KzTextView* name_ = nullptr;
  QoCheckBox* systemTree_ = nullptr;
  QoButton* open_ = nullptr;
};

// The candidate extensions of a file's counterpart, in the order they are tried; null for a
// file that is neither a source file nor a header. `isSource` tells which it was.
const char* const* CounterpartExtensions(const char* name, bool* isSource);

class KzOpenSelectionTask : public KzThread {
 public:
  KzOpenSelectionTask(const char* name, bool systemTree, const entry_ref& textRef);
  int32_t Execute() override;
  void LastCall() override;

 private:
  KzString name_;
  bool systemTree_;
  entry_ref textRef_;
};

class KzObelFeatureTask : public KzThread {
 public:
  KzObelFeatureTask(const char* name, const char* const* extensions, bool isSource,
                    const entry_ref& textRef);
  int32_t Execute() override;
  void LastCall() override;

 private:
  KzString name_;
  const char* const* extensions_;
  entry_ref textRef_;
  bool isSource_;
};
