// The about box: its animation, then the stamp sound, then the credits scrolling over the last
// frame, until it is closed.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ide/app/services/PreferencesWindow.h"
#include "ide/settings/AboutMedia.h"
#include "platform/app/Application.h"
#include "platform/interface/Alert.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/Screen.h"
#include "platform/storage/File.h"
#include "platform/storage/Resources.h"

namespace {

constexpr uint32_t kStampSoundType = FourCC("aiff");
constexpr const char* kStampSoundName = "stampsound";
// In microseconds: 62500 gives 16 frames a second. The credits' step of 20000 gives 50 steps a
// second, each moving the text up by one pixel.
constexpr bigtime_t kFrameTime = 62500;
constexpr bigtime_t kCreditsStepTime = 20000;
constexpr float kBandTop = 25;
constexpr float kBandBottom = 217;
constexpr rgb_color kCreditsColor = {240, 240, 240, 255};
constexpr rgb_color kHeadingColor = {255, 203, 51, 255};
constexpr rgb_color kBlack = {0, 0, 0, 255};

// A line that starts with "$" is drawn as a heading without the mark, one that starts with "_"
// becomes a rule across the band, and an empty line leaves a gap. CreditsStep reads the text anew
// at each step.
const char kCreditsText[] =
    "$Vorrel\n"
    "the development environment of Tarnwick\n"
    "\n"
    "_\n"
    "\n"
    "$Projects\n"
    "project windows and files\n"
    "groups, targets and access paths\n"
    "stationery for every processor\n"
    "\n"
    "$Builds\n"
    "the build commander\n"
    "compile jobs, many at a time\n"
    "the tool port and its messages\n"
    "add-ons for builders and linkers\n"
    "\n"
    "$Editor\n"
    "styled text storage and views\n"
    "syntax styling and undo\n"
    "the function pop-up\n"
    "find, file sets and patterns\n"
    "\n"
    "$Settings\n"
    "panels for every target\n"
    "key bindings and their capture\n"
    "this very box\n"
    "\n"
    "_\n"
    "\n"
    "$Compilers\n"
    "C and C++ for x86\n"
    "C and C++ for PowerPC\n"
    "preprocessor and diagnostics\n"
    "\n"
    "$Linkers\n"
    "executables, libraries\n"
    "and shared libraries\n"
    "for both processors\n"
    "\n"
    "$Tools\n"
    "object dumpers and disassemblers\n"
    "the resource compiler\n"
    "the makefile generator\n"
    "\n"
    "$The kit\n"
    "windows, views and menus\n"
    "threads, ports and areas\n"
    "files, attributes and resources\n"
    "the sound output stream\n"
    "\n"
    "_\n"
    "\n"
    "$Written by\n"
    "the Tarnwick team\n"
    "\n"
    "$Tested by\n"
    "more tests than lines of this text\n"
    "\n"
    "$Drawn by\n"
    "a few loops over a colour map\n"
    "\n"
    "$Sound\n"
    "one short stamp\n"
    "\n"
    "_\n"
    "\n"
    "$Thanks\n"
    "to everyone who builds with it\n"
    "\n"
    "and to you\n"
    "for reading this far\n"
    "\n"
    "_\n";

}  // namespace

// The box's one view: the current frame, and the credits band over it.
class AboutView : public QoView {
 public:
  AboutView(QoRect frame, AboutBox* box)
      : QoView(frame, nullptr, QO_FOLLOW_ALL, QO_WILL_DRAW), box_(box) {}

  void Draw(QoRect) override {
    if (!box_->frameBitmap) return;
    DrawBitmap(box_->frameBitmap.get(), QoPoint(0, 0));
    // During the credits the band comes from the composite, so an exposed window shows the last
    // combined step again instead of the bare frame.
    if (box_->phase.load() >= AboutBox::kCredits && box_->compositeBitmap) {
      QoRect band(0, kBandTop, box_->bandRight, kBandBottom);
      DrawBitmap(box_->compositeBitmap.get(), band, band);
    }
  }

