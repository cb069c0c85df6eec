/*
 * Keeps rows in two lists: master_ owns every row, while the inherited list holds the shown ones
 * as plain pointers. The Add methods unpack the records in a message, have a row made from each
 * usable one and pass it to AddRow, which puts it in both lists. ShowKind and HideKind change only
 * the shown list. ClearKind and the destructor take rows out of the shown list first and delete
 * them from master_ afterwards, so the list is not left pointing at a deleted row.
 */
#include "ide/build/messages/MessageView.h"

#include <cmath>
#include <cstring>
#include <string>

#include "common/formats/IdeMessages.h"
#include "ide/addons/ToolMessage.h"
#include "platform/app/Message.h"
#include "platform/interface/Window.h"

namespace {

constexpr float kSmallestRowHeight = 16;
constexpr float kShortRowHeight = 19;

}  // namespace

KzMessageView::KzMessageView(QoRect frame, const char* name, uint32_t resizingMode, uint32_t flags)
    : KzListView(frame, name, resizingMode, flags) {
  multipleSelection_ = false;
}

KzMessageView::~KzMessageView() {
  // Emptied here, while DeleteItem still resolves to this class; in the base destructor the
  // override no longer applies.
  RemoveRows(0, CountRows());
  for (int32_t i = 0; i < master_.CountItems(); ++i) delete master_.ItemAt(i);
}

float KzMessageView::HeightOf(const KzMessageItem& row) const {
  const font_height& height = FontHeight();
  // Two text lines at a line height of 12 give 2 * 12 + 3 = 27.
  float total = float(row.lineCount) * (height.ascent + height.descent + height.leading) + 3;
  return total < kSmallestRowHeight ? kShortRowHeight : total;
}

int32_t KzMessageView::ShownIndexOf(const KzMessageItem* row) const {
  for (int32_t i = 0; i < CountRows(); ++i) {
    if (ShownRow(i) == row) return i;
  }
  return -1;
}

void KzMessageView::Count(const KzMessageItem& row) {
  switch (row.Kind()) {
    case kMessageKindErrors: ++errorCount; break;
    case kMessageKindWarnings: ++warningCount; break;
    default: ++infoCount; break;
  }
}

void KzMessageView::AddRow(KzMessageItem* row) {
  if (Window() && Window()->IsHidden()) Window()->Show();
  Count(*row);
  // Scroll bar updates asked for during the insertion only set scrollBarStale_, and
  // UpdateStaleScrollBar makes up for them later.
  holdScrollBar_ = true;
  InsertRows(CountRows(), row, HeightOf(*row));
  holdScrollBar_ = false;
  master_.AddItem(row);
}

void KzMessageView::UpdateScrollBar() {
  if (holdScrollBar_) {
    scrollBarStale_ = true;
    return;
  }
  scrollBarStale_ = false;
  KzListView::UpdateScrollBar();
}

void KzMessageView::UpdateStaleScrollBar() {
  if (scrollBarStale_) UpdateScrollBar();
}

void KzMessageView::AddErrorRecord(QoMessage* message) {
  const void* data;
  ssize_t size;
  if (message->FindData("Error", kErrorRecordType, &data, &size) != QO_OK) return;
  IdeMsgText record;
  // A record that does not decode adds no row.
  if (!IdeMessage_Decode(ByteSpan(static_cast<const uint8_t*>(data), size_t(size)), record)) return;
  AddRow(MakeErrorRow(record).release());
}

void KzMessageView::AddToolMessages(QoMessage* message) {
  int32_t count = 0;
  type_code type;
  if (message->GetInfo("PlugInError", &type, &count) != QO_OK) return;
  for (int32_t i = 0; i < count; ++i) {
    const void* data;
    ssize_t size;
    if (message->FindData("PlugInError", kErrorRecordType, i, &data, &size) != QO_OK ||
        size_t(size) < sizeof(ToolMessage)) {
      continue;
    }
    ToolMessage record;
    // Copied out, since the bytes in the message need not be aligned for a ToolMessage.
    std::memcpy(&record, data, sizeof record);
    AddRow(MakeToolMessageRow(record).release());
  }
}

