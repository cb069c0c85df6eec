#include "ide/app/widgets/KzTriangleListView.h"

#include <vector>

#include "ide/app/widgets/KzFocusBox.h"
#include "platform/interface/Look.h"
#include "platform/interface/Window.h"
#include "tests/ide/app/widgets/WidgetFixture.h"

namespace {

// Notes the notifications of the lists, by code.
class Listener : public QoHandler {
 public:
  explicit Listener(Journal& journal) : journal_(journal) {}

  void MessageReceived(QoMessage* message) override {
    void* source = nullptr;
    message->FindPointer("source", &source);
    journal_.Add(std::string(message->what == kListFocusMessage ? "focus" : "selection") +
                 (source ? "" : " without source"));
  }

 private:
  Journal& journal_;
};

// Items are the clients' strings, which the list must never free.
class TextTriangleList : public KzTriangleListView {
 public:
  TextTriangleList() : KzTriangleListView(QoRect(10, 10, 209, 169), "outline") {}

  void DrawItem(int32_t row, void* item, QoRect frame, QoRect update) override {
    KzTriangleListView::DrawItem(row, item, frame, update);
    DrawString(static_cast<const char*>(item));
  }

  // The items as they show, a parent's with its state.
  std::string Shown() const {
    std::string text;
    for (int32_t row = 0; row < CountRows(); ++row) {
      const int32_t index = RowToIndex(row);
      text += (text.empty() ? "" : " ") + std::string(static_cast<const char*>(ItemAt(index)));
      if (IndexToRow(index) != row) text += "(wrong row)";
      if (ItemAtRow(row) != ItemAt(index)) text += "(wrong item)";
    }
    return text;
  }
};

class KzTriangleListViewTest : public WidgetFixture {
 protected:
  KzTriangleListViewTest() {
    list_ = new TextTriangleList;
    box_ = new KzFocusBox(QoRect(6, 6, 213, 173), "box");
    other_ = new KzDLOGListView(QoRect(230, 10, 290, 100), "other", QO_FOLLOW_NONE,
                                QO_WILL_DRAW | QO_NAVIGABLE);
    Open({box_, list_, other_});
    Locked([&] {
      box_->SetHighColor({200, 0, 0});
      list_->SetFocusBox(box_);
      window_->AddHandler(&listener_);
      list_->SetTarget(&listener_);
      list_->SetRowHeight(16);
      // A, with a1 and a2; B, with b1; C, without children.
      list_->AddItem(0, const_cast<char*>("A"), 0);
      list_->AddChild(1, const_cast<char*>("a1"), 0);
      list_->AddChild(2, const_cast<char*>("a2"), 0);
      list_->AddItem(3, const_cast<char*>("B"), 0);
      list_->AddChild(4, b1_, 0);
      list_->AddItem(5, const_cast<char*>("C"), 0);
    });
    driver_.Settle();
  }

  ~KzTriangleListViewTest() override {
    Locked([&] { window_->RemoveHandler(&listener_); });
  }

  std::string Shown() {
    return Locked([&] { return list_->Shown(); });
  }

  QoPoint InRow(int32_t row, float x) { return driver_.PointIn(list_, {x, row * 16.0f + 6}); }

