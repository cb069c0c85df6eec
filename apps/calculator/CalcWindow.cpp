/*
 * Builds the calculator's window from constant tables and feeds mouse and keyboard to one CalcSM.
 * MessageReceived passes a keypad click straight to ProcessKey, but a typed key goes through
 * KeyPressed, which filters it and flashes the matching button first. ProcessKey puts the
 * machine's answer on the readout. Menu commands change only the clearing key or the colour.
 */
#include "apps/calculator/CalcWindow.h"

#include <algorithm>
#include <utility>

#include "apps/calculator/CalcButton.h"
#include "platform/interface/ScrollBar.h"

namespace {

constexpr uint32_t kKeypadButton = FourCC("mbtn");  // int32 "id_label"
constexpr int32_t kLastLabel = 128;
constexpr bigtime_t kFlashTime = 100000;

// One choice of the "Clear Key" menu: the command its item sends, and the typed character that
// clears once it is chosen.
struct ClearKey {
  const char* label;
  uint32_t what;
  char character;
};

constexpr ClearKey kClearKeys[] = {
    {"C", FourCC("mocc"), 'C'},
    {"Backspace", FourCC("mocb"), QO_BACKSPACE},
    {"Space Bar", FourCC("mocs"), QO_SPACE},
};

struct Colour {
  const char* label;
  uint32_t what;
  rgb_color color;
};

// The position in this table is also the position in the menu and the index that SetColour takes.
constexpr Colour kColours[] = {
    {"Grey", FourCC("mclg"), {220, 220, 220}},
    {"Red", FourCC("mclr"), {200, 100, 100}},
    {"Blue", FourCC("mclb"), {100, 100, 200}},
};

// Column and row count grid cells from the top left key, and columns and rows say how many cells
// the key spans. The label's first character is what the key sends.
struct Key {
  const char* label;
  const char* name;
  int column, row;
  int columns = 1, rows = 1;
};

// clang-format off
constexpr Key kKeys[] = {
    {"C", "clearButton", 0, 0}, {"/", "divButton", 1, 0},  {"*", "multButton", 2, 0},
    {"-", "subButton", 3, 0},
    {"7", "num7Button", 0, 1},  {"8", "num8Button", 1, 1}, {"9", "num9Button", 2, 1},
    {"+", "addButton", 3, 1, 1, 2},
    {"4", "num4Button", 0, 2},  {"5", "num5Button", 1, 2}, {"6", "num6Button", 2, 2},
    {"1", "num1Button", 0, 3},  {"2", "num2Button", 1, 3}, {"3", "num3Button", 2, 3},
    {"=", "equalButton", 3, 3, 1, 2},
    {"0", "num0Button", 0, 4, 2, 1}, {".", "dotButton", 2, 4},
};
// clang-format on

constexpr QoRect kWindowFrame = {50, 50, 149, 220};
constexpr QoRect kReadoutFrame = {5, 6, 94, 26};
constexpr QoPoint kKeypadCorner = {3, 33};
constexpr QoPoint kKeyPitch = {24, 22};
constexpr float kKeyGap = 2;
constexpr float kOutlineShade = 0.33;
constexpr float kReadoutPadding = 3;

// Long numbers are shown smaller.
constexpr float kLargestReadout = 16;
constexpr float kSmallestReadout = 8;

// The gap comes off once however many cells a key spans. The "0" key, at column 0 and row 4 and
// two columns wide, runs from (3, 121) to (48, 140).
QoRect KeyFrame(const Key& key) {
  const QoPoint corner = kKeypadCorner + QoPoint(key.column * kKeyPitch.x, key.row * kKeyPitch.y);
  return {corner, corner + QoPoint(key.columns * kKeyPitch.x - kKeyGap - 1,
                                   key.rows * kKeyPitch.y - kKeyGap - 1)};
}

QoMenu* MakeRadioMenu(const char* name, const auto& choices) {
  auto* menu = new QoMenu(name);
  menu->SetRadioMode(true);
  for (const auto& choice : choices) {
    menu->AddItem(new QoMenuItem(choice.label, new QoMessage(choice.what)));
  }
  // The first choice must match the state at the start, which is clearKey_ 'C' and colour 0. The
  // list can't be empty.
  menu->ItemAt(0)->SetMarked(true);
  return menu;
}

}  // namespace

CalcWindow::CalcWindow()
    : QoWindow(kWindowFrame, "Calculator", QO_TITLED_WINDOW, QO_NOT_RESIZABLE | QO_NOT_ZOOMABLE) {
  // The order matters: the menu bar's frame is read next, the readout and the keys become children
  // of background_, and SetColour and ProcessKey use those views.
  AddMenus();
  QoRect below = Bounds();
  below.top = menuBar_->Frame().bottom + 1;
  background_ = new QoView(below, "CalcView1", QO_FOLLOW_ALL, 0);
  AddChild(background_);
  AddReadout();
  AddKeypad();
  SetColour(0);
  // Clearing a fresh machine changes nothing in it, but puts its "0" on the empty readout.
  ProcessKey('c');
}