 private:
  AboutBox* box_;
};

AboutBox::AboutBox(uint32_t type, int32_t id)
    : QoWindow(QoRect(100, 100, 420, 342), "About Vorrel", QO_TITLED_WINDOW,
               QO_NOT_RESIZABLE | QO_NOT_ZOOMABLE) {
  // A failed build does not leave the constructor. The box asks itself to quit, and QuitRequested
  // then skips the wait if no thread was started.
  try {
    Build(type, id);
  } catch (const AboutFailure&) {
    PostMessage(QO_QUIT_REQUESTED);
  } catch (const std::bad_alloc&) {
    PostMessage(QO_QUIT_REQUESTED);
  }
}

void AboutBox::Build(uint32_t type, int32_t id) {
  QoFile file("/proc/self/exe", QO_READ_ONLY);
  QoResources resources;
  if (file.InitCheck() != QO_OK || resources.SetTo(&file) != QO_OK)
    throw AboutFailure{kAboutResourceMissing};
  size_t size = 0;
  // A missing sound is no failure: soundData stays unset and DoRun goes on to the credits in
  // silence. A missing animation, below, ends the box.
  if (void* bytes = resources.FindResource(kStampSoundType, kStampSoundName, &size)) {
    soundData = bytes;
    soundSize = int32_t(std::min<size_t>(size, INT32_MAX));
  }
  void* animation = resources.FindResource(type, id, &size);
  if (!animation) throw AboutFailure{kAboutResourceMissing};
  if (size > INT32_MAX) {
    // No object holds the animation at this point, so it has to be freed by hand before the throw.
    std::free(animation);
    throw AboutFailure{kVideoBadData};
  }
  reader = std::make_unique<MemoryReader>(animation, int32_t(size));
  coder = std::make_unique<VideoCoder>(reader.get(), false, 0, 0);
  int32_t width = coder->Width();
  int32_t height = coder->Height();
  bandRight = width - 1;

  ResizeTo(width, height);
  QoRect screen = screen_frame();
  // Centred, then rounded down to a multiple of 8. With a right edge of 1023 and a width of 320,
  // 703 / 2 / 8 is 43.9, which gives x = 344.
  float x = std::floor((screen.right - width) / 2 / 8) * 8;
  MoveTo(x, std::floor((screen.bottom - height) / 2));

  QoRect bounds(0, 0, width - 1, height - 1);
  frameBitmap = std::make_unique<QoBitmap>(bounds, QO_COLOR_8_BIT);
  compositeBitmap = std::make_unique<QoBitmap>(bounds, QO_COLOR_8_BIT);
  bandBottom = height - 1;
  // The palette index that stands for "no text here" in CombineBand.
  textBlack = index_for_color(kBlack);
  textBitmap = std::make_unique<QoBitmap>(bounds, QO_COLOR_8_BIT, true);
  textView = new QoView(bounds, "text", QO_FOLLOW_NONE, QO_WILL_DRAW);
  textBitmap->AddChild(textView);
  QoFont plain;
  plain.SetSize(10);
  textView->SetFont(&plain);
  textView->SetHighColor(kCreditsColor);
  textView->SetLowColor(kBlack);
  textView->SetDrawingMode(QO_OP_COPY);
  fontHeight = plain.Height();

  view = new AboutView(Bounds(), this);
  AddChild(view);
  phase = kAnimating;
  credits = kCreditsText;
  scrollOffset = 0;

  running = true;
  quitSemaphore = create_sem(0, "About Quit Sem");
  // A spawned thread stays suspended until resume_thread, so everything it reads must be set
  // before that call.
  thread = spawn_thread(ThreadEntry, "About Thread", QO_DISPLAY_PRIORITY, this);
  if (quitSemaphore < 0 || thread < 0) {
    running = false;
    thread = -1;
    throw AboutFailure{quitSemaphore < 0 ? quitSemaphore : thread};
  }
  resume_thread(thread);
}

