#include "apps/installer/InstallerWindows.h"

#include <algorithm>
#include <cstdio>

#include "apps/installer/InstallApp.h"
#include "platform/interface/ScrollBar.h"

namespace {

constexpr uint32_t kAccept = FourCC("yes!");
constexpr uint32_t kDecline = FourCC("no!!");
constexpr uint32_t kRunStage = FourCC("doit");  // int32 "stage"

constexpr rgb_color kBackground = {200, 200, 200};
constexpr float kMargin = 12;
constexpr float kGap = 6;
constexpr float kButtonWidth = 88;
constexpr float kButtonHeight = 26;
constexpr float kLogHeight = 110;

QoView* AddBackground(QoWindow& window) {
  auto* background = new QoView(window.Bounds(), "bg", QO_FOLLOW_ALL, 0);
  background->SetViewColor(kBackground);
  window.AddChild(background);
  return background;
}

// A read-only text with a scroll bar, in a border that fills a frame.
QoTextView* AddText(QoView& parent, QoRect frame, const char* name) {
  frame.InsetBy(2, 2);
  frame.right -= QO_V_SCROLL_BAR_WIDTH;
  auto* text = new QoTextView(frame, name, frame.OffsetToCopy(0, 0).InsetByCopy(8, 6),
                              QO_FOLLOW_ALL, QO_NAVIGABLE);
  text->MakeEditable(false);
  auto* border = new QoScrollView("frame", text, QO_FOLLOW_ALL, 0, false, true);
  border->ScrollBar(QO_VERTICAL)->SetName("vert");
  parent.AddChild(border);
  return text;
}

void QuitApplication() { QoApplication::Messenger().SendMessage(QO_QUIT_REQUESTED); }

}  // namespace

LicenseWindow::LicenseWindow(const std::string& license)
    : QoWindow({90, 90, 510, 410}, "License Agreement", QO_TITLED_WINDOW, 0) {
  SetSizeLimits(Frame().Width() * 2 / 3, INT16_MAX, Frame().Height() / 2, INT16_MAX);
  QoView* background = AddBackground(*this);
  const QoRect inner = Bounds().InsetByCopy(kMargin, kMargin);
  const QoRect last(inner.RightBottom() - QoPoint(kButtonWidth - 1, kButtonHeight - 1),
                    inner.RightBottom());
  AddText(*background, {inner.left, inner.top, inner.right, last.top - kMargin - 1}, "license")
      ->SetText(license);

  // Neither is the default: agreeing takes more than a stray Return.
  const uint32_t corner = QO_FOLLOW_RIGHT | QO_FOLLOW_BOTTOM;
  background->AddChild(new QoButton(last.OffsetByCopy(-kButtonWidth - kGap, 0), "accept", "Accept",
                                    new QoMessage(kAccept), corner));
  background->AddChild(new QoButton(last, "decline", "Decline", new QoMessage(kDecline), corner));
}

void LicenseWindow::MessageReceived(QoMessage* message) {
  switch (message->what) {
    case kAccept: QoApplication::Messenger().SendMessage(kLicenseAccepted); return Quit();
    case kDecline: return QuitApplication();
    default: return QoWindow::MessageReceived(message);
  }
}

bool LicenseWindow::QuitRequested() {
  QuitApplication();
  return true;
}

InstallerWindow::InstallerWindow(std::shared_ptr<const InstallEngine> engine)
    : QoWindow({100, 100, 500, 300}, "Install Tarnwick® for QoOS® Wave3", QO_TITLED_WINDOW, 0),
      engine_(std::move(engine)) {
  const auto& scripts = engine_->Scripts();
  const float buttonsHeight = (scripts.size() + 1) * (kButtonHeight + kGap) - kGap;
  const float height = std::max(Frame().Height(), kLogHeight + buttonsHeight + 3 * kMargin - 1);
  SetSizeLimits(Frame().Width() * 2 / 3, INT16_MAX, height, INT16_MAX);

  QoView* background = AddBackground(*this);
  const QoRect inner = Bounds().InsetByCopy(kMargin, kMargin);
  float top = inner.bottom + 1 - buttonsHeight;
  log_ = AddText(*background, {inner.left, inner.top, inner.right, top - kMargin - 1}, "log");

  auto addButton = [&](const char* name, const char* label, QoMessage* message) {
    background->AddChild(new QoButton({inner.left, top, inner.right, top + kButtonHeight - 1}, name,
                                      label, message, QO_FOLLOW_LEFT_RIGHT | QO_FOLLOW_BOTTOM));
    top += kButtonHeight + kGap;
  };
  for (size_t stage = 0; stage < scripts.size(); stage++) {
    auto* message = new QoMessage(kRunStage);
    message->AddInt32("stage", stage);
    addButton("btn", scripts[stage].name.c_str(), message);
  }
  addButton("quit", "Quit", new QoMessage(QO_QUIT_REQUESTED));
}

void InstallerWindow::MessageReceived(QoMessage* message) {
  switch (message->what) {
    case kRunStage: return StartStage(message->GetInt32("stage"));
    case kStageFailed: Log("Installation failed!"); [[fallthrough]];
    case kStageDone: runningStage_.reset(); [[fallthrough]];
    case kStageProgress: return Log(message->GetString("message"));
    default: return QoWindow::MessageReceived(message);
  }
}

void InstallerWindow::StartStage(int32_t stage) {
  if (runningStage_) {
    std::fprintf(stderr, "Already installing!\n");
  } else if (InstallApp::StartInstallThread(engine_, stage, this) == QO_OK) {
    runningStage_ = stage;
  } else {
    Log("Cannot start installer thread!");
  }
}

bool InstallerWindow::QuitRequested() {
  if (runningStage_) {
    Log("Can't quit while installing!\n");
    return false;
  }
  QuitApplication();
  return true;
}

void InstallerWindow::Log(const char* text) {
  QoAutolock guard(this);
  log_->Append(std::string(text) + '\n');
  log_->ScrollToOffset(log_->TextLength());
  std::fprintf(stderr, "%s\n", text);
}
