// The rows of the multi-file list: each file's name, grey while the list is inactive, and a small
// arrow at the left edge of the row that the next run starts from.
#include "ide/editor/find/MultiFileListView.h"

#include <algorithm>

#include "ide/app/project/SourceFile.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/interface/Look.h"

namespace {

// Shows file objects that the list doesn't own, sends the application an open message for an
// invoked row, and keeps one marked row. A click in the left margin and the search thread both go
// through MarkRow, which changes that row and invalidates what must be redrawn. Drawing only reads
// the marked row and the text colour.
constexpr uint32_t kOpenFile = FourCC("OpFi");
constexpr float kArrowSize = 9;
constexpr rgb_color kActiveText = {0, 0, 0, 255};
constexpr rgb_color kInactiveText = {0x88, 0x88, 0x88, 255};
constexpr rgb_color kArrowColor = {0, 0, 0, 255};

}  // namespace

KzMultiFileListView::KzMultiFileListView(QoRect frame, const char* name, uint32_t resizingMode,
                                         uint32_t flags)
    : KzDLOGListView(frame, name, resizingMode, flags) {}

// While this destructor runs, a virtual call to DeleteItem still reaches the empty override below;
// from the base destructor it no longer would.
KzMultiFileListView::~KzMultiFileListView() { DeleteAllItems(); }

void KzMultiFileListView::AttachedToWindow() {
  KzDLOGListView::AttachedToWindow();
  SetRowHeight(FileRowHeight());
}

float KzMultiFileListView::FileRowHeight() const {
  const font_height height = Font().Height();
  return height.ascent + height.descent + height.leading + 1;
}

void KzMultiFileListView::MouseMoved(QoPoint where, uint32_t transit, const QoMessage* dragged) {
  if (dragged && dragged->HasRef("refs") && transit != QO_EXITED_VIEW && !IsFocus()) MakeFocus();
  KzDLOGListView::MouseMoved(where, transit, dragged);
}

void KzMultiFileListView::InvokeRow(int32_t row) {
  auto* file = static_cast<KzSourceFile*>(ItemAtRow(row));
  entry_ref ref;
  if (!file || file->GetRef(&ref) != QO_OK || !qo_app) return;
  QoMessage open(kOpenFile);
  open.AddRef("refs", &ref);
  QoMessenger(qo_app).SendMessage(&open);
}

void KzMultiFileListView::SetActive(bool active) {
  KzDLOGListView::SetActive(active);
  textColor_ = active ? kActiveText : kInactiveText;
  Invalidate();
}

void KzMultiFileListView::DrawItem(int32_t row, void* item, QoRect frame, QoRect) {
  auto* file = static_cast<KzSourceFile*>(item);
  if (!file) return;
  const font_height height = Font().Height();
  SetHighColor(textColor_);
  DrawString(file->name.data, QoPoint(frame.left + kNameLeft, frame.bottom - height.descent));
  if (row == markedRow_) DrawArrow(row);
}

void KzMultiFileListView::DrawArrow(int32_t row) {
  const QoRect frame = RowFrame(row);
  // With a size of 9 the centre lies 5.5 right of the row's edge, within the 12 kept free before
  // the name.
  const QoPoint center(frame.left + 1 + kArrowSize / 2, (frame.top + frame.bottom) / 2);
  Look::DrawChevron(*this, center, Look::Direction::Right, kArrowColor);
}

bool KzMultiFileListView::ClickItem(QoPoint where, int32_t row, int32_t, int32_t) {
  if (where.x > kNameLeft) return false;
  MarkRow(row);
  // Goes out even when the row was marked already and MarkRow changed nothing.
  Notify(kMarkRowClicked);
  return true;
}

void KzMultiFileListView::DeleteItem(void*) {}

void KzMultiFileListView::MarkRow(int32_t row) {
  // With 3 rows, 7 becomes 2; with none, 0 becomes -1, which stands for no arrow.
  row = std::min(row, CountRows() - 1);
  if (row == markedRow_) return;
  const int32_t old = markedRow_;
  markedRow_ = row;
  // The old row may lie past the end if the list has become shorter since it was marked.
  if (old >= 0 && old < CountRows()) InvalidateRow(old);
  if (row < 0) return;
  const QoRect frame = RowFrame(row);
  const QoRect visible = Bounds();
  if (frame.top < visible.top || frame.bottom > visible.bottom) ScrollToRow(row);
  InvalidateRow(row);
}