// CreditsStep calls this with the text and composite bitmaps locked and the text drawing synced.
// For example, dimmed text of (50, 50, 50) over a frame pixel of (100, 20, 0) gives (100, 50, 50).
void AboutBox::CombineBand() {
  // The band of the frame, with each colour component raised to the text's where that is
  // brighter. Done here rather than by the kit's drawing modes, whose large images the kit's
  // painter may hand to threads of its own.
  const uint8_t* frame = frameBitmap->Bits();
  const uint8_t* text = textBitmap->Bits();
  uint8_t* out = compositeBitmap->Bits();
  const int32_t stride = frameBitmap->BytesPerRow();
  // The second bound keeps a low animation inside its bitmaps: with a height of 200, bandBottom is
  // 199 and the rows run from 25 to 199.
  for (int32_t y = int32_t(kBandTop); y <= int32_t(kBandBottom) && y <= bandBottom; ++y) {
    for (int32_t x = 0; x <= bandRight; ++x) {
      // Rows may be padded, so the stride and not the width leads to the next one. The three
      // bitmaps share bounds and colour space, so one offset fits them all.
      const int32_t at = y * stride + x;
      if (text[at] == textBlack) {
        // Copying the index keeps the frame's exact colour and spares most of the band two lookups
        // and a search.
        out[at] = frame[at];
        continue;
      }
      rgb_color under = color_for_index(frame[at]);
      rgb_color over = color_for_index(text[at]);
      out[at] = index_for_color({std::max(under.red, over.red), std::max(under.green, over.green),
                                 std::max(under.blue, over.blue), 255});
    }
  }
}

AboutBox::~AboutBox() {
  if (quitSemaphore >= 0) delete_sem(quitSemaphore);
  // The sound goes first: its player waits until the stream has let go of the samples.
  sound.reset();
  std::free(soundData);
}

// Ends the thread before the window goes. Clearing running stops DoRun after its current step.
bool AboutBox::QuitRequested() {
  running = false;
  // The window must be unlocked during the wait: AnimationStep may be blocked in Lock, and the two
  // threads would otherwise wait for each other. The lock is taken again before returning.
  Unlock();
  if (thread >= 0) {
    acquire_sem(quitSemaphore);
    wait_for_thread(thread, nullptr);
    thread = -1;
  }
  if (qo_app) qo_app->PostMessage(kAboutBoxClosed);
  Lock();
  return true;
}

int32_t AboutBox::ThreadEntry(void* data) {
  auto* box = static_cast<AboutBox*>(data);
  try {
    box->DoRun();
  } catch (...) {
    (new QoAlert(nullptr, "An exception was thrown in AboutBox::DoRun()", "OK"))->Go();
  }
  // Reached after an exception too, since QuitRequested waits for this semaphore without a
  // timeout.
  release_sem(box->quitSemaphore);
  return 0;
}

// Runs one short step at a time and looks at running in between. The phases go from the animation
// to the sound and the credits; when the text has run out, the default case sets the offset back
// and the credits start over.
void AboutBox::DoRun() {
  while (running) {
    switch (phase.load()) {
      case kAnimating: AnimationStep(); break;
      case kStartSound:
        if (soundData) {
          sound = std::make_unique<AiffSound>(soundData, soundSize);
          sound->Play();
        }
        phase = kCredits;
        break;
      case kCredits: CreditsStep(); break;
      default:
        scrollOffset = 0;
        phase = kCredits;
        break;
    }
  }
}

void AboutBox::AnimationStep() {
  bigtime_t deadline = system_time() + kFrameTime;
  frameBitmap->Lock();
  status_t status = coder->DecodeNextFrame(frameBitmap->Bits(), frameBitmap->BytesPerRow());
  frameBitmap->Unlock();
  // Any non-zero status ends the animation, and frameBitmap then serves as the background of the
  // credits.
  if (status != 0) {
    phase = kStartSound;
    return;
  }
  if (!Lock()) return;
  view->DrawBitmap(frameBitmap.get(), QoPoint(0, 0));
  view->Sync();
  Unlock();
  bigtime_t now = system_time();
  // The deadline was set before decoding, so the work counts towards the frame's time: after 20 ms
  // of it, 42.5 ms are slept. A late frame is followed at once by the next.
  if (now < deadline) snooze(deadline - now);
}

