#include "ide/app/widgets/KzListView.h"

#include <cstring>

#include "platform/interface/Window.h"
#include "tests/ide/app/widgets/WidgetFixture.h"

namespace {

constexpr float kRowHeight = 16;

// A list of strings that notes what it invokes and drags.
class NotingList : public KzListView {
 public:
  NotingList(Journal& journal, bool multiple, bool draggable)
      : KzListView(QoRect(10, 10, 209, 169), "list", QO_FOLLOW_NONE, QO_WILL_DRAW | QO_NAVIGABLE),
        journal_(journal) {
    multipleSelection_ = multiple;
    draggableRows_ = draggable;
  }

  void AttachedToWindow() override {
    KzListView::AttachedToWindow();
    SetRowHeight(kRowHeight);
  }
  void InvokeRow(int32_t row) override { journal_.Add("invoke " + std::to_string(row)); }
  void StartDrag(QoPoint, int32_t row) override { journal_.Add("drag " + std::to_string(row)); }

  void Fill(int32_t count) {
    for (int32_t row = 0; row < count; ++row) {
      InsertRows(row, strdup(("Row " + std::to_string(row)).c_str()), 0);
    }
  }

  std::string Selection() const {
    std::string rows;
    for (int32_t row = -1; NextSelected(&row);)
      rows += (rows.empty() ? "" : " ") + std::to_string(row);
    return rows;
  }

 private:
  Journal& journal_;
};

class KzListViewTest : public WidgetFixture {
 protected:
  NotingList* OpenList(int32_t rows, bool multiple = true, bool draggable = false) {
    list_ = new NotingList(journal_, multiple, draggable);
    Open({new QoScrollView("scroll", list_, QO_FOLLOW_NONE, 0, false, true)});
    Locked([&] { list_->Fill(rows); });
    driver_.Settle();
    return list_;
  }

  // A point in a row, in the list's content.
  QoPoint InRow(int32_t row, float x = 40) {
    const float top = Locked([&] { return list_->RowTop(row); });
    return driver_.PointIn(list_, {x, top + kRowHeight / 2});
  }

  std::string Selection() {
    return Locked([&] { return list_->Selection(); });
  }

  float ScrollTop() {
    return Locked([&] { return list_->Bounds().top; });
  }