  char b1_[3] = "b1";
  TextTriangleList* list_;
  KzFocusBox* box_;
  KzDLOGListView* other_;
  Listener listener_{journal_};
};

TEST_F(KzTriangleListViewTest, ParentsShowTheirChildrenOnlyWhileOpen) {
  EXPECT_EQ(Shown(), "A a1 a2 B b1 C");
  Locked([&] {
    list_->Collapse(0);
    EXPECT_EQ(list_->Shown(), "A B b1 C");
    EXPECT_EQ(list_->IndexToRow(1), -1);
    EXPECT_EQ(list_->RowToIndex(1), 3);
    EXPECT_EQ(list_->RowToIndex(4), -1);
    EXPECT_EQ(list_->IndexToRow(9), -1);

    // A child added under the closed parent gets no row, by index or by row.
    list_->AddChild(3, const_cast<char*>("a3"), 0);
    list_->InsertRows(1, const_cast<char*>("a4"), 0);
    EXPECT_EQ(list_->Shown(), "A B b1 C");
    EXPECT_EQ(list_->CountAll(), 8);
    list_->Collapse(0);
    EXPECT_EQ(list_->Shown(), "A B b1 C");

    list_->Expand(0);
    EXPECT_EQ(list_->Shown(), "A a1 a2 a3 a4 B b1 C");
    list_->Expand(0);
    EXPECT_EQ(list_->Shown(), "A a1 a2 a3 a4 B b1 C");
    EXPECT_EQ(list_->CountRows(), 8);
    EXPECT_EQ(list_->TotalHeight(), 8 * 16);

    // Collapsing the last parent with children touches only its children's rows.
    list_->Collapse(5);
    EXPECT_EQ(list_->Shown(), "A a1 a2 a3 a4 B C");
    list_->Collapse(6);
    EXPECT_EQ(list_->Shown(), "A a1 a2 a3 a4 B C");
    EXPECT_EQ(list_->IndexOf(b1_), 6);
    EXPECT_EQ(list_->IndexOf(nullptr), -1);
  });
}

// A parent opened or closed by its client, not by a click, shows its triangle turned, as the
// whole list drawn again does; so does one without children.
TEST_F(KzTriangleListViewTest, ATriangleTurnsWhenItsClientOpensOrClosesTheParent) {
  auto triangle = [&](int32_t row) {
    std::vector<rgb_color> pixels;
    for (float y = 0; y < 12; ++y) {
      for (float x = 0; x < 9; ++x)
        pixels.push_back(driver_.PixelAt(InRow(row, x) + QoPoint(0, y - 6)));
    }
    return pixels;
  };
  auto redrawn = [&](int32_t row) {
    Locked([&] { list_->Invalidate(); });
    driver_.Settle();
    return triangle(row);
  };
  const std::vector<rgb_color> open = triangle(0);
  for (int32_t row : {0, 3}) {
    Locked([&] { list_->Collapse(row); });
    driver_.Settle();
    const std::vector<rgb_color> closed = triangle(row);
    EXPECT_NE(closed, open) << "row " << row;
    EXPECT_EQ(closed, redrawn(row)) << "row " << row;
  }
  EXPECT_EQ(Shown(), "A B b1 C");
  for (int32_t row : {3, 1, 0}) {
    Locked([&] { list_->Collapse(row); });
    driver_.Settle();
    EXPECT_EQ(triangle(row), redrawn(row)) << "row " << row;
    Locked([&] { list_->Expand(row); });
    driver_.Settle();
    EXPECT_EQ(triangle(row), open) << "row " << row;
  }
  EXPECT_EQ(Shown(), "A a1 a2 B b1 C");
}

TEST_F(KzTriangleListViewTest, RemovingRecordsRemovesOnlyTheRowsThatShow) {
  Locked([&] {
    list_->Collapse(3);  // B
    EXPECT_EQ(list_->Shown(), "A a1 a2 B C");
    list_->RemoveItem(4, 1);  // b1, hidden
    EXPECT_EQ(list_->Shown(), "A a1 a2 B C");
    EXPECT_EQ(list_->CountAll(), 5);

    list_->RemoveRows(1, 2);  // a1 and a2
    EXPECT_EQ(list_->Shown(), "A B C");
    list_->AddChild(1, const_cast<char*>("a5"), 0);
    list_->AddChild(3, const_cast<char*>("b2"), 0);
    EXPECT_EQ(list_->Shown(), "A a5 B C");

    // Without its parent, b2 belongs to A, which is open.
    list_->RemoveRows(2, 1);
    EXPECT_EQ(list_->Shown(), "A a5 b2 C");
    list_->Collapse(0);
    EXPECT_EQ(list_->Shown(), "A C");
    list_->RemoveItem(0, 1);  // its children now belong to no parent
    EXPECT_EQ(list_->Shown(), "C");
    EXPECT_EQ(list_->CountAll(), 3);
    list_->RemoveItem(0, 10);
    EXPECT_EQ(list_->Shown(), "");
    EXPECT_EQ(list_->CountRows(), 0);
    EXPECT_EQ(list_->TotalHeight(), 0);
  });
}

TEST_F(KzTriangleListViewTest, TheTriangleTogglesAParentAndTheTextSelectsIt) {
  driver_.Click(InRow(0, 4));
  EXPECT_EQ(Shown(), "A B b1 C");
  EXPECT_EQ(Locked([&] { return list_->LastSelected(); }), -1);
  driver_.Click(InRow(1, 30));
  EXPECT_EQ(Locked([&] { return list_->LastSelected(); }), 1);
  EXPECT_EQ(journal_.Take(), "focus; selection");

  LetTheClickSpeedPass();
  driver_.Click(InRow(1, 4));
  EXPECT_EQ(Shown(), "A B C");
  EXPECT_TRUE(Locked([&] { return list_->IsRowSelected(1); }));
  driver_.Click(InRow(0, 4));
  EXPECT_EQ(Shown(), "A a1 a2 B C");
  driver_.Click(InRow(1, 4));  // a child has no triangle
  EXPECT_EQ(Shown(), "A a1 a2 B C");
  EXPECT_EQ(Locked([&] { return list_->LastSelected(); }), 1);
  EXPECT_EQ(journal_.Take(), "selection");
}

TEST_F(KzTriangleListViewTest, ADialogListNotifiesItsFocusOnceAndEverySelection) {
  Locked([&] {
    list_->MakeFocus(true);
    list_->MakeFocus(true);
    list_->SelectRow(2, false, true);
    list_->SelectRow(2, false, true);
    list_->SelectRange(0, 1, false, true);
    list_->SelectAll(false);
  });
  driver_.Settle();
  EXPECT_EQ(journal_.Take(), "focus; selection; selection; selection");
}

TEST_F(KzTriangleListViewTest, TheFocusBoxShowsOnlyWhileTheListHasTheFocus) {
  // The wide pen is centred on the line, which lies one pixel inside at the top and left.
  const QoPoint corner = driver_.PointIn(box_, {1, 1});
  const QoPoint inside = driver_.PointIn(box_, {2, 2});
  const QoPoint edges[] = {driver_.PointIn(box_, {0, 0}), driver_.PointIn(box_, {207, 100})};
  const rgb_color white = {255, 255, 255};
  // Hidden, it takes the colour of the window behind it.
  EXPECT_EQ(driver_.PixelAt(corner), Look::kPanel);
  Locked([&] { list_->MakeFocus(true); });
  driver_.Settle();
  EXPECT_EQ(driver_.PixelAt(corner), rgb_color(200, 0, 0));
  for (QoPoint edge : edges) EXPECT_EQ(driver_.PixelAt(edge), rgb_color(200, 0, 0));
  EXPECT_EQ(driver_.PixelAt(inside), white);
  Locked([&] { other_->MakeFocus(true); });
  driver_.Settle();
  EXPECT_EQ(driver_.PixelAt(corner), Look::kPanel);
  Locked([&] { list_->MakeFocus(true); });
  driver_.Settle();
  EXPECT_EQ(driver_.PixelAt(corner), rgb_color(200, 0, 0));
}

// The box keeps its own colour however often the list joins a window, and whichever of the two
// comes first.
TEST_F(KzTriangleListViewTest, TheFocusBoxKeepsItsColourWhenTheListJoinsTheWindowLater) {
  auto* box = new KzFocusBox(QoRect(226, 116, 294, 190), "late box");
  auto* list = new KzDLOGListView(QoRect(230, 120, 290, 186), "late", QO_FOLLOW_NONE,
                                  QO_WILL_DRAW | QO_NAVIGABLE);
  const rgb_color green = {0, 160, 0};
  QoPoint corner;
  auto focusAndLook = [&](QoView* focus) {
    Locked([&] { focus->MakeFocus(true); });
    driver_.Settle();
    return driver_.PixelAt(corner);
  };
  Locked([&] {
    window_->AddChild(box);
    box->SetHighColor(green);
    list->SetFocusBox(box);
    window_->AddChild(list);
  });
  corner = driver_.PointIn(box, {1, 1});
  EXPECT_EQ(focusAndLook(other_), Look::kPanel);
  EXPECT_EQ(focusAndLook(list), green);
  EXPECT_EQ(focusAndLook(other_), Look::kPanel);

  // Taken out of the window and put back while another view has the focus.
  Locked([&] {
    window_->RemoveChild(list);
    window_->AddChild(list);
  });
  EXPECT_EQ(focusAndLook(list), green);
}

}  // namespace
