/*
 * Checks the calculator at two levels: its state machine alone, fed key by key, and the running
 * application, which a Driver clicks, types into and reads back. The fixture launches a new
 * CalcApp for each test, so no input carries over.
 */
#include <gtest/gtest.h>

#include "apps/calculator/CalcWindow.h"
#include "tests/platform/driver/Driver.h"

namespace {

TEST(CalcSM, TurnsKeysIntoTheDisplay) {
  // Operators apply from left to right, so 1+2*3= is (1+2)*3 = 9. An exponent without digits is
  // dropped: 2E-+3= adds 2 and 3.
  const std::pair<std::string_view, const char*> cases[] = {
      {"1+2*3=", "9.0"},
      {"7=+1=", "8.0"},
      {"7=2=", "2.0"},
      {"7=.5+1=", "1.5"},
      {"5+=", "5.0"},
      {"1+-2=", "-1.0"},
      {"-3=", "-3.0"},
      {"100=", "100.0"},
      {"1/3=", "0.333333"},
      {"1..2.3", "1.23"},
      {"=", "0"},
      {"12+3c4=", "4.0"},
      {"1.5E-3=", "0.0015"},
      {"1E-9=", "0.0"},
      {"2E=", "2.0"},
      {"2e*3=", "6.0"},
      {"2E-+3=", "5.0"},
      {"2+E.E5", "0E5"},
      {"1E20=", "1.000000E+20"},
      {"0-1E300=", "-1.000000E+300"},
      {"1234567890123456", "123456789012345"},
      {"1234567890123=", "1234567890123.0"},
      {"12345678901234E-1=", "1.234568E+13"},
      {"1/0=", "inf"},
  };
  for (auto [keys, expected] : cases) {
    CalcSM machine;
    std::string text;
    // A refused key ends the whole test, while a wrong display lets the remaining cases run.
    for (char key : keys) ASSERT_TRUE(machine.HandleKey(key, &text)) << keys;
    EXPECT_EQ(text, expected) << keys;
  }
  std::string text;
  EXPECT_FALSE(CalcSM().HandleKey('x', &text));
}

class CalculatorTest : public testing::Test {
 protected:
  CalculatorTest() {
    driver_.Launch<CalcApp>();
    window_ = driver_.AwaitWindow("Calculator");
  }

  std::string Readout() { return driver_.TextOf(driver_.Find(window_, "readoutStringView")); }

  Driver driver_;
  QoWindow* window_;
};

TEST_F(CalculatorTest, EveryButtonWorksAndTheCloseBoxQuits) {
  EXPECT_EQ(Readout(), "0");
  // C clears the 5; then 1234567890.5/2 is 617283945.25, times 4 is 2469135781, and -1+3 makes it
  // 2469135783.
  for (char key : std::string_view("5C1234567890.5/2*4-1+3=")) driver_.Click(window_, {&key, 1});
  EXPECT_EQ(Readout(), "2469135783.0");
  driver_.ClickCloseBox(window_);
  driver_.AwaitExit();
}

TEST_F(CalculatorTest, OnlyTheChosenKeyClears) {
  // The line feed acts as =; the space, backspace and x account for the three beeps.
  driver_.Type("6*7\n \bx");
  EXPECT_EQ(Readout(), "42.0");
  EXPECT_EQ(driver_.CountBeeps(), 3);
  driver_.Type("c");
  EXPECT_EQ(Readout(), "0");

  driver_.ChooseFromMenuBar(window_, {"Options", "Clear Key", "Space Bar"});
  driver_.Type("1C 2");
  EXPECT_EQ(Readout(), "2");
  EXPECT_EQ(driver_.CountBeeps(), 4);
  driver_.Click(window_, "clearButton");
  EXPECT_EQ(Readout(), "0");
}

TEST_F(CalculatorTest, TheColourReachesBackgroundFacesAndCorners) {
  driver_.ChooseFromMenuBar(window_, {"Options", "Color", "Blue"});
  QoView* zero = driver_.Find(window_, "num0Button");
  // Relative to the button: just left of it, its corner, and a point on its face.
  for (QoPoint where : {QoPoint(-2, 0), QoPoint(0, 0), QoPoint(8, 10)}) {
    EXPECT_EQ(driver_.PixelAt(driver_.PointIn(zero, where)), (rgb_color{100, 100, 200}));
  }
}

}  // namespace
