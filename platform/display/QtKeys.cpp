/*
 * Translates a Qt key event into a DisplayEvent by way of small tables. QtKeys_Translate sets the
 * modifiers and a provisional key code first, and a modifier key ends there. Other keys get their
 * characters from the named keys or from TranslateCharacter. TranslateKeypad comes last, because
 * it works from the character and modifiers already found.
 */
#include "platform/display/QtKeys.h"

#include <QKeyEvent>

namespace {

struct ModifierKey {
  Qt::KeyboardModifier flag;
  Qt::Key key;
  uint32_t modifier;
};

// Three keys share the Meta flag, as Super may arrive under any of these names. Setting the same
// bit more than once does no harm.
constexpr ModifierKey kModifierKeys[] = {
    {Qt::ShiftModifier, Qt::Key_Shift, QO_SHIFT_KEY},
    {Qt::ControlModifier, Qt::Key_Control, QO_COMMAND_KEY},
    {Qt::AltModifier, Qt::Key_Alt, QO_OPTION_KEY},
    {Qt::MetaModifier, Qt::Key_Meta, QO_CONTROL_KEY},
    {Qt::MetaModifier, Qt::Key_Super_L, QO_CONTROL_KEY},
    {Qt::MetaModifier, Qt::Key_Super_R, QO_CONTROL_KEY},
};

struct NamedKey {
  Qt::Key key;
  char character;
};

// Qt reports Shift+Tab as Backtab; it stays a tab here, and the modifiers tell the two apart.
constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_Home, QO_HOME},           {Qt::Key_End, QO_END},       {Qt::Key_Insert, QO_INSERT},
    {Qt::Key_Backspace, QO_BACKSPACE}, {Qt::Key_Tab, QO_TAB},       {Qt::Key_Backtab, QO_TAB},
    {Qt::Key_Return, QO_ENTER},        {Qt::Key_Enter, QO_ENTER},   {Qt::Key_PageUp, QO_PAGE_UP},
    {Qt::Key_PageDown, QO_PAGE_DOWN},  {Qt::Key_Escape, QO_ESCAPE}, {Qt::Key_Left, QO_LEFT_ARROW},
    {Qt::Key_Right, QO_RIGHT_ARROW},   {Qt::Key_Up, QO_UP_ARROW},   {Qt::Key_Down, QO_DOWN_ARROW},
    {Qt::Key_Delete, QO_DELETE},
};

// Qt doesn't say what a key would type without Shift. These runs of neighbouring keys, by the scan
// code of the first, give the answer wherever the user's layout agrees on the shifted character.
struct KeyRun {
  quint32 firstScanCode;
  std::string_view shifted;
  std::string_view plain;
};

constexpr KeyRun kKeyRuns[] = {
    {10, "!@#$%^&*()_+", "1234567890-="},
    {34, "{}", "[]"},
    {47, ":\"~", ";'`"},
    {51, "|", "\\"},
    {59, "<>?", ",./"},
};

char32_t Unshifted(char32_t character, quint32 scanCode) {
  for (const KeyRun& run : kKeyRuns) {
    // A scan code below the run wraps round to a huge index and fails the size test. "#" from scan
    // code 12 has index 2 in the first run and gives "3"; with another character on that key, the
    // search goes on and ends in lower case.
    const size_t index = scanCode - run.firstScanCode;
    if (index < run.shifted.size() && char32_t(run.shifted[index]) == character) {
      return run.plain[index];
    }
  }
  return QChar::toLower(character);
}

void TranslateCharacter(const QKeyEvent& source, DisplayEvent& event) {
  const char32_t key = source.key();
  const QString typed = source.text();
  const bool isVisible = !typed.isEmpty() && typed[0].category() != QChar::Other_Control;
  // Qt numbers keys without a character above the last code point, so they are left out here.
  if (key >= Qt::Key_Space && key <= QChar::LastValidCodePoint) {
    event.rawChar = Unshifted(key, source.nativeScanCode());
    // With Ctrl, Qt's text is a control character.
    const char32_t letter = event.modifiers & QO_SHIFT_KEY ? key : QChar::toLower(key);
    event.text = QString::fromUcs4(&letter, 1).toStdString();
  }
  // Visible text wins, since it reflects the layout and Caps Lock. Ctrl+C has none and keeps the
  // "c" from above.
  if (isVisible) event.text = typed.toStdString();
}

void TranslateKeypad(DisplayEvent& event) {
  const bool shift = event.modifiers & QO_SHIFT_KEY;
  for (const KeypadKey& key : kKeypadKeys) {
    if (event.rawChar != key.plain && event.rawChar != key.shifted) continue;
    event.key = key.code;
    // Shift reverses Num Lock on the keypad, so the lock can be inferred: "7" without Shift or
    // Home with Shift means it is on.
    if ((event.rawChar == key.shifted) != shift) event.modifiers |= QO_NUM_LOCK;
  }
}

}  // namespace

uint32_t QtKeys_Modifiers(Qt::KeyboardModifiers modifiers) {
  uint32_t result = 0;
  for (const ModifierKey& key : kModifierKeys) {
    if (modifiers & key.flag) result |= key.modifier;
  }
  return result;
}

uint32_t QtKeys_Buttons(Qt::MouseButtons buttons) {
  return (buttons & Qt::LeftButton ? QO_PRIMARY_MOUSE_BUTTON : 0) |
         (buttons & Qt::RightButton ? QO_SECONDARY_MOUSE_BUTTON : 0) |
         (buttons & Qt::MiddleButton ? QO_TERTIARY_MOUSE_BUTTON : 0);
}

void QtKeys_Translate(const QKeyEvent& source, DisplayEvent& event) {
  event.modifiers = QtKeys_Modifiers(source.modifiers());
  // Gives a code from 0x80 to 0xFF: scan code 38 becomes 0xA6. Function keys and the keypad keys
  // in the table replace it below.
  event.key = QO_FIRST_HOST_KEY + source.nativeScanCode() % (QO_KEY_CODES - QO_FIRST_HOST_KEY);
  for (const ModifierKey& key : kModifierKeys) {
    if (source.key() != key.key) continue;
    // Qt's modifiers may not yet count the key itself, so its bit is set on a press and cleared on
    // a release.
    event.modifiers &= ~key.modifier;
    if (source.type() == QEvent::KeyPress) event.modifiers |= key.modifier;
    return;
  }

  char named = '\0';
  for (const NamedKey& key : kNamedKeys) {
    if (source.key() == key.key) named = key.character;
  }
  if (source.key() >= Qt::Key_F1 && source.key() <= Qt::Key_F15) {
    named = QO_FUNCTION_KEY;
    // F5 becomes 2 + 4 = 6, and F15 becomes QO_F15_KEY.
    event.key = QO_F1_KEY + source.key() - Qt::Key_F1;
  }
  if (named) {
    event.rawChar = named;
    event.text = named;
  } else {
    TranslateCharacter(source, event);
  }
  if (source.modifiers() & Qt::KeypadModifier) TranslateKeypad(event);
}