void KzMessageView::AddInfoRecords(QoMessage* message) {
  bool definition = message->what == kAddDefinitionMessages;
  for (int32_t i = 0;; ++i) {
    const void* data;
    ssize_t size;
    if (message->FindData("InfoStruct", kInfoStructType, i, &data, &size) != QO_OK) break;
    if (size_t(size) < sizeof(InfoStruct)) continue;
    InfoStruct record;
    std::memcpy(&record, data, sizeof record);
    // The reference is a pointer, which means something only in the process that made it.
    if (message->IsSourceRemote()) record.ref = nullptr;
    AddRow(MakeInfoRow(record, definition).release());
  }
}

void KzMessageView::ShowKind(int32_t kind) {
  for (int32_t i = 0; i < master_.CountItems(); ++i) {
    KzMessageItem* row = master_.ItemAt(i);
    // Looked up anew for each row, as earlier insertions and removals shift the shown indexes.
    int32_t shown = ShownIndexOf(row);
    if (row->IsOfKind(kind) && shown < 0) {
      InsertRows(CountRows(), row, HeightOf(*row));
    } else if (!row->IsOfKind(kind) && shown >= 0) {
      // Takes the whole run of unwanted neighbours at once. With error, warning, warning, error
      // shown and errors asked for, the first warning removes two rows at index 1; the second is
      // then found hidden and needs nothing.
      int32_t count = 1;
      while (shown + count < CountRows() && !ShownRow(shown + count)->IsOfKind(kind)) ++count;
      RemoveRows(shown, count);
    }
  }
}

void KzMessageView::HideKind(int32_t kind) {
  if (kind != kMessageKindAll && kind != kMessageKindErrorsAndWarnings &&
      kind != kMessageKindInfo) {
    return;
  }
  // Runs go from the end, so a removal leaves the indexes still to be visited unchanged.
  for (int32_t last = CountRows() - 1; last >= 0; --last) {
    if (!ShownRow(last)->IsOfKind(kind)) continue;
    int32_t first = last;
    while (first > 0 && ShownRow(first - 1)->IsOfKind(kind)) --first;
    RemoveRows(first, last - first + 1);
    last = first;
  }
}

void KzMessageView::ClearKind(int32_t kind) {
  if (kind != kMessageKindAll && kind != kMessageKindErrorsAndWarnings &&
      kind != kMessageKindInfo) {
    return;
  }
  HideKind(kind);
  // Backwards, because RemoveItem closes the gap behind the index.
  for (int32_t i = master_.CountItems() - 1; i >= 0; --i) {
    if (master_.ItemAt(i)->IsOfKind(kind)) delete master_.RemoveItem(i);
  }
  if (kind != kMessageKindErrorsAndWarnings) infoCount = 0;
  if (kind != kMessageKindInfo) errorCount = warningCount = 0;
}

void KzMessageView::CopyText(KzString* out) const {
  std::string text;
  for (int32_t i = 0; i < CountRows(); ++i) {
    if (i > 0) text += '\n';
    text += ShownRow(i)->text.data;
  }
  *out = text.c_str();
}

void KzMessageView::RecomputeRowHeights() {
  // Comes before the loop, as HeightOf works from the font's metrics.
  CacheFontHeight();
  for (int32_t i = 0; i < CountRows(); ++i) SetRowHeightAt(i, HeightOf(*ShownRow(i)));
  Invalidate();
}

void KzMessageView::InvokeRow(int32_t row) {
  if (KzMessageItem* item = ShownRow(row)) item->Open();
}

void KzMessageView::DrawItem(int32_t, void* item, QoRect frame, QoRect) {
  static_cast<KzMessageItem*>(item)->Draw(frame, this);
}

// Empty because a row taken out by a filter must survive to be shown again.
void KzMessageView::DeleteItem(void*) {}