  NotingList* list_ = nullptr;
};

TEST_F(KzListViewTest, RowsKeepTheirGeometryThroughInsertsHeightChangesAndRemovals) {
  NotingList list(journal_, true, false);  // detached: rows are 16 high until attached
  EXPECT_EQ(list.RowAt(50), 0);
  EXPECT_EQ(list.TotalHeight(), 0);
  list.InsertRows(0, strdup("first"), 16);
  EXPECT_EQ(list.RowBottom(0), 15);
  for (int32_t row = 1; row < 6; ++row) list.InsertRows(99, strdup("more"), 0);
  list.SetRowHeightAt(2, 20);
  EXPECT_EQ(list.RowHeight(2), 20);
  EXPECT_EQ(list.RowTop(3), 52);
  EXPECT_EQ(list.TotalHeight(), 100);

  const std::pair<float, int32_t> lookups[] = {{-5, 0}, {0, 0},  {15, 0}, {16, 1},
                                               {51, 2}, {52, 3}, {99, 5}, {1000, 5}};
  for (auto [y, row] : lookups) EXPECT_EQ(list.RowAt(y), row) << "y " << y;
  EXPECT_EQ(list.RowFrame(6), QoRect(0, 0, -1, -1));
  EXPECT_EQ(list.RowFrame(-1), QoRect(0, 0, -1, -1));
  EXPECT_EQ(list.RowFrame(2).top, 32);
  EXPECT_EQ(list.RowFrame(2).bottom, 51);

  list.InsertRows(0, strdup("zeroth"), 10);
  EXPECT_EQ(list.RowBottom(0), 9);
  EXPECT_EQ(list.RowTop(3), 42);
  list.DeleteRows(4, 10, true);
  EXPECT_EQ(list.CountRows(), 4);
  EXPECT_EQ(list.TotalHeight(), 62);
  EXPECT_EQ(list.RowHeight(4), 0);
}

TEST_F(KzListViewTest, SelectionsAreWalkedAndBadRangesChangeNothing) {
  NotingList list(journal_, true, false);
  list.Fill(6);
  int32_t first = -7;
  EXPECT_EQ(list.FirstSelected(&first), 0);
  EXPECT_EQ(first, -7);
  EXPECT_EQ(list.LastSelected(), -1);

  list.SelectRange(1, 3, false, true);
  for (auto [from, to] : {std::pair{3, 2}, {-1, 2}, {2, 6}}) {
    list.SelectRange(from, to, false, true);
    EXPECT_EQ(list.Selection(), "1 2 3") << from << ".." << to;
  }
  list.SelectRow(5, true, true);
  EXPECT_EQ(list.Selection(), "1 2 3 5");
  EXPECT_EQ(list.FirstSelected(&first), 4);
  EXPECT_EQ(first, 1);
  int32_t row = 6;
  EXPECT_TRUE(list.PreviousSelected(&row));
  EXPECT_EQ(row, 5);
  EXPECT_TRUE(list.PreviousSelected(&row));
  EXPECT_EQ(row, 3);
  row = 5;
  EXPECT_FALSE(list.NextSelected(&row));
  EXPECT_EQ(row, 5);

  list.SelectRow(2, false, true);
  EXPECT_EQ(list.Selection(), "2");
  list.SelectAll(true);
  EXPECT_EQ(list.Selection(), "0 1 2 3 4 5");
  list.SelectRow(6, false, false);  // out of range
  EXPECT_EQ(list.Selection(), "0 1 2 3 4 5");
}

TEST_F(KzListViewTest, ClicksExtendToggleAndClearTheSelection) {
  OpenList(8);
  Locked([&] { list_->SelectRange(2, 3, false, true); });
  driver_.Click(InRow(5));
  EXPECT_EQ(Selection(), "2 3 4 5");

  LetTheClickSpeedPass();
  driver_.HoldModifiers(QO_COMMAND_KEY);
  driver_.Click(InRow(5));
  EXPECT_EQ(Selection(), "2 3 4");
  driver_.Click(InRow(0));
  EXPECT_EQ(Selection(), "0 2 3 4");
  driver_.HoldModifiers(QO_SHIFT_KEY);
  driver_.Click(InRow(1));
  EXPECT_EQ(Selection(), "0 1");
  driver_.HoldModifiers(0);

  // The total height is the first pixel line below the rows.
  LetTheClickSpeedPass();
  driver_.Click(driver_.PointIn(list_, {40, 8 * kRowHeight - 1}));
  EXPECT_EQ(Selection(), "0 1 2 3 4 5 6 7");
  driver_.Click(driver_.PointIn(list_, {40, 8 * kRowHeight}));
  EXPECT_EQ(Selection(), "");
  EXPECT_EQ(journal_.Take(), "");
}

TEST_F(KzListViewTest, TheHeldMouseSelectsTheRowsItPassesAndScrollsAtTheEdge) {
  OpenList(30);
  const QoPoint rows[] = {InRow(1), InRow(2), InRow(3), InRow(4)};
  driver_.Press(rows[0]);
  driver_.MoveMouse(rows[3]);
  driver_.MoveMouse(rows[2]);
  driver_.Release();
  EXPECT_EQ(Selection(), "1 2 3");

  const QoPoint below = driver_.PointIn(list_, {40, 200});
  Locked([&] { list_->SelectAll(false); });
  driver_.Press(rows[1]);
  driver_.MoveMouse(below);
  driver_.Release();
  EXPECT_GE(ScrollTop(), kRowHeight);
  const int32_t last = Locked([&] { return list_->LastSelected(); });
  EXPECT_GE(last, 10);
  int32_t first = -1;
  EXPECT_EQ(Locked([&] { return list_->FirstSelected(&first); }), last - 1);
  EXPECT_EQ(first, 2);
}

TEST_F(KzListViewTest, WithOneSelectionTheMouseMovesItAndADoubleClickInvokes) {
  OpenList(8, false);
  const QoPoint fourth = InRow(4);
  driver_.Press(InRow(1));
  driver_.MoveMouse(fourth);
  driver_.Release();
  EXPECT_EQ(Selection(), "4");
  driver_.HoldModifiers(QO_COMMAND_KEY);
  driver_.Click(InRow(6));
  driver_.HoldModifiers(0);
  EXPECT_EQ(Selection(), "6");

  driver_.DoubleClick(InRow(2));
  EXPECT_EQ(Selection(), "2");
  EXPECT_EQ(journal_.Take(), "invoke 2");
}

TEST_F(KzListViewTest, ADoubleClickInvokesEverySelectedRow) {
  OpenList(8);
  Locked([&] { list_->SelectRange(4, 6, false, true); });
  driver_.DoubleClick(InRow(5));
  EXPECT_EQ(journal_.Take(), "invoke 4; invoke 5; invoke 6");
}

TEST_F(KzListViewTest, KeysMoveTheSelectionScrollAndInvoke) {
  OpenList(30);
  Locked([&] { list_->MakeFocus(); });
  driver_.PressKey(QO_UP_ARROW);
  EXPECT_EQ(Selection(), "29");
  EXPECT_EQ(ScrollTop(), 30 * kRowHeight - 160);

  Locked([&] { list_->SelectAll(false); });
  driver_.PressKey(QO_DOWN_ARROW);
  EXPECT_EQ(Selection(), "0");
  EXPECT_EQ(ScrollTop(), 0);
  driver_.PressKey(QO_UP_ARROW);
  EXPECT_EQ(Selection(), "0");
  driver_.PressKey(QO_DOWN_ARROW, QO_SHIFT_KEY);
  driver_.PressKey(QO_DOWN_ARROW, QO_SHIFT_KEY);
  EXPECT_EQ(Selection(), "0 1 2");
  driver_.PressKey(QO_ENTER);
  EXPECT_EQ(journal_.Take(), "invoke 0; invoke 1; invoke 2");
  driver_.PressKey(QO_DOWN_ARROW);
  EXPECT_EQ(Selection(), "3");

  driver_.PressKey(QO_PAGE_DOWN);
  EXPECT_EQ(ScrollTop(), 159 - kRowHeight);
  driver_.PressKey(QO_END);
  EXPECT_EQ(ScrollTop(), 30 * kRowHeight - 160);
  driver_.PressKey(QO_PAGE_UP);
  EXPECT_EQ(ScrollTop(), 30 * kRowHeight - 160 - 143);
  driver_.PressKey(QO_HOME);
  EXPECT_EQ(ScrollTop(), 0);
  EXPECT_EQ(Selection(), "3");
}

TEST_F(KzListViewTest, ADragBeginsOnlyAfterTheMouseHasMovedMoreThanThreePixels) {
  OpenList(30, true, true);
  const QoPoint start = InRow(1);
  driver_.Press(start);
  driver_.MoveMouse(start + QoPoint(3, 0));
  driver_.Release();
  EXPECT_EQ(journal_.Take(), "");
  EXPECT_EQ(Selection(), "1");

  const QoPoint third = InRow(3);
  const QoPoint justBelow = driver_.PointIn(list_, {40, 165});
  driver_.Press(third);
  driver_.MoveMouse(third + QoPoint(3, 0));
  driver_.MoveMouse(third + QoPoint(4, 0));
  EXPECT_EQ(journal_.Take(), "drag 3");
  EXPECT_TRUE(Locked([&] { return list_->IsAutoScrolling(); }));
  // Held just below the list, the drag scrolls it.
  driver_.MoveMouse(justBelow);
  driver_.WaitFor("the list to scroll", [&] { return ScrollTop() > 0; });
  driver_.Release();
  driver_.WaitFor("the end of scrolling",
                  [&] { return !Locked([&] { return list_->IsAutoScrolling(); }); });
  EXPECT_EQ(Selection(), "3");
}

TEST_F(KzListViewTest, RemovingRowsAtTheEndPullsTheScrolledListBack) {
  OpenList(30);
  QoScrollBar* bar = Locked([&] { return list_->ScrollBar(QO_VERTICAL); });
  auto range = [&] {
    return Locked([&] {
      float low, high;
      bar->GetRange(&low, &high);
      return high;
    });
  };
  EXPECT_EQ(range(), 30 * kRowHeight - 160);
  Locked([&] { list_->ScrollByClamped(0, 10000); });
  EXPECT_EQ(ScrollTop(), 30 * kRowHeight - 160);

  Locked([&] { list_->DeleteRows(25, 10, true); });
  EXPECT_EQ(Locked([&] { return list_->CountRows(); }), 25);
  EXPECT_EQ(ScrollTop(), 25 * kRowHeight - 160);
  EXPECT_EQ(range(), 25 * kRowHeight - 160);
  EXPECT_EQ(Locked([&] { return bar->Value(); }), 25 * kRowHeight - 160);

  Locked([&] { list_->DeleteRows(0, 25, true); });
  EXPECT_EQ(ScrollTop(), 0);
  EXPECT_EQ(range(), 0);
  driver_.Click(InRow(0));
  EXPECT_EQ(Selection(), "");
}

TEST_F(KzListViewTest, TheScrollBarFollowsTheContent) {
  OpenList(30);
  QoScrollBar* bar = Locked([&] { return list_->ScrollBar(QO_VERTICAL); });
  Locked([&] {
    float small, large;
    bar->GetSteps(&small, &large);
    EXPECT_EQ(small, list_->FontHeight().Line());
    EXPECT_EQ(large, 160 - kRowHeight);
    list_->SetRowHeightAt(29, 96);
    float low, high;
    bar->GetRange(&low, &high);
    EXPECT_EQ(high, 29 * kRowHeight + 96 - 160);
  });
  driver_.TurnWheel(InRow(0), 3);
  EXPECT_GT(ScrollTop(), 0);
  EXPECT_EQ(Locked([&] { return bar->Value(); }), ScrollTop());
}

TEST_F(KzListViewTest, AnInactiveListIgnoresClicksAndLeavesTheTabOrder) {
  OpenList(4);
  Locked([&] { list_->SetActive(false); });
  driver_.Click(InRow(1));
  EXPECT_EQ(Selection(), "");
  EXPECT_FALSE(Locked([&] { return list_->IsFocus(); }));
  driver_.PressKey(QO_TAB);
  EXPECT_FALSE(Locked([&] { return list_->IsFocus(); }));

  Locked([&] { list_->SetActive(true); });
  driver_.PressKey(QO_TAB);
  EXPECT_TRUE(Locked([&] { return list_->IsFocus(); }));
  driver_.Click(InRow(1));
  EXPECT_EQ(Selection(), "1");
}

TEST_F(KzListViewTest, SelectedRowsAreFilledWithTheHiliteColour) {
  OpenList(4);
  const QoPoint empty = InRow(1, 180);
  EXPECT_EQ(driver_.PixelAt(empty), rgb_color(255, 255, 255));
  driver_.Click(InRow(1));
  EXPECT_EQ(driver_.PixelAt(empty), HiliteColor());
  EXPECT_EQ(HiliteColor(), rgb_color(216, 216, 216));

  const rgb_color factory = HiliteColor();
  SetHiliteColor({120, 160, 250});
  Locked([&] { list_->Invalidate(); });
  driver_.Settle();
  EXPECT_EQ(driver_.PixelAt(empty), rgb_color(120, 160, 250));
  SetHiliteColor(factory);

  LetTheClickSpeedPass();
  driver_.HoldModifiers(QO_COMMAND_KEY);
  driver_.Click(InRow(1));
  driver_.HoldModifiers(0);
  EXPECT_EQ(driver_.PixelAt(empty), rgb_color(255, 255, 255));
}

TEST_F(KzListViewTest, ANewListReplacesAndFreesTheOwnedItems) {
  OpenList(3);
  auto* items = new QoList;
  for (const char* text : {"one", "two"}) items->AddItem(strdup(text));
  Locked([&] {
    list_->SelectRow(2, false, true);
    list_->SetList(items, true);
  });
  EXPECT_EQ(Locked([&] { return list_->CountRows(); }), 2);
  EXPECT_EQ(Selection(), "");
  EXPECT_EQ(Locked([&] { return list_->RowBottom(1); }), 2 * kRowHeight - 1);
  EXPECT_STREQ(static_cast<const char*>(Locked([&] { return list_->ItemAtRow(1); })), "two");
}

}  // namespace