void CalcWindow::AddMenus() {
  auto* options = new QoMenu("Options");
  options->AddItem(MakeRadioMenu("Clear Key", kClearKeys));
  options->AddItem(colourMenu_ = MakeRadioMenu("Color", kColours));
  menuBar_ = new QoMenuBar(Bounds(), "menu bar");
  menuBar_->AddItem(options);
  AddChild(menuBar_);
}

void CalcWindow::AddReadout() {
  readout_ = new QoStringView(kReadoutFrame, "readoutStringView", "");
  readout_->SetAlignment(QO_ALIGN_RIGHT);
  readout_->SetViewColor(Look::kField);
  background_->AddChild(new QoScrollView("readout_scroller", readout_));
  // Keeps right-aligned digits off the edge; ProcessKey measures the text against this narrower
  // width.
  readout_->ResizeBy(-kReadoutPadding, 0);
}

void CalcWindow::AddKeypad() {
  for (const Key& key : kKeys) {
    auto* message = new QoMessage(kKeypadButton);
    message->AddInt32("id_label", key.label[0]);
    keypad_.push_back(new CalcButton2(KeyFrame(key), key.name, key.label, message));
    background_->AddChild(keypad_.back());
  }
}

void CalcWindow::MessageReceived(QoMessage* message) {
  const auto* clearKey = std::ranges::find(kClearKeys, message->what, &ClearKey::what);
  const auto* colour = std::ranges::find(kColours, message->what, &Colour::what);
  if (message->what == QO_KEY_DOWN) {
    const char character = *message->GetString("bytes");
    KeyPressed(character == QO_ENTER ? '=' : character);
  } else if (message->what == kKeypadButton) {
    // A larger number is ignored, as narrowing could make it pass for a key: 305 would become 49,
    // the digit 1.
    if (const int32_t label = message->GetInt32("id_label"); label <= kLastLabel) ProcessKey(label);
  } else if (clearKey != std::end(kClearKeys)) {
    clearKey_ = clearKey->character;
    menuBar_->FindItem(message->what)->SetMarked(true);
  } else if (colour != std::end(kColours)) {
    SetColour(colour - kColours);
  } else {
    QoWindow::MessageReceived(message);
  }
}

bool CalcWindow::QuitRequested() {
  QoApplication::Messenger().SendMessage(QO_QUIT_REQUESTED);
  return true;
}

void CalcWindow::KeyPressed(char character) {
  constexpr std::string_view kPlainKeys = "0123456789.+-*/=Ee";
  // Either case of c matches the choice 'C'. With Backspace chosen, c is neither the clearing key
  // nor a plain one, so it beeps.
  const bool clears = (character == 'c' ? 'C' : character) == clearKey_;
  if (!clears && kPlainKeys.find(character) == kPlainKeys.npos) return beep();
  Flash(clears ? 'C' : character);
  ProcessKey(clears ? 'C' : character);
}

// Shows the button of a key pressed, if there is one.
void CalcWindow::Flash(char key) {
  for (QoButton* button : keypad_) {
    if (*button->Label() != key) continue;
    button->SetValue(QO_CONTROL_ON);
    // The pressed look must be drawn now, because this thread sleeps next and then switches the
    // button off again.
    UpdateIfNeeded();
    snooze(kFlashTime);
    button->SetValue(QO_CONTROL_OFF);
  }
}

void CalcWindow::ProcessKey(char key) {
  QoAutolock guard(this);
  std::string text;
  if (!machine_.HandleKey(key, &text)) text = "error";
  // Tries sizes from 16 down to 8 and stops at the first that fits; if none does, 8 stays set.
  for (float size = kLargestReadout; size >= kSmallestReadout; size--) {
    readout_->SetFontSize(size);
    if (readout_->StringWidth(text) <= readout_->Bounds().Width()) break;
  }
  readout_->SetText(text.c_str());
}

void CalcWindow::SetColour(size_t index) {
  QoAutolock guard(this);
  // Stores the new index and compares the old one in one step. The empty optional equals no index,
  // so the first call always goes on to colour the window.
  if (std::exchange(colourIndex_, index) == index) return;
  const rgb_color color = kColours[index].color;
  background_->SetViewColor(color);
  readout_->Parent()->SetViewColor(color);
  for (QoButton* button : keypad_) {
    button->SetLowColor(color);
    button->SetHighColor(Look::Shade(color, kOutlineShade));
  }
  colourMenu_->ItemAt(index)->SetMarked(true);
  background_->Invalidate();
}
