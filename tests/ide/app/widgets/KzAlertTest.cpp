#include "ide/app/widgets/KzAlert.h"

#include <algorithm>
#include <functional>
#include <future>

#include "platform/interface/Controls.h"
#include "platform/interface/Window.h"
#include "tests/ide/app/widgets/WidgetFixture.h"

namespace {

class KzAlertTest : public WidgetFixture {
 protected:
  // Runs an alert in a thread of its own, as a window would, and waits until it shows.
  void Run(std::function<KzAlert()> make, std::function<void(KzAlert&)> prepare = {}) {
    answer_ = std::async(std::launch::async, [make, prepare] {
      KzAlert alert = make();
      if (prepare) prepare(alert);
      return alert.Go();
    });
    driver_.AwaitAlert();
  }

  // The labels of the alert's buttons from left to right.
  std::string Buttons() {
    QoWindow* alert = driver_.FindWindow("Alert");
    return driver_.Locked(alert, [&] {
      std::vector<QoButton*> buttons;
      std::function<void(QoView*)> collect = [&](QoView* view) {
        if (auto* button = dynamic_cast<QoButton*>(view)) buttons.push_back(button);
        for (QoView* child : view->Children()) collect(child);
      };
      for (QoView* view : alert->Children()) collect(view);
      std::ranges::sort(buttons, {}, [](QoButton* button) { return button->Frame().left; });
      std::string labels;
      for (QoButton* button : buttons)
        labels += (labels.empty() ? "" : ", ") + std::string(button->Label());
      return labels;
    });
  }

  int32_t Answer() { return answer_.get(); }

  std::future<int32_t> answer_;
};

TEST_F(KzAlertTest, WithoutLabelsTheOneButtonIsOk) {
  Run([] { return KzAlert("Nothing to build."); });
  EXPECT_EQ(Buttons(), "OK");
  EXPECT_EQ(driver_.AnswerAlert("OK"), "Nothing to build.");
  EXPECT_EQ(Answer(), 1);

  Run([] { return KzAlert("Again."); });
  driver_.PressKey(QO_ESCAPE);
  EXPECT_EQ(Answer(), 1);
}

TEST_F(KzAlertTest, TheFirstLabelIsTheDefaultAndTheSecondAnswersEscape) {
  auto make = [] {
    return KzAlert::KzAlertWarning("Stop the build?", "Don't Force", "Force Close");
  };
  Run(make);
  EXPECT_EQ(Buttons(), "Force Close, Don't Force");
  driver_.AnswerAlert("Don't Force");
  EXPECT_EQ(Answer(), 1);

  Run(make);
  driver_.PressKey(QO_ESCAPE);
  EXPECT_EQ(Answer(), 2);

  Run(make);
  driver_.PressKey(QO_ENTER);
  EXPECT_EQ(Answer(), 1);
}

TEST_F(KzAlertTest, ThreeLabelsAnswerInTheOrderTheyWereGiven) {
  auto make = [] { return KzAlert("Save changes?", "Save", "Cancel", "Don't Save"); };
  for (auto [label, result] : {std::pair{"Save", 1}, {"Cancel", 2}, {"Don't Save", 3}}) {
    Run(make);
    EXPECT_EQ(Buttons(), "Don't Save, Cancel, Save");
    driver_.AnswerAlert(label);
    EXPECT_EQ(Answer(), result) << label;
  }
  Run(make);
  driver_.PressKey(QO_ESCAPE);
  EXPECT_EQ(Answer(), 2);
}

TEST_F(KzAlertTest, ShortcutsGoToTheButtonOfTheirResult) {
  auto make = [] { return KzAlert("Remove the file?", "Remove", "Keep"); };
  Run(make, [](KzAlert& alert) {
    alert.SetShortcut(4, 'x');
    alert.SetShortcut(0, 'y');
    alert.SetShortcut(1, 'r');
  });
  driver_.PressKey('x');
  driver_.PressKey('y');
  EXPECT_TRUE(driver_.FindWindow("Alert"));
  driver_.PressKey('r');
  EXPECT_EQ(Answer(), 1);
}

TEST_F(KzAlertTest, AnAlertRunsOnceAndOneNeverRunShowsNothing) {
  { KzAlert unused("Never shown.", "Yes", "No"); }
  driver_.Settle();
  EXPECT_FALSE(driver_.FindWindow("Alert"));

  answer_ = std::async(std::launch::async, [] {
    KzAlert alert("Once.", "Fine", "Not fine");
    const int32_t first = alert.Go();
    alert.SetShortcut(1, 'f');
    return alert.Go() == first ? first : -1;
  });
  driver_.AnswerAlert("Not fine");
  EXPECT_EQ(Answer(), 2);
  EXPECT_FALSE(driver_.FindWindow("Alert"));
}

}  // namespace