void AboutBox::CreditsStep() {
  bigtime_t deadline = system_time() + kCreditsStepTime;
  QoRect band(0, kBandTop, bandRight, kBandBottom);
  // The window's thread draws the bitmaps too; the kit's drawing of large images is not to be
  // done by two threads at once, so a step that can't have the window's lock is left out.
  if (LockWithTimeout(kCreditsStepTime) != QO_OK) return;
  compositeBitmap->Lock();
  textBitmap->Lock();
  textView->FillRect(band, QO_SOLID_LOW);
  textView->SetDrawingMode(QO_OP_OVER);

  float lineHeight = std::max(2 * fontHeight.descent + fontHeight.leading, 11.0f);
  float rule = (fontHeight.ascent + fontHeight.descent + fontHeight.leading) / 2;
  // The baseline of the first line, which starts below the band and rises one pixel per step. With
  // ascent 9, descent 2 and leading 0 it starts at 226 and lineHeight is 11.
  float y = fontHeight.ascent + kBandBottom + fontHeight.leading - scrollOffset;
  for (const char* line = credits; *line && y <= kBandBottom + lineHeight;) {
    const char* end = std::strchr(line, '\n');
    std::string_view text(line, end ? end - line : std::strlen(line));
    // Lines above the band are not drawn but still advance y, so the lines after them keep their
    // places.
    if (y > kBandTop - lineHeight) {
      float x = (bandRight - textView->StringWidth(text)) / 2;
      if (text.starts_with('_')) {
        textView->StrokeLine(QoPoint(0, y - rule), QoPoint(bandRight, y - rule));
      } else if (text.starts_with('$')) {
        textView->SetHighColor(kHeadingColor);
        textView->DrawString(text.substr(1), QoPoint(x, y));
        textView->SetHighColor(kCreditsColor);
      } else {
        textView->DrawString(text, QoPoint(x, y));
      }
    }
    y += lineHeight;
    line = end ? end + 1 : line + text.size();
  }

  // Fades the text at both edges. QO_OP_MIN keeps the darker value, so the five rows from each
  // edge inward are capped at 50, 90, 130, 170 and 210: rows 25 and 217 at 50, rows 29 and 213 at
  // 210.
  textView->SetDrawingMode(QO_OP_MIN);
  for (int i = 0; i < 5; ++i) {
    uint8_t grey = uint8_t(50 + 40 * i);
    textView->SetHighColor({grey, grey, grey, 255});
    textView->StrokeLine(QoPoint(0, kBandTop + i), QoPoint(bandRight, kBandTop + i));
    textView->StrokeLine(QoPoint(0, kBandBottom - i), QoPoint(bandRight, kBandBottom - i));
  }
  textView->SetHighColor(kCreditsColor);
  textView->SetDrawingMode(QO_OP_COPY);
  // CombineBand reads the bitmap's bytes directly, so pending drawing has to be finished first.
  textView->Sync();

  CombineBand();
  textBitmap->Unlock();
  compositeBitmap->Unlock();

  view->DrawBitmap(compositeBitmap.get(), band, band);
  view->Sync();
  Unlock();
  scrollOffset += 1;
  // After the last line, y is the baseline that the next one would have. Once that is above the
  // band by more than a line, below 14 for a lineHeight of 11, nothing is left to show. A loop
  // that stopped early leaves y below the band, so it can't cause a restart.
  if (y < kBandTop - lineHeight) phase = kRestartCredits;
  bigtime_t now = system_time();
  if (now < deadline) snooze(deadline - now);
}
