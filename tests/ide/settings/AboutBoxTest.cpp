// The about box, from its program's own resources: the animation, then the stamp sound at the
// rate of its header, then the credits; and closing it at any time.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "ide/app/services/PreferencesWindow.h"
#include "platform/app/Application.h"
#include "platform/media/Subscriber.h"
#include "platform/storage/File.h"
#include "platform/storage/Resources.h"
#include "tests/ide/settings/Screenshots.h"
#include "tests/platform/driver/Driver.h"

namespace {

class AboutApp : public QoApplication {
 public:
  AboutApp() : QoApplication("application/x-vnd.test-about") {}
  void ReadyToRun() override {
    AboutBox* made = new AboutBox(FourCC("vide"), animationId);
    made->Show();
    box = made;
  }
  void MessageReceived(QoMessage* message) override {
    if (message->what == kAboutBoxClosed) ++closed;
  }
  static inline int32_t animationId = 1;
  static inline std::atomic<AboutBox*> box{nullptr};
  static inline std::atomic<int32_t> closed{0};
};

// Keeps every buffer that the sound output plays.
struct Heard {
  Heard() {
    SetSoundCapture([this](const int16_t* slots, size_t count, float bufferRate, int32_t) {
      std::lock_guard hold(lock);
      for (size_t i = 0; i < count; ++i) loud = loud || slots[i] != 0;
      rate = bufferRate;
    });
  }
  ~Heard() { SetSoundCapture(nullptr); }
  bool Loud() {
    std::lock_guard hold(lock);
    return loud;
  }
  std::mutex lock;
  bool loud = false;
  float rate = 0;
};

uint32_t BigEndian32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// The sampling rate that the COMM chunk of the program's own stamp sound gives, read here apart
// from the about box's reader: an 80-bit extended number at the chunk body's offset 8.
double StampSoundHeaderRate() {
  QoFile self("/proc/self/exe", QO_READ_ONLY);
  QoResources resources;
  if (self.InitCheck() != QO_OK || resources.SetTo(&self) != QO_OK) return 0;
  size_t size = 0;
  auto* sound = static_cast<uint8_t*>(resources.FindResource(FourCC("aiff"), "stampsound", &size));
  if (!sound) return 0;
  double rate = 0;
  for (size_t at = 12; at + 8 <= size; at += 8 + ((BigEndian32(sound + at + 4) + 1) & ~1u)) {
    if (std::memcmp(sound + at, "COMM", 4) != 0 || at + 8 + 18 > size) continue;
    const uint8_t* extended = sound + at + 8 + 8;
    const int exponent = (extended[0] & 0x7f) << 8 | extended[1];
    const double mantissa =
        double(BigEndian32(extended + 2)) * 4294967296.0 + double(BigEndian32(extended + 6));
    rate = std::ldexp(mantissa, exponent - 16383 - 63);
    break;
  }
  std::free(sound);
  return rate;
}

class AboutBoxTest : public testing::Test {
 protected:
  void Open(int32_t id) {
    AboutApp::animationId = id;
    AboutApp::closed = 0;
    AboutApp::box = nullptr;
    driver.Launch<AboutApp>();
  }
  Heard heard;
  Driver driver;
};

TEST_F(AboutBoxTest, PlaysTheAnimationThenTheStampThenTheCredits) {
  Open(1);
  QoWindow* window = driver.AwaitWindow("About Vorrel");
  AboutBox* box = AboutApp::box;
  EXPECT_EQ(driver.Locked(window, [&] { return window->Bounds(); }), QoRect(0, 0, 320, 240));
  // While the animation runs nothing is heard.
  if (box->Phase() == AboutBox::kAnimating) {
    EXPECT_FALSE(heard.Loud());
  }
  driver.WaitFor("the stamp", [&] { return heard.Loud(); });
  // The output runs at the rate of the sound's own header, which is not the fixed fallback.
  const double headerRate = StampSoundHeaderRate();
  EXPECT_GT(headerRate, 0);
  EXPECT_NE(headerRate, 8000);
  {
    std::lock_guard hold(heard.lock);
    EXPECT_EQ(heard.rate, headerRate);
  }
  EXPECT_GE(box->Phase(), AboutBox::kCredits);
  // The first heading of the credits rises into the band, in its colour.
  QoRect band = driver.Locked(
      window, [&] { return window->ChildAt(0)->ConvertToScreen(QoRect(0, 25, 319, 217)); });
  driver.WaitFor("the first heading", [&] {
    for (const rgb_color& pixel : ScreenPixels(driver, band)) {
      if (pixel.red > 200 && pixel.green > 150 && pixel.green < 230 && pixel.blue < 120)
        return true;
    }
    return false;
  });
  SaveScreenshot(driver, window, "about");
  driver.ClickCloseBox(window);
  driver.WaitFor("the box to report its closing", [] { return AboutApp::closed == 1; });
  driver.Settle();
  EXPECT_EQ(driver.FindWindow("About Vorrel"), nullptr);
}

TEST_F(AboutBoxTest, ClosesDuringTheAnimationWithoutASound) {
  Open(1);
  QoWindow* window = driver.AwaitWindow("About Vorrel");
  driver.ClickCloseBox(window);
  driver.WaitFor("the box to report its closing", [] { return AboutApp::closed == 1; });
  EXPECT_FALSE(heard.Loud());
}

TEST_F(AboutBoxTest, ClosesAtOnceWithoutItsAnimation) {
  Open(2);
  driver.WaitFor("the box to report its closing", [] { return AboutApp::closed == 1; });
  driver.Settle();
  EXPECT_EQ(driver.FindWindow("About Vorrel"), nullptr);
  EXPECT_FALSE(heard.Loud());
}

}  // namespace
