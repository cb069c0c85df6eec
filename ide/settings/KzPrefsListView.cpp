/*
 * Keeps the settings rows in owned_ and hands the inherited list plain pointers to them, so a row
 * taken out of the list view stays valid and can be put back later.
 */
#include "ide/settings/KzPrefsListView.h"

#include "ide/settings/KzPreferencesView.h"

KzPrefsListView::KzPrefsListView(QoRect frame) : KzTriangleListView(frame, "listview") {}

PrefsRowData* KzPrefsListView::Adopt(std::unique_ptr<PrefsRowData> row) {
  owned_.push_back(std::move(row));
  return owned_.back().get();
}

PrefsRowData* KzPrefsListView::RowAt(int32_t row) const {
  int32_t index = RowToIndex(row);
  return index < 0 ? nullptr : static_cast<PrefsRowData*>(ItemAt(index));
}

int32_t KzPrefsListView::RowOfPanel(const KzPreferencesView* panel) const {
  for (int32_t index = 0; index < CountAll(); ++index) {
    auto* row = static_cast<PrefsRowData*>(ItemAt(index));
    // A heading's panel is null, so without the isGroup test a null argument would match the first
    // heading.
    if (row->panel == panel && !row->isGroup) return IndexToRow(index);
  }
  return -1;
}

void KzPrefsListView::DrawItem(int32_t row, void* item, QoRect frame, QoRect update) {
  KzTriangleListView::DrawItem(row, item, frame, update);
  DrawString(static_cast<PrefsRowData*>(item)->name.data);
}
