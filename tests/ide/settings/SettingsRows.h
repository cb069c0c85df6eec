// Reaching a row of the settings window's list as a user does, for the tests of that window.
#pragma once

#include <gtest/gtest.h>

#include "ide/app/services/PreferencesWindow.h"
#include "ide/settings/KzPrefsListView.h"
#include "tests/platform/driver/Driver.h"

// Clicks the row of that name: a panel's, when a group has the same name.
inline void ClickSettingsRow(Driver& driver, KzPreferencesWindow* window, const char* name) {
  QoPoint where = driver.Locked(window, [&] {
    KzPrefsListView* list = window->ListView();
    int32_t found = -1;
    for (int32_t row = 0; row < list->CountRows(); ++row) {
      PrefsRowData* data = list->RowAt(row);
      if (data->name == name && (found < 0 || !data->isGroup)) found = row;
    }
    EXPECT_GE(found, 0) << "no row " << name;
    list->ScrollToRow(found);
    return list->ConvertToScreen(list->RowFrame(found).LeftTop() + QoPoint(30, 4));
  });
  driver.Click(where);
  driver.Settle();
}
