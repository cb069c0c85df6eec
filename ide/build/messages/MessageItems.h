// The rows of the message window: one object per error, warning or information row, made from
// the records through which messages arrive.
#pragma once

#include <cstdint>
#include <memory>

#include "ide/app/services/MessageWindow.h"
#include "ide/app/support/KzString.h"

struct IdeMsgText;
struct ToolMessage;
class QoBitmap;

class KzMessageItem {
 public:
  KzMessageItem() = default;
  KzMessageItem(const KzMessageItem&) = delete;
  KzMessageItem& operator=(const KzMessageItem&) = delete;
  virtual ~KzMessageItem() = default;

  // Draws the row inside its frame: the icon, then the text lines.
  virtual void Draw(QoRect frame, QoView* view);
  // Opens the row's file at its place, or shows the place in the window of that title.
  virtual void Open();
  // kMessageKindErrors, kMessageKindWarnings or kMessageKindInfo.
  virtual int32_t Kind() const = 0;

  // Whether the row belongs to a kind of filters, clearing and hiding (0 to 4).
  bool IsOfKind(int32_t kind) const;

  int32_t lineCount = 0;
  entry_ref file;
  int32_t lineNumber = 0;  // from 0; -1 for a text-only information row
  KzString text;
  KzString fileName;  // the leaf name of a path that did not resolve
  PositionToken token;
  bool hasPosition = false;
  bool hasFile = false;
  bool hasExcerpt = false;
  int32_t excerptLine = 0;
  int32_t excerptColumn = 0;

 protected:
  void DrawIcon(const QoBitmap* icon, QoRect frame, QoView* view);
};

class KzErrorMessage : public KzMessageItem {
 public:
  void Draw(QoRect frame, QoView* view) override;
  int32_t Kind() const override { return kMessageKindErrors; }
};

class KzWarningMessage : public KzMessageItem {
 public:
  void Draw(QoRect frame, QoView* view) override;
  int32_t Kind() const override { return kMessageKindWarnings; }
};

class KzInfoMessage : public KzMessageItem {
 public:
  void Draw(QoRect frame, QoView* view) override;
  int32_t Kind() const override { return kMessageKindInfo; }
};

// The rows of the three records. A record from a port or an add-on is read only within its fields.
std::unique_ptr<KzMessageItem> MakeErrorRow(const IdeMsgText& record);
std::unique_ptr<KzMessageItem> MakeToolMessageRow(const ToolMessage& record);
// Takes the record's reference, which it deletes.
std::unique_ptr<KzMessageItem> MakeInfoRow(InfoStruct& record, bool definition);

// The number of LF characters in the text, plus one.
int32_t CountTextLines(const char* text);

// The shared icons of errors, warnings and information rows, 16 by 16.
const QoBitmap* MessageIcon(int32_t kind);
