// The "Syntax Styling" and "Editor Settings" panels: the rows that keep one selection, the font,
// size and colour of the selected style, colours dropped on rows, and the other controls.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/widgets/KzTextView.h"
#include "ide/settings/panels/StylePanels.h"
#include "platform/app/Application.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Font.h"
#include "platform/interface/Menu.h"
#include "tests/ide/settings/PanelWindow.h"
#include "tests/ide/settings/Screenshots.h"
#include "tests/platform/driver/Driver.h"

namespace {

// Drives one panel at a time in a small window and checks it by the settings record it gives back.
// Load() puts a record into the panel and makes it the saved state, the tests then click, pick,
// type or drop colours, and Stored() reads the edited record out again. The fixture is a template
// over the panel and its record type, so both panels share these steps. Access to the panel goes
// through the window's lock, since the window runs beside the test. Dirty() and the Revert and
// Factory Settings calls then show how the edits relate to the loaded record.
class StyleApp : public QoApplication {
 public:
  StyleApp() : QoApplication("application/x-vnd.test-style-panels") {}
};

// Record has to supply kName, the field its bytes travel under, and has to be a plain structure,
// since it is moved in and out of messages as raw bytes.
template <class Panel, class Record>
class StylePanelTest : public PanelHost {
 protected:
  StylePanelTest() : panel(Show<StyleApp, Panel>()) {}

  template <class Do>
  void Run(Do&& action) {
    RunLocked(driver, window, action);
  }
  // SavePrefs after SetData makes the loaded record the one that RevertPrefs returns to and that
  // IsDirty compares with. A smaller `size` sends a record that is cut short.
  void Load(const Record& record, size_t size = sizeof(Record)) {
    QoMessage message;
    message.AddData(Record::kName, kSettingsType, &record, size);
    Run([&] {
      panel->SetData(&message);
      panel->SavePrefs();
    });
  }
  // Asks the panel for its current values, saved or not, and copies them out of the message while
  // the window is still locked.
  Record Stored() {
    return driver.Locked(window, [&] {
      QoMessage message;
      panel->GetData(&message, false);
      const void* bytes = nullptr;
      ssize_t size = 0;
      Record record{};
      EXPECT_EQ(message.FindData(Record::kName, kSettingsType, &bytes, &size), QO_OK);
      std::memcpy(static_cast<void*>(&record), bytes, sizeof record);
      return record;
    });
  }
  bool Dirty() {
    driver.Settle();
    return driver.Locked(window, [&] { return panel->IsDirty(); });
  }
  // Picks an item of the nth field with that label, counted from 0 in the order of a depth-first
  // walk of the panel.
  void Pick(const char* field, int32_t nth, const char* label) {
    Run([&] {
      std::vector<QoMenuField*> fields;
      // A std::function, because the walk has to call itself by name.
      std::function<void(QoView*)> walk = [&](QoView* view) {
        if (auto* menuField = dynamic_cast<QoMenuField*>(view);
            menuField && std::strcmp(menuField->Label(), field) == 0)
          fields.push_back(menuField);
        for (int32_t i = 0; i < view->CountChildren(); ++i) walk(view->ChildAt(i));
      };
      walk(panel);
      // A failed ASSERT returns from this lambda only, so it keeps the lines below from using a
      // missing field or item, while the test itself goes on.
      ASSERT_GT(int32_t(fields.size()), nth);
      QoMenuItem* item = fields[nth]->Menu()->FindItem(label);
      ASSERT_NE(item, nullptr) << label;
      // Invoking the item directly does not go through the menu, so the mark is set here before
      // the message is sent.
      item->SetMarked(true);
      item->Invoke(window);
    });
  }
  // Drops a colour on a view, as a drag from another application would.
  void DropColor(const char* name, rgb_color color) {
    QoView* view = driver.Find<QoView>(window, name);
    QoMessage message(QO_SIMPLE_DATA);
    message.AddData("RGBColor", kColorType, &color, sizeof color);
    message.MarkDropped(QoPoint(0, 0), QoPoint(0, 0));
    window->PostMessage(&message, view);
    driver.Settle();
  }
  // Joins the names of all selected rows with commas. Two rows selected at once would give
  // "Text,Keywords" and fail the comparison, so each check also proves that the selection is
  // single.
  std::string Selected() {
    return driver.Locked(window, [&] {
      std::string rows;
      std::function<void(QoView*)> walk = [&](QoView* view) {
        if (auto* row = dynamic_cast<KzBoxControlChild*>(view); row && row->IsSelected())
          rows += std::string(rows.empty() ? "" : ",") + row->Name();
        for (int32_t i = 0; i < view->CountChildren(); ++i) walk(view->ChildAt(i));
      };
      walk(panel);
      return rows;
    });
  }

