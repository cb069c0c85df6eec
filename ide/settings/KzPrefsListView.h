// The settings window's list of panels: group headings with their panels below. The list owns its
// rows, also those that it does not show at the moment.
#pragma once

#include <memory>
#include <vector>

#include "ide/app/support/KzString.h"
#include "ide/app/widgets/KzTriangleListView.h"

class KzPlugInLinker;
class KzPreferencesView;

struct PrefsRowData {
  KzPreferencesView* panel = nullptr;  // none for a group row
  KzPlugInLinker* linker = nullptr;    // the linker of an add-on panel's add-on, if it has one
  bool isGroup = false;
  KzString name;
};

class KzPrefsListView : public KzTriangleListView {
 public:
  explicit KzPrefsListView(QoRect frame);

  // The list keeps the row until it is destroyed.
  PrefsRowData* Adopt(std::unique_ptr<PrefsRowData> row);
  // The row shown at a position of the list, or null.
  PrefsRowData* RowAt(int32_t row) const;
  // The position of the row that shows the panel, or -1.
  int32_t RowOfPanel(const KzPreferencesView* panel) const;

  // The triangle, then the row's name.
  void DrawItem(int32_t row, void* item, QoRect frame, QoRect update) override;

 private:
  std::vector<std::unique_ptr<PrefsRowData>> owned_;
};
