// The message window: the IDE's one sink for what it and its tools have to tell the user. Other
// parts talk to it through posted messages and the static operations below, never by touching its
// views, so they may do so from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ide/app/services/PositionToken.h"
#include "platform/interface/Window.h"
#include "platform/storage/EntryRef.h"

struct IdeMsgText;
class KzMessageView;
class QoCheckBox;
class QoControl;
class QoFilePanel;
class QoMenu;
class QoMenuBar;
class QoStringView;

// Message kinds of filters, clearing and hiding.
enum : int32_t {
  kMessageKindAll = 0,
  kMessageKindErrorsAndWarnings = 1,
  kMessageKindErrors = 2,    // showing only
  kMessageKindWarnings = 3,  // showing only
  kMessageKindInfo = 4,
};

// Posted to the message window.
constexpr uint32_t kAddErrorMessage = FourCC("AddM");  // data "Error" ('ErrR'): an IdeMsgText
constexpr uint32_t kAddToolMessages = FourCC("AddE");  // data "PlugInError" ('ErrR'): ToolMessages
constexpr uint32_t kAddInfoMessages = FourCC("AddI");  // data "InfoStruct" ('InfO')
constexpr uint32_t kAddDefinitionMessages = FourCC("AddD");  // the same, as "Multiple Definitions"
constexpr uint32_t kClearMessages = FourCC("MsCl");          // int32 "MessKind"
constexpr uint32_t kHideMessages = FourCC("MsHd");           // int32 "MessKind"
constexpr uint32_t kShowAndActivate = FourCC("ShAc");
constexpr uint32_t kErrorRecordType = FourCC("ErrR");
constexpr uint32_t kInfoStructType = FourCC("InfO");

// An information row, and also an entry of a text window's go-back list. It holds a pointer, so it
// travels only inside the process.
struct InfoStruct {
  entry_ref* ref = nullptr;  // owned by whoever receives the record; null in the text-only form
  int32_t line = 0;          // from 0
  char name[256] = {};
  char text[512] = {};
  PositionToken token;
  uint8_t textOnly = 0;
};

static_assert(offsetof(InfoStruct, line) == sizeof(void*));
static_assert(offsetof(InfoStruct, name) == sizeof(void*) + 4);
static_assert(offsetof(InfoStruct, text) == sizeof(void*) + 260);
static_assert(offsetof(InfoStruct, token) == sizeof(void*) + 772);
static_assert(offsetof(InfoStruct, textOnly) == sizeof(void*) + 828);
static_assert(sizeof(InfoStruct) == (sizeof(void*) + 829 + alignof(InfoStruct) - 1) /
                                        alignof(InfoStruct) * alignof(InfoStruct));

class KzMessageWindow : public QoWindow {
 public:
  // Made hidden, once, by the application; it lives until the application quits.
  KzMessageWindow();
  ~KzMessageWindow() override;

  // The one message window; null before it is made.
  static KzMessageWindow* Instance();

  // Deletes (clear) or takes out of the list (hide) the rows of a kind: 0, 1 or 4. A synchronous
  // call returns once the window has done it, so it must not come from the window's own thread.
  static void ClearMessages(int32_t kind, bool synchronous);
  static void HideMessages(int32_t kind, bool synchronous);
  // Posts one error or warning row, and with `activate` brings the window to the front.
  static void PostErrorRecord(const IdeMsgText& record, bool activate);
  // Posts 'AddE': one row for each ToolMessage of "PlugInError".
  static void PostToolMessages(const QoMessage& message);
  // Returns once the window has handled every message posted to it before the call. Not from the
  // window's own thread.
  static void AwaitPostedMessages();
  // Removes the window's stored settings from the settings file.
  static void RemoveStoredPrefs();

  // The rows posted since their kind was last cleared, handled by the window or still on their
  // way to it. Every row and clear posts through the operations above, so these never wait for
  // the window.
  static int32_t ErrorCount();
  static int32_t WarningCount();

  // "FontPrefs" ('KZPr'): replaced by the window's record, or taken from the message.
  void GetPrefs(QoMessage* settings);
  void SetPrefs(QoMessage* settings);

  void MessageReceived(QoMessage* message) override;
  bool QuitRequested() override;
  void MenusBeginning() override;
  void WindowActivated(bool active) override;
  using QoWindow::Zoom;
  void Zoom(QoPoint where, float width, float height) override;

 private:
  struct Impl;

  void ReadStoredPrefs();
  void WriteStoredPrefs();
  void ApplyFont();
  void BuildViews();
  void UpdateCounts();
  // Rows that come in a stream move the scroll bar and the counts at most once per refresh
  // interval; any other message brings them up to date first.
  void RowsAdded();
  void Refresh();
  void FilterChanged(QoControl* source);
  void ClearKind(int32_t kind);
  void ShowAndActivate();
  void OpenNeighbour(bool next);
  void CopyToClipboard();
  void OpenSavePanel();
  void SaveCopy(QoMessage* message);

  std::unique_ptr<Impl> impl_;
};

// The strip above the message window's list, and the project window's header strip.
class KzMessageInfoView : public QoView {
 public:
  KzMessageInfoView(QoRect frame, uint32_t resizingMode);

  void Draw(QoRect updateRect) override;
};