  Panel* panel;
};

using SyntaxPanelTest = StylePanelTest<KzSyntaxStylePrefsView, SyntaxPrefs>;
using ColorsPanelTest = StylePanelTest<KzEditorColorsPrefsView, AppEditorPrefs>;

// Two installed faces, to choose between.
std::pair<std::string, std::string> TwoFaces() {
  std::vector<std::string> faces;
  for (const FontFamily& family : font_families())
    for (const std::string& style : family.styles) faces.push_back(family.name + " " + style);
  // Family and style are joined by a space, the form in which the "Font" menu labels a face, so
  // that the result can be passed to Pick().
  EXPECT_GE(faces.size(), 2u);
  return {faces[0], faces[1]};
}

TEST_F(SyntaxPanelTest, EditsOnlyTheSelectedStyleAndArrowsWrapAround) {
  SyntaxPrefs record;
  SyntaxPrefsDefaults(&record);
  record.styles[4].size = 99;  // not shown; kept as loaded
  Load(record);
  EXPECT_EQ(Selected(), "Text");
  SaveScreenshot(driver, window, "syntaxstyling");
  driver.Click(window, "Keywords");
  driver.Settle();
  EXPECT_EQ(Selected(), "Keywords");
  Pick("Size", 0, "14");
  SyntaxPrefs edited = Stored();
  EXPECT_EQ(edited.styles[2].size, 14);
  // The other three styles on show must keep their sizes; only index 2, "Keywords", was selected.
  for (int i : {0, 1, 3}) EXPECT_EQ(edited.styles[i].size, record.styles[i].size) << i;
  EXPECT_EQ(edited.styles[4].size, 99);
  EXPECT_TRUE(Dirty());

  // Two steps to the right from "Keywords" pass "Strings" and wrap to "Text"; one step up from
  // there wraps the other way, to "Strings".
  driver.PressKey(29);  // right
  driver.PressKey(29);
  driver.Settle();
  EXPECT_EQ(Selected(), "Text");
  driver.PressKey(30);  // up
  driver.Settle();
  EXPECT_EQ(Selected(), "Strings");

  driver.Click(window, "Use Syntax Styling");
  EXPECT_EQ(Stored().useSyntaxStyling, !record.useSyntaxStyling);
  Run([&] { panel->RevertPrefs(); });
  EXPECT_FALSE(Dirty());
  SyntaxPrefs reverted = Stored();
  // Comparing all the bytes also covers the style that has no row, with its size of 99.
  EXPECT_EQ(std::memcmp(&reverted, &record, sizeof record), 0);
}

TEST_F(SyntaxPanelTest, TheFontUndoneByRevertOrFactorySettingsCanBeChosenAgain) {
  auto [first, second] = TwoFaces();
  SyntaxPrefs record;
  SyntaxPrefsDefaults(&record);
  Load(record);
  Pick("Font", 0, second.c_str());
  SyntaxPrefs chosen = Stored();
  // The record keeps family and style in separate fields, while the menu shows them as one label.
  EXPECT_EQ(std::string(chosen.styles[0].family) + " " + chosen.styles[0].style, second);
  Run([&] { panel->RevertPrefs(); });
  EXPECT_FALSE(Dirty());
  // The same face is picked a second time on purpose. If the panel still took it for the current
  // choice after the revert, this pick would change nothing.
  Pick("Font", 0, second.c_str());
  SyntaxPrefs again = Stored();
  EXPECT_EQ(std::memcmp(&chosen, &again, sizeof chosen), 0);
  EXPECT_TRUE(Dirty());
  // A colour dropped on a row that is not selected selects it and colours it.
  DropColor("Comments", {10, 20, 30, 255});
  EXPECT_EQ(Selected(), "Comments");
  rgb_color color = Stored().styles[1].color;
  // Only red, green and blue are compared; the alpha value of the drop is left out.
  EXPECT_EQ(std::make_tuple(color.red, color.green, color.blue), std::make_tuple(10, 20, 30));
  Run([&] { panel->FactorySettings(); });
  // "Comments" is still selected after Factory Settings, so the face goes to style 1 and not to
  // style 0.
  Pick("Font", 0, second.c_str());
  EXPECT_EQ(std::string(Stored().styles[1].family) + " " + Stored().styles[1].style, second);
}

TEST_F(SyntaxPanelTest, TakesNoRecordOfAnotherSize) {
  SyntaxPrefs record;
  SyntaxPrefsDefaults(&record);
  Load(record);
  SyntaxPrefs other = record;
  other.styles[0].size = 20;
  // Four bytes too short, so the panel has to refuse the whole record: the size of 20 must not
  // show up, although its bytes were sent.
  Load(other, sizeof other - 4);
  EXPECT_EQ(Stored().styles[0].size, record.styles[0].size);
}

TEST_F(ColorsPanelTest, EditsTheChecksTheDelayAndTheSelectedColour) {
  AppEditorPrefs record;
  AppEditorPrefsDefaults(&record);
  // A known delay, so that the text of the control can be checked after the final revert.
  record.flashDelay = 3;
  Load(record);
  EXPECT_EQ(Selected(), "Hilite");
  SaveScreenshot(driver, window, "editorsettings");
  driver.Click(window, "Sort function popup");
  driver.Settle();
  AppEditorPrefs edited = Stored();
  EXPECT_EQ(edited.sortFunctionPopup, !record.sortFunctionPopup);
  EXPECT_EQ(edited.balanceWhileTyping, record.balanceWhileTyping);
  auto* delay = driver.Find<KzTextControl>(window, "tc1");
  driver.Click(delay);
  // The loaded "3" has to go before the typing, or its digit would join the new ones.
  driver.PressKey(0x7f);
  driver.Type("12x");
  driver.Settle();
  // The "x" is not taken, which leaves 12.
  EXPECT_EQ(Stored().flashDelay, 12);

  // The "color" view stands for the selected row, here "Hilite", so the drop changes that row's
  // colour.
  DropColor("color", {1, 2, 3, 0});
  rgb_color hilite = Stored().hiliteColor;
  EXPECT_EQ(std::make_tuple(hilite.red, hilite.green, hilite.blue), std::make_tuple(1, 2, 3));
  // A drop on a row that is not selected selects it first, as in the other panel.
  DropColor("Background", {4, 5, 6, 255});
  EXPECT_EQ(Selected(), "Background");
  EXPECT_EQ(Stored().backgroundColor.blue, 6);
  EXPECT_TRUE(Dirty());
  Run([&] { panel->FactorySettings(); });
  AppEditorPrefs factory{};
  AppEditorPrefsDefaults(&factory);
  AppEditorPrefs restored = Stored();
  EXPECT_EQ(std::memcmp(&factory, &restored, sizeof factory), 0);
  // Reverting after Factory Settings leads back to the loaded record, not to the factory values,
  // so the delay reads 3 again.
  Run([&] { panel->RevertPrefs(); });
  EXPECT_FALSE(Dirty());
  EXPECT_EQ(driver.TextOf(delay), "3");
}

}  // namespace
